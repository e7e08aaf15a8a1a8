// The link with its timers, synchronisation and status handling, against the mouse's firmware model.
#include "device/link/link_session.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <stdexcept>

#include "device/frame.h"
#include "device/hid/simulated_mouse_firmware.h"
#include "device/sim/simulated_mouse.h"
#include "settings/profile_defaults.h"
#include "tests/hid/link_fixture.h"
#include "tests/support/bound_macros.h"

namespace pelrin::device::testing {
namespace {

using hid::SimulatedDevice;

struct Model : SyncModel, SensorSettings, ActiveProfileReset {
  Model() { BuildDpiTable(0x3325, table); }
  ProfileRecord& ActiveProfile() override { return profile; }
  const DpiTable& DpiTableInForce() const override { return table; }
  const MacroLibrary& Library() const override { return library; }
  const LanguageTable& Texts() const override { return language; }
  std::uint16_t SensorInForce() const override { return sensor; }
  void SwitchSensor(std::uint16_t code) override { sensor = code; }
  void ResetActiveProfileKeepingName() override {
    const std::u16string name = profile.Value(kProfileName);
    profile = DefaultProfileRecord(0, 0x3325, language);
    profile.SetValue(kProfileName, name);
  }

  LanguageTable language;
  ProfileRecord profile = DefaultProfileRecord(0, 0x3325, language);
  DpiTable table;
  MacroLibrary library;
  std::uint16_t sensor = 0x3325;
};

class LinkSessionTest : public ::testing::Test {
 protected:
  LinkSessionTest() { backend.SetFirmware(&firmware); }

  std::vector<Command> TakeCommands() {
    return firmware.WithMouse([](SimulatedMouse& m) {
      std::vector<Command> commands;
      for (const RecordedFrame& frame : m.frames()) commands.push_back(static_cast<Command>(frame.bytes[2]));
      m.ClearFrames();
      return commands;
    });
  }
  // What the window's timers would do over `duration`, a tick at a time.
  void Elapse(Milliseconds duration) {
    for (Milliseconds step{0}; step < duration; step += Milliseconds{10}) {
      clock.Advance(Milliseconds{10});
      session.RunDueTimers();
    }
  }
  void Started(std::initializer_list<SimulatedDevice> devices) {
    for (SimulatedDevice device : devices) backend.Plug(device);
    session.Start();
    ASSERT_TRUE(WaitUntil([&] { return backend.BlockedReaders() == static_cast<int>(devices.size()); }));
    // The connection's pass paces six key positions: the line is free again after 20 + 360 ms.
    Elapse(Milliseconds{500});
  }

  ManualClock clock;
  SimulatedMouse mouse{clock};
  hid::SimulatedBackend backend;
  hid::SimulatedMouseFirmware firmware{mouse, backend};
  Model model;
  // The frames the mouse took since the last call, the status exchange left out.
  std::vector<Report> TakeConfigurationFrames() {
    return firmware.WithMouse([](SimulatedMouse& m) {
      std::vector<Report> frames;
      for (const RecordedFrame& frame : m.frames()) {
        if (frame.bytes[kCommandByte] != static_cast<std::uint8_t>(Command::kGetStatus)) frames.push_back(frame.bytes);
      }
      m.ClearFrames();
      return frames;
    });
  }

