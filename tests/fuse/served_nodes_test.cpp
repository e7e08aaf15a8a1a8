// The real hidraw backend and the device link against hidraw nodes served through FUSE: listing, inotify
// plug events, ioctls, poll and reads, and the faults a real device can show.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include "device/frame.h"
#include "device/hid/hidraw_backend.h"
#include "device/link/device_link.h"
#include "settings/text.h"
#include "tests/fuse/node_server.h"
#include "tests/hid/link_fixture.h"

namespace pelrin::device::testing {
namespace {

namespace fs = std::filesystem;
using pelrin::testing::NodeServer;

// The mouse's devices list four interfaces each: mouse, keyboard, input report 5 with feature report
// 0x0C, and feature report 0x0C alone.
constexpr std::size_t kInputNode = 2;
constexpr std::size_t kFeatureNode = 3;

int Entries(const char* folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

Report StatusRequest() {
  Report frame{};
  frame[0] = 0x0C;
  frame[1] = 0x01;
  frame[2] = 0x20;
  frame[4] = 0x01;
  return frame;
}

class ServedNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = NodeServer::Unavailable(); !reason.empty()) GTEST_SKIP() << reason;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    server = std::make_unique<NodeServer>(fs::temp_directory_path() /
                                          ("served-" + std::to_string(::getpid()) + "-" + info->name()));
    ASSERT_EQ(server->error(), "");
    backend = hid::MakeHidrawFolderBackend(server->Nodes().string());
    link = std::make_unique<DeviceLink>(*backend, host);
  }
  void TearDown() override {
    link.reset();
    backend.reset();
    server.reset();
  }

  // Plugs through the server and lets the link handle the inotify events the new files cause.
  std::vector<std::string> PlugAndHandle(const std::string& device) {
    std::vector<std::string> nodes = server->Plug(device);
    EXPECT_FALSE(nodes.empty()) << "plug " << device;
    HandleEvents();
    return nodes;
  }
  void HandleEvents() {
    pollfd fd{backend->EventFd(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, kGenerousWaitMs), 1) << "no inotify event";
    link->HandleDeviceEvents();
  }
  // The reader has its input node open once the server counts a handle on it.
  bool ReaderOpen(const std::string& inputNode) {
    return WaitUntil([&] { return server->Stat(inputNode, "open") >= 1; });
  }
  bool DispatchWhenReady() {
    pollfd fd{link->InputChangeFd(), POLLIN, 0};
    if (poll(&fd, 1, kGenerousWaitMs) != 1) return false;
    link->DispatchInputChanges();
    return true;
  }

  std::unique_ptr<NodeServer> server;
  std::unique_ptr<hid::HidBackend> backend;
  RecordingHost host;
  std::unique_ptr<DeviceLink> link;
};

TEST_F(ServedNodes, ListsEveryNodeInNameOrderWithItsIdsAndReportLengths) {
  const auto wired = server->Plug("wired");
  const auto keyboard = server->Plug("keyboard");
  const auto receiver = server->Plug("receiver");
  ASSERT_EQ(wired.size(), 4u);
  ASSERT_EQ(keyboard.size(), 1u);
  ASSERT_EQ(receiver.size(), 4u);

  const auto listing = backend->Enumerate();
  ASSERT_EQ(listing.size(), 9u);
  EXPECT_TRUE(std::is_sorted(listing.begin(), listing.end(),
                             [](const auto& a, const auto& b) { return a.path < b.path; }));
  auto find = [&](const std::string& path) {
    auto it = std::find_if(listing.begin(), listing.end(), [&](const auto& info) { return info.path == path; });
    return it == listing.end() ? hid::HidInterfaceInfo{} : *it;
  };
  for (const auto& [nodes, product] : {std::pair{wired, kWiredProductId}, std::pair{receiver, kReceiverProductId}}) {
    for (const std::string& path : nodes) {
      EXPECT_EQ(find(path).vendorId, 0x248A) << path;
      EXPECT_EQ(find(path).productId, product) << path;
    }
    EXPECT_EQ(find(nodes[kInputNode]).inputReportLength, 33u);
    EXPECT_EQ(find(nodes[kInputNode]).featureReportLength, 33u);
    EXPECT_EQ(find(nodes[kFeatureNode]).inputReportLength, 0u);
    EXPECT_EQ(find(nodes[kFeatureNode]).featureReportLength, 33u);
  }
  EXPECT_NE(find(keyboard[0]).vendorId, 0x248A);
  // Listing opens read-only.
  EXPECT_EQ(server->Stat(keyboard[0], "ro"), 1);
  EXPECT_EQ(server->Stat(keyboard[0], "rw"), 0);
}

