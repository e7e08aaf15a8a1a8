// Recording key events into a macro, and whether a macro fits the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "macros/macro_recorder.h"

namespace pelrin {
namespace {

// The tests only need two distinct keys to press and release.
constexpr std::uint8_t kA = 0x41;
constexpr std::uint8_t kB = 0x42;

// Copies only the first actionCount words, so whatever lies past the count does not enter the
// comparisons.
std::vector<MacroAction> Actions(const MacroKey& macro) {
  return {macro.actions.begin(), macro.actions.begin() + macro.actionCount};
}

// Builds a hook event as {key, released, stamp}; the recorder measures pauses from the stamps.
KeyHookEvent Press(std::uint8_t key, std::uint32_t stamp) { return {key, false, stamp}; }
KeyHookEvent Release(std::uint8_t key, std::uint32_t stamp) { return {key, true, stamp}; }

TEST(MacroRecorder, TypingAWithPausesGivesPressPauseRelease) {
  MacroKey macro = CreateMacroKey(u"Burst");
  MacroRecorder recorder;
  recorder.Start(macro, true);
  EXPECT_EQ(recorder.Feed(macro, Press(kA, 1000)), RecordOutcome::kAppended);
  EXPECT_EQ(recorder.Feed(macro, Release(kA, 1120)), RecordOutcome::kAppended);
  // Spelled out as raw words: the press, then a code-3 pause word holding 1120 - 1000 = 120 (0x78)
  // in its last byte, then the key again with 0x80 in its second byte for the release.
  EXPECT_EQ(Actions(macro), (std::vector<MacroAction>{MakeAction(0x41, 0x00, 0, 0), MakeAction(0x03, 0x00, 0x00, 0x78),
                                                      MakeAction(0x41, 0x80, 0, 0)}));
  // The pause is an action but not a command, so three actions count as two commands.
  EXPECT_EQ(macro.commandCount, 2);
}

TEST(MacroRecorder, TypingAWithoutPausesGivesTwoActions) {
  MacroKey macro = CreateMacroKey(u"Burst");
  MacroRecorder recorder;
  recorder.Start(macro, false);
  recorder.Feed(macro, Press(kA, 1000));
  recorder.Feed(macro, Release(kA, 1120));
  EXPECT_EQ(Actions(macro), (std::vector<MacroAction>{MakePress(kA), MakeRelease(kA)}));
  EXPECT_EQ(macro.commandCount, 2);
}

TEST(MacroRecorder, HeldKeyGivesOnePressAndNonKeysAreIgnored) {
  MacroKey macro = CreateMacroKey(u"Hold");
  MacroRecorder recorder;
  recorder.Start(macro, true);
  recorder.Feed(macro, Press(kA, 1000));
  // Repeats of a key that is already held arrive every 33 ms and add nothing.
  for (std::uint32_t stamp = 1500; stamp < 2000; stamp += 33) {
    EXPECT_EQ(recorder.Feed(macro, Press(kA, stamp)), RecordOutcome::kIgnored);
  }
  // Codes 0 to 7 are not taken as keys, so they are ignored too.
  for (std::uint8_t notAKey = 0; notAKey < 8; ++notAKey) {
    EXPECT_EQ(recorder.Feed(macro, Press(notAKey, 2000)), RecordOutcome::kIgnored);
  }
  recorder.Feed(macro, Release(kA, 2100));
  // The pause runs from the first press, not from a repeat.
  EXPECT_EQ(Actions(macro), (std::vector<MacroAction>{MakePress(kA), MakePause(1100), MakeRelease(kA)}));
  EXPECT_EQ(macro.commandCount, 2);
}

TEST(MacroRecorder, PausesAreClampedAndWrapWithTheStamp) {
  EXPECT_EQ(RecordedPause(1000, 1120), 120u);
  // The measured 8000 is clamped to 4095, the largest pause a word holds (0x0FFF in its last two
  // bytes, as the next line shows).
  EXPECT_EQ(RecordedPause(1000, 9000), 4095u);
  EXPECT_EQ(MakePause(RecordedPause(0, 5000)), MakeAction(0x03, 0x00, 0x0F, 0xFF));
  EXPECT_EQ(RecordedPause(0x7FFFFFF0, 0x10), 0x20u);  // 31-bit stamps wrap: 0x10 + 2^31 - 0x7FFFFFF0
}

TEST(MacroRecorder, The169thEventStopsRecordingAndIsNotStored) {
  MacroKey macro = CreateMacroKey(u"Long");
  MacroRecorder recorder;
  recorder.Start(macro, true);
  std::uint32_t stamp = 100;
  // The strokes alternate B and A, and kMaxMacroEvents / 2 strokes of two events fill the event
  // limit exactly; each stamp is 10 later than the last, so every pause is 10.
  for (unsigned stroke = 0; stroke < kMaxMacroEvents / 2; ++stroke) {
    ASSERT_EQ(recorder.Feed(macro, Press(stroke % 2 ? kA : kB, stamp += 10)), RecordOutcome::kAppended);
    ASSERT_EQ(recorder.Feed(macro, Release(stroke % 2 ? kA : kB, stamp += 10)), RecordOutcome::kAppended);
  }
  EXPECT_EQ(macro.commandCount, 168);
  EXPECT_EQ(macro.actionCount, 335u);  // 168 events and a pause before each but the first
  // The next event is refused whole: recording stops, nothing is appended, and the word after the
  // last action stays zero.
  EXPECT_EQ(recorder.Feed(macro, Press(kA, stamp += 10)), RecordOutcome::kLimitReached);
  EXPECT_EQ(kRecordingLimitEntry, 235);
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_EQ(macro.actionCount, 335u);
  EXPECT_EQ(macro.actions[335], 0u);
  // Once recording has stopped, a further event is reported as not recording rather than as over
  // the limit.
  EXPECT_EQ(recorder.Feed(macro, Release(kA, stamp += 10)), RecordOutcome::kNotRecording);
}

TEST(MacroRecorder, StartEmptiesTheMacroAndAPauseNeedsAnEarlierEvent) {
  MacroKey macro = CreateMacroKey(u"Old");
  // Fifty actions of an earlier take, which Start must clear.
  for (int i = 0; i < 50; ++i) InsertAction(macro, macro.actionCount, MakePress(kA));
  macro.commandCount = 50;
  MacroRecorder recorder;
  recorder.Start(macro, true);
  EXPECT_EQ(macro.actionCount, 0u);
  EXPECT_EQ(macro.commandCount, 0);
  // Start zeroes the words past the new count, not just the counters.
  EXPECT_EQ(macro.actions[49], 0u);
  // A click inserted by hand before the first key: still no pause before that key, whose stamp has
  // nothing to be measured from.
  InsertStroke(macro, 0, 0xE0);
  recorder.Feed(macro, Press(kB, 5000));
  // The hand-inserted stroke is a press, a pause of 50 and a release, and the recorded B follows
  // it with no pause; the three commands are the stroke's two events and B.
  EXPECT_EQ(Actions(macro), (std::vector<MacroAction>{MakePress(0xE0), MakePause(50), MakeRelease(0xE0), MakePress(kB)}));
  EXPECT_EQ(macro.commandCount, 3);
}

TEST(MacroRecorder, AFullActionArrayStopsRecordingWithoutCuttingAnEvent) {
  MacroKey macro = CreateMacroKey(u"Full");
  MacroRecorder recorder;
  recorder.Start(macro, true);
  // Recording starts with one press, and the loop below then fills the array with pauses without
  // going through the recorder.
  recorder.Feed(macro, Press(kA, 10));
  while (macro.actionCount < kMaxMacroActions - 1) InsertAction(macro, macro.actionCount, MakePause(5));
  // One free entry, but a pause and a key need two.
  EXPECT_EQ(recorder.Feed(macro, Release(kA, 20)), RecordOutcome::kLimitReached);
  EXPECT_EQ(macro.actionCount, kMaxMacroActions - 1);
}

TEST(MacroMouseFit, CountsEventsAgainstThe125TheMouseHolds) {
  struct Case {
    int events;
    bool pauses;
    bool fits;
  };
  // Pauses never count against the 125, so 125 events with 124 pauses between them fit while 126
  // without pauses do not; 168 events cut 168 - 125 = 43.
  for (const Case& c : {Case{0, false, true}, Case{125, true, true}, Case{126, false, false}, Case{168, true, false}}) {
    MacroKey macro = CreateMacroKey(u"M");
    for (int i = 0; i < c.events; ++i) {
      if (c.pauses && i > 0) InsertAction(macro, macro.actionCount, MakePause(10));
      InsertAction(macro, macro.actionCount, i % 2 ? MakeRelease(kA) : MakePress(kA));
    }
    const MouseMacroFit fit = MacroMouseFit(macro);
    EXPECT_EQ(fit.events, static_cast<std::size_t>(c.events)) << c.events;
    EXPECT_EQ(fit.capacity, 125u);
    EXPECT_EQ(fit.fits, c.fits) << c.events;
    EXPECT_EQ(fit.CutEvents(), c.fits ? 0u : static_cast<std::size_t>(c.events) - 125u);
  }
  // Only code 3 is a pause when sent: a word with another code below 8 is an event.
  MacroKey odd = CreateMacroKey(u"Odd");
  InsertAction(odd, 0, MakeAction(0x00, 0, 0, 5));
  InsertAction(odd, 1, MakePause(5));
  EXPECT_EQ(MacroMouseFit(odd).events, 1u);
}

TEST(KeyHookMessage, PacksKeyReleaseBitAndStamp) {
  const KeyHookEvent release{0xA1, true, 0x12345678};
  EXPECT_EQ(KeyEventWParam(release), 0xA1u);
  // A release sets the top bit over the stamp, so 0x12345678 | 0x80000000 = 0x92345678; the key
  // alone goes into the first parameter.
  EXPECT_EQ(KeyEventLParam(release), 0x92345678u);
  // Read back from the message value 0x1A1 together with that parameter, the same event results.
  EXPECT_EQ(KeyEventFromMessage(0x1A1, 0x92345678u), release);
  EXPECT_EQ(KeyEventLParam({0x41, false, 0xFFFFFFFF}), 0x7FFFFFFFu);  // the stamp keeps 31 bits
}

}  // namespace
}  // namespace pelrin