  std::vector<SyncOutcome> passes;
  std::vector<SendReport> failureReports;
  std::vector<ButtonChange> changes;
  int endings = 0;
  int batteryShows = 0;
  int saves = 0;
  LinkSession session{backend, clock, model, model,
                      SessionEvents{.buttonChange = [this](const ButtonChange& c) { changes.push_back(c); },
                                    .status = {},
                                    .pass = [this](const SyncOutcome& o) { passes.push_back(o); },
                                    .save = [this] { ++saves; },
                                    .showBattery = [this] { ++batteryShows; },
                                    .lastDeviceRemoved = [this] { ++endings; },
                                    .sendFailed = [this](const SendReport& r) { failureReports.push_back(r); }}};
};

TEST_F(LinkSessionTest, AConnectionWithAnUnchangedProfileAsksForStatusAndWritesNothing) {
  Started({SimulatedDevice::kReceiver});
  EXPECT_EQ(TakeCommands(), std::vector<Command>{Command::kGetStatus});
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_FALSE(passes[0].written);
  EXPECT_FALSE(passes[0].showProgress);
}

// The window's event loop turns (it paints) before the session starts: a plug event meanwhile opens nothing,
// and the start's discovery finds the mouse once.
TEST_F(LinkSessionTest, APlugEventBeforeTheStartIsLeftToTheStartsDiscovery) {
  backend.Plug(SimulatedDevice::kReceiver);
  session.HandleDeviceEvents();
  EXPECT_EQ(session.link().devicePresent, 0);
  EXPECT_FALSE(session.NextDeadline().has_value());
  EXPECT_TRUE(backend.TakeEvents().empty()) << "an event left unread wakes an event loop again and again";

  session.Start();
  EXPECT_NE(session.link().devicePresent, 0);
  ASSERT_TRUE(WaitUntil([&] { return backend.BlockedReaders() == 1; }));
  Elapse(Milliseconds{500});
  EXPECT_EQ(TakeCommands(), std::vector<Command>{Command::kGetStatus});
  EXPECT_EQ(passes.size(), 1u);
}

TEST_F(LinkSessionTest, AnUnrelatedDeviceArrivingRunsAPassThatWritesNothing) {
  Started({SimulatedDevice::kReceiver});
  TakeCommands();
  passes.clear();
  backend.Plug(SimulatedDevice::kUnrelated);
  session.link().HandleDeviceEvents();
  Elapse(Milliseconds{100});
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_FALSE(passes[0].written);
  EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(LinkSessionTest, ADpiButtonPressIsTakenOverAndNotWrittenBack) {
  Started({SimulatedDevice::kWired});
  TakeCommands();
  ASSERT_TRUE(firmware.PressDpiButton());
  pollfd fd{session.link().InputChangeFd(), POLLIN, 0};
  ASSERT_EQ(poll(&fd, 1, 10000), 1);
  session.link().DispatchInputChanges();

  ASSERT_EQ(changes.size(), 1u);
  const std::uint8_t stage = firmware.WithMouse([](SimulatedMouse& m) { return m.state().dpiStages[0]; }) >> 4;
  EXPECT_EQ(model.profile.CurrentDPILevelValue, stage - 1);
  // The shadows now hold the new stage: a full pass afterwards sends nothing.
  session.RequestSync(kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged);
  Elapse(Milliseconds{500});
  EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(LinkSessionTest, AChangedSettingGoesToTheWiredMouseWhileBothArePlugged) {
  Started({SimulatedDevice::kReceiver, SimulatedDevice::kWired});
  TakeCommands();
  model.profile.PollingRateValue = {2, 0, 0};
  session.RequestSync(kSettingsChanged);
  Elapse(Milliseconds{200});
  const auto frames = firmware.WithMouse([](SimulatedMouse& m) { return m.frames(); });
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].via, DeviceKind::kWired);
  EXPECT_EQ(frames[0].bytes[2], static_cast<std::uint8_t>(Command::kSetPollingRate));
}

TEST_F(LinkSessionTest, UnpluggingTheLastDeviceEndsTheSessionAndAPendingPassDoesNothing) {
  Started({SimulatedDevice::kReceiver});
  TakeCommands();
  model.profile.PollingRateValue = {2, 0, 0};
  session.RequestSync(kSettingsChanged);
  backend.Unplug(SimulatedDevice::kReceiver);
  session.link().HandleDeviceEvents();
  EXPECT_EQ(endings, 1);
  EXPECT_TRUE(session.ended());
  Elapse(Milliseconds{100});
  EXPECT_TRUE(TakeCommands().empty());
}

// The mouse's buttons within the 20 ms before a pass: the user's change still goes out, with the stage
// the mouse reported, and the rate the mouse reported is not sent back.
TEST_F(LinkSessionTest, AChangeWaitingForItsPassSurvivesTheMouseButtons) {
  Started({SimulatedDevice::kWired});
  TakeCommands();
  model.profile.XYSetting[1] = 30;
  session.RequestSync(kSettingsChanged);
  ASSERT_TRUE(firmware.PressDpiButton());
  ASSERT_TRUE(firmware.PressPollingButton());
  const auto [stageBits, interval] = firmware.WithMouse([](SimulatedMouse& m) {
    return std::pair{static_cast<std::uint8_t>(m.state().dpiStages[0] >> 4), m.state().pollingInterval};
  });
  ASSERT_TRUE(WaitUntil([&] {
    session.DispatchInputChanges();
    return changes.size() == 2;
  }));
  EXPECT_EQ(model.profile.CurrentDPILevelValue, stageBits - 1);
  EXPECT_EQ(model.profile.PollingRateValue[0], PollingIndexFromInterval(interval));

  Elapse(Milliseconds{200});
  const auto frames = firmware.WithMouse([](SimulatedMouse& m) { return m.frames(); });
  ASSERT_EQ(frames.size(), 1u) << "the DPI stages only, no polling rate";
  EXPECT_EQ(frames[0].bytes[kCommandByte], static_cast<std::uint8_t>(Command::kSetDpiStages));
  EXPECT_EQ(frames[0].bytes[kPayloadOffset] >> 4, stageBits);
  EXPECT_EQ(frames[0].bytes[kPayloadOffset + 4], 30 + 1) << "stage 2's new value (sensor 0x3325 sends index + 1)";
  firmware.WithMouse([&](SimulatedMouse& m) {
    EXPECT_EQ(m.state().pollingInterval, interval);
    return 0;
  });
}

TEST_F(LinkSessionTest, NextDeadlineIsTheEarliestOfItsTimers) {
  Started({SimulatedDevice::kWired});  // at 0, now 500 ms
  const Microseconds start = clock.Now() - Milliseconds{500};
  EXPECT_EQ(session.NextDeadline(), start + Milliseconds{1000}) << "the connection timer";
  session.RunEvery(Milliseconds{300}, [] {});
  EXPECT_EQ(session.NextDeadline(), clock.Now() + Milliseconds{300});
  model.profile.PollingRateValue = {0, 0, 0};
  model.profile.SetValue(kKeyDebounce, u"4");
  session.RequestSync(kSettingsChanged);
  EXPECT_EQ(session.NextDeadline(), clock.Now() + Milliseconds{20});
  clock.Advance(Milliseconds{20});
  session.RunDueTimers();
  EXPECT_EQ(session.NextDeadline(), clock.Now() + Milliseconds{60}) << "the pass's second frame";
}

TEST_F(LinkSessionTest, TheConnectionTimerShowsTheBatteryEachSecond) {
  Started({SimulatedDevice::kWired});  // at 0, now 500 ms
  EXPECT_EQ(batteryShows, 0);
  clock.Advance(Milliseconds{500});
  session.RunDueTimers();
  EXPECT_EQ(batteryShows, 1);
  clock.Advance(Milliseconds{999});
  session.RunDueTimers();
  EXPECT_EQ(batteryShows, 1);
  clock.Advance(Milliseconds{1});
  session.RunDueTimers();
  EXPECT_EQ(batteryShows, 2);
}

// Every pass (re)arms the save of the settings and profile files 10 s after it; it runs once.
TEST_F(LinkSessionTest, TheDeferredSaveRunsTenSecondsAfterTheLastPass) {
  Started({SimulatedDevice::kWired});  // the connection's pass ran at 20 ms; now 500 ms
  EXPECT_EQ(saves, 0);
  model.profile.PollingRateValue = {1, 0, 0};
  session.RequestSync(kSettingsChanged);  // the pass at 520 ms moves the save to 10520 ms
  Elapse(Milliseconds{10000});            // now 10500 ms: past the first pass's save, before the second's
  EXPECT_EQ(saves, 0);
  Elapse(Milliseconds{30});
  EXPECT_EQ(saves, 1);
  Elapse(Milliseconds{20000});
  EXPECT_EQ(saves, 1) << "one save per pass, not a repeating timer";

  // A pending save is written by Flush, before a program ends.
  session.RequestSync(kSettingsChanged);
  Elapse(Milliseconds{100});
  EXPECT_EQ(saves, 1);
  session.Flush();
  EXPECT_EQ(saves, 2);
  Elapse(Milliseconds{11000});
  EXPECT_EQ(saves, 2) << "Flush took the waiting save";
}

// The battery the window shows: a level above 100 reads as 0, up to 100 as it is.
TEST_F(LinkSessionTest, ABatteryLevelAbove100IsShownAsZero) {
  Started({SimulatedDevice::kReceiver});
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{55, 55}, {100, 100}, {101, 0}, {120, 0}, {255, 0}, {0, 0}};
  for (const auto& [reported, shown] : cases) {
    firmware.WithMouse([level = reported](SimulatedMouse& m) {
      m.SetBattery(level, 0);
      return 0;
    });
    session.link().pollCounter = 20;  // the next tick asks for the status
    const int showsBefore = batteryShows;
    Elapse(Milliseconds{2000});       // the query, its reply 10 ms later, and the next second's display
    EXPECT_GE(batteryShows, showsBefore + 2);
    EXPECT_EQ(session.battery().level, shown) << int{reported};
  }
}

// The connection timer's status query at 1000 ms comes while a pass's frames are still on their way.
TEST_F(LinkSessionTest, AStatusQueryWaitsUntilThePassHasBeenSent) {
  Started({SimulatedDevice::kWired});
  TakeCommands();
  Elapse(Milliseconds{470});  // now 970 ms
  model.profile.PollingRateValue = {0, 0, 0};
  model.profile.SetValue(kKeyDebounce, u"4");
  model.profile.SetValue(kLiftDetectionHeight, u"1");
  session.RequestSync(kSettingsChanged);
  Elapse(Milliseconds{20});
  session.link().pollCounter = 20;  // (the pass set it to 0) the next tick asks for the status
  Elapse(Milliseconds{280});
  const auto frames = firmware.WithMouse([](SimulatedMouse& m) { return m.frames(); });
  std::vector<std::pair<Command, long>> sent;
  for (const RecordedFrame& frame : frames) {
    sent.emplace_back(static_cast<Command>(frame.bytes[kCommandByte]), static_cast<long>(frame.time.count() / 1000));
  }
  EXPECT_EQ(sent, (std::vector<std::pair<Command, long>>{{Command::kSetPollingRate, 990},
                                                         {Command::kSetLiftHeight, 1050},
                                                         {Command::kSetDebounce, 1110},
                                                         {Command::kGetStatus, 1170}}));
}

// The window's factory reset while a pass is still going out: the reset comes last, the mouse is taken to
// hold the defaults, and nothing is written back.
TEST_F(LinkSessionTest, TheFactoryResetGoesAfterTheFramesStillQueued) {
  Started({SimulatedDevice::kWired});
  TakeCommands();
  model.profile.PollingRateValue = {0, 0, 0};
  model.profile.SetValue(kKeyDebounce, u"4");
  model.profile.SetValue(kProfileName, u"Mine");
  session.RequestSync(kSettingsChanged);
  Elapse(Milliseconds{30});
  session.link().pollCounter = 7;
  EXPECT_TRUE(session.FactoryReset(model).frameSent);
  EXPECT_EQ(session.link().pollCounter, 0);
  EXPECT_EQ(model.profile.Value(kProfileName), u"Mine");
  EXPECT_EQ(model.profile.PollingRateValue, DefaultProfileRecord(0, 0x3325, LanguageTable{}).PollingRateValue);
  session.RequestSync(kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged);
  Elapse(Milliseconds{1000});
  EXPECT_EQ(TakeCommands(), (std::vector<Command>{Command::kSetPollingRate, Command::kSetDebounce,
                                                  Command::kFactoryReset}));
}

// pelrinctl waits out a pass with Flush: the clock sees the same pauses a pass that slept through them had.
TEST_F(LinkSessionTest, FlushWaitsThroughTheClockForEveryPause) {
  Started({SimulatedDevice::kReceiver});
  const pelrin::testing::BoundMacro macros[] = {
      {1, 3, 0x41, 70, {0, 0, 0, 0}},
      {2, 9, 0x41, 71, {0, 1, 0, 0}},
      {4, 13, 0x41, 72, {0, 2, 0, 0}},
      {5, 1, 0x41, 73, {0, 3, 0, 0}},
  };
  pelrin::testing::BindMacros(model.profile, model.library, macros);
  TakeCommands();
  clock.ClearWaits();
  session.RequestSync(kKeysChanged | kSettingsChanged);
  const SendReport report = session.Flush();
  // Six key positions; then per macro slot one pause per packet (1, 3, 4 and 1 packets) and one more.
  EXPECT_EQ(clock.waits(), std::vector<Milliseconds>(6 + 2 + 4 + 5 + 2, Milliseconds{60}));
  EXPECT_EQ(TakeCommands().size(), 4u + 1 + 3 + 4 + 1);
  EXPECT_EQ(report.written, 4u + 1 + 3 + 4 + 1) << "the pass's first frame, sent as it was queued, among them";
  EXPECT_EQ(report.failed, 0u);
  EXPECT_TRUE(session.channel().Idle());
}

// A frame as the mouse gets it: report 0x0C, target 1, `command`, packet, `length` and the payload from
// byte 7; the sequence byte (4) is left out of the comparison.
Report Expected(Command command, std::uint8_t packet, std::uint8_t length, std::initializer_list<std::uint8_t> payload) {
  Report frame{};
  frame[0] = 0x0C;
  frame[1] = 0x01;
  frame[2] = static_cast<std::uint8_t>(command);
  frame[5] = packet;
  frame[6] = length;
  std::copy(payload.begin(), payload.end(), frame.begin() + 7);
  return frame;
}
std::vector<Report> WithoutSequence(std::vector<Report> frames) {
  for (Report& frame : frames) frame[4] = 0;
  return frames;
}

// Writes that fail leave nothing believed written: once they work again, the next connection tick writes
// exactly the image whose frame failed, and nothing more after it. One failure report per streak.
TEST_F(LinkSessionTest, AnImageWhoseFrameFailedIsWrittenByTheNextTickOnceWritesWork) {
  Started({SimulatedDevice::kWired});
  const pelrin::testing::BoundMacro macro[] = {{2, 1, 0x41, 70, {0, 0, 0, 0}}};
  pelrin::testing::BindMacros(model.profile, model.library, macro);
  session.RequestSync(kKeysChanged);
  Elapse(Milliseconds{1000});
  TakeConfigurationFrames();

  struct Case {
    const char* name;
    std::function<void(ProfileRecord&)> edit;
    unsigned flags;
    Report frame;
  } cases[] = {
      {"polling 500 Hz", [](ProfileRecord& r) { r.PollingRateValue[0] = 2; }, kSettingsChanged,
       Expected(Command::kSetPollingRate, 0x01, 1, {0x02})},
      {"button slot 3 is device position 4", [](ProfileRecord& r) { r.keyAssignments[3].value = {0x20, 0x02, 0x00}; },
       kKeysChanged, Expected(Command::kSetKeyAssignment, 0x01, 4, {4, 0x20, 0x02, 0x00})},
      // Macro number 1 emptied: one packet, length 1, the macro number alone.
      {"macro emptied",
       [](ProfileRecord& r) {
         r.keyAssignments[2].macro.actionCount = 0;
         r.keyAssignments[2].macro.commandCount = 0;
       },
       kSystemChanged, Expected(Command::kWriteMacro, 0x01, 1, {1})},
  };
  std::size_t reports = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    firmware.FailFeatureWrites(true);
    c.edit(model.profile);
    session.RequestSync(c.flags);
    Elapse(Milliseconds{3000});  // the pass and two retries by the connection timer, all failing
    EXPECT_TRUE(TakeConfigurationFrames().empty());
    ASSERT_EQ(failureReports.size(), ++reports) << "one report for the whole streak";
    EXPECT_EQ(failureReports.back().written, 0u);
    EXPECT_GE(failureReports.back().failed, 1u);
    EXPECT_FALSE(failureReports.back().deviceLost);
    EXPECT_TRUE(session.sync().AnyStale());

    firmware.FailFeatureWrites(false);
    Elapse(Milliseconds{1000});
    EXPECT_EQ(WithoutSequence(TakeConfigurationFrames()), std::vector<Report>{c.frame});
    EXPECT_FALSE(session.sync().AnyStale());
    Elapse(Milliseconds{2000});
    EXPECT_TRUE(TakeConfigurationFrames().empty()) << "written once";
  }
  EXPECT_EQ(saves, 0) << "the retries every second do not put the deferred save off for good";
  // The retries are not the user's passes: no progress window, no save, no refresh of the window.
  const auto retries = std::count_if(passes.begin(), passes.end(), [](const SyncOutcome& pass) {
    return !pass.armDeferredSave && !pass.showProgress && !pass.refreshWindow;
  });
  EXPECT_EQ(static_cast<std::size_t>(retries) + 1 + 1 + 3, passes.size())
      << "every pass but the connection's, the macro's binding and the three requested is a quiet retry";
  EXPECT_GE(retries, 3 * 3);
}

