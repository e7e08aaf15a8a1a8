// The link session on a real Qt event loop, through the program session the window builds, against the
// simulated mouse: requests, the mouse's own changes and whole passes, with the loop never blocked.
#include "app/session/session_driver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "device/frame.h"
#include "device/session/program_session.h"
#include "tests/support/open_session.h"
#include "tests/support/bound_macros.h"
#include "tests/support/run_until.h"

namespace pelrin {
namespace {

namespace fs = std::filesystem;

// Creates the application once, on the first call, and keeps it for the whole test binary. The
// argument count and vector are static because QCoreApplication keeps referring to them for as
// long as it lives.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "session_driver_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

using testing::RunUntil;

// Runs the event loop for `duration` whatever happens.
void RunFor(std::chrono::milliseconds duration) {
  // Unlike RunUntil, this never stops early. A single-shot timer owned by the loop quits it, so
  // the tests can use the window to show that nothing more is sent.
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, [&] { loop.quit(); });
  loop.exec();
}

class SessionDriverTest : public ::testing::Test {
 protected:
  // The application must exist before any timer or event loop is made.
  void SetUp() override {
    App();
    // The process id keeps parallel test processes out of each other's folders. The folder is
    // removed first, so leftovers from an earlier run with the same id cannot leak into the
    // configuration.
    root_ = fs::temp_directory_path() / ("session-driver-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    ProgramSessionOptions options;
    options.simulate = "wired";
    options.configRoot = root_;
    device::SessionEvents events;
    // The callbacks record every button change and count status replies. They capture this, and
    // the fixture outlives program_, which TearDown resets.
    events.buttonChange = [this](const ButtonChange& change) { changes_.push_back(change); };
    events.status = [this](const BatteryStatus&, const StatusEffects&) { ++statusReplies_; };
    program_ = OpenSessionForTest(options, std::move(events));
    driver_ = std::make_unique<SessionDriver>(program_->session());
    program_->Start();
    driver_->Rearm();
    // The status exchange and the connection's pass (six paced key positions) are over.
    ASSERT_TRUE(RunUntil([&] {
      // Only one status reply is expected: the start's own exchange.
      return statusReplies_ == 1 && !program_->session().syncPending() && program_->session().channel().Idle();
    }));
    // Drops the frames of the connection's pass, so each test counts only the frames its own
    // requests cause.
    TakeFrames();
  }
  void TearDown() override {
    // The driver was built on the program's session, so it is destroyed before the program.
    driver_.reset();
    program_.reset();
    fs::remove_all(root_);
  }

  // Copies the recorded frames without clearing them, so RunUntil can poll this repeatedly.
  // TakeFrames copies and clears inside one WithMouse call.
  std::vector<RecordedFrame> Frames() {
    return program_->simulated()->WithMouse([](SimulatedMouse& mouse) { return mouse.frames(); });
  }
  std::vector<RecordedFrame> TakeFrames() {
    return program_->simulated()->WithMouse([](SimulatedMouse& mouse) {
      std::vector<RecordedFrame> frames = mouse.frames();
      mouse.ClearFrames();
      return frames;
    });
  }
  // A mutable reference to the model's current record. Tests edit it directly and then request a
  // sync.
  ProfileRecord& Active() { return program_->model().CurrentRecord(); }

  fs::path root_;
  std::vector<ButtonChange> changes_;
  int statusReplies_ = 0;
  std::unique_ptr<ProgramSession> program_;
  std::unique_ptr<SessionDriver> driver_;
};

TEST_F(SessionDriverTest, APollingChangeSendsOneFrameTwentyMillisecondsAfterTheRequest) {
  Active().PollingRateValue[0] = 2;
  // The delay is measured from the request, so the clock is read before RequestSync.
  const Microseconds requested = program_->clock().Now();
  driver_->RequestSync(kSettingsChanged);
  ASSERT_TRUE(RunUntil([&] { return !Frames().empty(); }));
  RunFor(std::chrono::milliseconds(150));  // and nothing after it
  const std::vector<RecordedFrame> frames = TakeFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].bytes[kCommandByte], static_cast<std::uint8_t>(Command::kSetPollingRate));
  EXPECT_EQ(frames[0].bytes[kPayloadOffset], 2);  // 500 Hz: every 2 ms
  // The frame must come no sooner than 20 ms after the request. The 250 ms ceiling only tolerates
  // a slow machine.
  const Microseconds after = frames[0].time - requested;
  EXPECT_GE(after, Milliseconds{20});
  EXPECT_LT(after, Milliseconds{250}) << "about 20 ms, with room for a loaded machine";
}

