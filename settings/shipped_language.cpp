// The shipped language files' stored form, made from the embedded UTF-8 by the program's own conversion.
#include "settings/shipped_language.h"

#include <vector>

#include "settings/text.h"
#include "settings/text_file.h"

namespace pelrin {

std::string StoredLanguageFile(std::string_view utf8) {
  std::u16string text = FromUtf8(utf8);
  // A carriage return would stay in every line the reader splits and make it unreadable.
  std::erase(text, u'\r');
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    lines.emplace_back(text, start, end - start);
    start = end + 1;
  }
  if (lines.empty()) lines.emplace_back();
  return EncodeUtf16Lines(lines);
}

std::span<const ShippedLanguageFile> ShippedLanguageFiles() {
  // Made on first use: a start-up that finds the files in place only pays for a few kilobytes once.
  static const std::vector<std::string> stored = [] {
    std::vector<std::string> bytes;
    for (const auto& source : ShippedLanguageSources()) bytes.push_back(StoredLanguageFile(source.bytes));
    return bytes;
  }();
  static const std::vector<ShippedLanguageFile> files = [] {
    std::vector<ShippedLanguageFile> list;
    const auto sources = ShippedLanguageSources();
    for (std::size_t i = 0; i < sources.size(); ++i) list.push_back({sources[i].name, stored[i]});
    return list;
  }();
  return files;
}

}  // namespace pelrin
