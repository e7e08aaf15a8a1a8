// The ranges a profile is held to: what the window can show and the mouse can take. Every reader of a
// profile file applies them, so the window, the file after the next save and the mouse hold one value.
#pragma once

#include <cstdint>

#include "settings/profile_record.h"

namespace pelrin {

// Sleep time, minutes: the dial's range.
inline constexpr int kMinSleepMinutes = 3;
inline constexpr int kMaxSleepMinutes = 10;
// Key debounce, milliseconds: the slider's 16 positions of 2 ms each.
inline constexpr int kDebounceStepMs = 2;
inline constexpr int kDebouncePositions = 16;
// Polling rate index: 0 = 125 Hz ... 3 = 1000 Hz.
inline constexpr int kMaxPollingIndex = 3;
// The highest lighting mode, and the positions of the speed and brightness sliders.
inline constexpr std::uint8_t kMaxLightingMode = 9;
inline constexpr std::uint8_t kMaxLightingSpeed = 2;
inline constexpr std::uint8_t kMaxLightingBrightness = 3;
// The stages whose DPI the window shows and the mouse receives.
inline constexpr std::size_t kShownDpiStages = 5;
// Button values with a range of their own.
inline constexpr std::uint8_t kFireKeyCategory = 0x30;
inline constexpr std::uint8_t kMinFireKeyFirstField = 5;
inline constexpr std::uint8_t kDpiLockCategory = 0x50;
inline constexpr std::uint8_t kMaxDpiLockStep = 11;

// One value within its range.
int LimitSleepMinutes(long long minutes);  // 3 to 10
int LimitKeyDebounce(long long ms);        // 0 to 30, rounded down to an even number
int LimitLiftHeight(long long height);     // 1 stays 1, anything else is the second choice, 2
int LimitOnOff(long long flag);            // 1 stays 1, anything else is off, 0
int LimitPollingIndex(int index);          // 0 to 3; anything above is 1000 Hz

// Holds `record` to the ranges: at least one enabled DPI stage (stage 1 when none is), the active stage
// among the enabled ones, the indexes of the shown stages within the DPI table of `sensorCode` (left as they
// are for a sensor without a table: every lookup clamps them), the polling index, the lighting mode and
// every mode's speed, brightness and direction, the lift-off height, the debounce, the sleep time, the two
// power switches, the disabled, fire-key and DPI-lock button values. A value in its range stays as it is,
// text included ("06" stays "06"); a value outside becomes the nearest one the window would store. Settings
// that neither the window shows nor the mouse receives are left alone. Returns whether anything changed.
bool LimitProfileRecord(ProfileRecord& record, std::uint16_t sensorCode = 0);

}  // namespace pelrin
