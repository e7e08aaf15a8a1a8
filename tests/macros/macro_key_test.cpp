// Key tables, action words and the editing operations of a macro.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "macros/key_tables.h"
#include "macros/macro_key.h"

namespace pelrin {
namespace {

TEST(KeyTables, NamesAtTheEdgesOfEachRun) {
  const std::pair<int, std::u16string_view> cases[] = {
      {0, u"Undefined"}, {255, u"Undefined"}, {7, u"Undefined"},  {188, u","},       {220, u"\\"},
      {48, u"0"},        {57, u"9"},          {65, u"A"},         {90, u"Z"},        {96, u"Num0"},
      {105, u"Num9"},    {112, u"F1"},        {135, u"F24"},      {136, u"Undefined"}, {224, u"L Key"},
      {231, u"Mouse Wheel"}, {232, u"Undefined"}, {33, u"Page Up"}, {165, u"Alt_R"},
  };
  for (const auto& [key, name] : cases) EXPECT_EQ(KeyName(static_cast<std::uint8_t>(key)), name) << key;
}

// Every virtual key that has a device code, one row each (HID keyboard usage ids; 224 to 231 the modifiers,
// 240 to 247 the mouse events of macros). Every key not listed has none.
TEST(KeyTables, EveryMappedKeyAndNoOther) {
  const std::pair<int, int> mapped[] = {
      {8, 42},  // Backspace
      {9, 43},  // Tab
      {13, 40},  // Enter
      {14, 88},  // (unassigned) keypad Enter
      {19, 72},  // Pause
      {20, 57},  // CapsLock
      {27, 41},  // Esc
      {32, 44},  // Space
      {33, 75},  // Page Up
      {34, 78},  // Page Down
      {35, 77},  // End
      {36, 74},  // Home
      {37, 80},  // Left
      {38, 82},  // Up
      {39, 79},  // Right
      {40, 81},  // Down
      {44, 70},  // Print Screen
      {45, 73},  // Ins
      {46, 76},  // Del
      {48, 39},  // "0"
      {49, 30},  // "1"
      {50, 31},  // "2"
      {51, 32},  // "3"
      {52, 33},  // "4"
      {53, 34},  // "5"
      {54, 35},  // "6"
      {55, 36},  // "7"
      {56, 37},  // "8"
      {57, 38},  // "9"
      {59, 41},  // (unassigned) Escape
      {65, 4},  // "A"
      {66, 5},  // "B"
      {67, 6},  // "C"
      {68, 7},  // "D"
      {69, 8},  // "E"
      {70, 9},  // "F"
      {71, 10},  // "G"
      {72, 11},  // "H"
      {73, 12},  // "I"
      {74, 13},  // "J"
      {75, 14},  // "K"
      {76, 15},  // "L"
      {77, 16},  // "M"
      {78, 17},  // "N"
      {79, 18},  // "O"
      {80, 19},  // "P"
      {81, 20},  // "Q"
      {82, 21},  // "R"
      {83, 22},  // "S"
      {84, 23},  // "T"
      {85, 24},  // "U"
      {86, 25},  // "V"
      {87, 26},  // "W"
      {88, 27},  // "X"
      {89, 28},  // "Y"
      {90, 29},  // "Z"
      {91, 227},  // Win_L
      {92, 231},  // Win_R
      {93, 101},  // App
      {95, 130},  // Sleep
      {96, 98},  // Num0
      {97, 89},  // Num1
      {98, 90},  // Num2
      {99, 91},  // Num3
      {100, 92},  // Num4
      {101, 93},  // Num5
      {102, 94},  // Num6
      {103, 95},  // Num7
      {104, 96},  // Num8
      {105, 97},  // Num9
      {106, 85},  // Multiply
      {107, 87},  // Add
      {109, 86},  // Subtract
      {110, 99},  // Decimal
      {111, 84},  // Divide
      {112, 58},  // F1
      {113, 59},  // F2
      {114, 60},  // F3
      {115, 61},  // F4
      {116, 62},  // F5
      {117, 63},  // F6
      {118, 64},  // F7
      {119, 65},  // F8
      {120, 66},  // F9
      {121, 67},  // F10
      {122, 68},  // F11
      {123, 69},  // F12
      {144, 83},  // Num Lock
      {145, 71},  // Scroll Lock
      {160, 225},  // Shift_L
      {161, 229},  // Shift_R
      {162, 224},  // Ctrl_L
      {163, 228},  // Ctrl_R
      {164, 226},  // Alt_L
      {165, 230},  // Alt_R
      {186, 51},  // ";"
      {187, 46},  // "="
      {188, 54},  // ","
      {189, 45},  // "-"
      {190, 55},  // "."
      {191, 56},  // "/"
      {192, 53},  // "~"
      {219, 47},  // "["
      {220, 49},  // "\\"
      {221, 48},  // "]"
      {222, 52},  // "'"
      {224, 240},  // L Key
      {225, 241},  // R Key
      {226, 242},  // M Key
      {227, 243},  // K4
      {228, 244},  // K5
      {229, 245},  // Mouse X
      {230, 246},  // Mouse Y
      {231, 247},  // Mouse Wheel
      {240, 129},  // international 1
      {241, 131},  // international 2
      {242, 50},  // international 3
      {243, 100},  // international 4
      {244, 133},  // international 5
      {245, 135},  // international 6
      {246, 136},  // international 7
      {247, 137},  // international 8
      {248, 138},  // international 9
      {249, 139},  // international 10
      {250, 144},  // international 11
      {251, 145},  // international 12
  };
  std::array<int, kVirtualKeyCount> expected{};
  for (const auto& [key, code] : mapped) {
    ASSERT_EQ(expected[static_cast<std::size_t>(key)], 0) << "key listed twice: " << key;
    expected[static_cast<std::size_t>(key)] = code;
  }
  for (int key = 0; key < static_cast<int>(kVirtualKeyCount); ++key) {
    EXPECT_EQ(DeviceCode(static_cast<std::uint8_t>(key)), expected[static_cast<std::size_t>(key)])
        << "virtual key " << key;
  }
}

TEST(MacroAction, PauseWordIsBigEndianMilliseconds) {
  EXPECT_EQ(MakePause(100), MakeAction(0x03, 0x00, 0x00, 0x64));
  EXPECT_EQ(MakePause(50), MakeAction(0x03, 0x00, 0x00, 0x32));
  EXPECT_EQ(MakePause(kMaxEnteredPauseMs), MakeAction(0x03, 0xE9, 0x75, 0xA0));
  EXPECT_EQ(PauseMilliseconds(MakePause(kMaxEnteredPauseMs)), kMaxEnteredPauseMs);
}

TEST(MacroAction, DisplayTexts) {
  const std::pair<MacroAction, std::u16string> cases[] = {
      {MakePause(100), u"100ms"},
      {MakeAction(0x00, 0x00, 0x01, 0x00), u"256ms"},  // any code below 8 shows as a pause
      {MakeAction(0xE5, 0, 0, 0xFB), u"Move Left 5"},
      {MakeAction(0xE6, 0, 0, 0xFB), u"Move Up 5"},
      {MakeAction(0xE6, 0, 0, 0x05), u"Move Down 5"},
      {MakeAction(0xE5, 0, 0, 0x80), u"Move Left 128"},
      {MakeAction(0xE7, 0, 0, 0xFF), u"Wheel Up 1"},
      {MakeAction(0xE7, 0, 0, 0x02), u"Wheel Down 2"},
      {MakeRelease(0xE0), u"L Key"},
      {MakePress(0x41), u"A"},
      {MakePress(0xF0), u"Undefined"},
  };
  for (const auto& [action, text] : cases) EXPECT_EQ(ActionDisplayText(action), text) << std::hex << action;
  EXPECT_EQ(ActionIconOf(MakePause(5)), ActionIcon::kPause);
  EXPECT_EQ(ActionIconOf(MakeRelease(0x41)), ActionIcon::kRelease);
  EXPECT_EQ(ActionIconOf(MakePress(0x41)), ActionIcon::kPress);
}

MacroKey MacroWith(std::initializer_list<MacroAction> actions) {
  MacroKey macro = CreateMacroKey(u"m");
  for (MacroAction a : actions) InsertAction(macro, macro.actionCount, a);
  return macro;
}

TEST(MacroKeyEditing, InsertPositionsAndLimit) {
  MacroKey macro = MacroWith({1, 2, 3});
  ASSERT_TRUE(InsertAction(macro, 5, 9));  // beyond the end appends
  ASSERT_TRUE(InsertAction(macro, 0, 8));
  ASSERT_TRUE(InsertAction(macro, 2, 7));
  EXPECT_EQ(macro.actionCount, 6u);
  EXPECT_EQ((std::vector<MacroAction>(macro.actions.begin(), macro.actions.begin() + 7)),
            (std::vector<MacroAction>{8, 1, 7, 2, 3, 9, 0}));

  MacroKey full = CreateMacroKey(u"full");
  for (std::size_t i = 0; i < kMaxMacroActions; ++i) ASSERT_TRUE(InsertAction(full, 0, static_cast<MacroAction>(i + 1)));
  const MacroKey before = full;
  EXPECT_FALSE(InsertAction(full, 0, 0xAA));
  EXPECT_EQ(full, before);
}

TEST(MacroKeyEditing, RemoveShiftsDownAndClearsTheTail) {
  MacroKey macro = MacroWith({1, 2, 3});
  EXPECT_FALSE(RemoveAction(macro, 3));
  ASSERT_TRUE(RemoveAction(macro, 0));
  EXPECT_EQ(macro.actionCount, 2u);
  EXPECT_EQ(macro.actions[0], 2u);
  EXPECT_EQ(macro.actions[1], 3u);
  EXPECT_EQ(macro.actions[2], 0u);

  MacroKey single = MacroWith({5});
  ASSERT_TRUE(RemoveAction(single, 0));
  EXPECT_EQ(single, CreateMacroKey(u"m"));  // count 0, all 336 entries 0

  MacroKey fullMacro = CreateMacroKey(u"f");
  fullMacro.actionCount = kMaxMacroActions;
  fullMacro.actions.fill(7);
  ASSERT_TRUE(RemoveAction(fullMacro, 0));
  EXPECT_EQ(fullMacro.actions.back(), 0u);

  MacroKey corrupt = CreateMacroKey(u"c");
  corrupt.actionCount = 1000;  // never walked past the array
  EXPECT_FALSE(RemoveAction(corrupt, 500));
  EXPECT_FALSE(InsertAction(corrupt, 0, 1));
}

TEST(MacroKeyEditing, SetActionKeepsTheCount) {
  MacroKey macro = MacroWith({1});
  EXPECT_TRUE(SetAction(macro, 335, 4));
  EXPECT_FALSE(SetAction(macro, 336, 4));
  EXPECT_EQ(macro.actionCount, 1u);
  EXPECT_EQ(macro.actions[335], 4u);
}

TEST(MacroKeyEditing, CopyTakesTheCountedActionsAndClearsTheRest) {
  MacroKey longer = MacroWith({1, 2, 3, 4});
  MacroKey source = MacroWith({9});
  source.name = u"src";
  source.index = 42;
  source.loopType = 4;
  source.loopCount = 7;
  source.commandCount = 1;
  source.actions[100] = 0xDEAD;  // beyond the count: not copied
  CopyMacroKey(longer, source);
  MacroKey expected = source;
  expected.actions[100] = 0;
  EXPECT_EQ(longer, expected);
}

TEST(MacroKeyEditing, InsertStrokeLimitsAndPlacement) {
  MacroKey empty = CreateMacroKey(u"m");
  ActionEditResult result = InsertStroke(empty, 0, 0xE0);
  EXPECT_EQ(result.outcome, ActionEditOutcome::kDone);
  EXPECT_EQ(result.selected, 2);
  EXPECT_EQ(empty, [] {
    MacroKey m = MacroWith({MakeAction(0xE0, 0, 0, 0), MakeAction(0x03, 0, 0, 0x32), MakeAction(0xE0, 0x80, 0, 0)});
    m.commandCount = 2;
    return m;
  }());

  MacroKey two = MacroWith({MakePress(0x41), MakeRelease(0x41)});
  result = InsertStroke(two, 1, 0xE1);  // after action 0 is selected: positions 1 to 3
  EXPECT_EQ(result.selected, 3);
  EXPECT_EQ(two.actions[1], MakePress(0xE1));
  EXPECT_EQ(two.actions[4], MakeRelease(0x41));

  MacroKey at166 = CreateMacroKey(u"m");
  at166.commandCount = 166;
  EXPECT_EQ(InsertStroke(at166, 0, 0xE0).outcome, ActionEditOutcome::kDone);
  EXPECT_EQ(at166.commandCount, 168);
  MacroKey at167 = CreateMacroKey(u"m");
  at167.commandCount = 167;
  EXPECT_EQ(InsertStroke(at167, 0, 0xE0).outcome, ActionEditOutcome::kTooManyEvents);
  EXPECT_EQ(LanguageEntryFor(ActionEditOutcome::kTooManyEvents), 237);
  EXPECT_EQ(at167.actionCount, 0u);

  MacroKey nearlyFull = CreateMacroKey(u"m");
  nearlyFull.actionCount = kMaxMacroActions - 2;
  const MacroKey before = nearlyFull;
  EXPECT_EQ(InsertStroke(nearlyFull, 0, 0x41).outcome, ActionEditOutcome::kNoRoom);
  EXPECT_EQ(nearlyFull, before);
}

TEST(MacroKeyEditing, DeleteActionAdjustsEventsAndSelection) {
  MacroKey macro = CreateMacroKey(u"m");
  InsertStroke(macro, 0, 0x41);  // press, pause, release: two events
  EXPECT_EQ(DeleteAction(macro, 1).selected, 1);  // a pause: events unchanged
  EXPECT_EQ(macro.commandCount, 2);
  EXPECT_EQ(DeleteAction(macro, 1).selected, 0);  // the last row: selection moves up
  EXPECT_EQ(macro.commandCount, 1);
  EXPECT_EQ(DeleteAction(macro, 0).selected, -1);  // now empty
  EXPECT_EQ(macro.commandCount, 0);
  EXPECT_EQ(DeleteAction(macro, 0).outcome, ActionEditOutcome::kNotEditable);
}

}  // namespace
}  // namespace pelrin
