// Profile defaults: every field, the per-sensor stages and the sensor-option setters.
#include <gtest/gtest.h>

#include "settings/profile_defaults.h"
#include "settings/profile_file.h"
#include "settings/text.h"
#include "settings_test_support.h"

namespace pelrin {
namespace {

using testing::FixtureLanguage;

TEST(ProfileDefaults, SlotZeroIsByteForByteTheDefaultProfileFile) {
  const ProfileRecord record = DefaultProfileRecord(0, kDefaultSensorCode, FixtureLanguage());
  // The encoding of slot 0's defaults must match the stored fixture file byte for byte, byte-order
  // mark included.
  EXPECT_EQ(EncodeProfileFile(record), testing::Fixture("default0.psf"));
}

TEST(ProfileDefaults, NamesComeFromTheLanguageForTheFiveSlotsOnly) {
  struct Case {
    int slot;
    std::u16string name;
  } cases[] = {{0, u"配置 1"}, {4, u"Profile 5"}, {5, u"Profile6"}, {-1, u"Profile0"}, {99, u"Profile100"}};
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultProfileRecord(c.slot, kDefaultSensorCode, FixtureLanguage()).Value(kProfileName), c.name)
        << c.slot;
  }
}

TEST(ProfileDefaults, ResetDiscardsEverythingThatWasThere) {
  ProfileRecord record = DefaultProfileRecord(2, 0x3389, FixtureLanguage());
  record.keyAssignments[3].macro.actionCount = 4;
  record.keyAssignments[3].macro.loopType = 4;
  record.keyAssignments[3].macroIndex = 7;
  // Even a renamed key is restored, so a reset rebuilds the named settings as a whole instead of
  // keeping their keys.
  record.namedSettings[4] = {u"Renamed", u"99"};
  record.Lighting1FixedColor[9][9] = 0x123456;
  ResetProfileRecord(record, 2, 0x3389, FixtureLanguage());
  EXPECT_EQ(record, DefaultProfileRecord(2, 0x3389, FixtureLanguage()));
}

TEST(SensorDefaults, StagesFollowTheSensorAndUnknownSensorsKeepThem) {
  ProfileRecord record = DefaultProfileRecord(0, 0x3399, FixtureLanguage());
  EXPECT_EQ(record.XYSetting, (std::array<std::uint16_t, 8>{7, 15, 31, 63, 99, 99, 99, 99}));

  record.DPIOffOnFlagValue = 0x01;
  record.CurrentDPILevelValue = 0;
  record.DPILevelIndication.fill(0);
  record.AngleSnapValue = 1;
  record.LiftDetectionValue = 1;
  // An unknown sensor has no stage table, so the DPI stages stay. The enable mask, active stage,
  // indicator colours, angle snap and lift detection are still reset.
  ApplySensorDefaults(record, 0x1234);  // not a known sensor
  EXPECT_EQ(record.XYSetting, (std::array<std::uint16_t, 8>{7, 15, 31, 63, 99, 99, 99, 99}));
  EXPECT_EQ(record.DPIOffOnFlagValue, 0x1F);
  EXPECT_EQ(record.CurrentDPILevelValue, 1);
  EXPECT_EQ(record.DPILevelIndication[3], MakeColour(0x00, 0xFF, 0xFF));
  EXPECT_EQ(record.DPILevelIndication[4], MakeColour(0xFF, 0xFF, 0x00));
  EXPECT_EQ(record.AngleSnapValue, 0);
  EXPECT_EQ(record.LiftDetectionValue, 2);

  // A known sensor replaces all eight stages with its own table.
  ApplySensorDefaults(record, 0x3335);
  EXPECT_EQ(record.XYSetting, (std::array<std::uint16_t, 8>{11, 23, 31, 63, 99, 159, 59, 59}));
  // 0x0000 has no entry, so no stage defaults are returned.
  EXPECT_FALSE(SensorStageDefaults(0x0000).has_value());
}

