// The config folder's lock: a flock shared by every pelrin program, counted within one process.
#include "settings/config_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <optional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace pelrin {
namespace {

// One entry a folder while some thread of this process holds its lock or is taking it.
struct Holder {
  int fd = -1;
  int count = 0;
  std::thread::id owner;
};

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Told whenever an entry goes, so that a thread waiting for another thread's hold can try again.
std::condition_variable& RegistryReleased() {
  static std::condition_variable released;
  return released;
}

std::map<std::string, Holder>& Registry() {
  static std::map<std::string, Holder> holders;
  return holders;
}

}  // namespace

namespace {

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
  }
  return "uid " + std::to_string(uid);
}

// The users other than this one whose processes hold a flock on the file behind `fd`, from /proc/locks.
std::optional<uid_t> OtherUserHolding(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, device;
    long pid = 0;
    fields >> number >> kind;
    if (kind == "->" || kind != "FLOCK") continue;  // a waiter, or another kind of lock
    fields >> mode >> access >> pid >> device;
    if (device != file || pid <= 0) continue;
    struct stat process {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &process) != 0) continue;
    if (process.st_uid != ::geteuid()) return process.st_uid;
  }
  return std::nullopt;
}

}  // namespace

ConfigLock::ConfigLock(const std::filesystem::path& configFolder, std::chrono::milliseconds wait)
    : key_((configFolder.lexically_normal() / kConfigLockFileName).string()) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const std::filesystem::path shownFolder = std::filesystem::path(key_).parent_path();
  std::unique_lock guard(RegistryMutex());
  // Another thread of this process holding the lock is waited for like another program would be; the
  // same thread counts again.
  const std::thread::id self = std::this_thread::get_id();
  while (Registry().count(key_) != 0 && Registry()[key_].owner != self) {
    if (RegistryReleased().wait_until(guard, deadline) == std::cv_status::timeout &&
        Registry().count(key_) != 0 && Registry()[key_].owner != self) {
      status_ = Status::Failure(FailureKind::kBusy, shownFolder,
                                "another part of this pelrin program keeps the settings locked (" + key_ + ")");
      return;
    }
  }
  auto& holder = Registry()[key_];
  if (holder.count > 0) {
    ++holder.count;
    held_ = true;
    return;
  }
  // The entry is this thread's while it takes the flock, without the registry's mutex: other threads
  // wait for the entry, not for the mutex.
  holder.owner = self;
  holder.count = 1;
  guard.unlock();
  // A lock that cannot be had for another reason keeps any save here from going through.
  auto refuse = [this, &shownFolder](std::string why, FailureKind kind = FailureKind::kNotWritten) {
    status_ = Status::Failure(kind, shownFolder, std::move(why));
    {
      const std::lock_guard relock(RegistryMutex());
      Registry().erase(key_);
    }
    RegistryReleased().notify_all();
  };
  auto unlocked = [this] {
    held_ = true;  // nobody can save here; loads go ahead unlocked
  };
  // The folder is reached without following a link where pelrin's own folders are.
  const Result<int> opened = OpenFolderNoFollow(configFolder, PathOrigin::kProgramOwn);
  if (!opened) {
    std::error_code missing;
    if (!std::filesystem::exists(configFolder, missing)) {
      unlocked();
      return;
    }
    refuse("cannot lock " + key_ + ": " + opened.status().error);
    return;
  }
  const int folder = *opened;
  const int fd = ::openat(folder, kConfigLockFileName,
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  const int openError = errno;
  struct stat info {};
  const std::string otherOwner = "cannot lock " + key_ + ": the lock file belongs to another user, ";
  if (fd < 0) {
    const bool someoneElses = ::fstatat(folder, kConfigLockFileName, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISREG(info.st_mode) && info.st_uid != ::geteuid();
    ::close(folder);
    if (someoneElses) {
      refuse(otherOwner + UserName(info.st_uid), FailureKind::kOtherUser);
    } else if (openError == EACCES || openError == EROFS || openError == ENOENT || openError == EPERM) {
      unlocked();
    } else {
      refuse("cannot lock " + key_ + ": " + std::strerror(openError));
    }
    return;
  }
  struct stat folderInfo {};
  const bool folderKnown = ::fstat(folder, &folderInfo) == 0;
  ::close(folder);
  // The type check: the lock file is never a way to reach another file.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    refuse("cannot lock " + key_ + ": not a regular file");
    return;
  }
  if (info.st_uid != ::geteuid() && ::geteuid() != 0) {
    ::close(fd);
    refuse(otherOwner + UserName(info.st_uid), FailureKind::kOtherUser);
    return;
  }
  if (info.st_uid == 0 && ::geteuid() == 0 && folderKnown && folderInfo.st_uid != 0) {
    // Root working in a user's folder leaves the lock file the user's, so that the user can still lock it.
    if (::fchown(fd, folderInfo.st_uid, folderInfo.st_gid) != 0) errno = 0;
  }
  // A lock file of an older version was readable by everyone, and so open to be locked by anyone. The
  // owner keeps reading and writing it whatever the umask, or no later program of theirs could open it.
  if ((info.st_mode & 07777) != 0600) static_cast<void>(::fchmod(fd, 0600));
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(fd);
      refuse("cannot lock " + key_ + ": " + std::strerror(errno));
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      const auto other = OtherUserHolding(fd);
      ::close(fd);
      if (other) {
        refuse("another user, " + UserName(*other) + ", keeps pelrin's settings locked (" + key_ + ")",
               FailureKind::kOtherUser);
      } else {
        refuse("another pelrin program keeps the settings locked (" + key_ + ")", FailureKind::kBusy);
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  {
    const std::lock_guard relock(RegistryMutex());
    holder.fd = fd;
  }
  held_ = true;
}

ConfigLock::~ConfigLock() {
  if (!held_) return;
  {
    const std::lock_guard guard(RegistryMutex());
    auto found = Registry().find(key_);
    if (found == Registry().end() || --found->second.count > 0) return;
    if (found->second.fd >= 0) ::close(found->second.fd);  // closing drops the flock
    Registry().erase(found);
  }
  RegistryReleased().notify_all();
}

}  // namespace pelrin
