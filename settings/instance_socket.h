// The window's instance socket: one request line in, one answer line out, over a local socket in a
// folder only the user can enter. The window listens; a second start and pelrinctl connect.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pelrin {

// Requests and answers longer than this are refused.
inline constexpr std::size_t kLongestInstanceLine = 64 * 1024;
// What the window sends now and then while an answer is still being worked on. Never an answer: every
// answer is "ok", "unknown request" or starts with a status number.
inline constexpr const char* kInstanceProgressLine = "working";

// $XDG_RUNTIME_DIR/pelrin when XDG_RUNTIME_DIR is a folder of the user's own that nobody else can enter
// (as the session sets it up), else pelrin-<uid> in $TMPDIR (/tmp without it), else, when something that
// is no folder of the user's took that name first, pelrin in $XDG_CACHE_HOME (~/.cache). Each is checked
// like any other instance folder (PrivateInstanceFolder) before it is used.
std::string InstanceFolder();
// <folder>/instance.socket, or, when that path is too long for a socket address, a short path in the
// user's own pelrin-<uid> folder in the temporary folder, named by a hash of `folder` so that every
// instance folder keeps a socket of its own.
std::string InstanceSocketPath(const std::string& folder);
// <folder>/instance.lock; a lock file has no length limit.
std::string InstanceLockPath(const std::string& folder);

// Why `folder` is no real folder of this user that nobody else can enter (a symbolic link, another
// user's, open to others); none when it is one. Anything else could be a trap laid by another user. With
// `make`, a missing folder is created (mode 0700) and a folder of the user's own that others can enter
// is closed to them; the checks are made on the opened folder, never through a symbolic link.
std::optional<std::string> InstanceFolderProblem(const std::string& folder, bool make);
inline bool PrivateInstanceFolder(const std::string& folder, bool make) {
  return !InstanceFolderProblem(folder, make).has_value();
}

// How an exchange with the window went, when it brought no answer.
enum class InstanceExchangeFailure {
  kNone,
  kNobodyListens,  // no socket, nobody at it, or its folder is not private: no window takes requests
  kTimedOut,       // the window took the connection but stayed silent, or its queue stayed full
};

// Sends `line` (no line feed in it) to the socket at `path` and returns the answer line without its line
// feed. Progress lines are skipped: `silenceMs` bounds the time between two lines, not the whole wait,
// so a long job is waited for as long as the window reports on it. A full queue of waiting connections
// is tried again for up to `connectMs`. None on failure, `failure` says which.
std::optional<std::string> ExchangeInstanceLine(const std::string& path, const std::string& line, int silenceMs,
                                                int connectMs, InstanceExchangeFailure* failure = nullptr);

// A listening socket at `path` (a socket left there is replaced) in a private folder (made when it is
// missing), readable and writable by the user only, non-blocking and closed on exec; -1 when it cannot
// be made, with the reason in `problem`.
int ListenInstanceSocket(const std::string& path, std::string* problem = nullptr);

}  // namespace pelrin
