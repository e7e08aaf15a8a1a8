// The window's link session (program session and session driver on a real Qt event loop) against a served
// mouse whose feature transfers take seconds, as a device at its USB control timeout does: the loop keeps
// turning while the frames go out, the frames land whole, and an unplug in the middle of a transfer ends
// cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/session/session_driver.h"
#include "device/frame.h"
#include "device/session/program_session.h"
#include "tests/support/open_session.h"
#include "tests/fuse/node_server.h"
#include "tests/hid/link_fixture.h"
#include "tests/support/run_until.h"

namespace pelrin {
namespace {

namespace fs = std::filesystem;
using testing::NodeServer;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "served_session_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

using testing::RunUntil;

int Entries(const char* folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

// The configuration frames of a log of hex lines, status requests left out.
std::vector<Report> LoggedFrames(const std::string& log) {
  std::vector<Report> frames;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream bytes(line);
    Report frame{};
    std::size_t at = 0;
    for (unsigned value = 0; at < frame.size() && bytes >> std::hex >> value; ++at) {
      frame[at] = static_cast<std::uint8_t>(value);
    }
    if (frame[kCommandByte] != 0x20) frames.push_back(frame);
  }
  return frames;
}

class SlowServedMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = NodeServer::Unavailable(); !reason.empty()) GTEST_SKIP() << reason;
    App();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / ("served-session-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(root_);
    server_ = std::make_unique<NodeServer>(root_ / "server");
    ASSERT_EQ(server_->error(), "");
    ::setenv("PELRIN_HIDRAW_DIR", server_->Nodes().c_str(), 1);
    ASSERT_EQ(server_->Plug("wired").size(), 4u);
    // What a thread-less, idle process holds, for the unplug test's leak check.
    std::thread([] {}).join();
    threadsBefore_ = Entries("/proc/self/task");
    fdsBefore_ = Entries("/proc/self/fd");
  }
  void TearDown() override {
    Close();
    server_.reset();
    fs::remove_all(root_);
  }

  // The window's session over the served mouse, started, its start-up exchange over.
  void Open() {
    ProgramSessionOptions options;
    options.configRoot = root_ / "config";
    device::SessionEvents events;
    events.status = [this](const BatteryStatus&, const StatusEffects&) { ++statusReplies_; };
    events.lastDeviceRemoved = [this] { deviceGone_ = true; };
    program_ = OpenSessionForTest(options, std::move(events));
    driver_ = std::make_unique<SessionDriver>(program_->session());
    program_->Start();
    driver_->Rearm();
    ASSERT_TRUE(program_->Connected());
    ASSERT_TRUE(RunUntil([&] { return statusReplies_ == 1 && !Session().syncPending() && Session().channel().Idle(); },
                         std::chrono::seconds(30)));
  }
  void Close() {
    driver_.reset();
    program_.reset();
  }
  device::LinkSession& Session() { return program_->session(); }

  // Changes the polling rate and the debounce time: two frames of the settings group.
  void ChangeTwoSettings() {
    ProfileRecord& record = program_->model().CurrentRecord();
    record.PollingRateValue[0] = 0;
    record.SetValue(kKeyDebounce, u"4");
  }

  fs::path root_;
  std::unique_ptr<NodeServer> server_;
  std::unique_ptr<ProgramSession> program_;
  std::unique_ptr<SessionDriver> driver_;
  int statusReplies_ = 0;
  bool deviceGone_ = false;
  int threadsBefore_ = 0;
  int fdsBefore_ = 0;
};

TEST_F(SlowServedMouse, APassLandsWholeWhileTheEventLoopKeepsTurning) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::size_t logBefore = server_->LogText().size();
  ASSERT_EQ(server_->Command("transfer-delay 1.5"), "ok");

  // A 10 ms probe on the loop: each tick is the loop answering.
  int ticks = 0;
  QTimer probe;
  probe.setInterval(10);
  QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
  probe.start();
  const auto start = std::chrono::steady_clock::now();
  std::optional<SendReport> sent;
  ChangeTwoSettings();
  driver_->RequestSync(kSettingsChanged);
  Session().WhenSent([&](const SendReport& report) { sent = report; });
  ASSERT_TRUE(RunUntil([&] { return sent.has_value(); }, std::chrono::seconds(120)));
  probe.stop();
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(sent->written, 2u);
  EXPECT_EQ(sent->failed, 0u);
  // Two transfers of 1.5 s: a loop that waited on them would have ticked only in the 60 ms pauses (a
  // handful of ticks). A tick every 100 ms on average leaves room for a loaded machine.
  EXPECT_GE(elapsedMs, 3000);
  EXPECT_GE(ticks, elapsedMs / 100) << "the loop ticked " << ticks << " times in " << elapsedMs << " ms";
  // The bytes the mouse got: polling rate index 0 is an interval of 8 ms; the debounce time goes as it is.
  const std::vector<Report> frames = LoggedFrames(server_->LogText().substr(logBefore));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0][kCommandByte], 0x07);
  EXPECT_EQ(frames[0][kLengthByte], 1);
  EXPECT_EQ(frames[0][kPayloadOffset], 8);
  EXPECT_EQ(frames[1][kCommandByte], 0x0A);
  EXPECT_EQ(frames[1][kLengthByte], 1);
  EXPECT_EQ(frames[1][kPayloadOffset], 4);
}

TEST_F(SlowServedMouse, AnUnplugDuringATransferEndsCleanly) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Longer than the test waits: only the unplug ends the transfer.
  ASSERT_EQ(server_->Command("transfer-delay 600"), "ok");
  std::optional<SendReport> sent;
  ChangeTwoSettings();
  driver_->SyncNow(kSettingsChanged);
  Session().WhenSent([&](const SendReport& report) { sent = report; });
  ASSERT_TRUE(Session().channel().TransferInFlight());

  ASSERT_EQ(server_->Command("unplug wired"), "ok");
  ASSERT_TRUE(RunUntil([&] { return deviceGone_ && sent.has_value(); }, std::chrono::seconds(60)));
  EXPECT_EQ(sent->written, 0u);
  EXPECT_TRUE(sent->deviceLost);
  EXPECT_FALSE(Session().channel().TransferInFlight());
  // Every ending flushes; with the mouse gone that is at once.
  const SendReport flushed = Session().Flush();
  EXPECT_EQ(flushed.written, 0u);

  Close();
  EXPECT_TRUE(device::testing::WaitUntil([&] { return Entries("/proc/self/task") == threadsBefore_; }))
      << Entries("/proc/self/task") << " threads, " << threadsBefore_ << " before";
  EXPECT_EQ(Entries("/proc/self/fd"), fdsBefore_);
  // The kernel tells the server of a close after close() returned.
  EXPECT_TRUE(device::testing::WaitUntil([&] { return server_->Command("handles") == "ok 0"; }))
      << server_->Command("handles");
}

}  // namespace
}  // namespace pelrin
