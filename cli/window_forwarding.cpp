// Forwarding commands to the running window over its local socket.
#include "cli/window_forwarding.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <cstdlib>
#include <cstring>

namespace pelrin::cli {
namespace {

// The window answers at once; a window stuck in a modal dialog still answers within this.
constexpr int kAnswerWaitMs = 10000;

std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/pelrin";
  const char* temp = std::getenv("TMPDIR");
  std::string base = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/pelrin-" + std::to_string(getuid());
}

class Socket {
 public:
  Socket() : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, const std::string& text) {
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

std::string WindowSocketPath() { return InstanceFolder() + "/instance.socket"; }

std::optional<ForwardedOutcome> ParseWindowAnswer(const std::string& line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c != '\\') {
      fields.back() += c;
    } else if (i + 1 < line.size()) {
      const char escaped = line[++i];
      fields.back() += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped;
    }
  }
  const std::string& status = fields[0];
  if (fields.size() != 3 || status.empty() || status.size() > 3 ||
      !std::all_of(status.begin(), status.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return ForwardedOutcome{std::stoi(status), fields[1], fields[2]};
}

std::optional<ForwardedOutcome> ForwardToWindow(const std::vector<std::string>& request) {
  const std::string folder = InstanceFolder();
  struct stat info {};
  // Only a private folder of this user: anything else may be another user's trap.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 0077) != 0) {
    return std::nullopt;
  }
  const std::string path = WindowSocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  Socket socket;
  if (socket.fd() < 0) return std::nullopt;
  if (connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return std::nullopt;

  std::string line;
  for (const std::string& field : request) {
    if (field.find_first_of("\t\n") != std::string::npos) return ForwardedOutcome{2, {}, "a tab or line break in an argument"};
    if (!line.empty()) line += '\t';
    line += field;
  }
  if (!WriteAll(socket.fd(), line + '\n')) return std::nullopt;

  std::string answer;
  char buffer[512];
  while (answer.find('\n') == std::string::npos && answer.size() < 64 * 1024) {
    pollfd readable{socket.fd(), POLLIN, 0};
    const int ready = poll(&readable, 1, kAnswerWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ForwardedOutcome{1, {}, "the running pelrin window did not answer"};
    const ssize_t n = recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t end = answer.find('\n');
  if (end == std::string::npos) return ForwardedOutcome{1, {}, "the running pelrin window did not answer"};
  answer.resize(end);
  if (std::optional<ForwardedOutcome> outcome = ParseWindowAnswer(answer)) return outcome;
  return ForwardedOutcome{1, {}, "the running pelrin window does not know this command; close it to run the command"};
}

bool CarriedOutByWindow(const std::vector<std::string>& request) {
  const std::optional<ForwardedOutcome> outcome = ForwardToWindow(request);
  if (!outcome) return false;
  auto lines = [](const std::string& text, std::ostream& stream, const char* prefix) {
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      stream << prefix << text.substr(start, end - start) << '\n';
      start = end + 1;
    }
  };
  lines(outcome->err, std::cerr, "pelrinctl: ");
  lines(outcome->out, std::cout, "");
  if (outcome->status != 0) throw CLI::RuntimeError(outcome->status);
  return true;
}

}  // namespace pelrin::cli
