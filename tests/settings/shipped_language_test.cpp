// The shipped language files: embedded as lang/ holds them, handed out in the stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "settings/shipped_language.h"
#include "settings/text.h"
#include "settings/text_file.h"
#include "settings_test_support.h"

namespace pelrin {
namespace {

using testing::Utf16File;

TEST(ShippedLanguageForm, UtfEightBecomesTheStoredFormWithLineFeedsOnly) {
  struct Case {
    const char* what;
    std::string_view utf8;
    std::u16string_view text;  // what the stored form must hold after its byte-order mark
  } cases[] = {
      {"line feeds", "[Setting]\n0=English\n", u"[Setting]\n0=English\n"},
      {"CRLF checkout", "[Setting]\r\n0=\xE4\xB8\xAD\xE6\x96\x87\r\n", u"[Setting]\n0=中文\n"},
      {"no final line feed", "[Setting]\n274=\xE7\xA7\xBB", u"[Setting]\n274=移\n"},
      {"empty last lines stay", "[Setting]\n\n\n", u"[Setting]\n\n\n"},
      {"beyond the basic plane", "0=\xF0\x9F\x98\x80\n", u"0=\U0001F600\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(StoredLanguageFile(c.utf8), Utf16File(c.text)) << c.what;
  // Byte for byte: the mark, then low byte first; 中 is U+4E2D.
  EXPECT_EQ(StoredLanguageFile("0=\xE4\xB8\xAD"), std::string("\xFF\xFE" "0\0=\0\x2D\x4E\n\0", 10));
}

// A broken sequence would reach the user as U+FFFD, so it must never be shipped.
bool IsUtf8(std::string_view bytes) { return ToUtf8(FromUtf8(bytes)) == bytes; }

TEST(ShippedLanguageForm, TheEmbeddedFilesAreLangAsItIsAndValidUtfEight) {
  EXPECT_FALSE(IsUtf8("0=\xE4\xB8"));
  ASSERT_EQ(ShippedLanguageSources().size(), 2u);
  for (const auto& source : ShippedLanguageSources()) {
    EXPECT_EQ(source.bytes, ReadFileBytes(std::filesystem::path(PELRIN_LANG_DIR) / source.name)) << source.name;
    EXPECT_TRUE(IsUtf8(source.bytes)) << source.name;
    EXPECT_TRUE(source.bytes.starts_with("[Setting]\n")) << source.name;
  }
}

TEST(ShippedLanguageForm, StoredFilesHoldTheTextsOfLang) {
  struct Case {
    const char* file;
    std::vector<std::u16string> lines;  // lines of lang/<file>, as the reader splits them
  } cases[] = {
      {"Lan_EN.txt", {u"0=English", u"85=Profile 1", u"150=Warning"}},
      {"Lan.txt", {u"0=中文", u"85=配置1", u"150=警告", u"274=移动唤醒"}},
  };
  for (const auto& c : cases) {
    const auto bytes = ShippedLanguage(c.file);
    ASSERT_TRUE(bytes) << c.file;
    ASSERT_EQ(bytes->size() % 2, 0u) << c.file;
    EXPECT_EQ(bytes->substr(0, 2), "\xFF\xFE") << c.file;
    EXPECT_EQ(bytes->substr(bytes->size() - 2), std::string("\n\0", 2)) << c.file;
    const auto lines = SplitUtf16Lines(*bytes);
    EXPECT_EQ(lines.front(), u"[Setting]") << c.file;
    for (const auto& line : lines) EXPECT_EQ(line.find(u'\r'), std::u16string::npos) << c.file;
    for (const auto& line : c.lines) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << c.file << ": " << ToUtf8(line);
    }
  }
}

}  // namespace
}  // namespace pelrin
