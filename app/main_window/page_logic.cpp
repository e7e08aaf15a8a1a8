// The page rules of the main window, without the window.
#include "app/main_window/page_logic.h"

#include <algorithm>
#include <bit>

#include "settings/profile_limits.h"
#include "settings/text.h"

namespace pelrin::app {

int EnabledStageCount(std::uint8_t mask) { return std::popcount(mask); }

// Walks the bits from 0 up and returns the index of the enabled bit whose rank among enabled bits
// equals activeCount; with bits 0, 2, 3 and 5 enabled, activeCount 2 gives stage 3 and activeCount
// 4 gives -1.
int AbsoluteActiveStage(std::uint8_t mask, int activeCount) {
  if (activeCount < 0) return -1;
  int seen = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (seen == activeCount) return bit;
    ++seen;
  }
  return -1;
}

// activeCount is a rank among enabled stages, so it is moved to keep naming the same absolute
// stage: with stages 0, 2 and 3 on and stage 3 active (count 2), switching stage 1 on gives count
// 3 and switching stage 0 off gives count 1.
StageSwitch SwitchStage(std::uint8_t mask, int activeCount, int k, bool nowOn) {
  StageSwitch result{true, mask, activeCount};
  if (k < 0 || k > 7) return {false, mask, activeCount};
  const auto bit = static_cast<std::uint8_t>(1u << k);
  if (mask == bit) return {false, mask, activeCount};  // the last enabled stage stays on
  const int active = AbsoluteActiveStage(mask, activeCount);
  if (!nowOn) {
    // Switching off the active stage itself passes activity to the enabled stage below it; when
    // that stage was the lowest (count 0), the count stays 0, which now names the next enabled
    // stage above.
    if ((active == k && activeCount > 0) || active > k) --result.activeCount;
    result.mask = static_cast<std::uint8_t>(mask & ~bit);
  } else {
    if (active > k) ++result.activeCount;
    result.mask = static_cast<std::uint8_t>(mask | bit);
  }
  return result;
}

bool LimitForDisplay(ProfileRecord& record) { return LimitProfileRecord(record); }

int PollingIndex(const ProfileRecord& record) { return LimitPollingIndex(record.PollingRateValue[0]); }

std::u16string PollingRateNameOf(int index) {
  static const char16_t* const kNames[] = {u"125HZ", u"250HZ", u"500HZ", u"1000HZ"};
  return kNames[std::clamp(index, 0, 3)];
}

int LimitPosition(int value, int positions) { return std::clamp(value, 0, std::max(positions - 1, 0)); }

int DebouncePosition(int keyDebounceMs) { return LimitKeyDebounce(keyDebounceMs) / kDebounceStepMs; }

int SleepMinutes(int powerDownTime) { return LimitSleepMinutes(powerDownTime); }

int HeldXDpi(int value) { return value >= 0 && value <= 5 ? value : 6; }

std::u16string DebounceText(int position) { return FormatDecimal(position * 2) + u"ms"; }

std::u16string BrightnessText(int position) {
  static const char16_t* const kTexts[] = {u"25%", u"50%", u"75%", u"100%"};
  // Adding 4 to the first remainder keeps negative positions in range: -1 gives index 3, "100%",
  // and 5 gives index 1, "50%".
  return kTexts[((position % 4) + 4) % 4];
}

std::u16string PercentText(int level) { return FormatDecimal(level) + u"%"; }

int StageDpi(const ProfileRecord& record, const DpiTable& table, int k) {
  if (k < 0 || k >= static_cast<int>(kDpiStageCount)) return 0;
  return table.DpiAt(record.XYSetting[static_cast<std::size_t>(k)]);
}

}  // namespace pelrin::app
