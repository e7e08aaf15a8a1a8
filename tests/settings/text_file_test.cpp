// The UTF-16 line format every stored file shares, and the crash-safe save behind it.
#include "settings/hex_text.h"
#include "settings/text.h"
#include "settings/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <optional>
#include <utility>

namespace pelrin {
namespace {

// Encodes each UTF-16 unit low byte first, with no byte-order mark: 中 (U+4E2D) becomes 2D 4E.
std::string Utf16(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The splitter drops the first two bytes whatever they are and breaks only at line feeds, so a CR
// stays on its line. It yields no empty line after a final line feed and ignores a trailing odd
// byte. Without a mark, the two bytes of '[' are the ones dropped.
TEST(Utf16Lines, SkipsTheFirstTwoBytesUnexaminedAndKeepsCarriageReturns) {
  struct Case {
    std::string bytes;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"\xFF\xFE" + Utf16(u"[Setting]\nA=1\n"), {u"[Setting]", u"A=1"}},
      {"\xFF\xFE" + Utf16(u"[Setting]\r\nA=1"), {u"[Setting]\r", u"A=1"}},
      {Utf16(u"[Setting]\n"), {u"Setting]"}},  // no byte-order mark: the first character is lost
      {"\xFF\xFE" + Utf16(u"a\n\nb\n") + "x", {u"a", u"", u"b"}},
      {"\xFF\xFE", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitUtf16Lines(c.bytes), c.lines);
}

// Encoding writes the mark, then every line followed by a line feed. The final empty line
// therefore shows up as two line feeds in a row and splits back to an empty last line.
TEST(Utf16Lines, EncodeAndSplitRoundTrip) {
  const std::vector<std::u16string> lines = {u"[Setting]", u"ProfileName=中文=x", u"\tTab", u""};
  const std::string bytes = EncodeUtf16Lines(lines);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE[\0", 4));
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\n\0\n\0", 4));
  EXPECT_EQ(SplitUtf16Lines(bytes), lines);
}

class AtomicWrite : public ::testing::Test {
 protected:
  // The folder name carries the process id and the test name, so parallel runs and separate tests
  // do not share a folder. It is wiped first in case an earlier run left it behind.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("pelrin-atomic-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(AtomicWrite, ReplacesTheWholeFile) {
  const auto path = folder_ / "config.ini";
  ASSERT_TRUE(WriteFileAtomically(path, std::string(1000, 'a')));
  ASSERT_TRUE(WriteFileAtomically(path, "short"));
  EXPECT_EQ(ReadFileBytes(path), "short");
  // One entry in the folder means no temporary file was left beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

TEST_F(AtomicWrite, AFailurePartWayKeepsTheOldFileAndLeavesNoTemporary) {
  const auto path = folder_ / "default0.psf";
  ASSERT_TRUE(WriteFileAtomically(path, "old contents"));

  // Let writes beyond 4 KiB fail the way a full disk makes them fail.
  std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, writing past the 4096-byte size limit returns an error instead of ending
  // the process. The limit is put back right after the call, so the checks below and later tests
  // run without it.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const bool ok = static_cast<bool>(WriteFileAtomically(path, std::string(64 * 1024, 'n')));
  ::setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadFileBytes(path), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

// Both a missing parent folder and an empty path must make the write report failure.
TEST_F(AtomicWrite, FailsWhenTheFolderIsMissing) {
  EXPECT_FALSE(WriteFileAtomically(folder_ / "missing" / "x.ini", "x"));
  EXPECT_FALSE(WriteFileAtomically("", "x"));
}

// Follows strtoll. Leading spaces and a sign are taken, and parsing stops at the first invalid
// digit, so 'FG' gives 15. Base 16 accepts a 0x prefix, but '0x' alone is 0, and overflow clamps
// to the largest long long.
TEST(ParseLeadingInteger, BehavesLikeTheCLibrary) {
  struct Case {
    std::u16string_view text;
    int base;
    long long value;
  } cases[] = {
      {u"12abc", 10, 12}, {u"abc", 10, 0},      {u"", 10, 0},        {u"  -7", 10, -7},
      {u"007", 10, 7},    {u"0x3325", 16, 0x3325}, {u"CCDA", 16, 0xCCDA}, {u"0x", 16, 0},
      {u"FG", 16, 15},    {u"99999999999999999999", 10, 9223372036854775807LL},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLeadingInteger(c.text, c.base), c.value) << ToUtf8(c.text);
}

// Nothing is trimmed and only the first '=' splits. The rules gate an empty key and an empty value
// separately, so '=' needs both allowed.
TEST(SplitKeyValue, SplitsAtTheFirstEqualsAndRefusesWhatTheRulesDoNotAllow) {
  constexpr KeyValueRules kStrict{};
  constexpr KeyValueRules kEmptyKey{.allowEmptyKey = true};
  constexpr KeyValueRules kEmptyValue{.allowEmptyValue = true};
  constexpr KeyValueRules kBoth{.allowEmptyKey = true, .allowEmptyValue = true};
  struct Case {
    std::u16string_view line;
    KeyValueRules rules;
    std::optional<std::pair<std::u16string_view, std::u16string_view>> split;
  } cases[] = {
      {u"Key=Value", kStrict, {{u"Key", u"Value"}}},
      {u"\tA = b\r", kStrict, {{u"\tA ", u" b\r"}}},  // nothing trimmed
      {u"a=b=c", kStrict, {{u"a", u"b=c"}}},
      {u"no equals", kBoth, std::nullopt},
      {u"", kBoth, std::nullopt},
      {u"=v", kStrict, std::nullopt},
      {u"=v", kEmptyValue, std::nullopt},
      {u"=v", kEmptyKey, {{u"", u"v"}}},
      {u"k=", kStrict, std::nullopt},
      {u"k=", kEmptyKey, std::nullopt},
      {u"k=", kEmptyValue, {{u"k", u""}}},
      {u"=", kEmptyKey, std::nullopt},
      {u"=", kBoth, {{u"", u""}}},
  };
  for (const auto& c : cases) {
    const auto split = SplitKeyValue(c.line, c.rules);
    ASSERT_EQ(split.has_value(), c.split.has_value()) << ToUtf8(c.line);
    if (!split) continue;
    EXPECT_EQ(split->key, c.split->first) << ToUtf8(c.line);
    EXPECT_EQ(split->value, c.split->second) << ToUtf8(c.line);
  }
}

// kLeadingDigits reads up to two hex digits from pos and stops at the first non-digit: 'A?' is
// 0x0A, while '?A' and ' A' are 0. kGeneralConversion skips spaces and takes a sign, so '-1' wraps
// to 0xFF. A pos at the end of the text gives 0 under both.
TEST(HexByteAt, ThePairRulesDifferOnlyWhereThePairIsNotTwoDigits) {
  struct Case {
    std::u16string_view text;
    std::size_t pos;
    std::uint8_t leadingDigits;
    std::uint8_t generalConversion;
  } cases[] = {
      {u"a0", 0, 0xA0, 0xA0}, {u"x7F", 1, 0x7F, 0x7F}, {u"A?", 0, 0x0A, 0x0A}, {u"?A", 0, 0, 0},
      {u" A", 0, 0, 0x0A},    {u"-1", 0, 0, 0xFF},     {u"+1", 0, 0, 1},        {u"0x", 0, 0, 0},
      {u"0F", 1, 0x0F, 0x0F}, {u"AB", 2, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexByteAt(c.text, c.pos, HexPairRule::kLeadingDigits), c.leadingDigits) << ToUtf8(c.text) << " @" << c.pos;
    EXPECT_EQ(HexByteAt(c.text, c.pos, HexPairRule::kGeneralConversion), c.generalConversion)
        << ToUtf8(c.text) << " @" << c.pos;
  }
}

// Each action word is written as its four bytes, two hex digits each, byte 0 first.
// MakeAction(0x01, 0x80, 0xAB, 0xFF) gives 0180ABFF, and the raw word 0x12345678 gives 78563412,
// so byte 0 is the low byte.
TEST(AllAction, WritesEachWordByteZeroFirstAndReadsItBack) {
  std::array<MacroAction, kMaxMacroActions> actions{};
  actions[0] = MakeAction(0x01, 0x80, 0xAB, 0xFF);
  actions[kMaxMacroActions - 1] = 0x12345678;
  std::u16string text = u"AllAction=";
  AppendAllAction(text, actions);
  ASSERT_EQ(text.size(), 10 + kAllActionLength);
  EXPECT_EQ(text.substr(10, 8), u"0180ABFF");
  EXPECT_EQ(text.substr(text.size() - 8), u"78563412");
  for (const auto rule : {HexPairRule::kLeadingDigits, HexPairRule::kGeneralConversion}) {
    EXPECT_EQ(ParseAllAction(std::u16string_view(text).substr(10), rule), actions);
  }
}

TEST(Utf8, RoundTripsAndReplacesBrokenSequences) {
  EXPECT_EQ(ToUtf8(u"中文 ok 😀"), "中文 ok 😀");
  EXPECT_EQ(FromUtf8("中文 ok 😀"), u"中文 ok 😀");
  // A lead byte with no continuation becomes U+FFFD, and a lone surrogate is written as EF BF BD,
  // the UTF-8 form of U+FFFD.
  EXPECT_EQ(FromUtf8("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  // FormatHex pads with zeros to the given width and uses capital letters.
  EXPECT_EQ(FormatHex(0x3325, 4), u"3325");
  EXPECT_EQ(FormatHex(0xA, 2), u"0A");
}

}  // namespace
}  // namespace pelrin
