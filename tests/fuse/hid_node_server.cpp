// hid_node_server: a FUSE file system whose files behave as hidraw nodes of the simulated mouse (wired,
// receiver) and of a keyboard, so that tests run the real hidraw backend against them.
//
//   hid_node_server MOUNTPOINT [--log FILE]
//
// Commands arrive one a line on stdin and are answered with one line on stdout, "ok ..." or "error ...";
// "ready" is printed once mounted. The end of stdin (the test ended, or died) unmounts and exits.
//   plug wired|receiver|keyboard        the device's nodes appear (answer: their names, in order)
//   unplug wired|receiver|keyboard      they disappear; open handles fail
//   remove NAME                         one node disappears while its device stays
//   press dpi|polling                   the mouse's own button: an input report of type 6
//   input wired|receiver HEX...         an input report on the device's input node
//   flood wired|receiver COUNT          COUNT type-6 reports at once, the stage byte counting 1 to 8
//   short-reply N|off                   feature reads answer N bytes (0: empty) instead of all
//   fail-writes N|off                   after N more feature writes go through, every one fails with EIO
//   transfer-delay SECONDS              every feature write and read takes this long (decimals allowed; 0: none),
//                                       as a slow device does; unplugging ends a waiting transfer with ENODEV
//   refuse wired|receiver|keyboard on|off   opens for writing fail with EACCES
//   battery LEVEL POWER                 what the next status reply says
//   stats NAME                          ro=R rw=W read=N open=H: opens so far, reports read, handles open now
//   handles                             handles open on every node
// Each feature report the mouse receives is appended to the log as one hex line.
#define FUSE_USE_VERSION 35
#include <fuse.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/clock.h"
#include "device/frame.h"
#include "device/hid/simulated_backend.h"
#include "device/hid/simulated_mouse_firmware.h"
#include "device/sim/simulated_mouse.h"

namespace pelrin::hid {
namespace {

// The interface of the mouse's devices that input reports arrive on (SimulatedDescriptors' order).
constexpr std::size_t kInputPosition = 2;

struct Node {
  std::string name;
  std::string simulatedPath;
  SimulatedDevice device = SimulatedDevice::kUnrelated;
  std::size_t position = 0;
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  std::vector<std::uint8_t> descriptor;
  bool visible = false;  // created in the folder and not removed since
  std::atomic<int> readOnlyOpens{0};
  std::atomic<int> readWriteOpens{0};
  std::atomic<std::uint64_t> reportsRead{0};
  std::atomic<int> openHandles{0};
};

// One open file: its own copy of the input reports, as every hidraw file gets.
struct Handle {
  std::shared_ptr<Node> node;
  std::unique_ptr<HidDevice> simulated;
  bool nonBlocking = false;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<std::uint8_t>> reports;
  bool gone = false;  // the node or its device was removed
  bool stop = false;
  fuse_pollhandle* poll = nullptr;
  std::thread pump;

  // With `mutex` held: wake blocked reads and pollers.
  void Notify() {
    changed.notify_all();
    if (poll != nullptr) fuse_notify_poll(poll);
  }
  void MarkGone() {
    std::lock_guard lock(mutex);
    gone = true;
    Notify();
  }
};

class Server {
 public:
  explicit Server(std::string mountpoint) : mountpoint_(std::move(mountpoint)) {
    backend_.SetFirmware(&firmware_);
    firmware_.OnReceived([this](DeviceKind, const Report& report) {
      std::lock_guard lock(logMutex_);
      if (log_) {
        log_ << FormatReportHex(report) << '\n';
        log_.flush();
      }
    });
  }

  void OpenLog(const std::string& path) { log_.open(path, std::ios::app); }

  // File system operations.
  int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
    std::memset(st, 0, sizeof *st);
    st->st_uid = getuid();
    st->st_gid = getgid();
    if (path != nullptr && std::strcmp(path, "/") == 0) {
      st->st_mode = S_IFDIR | 0755;
      st->st_nlink = 2;
      return 0;
    }
    if (fi == nullptr && !Visible(path)) return -ENOENT;
    st->st_mode = S_IFREG | 0666;
    st->st_nlink = 1;
    return 0;
  }

