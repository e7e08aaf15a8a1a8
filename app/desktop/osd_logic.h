// The texts of the on-screen display and where its value text goes, from the active profile.
#pragma once

#include <string>

#include "settings/dpi_table.h"
#include "settings/profile_record.h"

namespace pelrin::app {

struct OsdTexts {
  std::u16string stage;  // "DPI-<stage>"
  std::u16string value;  // the stage's DPI
  std::u16string rate;   // "125Hz" to "1000Hz"
};

// For the active profile with `activeCount` enabled stages below the active one.
OsdTexts MakeOsdTexts(const ProfileRecord& record, int activeCount, const DpiTable& table);

// Design x of the value text: it depends on the face of the UI font and on the text's length.
int OsdValueX(const std::u16string& face, std::size_t length);
// Design x of the rate text: "1000Hz" sits further left than the shorter rates.
int OsdRateX(std::size_t length);

}  // namespace pelrin::app
