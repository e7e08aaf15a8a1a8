// The profile rules without a window: the list rows, adding into the first free slot, deleting.
#include <gtest/gtest.h>

#include "app/profiles/profile_logic.h"
#include "settings/profile_defaults.h"

namespace pelrin::app {
namespace {

// The texts the models name their profiles from: none loaded.
const LanguageTable& NoTexts() {
  // A function-local static, so the table outlives every model built here; the models refer to it
  // through model.language for the whole run.
  static const LanguageTable table;
  return table;
}

// Builds a model whose show list starts with list, shows only its first count positions, holds the
// default record in every slot and has current selected.
SettingsModel ModelWith(std::initializer_list<int> list, int count, int current) {
  SettingsModel model = MakeSettingsModel("/nonexistent", NoTexts());
  std::size_t p = 0;
  for (const int slot : list) model.appSettings.SetProfileShowList(p++, slot);
  model.appSettings.SetProfileShowCount(count);
  for (int slot = 0; slot < kProfileCount; ++slot) {
    // Every slot is reset to its defaults, so each test starts from known records whatever the
    // model held.
    model.profiles[static_cast<std::size_t>(slot)] = DefaultProfileRecord(slot, model.sensorCode, *model.language);
  }
  // Selecting comes last, after the records it selects among are in place.
  SelectProfile(model, current);
  return model;
}

// Reads all kProfileCount positions, shown or not, so a test can see where a deleted slot was
// moved.
std::vector<int> ListOf(const AppSettings& settings) {
  std::vector<int> list;
  for (std::size_t p = 0; p < kProfileCount; ++p) list.push_back(settings.ProfileShowList(p));
  return list;
}

// With list {3, 0, 4, 1, 2} and count 3, row r stands for position r − 2: row 2 → slot 3, row 3 →
// slot 0, row 4 → slot 4, and row 5 (position 3) is past the count, so it stands for no slot.
TEST(ProfileList, RowsStandForTheShownListPositionsOnly) {
  const SettingsModel model = ModelWith({3, 0, 4, 1, 2}, 3, 0);
  EXPECT_FALSE(SlotOfListRow(model.appSettings, kProfileListHeaderRow));
  EXPECT_EQ(SlotOfListRow(model.appSettings, 2), 3);
  EXPECT_EQ(SlotOfListRow(model.appSettings, 3), 0);
  EXPECT_EQ(SlotOfListRow(model.appSettings, 4), 4);
  EXPECT_FALSE(SlotOfListRow(model.appSettings, 5)) << "beyond the count the row is empty";
  EXPECT_FALSE(SlotOfListRow(model.appSettings, kProfileListAddRow));
  EXPECT_FALSE(SlotOfListRow(model.appSettings, 99));
  // Three of five positions are shown, so the add row offers kAdd; with all five shown it reports
  // kAllSlotsUsed.
  EXPECT_EQ(AddRowAction(model.appSettings), ProfileAction::kAdd);
  EXPECT_EQ(AddRowAction(ModelWith({0, 1, 2, 3, 4}, 5, 0).appSettings), ProfileAction::kAllSlotsUsed);
}

// Deleting slot 1 from {0, 1, 2, 3, 4} with count 3 moves it to the last position and the rest
// move up: {0, 2, 3, 4, 1}, count 2. The first free slot is then at position 2, which is slot 3.
TEST(ProfileList, DeletingMovesTheSlotToTheEndAndAddingTakesTheFirstFreeOne) {
  SettingsModel model = ModelWith({0, 1, 2, 3, 4}, 3, 0);
  ASSERT_EQ(DeleteProfile(model, 1), DeleteOutcome::kDeleted);
  EXPECT_EQ(ListOf(model.appSettings), (std::vector<int>{0, 2, 3, 4, 1}));
  EXPECT_EQ(model.appSettings.ProfileShowCount(), 2);
  EXPECT_EQ(NextFreeSlot(model.appSettings), 3) << "slot 3, not the slot just deleted";
  // AddProfile returns the slot it used and grows the count by one.
  EXPECT_EQ(AddProfile(model, u"Games"), 3);
  EXPECT_EQ(model.appSettings.ProfileShowCount(), 3);
  EXPECT_EQ(model.currentSlot, 0) << "the new profile does not become current";
}

// Slot 1 is current and cannot go; slot 3 sits at position 3, past count 2, so it is not shown.
// Neither refusal touches the list or the count.
TEST(ProfileList, TheCurrentSlotAndSlotsNotShownStayWhereTheyAre) {
  SettingsModel model = ModelWith({0, 1, 2, 3, 4}, 2, 1);
  EXPECT_EQ(DeleteProfile(model, 1), DeleteOutcome::kCurrentSlot);
  EXPECT_EQ(DeleteProfile(model, 3), DeleteOutcome::kNotShown);
  EXPECT_EQ(ListOf(model.appSettings), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(model.appSettings.ProfileShowCount(), 2);
  // The only other shown slot goes; one slot always stays shown.
  EXPECT_EQ(DeleteProfile(model, 0), DeleteOutcome::kDeleted);
  EXPECT_EQ(model.appSettings.ProfileShowCount(), 1);
  // Slot 0 goes to the end and slot 1 moves to position 0, so the one shown slot is the current
  // one.
  EXPECT_EQ(ListOf(model.appSettings), (std::vector<int>{1, 2, 3, 4, 0}));
}

// Slot 2 holds values unlike the defaults; after the add, it must equal slot 0's default record
// with only the new name set, so nothing it held before survives.
TEST(ProfileList, AddingGivesEveryDefaultWhateverTheSlotHeld) {
  SettingsModel model = ModelWith({0, 1, 2, 3, 4}, 2, 0);
  ProfileRecord& old = model.profiles[2];
  old.PollingRateValue = {0, 0, 0};
  old.XYSetting.fill(1);
  old.DPIOffOnFlagValue = 0x01;
  ASSERT_EQ(AddProfile(model, u"Desk"), 2);
  ProfileRecord expected = DefaultProfileRecord(0, model.sensorCode, *model.language);
  expected.SetValue(kProfileName, u"Desk");
  EXPECT_EQ(model.profiles[2], expected);
}

// A refused add must leave both the count and every record untouched.
TEST(ProfileList, NothingIsAddedWhenAllFiveAreShown) {
  SettingsModel model = ModelWith({4, 3, 2, 1, 0}, 5, 0);
  const auto before = model.profiles;
  EXPECT_FALSE(NextFreeSlot(model.appSettings));
  EXPECT_FALSE(AddProfile(model, u"Sixth"));
  EXPECT_EQ(model.appSettings.ProfileShowCount(), 5);
  EXPECT_EQ(model.profiles, before);
}

// Tabs and the ideographic space U+3000 count as blank; spaces around a name are trimmed, spaces
// inside it are kept.
TEST(ProfileName, EmptyOrBlankNamesAreRefusedAndSpacesAroundDropped) {
  EXPECT_FALSE(AcceptedProfileName(u""));
  EXPECT_FALSE(AcceptedProfileName(u"   \t"));
  EXPECT_FALSE(AcceptedProfileName(u"\u3000"));
  EXPECT_EQ(AcceptedProfileName(u"  FPS 1 "), u"FPS 1");
  EXPECT_EQ(AcceptedProfileName(u"射击"), u"射击");
}

}  // namespace
}  // namespace pelrin::app