// Writes fail for one frame in the middle of a pass: the next tick writes that image alone.
TEST_F(LinkSessionTest, AFailureMidwayThroughAPassResendsOnlyTheFailedImage) {
  Started({SimulatedDevice::kWired});
  TakeConfigurationFrames();
  model.profile.PollingRateValue = {0, 0, 0};
  model.profile.SetValue(kLiftDetectionHeight, u"1");
  model.profile.SetValue(kKeyDebounce, u"4");
  session.RequestSync(kSettingsChanged);
  Elapse(Milliseconds{20});  // the pass; its first frame (polling) goes at once
  ASSERT_EQ(TakeConfigurationFrames().size(), 1u);
  firmware.FailFeatureWrites(true);
  Elapse(Milliseconds{60});  // the lift height fails
  firmware.FailFeatureWrites(false);
  Elapse(Milliseconds{100});  // the debounce goes
  EXPECT_EQ(WithoutSequence(TakeConfigurationFrames()), std::vector<Report>{Expected(Command::kSetDebounce, 0x01, 1, {4})});
  Elapse(Milliseconds{1000});
  EXPECT_EQ(WithoutSequence(TakeConfigurationFrames()),
            std::vector<Report>{Expected(Command::kSetLiftHeight, 0x01, 2, {1, 0x00})});
  ASSERT_EQ(failureReports.size(), 1u);
  EXPECT_EQ(failureReports[0].written, 2u);
  EXPECT_EQ(failureReports[0].failed, 1u);
}

