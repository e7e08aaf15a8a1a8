// The page rules of the main window, without a window: stage switching, limits, value texts, placement.
#include <gtest/gtest.h>

#include <map>

#include "app/main_window/main_layout.h"
#include "app/main_window/page_logic.h"
#include "settings/profile_defaults.h"

namespace pelrin::app {
namespace {

struct StageCase {
  const char* name;
  std::uint8_t mask;
  int count;
  int k;
  bool nowOn;
  bool accepted;
  std::uint8_t wantMask;
  int wantCount;
  int wantActive;  // absolute stage after the switch
};

class StageSwitchTest : public testing::TestWithParam<StageCase> {};

TEST_P(StageSwitchTest, KeepsTheSamePhysicalStageActive) {
  const StageCase& c = GetParam();
  const StageSwitch result = SwitchStage(c.mask, c.count, c.k, c.nowOn);
  EXPECT_EQ(result.accepted, c.accepted);
  EXPECT_EQ(result.mask, c.wantMask);
  EXPECT_EQ(result.activeCount, c.wantCount);
  EXPECT_EQ(AbsoluteActiveStage(result.mask, result.activeCount), c.wantActive);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StageSwitchTest,
    testing::Values(
        // Stages 1 to 3 on, stage 2 active: a stage below the active one goes off and on again.
        StageCase{"below_off", 0x07, 1, 0, false, true, 0x06, 0, 1},
        StageCase{"below_on", 0x06, 0, 0, true, true, 0x07, 1, 1},
        // The active stage itself goes off: the next lower enabled stage takes over.
        StageCase{"active_off", 0x07, 1, 1, false, true, 0x05, 0, 0},
        // The only enabled stage cannot go off.
        StageCase{"last_stays", 0x04, 0, 2, false, false, 0x04, 0, 2},
        // The bottom stage active and switched off: the lowest remaining stage.
        StageCase{"bottom_active_off", 0x1F, 0, 0, false, true, 0x1E, 0, 1},
        // The top stage (5) active and switched off: stage 4.
        StageCase{"top_active_off", 0x1F, 4, 4, false, true, 0x0F, 3, 3},
        // A stage above the active one changes nothing about the active stage.
        StageCase{"above_on", 0x03, 1, 4, true, true, 0x13, 1, 1}),
    [](const testing::TestParamInfo<StageCase>& param) { return std::string(param.param.name); });

TEST(PageLimits, BrokenProfilesAreHeldToWhatTheWindowShows) {
  ProfileRecord record = DefaultProfileRecord(0, 0x3325, LanguageTable{});
  EXPECT_FALSE(LimitForDisplay(record));

  record.DPIOffOnFlagValue = 0;
  record.CurrentDPILevelValue = 7;
  record.Lighting1ModeValue[0] = 14;
  record.Lighting1Speed[9] = 9;
  record.Lighting1Brightness[9] = 200;
  EXPECT_TRUE(LimitForDisplay(record));
  EXPECT_EQ(record.DPIOffOnFlagValue, 0x01);
  EXPECT_EQ(record.CurrentDPILevelValue, 0);
  EXPECT_EQ(record.Lighting1ModeValue[0], 9);
  EXPECT_EQ(record.Lighting1Speed[9], 2);
  EXPECT_EQ(record.Lighting1Brightness[9], 3);

  record.DPIOffOnFlagValue = 0x15;  // three stages
  record.CurrentDPILevelValue = 5;
  LimitForDisplay(record);
  EXPECT_EQ(record.CurrentDPILevelValue, 2);
  EXPECT_EQ(AbsoluteActiveStage(record.DPIOffOnFlagValue, record.CurrentDPILevelValue), 4);
}

TEST(PageValues, ControlsShowTheStoredNumbersWithinTheirRanges) {
  EXPECT_EQ(DebouncePosition(13), 6);  // stored back as 12
  EXPECT_EQ(DebounceText(6), u"12ms");
  EXPECT_EQ(DebouncePosition(400), 15);
  EXPECT_EQ(DebouncePosition(-4), 0);
  EXPECT_EQ(LimitPosition(20, 11), 10);
  EXPECT_EQ(SleepMinutes(0), 3);
  EXPECT_EQ(SleepMinutes(99), 10);
  EXPECT_EQ(HeldXDpi(9), 6);
  EXPECT_EQ(HeldXDpi(4), 4);
  EXPECT_EQ(HeldXDpi(-1), 6);
  EXPECT_EQ(BrightnessText(5), u"50%");
  EXPECT_EQ(PollingRateNameOf(1), u"250HZ");
  ProfileRecord record = DefaultProfileRecord(0, 0x3325, LanguageTable{});
  record.PollingRateValue = {7, 0, 0};
  EXPECT_EQ(PollingIndex(record), 3);
}

TEST(PageValues, DefaultStagesOfTheDefaultSensor) {
  DpiTable table;
  ASSERT_TRUE(BuildDpiTable(0x3325, table));
  const ProfileRecord record = DefaultProfileRecord(0, 0x3325, LanguageTable{});
  const int expected[] = {800, 1600, 2400, 3600, 5000};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(StageDpi(record, table, k), expected[k]) << "stage " << k + 1;
  EXPECT_EQ(AbsoluteActiveStage(record.DPIOffOnFlagValue, record.CurrentDPILevelValue), 1);
}

TEST(MainLayout, ProfileTabsAndTheAddButton) {
  EXPECT_EQ(PlaceProfileTabs({}).addButton.top, 558);
  const int five[] = {0, 1, 2, 3, 4};
  const ProfilePlacement all = PlaceProfileTabs(five);
  EXPECT_EQ(all.addButton.top, 608);
  ASSERT_EQ(all.tabs.size(), 5u);
  EXPECT_EQ(all.tabs[4].second, (Rect{300, 580, 462, 601}));
  const int order[] = {3, 0};
  const ProfilePlacement two = PlaceProfileTabs(order);
  EXPECT_EQ(two.tabs[0].first, 3);
  EXPECT_EQ(two.tabs[0].second.top, 480);
  EXPECT_EQ(two.addButton.top, 558);
}

TEST(MainLayout, RightColumnFollowsTheExpandedHeaders) {
  const ColumnPlacement start = PlaceRightColumn(HeaderState{}, false);
  EXPECT_EQ(start.yC, 263);
  EXPECT_EQ(start.yF, 473);
  EXPECT_FALSE(start.liftShown);
  EXPECT_EQ(PanelOrigin(start, Panel::kPolling), (std::pair<int, int>{846, 288}));

  const ColumnPlacement high = PlaceRightColumn(HeaderState{}, true);
  EXPECT_EQ(high.yD, 473);
  EXPECT_EQ(high.yF, 503);

  HeaderState collapsed;
  collapsed.a = false;
  const ColumnPlacement up = PlaceRightColumn(collapsed, true);
  EXPECT_EQ(start.yC - up.yC, 196);
  EXPECT_EQ(high.yD - up.yD, 196);
  EXPECT_EQ(high.yF - up.yF, 196);
}

TEST(MainLayout, EveryRowIsInTheListOfItsSection) {
  int controls = 0;
  for (const LayoutSection& section : MainWindowSections()) {
    for (const ControlRow& row : section.rows) {
      EXPECT_GE(row.list, 1);
      EXPECT_LE(row.list, 7);
      EXPECT_GE(row.count, 1);
      EXPECT_FALSE(row.rect.IsEmpty()) << row.id;
      controls += row.count;
    }
  }
  // 61 + 40 + 21 + 19 + 9 + 4 + 3 controls in lists 1 to 7.
  EXPECT_EQ(controls, 157);
}

// A control is looked up by its identifier, so two controls never share one; a control nothing looks up
// has none (0).
TEST(MainLayout, NoTwoControlsShareAnIdentifier) {
  std::map<unsigned, int> seen;
  for (const LayoutSection& section : MainWindowSections()) {
    for (const ControlRow& row : section.rows) {
      for (int k = 0; k < row.count; ++k) {
        const unsigned id = row.id + static_cast<unsigned>(k) * row.idStep;
        if (id == 0) continue;
        EXPECT_EQ(++seen[id], 1) << "identifier " << id;
      }
    }
  }
}

}  // namespace
}  // namespace pelrin::app
