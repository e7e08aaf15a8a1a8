// Discovery, plugging, connection upkeep and readers of the device link against the simulated mouse.
#include "device/link/device_link.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "settings/text.h"
#include "tests/hid/link_fixture.h"

namespace pelrin::device::testing {
namespace {

using hid::SimulatedDevice;
// A short feature frame used only to see which simulated device a write lands on; the tests never
// compare its bytes.
const Report kFrame{0x0C, 0x01, 0x07};

class DeviceLinkTest : public LinkTest {
 protected:
  // Sends through whatever handle the link would write configuration to, and returns false when it
  // has none, so a test can check that a write with no device fails.
  bool SendOnWriteHandle(const Report& frame) {
    const auto device = WriteHandle(link);
    return device && link.SetFeatureReport(*device, frame);
  }
};

// Reduces the firmware's recorded frames to the device each one went through, in order, so routing
// can be compared without the frame bytes.
std::vector<SimulatedDevice> Destinations(RecordingFirmware& firmware) {
  std::vector<SimulatedDevice> via;
  for (const Frame& frame : firmware.Frames()) via.push_back(frame.via);
  return via;
}

// The receiver arrives first and the wired mouse second; configuration must still follow the wired
// mouse.
TEST_F(DeviceLinkTest, BothPluggedConfigurationGoesToTheWiredMouse) {
  link.RegisterForDeviceChanges();
  PlugAndSettle(SimulatedDevice::kReceiver);
  PlugAndSettle(SimulatedDevice::kWired);

  EXPECT_EQ(link.devicePresent, 1);
  EXPECT_EQ(link.wiredPresent, 1);
  EXPECT_EQ(link.receiverPresent, 1);
  EXPECT_NE(link.wiredFeatureHandle, nullptr);
  EXPECT_NE(link.receiverFeatureHandle, nullptr);
  EXPECT_TRUE(link.ReaderBusy(DeviceKind::kWired));
  EXPECT_TRUE(link.ReaderBusy(DeviceKind::kReceiver));
  // With both devices present and both feature handles open, the wired handle is the write handle
  // even though it arrived last.
  EXPECT_EQ(link.WriteDevice(), link.wiredFeatureHandle.get());
  EXPECT_EQ(host.lastDeviceRemoved, 0);
  // Discovery itself never writes; it asks for a pass.
  EXPECT_TRUE(firmware.Frames().empty());
  // Checked with EXPECT_GE, so extra requests or timer starts from repeated arrival events do not
  // fail the test.
  EXPECT_GE(host.syncRequests, 2);
  EXPECT_GE(host.timerStarts, 2);

  ASSERT_TRUE(SendOnWriteHandle(kFrame));
  EXPECT_EQ(Destinations(firmware), std::vector{SimulatedDevice::kWired});
}

// The receiver stays plugged, so the link must fall back to it rather than report that the last
// device is gone.
TEST_F(DeviceLinkTest, UnpluggingTheWiredMouseMovesConfigurationToTheReceiver) {
  PlugAndSettle(SimulatedDevice::kWired);
  PlugAndSettle(SimulatedDevice::kReceiver);
  Unplug(SimulatedDevice::kWired);

  // Every piece of wired state is cleared: the presence flag, the feature handle and its path.
  EXPECT_EQ(link.wiredPresent, 0);
  EXPECT_EQ(link.wiredFeatureHandle, nullptr);
  EXPECT_TRUE(link.wiredFeaturePath.empty());
  EXPECT_EQ(link.devicePresent, 1);
  EXPECT_EQ(host.lastDeviceRemoved, 0);
  ASSERT_TRUE(SendOnWriteHandle(kFrame));
  EXPECT_EQ(Destinations(firmware), std::vector{SimulatedDevice::kReceiver});
  // The wired reader ends with its device and gives up its input path.
  EXPECT_TRUE(WaitUntil([&] { return !link.ReaderBusy(DeviceKind::kWired); }));
  EXPECT_TRUE(link.InputPath(DeviceKind::kWired).empty());
}

TEST_F(DeviceLinkTest, UnpluggingTheLastDeviceEndsTheProgramOnce) {
  link.RegisterForDeviceChanges();
  PlugAndSettle(SimulatedDevice::kReceiver);
  EXPECT_EQ(link.queryOnConnect, 0);
  Unplug(SimulatedDevice::kReceiver);  // four interfaces, four removal events

  // Four removal events produce a single last-device notice, because devicePresent reaches 0 only
  // once.
  EXPECT_EQ(host.lastDeviceRemoved, 1);
  EXPECT_EQ(link.devicePresent, 0);
  // queryOnConnect was 0 while connected and is set back to 1 here, so the next connection asks
  // for status again.
  EXPECT_EQ(link.queryOnConnect, 1);
  EXPECT_EQ(link.WriteDevice(), nullptr);
  EXPECT_FALSE(SendOnWriteHandle(kFrame));
  EXPECT_TRUE(firmware.Frames().empty());
}

// A second device arriving while one is already connected does not query the status again; only
// the first connection does.
TEST_F(DeviceLinkTest, StatusIsQueriedOnTheFirstConnectionOnly) {
  link.RegisterForDeviceChanges();
  PlugAndSettle(SimulatedDevice::kReceiver);
  EXPECT_EQ(host.statusQueries, 1);
  PlugAndSettle(SimulatedDevice::kWired);
  EXPECT_EQ(host.statusQueries, 1);
}

// A device with other ids still triggers rediscovery. The existing receiver must keep its path and
// its open handle, and nothing may be written.
TEST_F(DeviceLinkTest, AnUnrelatedArrivalRediscoversAndRequestsAPassButWritesNothing) {
  PlugAndSettle(SimulatedDevice::kReceiver);
  const std::u16string path = link.receiverFeaturePath;
  hid::HidDevice* handle = link.receiverFeatureHandle.get();
  const int requests = host.syncRequests;

  PlugAndSettle(SimulatedDevice::kUnrelated);

  EXPECT_EQ(host.syncRequests, requests + 1);
  EXPECT_EQ(link.receiverPresent, 1);
  EXPECT_EQ(link.receiverFeaturePath, path);
  EXPECT_EQ(link.receiverFeatureHandle.get(), handle);  // kept open, not reopened
  // The arrival leaves pollCounter at 19; the ticks test relies on this value to place the next
  // status query.
  EXPECT_EQ(link.pollCounter, 19);
  EXPECT_TRUE(firmware.Frames().empty());
}

// Of the wired mouse's four interfaces, index 2 (input and feature lengths both 33) becomes the
// input path, and the feature handle is taken from index 3 instead.
TEST_F(DeviceLinkTest, TheInterfaceWithBothLengths33IsOnlyReadFrom) {
  PlugAndSettle(SimulatedDevice::kWired);
  const auto listing = backend.Enumerate();
  ASSERT_EQ(listing.size(), 4u);
  ASSERT_EQ(listing[2].inputReportLength, 33u);
  ASSERT_EQ(listing[2].featureReportLength, 33u);
  EXPECT_EQ(ToUtf8(link.InputPath(DeviceKind::kWired)), listing[2].path);
  EXPECT_EQ(link.wiredInputIndex, 2);
  EXPECT_EQ(ToUtf8(link.wiredFeaturePath), listing[3].path);
  EXPECT_EQ(link.wiredFeatureIndex, 3);
}

// Opening is denied, so discovery finds the mouse but cannot use it. It stays absent with no
// timer, and each failed interface is kept with its errno and product id.
TEST_F(DeviceLinkTest, AMouseThatCannotBeOpenedIsAbsentButNamed) {
  backend.DenyOpen(true);
  backend.Plug(SimulatedDevice::kWired);
  link.HandleDeviceEvents();
  EXPECT_EQ(link.devicePresent, 0);
  EXPECT_EQ(host.timerStarts, 0);
  ASSERT_EQ(link.Unopenable().size(), 4u);
  EXPECT_EQ(link.Unopenable()[0].error, EACCES);
  EXPECT_EQ(link.Unopenable()[0].productId, kWiredProductId);
}

TEST_F(DeviceLinkTest, ATypeSixReportReachesTheHostOnTheMainThreadOnly) {
  PlugAndSettle(SimulatedDevice::kReceiver);
  std::vector<std::uint8_t> report(33, 0);
  report[0] = 5;
  report[1] = 7;  // another type: ignored
  backend.SendInputReport(SimulatedDevice::kReceiver, report);
  report[0] = 4;  // another report: ignored
  report[1] = 6;
  backend.SendInputReport(SimulatedDevice::kReceiver, report);
  report[0] = 5;
  report[3] = 2;
  report[4] = 3;
  // Too short to hold the stage: ignored, whatever an earlier report left in the reader's buffer.
  backend.SendInputReport(SimulatedDevice::kReceiver, std::span(report).first(4));
  backend.SendInputReport(SimulatedDevice::kReceiver, report);

  // Nothing reaches the host until the main thread dispatches.
  ASSERT_TRUE(WaitUntil([&] { return backend.BlockedReaders() == 1; }));
  EXPECT_TRUE(host.changes.empty());
  ASSERT_TRUE(DispatchWhenReady());
  ASSERT_EQ(host.changes.size(), 1u);
  EXPECT_EQ(host.changes[0].device, DeviceKind::kReceiver);
  EXPECT_EQ(host.changes[0].change.pollingIndex, 2);  // every 2 ms: 500 Hz
  EXPECT_EQ(host.changes[0].change.activeStage, 2);   // the report's stage 3, counted from 0
}

TEST_F(DeviceLinkTest, AFailedReadIsRepairedByTheConnectionTimerWithinTwoTicks) {
  PlugAndSettle(SimulatedDevice::kWired);
  link.pollCounter = 3;  // well before the regular rediscovery
  backend.BreakInputHandles(SimulatedDevice::kWired);
  ASSERT_TRUE(WaitUntil([&] { return !link.ReaderBusy(DeviceKind::kWired); }));
  EXPECT_TRUE(link.InputPath(DeviceKind::kWired).empty());

  // The count is taken while the wired reader is stopped, so the wait below sees exactly one more
  // blocked reader once it restarts.
  const int blocked = backend.BlockedReaders();
  // The first tick after the failure leaves the reader stopped. The second reopens the input path
  // and starts it, so repair takes at most two ticks.
  link.ConnectionTick();
  EXPECT_FALSE(link.ReaderBusy(DeviceKind::kWired));
  link.ConnectionTick();
  EXPECT_TRUE(link.ReaderBusy(DeviceKind::kWired));
  EXPECT_FALSE(link.InputPath(DeviceKind::kWired).empty());
  EXPECT_TRUE(WaitUntil([&] { return backend.BlockedReaders() == blocked + 1; }));
}

TEST_F(DeviceLinkTest, WhileReadersRunStatusIsQueriedEveryTwentyOneTicks) {
  PlugAndSettle(SimulatedDevice::kReceiver);  // arrival leaves the counter at 19
  const int queries = host.statusQueries;
  std::vector<int> queryTicks;
  // Starting from 19, the counter reaches the query on tick 2 and then every 21 ticks: ticks 2, 23
  // and 44. The battery is shown on every one of the 44 ticks.
  for (int tick = 1; tick <= 44; ++tick) {
    const int before = host.statusQueries;
    link.ConnectionTick();
    if (host.statusQueries != before) queryTicks.push_back(tick);
  }
  EXPECT_EQ(queryTicks, (std::vector<int>{2, 23, 44}));
  EXPECT_EQ(host.statusQueries, queries + 3);
  EXPECT_EQ(host.batteryShows, 44);
}

// The simulated mouse, but a reader whose device has gone takes its time to notice: its failed read
// returns only when the test lets it or the reader is woken, as a reader descheduled at that moment would.
struct SlowToEndBackend : hid::HidBackend {
  explicit SlowToEndBackend(hid::SimulatedBackend& simulated) : inner(simulated) {}