  // The path may be null (nullpath_ok): the root is the only folder.
  int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill) {
    if (path != nullptr && std::strcmp(path, "/") != 0) return -ENOTDIR;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    std::lock_guard lock(mutex_);
    for (const auto& [name, node] : nodes_) {
      if (node->visible) fill(buffer, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    return 0;
  }

  // Only the names a plug announced may be created (by the server itself, through the mount, so that
  // the kernel tells inotify watchers).
  int MakeNode(const char* path) {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(path + 1);
    if (it == nodes_.end()) return -EPERM;
    if (it->second->visible) return -EEXIST;
    it->second->visible = true;
    return 0;
  }

  int Unlink(const char* path) {
    std::shared_ptr<Node> node;
    std::vector<std::shared_ptr<Handle>> affected;
    {
      std::lock_guard lock(mutex_);
      auto it = nodes_.find(path + 1);
      if (it == nodes_.end() || !it->second->visible) return -ENOENT;
      node = it->second;
      nodes_.erase(it);
      for (const auto& [id, handle] : handles_) {
        if (handle->node == node) affected.push_back(handle);
      }
    }
    for (auto& handle : affected) handle->MarkGone();
    return 0;
  }

  int Open(const char* path, fuse_file_info* fi) {
    std::shared_ptr<Node> node;
    {
      std::lock_guard lock(mutex_);
      auto it = nodes_.find(path + 1);
      if (it == nodes_.end() || !it->second->visible) return -ENOENT;
      node = it->second;
    }
    const bool writing = (fi->flags & O_ACCMODE) != O_RDONLY;
    if (writing && Refused(node->device)) return -EACCES;
    Result<std::unique_ptr<HidDevice>> simulated = backend_.Open(node->simulatedPath);
    if (!simulated) return -ENODEV;
    auto handle = std::make_shared<Handle>();
    handle->node = node;
    handle->simulated = std::move(*simulated);
    handle->nonBlocking = (fi->flags & O_NONBLOCK) != 0;
    (writing ? node->readWriteOpens : node->readOnlyOpens)++;
    node->openHandles++;
    if (node->position == kInputPosition && node->device != SimulatedDevice::kUnrelated) {
      handle->pump = std::thread(&Server::Pump, this, handle.get());
    }
    {
      std::lock_guard lock(mutex_);
      fi->fh = nextHandle_++;
      handles_[fi->fh] = handle;
    }
    fi->direct_io = 1;
    fi->nonseekable = 1;
    return 0;
  }

  int Release(fuse_file_info* fi) {
    std::shared_ptr<Handle> handle;
    {
      std::lock_guard lock(mutex_);
      auto it = handles_.find(fi->fh);
      if (it == handles_.end()) return 0;
      handle = it->second;
      handles_.erase(it);
    }
    Close(*handle);
    return 0;
  }

  int Read(char* buffer, std::size_t size, fuse_file_info* fi) {
    const auto handle = Find(fi->fh);
    if (!handle) return -EBADF;
    std::unique_lock lock(handle->mutex);
    if (!handle->nonBlocking) {
      handle->changed.wait(lock, [&] { return handle->gone || handle->stop || !handle->reports.empty(); });
    }
    if (handle->reports.empty()) return handle->gone || handle->stop ? -EIO : -EAGAIN;
    const std::vector<std::uint8_t> report = std::move(handle->reports.front());
    handle->reports.pop_front();
    handle->node->reportsRead++;
    const std::size_t length = std::min(size, report.size());
    std::memcpy(buffer, report.data(), length);
    return static_cast<int>(length);
  }

  int Poll(fuse_file_info* fi, fuse_pollhandle* ph, unsigned* revents) {
    const auto handle = Find(fi->fh);
    if (!handle) {
      if (ph != nullptr) fuse_pollhandle_destroy(ph);
      *revents = POLLERR | POLLHUP;
      return 0;
    }
    std::lock_guard lock(handle->mutex);
    if (ph != nullptr) {
      if (handle->poll != nullptr) fuse_pollhandle_destroy(handle->poll);
      handle->poll = ph;
    }
    *revents = POLLOUT;
    if (!handle->reports.empty()) *revents |= POLLIN;
    if (handle->gone) *revents |= POLLERR | POLLHUP;
    return 0;
  }

  int Ioctl(unsigned int command, fuse_file_info* fi, unsigned int flags, void* data) {
    if ((flags & FUSE_IOCTL_COMPAT) != 0) return -ENOSYS;
    const auto handle = Find(fi->fh);
    if (!handle) return -EBADF;
    {
      std::lock_guard lock(handle->mutex);
      if (handle->gone) return -ENODEV;
    }
    const Node& node = *handle->node;
    if (command == HIDIOCGRAWINFO) {
      hidraw_devinfo info{};
      info.bustype = BUS_USB;
      info.vendor = static_cast<__s16>(node.vendor);
      info.product = static_cast<__s16>(node.product);
      std::memcpy(data, &info, sizeof info);
      return 0;
    }
    if (command == HIDIOCGRDESCSIZE) {
      const int size = static_cast<int>(node.descriptor.size());
      std::memcpy(data, &size, sizeof size);
      return 0;
    }
    if (command == HIDIOCGRDESC) {
      auto* descriptor = static_cast<hidraw_report_descriptor*>(data);
      descriptor->size = static_cast<__u32>(node.descriptor.size());
      std::copy(node.descriptor.begin(), node.descriptor.end(), descriptor->value);
      return 0;
    }
    const unsigned int size = _IOC_SIZE(command);
    if (_IOC_TYPE(command) == 'H' && _IOC_DIR(command) == (_IOC_WRITE | _IOC_READ) && size > 0) {
      auto* bytes = static_cast<std::uint8_t*>(data);
      if ((_IOC_NR(command) == 0x06 || _IOC_NR(command) == 0x07) && !WaitTransferDelay(*handle)) return -ENODEV;
      if (_IOC_NR(command) == 0x06) {  // HIDIOCSFEATURE
        if (!TakeWrite()) return -EIO;
        return handle->simulated->SendFeatureReport({bytes, size}) ? static_cast<int>(size) : -EPIPE;
      }
      if (_IOC_NR(command) == 0x07) {  // HIDIOCGFEATURE
        std::vector<std::uint8_t> reply(bytes, bytes + size);
        if (!handle->simulated->GetFeatureReport(reply)) return -EPIPE;
        const int shortReply = shortReply_.load();
        const std::size_t given = shortReply < 0 ? size : std::min<std::size_t>(size, shortReply);
        std::copy_n(reply.begin(), given, bytes);
        return static_cast<int>(given);
      }
    }
    return -ENOTTY;
  }

  // Control commands; one line in, one line out.
  std::string Command(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "plug" || verb == "unplug") {
      std::string name;
      words >> name;
      const auto device = DeviceNamed(name);
      if (!device) return "error unknown device " + name;
      return verb == "plug" ? Plug(*device) : Unplug(*device);
    }
    if (verb == "remove") {
      std::string name;
      words >> name;
      return RemoveFile(name) ? "ok" : "error cannot remove " + name;
    }
    if (verb == "press") {
      std::string button;
      words >> button;
      const bool sent = button == "polling" ? firmware_.PressPollingButton() : firmware_.PressDpiButton();
      return sent ? "ok" : "error no device plugged";
    }
    if (verb == "input" || verb == "flood") {
      std::string name;
      words >> name;
      const auto device = DeviceNamed(name);
      if (!device || *device == SimulatedDevice::kUnrelated) return "error unknown device " + name;
      if (verb == "flood") {
        long count = 0;
        words >> count;
        for (long i = 0; i < count; ++i) {
          std::vector<std::uint8_t> report(kReportSize, 0);
          report[0] = 5;
          report[1] = 6;
          report[3] = 1;
          report[4] = static_cast<std::uint8_t>(i % 8 + 1);
          if (!backend_.SendInputReport(*device, report)) return "error not plugged";
        }
        return "ok";
      }
      std::vector<std::uint8_t> report;
      for (unsigned value = 0; words >> std::hex >> value;) report.push_back(static_cast<std::uint8_t>(value));
      return backend_.SendInputReport(*device, report) ? "ok" : "error not plugged";
    }
    if (verb == "short-reply") {
      std::string value;
      words >> value;
      shortReply_ = value == "off" ? -1 : std::stoi(value);
      return "ok";
    }
    if (verb == "fail-writes") {
      std::string value;
      words >> value;
      writesBeforeFailing_ = value == "off" ? -1 : std::stoi(value);
      return "ok";
    }
    if (verb == "transfer-delay") {
      double seconds = -1;
      words >> seconds;
      if (!words || seconds < 0) return "error transfer-delay wants seconds";
      transferDelayUs_ = static_cast<long long>(seconds * 1e6);
      return "ok";
    }
    if (verb == "refuse") {
      std::string name, state;
      words >> name >> state;
      const auto device = DeviceNamed(name);
      if (!device) return "error unknown device " + name;
      std::lock_guard lock(mutex_);
      refused_[*device] = state == "on";
      return "ok";
    }
    if (verb == "battery") {
      unsigned level = 0, power = 0;
      words >> level >> power;
      firmware_.WithMouse([&](SimulatedMouse& mouse) {
        mouse.SetBattery(static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(power));
      });
      return "ok";
    }
    if (verb == "stats") {
      std::string name;
      words >> name;
      std::shared_ptr<Node> node = StatsOf(name);
      if (!node) return "error no node " + name;
      return "ok ro=" + std::to_string(node->readOnlyOpens) + " rw=" + std::to_string(node->readWriteOpens) +
             " read=" + std::to_string(node->reportsRead) + " open=" + std::to_string(node->openHandles);
    }
    if (verb == "handles") {
      std::lock_guard lock(mutex_);
      return "ok " + std::to_string(handles_.size());
    }
    return "error unknown command " + verb;
  }

  // Every handle still open when the server ends: stop its pump so the process can leave.
  void StopAll() {
    std::map<std::uint64_t, std::shared_ptr<Handle>> handles;
    {
      std::lock_guard lock(mutex_);
      handles.swap(handles_);
    }
    for (auto& [id, handle] : handles) Close(*handle);
  }

 private:
  static std::optional<SimulatedDevice> DeviceNamed(const std::string& name) {
    if (name == "wired") return SimulatedDevice::kWired;
    if (name == "receiver") return SimulatedDevice::kReceiver;
    if (name == "keyboard") return SimulatedDevice::kUnrelated;
    return std::nullopt;
  }

  bool Visible(const char* path) {
    if (path == nullptr) return false;
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(path + 1);
    return it != nodes_.end() && it->second->visible;
  }

  bool Refused(SimulatedDevice device) {
    std::lock_guard lock(mutex_);
    return refused_[device];
  }

  std::shared_ptr<Handle> Find(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(id);
    return it == handles_.end() ? nullptr : it->second;
  }

  std::shared_ptr<Node> StatsOf(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = everyNode_.find(name);
    return it == everyNode_.end() ? nullptr : it->second;
  }

  // Moves the simulated interface's input reports into the file's queue.
  void Pump(Handle* handle) {
    std::vector<std::uint8_t> buffer(kReportSize);
    for (;;) {
      const ReadResult result = handle->simulated->ReadInputReport(buffer);
      std::lock_guard lock(handle->mutex);
      if (result.status == ReadStatus::kReport) {
        handle->reports.emplace_back(buffer.begin(), buffer.begin() + static_cast<long>(result.length));
        handle->Notify();
      } else if (result.status == ReadStatus::kFailed) {
        handle->gone = true;
        handle->Notify();
        return;
      } else if (handle->stop) {
        return;
      }
    }
  }

  void Close(Handle& handle) {
    {
      std::lock_guard lock(handle.mutex);
      handle.stop = true;
      handle.Notify();
      if (handle.poll != nullptr) fuse_pollhandle_destroy(std::exchange(handle.poll, nullptr));
    }
    handle.simulated->WakeReader();
    if (handle.pump.joinable()) handle.pump.join();
    handle.node->openHandles--;
  }

  std::string Plug(SimulatedDevice device) {
    std::vector<std::string> before;
    for (const auto& info : backend_.Enumerate()) before.push_back(info.path);
    backend_.Plug(device);
    backend_.TakeEvents();
    const auto descriptors = SimulatedDescriptors(device);
    std::vector<std::string> names;
    std::size_t position = 0;
    for (const auto& info : backend_.Enumerate()) {
      if (std::find(before.begin(), before.end(), info.path) != before.end()) continue;
      auto node = std::make_shared<Node>();
      node->simulatedPath = info.path;
      node->name = "hidraw" + info.path.substr(info.path.find_first_of("0123456789"));
      node->device = device;
      node->position = position;
      node->vendor = info.vendorId;
      node->product = info.productId;
      node->descriptor = descriptors.at(position++);
      std::lock_guard lock(mutex_);
      nodes_[node->name] = node;
      everyNode_[node->name] = node;
      names.push_back(node->name);
    }
    std::string answer = "ok";
    for (const std::string& name : names) {
      // Through the mount, so the kernel reports the new file to whoever watches the folder.
      if (mknod((mountpoint_ + "/" + name).c_str(), S_IFREG | 0666, 0) != 0) {
        return "error mknod " + name + ": " + std::strerror(errno);
      }
      answer += " " + name;
    }
    return answer;
  }

  std::string Unplug(SimulatedDevice device) {
    std::vector<std::string> names;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [name, node] : nodes_) {
        if (node->device == device && node->visible) names.push_back(name);
      }
    }
    backend_.Unplug(device);
    backend_.TakeEvents();
    for (const std::string& name : names) {
      if (!RemoveFile(name)) return "error unlink " + name + ": " + std::strerror(errno);
    }
    return "ok";
  }

  bool RemoveFile(const std::string& name) { return unlink((mountpoint_ + "/" + name).c_str()) == 0; }

  // The transfer delay, cut short when the handle's device goes: false then.
  bool WaitTransferDelay(Handle& handle) {
    const long long delay = transferDelayUs_.load();
    if (delay <= 0) return true;
    std::unique_lock lock(handle.mutex);
    return !handle.changed.wait_for(lock, std::chrono::microseconds(delay), [&] { return handle.gone || handle.stop; });
  }

  // Whether the next feature write may go through (fail-writes).
  bool TakeWrite() {
    int left = writesBeforeFailing_.load();
    while (left > 0 && !writesBeforeFailing_.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
  }

  std::string mountpoint_;
  SteadyClock clock_;
  SimulatedMouse mouse_{clock_};
  SimulatedBackend backend_;
  SimulatedMouseFirmware firmware_{mouse_, backend_};
  std::mutex logMutex_;
  std::ofstream log_;
  std::atomic<int> shortReply_{-1};
  std::atomic<int> writesBeforeFailing_{-1};  // -1: writes do not fail
  std::atomic<long long> transferDelayUs_{0};

  std::mutex mutex_;  // guards the members below
  std::map<std::string, std::shared_ptr<Node>> nodes_;      // by file name, present or announced
  std::map<std::string, std::shared_ptr<Node>> everyNode_;  // every node ever plugged, for stats
  std::map<std::uint64_t, std::shared_ptr<Handle>> handles_;
  std::uint64_t nextHandle_ = 1;
  std::map<SimulatedDevice, bool> refused_;
};

