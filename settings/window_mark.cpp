// The config folder's window mark.
#include "settings/window_mark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelrin {
namespace {

constexpr std::size_t kLongestSocketPath = 4096;

int OpenMark(const std::filesystem::path& configFolder, int flags) {
  return ::open((configFolder / kWindowMarkFileName).c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
}

// flock without waiting, again after a signal; 0 when had.
int TryLock(int fd, int kind) {
  int locked = 0;
  do {
    locked = ::flock(fd, kind | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked;
}

}  // namespace

WindowMark::~WindowMark() {
  if (fd_ >= 0) ::close(fd_);  // drops the mark; the file stays, as an unheld lock file
}

WindowMark::Outcome WindowMark::Take(const std::filesystem::path& configFolder, const std::string& socketPath) {
  const int fd = OpenMark(configFolder, O_RDWR | O_CREAT);
  if (fd < 0) {
    problem_ = "its mark " + (configFolder / kWindowMarkFileName).string() + " cannot be opened (" +
               std::strerror(errno) + ")";
    return Outcome::kFailed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    problem_ = (configFolder / kWindowMarkFileName).string() + " is no file of this user";
    return Outcome::kFailed;
  }
  if (TryLock(fd, LOCK_EX) != 0) {
    const bool held = errno == EWOULDBLOCK;
    if (!held) problem_ = "its mark cannot be locked (" + std::string(std::strerror(errno)) + ")";
    ::close(fd);
    return held ? Outcome::kHeldElsewhere : Outcome::kFailed;
  }
  if ((info.st_mode & 077) != 0) static_cast<void>(::fchmod(fd, 0600));
  // Readers take what is there: the path and a line feed, or nothing while it is being written.
  const std::string line = socketPath.size() < kLongestSocketPath ? socketPath + "\n" : std::string();
  if (::ftruncate(fd, 0) != 0 ||
      (!line.empty() && ::pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size()))) {
    problem_ = "its mark cannot be written (" + std::string(std::strerror(errno)) + ")";
  }
  fd_ = fd;
  return Outcome::kTaken;
}

std::optional<std::string> MarkedWindowSocket(const std::filesystem::path& configFolder) {
  const int fd = OpenMark(configFolder, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;  // no mark: no window ever kept this folder
  std::optional<std::string> socket;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      TryLock(fd, LOCK_SH) != 0 && errno == EWOULDBLOCK) {
    char buffer[kLongestSocketPath];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    std::string text = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    const std::size_t end = text.find('\n');
    socket = end == std::string::npos ? std::string() : text.substr(0, end);
  }
  ::close(fd);  // drops the shared lock when it was had
  return socket;
}

}  // namespace pelrin
