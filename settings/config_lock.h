// The advisory lock that keeps two programs from interleaving their loads and saves of the config folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace pelrin {

inline constexpr char kConfigLockFileName[] = "pelrin.lock";
inline constexpr std::chrono::milliseconds kConfigLockWait{10000};

// Held from construction to destruction: an exclusive flock on <configFolder>/pelrin.lock. A program holds
// it around a load, a change and the save of that change, so the save never writes from a copy that
// another program has changed since; the window holds it only while it loads or saves, so pelrinctl
// never waits long.
//
// Within one process the lock is counted per folder: an inner ConfigLock while an outer one is held
// succeeds at once. When the lock file cannot be created (the folder is read-only or missing) no other
// program can save there either, and the lock counts as held.
class ConfigLock {
 public:
  explicit ConfigLock(const std::filesystem::path& configFolder, std::chrono::milliseconds wait = kConfigLockWait);
  ~ConfigLock();
  ConfigLock(const ConfigLock&) = delete;
  ConfigLock& operator=(const ConfigLock&) = delete;

  explicit operator bool() const { return held_; }
  // Why the lock was not taken: one line for the user.
  const std::string& error() const { return error_; }

 private:
  std::string key_;
  bool held_ = false;
  std::string error_;
};

}  // namespace pelrin