TEST_F(ServedNodes, DiscoversWritesQueriesAndReadsThroughTheNodes) {
  link->RegisterForDeviceChanges();
  const auto receiver = PlugAndHandle("receiver");
  const auto keyboard = PlugAndHandle("keyboard");
  const auto wired = PlugAndHandle("wired");

  EXPECT_EQ(link->devicePresent, 1);
  EXPECT_EQ(link->wiredPresent, 1);
  EXPECT_EQ(link->receiverPresent, 1);
  EXPECT_EQ(ToUtf8(link->wiredFeaturePath), wired[kFeatureNode]);
  EXPECT_EQ(ToUtf8(link->receiverFeaturePath), receiver[kFeatureNode]);
  ASSERT_TRUE(ReaderOpen(wired[kInputNode]));
  ASSERT_TRUE(ReaderOpen(receiver[kInputNode]));
  EXPECT_EQ(ToUtf8(link->InputPath(DeviceKind::kWired)), wired[kInputNode]);
  EXPECT_EQ(link->WriteDevice(), link->wiredFeatureHandle.get());
  // The keyboard was looked at, never opened for writing.
  EXPECT_GE(server->Stat(keyboard[0], "ro"), 1);
  EXPECT_EQ(server->Stat(keyboard[0], "rw"), 0);

  // A status request goes out on the wired handle; the reply carries battery (byte 18) and power (byte 19).
  ASSERT_EQ(server->Command("battery 55 1"), "ok");
  ASSERT_TRUE(link->SetFeatureReport(DeviceKind::kWired, StatusRequest()));
  EXPECT_EQ(server->LogText(), FormatReportHex(StatusRequest()) + "\n");
  Report reply{};
  ASSERT_TRUE(link->GetFeatureReport(DeviceKind::kWired, reply));
  EXPECT_EQ(reply[2], 0x20);
  EXPECT_EQ(reply[18], 55);
  EXPECT_EQ(reply[19], 1);

  // Input report 5 of type 6: polling byte 3, stage byte 4. Other types are not passed on.
  ASSERT_EQ(server->Command("input receiver 05 07 00 08 01"), "ok");
  ASSERT_EQ(server->Command("input receiver 05 06 00 04 03"), "ok");
  ASSERT_TRUE(DispatchWhenReady());
  ASSERT_EQ(host.changes.size(), 1u);
  EXPECT_EQ(host.changes[0].device, DeviceKind::kReceiver);
  EXPECT_EQ(host.changes[0].change.pollingIndex, 1);  // every 4 ms: 250 Hz
  EXPECT_EQ(host.changes[0].change.activeStage, 2);   // the report's stage 3, counted from 0
  // The mouse's own DPI button reports over the cable while it is plugged.
  ASSERT_EQ(server->Command("press dpi"), "ok");
  ASSERT_TRUE(WaitUntil([&] {
    link->DispatchInputChanges();
    return host.changes.size() == 2;
  }));
  EXPECT_EQ(host.changes[1].device, DeviceKind::kWired);
}

TEST_F(ServedNodes, ShortOrEmptyFeatureRepliesAreFailedQueries) {
  PlugAndHandle("wired");
  ASSERT_NE(link->wiredFeatureHandle, nullptr);
  for (const char* length : {"4", "0", "32"}) {
    ASSERT_EQ(server->Command(std::string("short-reply ") + length), "ok");
    ASSERT_TRUE(link->SetFeatureReport(DeviceKind::kWired, StatusRequest()));
    Report reply{};
    EXPECT_FALSE(link->GetFeatureReport(DeviceKind::kWired, reply)) << length << " bytes";
  }
  ASSERT_EQ(server->Command("short-reply off"), "ok");
  ASSERT_TRUE(link->SetFeatureReport(DeviceKind::kWired, StatusRequest()));
  Report reply{};
  EXPECT_TRUE(link->GetFeatureReport(DeviceKind::kWired, reply));
}

TEST_F(ServedNodes, AFloodOfInputReportsKeepsOnlyTheNewestChanges) {
  const auto wired = PlugAndHandle("wired");
  ASSERT_TRUE(ReaderOpen(wired[kInputNode]));
  constexpr int kFlood = 2000;
  ASSERT_EQ(server->Command("flood wired " + std::to_string(kFlood)), "ok");
  // Nobody dispatches meanwhile: the queue holds the newest ones and counts the rest.
  ASSERT_TRUE(WaitUntil([&] { return link->DroppedInputChanges() == kFlood - DeviceLink::kMaxPendingInputChanges; }))
      << link->DroppedInputChanges();
  EXPECT_EQ(server->Stat(wired[kInputNode], "read"), kFlood);
  ASSERT_TRUE(DispatchWhenReady());
  ASSERT_EQ(host.changes.size(), DeviceLink::kMaxPendingInputChanges);
  // The flood's stage byte counts 1 to 8 over and over (stages 0 to 7); the last report was number kFlood - 1.
  EXPECT_EQ(host.changes.back().change.activeStage, (kFlood - 1) % 8);
  EXPECT_EQ(host.changes.front().change.activeStage, (kFlood - DeviceLink::kMaxPendingInputChanges) % 8);
  EXPECT_TRUE(link->ReaderBusy(DeviceKind::kWired));
}

