// Values outside their ranges in a profile file: limited when the file is read, so the record, the frame the
// mouse gets and the file after the next save hold one value.
#include <gtest/gtest.h>

#include "device/frame.h"
#include "device/full_profile.h"
#include "settings/profile_defaults.h"
#include "settings/profile_file.h"
#include "settings/profile_limits.h"
#include "settings/settings_model.h"
#include "settings/text.h"
#include "settings/text_file.h"
#include "settings_test_support.h"

namespace pelrin {
namespace {

using testing::FixtureLanguage;

// One hand-edited line of slot 0's default file. Loading it must limit the value, write a
// corrected line back, and put the limited value in the frame sent to the mouse.
struct LimitCase {
  const char* name;
  std::size_t line;              // 1-based line of the profile file
  std::u16string stored;         // the line as a hand edit left it
  std::u16string afterReading;   // the line the record writes back
  std::uint8_t command;          // the frame that carries the value
  std::string payload;           // the leading payload bytes of that frame
};
// gtest prints this case's name in failure messages instead of dumping the struct's bytes.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// Default profile of slot 0, sensor 0x3325: stages 1 to 5 on (mask 1F), active count 1, DPI indexes 6, 14,
// 22, 34, 48 (codes index + 1); every lighting mode speed 1, brightness 1 (mode 3: 3), direction of mode 1
// set; sleep 6, moving light 0, wake 1, lift 2, debounce 12; button 0 = 10 01 00, button 1 = 10 02 00.
const LimitCase kCases[] = {
    {"sleep_above_dial", 18, u"PowerDownTime=30", u"PowerDownTime=10", 0x0B, "0A 00"},
    {"sleep_below_dial", 18, u"PowerDownTime=1", u"PowerDownTime=3", 0x0B, "03 00"},
    {"sleep_not_a_number", 18, u"PowerDownTime=x", u"PowerDownTime=3", 0x0B, "03 00"},
    {"sleep_in_range_keeps_its_text", 18, u"PowerDownTime=07", u"PowerDownTime=07", 0x0B, "07 00"},
    {"moving_light_not_0_or_1", 17, u"MoveLightingOnOffMode=3", u"MoveLightingOnOffMode=0", 0x0B, "06 00"},
    {"moving_light_on", 17, u"MoveLightingOnOffMode=1", u"MoveLightingOnOffMode=1", 0x0B, "06 01"},
    {"wake_not_0_or_1", 21, u"MotionWakeup=7", u"MotionWakeup=0", 0x0C, "00"},
    {"lift_not_1_or_2", 19, u"LiftDetectionHeight=5", u"LiftDetectionHeight=2", 0x09, "02 00"},
    {"lift_first_choice", 19, u"LiftDetectionHeight=1", u"LiftDetectionHeight=1", 0x09, "01 00"},
    {"debounce_odd", 20, u"KeyDebounce=13", u"KeyDebounce=12", 0x0A, "0C"},
    {"debounce_above_slider", 20, u"KeyDebounce=400", u"KeyDebounce=30", 0x0A, "1E"},
    {"debounce_negative", 20, u"KeyDebounce=-4", u"KeyDebounce=0", 0x0A, "00"},
    {"polling_index_above_3", 43, u"\tPollingRateValue=090000", u"\tPollingRateValue=030000", 0x07, "01"},
    {"no_stage_enabled", 22, u"DPIOffOnFlagValue=00", u"DPIOffOnFlagValue=01", 0x05, "11 01 07 00"},
    {"active_beyond_enabled", 31, u"\tCurrentDPILevelValue=07", u"\tCurrentDPILevelValue=04", 0x05, "55 1F"},
    {"dpi_index_beyond_table", 23, u"\tXYSetting1Value=0100", u"\tXYSetting1Value=003A", 0x05, "25 1F 3B 00"},
    {"lighting_mode_above_9", 45, u"\tLighting1ModeValue=0E0000", u"\tLighting1ModeValue=090000", 0x08, "09 22"},
    {"lighting_speed_above_slider", 47, u"\tLighting1Speed=01|09|01|01|01|01|01|01|01|01",
     u"\tLighting1Speed=01|02|01|01|01|01|01|01|01|01", 0x08, "01 23 01"},
    {"lighting_brightness_above_slider", 48, u"\tLighting1Brightness=01|C8|01|03|01|01|01|01|01|01",
     u"\tLighting1Brightness=01|03|01|03|01|01|01|01|01|01", 0x08, "01 42 01"},
    {"lighting_direction_not_0_or_1", 51, u"\tLighting1Direction=00|05|00|00|00|00|00|00|00|00",
     u"\tLighting1Direction=00|01|00|00|00|00|00|00|00|00", 0x08, "01 22 01"},
    {"fire_key_first_field_below_5", 59, u"\tKey0Value=300203", u"\tKey0Value=300503", 0x04, "00 30 05 03"},
    {"dpi_lock_step_above_11", 59, u"\tKey0Value=500F00", u"\tKey0Value=500B00", 0x04, "00 50 0B 00"},
    {"dpi_lock_step_0", 59, u"\tKey0Value=500000", u"\tKey0Value=500100", 0x04, "00 50 01 00"},
    {"disabled_with_parameters", 65, u"\tKey1Value=00FFFF", u"\tKey1Value=000000", 0x04, "01 00 00 00"},
    {"consumer_usage_is_any_value", 65, u"\tKey1Value=80FFFF", u"\tKey1Value=80FFFF", 0x04, "01 80 FF FF"},
};

class ProfileLimits : public testing::TempFolderTest, public ::testing::WithParamInterface<LimitCase> {
 protected:
  // Writes slot 0's default lines with one line replaced. The path is the same every time, but
  // each test has its own temporary folder.
  std::filesystem::path WriteEdited(std::size_t line, const std::u16string& text) {
    auto lines = ProfileFileLines(DefaultProfileRecord(0, kDefaultSensorCode, FixtureLanguage()));
    lines[line - 1] = text;
    const auto path = folder_ / "edited.psf";
    EXPECT_TRUE(WriteUtf16LinesFile(path, lines));
    return path;
  }
};

// The frame of `command` a whole-profile write sends (for a button, the one of `position`).
std::string PayloadOf(ProfileRecord record, std::uint8_t command, std::size_t length, int position) {
  // The frame builder needs the DPI table of the sensor in force and a sequence counter; a fresh
  // counter gives each call the same starting state.
  DpiTable table;
  BuildDpiTable(kDefaultSensorCode, table);
  SequenceCounter sequence;
  for (const Report& frame : BuildFullProfileFrames(record, table, MacroLibrary{}, FixtureLanguage(), sequence).frames) {
    // Byte 2 of a frame is its command. Command 0x04 is sent once per button, so its first payload
    // byte must also equal the wanted position.
    if (frame[2] != command || (command == 0x04 && frame[kPayloadOffset] != position)) continue;
    // Formats `length` payload bytes as spaced hex, e.g. "0A 00".
    return FormatReportHex(std::span(frame).subspan(kPayloadOffset, length));
  }
  // A readable text that never equals a payload, so the comparison fails with a clear message.
  return "no frame";
}

TEST_P(ProfileLimits, ReadingLimitsTheRecordTheFrameAndTheSavedFile) {
  const LimitCase& c = GetParam();
  ProfileRecord record;
  // Loading with the sensor code lets the loader limit DPI indexes to that sensor's table.
  ASSERT_TRUE(LoadProfileFile(WriteEdited(c.line, c.stored), record, kDefaultSensorCode));
  EXPECT_EQ(ProfileFileLines(record)[c.line - 1], c.afterReading);
  // Each byte takes three characters with the last space missing: "0A 00" is 5 characters, and (5
  // + 1) / 3 = 2 bytes.
  const std::size_t bytes = (c.payload.size() + 1) / 3;
  // For button frames the first payload byte is the button position, e.g. "01 80 FF FF" gives 1.
  // Other commands pass -1, which is never compared.
  const int position = c.command == 0x04 ? std::stoi(c.payload.substr(0, 2), nullptr, 16) : -1;
  EXPECT_EQ(PayloadOf(record, c.command, bytes, position), c.payload);
}

// Each instance is named after its case, e.g.
// Fields/ProfileLimits.Reading...Saved/sleep_above_dial.
INSTANTIATE_TEST_SUITE_P(Fields, ProfileLimits, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LimitCase>& param) { return std::string(param.param.name); });

TEST(ProfileLimitsRecord, ADefaultProfileOfEverySensorIsLeftAsItIs) {
  for (std::uint16_t sensor : {0x3104, 0x3212, 0x3311, 0x3325, 0x3327, 0x3335, 0x3360, 0x3370, 0x3389, 0x3395, 0x3399}) {
    ProfileRecord record = DefaultProfileRecord(2, sensor, FixtureLanguage());
    // False means nothing was changed: a default profile is already inside every range of its own
    // sensor.
    EXPECT_FALSE(LimitProfileRecord(record, sensor)) << std::hex << sensor;
  }
}

TEST(ProfileLimitsRecord, DpiIndexesOfHiddenStagesAndOfAnUnknownSensorStay) {
  ProfileRecord record = DefaultProfileRecord(0, 0x3104, FixtureLanguage());  // stages 7 and 8: 58 and 50 of 48
  // Stage 5 (index 4) is enabled by the default mask 1F; stage 6 (index 5) is not.
  record.XYSetting[4] = 300;
  record.XYSetting[5] = 300;
  ProfileRecord unknown = record;
  // Only enabled stages are limited. Index 4 drops from 300 to 47, the last index of a 48-entry
  // table; index 5 and the hidden stages 7 and 8 keep their values.
  EXPECT_TRUE(LimitProfileRecord(record, 0x3104));
  EXPECT_EQ(record.XYSetting, (std::array<std::uint16_t, 8>{4, 15, 23, 31, 47, 300, 58, 50}));
  // An unknown sensor has no table to limit against, so nothing changes and the call returns
  // false.
  EXPECT_FALSE(LimitProfileRecord(unknown, 0x1234));
  EXPECT_EQ(unknown.XYSetting[4], 300);
}

class ProfileLimitsModel : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directories(folder_ / "config");
  }
  SettingsModel Model() const { return MakeSettingsModel(folder_, FixtureLanguage()); }
  std::filesystem::path SlotFile(int slot) const {
    return folder_ / "config" / ("default" + std::to_string(slot) + ".psf");
  }
  // An unreadable file gives an empty list. Edit's size check then stops the test instead of
  // indexing past the end.
  std::vector<std::u16string> LinesOf(const std::filesystem::path& path) const {
    auto bytes = ReadFileBytes(path);
    return bytes ? SplitUtf16Lines(*bytes) : std::vector<std::u16string>{};
  }
  // ASSERT in a void helper only leaves the helper. The test goes on, but the failure is recorded.
  void Edit(const std::filesystem::path& path, std::size_t line, const std::u16string& text) const {
    auto lines = LinesOf(path);
    ASSERT_GE(lines.size(), line);
    lines[line - 1] = text;
    ASSERT_TRUE(WriteUtf16LinesFile(path, lines));
  }
};

