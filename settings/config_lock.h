// The advisory lock that keeps two programs from interleaving their loads and saves of the config folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "settings/text_file.h"

namespace pelrin {

inline constexpr char kConfigLockFileName[] = "pelrin.lock";
inline constexpr std::chrono::milliseconds kConfigLockWait{10000};

// Held from construction to destruction: an exclusive flock on <configFolder>/pelrin.lock. A program holds
// it around a load, a change and the save of that change, so the save never writes from a copy that
// another program has changed since; the window holds it only while it loads or saves, so pelrinctl
// never waits long.
//
// Within one thread the lock is counted per folder: an inner ConfigLock while an outer one is held
// succeeds at once. Another thread of the process waits for that hold (or is refused when its wait runs
// out) as another program would, and a thread waiting for the flock holds up no other thread. When the
// lock file cannot be created (the folder is read-only or missing) no other program can save there either,
// and the lock counts as held.
//
// The lock file is private (0600, an older one is tightened) and is opened without following a link in
// the config folder or the folders above it that are pelrin's own; it is used only when it belongs to the
// user running the program (or when that is root). A lock file of another user, or a lock that another
// user's process holds, is refused with its own kind (FailureKind::kOtherUser; another pelrin program of the
// user: kBusy; anything else that keeps the lock from being had: kNotWritten).
class ConfigLock {
 public:
  explicit ConfigLock(const std::filesystem::path& configFolder, std::chrono::milliseconds wait = kConfigLockWait);
  ~ConfigLock();
  ConfigLock(const ConfigLock&) = delete;
  ConfigLock& operator=(const ConfigLock&) = delete;

  explicit operator bool() const { return held_; }
  // Why the lock was not taken, as the result of a save into the config folder: `error` is one line for
  // the user. Ok while the lock is held.
  const Status& status() const { return status_; }

 private:
  std::string key_;
  bool held_ = false;
  Status status_;
};

}  // namespace pelrin
