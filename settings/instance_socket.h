// The window's instance socket: one request line in, one answer line out, over a local socket in a
// folder only the user can enter. The window listens; a second start and pelrinctl connect.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pelrin {

// Requests and answers longer than this are refused.
inline constexpr std::size_t kLongestInstanceLine = 64 * 1024;

// $XDG_RUNTIME_DIR/pelrin, or pelrin-<uid> of the user's own in $TMPDIR (/tmp without it).
std::string InstanceFolder();
// <folder>/instance.socket and <folder>/instance.lock.
std::string InstanceSocketPath(const std::string& folder);
std::string InstanceLockPath(const std::string& folder);
// Whether `folder` is a real folder of this user that nobody else can enter; anything else in a shared
// temporary folder could be a trap laid by another user. With `make`, a missing folder is created and a
// folder of the user's own that others can enter is closed to them.
bool PrivateInstanceFolder(const std::string& folder, bool make);

// Sends `line` (no line feed in it) to the socket at `path` and returns the answer line without its line
// feed. None when nobody listens there, and when no whole answer came within `timeoutMs`: then
// `timedOut` says which.
std::optional<std::string> ExchangeInstanceLine(const std::string& path, const std::string& line, int timeoutMs,
                                                bool* timedOut = nullptr);

// A listening socket at `path` (a socket left there is replaced), readable and writable by the user
// only, non-blocking and closed on exec; -1 when it cannot be made.
int ListenInstanceSocket(const std::string& path);

}  // namespace pelrin
