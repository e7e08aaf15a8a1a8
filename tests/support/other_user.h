// A second local user for a test (only root can make one) and a child process that keeps a lock file
// locked, as that user or as the test's own.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace pelrin::testing {

// A user of its own for a test, removed afterwards; only root can make one.
class TestUser {
 public:
  static std::optional<TestUser> Make(std::string& why) {
    if (::geteuid() != 0) {
      why = "needs root to create a second user";
      return std::nullopt;
    }
    TestUser user;
    user.name_ = "pelrintest" + std::to_string(::getpid());
    const std::string add = "useradd --system --no-create-home --shell /usr/sbin/nologin " + user.name_ + " 2>&1";
    if (std::system(add.c_str()) != 0) {
      why = "useradd failed";
      return std::nullopt;
    }
    const passwd* entry = ::getpwnam(user.name_.c_str());
    if (entry == nullptr) {
      why = "the new user is not in the user database";
      return std::nullopt;
    }
    user.uid_ = entry->pw_uid;
    user.gid_ = entry->pw_gid;
    return user;
  }
  TestUser(TestUser&& other) noexcept : name_(std::move(other.name_)), uid_(other.uid_), gid_(other.gid_) {
    other.name_.clear();
  }
  ~TestUser() {
    if (!name_.empty()) std::system(("userdel " + name_ + " 2>/dev/null").c_str());
  }
  // In a child process: become this user for good.
  void Become() const {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0) ::_exit(3);
  }
  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }

 private:
  TestUser() = default;
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// A child process holding `lockFile` with an exclusive flock until it is killed; `user`
// is whom it runs as (nullptr: the test's own user). Returns its pid once the lock is held, or -1.
inline pid_t HoldLockInChild(const std::filesystem::path& lockFile, const TestUser* user) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    if (user != nullptr) user->Become();
    // Read-only is enough for a flock.
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    const char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  char byte = 0;
  const bool held = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
  ::close(ready[0]);
  ::close(ready[1]);
  if (!held) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

inline void EndChild(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace pelrin::testing