Server* server = nullptr;

void* Init(fuse_conn_info*, fuse_config* config) {
  // Nothing is cached: files come and go, and every read and ioctl goes to the server.
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->hard_remove = 1;
  config->nullpath_ok = 1;
  config->direct_io = 1;
  return nullptr;
}

fuse_operations Operations() {
  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = [](const char* path, struct stat* st, fuse_file_info* fi) { return server->GetAttr(path, st, fi); };
  ops.readdir = [](const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                   fuse_readdir_flags) { return server->ReadDir(path, buffer, fill); };
  ops.mknod = [](const char* path, mode_t mode, dev_t) { return S_ISREG(mode) ? server->MakeNode(path) : -EPERM; };
  ops.unlink = [](const char* path) { return server->Unlink(path); };
  ops.open = [](const char* path, fuse_file_info* fi) { return server->Open(path, fi); };
  ops.release = [](const char*, fuse_file_info* fi) { return server->Release(fi); };
  ops.read = [](const char*, char* buffer, std::size_t size, off_t, fuse_file_info* fi) {
    return server->Read(buffer, size, fi);
  };
  ops.write = [](const char*, const char*, std::size_t, off_t, fuse_file_info*) { return -EINVAL; };
  ops.poll = [](const char*, fuse_file_info* fi, fuse_pollhandle* ph, unsigned* revents) {
    return server->Poll(fi, ph, revents);
  };
  ops.ioctl = [](const char*, unsigned int command, void*, fuse_file_info* fi, unsigned int flags, void* data) {
    return server->Ioctl(command, fi, flags, data);
  };
  return ops;
}

}  // namespace
}  // namespace pelrin::hid

