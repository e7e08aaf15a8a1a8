// Starts hid_node_server on a fresh folder and talks to it; the folder is unmounted and removed when the
// object goes, whatever state the server is in.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pelrin::testing {

class NodeServer {
 public:
  // Empty when nodes can be served here; otherwise the reason they cannot.
  static std::string Unavailable() {
    if (::access("/dev/fuse", F_OK) != 0) return "no /dev/fuse: hidraw nodes cannot be served through FUSE";
    return {};
  }

  // `folder` is created; the nodes appear in folder/"nodes", the mouse's feature reports in folder/"frames.log".
  explicit NodeServer(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(Nodes());
    int toServer[2], fromServer[2];
    if (::pipe2(toServer, O_CLOEXEC) != 0 || ::pipe2(fromServer, O_CLOEXEC) != 0) {
      error_ = "no pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(toServer[0], 0);
      ::dup2(fromServer[1], 1);
      // libfuse's helpers talk on stderr; kept aside for error().
      const int err = ::open((folder_ / "server.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (err >= 0) ::dup2(err, 2);
      const std::string mount = Nodes().string(), log = Log().string();
      ::execl(HID_NODE_SERVER, HID_NODE_SERVER, mount.c_str(), "--log", log.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(toServer[0]);
    ::close(fromServer[1]);
    commands_ = toServer[1];
    replies_ = fromServer[0];
    const std::string ready = ReadLine();
    if (ready != "ready") {
      std::ifstream err(folder_ / "server.err");
      error_ = "the server did not start: " + (ready.empty() ? std::string("no answer") : ready) + " " +
               std::string(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    }
  }

  ~NodeServer() {
    if (commands_ >= 0) ::close(commands_);  // end of input: the server unmounts and exits
    if (pid_ > 0) {
      int status = 0;
      bool ended = false;
      for (int i = 0; i < 1000 && !ended; ++i) {
        ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!ended) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
    if (replies_ >= 0) ::close(replies_);
    if (Mounted()) {
      const std::string command = "fusermount3 -u -z '" + Nodes().string() + "' >/dev/null 2>&1";
      [[maybe_unused]] const int ignored = std::system(command.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  NodeServer(const NodeServer&) = delete;
  NodeServer& operator=(const NodeServer&) = delete;

  // Empty when the server runs.
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  std::filesystem::path Nodes() const { return folder_ / "nodes"; }
  std::filesystem::path Log() const { return folder_ / "frames.log"; }
  std::string LogText() const {
    std::ifstream in(Log(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Sends one command and returns the server's answer ("" when it gave none within 10 s).
  std::string Command(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(commands_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
    return ReadLine();
  }

  // Plugs a device ("wired", "receiver", "keyboard") and returns the paths of its nodes in order.
  std::vector<std::string> Plug(const std::string& device) {
    std::istringstream answer(Command("plug " + device));
    std::string word;
    answer >> word;
    std::vector<std::string> paths;
    if (word != "ok") return paths;
    while (answer >> word) paths.push_back((Nodes() / word).string());
    return paths;
  }

  // One counter of Command("stats NAME") for the node at `path`: "ro", "rw", "read" or "open"; -1 if unknown.
  long Stat(const std::string& path, const std::string& counter) {
    std::istringstream answer(Command("stats " + std::filesystem::path(path).filename().string()));
    std::string word;
    answer >> word;
    if (word != "ok") return -1;
    while (answer >> word) {
      if (word.rfind(counter + "=", 0) == 0) return std::stol(word.substr(counter.size() + 1));
    }
    return -1;
  }

  bool Mounted() const {
    std::ifstream mounts("/proc/self/mounts");
    const std::string target = " " + Nodes().string() + " ";
    for (std::string line; std::getline(mounts, line);) {
      if (line.find(target) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::string ReadLine() {
    std::string line;
    for (;;) {
      pollfd fd{replies_, POLLIN, 0};
      if (::poll(&fd, 1, 60000) != 1) return {};  // generous: the server shares a loaded machine
      char c = 0;
      if (::read(replies_, &c, 1) != 1) return {};
      if (c == '\n') return line;
      line += c;
    }
  }

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int commands_ = -1;
  int replies_ = -1;
  std::string error_;
};

}  // namespace pelrin::testing
