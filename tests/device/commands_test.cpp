// Every command frame and payload, pinned by a golden table of one hex line per frame.
#include <gtest/gtest.h>


#include "device/encoding.h"
#include "device/frame.h"
#include "settings/profile_defaults.h"
#include "tests/device/golden.h"

namespace pelrin {
namespace {



// A press is the key code alone; a release is the same code with bit 0x8000 set.
constexpr MacroAction Press(std::uint8_t code) { return code; }
constexpr MacroAction Release(std::uint8_t code) { return code | 0x8000u; }
constexpr MacroAction Pause(unsigned ms) {
  // Puts the delay's bytes high to low into bytes 1, 2 and 3 of the action, next to kDelayCode.
  // For example, 5000 = 0x1388 gives 0x13 << 16 | 0x88 << 24, that is kDelayCode | 0x88130000, and
  // 50 gives kDelayCode | 0x32000000.
  return kDelayCode | (((ms >> 16) & 0xFF) << 8) | (((ms >> 8) & 0xFF) << 16) | ((ms & 0xFF) << 24);
}
// The amount goes in the top byte, above the movement code.
constexpr MacroAction Move(std::uint8_t code, std::uint8_t amount) { return code | (static_cast<MacroAction>(amount) << 24); }

MacroKey MakeMacro(std::initializer_list<MacroAction> actions) {
  MacroKey macro;
  // Stores the actions in the given order; actionCount ends at the number given.
  for (MacroAction a : actions) macro.actions[macro.actionCount++] = a;
  return macro;
}

// Nine events: a key stroke with a long pause (held to 4095 ms), a modifier, a click, both movements
// and the wheel.
MacroKey NineEventMacro() {
  // These 11 actions make up the nine events; the test at the end of this file expects an event
  // count of 9 from them, so the pauses are not counted as events.
  return MakeMacro({Press(0x41), Pause(50), Release(0x41), Pause(5000), Press(0xA0), Release(0xA0), Press(0xE0),
                    Release(0xE0), Move(0xE5, 5), Move(0xE6, 0xFB), Move(0xE7, 0xFF)});
}

// Builds the sensor 0x3325 default record with the given lighting mode, then applies the optional
// edit. The lambdas below capture nothing, so they convert to this function pointer.
ProfileRecord WithLighting(std::uint8_t mode, void (*edit)(ProfileRecord&) = nullptr) {
  ProfileRecord record = DefaultProfileRecord(0, 0x3325, LanguageTable{});
  record.Lighting1ModeValue = {mode, 0, 0};
  if (edit != nullptr) edit(record);
  return record;
}

// A single SequenceCounter runs through every case, so each frame's sequence byte depends on all
// the frames before it: adding or reordering a case changes every later golden line.
std::string AllCommandFrames() {
  GoldenWriter out;
  SequenceCounter seq;
  DpiTable table3325;
  BuildDpiTable(0x3325, table3325);
  const ProfileRecord defaults = DefaultProfileRecord(0, 0x3325, LanguageTable{});

  out.Case("key assignments of the default profile, positions 0 to 5 (3 and 4 exchanged)");
  const KeyImage keys = EncodeKeyImage(defaults);
  // Writes one frame per device position, all from the same encoded key image.
  for (std::size_t p = 0; p < kDevicePositions; ++p) out.Frame(KeyAssignmentFrame(keys, p, seq));

  out.Case("slot 3 given 41 00 00 goes out as position 4");
  ProfileRecord slot3 = defaults;
  slot3.keyAssignments[3].value = {0x41, 0x00, 0x00};
  out.Frame(KeyAssignmentFrame(EncodeKeyImage(slot3), 4, seq));

  out.Case("DPI stages, sensor 0x3325 defaults: 5 stages, second active, codes index + 1");
  out.Frame(DpiStagesFrame(EncodeDpiBlock(defaults, table3325), seq));

  out.Case("DPI stages, sensor 0x3360, stages 1 3 5 enabled, third enabled active, codes = index");
  {
    DpiTable table;
    BuildDpiTable(0x3360, table);
    ProfileRecord r = defaults;
    // 0x15 is binary 10101, which sets bits 0, 2 and 4, so stages 1, 3 and 5 are enabled.
    r.DPIOffOnFlagValue = 0x15;
    r.CurrentDPILevelValue = 2;
    r.XYSetting = {3, 7, 15, 31, 120, 59, 59, 59};
    out.Frame(DpiStagesFrame(EncodeDpiBlock(r, table), seq));
  }

  out.Case("DPI stages, sensor 0x3104: indexes beyond the 48 entries send the last code (47)");
  {
    DpiTable table;
    BuildDpiTable(0x3104, table);
    ProfileRecord r = defaults;
    // 0xFFFF, 48, 58 and 50 all lie past index 47, the last of the 48 entries, so each of them is
    // sent as 47.
    r.XYSetting = {4, 15, 0xFFFF, 48, 47, 58, 58, 50};
    out.Frame(DpiStagesFrame(EncodeDpiBlock(r, table), seq));
  }

  out.Case("DPI colours of the default profile");
  out.Frame(DpiColoursFrame(EncodeDpiColours(defaults), seq));

  out.Case("polling rate indexes 0, 1, 2, 3 and 7 (unknown means 1 ms)");
  // Index 7 stands for an unknown rate.
  for (std::uint8_t index : {0, 1, 2, 3, 7}) {
    ProfileRecord r = defaults;
    r.PollingRateValue[0] = index;
    out.Frame(PollingRateFrame(EncodePollingImage(r), seq));
  }

  out.Case("lift height \"1\", \"2\" and \"abc\" (anything but 1 means 2)");
  for (const char16_t* text : {u"1", u"2", u"abc"}) {
    ProfileRecord r = defaults;
    r.SetValue(kLiftDetectionHeight, text);
    out.Frame(LiftHeightFrame(EncodeLiftImage(r), seq));
  }

  out.Case("debounce \"12\" and \"0300\" (decimal, low byte: 0x2C)");
  // "0300" reads as decimal 300, which is 0x12C, so its low byte is 0x2C.
  for (const char16_t* text : {u"12", u"0300"}) {
    ProfileRecord r = defaults;
    r.SetValue(kKeyDebounce, text);
    out.Frame(DebounceFrame(EncodeDebounceImage(r), seq));
  }

  out.Case("power saving: sleep 10 minutes, lighting off while moving");
  {
    ProfileRecord r = defaults;
    r.SetValue(kPowerDownTime, u"10");
    r.SetValue(kMoveLightingOnOffMode, u"1");
    out.Frame(PowerSavingFrame(EncodePowerImage(r), seq));
  }

  out.Case("motion wake on, then off");
  out.Frame(MotionWakeFrame(EncodeMotionWakeImage(defaults), seq));
  {
    ProfileRecord r = defaults;
    r.SetValue(kMotionWakeup, u"0");
    out.Frame(MotionWakeFrame(EncodeMotionWakeImage(r), seq));
  }

  out.Case("lighting mode 0 (L = 2)");
  out.Frame(LightingFrame(EncodeLightingBlock(WithLighting(0)), seq));
  out.Case("lighting mode 1 of the defaults: direction byte");
  out.Frame(LightingFrame(EncodeLightingBlock(defaults), seq));
  out.Case("lighting mode 2 with all seven colours (L = 24)");
  out.Frame(LightingFrame(EncodeLightingBlock(WithLighting(2)), seq));
  out.Case("lighting mode 2 with 0 colours: all selected colours black (L = 3)");
  out.Frame(LightingFrame(EncodeLightingBlock(WithLighting(2, [](ProfileRecord& r) {
                                 r.Lighting1FixedColor[2].fill(0);
                               })),
                         seq));
  out.Case("lighting mode 2: colour 1 unselected, colour 3 black: five colours in order");
  out.Frame(LightingFrame(EncodeLightingBlock(WithLighting(2, [](ProfileRecord& r) {
                                 r.Lighting1ColorSelected[2][1] = 0;
                                 r.Lighting1FixedColor[2][3] = 0;
                               })),
                         seq));
  out.Case("lighting mode 3: one colour, brightness step 3");
  out.Frame(LightingFrame(EncodeLightingBlock(WithLighting(3)), seq));
  out.Case("lighting mode 6 with colour 2 unselected: its place stays zero");
  out.Frame(LightingFrame(EncodeLightingBlock(WithLighting(6, [](ProfileRecord& r) {
                                 r.Lighting1ColorSelected[6][2] = 0;
                               })),
                         seq));
  out.Case("lighting mode 7: two colour places");
  out.Frame(LightingFrame(EncodeLightingBlock(WithLighting(7)), seq));
  out.Case("lighting mode 9 with speed 20 (the low nibble keeps speed + 1 AND 0x0F)");
  out.Frame(LightingFrame(EncodeLightingBlock(WithLighting(9, [](ProfileRecord& r) { r.Lighting1Speed[9] = 20; })),
                         seq));
  out.Case("lighting mode 12: no settings, empty payload");
  out.Frame(LightingFrame(EncodeLightingBlock(WithLighting(12)), seq));

  out.Case("macro 1 with 9 events: two packets, lengths 26 and 3");
  for (const Report& packet : MacroPackets(EncodeMacroImage(NineEventMacro(), 1).image, seq)) {
    out.Frame(packet);
  }
  out.Case("macro 2 with no events: one packet, length 1");
  for (const Report& packet : MacroPackets(EncodeMacroImage(MacroKey{}, 2).image, seq)) {
    out.Frame(packet);
  }

  out.Case("factory reset");
  out.Frame(BuildFactoryResetFrame(seq));
  out.Case("status request: packet byte 0, no payload");
  out.Frame(BuildGetStatusFrame(seq));

  out.Case("sequence wraps from 255 to 0");
  // From 254, the three frames use 254, 255 and then 0.
  seq.Reset(254);
  for (int i = 0; i < 3; ++i) out.Frame(BuildGetStatusFrame(seq));
  return out.text();
}

TEST(Commands, MatchGoldenTable) { ExpectGolden("commands.golden", AllCommandFrames()); }

TEST(Commands, FrameHeaderAndZeroFill) {
  SequenceCounter seq;
  const std::uint8_t payload[] = {7};
  const Report frame = BuildFrame(Command::kSetPollingRate, payload, seq);
  // 23 characters cover the first 8 bytes: 8 × 3 minus the last byte's trailing space.
  EXPECT_EQ(FormatReportHex(frame).substr(0, 23), "0C 01 07 00 01 01 01 07");
  // After one frame, Peek returns 2, so building a frame moves the counter on by one.
  EXPECT_EQ(seq.Peek(), 2);
  for (std::size_t i = 8; i < kReportSize; ++i) EXPECT_EQ(frame[i], 0) << i;
}

// The whole frame, 33 bytes: the given leading bytes, zeros after them.
std::string ZeroFilled(std::string leading) {
  // n bytes of "XX XX" text take 3n − 1 characters, so (size + 1) / 3 gives n. For example, the
  // 26-character mode 4 line is 9 bytes, and 24 " 00" are added to reach 33.
  for (std::size_t bytes = (leading.size() + 1) / 3; bytes < kReportSize; ++bytes) leading += " 00";
  return leading;
}

// Modes that send only the speed and brightness nibbles (L = 2), and modes from 10 on, which have no row
// in the per-mode arrays and send an empty payload (L = 0). Each mode's own speed and brightness are set,
// and a neighbour's differ, so a frame that reads another row shows it.
TEST(Commands, LightingModesWithoutColoursOrDirection) {
  struct Case {
    std::uint8_t mode;
    const char* frame;
  } cases[] = {
      {4, "0C 01 08 00 01 01 02 04 13"},   // brightness 0 + 1 = 1, speed 2 + 1 = 3
      {5, "0C 01 08 00 01 01 02 05 13"},
      {8, "0C 01 08 00 01 01 02 08 13"},
      {0, "0C 01 08 00 01 01 02 00 13"},
      {9, "0C 01 08 00 01 01 02 09 13"},
      {10, "0C 01 08 00 01 01 00"},
      {11, "0C 01 08 00 01 01 00"},
      {255, "0C 01 08 00 01 01 00"},
  };
  for (const Case& c : cases) {
    ProfileRecord record = DefaultProfileRecord(0, 0x3325, LanguageTable{});
    record.Lighting1ModeValue = {c.mode, 0, 0};
    record.Lighting1Speed.fill(5);
    record.Lighting1Brightness.fill(2);
    // Row 9's colours and the directions are set, so a mode that wrongly sent colours or a
    // direction would show extra bytes.
    record.Lighting1ColorSelected[9].fill(1);
    record.Lighting1FixedColor[9].fill(MakeColour(0x11, 0x22, 0x33));
    record.Lighting1Direction.fill(1);
    // Modes 10, 11 and 255 have no row, so only the modes that do get their own speed 2 and
    // brightness 0.
    if (c.mode < record.Lighting1Speed.size()) {
      record.Lighting1Speed[c.mode] = 2;
      record.Lighting1Brightness[c.mode] = 0;
    }
    // A fresh counter for each case, so every expected line can carry the same header bytes.
    SequenceCounter seq;
    EXPECT_EQ(FormatReportHex(LightingFrame(EncodeLightingBlock(record), seq)), ZeroFilled(c.frame))
        << "mode " << int{c.mode};
  }
}

TEST(MacroImage, CutsLongMacrosToWhatFifteenPacketsCarry) {
  MacroKey macro;
  // 168 actions, alternating press and release of one key.
  for (int i = 0; i < 168; ++i) macro.actions[macro.actionCount++] = (i % 2 == 0) ? Press(0x41) : Release(0x41);
  const MacroEncoding encoded = EncodeMacroImage(macro, 3);
  EXPECT_EQ(encoded.events, kMaxSentMacroEvents);
  EXPECT_EQ(encoded.droppedEvents, 168 - kMaxSentMacroEvents);
  EXPECT_EQ(encoded.image[3], kMaxSentMacroEvents);
  SequenceCounter seq;
  const std::vector<Report> packets = MacroPackets(encoded.image, seq);
  // The events that are kept fill 15 packets, and the last one is marked 0xEF with length 26.
  ASSERT_EQ(packets.size(), 15u);
  EXPECT_EQ(packets.back()[kPacketByte], 0xEF);
  EXPECT_EQ(packets.back()[kLengthByte], 26);
  // Nothing of the cut events is left in the image to differ from a shadow later.
  for (std::size_t i = kMacroEventBytesOffset + 3 * kMaxSentMacroEvents; i < kMacroImageSize; ++i) {
    EXPECT_EQ(encoded.image[i], 0) << i;
  }
}

TEST(MacroImage, EventCountComesFromTheActionsNotTheStoredCommandCount) {
  // A copy read back from a profile file has a command count of 0 whatever it holds.
  MacroKey macro = NineEventMacro();
  macro.commandCount = 0;
  // The count of 9 comes from walking the 11 actions, not from commandCount.
  EXPECT_EQ(EncodeMacroImage(macro, 1).image[3], 9);
  // A count beyond the action array (hand-edited file) walks the 336 actions there are.
  macro.actionCount = 400;
  EXPECT_EQ(EncodeMacroImage(macro, 1).events, kMaxSentMacroEvents);
}

}  // namespace
}  // namespace pelrin
