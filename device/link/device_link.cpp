// Discovery, connection upkeep and the reader threads of the mouse's two devices.
#include "device/link/device_link.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "settings/text.h"

namespace pelrin::device {
namespace {

constexpr std::uint8_t kInputReportId = 5;

bool IsMouse(const hid::HidInterfaceInfo& info) {
  return info.vendorId == kMouseVendorId &&
         (info.productId == kWiredProductId || info.productId == kReceiverProductId);
}

}  // namespace

DeviceLink::DeviceLink(hid::HidBackend& backend, DeviceLinkHost& host)
    : backend_(backend), host_(host), changeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DeviceLink::~DeviceLink() {
  StopReaders();
  wiredFeatureHandle.reset();
  receiverFeatureHandle.reset();
  if (changeFd_ >= 0) close(changeFd_);
}

DeviceLink::DeviceFields DeviceLink::Fields(DeviceKind device) {
  if (device == DeviceKind::kWired) {
    return {wiredPresent, wiredFeatureIndex, wiredInputIndex, wiredFeatureHandle, wiredFeaturePath,
            wiredReader_, kWiredProductId, device};
  }
  return {receiverPresent, receiverFeatureIndex, receiverInputIndex, receiverFeatureHandle,
          receiverFeaturePath, receiverReader_, kReceiverProductId, device};
}

void DeviceLink::RegisterForDeviceChanges() {
  // Readers still running belong to an earlier registration; they must not outlive their flags.
  StopReaders();
  wiredFeatureHandle.reset();
  receiverFeatureHandle.reset();
  queryOnConnect = 1;
}

void DeviceLink::ProbeInterface(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= listing_.size()) return;
  const hid::HidInterfaceInfo& listed = listing_[static_cast<std::size_t>(index)];
  // Only the mouse's nodes are opened: a keyboard's must never be opened for writing by this program.
  if (!IsMouse(listed)) return;
  Result<std::unique_ptr<hid::HidDevice>> opened = backend_.Open(listed.path);
  if (!opened) {
    unopenable_.push_back({listed.path, listed.productId, opened.status().systemError});
    return;
  }
  // The open handle decides, not the listing: the node may have been reused since.
  const hid::HidInterfaceInfo info = (*opened)->Info();
  if (info.vendorId != kMouseVendorId) return;
  for (DeviceKind device : {DeviceKind::kWired, DeviceKind::kReceiver}) {
    DeviceFields fields = Fields(device);
    if (info.productId != fields.productId) continue;
    const std::u16string path = FromUtf8(listed.path);
    if (info.inputReportLength == kMouseReportLength) {
      std::lock_guard lock(fields.reader.mutex);
      if (fields.reader.inputPath.empty()) {
        fields.inputIndex = index;
        fields.reader.inputPath = path;
      }
    } else if (info.featureReportLength == kMouseReportLength) {
      if (fields.featurePath.empty()) {
        fields.present = 1;
        fields.featureIndex = index;
        fields.featurePath = path;
      } else if (fields.featurePath == path) {
        fields.present = 1;
      }
    }
  }
}

void DeviceLink::DiscoverDevices() {
  devicePresent = 0;
  receiverPresent = 0;
  wiredPresent = 0;
  unopenable_.clear();
  listing_ = backend_.Enumerate();
  ForgetUnlistedInputPaths();
  for (std::size_t i = 0; i < listing_.size(); ++i) ProbeInterface(static_cast<int>(i));
  listing_.clear();
  if (receiverPresent != 0 || wiredPresent != 0) devicePresent = 1;

  ConnectDevice(Fields(DeviceKind::kWired));
  ConnectDevice(Fields(DeviceKind::kReceiver));

  if (devicePresent != 0) host_.StartConnectionTimer();
  host_.RequestDiscoverySync();
}

void DeviceLink::ForgetUnlistedInputPaths() {
  // A node that left the listing is gone for good (a replugged device comes back under a new one),
  // so the path its reader was recorded with must not keep the new node from being recorded.
  for (Reader* reader : {&wiredReader_, &receiverReader_}) {
    std::lock_guard lock(reader->mutex);
    if (reader->inputPath.empty()) continue;
    const std::string path = ToUtf8(reader->inputPath);
    const bool listed = std::any_of(listing_.begin(), listing_.end(),
                                    [&](const hid::HidInterfaceInfo& info) { return info.path == path; });
    if (!listed) reader->inputPath.clear();
  }
}