int main(int argc, char** argv) {
  using namespace pelrin::hid;
  if (argc < 2) {
    std::cerr << "usage: hid_node_server MOUNTPOINT [--log FILE]\n";
    return 2;
  }
  const std::string mountpoint = argv[1];
  Server instance(mountpoint);
  server = &instance;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--log") instance.OpenLog(argv[i + 1]);
  }

  // auto_unmount: fusermount3 takes the mount down even when this process is killed.
  char program[] = "hid_node_server", option[] = "-o", options[] = "fsname=pelrin-hid,auto_unmount";
  char* fuseArgv[] = {program, option, options, nullptr};
  fuse_args args = FUSE_ARGS_INIT(3, fuseArgv);
  const fuse_operations ops = Operations();
  fuse* filesystem = fuse_new(&args, &ops, sizeof ops, nullptr);
  if (filesystem == nullptr || fuse_mount(filesystem, mountpoint.c_str()) != 0) {
    std::cout << "error cannot mount " << mountpoint << std::endl;
    return 1;
  }
  std::thread loop([filesystem] {
    fuse_loop_config config{};
    config.clone_fd = 0;
    config.max_idle_threads = 16;
    fuse_loop_mt(filesystem, &config);
  });
  std::cout << "ready" << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
    if (line == "quit") break;
    std::cout << instance.Command(line) << std::endl;
  }

  // Unmounting detaches the folder at once; the loop may still wait on files a client keeps open, so
  // the process leaves without joining it (closing /dev/fuse ends the connection).
  fuse_exit(filesystem);
  fuse_unmount(filesystem);
  instance.StopAll();
  std::cout.flush();
  _exit(0);
}
