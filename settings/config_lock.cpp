// The config folder's lock: a flock shared by every pelrin program, counted within one process.
#include "settings/config_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace pelrin {
namespace {

struct Holder {
  int fd = -1;
  int count = 0;
};

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, Holder>& Registry() {
  static std::map<std::string, Holder> holders;
  return holders;
}

}  // namespace

ConfigLock::ConfigLock(const std::filesystem::path& configFolder, std::chrono::milliseconds wait)
    : key_((configFolder.lexically_normal() / kConfigLockFileName).string()) {
  std::lock_guard guard(RegistryMutex());
  auto& holder = Registry()[key_];
  if (holder.count > 0) {
    ++holder.count;
    held_ = true;
    return;
  }
  // O_NOFOLLOW and the type check: the lock file is never a way to reach another file.
  const int fd = ::open(key_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    if (errno == EACCES || errno == EROFS || errno == ENOENT || errno == EPERM) {
      held_ = true;  // nobody can save here; loads go ahead unlocked
      holder.count = 1;
      return;
    }
    error_ = "cannot lock " + key_ + ": " + std::strerror(errno);
    Registry().erase(key_);
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error_ = "cannot lock " + key_ + ": not a regular file";
    Registry().erase(key_);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error_ = "cannot lock " + key_ + ": " + std::strerror(errno);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error_ = "another pelrin program keeps the settings locked (" + key_ + ")";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!error_.empty()) {
    ::close(fd);
    Registry().erase(key_);
    return;
  }
  holder.fd = fd;
  holder.count = 1;
  held_ = true;
}

ConfigLock::~ConfigLock() {
  if (!held_) return;
  std::lock_guard guard(RegistryMutex());
  auto found = Registry().find(key_);
  if (found == Registry().end() || --found->second.count > 0) return;
  if (found->second.fd >= 0) ::close(found->second.fd);  // closing drops the flock
  Registry().erase(found);
}

}  // namespace pelrin
