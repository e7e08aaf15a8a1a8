// Hexadecimal bytes in stored text, and the AllAction value built from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "macros/macro_key.h"

namespace pelrin {

// The AllAction value: 336 action words of eight hexadecimal digits, each word's bytes in order 0 to 3.
inline constexpr std::size_t kAllActionLength = kMaxMacroActions * 8;

// How a pair of characters that are not two plain hexadecimal digits is read as a byte.
enum class HexPairRule {
  // The digits up to the first character that is not one: "A?" is 0x0A, "?A" and " A" are 0.
  kLeadingDigits,
  // The general conversion of ParseLeadingInteger over the two characters: leading white space, a sign
  // and "0x" count, so " A" is 0x0A and "-1" is 0xFF.
  kGeneralConversion,
};

// Two upper-case digits.
void AppendHexByte(std::u16string& text, std::uint8_t value);

// The byte whose two digits start at `pos`; characters past the end of `text` count as absent (no
// character gives 0).
std::uint8_t HexByteAt(std::u16string_view text, std::size_t pos, HexPairRule rule);

// The AllAction value of `actions`, appended to `text`.
void AppendAllAction(std::u16string& text, const std::array<MacroAction, kMaxMacroActions>& actions);

// The actions of an AllAction value; a value shorter than kAllActionLength reads its missing digits as
// absent.
std::array<MacroAction, kMaxMacroActions> ParseAllAction(std::u16string_view value, HexPairRule rule);

}  // namespace pelrin
