// hidraw implementation of HidBackend: nodes found and watched through libudev, or in a folder with inotify.
#include "device/hid/hidraw_backend.h"

#include <fcntl.h>
#include <libudev.h>
#include <limits.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "device/hid/report_descriptor.h"

namespace pelrin::hid {
namespace {

// udev objects come with their own reference counts; these keep every early return leak-free.
struct UdevUnref {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
  void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevUnref>;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::vector<std::uint8_t> ReadSysfsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ids and report lengths of an open node, from its ioctls. False when the node does not answer the
// device info request (not a hidraw node); the lengths stay 0 when the descriptor cannot be read.
bool ReadIdentity(int fd, HidInterfaceInfo& info) {
  hidraw_devinfo raw{};
  if (ioctl(fd, HIDIOCGRAWINFO, &raw) < 0) return false;
  info.vendorId = static_cast<std::uint16_t>(raw.vendor);
  info.productId = static_cast<std::uint16_t>(raw.product);
  int size = 0;
  if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) return true;
  hidraw_report_descriptor descriptor{};
  descriptor.size = static_cast<std::uint32_t>(size);
  if (ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) return true;
  const ReportLengths lengths =
      ParseReportLengths({descriptor.value, std::min<std::size_t>(descriptor.size, sizeof descriptor.value)});
  info.inputReportLength = lengths.input;
  info.featureReportLength = lengths.feature;
  return true;
}

// Under PELRIN_REFUSE_REAL_DEVICES (the test suite) only files directly inside the emulation folder may be
// opened; anything else ends the program, so that a test which reaches for a real mouse fails loudly.
class NodeGuard {
 public:
  explicit NodeGuard(const std::string& folder) {
    const char* refuse = std::getenv(kRefuseRealDevicesVariable);
    refuse_ = refuse != nullptr && *refuse != '\0' && std::string_view(refuse) != "0";
    if (!folder.empty()) {
      char resolved[PATH_MAX];
      if (realpath(folder.c_str(), resolved) != nullptr) folder_ = resolved;
    }
  }

  // 0 when `path` may be opened; an errno value when it is not there to be checked. Aborts on a node
  // outside the folder.
  int Check(const std::string& path) const {
    if (!refuse_) return 0;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return errno;
    if (!folder_.empty() && std::filesystem::path(resolved).parent_path() == folder_) return 0;
    std::fprintf(stderr, "pelrin: refusing to open %s: %s is set and the node is not in %s=%s\n", path.c_str(),
                 kRefuseRealDevicesVariable, kHidrawFolderVariable, folder_.empty() ? "(unset)" : folder_.c_str());
    std::fflush(stderr);
    std::abort();
  }

 private:
  bool refuse_ = false;
  std::string folder_;
};

class HidrawDevice final : public HidDevice {
 public:
  HidrawDevice(std::string path, int fd, int wakeFd) : path_(std::move(path)), fd_(fd), wake_(wakeFd) {}

  HidInterfaceInfo Info() override {
    HidInterfaceInfo info;
    info.path = path_;
    ReadIdentity(fd_.get(), info);
    return info;
  }

  bool SendFeatureReport(std::span<const std::uint8_t> report) override {
    if (report.empty()) return false;
    // The ioctl does not modify the buffer, but its prototype takes a writable pointer.
    std::vector<std::uint8_t> copy(report.begin(), report.end());
    return ioctl(fd_.get(), HIDIOCSFEATURE(copy.size()), copy.data()) >= 0;
  }

  // Only a reply of the full length counts: a short one would leave the rest of the buffer as it was.
  bool GetFeatureReport(std::span<std::uint8_t> report) override {
    if (report.empty()) return false;
    const int got = ioctl(fd_.get(), HIDIOCGFEATURE(report.size()), report.data());
    return got >= 0 && static_cast<std::size_t>(got) == report.size();
  }

  ReadResult ReadInputReport(std::span<std::uint8_t> buffer) override {
    for (;;) {
      pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return {};
      }
      if ((fds[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto ignored = read(wake_.get(), &count, sizeof count);
        return {ReadStatus::kWoken, 0};
      }
      if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return {};
      if ((fds[0].revents & POLLIN) == 0) continue;
      const ssize_t n = read(fd_.get(), buffer.data(), buffer.size());
      if (n > 0) return {ReadStatus::kReport, static_cast<std::size_t>(n)};
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return {};
    }
  }

  void WakeReader() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = write(wake_.get(), &one, sizeof one);
  }

 private:
  std::string path_;
  Fd fd_;
  Fd wake_;
};

// The udev side: listing and hot-plug events of the hidraw subsystem. Kept to the calls themselves; no
// test reaches it (there is no hidraw here), the folder source below stands in for it.
class UdevSource {
 public:
  UdevSource() : udev_(udev_new()) {
    if (!udev_) return;
    monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
    if (!monitor_) return;
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_.get()) < 0) {
      monitor_.reset();
      return;
    }
    // The monitor socket is non-blocking so TakeEvents drains it without waiting.
    const int fd = udev_monitor_get_fd(monitor_.get());
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  std::vector<HidInterfaceInfo> Enumerate() {
    std::vector<HidInterfaceInfo> result;
    UdevPtr<udev> context(udev_new());
    if (!context) return result;
    UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
      return result;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
      UdevPtr<udev_device> node(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
      if (!node) continue;
      const char* devnode = udev_device_get_devnode(node.get());
      // The parent belongs to `node` and must not be released separately.
      udev_device* parent = udev_device_get_parent_with_subsystem_devtype(node.get(), "hid", nullptr);
      if (devnode == nullptr || parent == nullptr) continue;
      HidInterfaceInfo info;
      info.path = devnode;
      if (!ParseHidId(udev_device_get_property_value(parent, "HID_ID"), info.vendorId, info.productId)) continue;
      const auto descriptor = ReadSysfsFile(std::string(udev_device_get_syspath(parent)) + "/report_descriptor");
      const ReportLengths lengths = ParseReportLengths(descriptor);
      info.inputReportLength = lengths.input;
      info.featureReportLength = lengths.feature;
      result.push_back(std::move(info));
    }
    return result;
  }

