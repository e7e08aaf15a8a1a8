// Property: for random valid records, writing then reading a profile file gives the same record, and
// reading then writing gives the same bytes.
#include <gtest/gtest.h>

#include <random>

#include "settings/profile_file.h"

namespace pelrin {
namespace {

// Draws from a seeded mt19937, so each run builds the same sequence of records.
class RandomRecords {
 public:
  explicit RandomRecords(unsigned seed) : random_(seed) {}

  // Any UTF-16 unit but the line feed, "=" and tabs included.
  std::u16string Text(std::size_t maxLength, bool allowEquals = true) {
    // The length is anything from 0 to maxLength, so empty texts occur too.
    std::u16string text(Below(maxLength + 1), u'x');
    for (auto& unit : text) {
      do {
        // One unit in four is any 16-bit value, lone surrogates included. The others come from the
        // nine listed characters, which include "=", tab, "|" and ";".
        unit = static_cast<char16_t>(Below(4) == 0 ? Below(0x10000) : u" =\t|;A中é0"[Below(9)]);
      } while (unit == u'\n' || (!allowEquals && unit == u'='));
    }
    return text;
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Below(256)); }
  Colour AnyColour() { return MakeColour(Byte(), Byte(), Byte()); }

  ProfileRecord Record() {
    ProfileRecord r;
    for (auto& pair : r.namedSettings) {
      // The "K" prefix keeps the key from being empty, which the reader refuses as damaged.
      pair.key = u"K" + Text(8, /*allowEquals=*/false);
      pair.value = Text(12);
    }
    for (auto& key : r.keyAssignments) {
      key.name = Text(10);
      key.value = {Byte(), Byte(), Byte()};
      // Any 32-bit value, since the file keeps the whole index.
      key.macroIndex = static_cast<std::uint32_t>(random_());
      key.macro.name = Text(10);
      // From 0 up to kMaxMacroActions, the most the reader keeps.
      key.macro.actionCount = static_cast<std::uint32_t>(Below(kMaxMacroActions + 1));
      for (auto& action : key.macro.actions) action = static_cast<MacroAction>(random_());
      key.macro.commandCount = CountMacroCommands(key.macro);  // the reader rebuilds it from the actions
    }
    r.PollingRateName = Text(8);
    r.PollingRateValue = {Byte(), Byte(), Byte()};
    r.Lighting1OffOn = Byte();
    r.Lighting1Name = Text(8);
    r.Lighting1ModeValue = {Byte(), Byte(), Byte()};
    for (std::size_t m = 0; m < kLightingModeCount; ++m) {
      r.Lighting1Speed[m] = Byte();
      r.Lighting1Brightness[m] = Byte();
      r.Lighting1Direction[m] = Byte();
      for (std::size_t c = 0; c < kLightingColourSlots; ++c) {
        r.Lighting1ColorSelected[m][c] = Byte();
        r.Lighting1FixedColor[m][c] = AnyColour();
      }
    }
    r.Lighting2OffOn = Byte();
    r.Lighting2Name = Text(8);
    r.Lighting2ModeValue = {Byte(), Byte(), Byte()};
    r.Lighting2Speed = Byte();
    r.Lighting2Brightness = Byte();
    r.Lighting2FixedColor = AnyColour();
    r.DPIOffOnFlagValue = Byte();
    for (auto& value : r.XYSetting) value = static_cast<std::uint16_t>(Below(0x10000));
    r.CurrentDPILevelValue = Byte();
    for (auto& colour : r.DPILevelIndication) colour = AnyColour();
    r.AngleSnapValue = Byte();
    r.LiftDetectionValue = Byte();
    return r;
  }

 private:
  // Uniform over 0 to limit - 1; limit must be at least 1.
  std::size_t Below(std::size_t limit) { return std::uniform_int_distribution<std::size_t>(0, limit - 1)(random_); }
  std::mt19937 random_;
};

TEST(ProfileFileRoundTrip, RandomRecordsSurviveWriteThenReadAndFilesReadThenWrite) {
  // A fixed seed makes a failing record reproducible by its index i.
  RandomRecords random(20240419);
  for (int i = 0; i < 300; ++i) {
    const ProfileRecord record = random.Record();
    const std::string bytes = EncodeProfileFile(record);
    ProfileRecord read;
    const Status result = ParseProfileFile(bytes, read);
    // On failure, the parser's line and message point at the part that broke.
    ASSERT_TRUE(result) << "record " << i << ", line " << result.line << ": " << result.error;
    ASSERT_EQ(read, record) << "record " << i;
    ASSERT_EQ(EncodeProfileFile(read), bytes) << "record " << i;
  }
}

}  // namespace
}  // namespace pelrin
