// The report channel paced by deadlines: a pass only queues, each frame goes when the pause before it has
// run out, and nothing else (status exchange, factory reset) cuts into a pass's frames or their pauses.
#include <gtest/gtest.h>

#include "device/status.h"
#include "tests/device/sync_fixture.h"

namespace pelrin {
namespace {

struct Outbox : ::testing::Test {
  ManualClock clock;
  SimulatedMouse mouse{clock};
  SimulatedTransport transport{mouse, false, true};
  ReportChannel channel{transport, clock, Pacing::kDeadlines};
  testing::TestSyncModel model;
  SettingsSync sync{channel, model};
  std::vector<Report> replies;

  Outbox() {
    channel.OnStatusReply([this](const Report& reply) { replies.push_back(reply); });
    sync.PrimeShadows();
  }
  void AdvanceTo(Microseconds time) {
    clock.Advance(time - clock.Now());
    channel.SendDue();
  }
  // Moves the clock from deadline to deadline until nothing is left to send.
  void RunOut() {
    for (int step = 0; step < 1000; ++step) {
      const std::optional<Microseconds> next = channel.NextDeadline();
      if (!next) return;
      AdvanceTo(std::max(*next, clock.Now()));
    }
    ADD_FAILURE() << "the channel never ran out";
  }
  // Command and time of each frame the mouse got, milliseconds since `start`.
  std::vector<std::pair<Command, long>> Sent(Microseconds start) const {
    std::vector<std::pair<Command, long>> sent;
    for (const RecordedFrame& frame : mouse.frames()) {
      sent.emplace_back(static_cast<Command>(frame.bytes[kCommandByte]),
                        static_cast<long>((frame.time - start).count() / 1000));
    }
    return sent;
  }
};

using Sends = std::vector<std::pair<Command, long>>;

TEST_F(Outbox, APassReturnsAtOnceAndEachFrameWaitsForItsPause) {
  const Microseconds start = clock.Now();
  model.profile.PollingRateValue[0] = 0;
  model.profile.SetValue(kKeyDebounce, u"4");
  sync.MarkChanged(kSettingsChanged);
  EXPECT_TRUE(sync.SyncSettings().written);
  EXPECT_TRUE(clock.waits().empty());
  EXPECT_EQ(Sent(start), (Sends{{Command::kSetPollingRate, 0}}));
  EXPECT_EQ(channel.QueuedFrames(), 1u);
  EXPECT_EQ(channel.NextDeadline(), start + Milliseconds{60});

  AdvanceTo(start + Milliseconds{59});
  EXPECT_EQ(mouse.frames().size(), 1u) << "not a millisecond early";
  AdvanceTo(start + Milliseconds{60});
  EXPECT_EQ(Sent(start), (Sends{{Command::kSetPollingRate, 0}, {Command::kSetDebounce, 60}}));
  // Nothing left to send, but the line stays busy for the pause after the last frame.
  EXPECT_FALSE(channel.NextDeadline());
  EXPECT_FALSE(channel.Idle());
  AdvanceTo(start + Milliseconds{120});
  EXPECT_TRUE(channel.Idle());
}

TEST_F(Outbox, TheStatusExchangeIsReadTenMillisecondsLaterAndRepeatedOnceBehindQueuedFrames) {
  const Microseconds start = clock.Now();
  mouse.AnswerEmpty(1);
  channel.RequestStatus();
  EXPECT_EQ(Sent(start), (Sends{{Command::kGetStatus, 0}}));
  EXPECT_EQ(channel.NextDeadline(), start + Milliseconds{10});
  // A frame built while the reply is awaited waits for the read.
  channel.SendConfigurationFrame(PollingRateFrame(4, channel.sequence()));
  AdvanceTo(start + Milliseconds{9});
  EXPECT_EQ(mouse.frames().size(), 1u);
  RunOut();
  // The empty reply is asked for again once the frame built before the repeat has gone and its pause run
  // out, so sequence numbers reach the mouse in order.
  EXPECT_EQ(Sent(start), (Sends{{Command::kGetStatus, 0}, {Command::kSetPollingRate, 10}, {Command::kGetStatus, 70}}));
  for (std::size_t i = 0; i < mouse.frames().size(); ++i) EXPECT_EQ(mouse.frames()[i].bytes[kSequenceByte], i + 1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0][kCommandByte], static_cast<std::uint8_t>(Command::kGetStatus));
  EXPECT_NE(replies[0][kLengthByte], 0);
  EXPECT_FALSE(channel.StatusExchangeActive());

