// The window's instance socket.
#include "settings/instance_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pelrin {
namespace {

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

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool SendAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/pelrin";
  const char* temp = std::getenv("TMPDIR");
  std::string base = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/pelrin-" + std::to_string(getuid());
}

std::string InstanceSocketPath(const std::string& folder) { return folder + "/instance.socket"; }
std::string InstanceLockPath(const std::string& folder) { return folder + "/instance.lock"; }

bool PrivateInstanceFolder(const std::string& folder, bool make) {
  if (make && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
  if ((info.st_mode & 0077) == 0) return true;
  return make && chmod(folder.c_str(), 0700) == 0;
}

std::optional<std::string> ExchangeInstanceLine(const std::string& path, const std::string& line, int timeoutMs,
                                                bool* timedOut) {
  if (timedOut != nullptr) *timedOut = false;
  sockaddr_un address{};
  if (!SocketAddress(path, address)) return std::nullopt;
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return std::nullopt;
  // A local connect does not wait for the other side to accept: it fails at once when nobody listens.
  if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
  if (!SendAll(socket.get(), line + '\n')) return std::nullopt;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string answer;
  char buffer[512];
  while (answer.find('\n') == std::string::npos && answer.size() <= kLongestInstanceLine) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{socket.get(), POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (timedOut != nullptr) *timedOut = true;
      return std::nullopt;
    }
    const ssize_t n = recv(socket.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t end = answer.find('\n');
  if (end == std::string::npos) {
    if (timedOut != nullptr) *timedOut = true;  // closed or overlong without a whole answer
    return std::nullopt;
  }
  answer.resize(end);
  return answer;
}

int ListenInstanceSocket(const std::string& path) {
  sockaddr_un address{};
  if (!SocketAddress(path, address)) return -1;
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) return -1;
  struct stat info {};
  // Only a socket is replaced: whatever else lies at the path is left for the user to see.
  if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(path.c_str());
  if (bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
  if (chmod(path.c_str(), 0600) != 0 || listen(socket.get(), 8) != 0) {
    unlink(path.c_str());
    return -1;
  }
  return socket.release();
}

}  // namespace pelrin
