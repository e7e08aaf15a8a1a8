// Defaults of a profile record and the per-sensor DPI stage defaults.
#include "settings/profile_defaults.h"

#include <initializer_list>
#include <limits>
#include <utility>

#include "settings/text.h"

namespace pelrin {
namespace {

// ResetProfileRecord stores entry i at namedSettings[i], so an index such as kProfileName finds
// its key only while the key's position here matches that index.
constexpr const char16_t* kNamedKeys[kNamedSettingCount] = {
    u"ProfileName",  u"GameFile0",          u"GameFile1",           u"GameFile2",
    u"DoubleClickSpeed", u"PointerSpeed",   u"AccelerationEnable",  u"ScrollWheelSpeed",
    u"ScrollWheelPageEnable", u"TiltSpeed", u"Sensitivity_X",       u"Sensitivity_Y",
    u"XYSynchronous", u"X_DPI",             u"Y_DPI",               u"MoveLightingOnOffMode",
    u"PowerDownTime", u"LiftDetectionHeight", u"KeyDebounce",       u"MotionWakeup",
};

// Paired with kNamedKeys by position, as decimal text. The profile name's empty default is
// replaced from the language table in ResetProfileRecord.
constexpr const char16_t* kNamedDefaults[kNamedSettingCount] = {
    u"", u"", u"", u"", u"6", u"5", u"1", u"2", u"0", u"2",
    u"4", u"4", u"1", u"1", u"1", u"0", u"6", u"2", u"12", u"1",
};

// `nameEntry` is the language-table index of the button's shown name.
struct ButtonDefault {
  int nameEntry;
  AssignmentValue value;
};

// One entry per button in button order; the names come from language entries 20 to 24 and 42.
constexpr ButtonDefault kButtonDefaults[kButtonCount] = {
    {20, {0x10, 0x01, 0x00}}, {21, {0x10, 0x02, 0x00}}, {22, {0x10, 0x04, 0x00}},
    {23, {0x10, 0x10, 0x00}}, {24, {0x10, 0x08, 0x00}}, {42, {0x40, 0x01, 0x00}},
};

// Splits 0xRRGGBB into its bytes: the casts keep the low byte of each shift, so 0x00FF00 gives red
// 0, green 255 and blue 0.
constexpr Colour Rgb(std::uint32_t rgb) {
  return MakeColour(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                    static_cast<std::uint8_t>(rgb));
}

// Fills slots from 0 in list order. Slots past the list keep their value, which is zero in a
// freshly reset record.
void SetRow(std::array<std::uint8_t, kLightingColourSlots>& row, std::initializer_list<std::uint8_t> values) {
  std::size_t i = 0;
  for (auto v : values) row[i++] = v;
}

void SetColours(std::array<Colour, kLightingColourSlots>& row, std::initializer_list<std::uint32_t> values) {
  std::size_t i = 0;
  for (auto v : values) row[i++] = Rgb(v);
}

}  // namespace

void ApplySensorDefaults(ProfileRecord& record, std::uint16_t sensorCode) {
  // 0x1F sets the low five flag bits, one for each enabled stage.
  record.DPIOffOnFlagValue = 0x1F;
  // An unknown sensor gives no stage defaults, so XYSetting keeps whatever it held.
  if (auto stages = SensorStageDefaults(sensorCode)) record.XYSetting = *stages;
  record.CurrentDPILevelValue = 1;
  record.DPILevelIndication = {Rgb(0xFF0000), Rgb(0x00FF00), Rgb(0x0000FF), Rgb(0x00FFFF),
                               Rgb(0xFFFF00), Rgb(0xFF00FF), Rgb(0xFFFFFF), Rgb(0xFFFFFF)};
  record.AngleSnapValue = 0;
  record.LiftDetectionValue = 2;
}

void ResetProfileRecord(ProfileRecord& record, int slot, std::uint16_t sensorCode, const LanguageTable& language) {
  // The record is replaced by a value-initialised one first, so any field not set below keeps its
  // default-constructed value.
  record = ProfileRecord{};
  for (std::size_t i = 0; i < kNamedSettingCount; ++i) {
    record.namedSettings[i] = {kNamedKeys[i], kNamedDefaults[i]};
  }
  // Slots 0 to kProfileCount - 1 take language entries 85 onward. Any other slot is numbered, so
  // slot 7 is named "Profile8"; the widening keeps slot + 1 from overflowing at the largest int.
  if (slot >= 0 && slot < kProfileCount) {
    record.namedSettings[kProfileName].value = language.Entry(85 + slot);
  } else {
    record.namedSettings[kProfileName].value = u"Profile" + FormatDecimal(static_cast<long long>(slot) + 1);
  }
  for (std::size_t i = 0; i < kButtonCount; ++i) {
    KeyAssignment& key = record.keyAssignments[i];
    key.name = language.Entry(kButtonDefaults[i].nameEntry);
    key.value = kButtonDefaults[i].value;
    key.macroIndex = 0;
    // Every button starts with no macro.
    key.macro = MacroKey{};
  }
  record.PollingRateName = u"1000HZ";
  record.PollingRateValue = {3, 0, 0};
  record.Lighting1OffOn = 1;
  record.Lighting1Name = language.Entry(100);
  record.Lighting1ModeValue = {1, 0, 0};
  record.Lighting1Speed.fill(1);
  record.Lighting1Brightness.fill(1);
  // Every speed and brightness is 1, then slot 3's brightness is raised to 3.
  record.Lighting1Brightness[3] = 3;
  // Only rows 2, 3, 6 and 7 get selection flags, and each is matched by as many fixed colours
  // below: seven in row 2, one in row 3, eight in row 6, two in row 7.
  SetRow(record.Lighting1ColorSelected[2], {1, 1, 1, 1, 1, 1, 1});
  SetRow(record.Lighting1ColorSelected[3], {1});
  SetRow(record.Lighting1ColorSelected[6], {1, 1, 1, 1, 1, 1, 1, 1});
  SetRow(record.Lighting1ColorSelected[7], {1, 1});
  SetColours(record.Lighting1FixedColor[2],
             {0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xFFFFFF});
  SetColours(record.Lighting1FixedColor[3], {0xFF00FF});
  SetColours(record.Lighting1FixedColor[6],
             {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFA00FA, 0xFFFFFF, 0xFA46FF});
  SetColours(record.Lighting1FixedColor[7], {0x00FF00, 0xFA006A});
  record.Lighting1Direction[1] = 1;
  record.Lighting2OffOn = 0;
  record.Lighting2Name = language.Entry(100);
  record.Lighting2ModeValue = {1, 0, 0};
  record.Lighting2Speed = 0;
  record.Lighting2Brightness = 0;
  record.Lighting2FixedColor = 0;
  // The sensor defaults are applied last, over the reset record.
  ApplySensorDefaults(record, sensorCode);
}

ProfileRecord DefaultProfileRecord(int slot, std::uint16_t sensorCode, const LanguageTable& language) {
  ProfileRecord record;
  ResetProfileRecord(record, slot, sensorCode, language);
  return record;
}

void SetMoveLightingOnOffMode(ProfileRecord& record, int flag) {
  // Any positive flag is stored as "1"; zero or a negative flag is stored as "0".
  record.SetValue(kMoveLightingOnOffMode, FormatDecimal(flag > 0 ? 1 : 0));
}

// Stored as given, with no range check.
void SetPowerDownTime(ProfileRecord& record, int minutes) { record.SetValue(kPowerDownTime, FormatDecimal(minutes)); }

void SetMotionWakeup(ProfileRecord& record, int flag) {
  record.SetValue(kMotionWakeup, FormatDecimal(flag > 0 ? 1 : 0));
}

int NamedSettingNumber(const ProfileRecord& record, NamedSetting which) {
  // The text is read as a decimal number; the checks below clamp it to the int range, so
  // "99999999999" reads as the largest int instead of wrapping.
  const long long value = ParseLeadingInteger(record.Value(which), 10);
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace pelrin
