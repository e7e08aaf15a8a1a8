// The simulated mouse's HID interfaces: enumeration, handles, plugging and input delivery.
#include "device/hid/simulated_backend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <utility>

#include "device/hid/report_descriptor.h"

namespace pelrin::hid {
namespace {

constexpr std::uint16_t kMouseVendor = 0x248A;
constexpr std::uint16_t kWiredProduct = 0x5B2E;
constexpr std::uint16_t kReceiverProduct = 0x5B2F;
constexpr std::uint16_t kUnrelatedVendor = 0x046D;
constexpr std::uint16_t kUnrelatedProduct = 0xC31C;

// Five buttons, X and Y as 16 bits, a wheel: 48 bits, no report ids.
const std::vector<std::uint8_t> kBootMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29, 0x05,
    0x15, 0x00, 0x25, 0x01, 0x95, 0x05, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x03, 0x81, 0x01,
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02,
    0x81, 0x06, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06, 0xC0, 0xC0};
// Boot keyboard: 8 modifier bits, a reserved byte, six key codes; five LEDs out.
const std::vector<std::uint8_t> kKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};
// Vendor page: input report 5 and feature report 0x0C, 32 data bytes each.
const std::vector<std::uint8_t> kVendorInputAndFeature = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x05, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08, 0x95, 0x20, 0x81, 0x02, 0x85, 0x0C, 0x09, 0x02, 0x95, 0x20, 0xB1, 0x02, 0xC0};
// Vendor page: feature report 0x0C only.
const std::vector<std::uint8_t> kVendorFeature = {
    0x06, 0x00, 0xFF, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x0C, 0x09, 0x03, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08, 0x95, 0x20, 0xB1, 0x02, 0xC0};

// The interface of the mouse's devices that input reports arrive on (see SimulatedDescriptors).
constexpr std::size_t kInputInterface = 2;

}  // namespace

// Anything but kUnrelated gets the four interfaces in this order, so position 2 is
// kVendorInputAndFeature, the one kInputInterface names; the unrelated device has a single
// interface and thus never a position 2.
std::vector<std::vector<std::uint8_t>> SimulatedDescriptors(SimulatedDevice device) {
  if (device == SimulatedDevice::kUnrelated) return {kKeyboard};
  return {kBootMouse, kKeyboard, kVendorInputAndFeature, kVendorFeature};
}

// One open handle's view of an interface: its own input queue, as every hidraw file gets its copy.
struct HandleState {
  // Guards the three state fields below and is the mutex that `changed` waits with.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<std::uint8_t>> reports;
  // Set by BreakInputHandles and never cleared, so every later read and transfer on this handle
  // fails.
  bool broken = false;
  // Set by WakeReader and cleared by the one read that reports it.
  bool woken = false;
};

// Shared by the backend's list and every handle opened on it, so handles that outlive an unplug
// still have something to look at.
struct SimulatedBackend::Interface {
  HidInterfaceInfo info;
  SimulatedDevice device = SimulatedDevice::kUnrelated;
  std::size_t position = 0;  // within its device
  // Set by Unplug after the interface has left the list; read without the backend's lock by
  // handles.
  std::atomic<bool> gone{false};
  std::mutex handlesMutex;
  // Weak, so a closed handle needs no unregistering: its expired entry is pruned on the next pass.
  std::vector<std::weak_ptr<HandleState>> handles;

  // Runs `action` under each live handle's own lock and then notifies, so a reader blocked in
  // ReadInputReport re-checks its condition; Unplug passes an empty action just for that wakeup.
  void ForEachHandle(auto&& action) {
    std::lock_guard lock(handlesMutex);
    std::erase_if(handles, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : handles) {
      if (auto handle = weak.lock()) {
        std::lock_guard handleLock(handle->mutex);
        action(*handle);
        handle->changed.notify_all();
      }
    }
  }
};

namespace {

class SimulatedHandle final : public HidDevice {
 public:
  // Registers its own queue before any report can be sent to it; reports sent earlier are never
  // seen.
  SimulatedHandle(std::shared_ptr<SimulatedBackend::Interface> iface, SimulatedFirmware* firmware,
                  std::shared_ptr<SimulatedBackend::Counters> counters)
      : interface_(std::move(iface)), firmware_(firmware), counters_(std::move(counters)),
        state_(std::make_shared<HandleState>()) {
    std::lock_guard lock(interface_->handlesMutex);
    interface_->handles.push_back(state_);
    ++counters_->openHandles;
  }
  // The counters are shared, so a handle that outlives the backend still has them to decrement.
  ~SimulatedHandle() override { --counters_->openHandles; }