  struct Handle : hid::HidDevice {
    Handle(SlowToEndBackend& backend, std::unique_ptr<hid::HidDevice> device)
        : owner(backend), inner(std::move(device)) {}
    hid::HidInterfaceInfo Info() override { return inner->Info(); }
    bool SendFeatureReport(std::span<const std::uint8_t> report) override { return inner->SendFeatureReport(report); }
    bool GetFeatureReport(std::span<std::uint8_t> report) override { return inner->GetFeatureReport(report); }
    // A successful or timed-out read passes straight through. Only a failed read is parked,
    // counted in held, until Release or a wake lets it return.
    hid::ReadResult ReadInputReport(std::span<std::uint8_t> buffer) override {
      const hid::ReadResult result = inner->ReadInputReport(buffer);
      if (result.status != hid::ReadStatus::kFailed) return result;
      std::unique_lock lock(owner.mutex);
      ++owner.held;
      // The predicate form rechecks released and woken, so a spurious wakeup does not end the wait
      // early.
      owner.changed.wait(lock, [&] { return owner.released || woken; });
      --owner.held;
      return result;
    }
    // Sets woken under the mutex before notifying, so a reader that is just about to wait still
    // sees the flag. It then wakes the inner device in case the reader is blocked there instead.
    void WakeReader() override {
      {
        std::lock_guard lock(owner.mutex);
        woken = true;
      }
      owner.changed.notify_all();
      inner->WakeReader();
    }
    // Each handle refers back to the backend for its mutex and counters, so the backend must
    // outlive every handle it opened.
    SlowToEndBackend& owner;
    std::unique_ptr<hid::HidDevice> inner;
    bool woken = false;  // guarded by the owner's mutex
  };