void DeviceLink::ConnectDevice(DeviceFields fields) {
  if (fields.present == 0) {
    fields.featureHandle.reset();
    fields.featurePath.clear();
    return;
  }
  StartReader(fields);
  if (fields.featureHandle) return;
  // A node that cannot be opened now is tried again at the next rediscovery.
  Result<std::unique_ptr<hid::HidDevice>> opened = backend_.Open(ToUtf8(fields.featurePath));
  if (!opened) return;
  // Between probing and opening the node may have gone to another device.
  const hid::HidInterfaceInfo info = (*opened)->Info();
  if (info.vendorId == kMouseVendorId && info.productId == fields.productId) {
    fields.featureHandle = std::move(*opened);
  }
}

void DeviceLink::OnDeviceChange(hid::HidEvent::Kind kind) {
  if (kind == hid::HidEvent::Kind::kArrival) {
    if (receiverPresent != 0 && wiredPresent != 0) return;
    DiscoverDevices();
    pollCounter = 19;
    if (devicePresent != 0 && queryOnConnect != 0) {
      queryOnConnect = 0;
      host_.QueryStatus();
      host_.RefreshWindow();
    }
    host_.RefreshWindow();
    return;
  }
  if (receiverPresent == 0 && wiredPresent == 0) return;
  DiscoverDevices();
  pollCounter = 19;
  if (devicePresent == 0) {
    queryOnConnect = 1;
    host_.LastDeviceRemoved();
  }
}

void DeviceLink::HandleDeviceEvents() {
  for (const hid::HidEvent& event : backend_.TakeEvents()) OnDeviceChange(event.kind);
}

void DeviceLink::ConnectionTick() {
  // A reader that ended on its own is restarted by the discovery two ticks from now, whatever the
  // counter was; the regular status query keeps its 21 s rhythm while the readers run.
  const bool readerMissing = (wiredPresent != 0 && wiredReader_.busy.load() == 0) ||
                             (receiverPresent != 0 && receiverReader_.busy.load() == 0);
  if (readerMissing && pollCounter < 19) pollCounter = 19;

  if (pollCounter < 20) {
    ++pollCounter;
  } else {
    pollCounter = 0;
    if (wiredPresent != 0 && wiredReader_.busy.load() == 0) {
      DiscoverDevices();
      pollCounter = 19;
    }
    if (receiverPresent != 0 && receiverReader_.busy.load() == 0) {
      DiscoverDevices();
      pollCounter = 19;
    }
    host_.QueryStatus();
  }
  host_.ShowBattery();
}

hid::HidDevice* DeviceLink::WriteDevice() const {
  if (wiredFeatureHandle) return wiredFeatureHandle.get();
  return receiverFeatureHandle.get();
}

bool DeviceLink::IsFeatureOpen(DeviceKind device) const {
  return (device == DeviceKind::kWired ? wiredFeatureHandle : receiverFeatureHandle) != nullptr;
}

bool DeviceLink::SetFeatureReport(DeviceKind device, const Report& report) {
  const auto& handle = device == DeviceKind::kWired ? wiredFeatureHandle : receiverFeatureHandle;
  return handle && handle->SendFeatureReport(report);
}

bool DeviceLink::GetFeatureReport(DeviceKind device, Report& report) {
  const auto& handle = device == DeviceKind::kWired ? wiredFeatureHandle : receiverFeatureHandle;
  return handle && handle->GetFeatureReport(report);
}

DetachedTransfer DeviceLink::Detach(DeviceKind device, TransferDirection direction) {
  std::shared_ptr<hid::HidDevice> handle = device == DeviceKind::kWired ? wiredFeatureHandle : receiverFeatureHandle;
  if (!handle || handle->AnswersAtOnce()) return {};
  if (direction == TransferDirection::kSet) {
    return [handle = std::move(handle)](Report& report) { return handle->SendFeatureReport(report); };
  }
  return [handle = std::move(handle)](Report& report) { return handle->GetFeatureReport(report); };
}

bool DeviceLink::ReaderBusy(DeviceKind device) const {
  const Reader& reader = device == DeviceKind::kWired ? wiredReader_ : receiverReader_;
  return reader.busy.load() != 0;
}

