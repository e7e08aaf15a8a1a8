// Hexadecimal bytes in stored text, and the AllAction value built from them.
#include "settings/hex_text.h"

#include "settings/text.h"

namespace pelrin {
namespace {

// Value 0 to 15 of one hexadecimal digit in either case; -1 for any other character, which
// HexByteAt reads as "not a digit".
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

void AppendHexByte(std::u16string& text, std::uint8_t value) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  text += kDigits[value >> 4];
  text += kDigits[value & 0x0F];
}

std::uint8_t HexByteAt(std::u16string_view text, std::size_t pos, HexPairRule rule) {
  // A position at or past the end has no character, so its byte is 0.
  if (pos >= text.size()) return 0;
  const std::u16string_view pair = text.substr(pos, 2);
  const int high = HexDigit(pair[0]);
  // A pair cut short by the end of `text` has no low digit, so a lone "A" at the last position
  // goes to the rules below.
  const int low = pair.size() == 2 ? HexDigit(pair[1]) : -1;
  if (high >= 0 && low >= 0) return static_cast<std::uint8_t>(high * 16 + low);
  // The two characters go through ParseLeadingInteger in base 16 and the result is cut to its low
  // byte, so "-1" becomes 0xFF.
  if (rule == HexPairRule::kGeneralConversion) return static_cast<std::uint8_t>(ParseLeadingInteger(pair, 16));
  // The high digit alone, as in "A?" giving 0x0A; a bad high digit gives 0.
  return static_cast<std::uint8_t>(high < 0 ? 0 : high);
}

void AppendAllAction(std::u16string& text, const std::array<MacroAction, kMaxMacroActions>& actions) {
  // Each action adds eight digits, so the space for the whole value is reserved once.
  text.reserve(text.size() + kAllActionLength);
  for (MacroAction action : actions) {
    for (int byte = 0; byte < 4; ++byte) AppendHexByte(text, ActionByte(action, byte));
  }
}

std::array<MacroAction, kMaxMacroActions> ParseAllAction(std::u16string_view value, HexPairRule rule) {
  std::array<MacroAction, kMaxMacroActions> actions{};
  for (std::size_t i = 0; i < kMaxMacroActions; ++i) {
    // Action i starts at character 8 * i; action 2 reads its bytes at 16, 18, 20 and 22.
    const std::size_t word = 8 * i;
    actions[i] = MakeAction(HexByteAt(value, word, rule), HexByteAt(value, word + 2, rule),
                            HexByteAt(value, word + 4, rule), HexByteAt(value, word + 6, rule));
  }
  return actions;
}

}  // namespace pelrin