  HidInterfaceInfo Info() override {
    // An empty info after unplug, so a caller that compares ids sees no match.
    if (interface_->gone) return {};
    return interface_->info;
  }

  bool SendFeatureReport(std::span<const std::uint8_t> report) override {
    if (!CanTransfer(report.size())) return false;
    // Without firmware a write of the right size succeeds and goes nowhere.
    return firmware_ == nullptr || firmware_->SetFeature(interface_->device, report);
  }

  bool GetFeatureReport(std::span<std::uint8_t> report) override {
    if (!CanTransfer(report.size())) return false;
    if (firmware_ != nullptr) return firmware_->GetFeature(interface_->device, report);
    // CanTransfer has ensured a nonzero size, so begin() + 1 is valid; byte 0, the report id the
    // caller set, is left as it is.
    std::fill(report.begin() + 1, report.end(), std::uint8_t{0});
    return true;
  }

  // Precedence: broken or gone beats a wakeup, which beats queued reports, so an unplugged handle
  // fails even with reports still queued.
  ReadResult ReadInputReport(std::span<std::uint8_t> buffer) override {
    std::unique_lock lock(state_->mutex);
    // Counted while parked, so a test can wait for BlockedReaders to rise before sending or
    // unplugging.
    ++counters_->blockedReaders;
    state_->changed.wait(lock, [&] {
      return state_->broken || state_->woken || interface_->gone || !state_->reports.empty();
    });
    --counters_->blockedReaders;
    if (state_->broken || interface_->gone) return {};
    if (state_->woken) {
      state_->woken = false;
      return {ReadStatus::kWoken, 0};
    }
    const std::vector<std::uint8_t> report = std::move(state_->reports.front());
    state_->reports.pop_front();
    // A longer report is cut to the buffer: a 33-byte report read into a 20-byte buffer returns
    // length 20 and loses the rest.
    const std::size_t length = std::min(report.size(), buffer.size());
    std::copy_n(report.begin(), length, buffer.begin());
    return {ReadStatus::kReport, length};
  }

  void WakeReader() override {
    std::lock_guard lock(state_->mutex);
    state_->woken = true;
    state_->changed.notify_all();
  }

  // Transfers are direct calls into the firmware, with nothing to wait for.
  bool AnswersAtOnce() const override { return true; }

 private:
  bool CanTransfer(std::size_t size) {
    if (interface_->gone) return false;
    std::lock_guard lock(state_->mutex);
    // The size must equal the interface's feature length exactly; interfaces without feature
    // reports have length 0 and so refuse every transfer.
    return !state_->broken && size != 0 && size == interface_->info.featureReportLength;
  }

  std::shared_ptr<SimulatedBackend::Interface> interface_;
  SimulatedFirmware* firmware_;
  std::shared_ptr<SimulatedBackend::Counters> counters_;
  std::shared_ptr<HandleState> state_;
};

void SignalEvent(int fd) {
  const std::uint64_t one = 1;
  // Adds one to the eventfd counter, making EventFd readable.
  [[maybe_unused]] auto ignored = write(fd, &one, sizeof one);
}

}  // namespace

// Non-blocking, so TakeEvents' read returns at once when nothing is pending.
SimulatedBackend::SimulatedBackend(SimulatedFirmware* firmware)
    : firmware_(firmware), eventFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      counters_(std::make_shared<Counters>()) {}

SimulatedBackend::~SimulatedBackend() {
  if (eventFd_ >= 0) close(eventFd_);
}

// Each handle keeps the pointer it was opened with, so only later opens see the change.
void SimulatedBackend::SetFirmware(SimulatedFirmware* firmware) {
  std::lock_guard lock(mutex_);
  firmware_ = firmware;
}

void SimulatedBackend::Plug(SimulatedDevice device) {
  std::lock_guard lock(mutex_);
  const bool present = std::any_of(interfaces_.begin(), interfaces_.end(),
                                   [&](const auto& iface) { return iface->device == device; });
  // Already plugged: no new interfaces and no events.
  if (present) return;
  const auto descriptors = SimulatedDescriptors(device);
  for (std::size_t position = 0; position < descriptors.size(); ++position) {
    auto iface = std::make_shared<Interface>();
    iface->device = device;
    iface->position = position;
    // nextNode_ only grows, so paths are never reused: wired plugged first gets nodes 0 to 3, the
    // receiver 4 to 7, and an unplugged wired device comes back as 8 to 11.
    iface->info.path = "/dev/sim-hidraw" + std::to_string(nextNode_++);
    iface->info.vendorId = device == SimulatedDevice::kUnrelated ? kUnrelatedVendor : kMouseVendor;
    iface->info.productId = device == SimulatedDevice::kWired      ? kWiredProduct
                            : device == SimulatedDevice::kReceiver ? kReceiverProduct
                                                                   : kUnrelatedProduct;
    const ReportLengths lengths = ParseReportLengths(descriptors[position]);
    iface->info.inputReportLength = lengths.input;
    iface->info.featureReportLength = lengths.feature;
    events_.push_back({HidEvent::Kind::kArrival, iface->info.path});
    interfaces_.push_back(std::move(iface));
  }
  // One signal for all the arrivals queued above.
  SignalEvent(eventFd_);
}

