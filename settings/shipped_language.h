// The language files shipped inside the program: kept as UTF-8 (as in lang/), handed out in the stored
// form (UTF-16LE, byte-order mark, line-feed endings).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelrin {

struct ShippedLanguageFile {
  std::string_view name;   // file name in the config folder, e.g. "Lan_EN.txt"
  std::string_view bytes;  // the file's contents
};

// The files in their stored form, made on the first call (they live until the program ends).
std::span<const ShippedLanguageFile> ShippedLanguageFiles();

// The shipped file called `name` in its stored form; nullopt when there is none.
std::optional<std::string_view> ShippedLanguage(std::string_view name);

// The files as the build embedded them from lang/: UTF-8, without a byte-order mark.
std::span<const ShippedLanguageFile> ShippedLanguageSources();

// The stored form of a UTF-8 language file: carriage returns (of a checkout with CRLF endings) dropped,
// a line feed added after the last line when it has none, then UTF-16LE with a byte-order mark.
std::string StoredLanguageFile(std::string_view utf8);

}  // namespace pelrin
