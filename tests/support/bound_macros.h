// A profile with four bound macros, the heaviest whole pass the session tests and benchmarks send.
#pragma once

#include "macros/macro_library.h"
#include "settings/profile_record.h"

namespace pelrin::testing {

// Four macros of 10, 20, 30 and 40 strokes (20 to 80 events of three bytes: 3, 5, 8 and 10 packets),
// indexes 500 to 503, kept in `library` as top-level items 50 to 53 and bound to buttons 1, 2, 4 and 5 of
// `record`.
void BindFourMacros(ProfileRecord& record, MacroLibrary& library);

}  // namespace pelrin::testing
