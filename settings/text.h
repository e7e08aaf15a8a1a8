// Text helpers shared by the stored formats: UTF-8/UTF-16 conversion, number parsing and formatting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelrin {

// One "key=value" line of a stored file, split at its first "=" (a value may hold further "=").
// Nothing is trimmed: white space, tabs and carriage returns stay in the key and the value.
struct KeyValueLine {
  std::u16string_view key;
  std::u16string_view value;
};

// What a reader accepts beyond a line with an "=", a key before it and a value after it. A line without
// "=" is always refused.
struct KeyValueRules {
  bool allowEmptyKey = false;    // "=value"
  bool allowEmptyValue = false;  // "key="
};

// Views into `line`; nullopt when the line has no "=" or breaks one of `rules`.
std::optional<KeyValueLine> SplitKeyValue(std::u16string_view line, KeyValueRules rules);

// Conversions between the program's UTF-16 text and UTF-8 (terminal, file names). Invalid sequences
// become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// Converts the leading number of `text` the way the C library's wcstol does: leading white space, an
// optional sign, for base 16 an optional "0x", then digits up to the first character that is not a digit
// of the base. No digit gives 0. The result saturates at the limits of a 64-bit integer.
long long ParseLeadingInteger(std::u16string_view text, int base);

// "%d", "%u" and "%.NX" (upper case, zero-padded to at least `width` digits) as UTF-16.
std::u16string FormatDecimal(long long value);
std::u16string FormatHex(std::uint32_t value, int width);

}  // namespace pelrin
