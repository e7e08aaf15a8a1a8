// The assignment menu's items and values, storing a choice, the left-button rule and the dialog results.
#include <gtest/gtest.h>

#include <vector>

#include "app/assignment/assignment_logic.h"
#include "macros/macro_key.h"
#include "settings/profile_defaults.h"

namespace pelrin::app {
namespace {

struct Expected {
  int entry;
  AssignmentValue value;
};

// Builds a table whose entry n reads "E" followed by n's decimal digits, so entry 36 is "E36"; a
// test can then tell from a name alone which entry it came from. The digits of std::to_string are
// ASCII, so each one is widened to char16_t on its own.
LanguageTable NumberedLanguage() {
  LanguageTable table;
  for (int n = 0; n < kLanguageEntryCount; ++n) {
    std::u16string text = u"E";
    for (const char c : std::to_string(n)) text += static_cast<char16_t>(c);
    table.Set(n, text);
  }
  return table;
}

// The rows follow menu order, not entry order: entry 36 comes before 34. Only rows that open
// neither a submenu nor a dialog have their value compared, since the others get their value from
// the submenu or dialog.
TEST(AssignmentMenu, HoldsTheSixteenItemsInOrder) {
  struct Item {
    int entry;
    AssignmentValue value;
    Submenu submenu;
    AssignmentDialog dialog;
  };
  using S = Submenu;
  using D = AssignmentDialog;
  const Item expected[] = {
      {20, {0x10, 0x01, 0x00}, S::kNone, D::kNone},
      {21, {0x10, 0x02, 0x00}, S::kNone, D::kNone},
      {22, {0x10, 0x04, 0x00}, S::kNone, D::kNone},
      {23, {0x10, 0x10, 0x00}, S::kNone, D::kNone},
      {24, {0x10, 0x08, 0x00}, S::kNone, D::kNone},
      {25, {}, S::kDpi, D::kNone},
      {26, {}, S::kNone, D::kFireKey},
      {27, {0x30, 0x32, 0x03}, S::kNone, D::kNone},
      {28, {}, S::kNone, D::kMacroSelect},
      {29, {}, S::kNone, D::kKeyCombination},
      {30, {}, S::kMultimedia, D::kNone},
      {31, {}, S::kOffice, D::kNone},
      {32, {}, S::kWindowManagement, D::kNone},
      {33, {0x60, 0x04, 0x00}, S::kNone, D::kNone},
      {36, {}, S::kDpiLock, D::kNone},
      {34, {0x00, 0x00, 0x00}, S::kNone, D::kNone},
  };
  const auto menu = AssignmentMenuItems();
  // ASSERT, not EXPECT: on a size mismatch the loop below would index past the shorter array.
  ASSERT_EQ(menu.size(), std::size(expected));
  for (std::size_t i = 0; i < menu.size(); ++i) {
    // Rows are traced from 1, the same 1-based menu item numbers the other tests use (item 6 opens
    // the DPI submenu).
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(menu[i].entry, expected[i].entry);
    EXPECT_EQ(menu[i].submenu, expected[i].submenu);
    EXPECT_EQ(menu[i].dialog, expected[i].dialog);
    if (expected[i].submenu == S::kNone && expected[i].dialog == D::kNone) {
      EXPECT_EQ(menu[i].value, expected[i].value);
    }
  }
}

// For each submenu, every item's entry, its three value bytes and the name it gets when chosen are
// checked.
TEST(AssignmentMenu, EverySubmenuItemHasItsEntryAndValue) {
  const std::pair<Submenu, std::vector<Expected>> tables[] = {
      {Submenu::kDpi, {{40, {0x40, 0x02, 0x00}}, {41, {0x40, 0x03, 0x00}}, {42, {0x40, 0x01, 0x00}}}},
      {Submenu::kMultimedia,
       {{45, {0x80, 0x83, 0x01}}, {46, {0x80, 0xB6, 0x00}}, {47, {0x80, 0xB5, 0x00}}, {48, {0x80, 0xB7, 0x00}},
        {49, {0x80, 0xCD, 0x00}}, {50, {0x80, 0xE2, 0x00}}, {51, {0x80, 0xE9, 0x00}}, {52, {0x80, 0xEA, 0x00}},
        {53, {0x80, 0x8A, 0x01}}, {54, {0x80, 0x92, 0x01}}}},
      {Submenu::kOffice,
       {{60, {0x70, 0x01, 0x06}}, {61, {0x70, 0x01, 0x19}}, {62, {0x70, 0x01, 0x1B}}, {63, {0x70, 0x01, 0x04}},
        {64, {0x70, 0x01, 0x11}}, {65, {0x70, 0x01, 0x16}}, {66, {0x70, 0x01, 0x13}}, {67, {0x70, 0x08, 0x08}},
        {68, {0x70, 0x01, 0x1D}}}},
      {Submenu::kWindowManagement,
       {{75, {0x80, 0x94, 0x01}}, {76, {0x70, 0x04, 0x3D}}, {77, {0x70, 0x08, 0x07}}, {78, {0x70, 0x08, 0x15}},
        {79, {0x70, 0x08, 0x51}}, {80, {0x70, 0x08, 0x52}}}},
  };
  const LanguageTable language = NumberedLanguage();
  for (const auto& [submenu, expected] : tables) {
    const auto items = SubmenuItems(submenu);
    ASSERT_EQ(items.size(), expected.size()) << static_cast<int>(submenu);
    for (std::size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "submenu " << static_cast<int>(submenu) << " item " << i + 1);
      EXPECT_EQ(items[i].entry, expected[i].entry);
      EXPECT_EQ(items[i].value, expected[i].value);
      // With the numbered table the name must be exactly the entry's text, e.g. "E45", so these
      // submenus add no prefix (unlike the DPI lock submenu below).
      EXPECT_EQ(SubmenuItemName(submenu, items[i], language), language.Entry(expected[i].entry));
    }
  }
}

// DPI lock items show plain step numbers rather than language entries. Byte 1 of the value counts
// from 1 for 200 up to 11 for 1200, and the name is entry 36's text, a hyphen and the step, e.g.
// "E36-200".
TEST(AssignmentMenu, DpiLockItemsAreTheStepsWithEntry36InTheirName) {
  const char16_t* texts[] = {u"200", u"300", u"400", u"500", u"600", u"700", u"800", u"900", u"1000", u"1100", u"1200"};
  const LanguageTable language = NumberedLanguage();
  const auto items = SubmenuItems(Submenu::kDpiLock);
  ASSERT_EQ(items.size(), 11u);
  for (std::size_t n = 1; n <= items.size(); ++n) {
    SCOPED_TRACE(n);
    const SubmenuItem& item = items[n - 1];
    EXPECT_EQ(SubmenuItemText(item, language), texts[n - 1]);
    EXPECT_EQ(item.value, (AssignmentValue{0x50, static_cast<std::uint8_t>(n), 0x00}));
    EXPECT_EQ(SubmenuItemName(Submenu::kDpiLock, item, language), std::u16string(u"E36-") + texts[n - 1]);
  }
}

// Each row ties a submenu to its 1-based position in the main menu, its hover, result and close
// messages, and its popup kind.
TEST(AssignmentMenu, SubmenusTalkWithTheirOwnMessagesAndKinds) {
  struct Row {
    Submenu submenu;
    int menuItem;
    unsigned hover, result, close;
    int kind;
  };
  const Row rows[] = {
      {Submenu::kDpi, 6, 1040, 1041, 1042, 2},
      {Submenu::kMultimedia, 11, 1043, 1044, 1045, 3},
      {Submenu::kOffice, 12, 1160, 1161, 1162, 12},
      {Submenu::kWindowManagement, 13, 1157, 1158, 1159, 11},
      {Submenu::kDpiLock, 15, 1154, 1155, 1156, 10},
  };
  for (const Row& row : rows) {
    const SubmenuTraits& traits = TraitsOf(row.submenu);
    SCOPED_TRACE(row.menuItem);
    EXPECT_EQ(traits.menuItem, row.menuItem);
    // Cross-checks that the main menu item at that position really opens this submenu.
    EXPECT_EQ(AssignmentMenuItems()[static_cast<std::size_t>(row.menuItem - 1)].submenu, row.submenu);
    EXPECT_EQ(traits.hoverMessage, row.hover);
    EXPECT_EQ(traits.resultMessage, row.result);
    EXPECT_EQ(traits.closeMessage, row.close);
    EXPECT_EQ(traits.popupKind, row.kind);
  }
}

TEST(AssignmentMenu, OpensBesideTheComboAndMovesUpNearTheBottomOfTheScreen) {
  // Combo at left 82, bottom 102 of a window whose client top is at screen y 100; the menu is 354 high.
  const MenuPlacement free = PlaceAssignmentMenu(82, 102, 100, 1080, 354, 1.0F);
  // At scale 1 the menu sits 161 right of the combo's left and 20 above its bottom; at scale 2
  // both offsets double to 322 and 40.
  EXPECT_EQ(free.left, 82 + 161);
  EXPECT_EQ(free.top, 102 - 20);
  const MenuPlacement scaled = PlaceAssignmentMenu(164, 204, 0, 2160, 708, 2.0F);
  EXPECT_EQ(scaled.left, 164 + 322);
  EXPECT_EQ(scaled.top, 204 - 40);
  // Lower down the whole menu moves up to end at the screen's bottom.
  const MenuPlacement low = PlaceAssignmentMenu(82, 600, 500, 1080, 354, 1.0F);
  // The top is in client coordinates, as free.top = 82 shows: 226 + client top 500 + height 354 =
  // 1080, the screen's bottom.
  EXPECT_EQ(low.top, 1080 - 500 - 354);
}

// A macro value stores the name, the value, the macro's index (7) and a copy of the macro itself.
TEST(StoreAssignment, SetsNameAndValueAndKeepsOrEmptiesTheMacroCopy) {
  ProfileRecord record = DefaultProfileRecord(0, 0x3325, LanguageTable{});
  MacroKey macro = CreateMacroKey(u"Combo");
  macro.index = 7;
  // One stroke makes the copy non-empty, so the later check that it is emptied proves something.
  ASSERT_TRUE(InsertStroke(macro, 0, 0x41).outcome == ActionEditOutcome::kDone);
  StoreAssignment(record, 2, u"Macro-Combo", kMacroValue, &macro);
  EXPECT_EQ(record.keyAssignments[2].name, u"Macro-Combo");
  EXPECT_EQ(record.keyAssignments[2].value, kMacroValue);
  EXPECT_EQ(record.keyAssignments[2].macroIndex, 7u);
  EXPECT_EQ(record.keyAssignments[2].macro, macro);

  // A function that is no macro empties the copy but keeps the index.
  StoreAssignment(record, 2, u"Mute", {0x80, 0xE2, 0x00});
  EXPECT_EQ(record.keyAssignments[2].macro.actionCount, 0u);
  EXPECT_EQ(record.keyAssignments[2].macroIndex, 7u);

  const ProfileRecord before = record;
  // Only slots 0 to 5 exist, so slot 6 leaves the record as it was.
  StoreAssignment(record, 6, u"Nothing", kDisabledValue);
  EXPECT_EQ(record, before) << "no seventh slot";
  // Combo ids 2013 to 2018 map to slots 0 to 5; 2012 and 2019 give no slot.
  EXPECT_EQ(SlotOfCombo(2013), 0u);
  EXPECT_EQ(SlotOfCombo(2018), 5u);
  EXPECT_FALSE(SlotOfCombo(2019)) << "the hidden combos store nothing";
  EXPECT_FALSE(SlotOfCombo(2012));
}

// The rule returns true while some slot still holds a left-button value, matched on the first two
// bytes only. It returns false after it has put the left button back, with entry 20's text, into
// the slot just changed (here slot 3). Slot 0 keeps "Mute" throughout.
TEST(LeftButtonRule, PutsTheLeftButtonBackOnlyWhenNoSlotKeepsIt) {
  const LanguageTable language = NumberedLanguage();
  ProfileRecord record = DefaultProfileRecord(0, 0x3325, LanguageTable{});
  // A second slot with button 1 is allowed, and byte 2 is not looked at.
  StoreAssignment(record, 3, u"L", {0x10, 0x01, 0x00});
  StoreAssignment(record, 0, u"Mute", {0x80, 0xE2, 0x00});
  EXPECT_TRUE(ApplyLeftButtonRule(record, 0, language));
  StoreAssignment(record, 3, u"L2", {0x10, 0x01, 0x07});
  EXPECT_TRUE(ApplyLeftButtonRule(record, 3, language));
  EXPECT_EQ(record.keyAssignments[0].name, u"Mute");

  StoreAssignment(record, 3, u"DPI Lock-200", {0x50, 0x01, 0x00});
  EXPECT_FALSE(ApplyLeftButtonRule(record, 3, language));
  EXPECT_EQ(record.keyAssignments[3].name, u"E20");
  EXPECT_EQ(record.keyAssignments[3].value, kLeftButtonValue);
}

// The cases show byte 1 built from Ctrl 0x01, Shift 0x02, Alt 0x04 and Win 0x08, e.g. Ctrl+Shift
// gives 0x03, and byte 2 is the key's usage. Names join in the order Ctrl, Shift, Alt, Win, then
// the key.
TEST(ShortcutChoice, JoinsTheModifiersInOrderAndDropsTheFinalPlus) {
  struct Case {
    const char16_t* key;
    std::uint8_t usage;
    ShortcutModifiers modifiers;
    std::optional<std::u16string> name;
    AssignmentValue value;
  };
  const Case cases[] = {
      {u"A", 0x04, {.ctrl = true, .shift = true}, u"Ctrl+Shift+A", {0x70, 0x03, 0x04}},
      {u"F4", 0x3D, {.alt = true}, u"Alt+F4", {0x70, 0x04, 0x3D}},
      {u"", 0, {.ctrl = true, .alt = true}, u"Ctrl+Alt", {0x70, 0x05, 0x00}},
      {u"Space", 0x2C, {.ctrl = true, .shift = true, .alt = true, .win = true}, u"Ctrl+Shift+Alt+Win+Space",
       {0x70, 0x0F, 0x2C}},
      {u"Z", 0x1D, {}, u"Z", {0x70, 0x00, 0x1D}},
      {u"", 0, {}, std::nullopt, {}},  // nothing caught, nothing ticked: nothing is sent
  };
  for (const Case& c : cases) {
    const auto choice = ShortcutChoice(c.key, c.usage, c.modifiers);
    ASSERT_EQ(choice.has_value(), c.name.has_value());
    if (!choice) continue;
    EXPECT_EQ(choice->name, *c.name);
    EXPECT_EQ(choice->value, c.value);
  }
  // These key codes must count as modifiers and the five after them must not.
  for (const int key : {91, 92, 160, 161, 162, 163, 164, 165}) EXPECT_TRUE(IsModifierKey(static_cast<std::uint8_t>(key)));
  for (const int key : {16, 17, 18, 65, 93}) EXPECT_FALSE(IsModifierKey(static_cast<std::uint8_t>(key)));
}

// The first field is refused with entry 174 outside 5..255, the second with 176 outside 0..255. An
// accepted pair gives {0x30, first, second}. " 12abc" reads as 12 and "7x" as 7, and a value too
// large for any integer is refused, not wrapped. Entry 26's trailing '+' is dropped from the name.
TEST(FireKeyChoice, TakesFiveTo255AndZeroTo255Only) {
  LanguageTable language = NumberedLanguage();
  language.Set(26, u"Rapid Fire+");
  struct Case {
    const char16_t* first;
    const char16_t* second;
    int refusal;
    AssignmentValue value;
  };
  const Case cases[] = {
      {u"50", u"3", 0, {0x30, 0x32, 0x03}},
      {u"5", u"0", 0, {0x30, 0x05, 0x00}},
      {u"255", u"255", 0, {0x30, 0xFF, 0xFF}},
      {u"4", u"3", 174, {}},
      {u"", u"3", 174, {}},
      {u"256", u"3", 174, {}},
      {u"50", u"256", 176, {}},
      {u"50", u"-3", 176, {}},  // would reach the mouse as 253
      {u" 12abc", u"7x", 0, {0x30, 12, 7}},
      {u"99999999999999", u"0", 174, {}},
  };
  for (const Case& c : cases) {
    // Narrows each UTF-16 unit to a char for the trace; every case here is ASCII.
    SCOPED_TRACE(testing::Message() << std::string(c.first, c.first + std::char_traits<char16_t>::length(c.first)));
    const FireKeyOutcome outcome = FireKeyChoice(FireKeyFieldValue(c.first), FireKeyFieldValue(c.second), language);
    EXPECT_EQ(outcome.refusalEntry, c.refusal);
    ASSERT_EQ(outcome.choice.has_value(), c.refusal == 0);
    if (!outcome.choice) continue;
    EXPECT_EQ(outcome.choice->value, c.value);
    EXPECT_EQ(outcome.choice->name, u"Rapid Fire");
  }
}

// Each stroke adds two commands: 62 strokes make 124 and get no notice. Three more make 130, and
// the notice names 130, 125 and the last 5 (130 − 125). With its second argument true, the notice
// text still names 130.
TEST(MacroTooLongNotice, SaysHowManyEventsTheMouseCutsAndNothingForAMacroThatFits) {
  MacroKey macro = CreateMacroKey(u"Long");
  for (int stroke = 0; stroke < 62; ++stroke) ASSERT_EQ(InsertStroke(macro, macro.actionCount, 0x41).outcome, ActionEditOutcome::kDone);
  ASSERT_EQ(macro.commandCount, 124);
  EXPECT_TRUE(MacroTooLongNotice(macro, false).empty());
  for (int stroke = 0; stroke < 3; ++stroke) ASSERT_EQ(InsertStroke(macro, macro.actionCount, 0x41).outcome, ActionEditOutcome::kDone);
  const std::u16string english = MacroTooLongNotice(macro, false);
  EXPECT_NE(english.find(u"130"), std::u16string::npos);
  EXPECT_NE(english.find(u"125"), std::u16string::npos);
  EXPECT_NE(english.find(u"last 5"), std::u16string::npos);
  EXPECT_NE(MacroTooLongNotice(macro, true).find(u"130"), std::u16string::npos);
}

}  // namespace
}  // namespace pelrin::app
