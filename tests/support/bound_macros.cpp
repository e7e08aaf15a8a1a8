// A profile with four bound macros.
#include "tests/support/bound_macros.h"

#include <memory>

#include "macros/macro_key.h"

namespace pelrin::testing {

void BindFourMacros(ProfileRecord& record, MacroLibrary& library) {
  const std::size_t buttons[] = {1, 2, 4, 5};
  for (int m = 0; m < 4; ++m) {
    MacroItem item;
    item.name = u"macro";
    item.macro = std::make_unique<MacroKey>(CreateMacroKey(item.name));
    item.macro->index = static_cast<std::uint32_t>(500 + m);
    for (int stroke = 0; stroke < 10 * (m + 1); ++stroke) {
      InsertStroke(*item.macro, item.macro->actionCount, static_cast<std::uint8_t>(0x41 + m));
    }
    KeyAssignment& slot = record.keyAssignments[buttons[m]];
    CopyMacroKey(slot.macro, *item.macro);
    slot.macroIndex = item.macro->index;
    slot.value = {0x90, 0x00, 0x00};
    library.Store({0, 50 + m, 0, 0}, std::move(item));
  }
}

}  // namespace pelrin::testing