// Discovery's pass after a replug asks for keys, settings and power only; an image of another group whose
// frame failed goes with it all the same, before the connection timer would retry it.
TEST_F(LinkSessionTest, AFailedImageIsWrittenByTheDiscoveryPassAfterAReplug) {
  Started({SimulatedDevice::kReceiver, SimulatedDevice::kWired});  // now 500 ms, the tick at 1000 ms
  TakeConfigurationFrames();
  firmware.FailFeatureWrites(true);
  const bool wakes = model.profile.Value(kMotionWakeup) == u"1";
  model.profile.SetValue(kMotionWakeup, wakes ? u"0" : u"1");
  session.RequestSync(kMotionWakeChanged);
  Elapse(Milliseconds{30});
  firmware.FailFeatureWrites(false);
  backend.Unplug(SimulatedDevice::kWired);
  session.HandleDeviceEvents();
  backend.Plug(SimulatedDevice::kWired);
  session.HandleDeviceEvents();
  Elapse(Milliseconds{450});  // after the six key positions' pauses; the connection timer starts again
  EXPECT_EQ(WithoutSequence(TakeConfigurationFrames()), std::vector<Report>{Expected(Command::kSetMotionWake, 0x01, 1, {wakes ? std::uint8_t{0} : std::uint8_t{1}})});
}

