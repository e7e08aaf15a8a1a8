// The window's instance socket.
#include "settings/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace pelrin {
namespace {

using Clock = std::chrono::steady_clock;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

constexpr std::size_t kLongestSocketPath = sizeof(sockaddr_un{}.sun_path) - 1;

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() > kLongestSocketPath) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The session's runtime folder counts only as it is meant to be: a real folder of the user's own that
// nobody else can enter. A runtime folder that is missing, shared or someone else's is not used at all.
bool UsableRuntimeFolder(const char* runtime) {
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat info {};
  return lstat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 0077) == 0;
}

std::string TemporaryFolder() {
  const char* temp = std::getenv("TMPDIR");
  std::string base = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

std::string UserFolderIn(const std::string& base) { return base + "/pelrin-" + std::to_string(getuid()); }

// $XDG_CACHE_HOME when it is absolute, else .cache in the home folder; none without a home folder.
std::optional<std::string> CacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache";
  return std::nullopt;
}

// Where the instance goes without a usable runtime folder: pelrin-<uid> in the temporary folder, unless
// something else has that name there already (anyone may create names in the temporary folder: another
// user's folder, a file, a link); then pelrin in the user's cache folder, where nobody else can create
// anything. Both sides of the socket choose alike, from what they find.
std::string FallbackFolder() {
  const std::string temporary = UserFolderIn(TemporaryFolder());
  struct stat info {};
  const bool free = lstat(temporary.c_str(), &info) != 0 && errno == ENOENT;
  if (free || (S_ISDIR(info.st_mode) && info.st_uid == getuid())) return temporary;
  const std::optional<std::string> cache = CacheFolder();
  if (!cache) return temporary;  // the start finds it unusable and says so
  static_cast<void>(mkdir(cache->c_str(), 0700));
  return *cache + "/pelrin";
}

// FNV-1a: a short, stable name for a long folder path; the folder it names a socket in is private, so a
// name is no secret and needs no stronger hash.
std::string HashName(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
  return name;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until `deadline`: false when the time ran out.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd ready{fd, events, 0};
    const int n = poll(&ready, 1, left);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

}  // namespace

std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (UsableRuntimeFolder(runtime)) {
    std::string folder = runtime;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/pelrin";
  }
  return FallbackFolder();
}

std::string InstanceSocketPath(const std::string& folder) {
  std::string path = folder + "/instance.socket";
  if (path.size() <= kLongestSocketPath) return path;
  const std::string name = "/" + HashName(folder) + ".socket";
  path = UserFolderIn(TemporaryFolder()) + name;
  return path.size() <= kLongestSocketPath ? path : UserFolderIn("/tmp") + name;
}

std::string InstanceLockPath(const std::string& folder) { return folder + "/instance.lock"; }

std::optional<std::string> InstanceFolderProblem(const std::string& folder, bool make) {
  if (make && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return "it cannot be created (" + std::string(std::strerror(errno)) + ")";
  }
  Descriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (opened.get() < 0) {
    if (errno == ENOENT) return std::string("it does not exist");
    if (errno == ELOOP || errno == ENOTDIR) return std::string("it is a symbolic link or no folder");
    return "it cannot be opened (" + std::string(std::strerror(errno)) + ")";
  }
  struct stat info {};
  if (fstat(opened.get(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::string("it is no folder");
  if (info.st_uid != getuid()) return std::string("it belongs to another user");
  if ((info.st_mode & 0077) == 0) return std::nullopt;
  if (!make) return std::string("other users can enter it");
  if (fchmod(opened.get(), 0700) != 0) return std::string("other users can enter it and it cannot be closed to them");
  return std::nullopt;
}

std::optional<std::string> ExchangeInstanceLine(const std::string& path, const std::string& line, int silenceMs,
                                                int connectMs, InstanceExchangeFailure* failure) {
  auto fail = [failure](InstanceExchangeFailure why) {
    if (failure != nullptr) *failure = why;
    return std::nullopt;
  };
  if (failure != nullptr) *failure = InstanceExchangeFailure::kNone;
  sockaddr_un address{};
  // Only a socket in a private folder of this user: anything else may be another user's trap.
  if (!SocketAddress(path, address) || !PrivateInstanceFolder(ParentOf(path), false)) {
    return fail(InstanceExchangeFailure::kNobodyListens);
  }
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) return fail(InstanceExchangeFailure::kNobodyListens);
  // A local connect fails at once when nobody listens; it fails with EAGAIN while the listener's queue is
  // full (the window is stopped or busy), which is tried again until `connectMs` have passed.
  const auto connectDeadline = Clock::now() + std::chrono::milliseconds(connectMs);
  for (int pauseMs = 5;;) {
    if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return fail(InstanceExchangeFailure::kNobodyListens);
    const int left = MillisecondsLeft(connectDeadline);
    if (left == 0) return fail(InstanceExchangeFailure::kTimedOut);
    poll(nullptr, 0, std::min(pauseMs, left));
    pauseMs = std::min(pauseMs * 2, 100);
  }

  auto deadline = Clock::now() + std::chrono::milliseconds(silenceMs);
  const std::string request = line + '\n';
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = send(socket.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitFor(socket.get(), POLLOUT, deadline)) return fail(InstanceExchangeFailure::kTimedOut);
    } else {
      return fail(InstanceExchangeFailure::kTimedOut);  // the window closed the connection unanswered
    }
  }

  std::string received;
  char buffer[4096];
  for (;;) {
    for (std::size_t end; (end = received.find('\n')) != std::string::npos;) {
      std::string answer = received.substr(0, end);
      received.erase(0, end + 1);
      if (answer != kInstanceProgressLine) return answer;
      deadline = Clock::now() + std::chrono::milliseconds(silenceMs);  // still at work: wait on
    }
    if (received.size() > kLongestInstanceLine) return fail(InstanceExchangeFailure::kTimedOut);
    if (!WaitFor(socket.get(), POLLIN, deadline)) return fail(InstanceExchangeFailure::kTimedOut);
    const ssize_t n = recv(socket.get(), buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Closed without a whole answer: the window went away or dropped the connection.
    if (n <= 0) return fail(InstanceExchangeFailure::kTimedOut);
    received.append(buffer, static_cast<std::size_t>(n));
  }
}

int ListenInstanceSocket(const std::string& path, std::string* problem) {
  auto fail = [problem](std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return -1;
  };
  sockaddr_un address{};
  if (!SocketAddress(path, address)) return fail("the path is too long for a socket");
  if (const std::optional<std::string> unsafe = InstanceFolderProblem(ParentOf(path), true)) {
    return fail("its folder " + ParentOf(path) + " cannot be used: " + *unsafe);
  }
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) return fail(std::strerror(errno));
  struct stat info {};
  // Only a socket is replaced: whatever else lies at the path is left for the user to see.
  if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(path.c_str());
  if (bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fail(std::strerror(errno));
  }
  // A full queue keeps askers waiting in connect(); the kernel caps the number at its own limit.
  if (chmod(path.c_str(), 0600) != 0 || listen(socket.get(), SOMAXCONN) != 0) {
    const int error = errno;
    unlink(path.c_str());
    return fail(std::strerror(error));
  }
  return socket.release();
}

}  // namespace pelrin
