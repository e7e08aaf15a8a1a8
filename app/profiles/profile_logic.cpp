// The profile rules that need no window.
#include "app/profiles/profile_logic.h"

#include <algorithm>
#include <vector>

#include "settings/profile_defaults.h"

namespace pelrin::app {
namespace {

// Matches ASCII space, tab, CR and LF plus U+3000, the ideographic space; other Unicode spaces
// count as part of the name.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; }

}  // namespace

std::optional<int> SlotOfListRow(const AppSettings& settings, int row) {
  // Row 2 is position 0: with shown slots {3, 0, 1}, row 3 gives slot 0, while row 5 (position 3)
  // and row 1 (position -1) give none.
  const int position = row - kProfileListFirstSlotRow;
  const std::vector<int> shown = settings.ShownSlots();
  if (position < 0 || position >= static_cast<int>(shown.size())) return std::nullopt;
  return shown[static_cast<std::size_t>(position)];
}

ProfileAction AddRowAction(const AppSettings& settings) {
  return NextFreeSlot(settings) ? ProfileAction::kAdd : ProfileAction::kAllSlotsUsed;
}

std::optional<int> NextFreeSlot(const AppSettings& settings) {
  const int count = settings.ProfileShowCount();
  if (count > kProfileCount - 1) return std::nullopt;
  // The show list orders every slot with the shown ones first, so the entry just past the shown
  // count is the first hidden slot; a negative count reads position 0.
  const int slot = settings.ProfileShowList(static_cast<std::size_t>(std::max(count, 0)));
  if (!IsValidSlot(slot)) return std::nullopt;
  return slot;
}

std::optional<int> AddProfile(SettingsModel& model, const std::u16string& name) {
  const std::optional<int> slot = NextFreeSlot(model.appSettings);
  if (!slot) return std::nullopt;
  // The count grows first, which makes the slot found above the last shown one; its record is
  // reset after that.
  model.appSettings.SetProfileShowCount(model.appSettings.ProfileShowCount() + 1);
  ProfileRecord& record = model.profiles[static_cast<std::size_t>(*slot)];
  ResetProfileRecord(record, 0, model.sensorCode, *model.language);
  record.SetValue(kProfileName, name);
  return slot;
}

DeleteOutcome DeleteProfile(SettingsModel& model, int slot) {
  if (slot == model.CurrentProfileSlot()) return DeleteOutcome::kCurrentSlot;
  AppSettings& settings = model.appSettings;
  const int count = settings.ProfileShowCount();
  std::vector<int> list;
  for (std::size_t p = 0; p < kProfileCount; ++p) list.push_back(settings.ProfileShowList(p));
  const auto at = std::find(list.begin(), list.end(), slot);
  if (at == list.end() || at - list.begin() >= count) return DeleteOutcome::kNotShown;
  // Example: list {2, 0, 4, 1, 3} with count 3 becomes {2, 4, 1, 3, 0} with count 2 when slot 0 is
  // deleted, so slot 1 is the next free one.
  list.erase(at);
  list.push_back(slot);
  for (std::size_t p = 0; p < kProfileCount; ++p) settings.SetProfileShowList(p, list[p]);
  settings.SetProfileShowCount(count - 1);
  return DeleteOutcome::kDeleted;
}

std::optional<std::u16string> AcceptedProfileName(const std::u16string& typed) {
  std::size_t first = 0;
  std::size_t last = typed.size();
  while (first < last && IsSpace(typed[first])) ++first;
  while (last > first && IsSpace(typed[last - 1])) --last;
  // "  ab c " becomes "ab c"; a name of only white space is refused, and inner spaces are kept.
  if (first == last) return std::nullopt;
  return typed.substr(first, last - first);
}

}  // namespace pelrin::app