  // Two empty replies in a row give no result.
  mouse.ClearFrames();
  mouse.AnswerEmpty(2);
  channel.RequestStatus();
  channel.RequestStatus();  // the same request
  RunOut();
  EXPECT_EQ(mouse.frames().size(), 2u);
  EXPECT_EQ(replies.size(), 1u);
  EXPECT_FALSE(channel.StatusExchangeActive());
}

TEST_F(Outbox, TheFactoryResetGoesAfterQueuedFramesAndNeedsNoPauseAfterIt) {
  const Microseconds start = clock.Now();
  model.profile.PollingRateValue[0] = 0;
  model.profile.SetValue(kKeyDebounce, u"4");
  sync.MarkChanged(kSettingsChanged);
  sync.SyncSettings();
  EXPECT_TRUE(channel.SendFactoryReset());
  channel.RequestStatus();
  RunOut();
  EXPECT_EQ(Sent(start), (Sends{{Command::kSetPollingRate, 0},
                                {Command::kSetDebounce, 60},
                                {Command::kFactoryReset, 120},
                                {Command::kGetStatus, 120}}));
  EXPECT_EQ(mouse.factoryResets(), 1);
}

TEST_F(Outbox, FramesWithNoInterfaceToTakeThemAreDroppedWithTheirPauses) {
  const Microseconds start = clock.Now();
  model.profile.PollingRateValue[0] = 0;
  model.profile.SetValue(kKeyDebounce, u"4");
  model.profile.SetValue(kLiftDetectionHeight, u"1");
  sync.MarkChanged(kSettingsChanged);
  sync.SyncSettings();
  transport.Plug(DeviceKind::kReceiver, false);
  AdvanceTo(start + Milliseconds{60});
  EXPECT_EQ(channel.QueuedFrames(), 0u);
  EXPECT_TRUE(channel.Idle());
  EXPECT_EQ(Sent(start), (Sends{{Command::kSetPollingRate, 0}}));
  EXPECT_EQ(channel.FramesLost(), 2u);

  // They did not reach the mouse: the first pass once it is back writes them, whatever it was asked for.
  transport.Plug(DeviceKind::kReceiver, true);
  sync.MarkChanged(kSystemChanged);
  sync.SyncSettings();
  RunOut();
  EXPECT_EQ(Sent(start), (Sends{{Command::kSetPollingRate, 0}, {Command::kSetLiftHeight, 60}, {Command::kSetDebounce, 120}}));
}

// Whether an image is written again is decided by its latest write: a failed frame is forgotten when a
// later write of the same image is queued behind it and goes through, and a failed latest write is sent
// again by the next pass.
TEST_F(Outbox, OnlyTheLatestWriteOfAnImageDecidesWhetherItIsWrittenAgain) {
  const Microseconds start = clock.Now();
  auto changeDebounce = [&](const char16_t* value) {
    model.profile.SetValue(kKeyDebounce, value);
    sync.MarkChanged(kSettingsChanged);
    sync.SyncSettings();
  };
  model.profile.PollingRateValue[0] = 0;
  changeDebounce(u"4");  // the polling rate goes at once, the debounce 4 after 60 ms
  changeDebounce(u"8");  // queued behind it
  transport.FailTransfers(1);
  AdvanceTo(start + Milliseconds{60});
  EXPECT_FALSE(sync.Stale(kDebounceImage)) << "the write queued behind it carries the image";
  RunOut();
  EXPECT_FALSE(sync.AnyStale());
  EXPECT_EQ(Sent(start), (Sends{{Command::kSetPollingRate, 0}, {Command::kSetDebounce, 120}}));

  changeDebounce(u"6");  // goes at 180 ms
  changeDebounce(u"2");
  AdvanceTo(start + Milliseconds{180});
  transport.FailTransfers(1);
  RunOut();
  EXPECT_TRUE(sync.Stale(kDebounceImage));
  sync.MarkChanged(kSystemChanged);
  sync.SyncSettings();
  RunOut();
  EXPECT_FALSE(sync.AnyStale());
  EXPECT_EQ(Sent(start), (Sends{{Command::kSetPollingRate, 0}, {Command::kSetDebounce, 120},
                                {Command::kSetDebounce, 180}, {Command::kSetDebounce, 300}}));
  EXPECT_EQ(mouse.state().debounce, 2);
}

TEST_F(Outbox, AChangeOnTheMouseAmendsFramesStillQueued) {
  const Microseconds start = clock.Now();
  model.profile.DPILevelIndication[0] = 0x102030;
  sync.MarkChanged(kSettingsChanged);
  sync.SyncSettings();  // the colours go at once
  model.profile.XYSetting[0] = 12;
  model.profile.PollingRateValue[0] = 0;
  sync.MarkChanged(kSettingsChanged);
  sync.SyncSettings();  // DPI stages and polling rate wait behind them
  ASSERT_EQ(channel.QueuedFrames(), 2u);

  // The mouse's buttons: stage 4 (of the five enabled), 250 Hz.
  HandleButtonChange({3, 1}, model.profile, sync);
  RunOut();
  ASSERT_EQ(Sent(start), (Sends{{Command::kSetDpiColours, 0}, {Command::kSetDpiStages, 60}}));
  EXPECT_EQ(mouse.frames()[1].bytes[kPayloadOffset], 0x45) << "five stages, the fourth active";
  EXPECT_EQ(mouse.state().dpiStages[2], 12 + 1) << "the user's value (sensor 0x3325 sends index + 1)";
  // A following pass finds the mouse's values in the shadows: nothing is sent back.
  mouse.ClearFrames();
  sync.MarkChanged(kSettingsChanged);
  EXPECT_FALSE(sync.SyncSettings().written);
}

}  // namespace
}  // namespace pelrin