TEST_F(ProfileLimitsModel, TheStartUpLoadLimitsAndTheNextSaveWritesTheLimitedValue) {
  {
    // The first run writes the default slot files; the scope ends it before the files are edited.
    SettingsModel first = Model();
    ASSERT_TRUE(LoadSettingsAndProfiles(first).saveFailures.empty());
  }
  Edit(SlotFile(0), 18, u"PowerDownTime=30");
  Edit(SlotFile(0), 23, u"\tXYSetting1Value=FFFF");
  SettingsModel model = Model();
  ASSERT_TRUE(LoadSettingsAndProfiles(model).profileLoaded[0]);
  // 30 is above the dial and is held to 10, as in the sleep_above_dial case.
  EXPECT_EQ(model.profiles[0].Value(kPowerDownTime), u"10");
  EXPECT_EQ(model.profiles[0].XYSetting[0], 58);  // the last of sensor 0x3325's 59 entries
  // A save after loading writes the limited values, so file, record and frame agree.
  ASSERT_TRUE(SaveSettingsAndProfiles(model));
  const auto lines = LinesOf(SlotFile(0));
  ASSERT_EQ(lines.size(), kProfileFileLineCount);
  EXPECT_EQ(lines[17], u"PowerDownTime=10");
  // 0x003A is 58, the index the FFFF was held to.
  EXPECT_EQ(lines[22], u"\tXYSetting1Value=003A");
}

TEST_F(ProfileLimitsModel, AnImportIsLimitedBeforeItReplacesTheSlot) {
  SettingsModel model = Model();
  ASSERT_TRUE(LoadSettingsAndProfiles(model).saveFailures.empty());
  const auto picked = folder_ / "picked.psf";
  ASSERT_TRUE(SaveProfileFile(model.profiles[1], picked));
  // 31 is above the debounce slider and is held to 30, as in debounce_above_slider.
  Edit(picked, 20, u"KeyDebounce=31");
  ASSERT_TRUE(ImportProfile(model, 3, picked));
  EXPECT_EQ(model.profiles[3].Value(kKeyDebounce), u"30");
  // The slot's own file already holds the limited value after the import.
  EXPECT_EQ(LinesOf(SlotFile(3))[19], u"KeyDebounce=30");
}

}  // namespace
}  // namespace pelrin
