// The ranges a profile is held to when it is read.
#include "settings/profile_limits.h"

#include <algorithm>
#include <bit>

#include "settings/dpi_table.h"
#include "settings/text.h"

namespace pelrin {
namespace {

// Rewrites a numeric named setting only when `limit` moves its value, so a value in range keeps its text.
template <typename Limit>
bool LimitSetting(ProfileRecord& record, NamedSetting which, Limit limit) {
  // For the debounce, text "07" reads as 7 and the limit gives 6, so the text becomes "6". Text
  // "06" gives 6 both times and is left as written.
  const long long value = ParseLeadingInteger(record.Value(which), 10);
  const long long limited = limit(value);
  if (limited == value) return false;
  record.SetValue(which, FormatDecimal(limited));
  return true;
}

template <typename T>
bool Store(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

bool LimitDpiStages(ProfileRecord& record, std::uint16_t sensorCode) {
  bool changed = false;
  if (record.DPIOffOnFlagValue == 0) changed |= Store<std::uint8_t>(record.DPIOffOnFlagValue, 0x01);
  // Each set bit of the flag is one enabled stage, and the current level is an index among those
  // stages. With flag 0x0B (three stages), a level of 5 becomes 2.
  const int enabled = std::popcount(record.DPIOffOnFlagValue);
  if (record.CurrentDPILevelValue >= enabled) {
    changed |= Store(record.CurrentDPILevelValue, static_cast<std::uint8_t>(enabled - 1));
  }
  DpiTable table;
  // Without a table for this sensor the indexes stay as they are; only the shown stages are
  // clamped.
  if (BuildDpiTable(sensorCode, table)) {
    for (std::size_t k = 0; k < kShownDpiStages; ++k) {
      changed |= Store(record.XYSetting[k], static_cast<std::uint16_t>(table.ClampIndex(record.XYSetting[k])));
    }
  }
  return changed;
}

bool LimitLighting(ProfileRecord& record) {
  bool changed = Store(record.Lighting1ModeValue[0], std::min(record.Lighting1ModeValue[0], kMaxLightingMode));
  for (std::size_t m = 0; m < kLightingModeCount; ++m) {
    changed |= Store(record.Lighting1Speed[m], std::min(record.Lighting1Speed[m], kMaxLightingSpeed));
    changed |= Store(record.Lighting1Brightness[m], std::min(record.Lighting1Brightness[m], kMaxLightingBrightness));
    // Any nonzero direction becomes 1.
    changed |= Store<std::uint8_t>(record.Lighting1Direction[m], record.Lighting1Direction[m] != 0 ? 1 : 0);
  }
  return changed;
}

bool LimitKeyValue(AssignmentValue& value) {
  // Category 0 clears all three bytes. Fire-key raises its first field to at least
  // kMinFireKeyFirstField. DPI-lock holds its first field between 1 and kMaxDpiLockStep. Other
  // categories pass unchanged.
  switch (value[0]) {
    case 0x00:
      return Store(value, AssignmentValue{0, 0, 0});
    case kFireKeyCategory:
      return Store(value[1], std::max(value[1], kMinFireKeyFirstField));
    case kDpiLockCategory:
      return Store(value[1], std::clamp<std::uint8_t>(value[1], 1, kMaxDpiLockStep));
    default:
      return false;
  }
}

}  // namespace

int LimitSleepMinutes(long long minutes) {
  return static_cast<int>(std::clamp<long long>(minutes, kMinSleepMinutes, kMaxSleepMinutes));
}

int LimitKeyDebounce(long long ms) {
  // Division rounds toward zero before the clamp: 31 gives 30, -5 gives 0, and 40 gives 15 * 2 =
  // 30.
  return static_cast<int>(std::clamp<long long>(ms / kDebounceStepMs, 0, kDebouncePositions - 1)) * kDebounceStepMs;
}

int LimitLiftHeight(long long height) { return height == 1 ? 1 : 2; }

int LimitOnOff(long long flag) { return flag == 1 ? 1 : 0; }

int LimitPollingIndex(int index) { return std::clamp(index, 0, kMaxPollingIndex); }

// Every step runs even after an earlier one changed something, because the results are combined
// with |= rather than a short-circuiting ||.
bool LimitProfileRecord(ProfileRecord& record, std::uint16_t sensorCode) {
  bool changed = LimitDpiStages(record, sensorCode);
  changed |= Store(record.PollingRateValue[0],
                   static_cast<std::uint8_t>(LimitPollingIndex(record.PollingRateValue[0])));
  changed |= LimitLighting(record);
  changed |= LimitSetting(record, kLiftDetectionHeight, LimitLiftHeight);
  changed |= LimitSetting(record, kKeyDebounce, LimitKeyDebounce);
  changed |= LimitSetting(record, kPowerDownTime, LimitSleepMinutes);
  changed |= LimitSetting(record, kMoveLightingOnOffMode, LimitOnOff);
  changed |= LimitSetting(record, kMotionWakeup, LimitOnOff);
  for (KeyAssignment& key : record.keyAssignments) changed |= LimitKeyValue(key.value);
  return changed;
}

}  // namespace pelrin