TEST_F(LinkSessionTest, WhenSentCountsTheFramesQueuedAndThoseOfThePendingPass) {
  Started({SimulatedDevice::kWired});
  std::vector<SendReport> reports;
  auto record = [&](const SendReport& r) { reports.push_back(r); };

  // Nothing to wait for: at the next dispatch, never inside the call.
  session.WhenSent(record);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(session.NextDeadline(), clock.Now());
  session.RunDueTimers();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].written + reports[0].failed, 0u);

  // A requested pass of three frames, the second failing; a second caller after the first frame.
  reports.clear();
  model.profile.PollingRateValue = {0, 0, 0};
  model.profile.SetValue(kLiftDetectionHeight, u"1");
  model.profile.SetValue(kKeyDebounce, u"4");
  session.RequestSync(kSettingsChanged);
  session.WhenSent(record);
  Elapse(Milliseconds{20});
  session.WhenSent(record);
  firmware.FailFeatureWrites(true);
  Elapse(Milliseconds{60});
  firmware.FailFeatureWrites(false);
  EXPECT_TRUE(reports.empty());
  Elapse(Milliseconds{60});
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].written, 2u);
  EXPECT_EQ(reports[0].failed, 1u);
  EXPECT_EQ(reports[1].written, 1u) << "the first frame went before the second caller";
  EXPECT_EQ(reports[1].failed, 1u);
  EXPECT_FALSE(reports[0].deviceLost);
}