void SimulatedBackend::Unplug(SimulatedDevice device) {
  std::vector<std::shared_ptr<Interface>> removed;
  {
    std::lock_guard lock(mutex_);
    for (auto it = interfaces_.begin(); it != interfaces_.end();) {
      if ((*it)->device == device) {
        removed.push_back(*it);
        events_.push_back({HidEvent::Kind::kRemoval, (*it)->info.path});
        it = interfaces_.erase(it);
      } else {
        ++it;
      }
    }
    if (!removed.empty()) SignalEvent(eventFd_);
  }
  for (auto& iface : removed) {
    // Set before the wakeup so that every reader woken finds `gone` in its condition and none
    // misses it.
    iface->gone = true;
    iface->ForEachHandle([](HandleState&) {});
  }
}

bool SimulatedBackend::IsPlugged(SimulatedDevice device) const {
  std::lock_guard lock(mutex_);
  return std::any_of(interfaces_.begin(), interfaces_.end(),
                     [&](const auto& iface) { return iface->device == device; });
}

bool SimulatedBackend::SendInputReport(SimulatedDevice device, std::span<const std::uint8_t> report) {
  std::shared_ptr<Interface> target;
  {
    std::lock_guard lock(mutex_);
    for (const auto& iface : interfaces_) {
      // The kUnrelated device has no interface at this position, so it never gets input reports.
      if (iface->device == device && iface->position == kInputInterface) target = iface;
    }
  }
  if (!target) return false;
  // Each open handle gets its own copy; with no handle open the report is dropped and true is
  // still returned.
  target->ForEachHandle([&](HandleState& handle) { handle.reports.emplace_back(report.begin(), report.end()); });
  return true;
}

void SimulatedBackend::BreakInputHandles(SimulatedDevice device) {
  std::shared_ptr<Interface> target;
  {
    std::lock_guard lock(mutex_);
    for (const auto& iface : interfaces_) {
      if (iface->device == device && iface->position == kInputInterface) target = iface;
    }
  }
  // Only handles open now break; handles opened later get a fresh, unbroken state.
  if (target) target->ForEachHandle([](HandleState& handle) { handle.broken = true; });
}

void SimulatedBackend::DenyOpen(bool deny) {
  std::lock_guard lock(mutex_);
  denyOpen_ = deny;
}

int SimulatedBackend::OpenHandles() const { return counters_->openHandles; }
int SimulatedBackend::BlockedReaders() const { return counters_->blockedReaders; }

std::vector<HidInterfaceInfo> SimulatedBackend::Enumerate() {
  std::lock_guard lock(mutex_);
  std::vector<HidInterfaceInfo> result;
  result.reserve(interfaces_.size());
  for (const auto& iface : interfaces_) result.push_back(iface->info);
  return result;
}

Result<std::unique_ptr<HidDevice>> SimulatedBackend::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  for (const auto& iface : interfaces_) {
    if (iface->info.path != path) continue;
    // EACCES is checked before the handle is made, so a denied open counts no handle.
    if (denyOpen_ && iface->device != SimulatedDevice::kUnrelated) return OpenFailure(path, EACCES);
    return std::unique_ptr<HidDevice>(std::make_unique<SimulatedHandle>(iface, firmware_, counters_));
  }
  // Also the result for the path of a device since unplugged.
  return OpenFailure(path, ENOENT);
}

int SimulatedBackend::EventFd() { return eventFd_; }

std::vector<HidEvent> SimulatedBackend::TakeEvents() {
  std::lock_guard lock(mutex_);
  // Reads the counter and swaps out the events under the same lock Plug and Unplug signal under,
  // so no event can be signalled between the drain and the swap and then be lost.
  std::uint64_t count = 0;
  [[maybe_unused]] auto ignored = read(eventFd_, &count, sizeof count);
  return std::exchange(events_, {});
}

}  // namespace pelrin::hid
