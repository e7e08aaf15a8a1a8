// Profiles with macros bound to their buttons.
#include "tests/support/bound_macros.h"

#include <memory>

#include "macros/macro_key.h"

namespace pelrin::testing {

// For each entry this builds a library item around a fresh macro key and appends `strokes` strokes
// of `key`, each inserted at the key's current actionCount so they stay in order. It copies that
// macro and its index into the record's slot for `button`, then stores the item at `location`.
void BindMacros(ProfileRecord& record, MacroLibrary& library, std::span<const BoundMacro> macros) {
  for (const BoundMacro& bound : macros) {
    MacroItem item;
    item.name = u"macro";
    item.macro = std::make_unique<MacroKey>(CreateMacroKey(item.name));
    item.macro->index = bound.index;
    for (int stroke = 0; stroke < bound.strokes; ++stroke) {
      InsertStroke(*item.macro, item.macro->actionCount, bound.key);
    }
    KeyAssignment& slot = record.keyAssignments[bound.button];
    // The slot's copy and index are read from item.macro before the move into the library below;
    // after that move item.macro can no longer be read here.
    CopyMacroKey(slot.macro, *item.macro);
    slot.macroIndex = item.macro->index;
    slot.value = {0x90, 0x00, 0x00};
    library.Store(bound.location, std::move(item));
  }
}

void BindFourMacros(ProfileRecord& record, MacroLibrary& library) {
  const BoundMacro macros[] = {
      {1, 10, 0x41, 500, {0, 50, 0, 0}},
      {2, 20, 0x42, 501, {0, 51, 0, 0}},
      {4, 30, 0x43, 502, {0, 52, 0, 0}},
      {5, 40, 0x44, 503, {0, 53, 0, 0}},
  };
  // The array converts to the span, so all four entries pass through the same loop in the order
  // listed.
  BindMacros(record, library, macros);
}

}  // namespace pelrin::testing