TEST_F(LinkSessionTest, WhenSentReportsTheDeviceLostMidway) {
  Started({SimulatedDevice::kWired});
  model.profile.PollingRateValue = {0, 0, 0};
  model.profile.SetValue(kLiftDetectionHeight, u"1");
  model.profile.SetValue(kKeyDebounce, u"4");
  session.SyncNow(kSettingsChanged);  // the first frame goes at once
  std::optional<SendReport> report;
  session.WhenSent([&](const SendReport& r) { report = r; });
  backend.Unplug(SimulatedDevice::kWired);
  session.link().HandleDeviceEvents();
  clock.ClearWaits();
  const SendReport flushed = session.Flush();
  EXPECT_TRUE(clock.waits().empty()) << "no device: Flush does not wait";
  EXPECT_EQ(flushed.failed, 2u);
  EXPECT_TRUE(flushed.deviceLost);
  session.RunDueTimers();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->written, 0u);
  EXPECT_EQ(report->failed, 2u);
  EXPECT_TRUE(report->deviceLost);
}

// What pelrinctl learns as it ends: every frame of the pass Flush runs, the first one (sent as the pass
// queues it) included.
TEST_F(LinkSessionTest, FlushReportsEveryFrameOfThePassItRuns) {
  Started({SimulatedDevice::kWired});
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "writes failing" : "writes working");
    firmware.FailFeatureWrites(failing);
    model.profile.PollingRateValue[0] = failing ? 1 : 0;
    model.profile.SetValue(kKeyDebounce, failing ? u"6" : u"4");
    session.RequestSync(kSettingsChanged);
    const SendReport report = session.Flush();
    EXPECT_EQ(report.written, failing ? 0u : 2u);
    EXPECT_EQ(report.failed, failing ? 2u : 0u);
    EXPECT_FALSE(report.deviceLost);
  }
  ASSERT_EQ(failureReports.size(), 1u) << "raised by Flush as it ends";
  EXPECT_EQ(failureReports[0].failed, 2u);
}

