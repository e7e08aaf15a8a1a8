// Profiles with macros bound to their buttons, the heaviest whole passes the session tests and benchmarks send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "macros/macro_library.h"
#include "settings/profile_record.h"

namespace pelrin::testing {

// One macro of `strokes` presses and releases of `key`, kept in the library at `location` with `index` and
// bound to `button` (value 90 00 00).
struct BoundMacro {
  std::size_t button = 0;
  int strokes = 0;
  std::uint8_t key = 0x41;
  std::uint32_t index = 0;
  MacroItemLocation location;
};
void BindMacros(ProfileRecord& record, MacroLibrary& library, std::span<const BoundMacro> macros);

// Four macros of 10, 20, 30 and 40 strokes (20 to 80 events of three bytes: 3, 5, 8 and 10 packets),
// indexes 500 to 503, kept in `library` as top-level items 50 to 53 and bound to buttons 1, 2, 4 and 5 of
// `record`.
void BindFourMacros(ProfileRecord& record, MacroLibrary& library);

}  // namespace pelrin::testing
