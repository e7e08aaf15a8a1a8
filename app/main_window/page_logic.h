// The rules of the main window's pages as plain functions of the profile record: which DPI stage is
// active, what switching a stage does, what a control shows for a value, and the limits a profile is held
// to before it is shown. The window only applies their results to its controls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/dpi_table.h"
#include "settings/profile_record.h"

namespace pelrin::app {

// The absolute stage (0 to 7) of the active stage: the (count + 1)-th enabled stage of `mask`; -1 when
// the mask has fewer enabled stages.
int AbsoluteActiveStage(std::uint8_t mask, int activeCount);
int EnabledStageCount(std::uint8_t mask);

// Switching stage k on or off (its check box clicked; `nowOn` is the check's state after the click).
struct StageSwitch {
  bool accepted = true;  // false: k was the only enabled stage; its check goes back on, nothing changes
  std::uint8_t mask = 0;
  int activeCount = 0;
};
StageSwitch SwitchStage(std::uint8_t mask, int activeCount, int k, bool nowOn);

// Holds a record to what the window can show and the mouse can take (LimitProfileRecord, without a DPI
// table: the stage values are clamped where they are looked up). Profiles are already held to these when
// they are read; this catches a record changed since. Returns whether anything changed.
bool LimitForDisplay(ProfileRecord& record);

// The polling rate index 0 to 3 of a record (anything above 2 is 1000 Hz) and the names a choice stores.
int PollingIndex(const ProfileRecord& record);
std::u16string PollingRateNameOf(int index);  // "125HZ" ... "1000HZ"

// Slider positions of the stored numbers, limited to the slider's positions (the debounce and the sleep
// time by the limits a profile is read with).
int DebouncePosition(int keyDebounceMs);      // 16 positions, 2 ms each
int LimitPosition(int value, int positions);  // 0 to positions - 1
int SleepMinutes(int powerDownTime);          // 3 to 10 (the dial's range)

// The X-DPI setting as the window stores it back: 0 to 5 kept, anything else 6.
int HeldXDpi(int value);

// Texts of the labels.
std::u16string DebounceText(int position);       // "%dms" of position x 2
std::u16string BrightnessText(int position);     // "25%" ... "100%", position mod 4
std::u16string PercentText(int level);           // "%d%%"

// The DPI shown on stage k's button and value bar: entry x 50 of the record's index (clamped to the table).
int StageDpi(const ProfileRecord& record, const DpiTable& table, int k);

}  // namespace pelrin::app
