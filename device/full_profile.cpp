// Building and sending a whole profile.
#include "device/full_profile.h"

#include <algorithm>

#include "device/report_channel.h"
#include "device/sync.h"

namespace pelrin {

// Frames come out in the order they are pushed, each built with the next value of `sequence`, so
// the caller sends them as given; `record` itself is changed by the macro numbering before
// anything is encoded.
FullProfileFrames BuildFullProfileFrames(ProfileRecord& record, const DpiTable& table, const MacroLibrary& library,
                                         const LanguageTable& language, SequenceCounter& sequence) {
  // Numbering comes first because the macro loop below reads each button's macro number from its
  // value.
  NumberButtonMacros(record, library, language, false);
  FullProfileFrames out;
  std::vector<Report>& frames = out.frames;
  const KeyImage keys = EncodeKeyImage(record);
  for (std::size_t p = 0; p < kDevicePositions; ++p) frames.push_back(KeyAssignmentFrame(keys, p, sequence));
  frames.push_back(DpiStagesFrame(EncodeDpiBlock(record, table), sequence));
  frames.push_back(DpiColoursFrame(EncodeDpiColours(record), sequence));
  frames.push_back(PollingRateFrame(EncodePollingImage(record), sequence));
  frames.push_back(LiftHeightFrame(EncodeLiftImage(record), sequence));
  frames.push_back(DebounceFrame(EncodeDebounceImage(record), sequence));
  frames.push_back(LightingFrame(EncodeLightingBlock(record), sequence));
  frames.push_back(PowerSavingFrame(EncodePowerImage(record), sequence));
  frames.push_back(MotionWakeFrame(EncodeMotionWakeImage(record), sequence));
  // One flag per macro number, so two buttons sharing a number send its packets once, from the
  // first such button.
  std::array<bool, kMacroNumbers> sent{};
  for (const KeyAssignment& slot : record.keyAssignments) {
    if (slot.value[0] != kMacroCategory) continue;
    // Only the low four bits count: a second byte of 0x23 gives number 3.
    const std::size_t number = slot.value[1] & 0x0F;
    if (sent[number]) continue;
    sent[number] = true;
    const MacroEncoding encoded = EncodeMacroImage(slot.macro, static_cast<std::uint8_t>(number));
    // Dropped events are summed over distinct macros only, since repeated numbers are skipped
    // above.
    out.droppedMacroEvents += encoded.droppedEvents;
    const std::vector<Report> packets = MacroPackets(encoded.image, sequence);
    frames.insert(frames.end(), packets.begin(), packets.end());
  }
  return out;
}

bool SendFrames(FeatureTransport& transport, Clock& clock, const std::vector<Report>& frames) {
  ReportChannel channel(transport, clock);
  // With no feature interface open nothing is sent; otherwise true comes back without regard to
  // what each send returned.
  if (!channel.HasWriteHandle()) return false;
  for (const Report& frame : frames) channel.SendConfigurationFrame(frame);
  return true;
}

}  // namespace pelrin