std::u16string DeviceLink::InputPath(DeviceKind device) const {
  Reader& reader = const_cast<DeviceLink*>(this)->Fields(device).reader;
  std::lock_guard lock(reader.mutex);
  return reader.inputPath;
}

void DeviceLink::StartReader(DeviceFields fields) {
  Reader& reader = fields.reader;
  std::string path;
  {
    std::lock_guard lock(reader.mutex);
    // No input interface recorded yet: the next discovery finds one.
    if (reader.inputPath.empty()) return;
    if (reader.busy.load() != 0) {
      if (reader.readingPath == reader.inputPath) return;
      // Still ending on a node that has gone: wake it so that the new node gets its reader now.
      reader.stop = true;
      if (reader.handle != nullptr) reader.handle->WakeReader();
    }
  }
  // An ending reader leaves its loop at once (woken, or its reads fail); busy is cleared as its last act.
  if (reader.thread.joinable()) reader.thread.join();
  {
    std::lock_guard lock(reader.mutex);
    path = ToUtf8(reader.inputPath);
    reader.readingPath = reader.inputPath;
    reader.stop = false;
  }
  reader.busy.store(1);
  reader.thread = std::thread(&DeviceLink::ReaderMain, this, std::ref(reader), fields.device, std::move(path),
                              fields.productId);
}

void DeviceLink::ReaderMain(Reader& reader, DeviceKind device, std::string path, std::uint16_t productId) {
  // Normal priority: a button change waits at most for the main thread's next turn anyway.
  std::unique_ptr<hid::HidDevice> handle;
  if (!path.empty()) {
    // A reader that cannot open its node ends as one whose node is gone: the next discovery decides.
    Result<std::unique_ptr<hid::HidDevice>> opened = backend_.Open(path);
    if (opened) handle = std::move(*opened);
  }
  const hid::HidInterfaceInfo info = handle ? handle->Info() : hid::HidInterfaceInfo{};
  if (info.vendorId != kMouseVendorId || info.productId != productId) handle.reset();
  if (handle) {
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(info.inputReportLength, kMouseReportLength), 0xFF);
    buffer[0] = kInputReportId;
    bool running = false;
    {
      std::lock_guard lock(reader.mutex);
      running = !reader.stop;
      if (running) reader.handle = handle.get();
    }
    while (running) {
      const hid::ReadResult result = handle->ReadInputReport(buffer);
      if (result.status == hid::ReadStatus::kFailed) break;
      if (result.status == hid::ReadStatus::kWoken) {
        std::lock_guard lock(reader.mutex);
        running = !reader.stop;
        continue;
      }
      const std::optional<ButtonChange> change =
          DecodeInputReport(std::span<const std::uint8_t>(buffer).first(std::min(result.length, buffer.size())));
      if (change) PostChange({device, *change});
    }
  }
  {
    std::lock_guard lock(reader.mutex);
    reader.handle = nullptr;
    handle.reset();
    // Emptied so that the next discovery records the input interface afresh, unless discovery has
    // already recorded another one while this reader was ending.
    if (reader.inputPath == FromUtf8(path)) reader.inputPath.clear();
    reader.readingPath.clear();
  }
  reader.busy.store(0);
}

void DeviceLink::PostChange(const InputChange& change) {
  {
    std::lock_guard lock(changesMutex_);
    if (changes_.size() >= kMaxPendingInputChanges) {
      changes_.pop_front();
      ++droppedChanges_;
    }
    changes_.push_back(change);
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] auto ignored = write(changeFd_, &one, sizeof one);
}

void DeviceLink::DispatchInputChanges() {
  std::uint64_t count = 0;
  [[maybe_unused]] auto ignored = read(changeFd_, &count, sizeof count);
  std::deque<InputChange> pending;
  {
    std::lock_guard lock(changesMutex_);
    pending.swap(changes_);
  }
  for (const InputChange& change : pending) host_.HandleInputChange(change);
}

std::uint64_t DeviceLink::DroppedInputChanges() const {
  std::lock_guard lock(changesMutex_);
  return droppedChanges_;
}

void DeviceLink::StopReaders() {
  for (Reader* reader : {&wiredReader_, &receiverReader_}) {
    {
      std::lock_guard lock(reader->mutex);
      reader->stop = true;
      if (reader->handle != nullptr) reader->handle->WakeReader();
    }
    if (reader->thread.joinable()) reader->thread.join();
  }
}

}  // namespace pelrin::device
