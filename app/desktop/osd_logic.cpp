// The texts of the on-screen display.
#include "app/desktop/osd_logic.h"

#include "app/main_window/page_logic.h"

namespace pelrin::app {
namespace {

// Each byte becomes one UTF-16 unit, so only ASCII text comes through unchanged.
std::u16string Ascii(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

OsdTexts MakeOsdTexts(const ProfileRecord& record, int activeCount, const DpiTable& table) {
  // A count past the enabled stages names the first stage rather than none.
  const int found = AbsoluteActiveStage(record.DPIOffOnFlagValue, activeCount);
  // A negative result from AbsoluteActiveStage shows as "DPI-1".
  const int k = found < 0 ? 0 : found;
  const int lookup = k > 7 ? 0 : k;
  OsdTexts texts;
  texts.stage = Ascii("DPI-" + std::to_string(k + 1));
  const std::size_t index = table.ClampIndex(record.XYSetting[static_cast<std::size_t>(lookup)]);
  // An empty table shows "0" instead of indexing into it.
  texts.value = Ascii(std::to_string(table.size() > 0 ? table.DpiAt(index) : 0));
  static const char* const kRates[] = {"125Hz", "250Hz", "500Hz", "1000Hz"};
  const std::uint8_t rate = record.PollingRateValue[0];
  // Rate bytes 0, 1 and 2 give 125, 250 and 500 Hz; 3 and anything above give "1000Hz".
  texts.rate = Ascii(kRates[rate < 3 ? rate : 3]);
  return texts;
}

int OsdValueX(const std::u16string& face, std::size_t length) {
  const bool song = face == u"宋体";
  // For example, "16000" (length 5) goes at 16 for most faces and 34 for the one listed; lengths
  // other than 4 or 5 always go at 50.
  if (length == 5) return song ? 34 : 16;
  if (length == 4) return song ? 44 : 34;
  return 50;
}

// Only "1000Hz" has 6 characters; "125Hz" to "500Hz" all go at 57.
int OsdRateX(std::size_t length) { return length == 6 ? 50 : 57; }

}  // namespace pelrin::app
