// Whole passes as the mouse sees them: every frame with its time since the pass began, and the status
// request that follows, which may only go once the pause after the pass's last frame has run out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/device/golden.h"
#include "tests/device/sync_fixture.h"

namespace pelrin {
namespace {

using testing::TestSyncModel;

struct TimelineCase {
  const char* name;
  // Binds what the profile holds before priming (macros).
  std::function<void(TestSyncModel&)> prepare;
  // Changes the profile and runs the passes.
  std::function<void(TestSyncModel&, SettingsSync&)> run;
};

void Pass(SettingsSync& sync, unsigned flags) {
  sync.MarkChanged(flags);
  sync.SyncSettings();
}

std::vector<TimelineCase> Cases() {
  return {
      {"connection with an unchanged profile: keys, settings and power flagged: six paced positions, no frame",
       {},
       [](TestSyncModel&, SettingsSync& sync) { Pass(sync, kKeysChanged | kSettingsChanged | kPowerChanged); }},
      {"only the polling rate changed",
       {},
       [](TestSyncModel& m, SettingsSync& sync) {
         m.profile.PollingRateValue[0] = 2;
         Pass(sync, kSettingsChanged);
       }},
      {"every image of the settings group changed: DPI, colours, polling, lift, debounce, lighting",
       {},
       [](TestSyncModel& m, SettingsSync& sync) {
         m.profile.XYSetting[2] = 40;
         m.profile.DPILevelIndication[7] = 0x123456;
         m.profile.PollingRateValue[0] = 0;
         m.profile.SetValue(kLiftDetectionHeight, u"1");
         m.profile.SetValue(kKeyDebounce, u"8");
         m.profile.Lighting1ModeValue[0] = 6;
         Pass(sync, kSettingsChanged);
       }},
      {"button slot 3 changed: position 4 after four paced positions, then the DPI stages",
       {},
       [](TestSyncModel& m, SettingsSync& sync) {
         m.profile.keyAssignments[3].value = {0x20, 0x02, 0x00};
         m.profile.CurrentDPILevelValue = 3;
         Pass(sync, kKeysChanged | kSettingsChanged);
       }},
      {"sleep time and motion wake changed",
       {},
       [](TestSyncModel& m, SettingsSync& sync) {
         m.profile.SetValue(kPowerDownTime, u"9");
         m.profile.SetValue(kMotionWakeup, u"0");
         Pass(sync, kPowerChanged | kMotionWakeChanged);
       }},
      {"four macros on buttons 1, 2, 4 and 5 written after their key positions",
       [](TestSyncModel& m) {
         m.AddMacro(0, 70, 3);
         m.AddMacro(1, 71, 9);
         m.AddMacro(2, 72, 13);
         m.AddMacro(3, 73, 1);
         // Priming takes the key image with the buttons unbound, so the pass writes the positions too.
       },
       [](TestSyncModel& m, SettingsSync& sync) {
         m.Bind(1, 70);
         m.Bind(2, 71);
         m.Bind(4, 72);
         m.Bind(5, 73);
         Pass(sync, kKeysChanged | kSettingsChanged | kPowerChanged);
       }},
      {"two passes in a row: the second sends only the stage value changed after the first",
       {},
       [](TestSyncModel& m, SettingsSync& sync) {
         m.profile.PollingRateValue[0] = 1;
         m.profile.SetValue(kKeyDebounce, u"4");
         Pass(sync, kSettingsChanged);
         m.profile.XYSetting[0] = 12;
         Pass(sync, kSettingsChanged);
       }},
  };
}

// Runs each case on a fresh mouse and lists what reached it, in milliseconds since the first pass.
// With blocking pacing each send waits out its pause; with deadlines the passes only queue, and the test
// moves the clock to each deadline the channel names, as an event loop's timer would.
std::string RecordTimelines(Pacing pacing) {
  GoldenWriter out;
  for (const TimelineCase& c : Cases()) {
    ManualClock clock;
    clock.Advance(Milliseconds{5000});  // a clock that does not start at zero
    SimulatedMouse mouse{clock};
    SimulatedTransport transport{mouse, false, true};
    ReportChannel channel{transport, clock, pacing};
    int replies = 0;
    channel.OnStatusReply([&](const Report&) { ++replies; });
    TestSyncModel model;
    SettingsSync sync{channel, model};
    if (c.prepare) c.prepare(model);
    sync.PrimeShadows();
    const Microseconds start = clock.Now();
    c.run(model, sync);
    if (pacing == Pacing::kBlocking) {
      EXPECT_TRUE(channel.QueryStatus().has_value()) << c.name;
    } else {
      EXPECT_EQ(clock.Now(), start) << c.name << ": a pass never waits";
      channel.RequestStatus();
      for (int step = 0; step < 1000; ++step) {
        const std::optional<Microseconds> next = channel.NextDeadline();
        if (!next) break;
        EXPECT_GE(*next, clock.Now());
        clock.Advance(*next - clock.Now());
        channel.SendDue();
      }
      EXPECT_FALSE(channel.NextDeadline().has_value()) << c.name;
      EXPECT_EQ(replies, 1) << c.name;
      EXPECT_TRUE(clock.waits().empty()) << c.name;
    }
    out.Case(c.name);
    for (const RecordedFrame& frame : mouse.frames()) {
      out.Line(std::to_string((frame.time - start).count() / 1000) + " " + FormatReportHex(frame.bytes));
    }
  }
  return out.text();
}

TEST(PassTimeline, BlockingPassesMatchTheGoldenTable) {
  ExpectGolden("pass_timeline.golden", RecordTimelines(Pacing::kBlocking));
}

TEST(PassTimeline, PassesPacedByDeadlinesMatchTheGoldenTable) {
  if (UpdatingGoldenFiles()) GTEST_SKIP() << "the blocking pacing writes the table";
  ExpectGolden("pass_timeline.golden", RecordTimelines(Pacing::kDeadlines));
}

}  // namespace
}  // namespace pelrin