  int EventFd() const { return monitor_ ? udev_monitor_get_fd(monitor_.get()) : -1; }

  std::vector<HidEvent> TakeEvents() {
    std::vector<HidEvent> events;
    if (!monitor_) return events;
    while (UdevPtr<udev_device> device{udev_monitor_receive_device(monitor_.get())}) {
      const char* action = udev_device_get_action(device.get());
      const char* devnode = udev_device_get_devnode(device.get());
      if (action == nullptr || devnode == nullptr) continue;
      if (std::strcmp(action, "add") == 0) {
        events.push_back({HidEvent::Kind::kArrival, devnode});
      } else if (std::strcmp(action, "remove") == 0) {
        events.push_back({HidEvent::Kind::kRemoval, devnode});
      }
    }
    return events;
  }

 private:
  UdevPtr<udev> udev_;
  UdevPtr<udev_monitor> monitor_;
};

// The folder side: its files in name order, identified through their own ioctls on a read-only handle,
// and inotify for files created and removed.
class FolderSource {
 public:
  FolderSource(std::string folder, const NodeGuard& guard)
      : folder_(std::move(folder)), guard_(guard), inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (inotify_.get() >= 0) {
      inotify_add_watch(inotify_.get(), folder_.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM);
    }
  }

  std::vector<HidInterfaceInfo> Enumerate() {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (!name.empty() && name[0] != '.') names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<HidInterfaceInfo> result;
    for (const std::string& name : names) {
      HidInterfaceInfo info;
      info.path = (std::filesystem::path(folder_) / name).string();
      if (guard_.Check(info.path) != 0) continue;
      // Read-only: listing a node must never give write access to a device that is not the mouse.
      const Fd fd(open(info.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      if (fd.get() < 0 || !ReadIdentity(fd.get(), info)) continue;
      result.push_back(std::move(info));
    }
    return result;
  }

  int EventFd() const { return inotify_.get(); }

  std::vector<HidEvent> TakeEvents() {
    std::vector<HidEvent> events;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(inotify_.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        inotify_event event{};
        std::memcpy(&event, buffer + at, sizeof event);
        const ssize_t next = at + static_cast<ssize_t>(sizeof event + event.len);
        if (next > n) break;
        std::string name(buffer + at + sizeof event, event.len);
        name.resize(std::strlen(name.c_str()));
        const std::string path = (std::filesystem::path(folder_) / name).string();
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
          // Events were lost: an arrival makes the link look at the whole folder again.
          events.push_back({HidEvent::Kind::kArrival, folder_});
        } else if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
          events.push_back({HidEvent::Kind::kArrival, path});
        } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
          events.push_back({HidEvent::Kind::kRemoval, path});
        }
        at = next;
      }
    }
    return events;
  }

 private:
  std::string folder_;
  const NodeGuard& guard_;
  Fd inotify_;
};

class HidrawBackend final : public HidBackend {
 public:
  explicit HidrawBackend(const std::string& folder) : guard_(folder) {
    if (folder.empty()) {
      udev_.emplace();
    } else {
      folder_.emplace(folder, guard_);
    }
  }

  std::vector<HidInterfaceInfo> Enumerate() override { return folder_ ? folder_->Enumerate() : udev_->Enumerate(); }

  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    if (const int error = guard_.Check(path); error != 0) return OpenFailure(path, error);
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenFailure(path, errno);
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
      const int error = errno;
      close(fd);
      return OpenFailure(path, error);
    }
    return std::unique_ptr<HidDevice>(std::make_unique<HidrawDevice>(path, fd, wake));
  }

  int EventFd() override { return folder_ ? folder_->EventFd() : udev_->EventFd(); }

  std::vector<HidEvent> TakeEvents() override {
    std::lock_guard lock(eventsMutex_);
    return folder_ ? folder_->TakeEvents() : udev_->TakeEvents();
  }

 private:
  NodeGuard guard_;
  std::optional<UdevSource> udev_;
  std::optional<FolderSource> folder_;
  std::mutex eventsMutex_;
};

}  // namespace

bool ParseHidId(const char* text, std::uint16_t& vendor, std::uint16_t& product) {
  if (text == nullptr) return false;
  std::string_view id(text);
  const auto first = id.find(':');
  const auto second = id.find(':', first == std::string_view::npos ? first : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return false;
  auto parse = [](std::string_view field, std::uint16_t& out) {
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
    if (ec != std::errc{} || end != field.data() + field.size() || value > 0xFFFF) return false;
    out = static_cast<std::uint16_t>(value);
    return true;
  };
  return parse(id.substr(first + 1, second - first - 1), vendor) && parse(id.substr(second + 1), product);
}

std::unique_ptr<HidBackend> MakeHidrawBackend() {
  const char* folder = std::getenv(kHidrawFolderVariable);
  return std::make_unique<HidrawBackend>(folder != nullptr ? folder : "");
}

std::unique_ptr<HidBackend> MakeHidrawFolderBackend(const std::string& folder) {
  return std::make_unique<HidrawBackend>(folder);
}

}  // namespace pelrin::hid