TEST_F(ServedNodes, ANodeRemovedDuringAReadEndsItsReaderAndTheRestIsFoundAgain) {
  const auto wired = PlugAndHandle("wired");
  const auto receiver = PlugAndHandle("receiver");
  ASSERT_TRUE(ReaderOpen(wired[kInputNode]));
  ASSERT_TRUE(ReaderOpen(receiver[kInputNode]));

  ASSERT_EQ(server->Command("remove " + fs::path(wired[kInputNode]).filename().string()), "ok");
  EXPECT_TRUE(WaitUntil([&] { return !link->ReaderBusy(DeviceKind::kWired); }));
  EXPECT_TRUE(link->InputPath(DeviceKind::kWired).empty());
  EXPECT_TRUE(WaitUntil([&] { return server->Stat(wired[kInputNode], "open") == 0; })) << "reader handle left open";

  HandleEvents();  // the removal
  EXPECT_EQ(link->wiredPresent, 1);
  EXPECT_EQ(link->receiverPresent, 1);
  EXPECT_NE(link->wiredFeatureHandle, nullptr);
  EXPECT_TRUE(link->ReaderBusy(DeviceKind::kReceiver));
  ASSERT_TRUE(link->SetFeatureReport(DeviceKind::kWired, StatusRequest()));
}

TEST_F(ServedNodes, TwoHundredPlugCyclesLeaveNoThreadOrDescriptor) {
  std::thread([] {}).join();
  const int threadsBefore = Entries("/proc/self/task");
  const int fdsBefore = Entries("/proc/self/fd");
  for (int cycle = 0; cycle < 200; ++cycle) {
    const char* first = cycle % 2 == 0 ? "wired" : "receiver";
    const char* second = cycle % 2 == 0 ? "receiver" : "wired";
    // Now and then a reader gets to read before its device goes. It starts from quiet readers: one still
    // ending from the last cycle would make discovery leave the new one to the connection timer.
    const bool read = cycle % 10 == 0;
    if (read) {
      ASSERT_TRUE(WaitUntil([&] {
        return !link->ReaderBusy(DeviceKind::kWired) && !link->ReaderBusy(DeviceKind::kReceiver);
      }));
    }
    const auto nodes = PlugAndHandle(first);
    ASSERT_EQ(nodes.size(), 4u) << cycle;
    if (cycle % 3 == 0) PlugAndHandle(second);
    if (read) {
      ASSERT_TRUE(ReaderOpen(nodes[kInputNode])) << cycle;
      ASSERT_EQ(server->Command("press dpi"), "ok");
      ASSERT_TRUE(DispatchWhenReady()) << cycle;
    }
    ASSERT_EQ(server->Command(std::string("unplug ") + first), "ok");
    HandleEvents();
    if (cycle % 3 == 0) {
      ASSERT_EQ(server->Command(std::string("unplug ") + second), "ok");
      HandleEvents();
    }
    ASSERT_EQ(link->devicePresent, 0) << cycle;
  }
  EXPECT_EQ(host.lastDeviceRemoved, 200);
  EXPECT_TRUE(WaitUntil([&] {
    return !link->ReaderBusy(DeviceKind::kWired) && !link->ReaderBusy(DeviceKind::kReceiver);
  }));
  link->StopReaders();
  // A joined thread may still be listed for a moment while the kernel finishes it.
  EXPECT_TRUE(WaitUntil([&] { return Entries("/proc/self/task") == threadsBefore; }))
      << Entries("/proc/self/task") << " threads, " << threadsBefore << " before";
  EXPECT_TRUE(WaitUntil([&] { return Entries("/proc/self/fd") == fdsBefore; }))
      << Entries("/proc/self/fd") << " descriptors, " << fdsBefore << " before";
  // The kernel tells the server of a close after close() returned.
  EXPECT_TRUE(WaitUntil([&] { return server->Command("handles") == "ok 0"; })) << server->Command("handles");
}

}  // namespace
}  // namespace pelrin::device::testing