// The stage defaults of every sensor, and the enable mask, active stage, colours and option bytes that
// come with them whatever the sensor.
TEST(SensorDefaults, EverySensor) {
  const std::pair<std::uint16_t, std::array<std::uint16_t, 8>> stages[] = {
      {0x3104, {4, 15, 23, 31, 39, 41, 58, 50}},   {0x3212, {6, 10, 14, 22, 33, 12, 12, 12}},
      {0x3311, {7, 15, 23, 31, 63, 99, 99, 59}},   {0x3325, {6, 14, 22, 34, 48, 58, 58, 50}},
      {0x3327, {2, 6, 14, 30, 48, 58, 58, 58}},    {0x3335, {11, 23, 31, 63, 99, 159, 59, 59}},
      {0x3360, {3, 7, 15, 31, 49, 59, 59, 59}},    {0x3370, {7, 15, 31, 63, 99, 119, 119, 119}},
      {0x3389, {3, 7, 15, 31, 49, 59, 59, 59}},    {0x3395, {7, 15, 23, 31, 63, 103, 99, 99}},
      {0x3399, {7, 15, 31, 63, 99, 99, 99, 99}},
  };
  const std::array<Colour, 8> indicators = {
      MakeColour(0xFF, 0x00, 0x00), MakeColour(0x00, 0xFF, 0x00), MakeColour(0x00, 0x00, 0xFF),
      MakeColour(0x00, 0xFF, 0xFF), MakeColour(0xFF, 0xFF, 0x00), MakeColour(0xFF, 0x00, 0xFF),
      MakeColour(0xFF, 0xFF, 0xFF), MakeColour(0xFF, 0xFF, 0xFF),
  };
  for (const auto& [sensor, expected] : stages) {
    SCOPED_TRACE(sensor);
    ASSERT_TRUE(SensorStageDefaults(sensor).has_value());
    EXPECT_EQ(*SensorStageDefaults(sensor), expected);
    // The record starts from 0x3325's defaults with the option fields spoiled, so each field the
    // sensor defaults reset shows up as changed.
    ProfileRecord record = DefaultProfileRecord(3, 0x3325, FixtureLanguage());
    record.DPIOffOnFlagValue = 0x80;
    record.CurrentDPILevelValue = 0;
    record.DPILevelIndication.fill(0);
    record.AngleSnapValue = 1;
    record.LiftDetectionValue = 1;
    ApplySensorDefaults(record, sensor);
    EXPECT_EQ(record.XYSetting, expected);
    EXPECT_EQ(record.DPIOffOnFlagValue, 0x1F);
    EXPECT_EQ(record.CurrentDPILevelValue, 1);
    EXPECT_EQ(record.DPILevelIndication, indicators);
    EXPECT_EQ(record.AngleSnapValue, 0);
    EXPECT_EQ(record.LiftDetectionValue, 2);
    // A fresh default record for a sensor carries the same stages that ApplySensorDefaults sets.
    EXPECT_EQ(DefaultProfileRecord(1, sensor, FixtureLanguage()).XYSetting, expected);
  }
}

TEST(SensorOptionSetters, StoreDecimalText) {
  ProfileRecord record = DefaultProfileRecord(0, kDefaultSensorCode, FixtureLanguage());
  // A nonzero mode such as 5 is stored as "1", as the check below shows.
  SetMoveLightingOnOffMode(record, 5);
  SetMotionWakeup(record, 0);
  SetPowerDownTime(record, 10);
  EXPECT_EQ(record.Value(kMoveLightingOnOffMode), u"1");
  EXPECT_EQ(record.Value(kMotionWakeup), u"0");
  EXPECT_EQ(record.Value(kPowerDownTime), u"10");

  record.SetValue(kKeyDebounce, u"008ms");
  // NamedSettingNumber takes the leading digits: "008ms" gives 8, and text with no leading digit,
  // such as "abc", gives 0.
  EXPECT_EQ(NamedSettingNumber(record, kKeyDebounce), 8);
  record.SetValue(kKeyDebounce, u"abc");
  EXPECT_EQ(NamedSettingNumber(record, kKeyDebounce), 0);
}

TEST(ProfileRecordAccess, ButtonIndexAboveFiveHasNoEntry) {
  ProfileRecord record;
  // Positions 0 to 5 have an entry; position 6 and above give nullptr.
  EXPECT_NE(record.KeyAt(5), nullptr);
  EXPECT_EQ(record.KeyAt(6), nullptr);
}

}  // namespace
}  // namespace pelrin
