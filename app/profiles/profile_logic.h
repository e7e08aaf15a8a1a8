// The profile rules that need no window: which slot a row of the profile list stands for, adding and
// deleting slots in the shown-slot list, and the actions of the slot menu.
#pragma once

#include <optional>
#include <string>

#include "settings/settings_model.h"

namespace pelrin::app {

// What the slot menu and the last row of the profile list ask for; the numbers are the menu's codes.
enum class ProfileAction : int {
  kImport = 0,
  kExport = 1,
  kRename = 2,
  kDelete = 3,
  kAdd = 4,
  kAllSlotsUsed = 5,
};

// The profile list: a header, one row per list position, and the add row.
inline constexpr int kProfileListHeaderRow = 1;
inline constexpr int kProfileListFirstSlotRow = 2;
inline constexpr int kProfileListAddRow = 7;
inline constexpr int kProfileListRows = 7;

// The slot a row of the profile list stands for: rows 2 to 6 are list positions 0 to 4, shown only below
// ProfileShowCount. None for the header, the add row and empty rows.
std::optional<int> SlotOfListRow(const AppSettings& settings, int row);

// The add row's action: add while a slot is free, else the notice that all five are in use.
ProfileAction AddRowAction(const AppSettings& settings);

// The slot the next added profile takes (the first free list position); none when all five are shown.
std::optional<int> NextFreeSlot(const AppSettings& settings);

// Shows the next free slot as a new profile named `name`: every setting at its default (the sensor's
// DPI stages too), whatever the slot held before. Nothing is saved. Returns the slot, none when all five
// are in use.
std::optional<int> AddProfile(SettingsModel& model, const std::u16string& name);

enum class DeleteOutcome {
  kDeleted,
  kCurrentSlot,  // the current profile cannot be deleted
  kNotShown,     // the slot is not in the shown part of the list
};
// Takes `slot` out of the shown part of the list: the following positions move up, the slot goes to the
// last position and the count drops by one. The record and its file are kept. Nothing is saved.
DeleteOutcome DeleteProfile(SettingsModel& model, int slot);

// A profile name as typed: surrounding white space does not count, and an empty name is refused.
std::optional<std::u16string> AcceptedProfileName(const std::u16string& typed);

}  // namespace pelrin::app
