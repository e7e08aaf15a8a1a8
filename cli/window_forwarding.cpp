// Forwarding commands to the running window over its local socket.
#include "cli/window_forwarding.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "settings/instance_socket.h"
#include "settings/startup.h"
#include "settings/window_mark.h"

namespace pelrin::cli {
namespace {

// The window answers at once, and sends a progress line each second while a long command runs: this is
// how long it may stay silent, not how long a command may take.
constexpr int kSilenceMs = 10000;
// How long a full queue of connections (a stopped window) is waited out.
constexpr int kConnectWaitMs = 5000;

// The socket named by the mark of the user's config folder, when a window keeps it: a window started
// where XDG_RUNTIME_DIR was another than this command sees. None without such a window.
std::optional<std::string> MarkedSocket() {
  const std::optional<std::filesystem::path> root = UserConfigRoot();
  if (!root) return std::nullopt;
  return MarkedWindowSocket(*root / kDataFolderName / "config");
}

}  // namespace

std::string WindowSocketPath() { return InstanceSocketPath(InstanceFolder()); }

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
  std::string line;
  for (const std::string& field : request) {
    if (field.find_first_of("\t\n") != std::string::npos) return ForwardedOutcome{2, {}, "a tab or line break in an argument"};
    if (!line.empty()) line += '\t';
    line += field;
  }
  InstanceExchangeFailure failure = InstanceExchangeFailure::kNone;
  std::optional<std::string> answer =
      ExchangeInstanceLine(WindowSocketPath(), line, kSilenceMs, kConnectWaitMs, &failure);
  if (!answer && failure == InstanceExchangeFailure::kNobodyListens) {
    const std::optional<std::string> marked = MarkedSocket();
    if (marked && !marked->empty() && *marked != WindowSocketPath()) {
      answer = ExchangeInstanceLine(*marked, line, kSilenceMs, kConnectWaitMs, &failure);
    }
  }
  if (!answer) {
    if (failure == InstanceExchangeFailure::kNobodyListens) return std::nullopt;
    // Not a failure of the command: the window may still carry it out.
    return ForwardedOutcome{1, {},
                            "the running pelrin window did not answer (it may be stopped or hung); whether it "
                            "carries out the command is not known"};
  }
  if (std::optional<ForwardedOutcome> outcome = ParseWindowAnswer(*answer)) return outcome;
  return ForwardedOutcome{1, {}, "the running pelrin window does not know this command; close it to run the command"};
}

bool WindowRuns() {
  if (MarkedSocket()) return true;
  const std::string folder = InstanceFolder();
  if (!PrivateInstanceFolder(folder, false)) return false;
  const int fd = ::open(InstanceLockPath(folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;  // no lock file: no window ever ran here
  struct stat info {};
  bool runs = false;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    int locked = 0;
    do {
      locked = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    runs = locked != 0 && errno == EWOULDBLOCK;
  }
  ::close(fd);  // drops the shared lock when it was had
  return runs;
}

void RefuseWhileWindowRuns(const std::string& what) {
  if (!WindowRuns()) return;
  std::cerr << "pelrinctl: cannot " << what << " while the pelrin window runs: it keeps the settings; close it first\n";
  throw CLI::RuntimeError(1);
}

bool CarriedOutByWindow(const std::vector<std::string>& request) {
  const std::optional<ForwardedOutcome> outcome = ForwardToWindow(request);
  if (!outcome) {
    RefuseWhileWindowRuns("change the settings (the window takes no requests)");
    return false;
  }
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
