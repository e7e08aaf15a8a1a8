// Selection state that radio-style buttons and tabs draw from. A window owns it, hands it to its controls
// and reads it when it stores its settings; the toolkit knows no member of any group.
#pragma once

#include <cstdint>
#include <span>

namespace pelrin {

// A selection word shared by radio-style buttons: every member owns a bit, and selecting a member clears
// the other bits of its group. The window owns it and reads it when it stores its settings.
struct RadioMember {
  unsigned id;
  std::uint32_t bit;
  std::uint32_t group;
};
class RadioSelection {
 public:
  RadioSelection(std::span<const RadioMember> members, std::uint32_t initialMask)
      : members_(members), mask(initialMask) {}
  const RadioMember* Find(unsigned id) const;
  bool IsSelected(unsigned id) const;
  // Selects the member; returns true when the word changed. Identifiers of no member change nothing.
  bool Select(unsigned id);

 private:
  std::span<const RadioMember> members_;

 public:
  std::uint32_t mask;
};

// A run of tabs firstId, firstId + 1, ...: the tab firstId + index is the selected one. `index` may be
// bound to the window's own variable. A copy still points at the original's `ownIndex`: keep the object
// where the window built its tabs with it, or bind `index` again after copying.
struct TabSelection {
  unsigned firstId = 0;
  int count = 0;
  int ownIndex = 0;
  int* index = &ownIndex;
  // Index 0 to count - 1 of a tab of the run, else -1.
  int IndexOf(unsigned id) const;
  bool IsSelected(unsigned id) const;
  // Makes the tab current; returns true when the index changed.
  bool Select(unsigned id);
};

}  // namespace pelrin
