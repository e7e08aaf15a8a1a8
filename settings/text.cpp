// Text helpers shared by the stored formats.
#include "settings/text.h"

#include <limits>

namespace pelrin {

std::optional<KeyValueLine> SplitKeyValue(std::u16string_view line, KeyValueRules rules) {
  const std::size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos) return std::nullopt;
  const KeyValueLine split{line.substr(0, equals), line.substr(equals + 1)};
  // A line of just "=" has both parts empty, so it passes only when both rules allow emptiness.
  if (split.key.empty() && !rules.allowEmptyKey) return std::nullopt;
  if (split.value.empty() && !rules.allowEmptyValue) return std::nullopt;
  return split;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  // Reserves one byte per unit, which is exact for ASCII; other text grows the string as it goes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, and the low unit is skipped.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // Every continuation byte must lie inside `text`; a sequence cut off at the end is invalid.
    bool valid = i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (next & 0x3F);
    }
    if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\uFFFD';
      // Only the lead byte is consumed, so each following byte is looked at again: E2 82 at the
      // end of the text gives two U+FFFD.
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    // Code points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, giving
    // 0xD83D then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

long long ParseLeadingInteger(std::u16string_view text, int base) {
  std::size_t i = 0;
  auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  auto digit = [base](char16_t c) -> int {
    int d = -1;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'z') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'Z') d = c - u'A' + 10;
    // A letter or digit at or above `base` is not a digit, so '9' ends a base-8 number.
    return d < base ? d : -1;
  };
  // The prefix is skipped only when a hex digit follows it; "0x" alone parses the "0" and stops at
  // 'x', giving 0.
  if (base == 16 && i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      digit(text[i + 2]) >= 0) {
    i += 2;
  }
  unsigned long long magnitude = 0;
  bool saturated = false;
  const unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  // One division up front instead of one per digit: these numbers are parsed by the thousand per file.
  const unsigned long long cutoff = limit / static_cast<unsigned>(base);
  // For base 10, cutoff is 922337203685477580 and cutoffDigit is 7: a digit above 7 at that
  // magnitude would pass the maximum.
  const unsigned long long cutoffDigit = limit % static_cast<unsigned>(base);
  for (; i < text.size(); ++i) {
    const int d = digit(text[i]);
    if (d < 0) break;
    // Digits after saturation are still consumed but no longer added.
    if (saturated) continue;
    if (magnitude > cutoff || (magnitude == cutoff && static_cast<unsigned>(d) > cutoffDigit)) {
      saturated = true;
    } else {
      magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
  }
  // A negative number saturates to the minimum, so "-9223372036854775808" comes back exact
  // although its magnitude passed the positive limit.
  if (saturated) return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
  // The magnitude is at most the maximum here, so negating it cannot overflow.
  return negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
}

std::u16string FormatDecimal(long long value) {
  const std::string digits = std::to_string(value);
  // to_string yields only ASCII digits and '-', so widening each char keeps its value.
  return std::u16string(digits.begin(), digits.end());
}

std::u16string FormatHex(std::uint32_t value, int width) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  // The do-while writes at least one digit, so 0 gives "0".
  do {
    out.insert(out.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(out.size()) < width) out.insert(out.begin(), u'0');
  return out;
}

}  // namespace pelrin