// A clock that never lets the line come free: time stands still however long anyone waits. A caller
// still waiting after a minute is thrown out, so that a wait without a bound fails rather than hangs.
class StoppedClock final : public Clock {
 public:
  Microseconds Now() const override { return Microseconds{5000}; }
  void Wait(Milliseconds duration) override {
    waited += duration;
    if (waited > std::chrono::minutes(1)) throw std::runtime_error("still waiting after a minute");
  }
  Milliseconds waited{0};
};

TEST(LinkSessionFlush, GivesUpOnceTheQueuedPausesAndASecondHavePassed) {
  StoppedClock clock;
  SimulatedMouse mouse{clock};
  hid::SimulatedBackend backend;
  hid::SimulatedMouseFirmware firmware{mouse, backend};
  backend.SetFirmware(&firmware);
  Model model;
  LinkSession session{backend, clock, model, model};
  backend.Plug(SimulatedDevice::kWired);
  session.Start();  // the status request: its reply is never due
  model.profile.PollingRateValue = {0, 0, 0};
  model.profile.SetValue(kLiftDetectionHeight, u"1");
  model.profile.SetValue(kKeyDebounce, u"4");
  session.RequestSync(kSettingsChanged);
  const SendReport report = session.Flush();  // returns: the test does not hang
  EXPECT_EQ(report.written + report.failed, 0u);
  // Discovery's keys add six paced positions to the three frames: nine pauses of 60 ms, and the second.
  EXPECT_LE(clock.waited, Milliseconds{9 * 60 + 1000});
  EXPECT_GE(clock.waited, Milliseconds{1000});
}

}  // namespace
}  // namespace pelrin::device::testing