  std::vector<hid::HidInterfaceInfo> Enumerate() override { return inner.Enumerate(); }
  Result<std::unique_ptr<hid::HidDevice>> Open(const std::string& path) override {
    Result<std::unique_ptr<hid::HidDevice>> opened = inner.Open(path);
    if (!opened) return opened;
    // Every successful open is wrapped, so each reader the link starts goes through the slow
    // failure path. A failed open is returned unchanged.
    return std::unique_ptr<hid::HidDevice>(std::make_unique<Handle>(*this, std::move(*opened)));
  }
  int EventFd() override { return inner.EventFd(); }
  std::vector<hid::HidEvent> TakeEvents() override { return inner.TakeEvents(); }

  // The number of readers currently parked after a failed read.
  int Held() {
    std::lock_guard lock(mutex);
    return held;
  }
  // released stays true, so this lets every parked read return and any later failed read return at
  // once.
  void Release() {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    changed.notify_all();
  }

  hid::SimulatedBackend& inner;
  std::mutex mutex;
  std::condition_variable changed;
  int held = 0;
  bool released = false;
};

TEST_F(DeviceLinkTest, AReplugWhileTheOldReaderIsStillEndingGetsAReaderWithoutTheTimer) {
  SlowToEndBackend slow(backend);
  RecordingHost localHost;
  DeviceLink local(slow, localHost);
  local.RegisterForDeviceChanges();
  backend.Plug(SimulatedDevice::kWired);
  local.HandleDeviceEvents();
  ASSERT_TRUE(WaitUntil([&] { return backend.BlockedReaders() == 1; }));
  const std::u16string firstNode = local.InputPath(DeviceKind::kWired);

  backend.Unplug(SimulatedDevice::kWired);
  local.HandleDeviceEvents();
  ASSERT_TRUE(WaitUntil([&] { return slow.Held() == 1; }));  // the old reader has not ended yet
  backend.Plug(SimulatedDevice::kWired);
  // The replug happens while the old reader is still parked, so the link must start a new reader
  // without waiting for the old one to finish.
  local.HandleDeviceEvents();

  // No connection tick: the arrival alone must leave a reader blocked on the new node.
  EXPECT_TRUE(WaitUntil([&] { return backend.BlockedReaders() == 1; }));
  EXPECT_TRUE(local.ReaderBusy(DeviceKind::kWired));
  const std::u16string secondNode = local.InputPath(DeviceKind::kWired);
  EXPECT_FALSE(secondNode.empty());
  EXPECT_NE(secondNode, firstNode);
  // The old reader is released only after the new one is in place, so its ending must not disturb
  // the new reader.
  slow.Release();

  // The new reader works: a type-6 report reaches the host.
  std::vector<std::uint8_t> report(33, 0);
  report[0] = 5;
  report[1] = 6;
  report[3] = 2;
  report[4] = 3;
  ASSERT_TRUE(backend.SendInputReport(SimulatedDevice::kWired, report));
  // Waits up to ten seconds for the reader to signal a change, then dispatches on this thread as
  // the main loop would.
  pollfd fd{local.InputChangeFd(), POLLIN, 0};
  ASSERT_EQ(poll(&fd, 1, 10000), 1);
  local.DispatchInputChanges();
  EXPECT_EQ(localHost.changes.size(), 1u);
}

// A system's listing as udev gives it: only the mouse's nodes may be opened, whatever else is plugged in.
struct ListingBackend : hid::HidBackend {
  std::vector<hid::HidInterfaceInfo> listing;
  std::vector<std::string> opened;
  std::vector<hid::HidInterfaceInfo> Enumerate() override { return listing; }
  Result<std::unique_ptr<hid::HidDevice>> Open(const std::string& path) override {
    opened.push_back(path);
    return hid::OpenFailure(path, EACCES);
  }
  int EventFd() override { return -1; }
  std::vector<hid::HidEvent> TakeEvents() override { return {}; }
};

TEST(DeviceLinkDiscovery, OpensOnlyTheMouseNodesOfAListing) {
  ListingBackend backend;
  backend.listing = {
      {"/dev/hidraw0", 0x046D, 0xC31C, 9, 0},               // a keyboard
      {"/dev/hidraw1", 0x248A, 0x5B30, 33, 33},             // the mouse's vendor, another product
      {"/dev/hidraw2", 0x248A, kWiredProductId, 33, 33},    // the mouse
      {"/dev/hidraw3", 0x1532, kWiredProductId, 33, 33},    // the mouse's product id from another vendor
      {"/dev/hidraw4", 0x248A, kReceiverProductId, 0, 33},  // the receiver
      {"/dev/hidraw5", 0x0000, 0x0000, 0, 0},               // ids unknown
  };
  RecordingHost host;
  DeviceLink link(backend, host);
  link.DiscoverDevices();
  // Only entries whose vendor and product ids both match the mouse are tried. A matching vendor
  // with another product is skipped, as is the mouse's product id under another vendor.
  EXPECT_EQ(backend.opened, (std::vector<std::string>{"/dev/hidraw2", "/dev/hidraw4"}));
  // Both refused nodes are listed as unopenable.
  EXPECT_EQ(link.Unopenable().size(), 2u);
}

TEST_F(DeviceLinkTest, DestroyingTheLinkJoinsReadersAndClosesEveryHandle) {
  {
    RecordingHost localHost;
    DeviceLink local(backend, localHost);
    local.RegisterForDeviceChanges();
    backend.Plug(SimulatedDevice::kWired);
    backend.Plug(SimulatedDevice::kReceiver);
    local.HandleDeviceEvents();
    ASSERT_TRUE(WaitUntil([&] { return backend.BlockedReaders() == 2; }));
    EXPECT_EQ(backend.OpenHandles(), 4);  // two feature handles, two readers
  }
  // Leaving the scope destroys the link before the shared backend. No reader is left blocked and
  // every handle the link opened is closed.
  EXPECT_EQ(backend.BlockedReaders(), 0);
  EXPECT_EQ(backend.OpenHandles(), 0);
}

}  // namespace
}  // namespace pelrin::device::testing