TEST_F(SessionDriverTest, TheMouseDpiButtonReachesTheSessionAndIsNotWrittenBack) {
  ASSERT_TRUE(program_->simulated()->PressDpiButton());
  ASSERT_TRUE(RunUntil([&] { return changes_.size() == 1; }));
  // The stage is taken from the upper four bits of the first DPI byte the mouse holds.
  const std::uint8_t reported =
      program_->simulated()->WithMouse([](SimulatedMouse& mouse) { return mouse.state().dpiStages[0]; }) >> 4;
  // The mouse's stage is one higher than the session's. For example, an upper nibble of 3 should
  // give activeStage 2 and CurrentDPILevelValue 2.
  EXPECT_EQ(changes_[0].activeStage, reported - 1);
  EXPECT_EQ(Active().CurrentDPILevelValue, reported - 1);
  TakeFrames();
  // The model already matches the mouse after the press, so a settings sync is expected to send
  // nothing back.
  driver_->RequestSync(kSettingsChanged);
  RunFor(std::chrono::milliseconds(150));
  EXPECT_TRUE(TakeFrames().empty());
}

TEST_F(SessionDriverTest, AFullPassWithFourMacrosSendsEveryFrameWhileTheLoopKeepsTicking) {
  testing::BindFourMacros(program_->model().CurrentRecord(), program_->library());
  std::vector<Microseconds> ticks;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  // The ticker records the clock only when the event loop gets to run, so the recorded times show
  // where the loop was free.
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(program_->clock().Now()); });
  ticker.start();
  driver_->RequestSync(kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged);
  ASSERT_TRUE(RunUntil([&] { return !program_->session().syncPending() && program_->session().channel().Idle(); }));
  ticker.stop();

  const std::vector<RecordedFrame> frames = TakeFrames();
  int keys = 0, packets = 0;
  for (const RecordedFrame& frame : frames) {
    keys += frame.bytes[kCommandByte] == static_cast<std::uint8_t>(Command::kSetKeyAssignment);
    packets += frame.bytes[kCommandByte] == static_cast<std::uint8_t>(Command::kWriteMacro);
  }
  EXPECT_EQ(keys, 4);
  // The four macros take 3, 5, 8 and 10 write packets, 26 in all. Together with the four key
  // assignments that makes 30 frames, and the check on the total proves that nothing else was
  // sent.
  EXPECT_EQ(packets, 3 + 5 + 8 + 10);
  EXPECT_EQ(frames.size(), 4u + 26u);
  const auto macros = program_->simulated()->WithMouse([](SimulatedMouse& mouse) { return mouse.state().macros; });
  for (std::uint8_t number = 1; number <= 4; ++number) {
    ASSERT_TRUE(macros.count(number)) << int{number};
    // Macro n holds 3 × 20 × n entries: 60, 120, 180 and 240.
    EXPECT_EQ(macros.at(number).size(), 3u * 20u * number) << int{number};
  }
  // The loop ran between every two frames: a send that slept through its pause would leave no tick there.
  for (std::size_t i = 1; i < frames.size(); ++i) {
    // Consecutive frames are at least 60 ms apart.
    EXPECT_GE(frames[i].time - frames[i - 1].time, Milliseconds{60}) << i;
    const bool tickedBetween = std::any_of(ticks.begin(), ticks.end(), [&](Microseconds tick) {
      return tick > frames[i - 1].time && tick < frames[i].time;
    });
    EXPECT_TRUE(tickedBetween) << "no tick between frames " << i - 1 << " and " << i;
  }
}

}  // namespace
}  // namespace pelrin
