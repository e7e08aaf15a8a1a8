// Synchronisation passes against the simulated mouse: only what differs is written, with the pauses the
// mouse needs.
#include <gtest/gtest.h>

#include "device/frame.h"
#include "device/full_profile.h"
#include "settings/language.h"
#include "tests/device/sync_fixture.h"

namespace pelrin {
namespace {

using testing::SyncFixture;
using Waits = std::vector<Milliseconds>;
// The pause the manual clock records per frame and per key position in these passes.
constexpr Milliseconds k60{60};

using SyncPass = SyncFixture;

// Priming makes the shadows equal the profile, so a pass with every group marked sends nothing.
// Progress is suppressed for this one pass, yet the deferred save and the window refresh still
// happen, and no flag stays pending.
TEST_F(SyncPass, ConnectionWithAnUnchangedProfileSendsNothing) {
  sync.PrimeShadows();
  sync.MarkChanged(kKeysChanged | kSettingsChanged | kPowerChanged);
  sync.SuppressProgressOnce();
  const SyncOutcome outcome = sync.SyncSettings();
  EXPECT_TRUE(mouse.frames().empty());
  EXPECT_FALSE(outcome.written);
  EXPECT_FALSE(outcome.showProgress);
  EXPECT_TRUE(outcome.armDeferredSave);
  EXPECT_TRUE(outcome.refreshWindow);
  EXPECT_EQ(clock.waits(), Waits(6, k60));  // the six key positions are paced even when none is written
  EXPECT_EQ(sync.pending(), 0u);
}

TEST_F(SyncPass, OnlyThePollingRateChanged) {
  sync.PrimeShadows();
  // Polling value 2 differs from the shadow, so exactly one polling frame goes out, carrying the
  // value in its byte 7.
  model.profile.PollingRateValue[0] = 2;
  sync.MarkChanged(kSettingsChanged);
  const SyncOutcome outcome = sync.SyncSettings();
  ASSERT_EQ(mouse.frames().size(), 1u);
  EXPECT_EQ(FormatReportHex(mouse.frames()[0].bytes).substr(0, 23), "0C 01 07 00 01 01 01 02");
  EXPECT_EQ(mouse.state().pollingInterval, 2);
  EXPECT_EQ(clock.waits(), Waits{k60});
  EXPECT_TRUE(outcome.written);
  EXPECT_TRUE(outcome.showProgress);
  // The mouse holds it now: the same request again writes nothing.
  mouse.ClearFrames();
  sync.MarkChanged(kSettingsChanged);
  EXPECT_FALSE(sync.SyncSettings().written);
  EXPECT_TRUE(mouse.frames().empty());
}

// Each edit is tried first under flags that do not select its group, which must write nothing. It
// is then tried under its own flag, which must write its one command after one 60 ms pause.
TEST_F(SyncPass, EachChangeWritesItsOneCommandUnderItsFlag) {
  struct Case {
    const char* name;
    void (*edit)(ProfileRecord&);
    unsigned flag;
    Command command;
  } cases[] = {
      {"DPI value of stage 3", [](ProfileRecord& r) { r.XYSetting[2] = 40; }, kSettingsChanged, Command::kSetDpiStages},
      {"active stage", [](ProfileRecord& r) { r.CurrentDPILevelValue = 3; }, kSettingsChanged, Command::kSetDpiStages},
      {"colour of stage 8", [](ProfileRecord& r) { r.DPILevelIndication[7] = 0x123456; }, kSettingsChanged,
       Command::kSetDpiColours},
      {"lift height", [](ProfileRecord& r) { r.SetValue(kLiftDetectionHeight, u"1"); }, kSettingsChanged,
       Command::kSetLiftHeight},
      {"debounce", [](ProfileRecord& r) { r.SetValue(kKeyDebounce, u"8"); }, kSettingsChanged, Command::kSetDebounce},
      {"lighting mode", [](ProfileRecord& r) { r.Lighting1ModeValue[0] = 6; }, kSettingsChanged, Command::kSetLighting},
      {"lighting speed of the active mode", [](ProfileRecord& r) { r.Lighting1Speed[1] = 4; }, kSettingsChanged,
       Command::kSetLighting},
      {"sleep time", [](ProfileRecord& r) { r.SetValue(kPowerDownTime, u"9"); }, kPowerChanged,
       Command::kSetPowerSaving},
      {"lighting off while moving", [](ProfileRecord& r) { r.SetValue(kMoveLightingOnOffMode, u"1"); }, kPowerChanged,
       Command::kSetPowerSaving},
      {"motion wake", [](ProfileRecord& r) { r.SetValue(kMotionWakeup, u"0"); }, kMotionWakeChanged,
       Command::kSetMotionWake},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh default profile and primed shadows, and TakeCommands drops
    // whatever earlier cases left.
    model.profile = DefaultProfileRecord(0, 0x3325, LanguageTable{});
    sync.PrimeShadows();
    TakeCommands();
    c.edit(model.profile);
    // A flag that does not select the group leaves the change unwritten.
    sync.MarkChanged(kSystemChanged | (c.flag == kSettingsChanged ? kPowerChanged : kSettingsChanged));
    EXPECT_FALSE(sync.SyncSettings().written);
    EXPECT_TRUE(TakeCommands().empty());
    sync.MarkChanged(c.flag);
    EXPECT_TRUE(sync.SyncSettings().written);
    EXPECT_EQ(clock.waits(), Waits{k60});
    EXPECT_EQ(TakeCommands(), std::vector<Command>{c.command});
  }
}

// The edits are made in the reverse of the send order, so the commands come out in the group's own
// order rather than the order of editing.
TEST_F(SyncPass, SettingsGroupSendsInItsFixedOrder) {
  sync.PrimeShadows();
  ProfileRecord& r = model.profile;
  r.Lighting1ModeValue[0] = 0;
  r.SetValue(kKeyDebounce, u"4");
  r.SetValue(kLiftDetectionHeight, u"1");
  r.PollingRateValue[0] = 0;
  r.DPILevelIndication[0] = 0;
  r.XYSetting[0] = 0;
  sync.MarkChanged(kSettingsChanged);
  sync.SyncSettings();
  EXPECT_EQ(TakeCommands(), (std::vector<Command>{Command::kSetDpiStages, Command::kSetDpiColours,
                                                  Command::kSetPollingRate, Command::kSetLiftHeight,
                                                  Command::kSetDebounce, Command::kSetLighting}));
}

// On the manual clock, the two frames' times differ by exactly one 60 ms pause, that is 60000 µs.
TEST_F(SyncPass, FramesArriveSixtyMillisecondsApart) {
  sync.PrimeShadows();
  model.profile.PollingRateValue[0] = 0;
  model.profile.SetValue(kKeyDebounce, u"4");
  sync.MarkChanged(kSettingsChanged);
  sync.SyncSettings();
  ASSERT_EQ(mouse.frames().size(), 2u);
  EXPECT_EQ(mouse.frames()[1].time - mouse.frames()[0].time, Microseconds(60000));
}

TEST_F(SyncPass, ButtonSlotThreeGoesToPositionFour) {
  sync.PrimeShadows();
  model.profile.keyAssignments[3].value = {0x20, 0x02, 0x00};
  sync.MarkChanged(kKeysChanged);
  sync.SyncSettings();
  ASSERT_EQ(mouse.frames().size(), 1u);
  // Thirty-two characters cover the first 11 bytes (11 × 3 − 1): the frame names position 4 and
  // carries the slot's three bytes.
  EXPECT_EQ(FormatReportHex(mouse.frames()[0].bytes).substr(0, 32), "0C 01 04 00 01 01 04 04 20 02 00");
  EXPECT_EQ(mouse.state().keys[4], (std::array<std::uint8_t, 3>{0x20, 0x02, 0x00}));
  EXPECT_EQ(clock.waits(), Waits(6, k60));
}

// When the window is not shown, the pass does not run, sends nothing and keeps kSettingsChanged
// pending for a later pass.
TEST_F(SyncPass, WindowNoLongerShownDoesNothingAndKeepsTheFlags) {
  model.profile.PollingRateValue[0] = 0;
  sync.MarkChanged(kSettingsChanged);
  EXPECT_FALSE(sync.SyncSettings(/*windowShown=*/false).ran);
  EXPECT_TRUE(mouse.frames().empty());
  EXPECT_EQ(sync.pending(), kSettingsChanged);
}

// Priming gives the macros their numbers, and buttons bound to the same macro get the same
// assignment value, as buttons 1 and 5 show.
TEST_F(SyncPass, MacrosAreNumberedInSlotOrderAndWrittenOnce) {
  model.AddMacro(0, 70, 2, /*loopType=*/2, /*loopCount=*/5);
  model.AddMacro(1, 71, 3, /*loopType=*/1);
  model.Bind(1, 71);
  model.Bind(4, 70);
  model.Bind(5, 71);
  // Priming takes the key image before numbering: the numbered values are still to be written.
  sync.PrimeShadows();
  EXPECT_EQ(model.profile.keyAssignments[1].value, (AssignmentValue{0x90, 0x11, 0x00}));
  EXPECT_EQ(model.profile.keyAssignments[4].value, (AssignmentValue{0x90, 0x22, 0x05}));
  EXPECT_EQ(model.profile.keyAssignments[5].value, (AssignmentValue{0x90, 0x11, 0x00}));

  // A new macro image under an existing number: written once although two slots hold it.
  model.library.MutableItem({0, 1, 0, 0})->macro->actionCount = 0;
  // The pass recopies the emptied library macro into the bound buttons and writes the three
  // numbered key values that priming left out. It writes macro 1 once, although buttons 1 and 5
  // both hold it.
  sync.RefreshMacroCopiesOnNextNumbering();
  sync.MarkChanged(kKeysChanged);
  const SyncOutcome outcome = sync.SyncSettings();
  EXPECT_TRUE(outcome.written);
  EXPECT_EQ(TakeCommands(), (std::vector<Command>{Command::kSetKeyAssignment, Command::kSetKeyAssignment,
                                                  Command::kSetKeyAssignment, Command::kWriteMacro}));
  EXPECT_TRUE(mouse.state().macros.at(1).empty());
  // Button 5's own copy of the macro is empty too, so the refresh reached the bound buttons.
  EXPECT_EQ(model.profile.keyAssignments[5].macro.actionCount, 0u);

  // Six key positions, then 60 ms per macro slot, plus one per packet sent.
  sync.MarkChanged(kKeysChanged);
  sync.SyncSettings();
  EXPECT_EQ(clock.waits(), Waits(9, k60));
  // Nothing differs any more, so this pass only waits.
  EXPECT_TRUE(TakeCommands().empty());
}

// pelrinctl apply carried out by the window: a pass that writes the whole profile whatever the shadows say,
// frame for frame what apply writes itself, a macro bound twice going once; the pass after it is ordinary.
TEST_F(SyncPass, AWholeProfilePassWritesWhatApplyWrites) {
  model.AddMacro(0, 70, 2);
  model.AddMacro(1, 71, 3);
  model.Bind(1, 71);
  model.Bind(4, 70);
  model.Bind(5, 71);
  sync.PrimeShadows();
  ASSERT_EQ(sync.SyncSettings().written, false) << "the shadows hold the whole profile";
  TakeCommands();

  // The next pass ignores the shadows and writes the whole profile.
  sync.WriteEverythingOnNextPass();
  const SyncOutcome outcome = sync.SyncSettings();
  EXPECT_TRUE(outcome.written);
  ProfileRecord record = model.profile;
  SequenceCounter sequence;
  const FullProfileFrames whole = BuildFullProfileFrames(record, model.table, model.library, model.language, sequence);
  // The pass must send exactly as many frames as the full build, which sends a macro bound twice
  // only once.
  ASSERT_EQ(mouse.frames().size(), whole.frames.size());
  for (std::size_t i = 0; i < whole.frames.size(); ++i) {
    Report sent = mouse.frames()[i].bytes;
    Report expected = whole.frames[i];
    sent[kSequenceByte] = expected[kSequenceByte] = 0;  // each counts on its own
    EXPECT_EQ(FormatReportHex(sent), FormatReportHex(expected)) << "frame " << i;
  }
  TakeCommands();
  sync.MarkChanged(kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged);
  EXPECT_FALSE(sync.SyncSettings().written) << "the next pass writes only what differs again";
}

// The failed pass while unplugged leaves the shadows as primed, so the pass after plugging still
// finds the key and polling changes and writes the macro.
TEST_F(SyncPass, MacroWrittenAfterTheDeviceArrives) {
  model.AddMacro(0, 70, 4);
  transport.Plug(DeviceKind::kReceiver, false);
  sync.PrimeShadows();
  model.Bind(2, 70);
  model.profile.PollingRateValue[0] = 1;
  sync.MarkChanged(kKeysChanged | kSettingsChanged);
  EXPECT_FALSE(sync.SyncSettings().written);
  EXPECT_EQ(channel.sequence().Peek(), 1);  // nothing was even built

  transport.Plug(DeviceKind::kReceiver, true);
  sync.MarkChanged(kKeysChanged | kSettingsChanged | kPowerChanged);
  sync.SuppressProgressOnce();
  const SyncOutcome outcome = sync.SyncSettings();
  EXPECT_TRUE(outcome.written);
  EXPECT_FALSE(outcome.showProgress);
  EXPECT_EQ(TakeCommands(), (std::vector<Command>{Command::kSetKeyAssignment, Command::kSetPollingRate,
                                                  Command::kWriteMacro}));
  // Four strokes reach the mouse as 8 events of three bytes, 24 bytes, which is fewer events than
  // the 12 actions AddMacro made.
  EXPECT_EQ(mouse.state().macros.at(1).size(), 8u * 3u);
  EXPECT_EQ(mouse.state().keys[2], (std::array<std::uint8_t, 3>{0x90, 0x21, 0x03}));
}

// A bound macro erased from the library turns the button into a disabled one, named from the
// language table with value {0, 0, 0}, and sent in one key frame.
TEST_F(SyncPass, MacroMissingFromTheLibraryDisablesTheButton) {
  model.language.Set(kDisabledButtonNameEntry, u"Disabled");
  model.AddMacro(0, 70, 1);
  model.Bind(0, 70);
  sync.PrimeShadows();
  model.library.Erase({0, 0, 0, 0});
  sync.MarkChanged(kKeysChanged);
  sync.SyncSettings();
  EXPECT_EQ(model.profile.keyAssignments[0].name, u"Disabled");
  EXPECT_EQ(model.profile.keyAssignments[0].value, (AssignmentValue{0, 0, 0}));
  EXPECT_EQ(TakeCommands(), std::vector<Command>{Command::kSetKeyAssignment});
  EXPECT_EQ(mouse.state().keys[0], (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST_F(SyncPass, LongMacroIsCutTheSameWayEveryPass) {
  MacroKey& macro = model.AddMacro(0, 70, 0);
  for (int i = 0; i < 84; ++i) {  // 168 events
    macro.actions[macro.actionCount++] = MakePress(0x41);
    macro.actions[macro.actionCount++] = MakeRelease(0x41);
  }
  model.Bind(0, 70);
  sync.MarkChanged(kKeysChanged);
  const SyncOutcome first = sync.SyncSettings();
  // The 168 events are cut to kMaxSentMacroEvents, the rest are reported as dropped, and the mouse
  // holds three bytes per event kept.
  EXPECT_EQ(first.droppedMacroEvents, 168 - kMaxSentMacroEvents);
  EXPECT_EQ(mouse.state().macros.at(1).size(), 3 * kMaxSentMacroEvents);
  TakeCommands();
  sync.MarkChanged(kKeysChanged);
  sync.SyncSettings();
  // The second pass cuts the same way, finds nothing different and sends nothing.
  EXPECT_TRUE(TakeCommands().empty());
}

}  // namespace
}  // namespace pelrin
