// The synchronisation pass and its encoders.
#include "device/sync.h"

#include <algorithm>
#include <vector>

#include "settings/language.h"

namespace pelrin {
namespace {

template <typename Image>
bool CopyIfDifferent(const Image& fresh, Image& shadow) {
  if (fresh == shadow) return false;
  shadow = fresh;
  return true;
}

}  // namespace

SettingsSync::SettingsSync(ReportChannel& channel, SyncModel& model) : channel_(channel), model_(model) {
  observer_ = channel_.ObserveFrames([this](const FrameAttempt& attempt) { TakeFrameAttempt(attempt); });
}

SettingsSync::~SettingsSync() { channel_.StopObserving(observer_); }

FrameLabel SettingsSync::QueueWrite(int image) {
  const auto index = static_cast<std::size_t>(image);
  // The new write carries the whole image: whatever became of earlier ones no longer matters.
  stale_.reset(index);
  return {image, ++writes_[index]};
}

void SettingsSync::TakeFrameAttempt(const FrameAttempt& attempt) {
  if (attempt.wentThrough || attempt.label.image < 0 || attempt.label.image >= kSyncImageCount) return;
  const auto index = static_cast<std::size_t>(attempt.label.image);
  // Only the latest write counts: a later one still queued carries the image again.
  if (attempt.label.write == writes_[index]) stale_.set(index);
}

unsigned SettingsSync::StaleFlags() const {
  unsigned flags = 0;
  for (int image = 0; image < kMacroImage; ++image) {
    if (!Stale(image)) continue;
    if (image < kDpiStagesImage) {
      flags |= kKeysChanged;
    } else if (image < kPowerSavingImage) {
      flags |= kSettingsChanged;
    } else {
      flags |= image == kPowerSavingImage ? kPowerChanged : kMotionWakeChanged;
    }
  }
  return flags;
}

SyncOutcome SettingsSync::SyncSettings(bool windowShown) {
  SyncOutcome outcome;
  // The program is ending after the last device went away.
  if (!windowShown) return outcome;
  outcome.ran = true;
  written_ = false;
  droppedMacroEvents_ = 0;
  NumberMacros();
  if (writeEverything_) pending_ |= kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged;
  // Images whose last write failed go again, whatever the pass was asked for.
  pending_ |= StaleFlags();
  if (pending_ & kKeysChanged) WriteKeyAssignments();
  if (pending_ & kSettingsChanged) WriteSettingsGroup();
  if (pending_ & kPowerChanged) WritePowerSaving();
  if (pending_ & kMotionWakeChanged) WriteMotionWake();
  pending_ = 0;
  WriteMacros(true);
  writeEverything_ = false;
  outcome.written = written_;
  outcome.showProgress = written_ && !suppressProgress_;
  suppressProgress_ = false;
  outcome.armDeferredSave = true;
  outcome.refreshWindow = true;
  outcome.droppedMacroEvents = droppedMacroEvents_;
  return outcome;
}

void SettingsSync::PrimeShadows() {
  const ProfileRecord& record = model_.ActiveProfile();
  shadows_.keys = EncodeKeyImage(record);
  shadows_.dpi = EncodeDpiBlock(record, model_.DpiTableInForce());
  shadows_.dpiColours = EncodeDpiColours(record);
  shadows_.polling = EncodePollingImage(record);
  shadows_.lift = EncodeLiftImage(record);
  shadows_.debounce = EncodeDebounceImage(record);
  shadows_.lighting = EncodeLightingBlock(record);
  shadows_.power = EncodePowerImage(record);
  shadows_.motionWake = EncodeMotionWakeImage(record);
  NumberMacros();
  WriteMacros(false);
}

void SettingsSync::TakeOverMouseChange(std::uint8_t activeStage, std::uint8_t pollingIndex) {
  const auto stageBits = static_cast<std::uint8_t>(((activeStage + 1) & 0x0F) << 4);
  const std::uint8_t interval = PollingInterval(pollingIndex);
  if (pending_ == 0) {
    PrimeShadows();
  } else {
    // Changes the user made are waiting for their pass: only what the mouse reported is on it now, so
    // the pass still writes the rest and leaves the reported stage and rate alone.
    shadows_.dpi[0] = static_cast<std::uint8_t>((shadows_.dpi[0] & 0x0F) | stageBits);
    shadows_.polling = interval;
  }
  // The mouse told its rate: it holds it, whatever became of a rate written before.
  stale_.reset(kPollingImage);
  // Frames of an earlier pass still on their way were built before the mouse changed: they carry its new
  // stage, and a rate it was told before it changed its own is not sent over that change.
  channel_.AmendQueuedFrames([&](Report& frame) {
    switch (static_cast<Command>(frame[kCommandByte])) {
      case Command::kSetDpiStages:
        frame[kPayloadOffset] = static_cast<std::uint8_t>((frame[kPayloadOffset] & 0x0F) | stageBits);
        return true;
      case Command::kSetPollingRate:
        return false;
      default:
        return true;
    }
  });
}

void SettingsSync::NumberMacros() {
  NumberButtonMacros(model_.ActiveProfile(), model_.Library(), model_.Texts(), refreshMacroCopies_);
  refreshMacroCopies_ = false;
}

void NumberButtonMacros(ProfileRecord& record, const MacroLibrary& library, const LanguageTable& language,
                        bool refreshMacroCopies) {
  // Numbers are handed out afresh by every numbering: distinct macros get 1, 2, 3 ... in slot order.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> numbered;
  std::uint8_t next = 1;
  for (KeyAssignment& slot : record.keyAssignments) {
    if (slot.value[0] != kMacroCategory) continue;
    const std::optional<MacroItemLocation> location = library.FindMacroByIndex(slot.macroIndex);
    const MacroItem* item = location ? &library.Item(*location) : nullptr;
    if (item == nullptr || !item->IsMacro()) {
      slot.name = language.Entry(kDisabledButtonNameEntry);
      slot.value = {0x00, 0x00, 0x00};
      continue;
    }
    auto found = std::find_if(numbered.begin(), numbered.end(),
                              [&](const auto& entry) { return entry.first == slot.macroIndex; });
    if (found == numbered.end()) {
      numbered.emplace_back(slot.macroIndex, next++);
      found = numbered.end() - 1;
    }
    const MacroKey& macro = *item->macro;
    if (refreshMacroCopies) CopyMacroKey(slot.macro, macro);
    slot.value = {kMacroCategory, static_cast<std::uint8_t>((found->second & 0x0F) | (macro.loopType << 4)),
                  static_cast<std::uint8_t>(macro.loopType == kLoopTypeCounted ? macro.loopCount : 0)};
  }
}

void SettingsSync::WriteKeyAssignments() {
  // Without a device the shadow keeps what was last written, so the pass after a connection writes the
  // difference.
  if (!channel_.HasWriteHandle()) return;
  const KeyImage fresh = EncodeKeyImage(model_.ActiveProfile());
  std::array<bool, kDevicePositions> changed{};
  for (std::size_t i = 2; i < kKeyImageSize; ++i) {
    if (writeEverything_ || fresh[i] != shadows_.keys[i]) changed[(i - 2) / 3] = true;
  }
  for (std::size_t p = 0; p < kDevicePositions; ++p) {
    if (Stale(kKeyPositionImage + static_cast<int>(p))) changed[p] = true;
  }
  shadows_.keys = fresh;
  for (std::size_t p = 0; p < kDevicePositions; ++p) {
    // The mouse needs the pause after each position whether or not it was written.
    if (changed[p]) {
      const Report frame = KeyAssignmentFrame(fresh, p, channel_.sequence());
      channel_.SendConfigurationFrame(frame, QueueWrite(kKeyPositionImage + static_cast<int>(p)));
      written_ = true;
    } else {
      channel_.Pause(kFramePause);
    }
  }
}

void SettingsSync::WriteSettingsGroup() {
  if (!channel_.HasWriteHandle()) return;
  const ProfileRecord& record = model_.ActiveProfile();
  const std::uint8_t polling = EncodePollingImage(record);
  const bool sendPolling = CopyIfDifferent(polling, shadows_.polling) || writeEverything_ || Stale(kPollingImage);
  const std::uint8_t lift = EncodeLiftImage(record);
  const bool sendLift = CopyIfDifferent(lift, shadows_.lift) || writeEverything_ || Stale(kLiftImage);
  const std::uint8_t debounce = EncodeDebounceImage(record);
  const bool sendDebounce = CopyIfDifferent(debounce, shadows_.debounce) || writeEverything_ || Stale(kDebounceImage);

  const DpiBlock dpi = EncodeDpiBlock(record, model_.DpiTableInForce());
  const bool sendDpi = writeEverything_ || Stale(kDpiStagesImage) ||
                       !std::equal(dpi.begin(), dpi.begin() + kDpiBlockCompared, shadows_.dpi.begin());
  std::copy(dpi.begin(), dpi.begin() + kDpiBlockCompared, shadows_.dpi.begin());
  const DpiColours colours = EncodeDpiColours(record);
  const bool sendColours = CopyIfDifferent(colours, shadows_.dpiColours) || writeEverything_ || Stale(kDpiColoursImage);
  // Only bytes 0 to L of the new image count: a shorter block after a longer one ignores the old tail.
  const LightingBlock lighting = EncodeLightingBlock(record);
  const auto lightingEnd = lighting.begin() + 1 + lighting[0];
  const bool sendLighting = writeEverything_ || Stale(kLightingImage) ||
                            !std::equal(lighting.begin(), lightingEnd, shadows_.lighting.begin());
  std::copy(lighting.begin(), lightingEnd, shadows_.lighting.begin());

  SequenceCounter& seq = channel_.sequence();
  auto send = [&](bool due, int image, auto&& build) {
    if (!due) return;
    const Report frame = build();
    channel_.SendConfigurationFrame(frame, QueueWrite(image));
    written_ = true;
  };
  send(sendDpi, kDpiStagesImage, [&] { return DpiStagesFrame(dpi, seq); });
  send(sendColours, kDpiColoursImage, [&] { return DpiColoursFrame(colours, seq); });
  send(sendPolling, kPollingImage, [&] { return PollingRateFrame(polling, seq); });
  send(sendLift, kLiftImage, [&] { return LiftHeightFrame(lift, seq); });
  send(sendDebounce, kDebounceImage, [&] { return DebounceFrame(debounce, seq); });
  send(sendLighting, kLightingImage, [&] { return LightingFrame(lighting, seq); });
}

void SettingsSync::WritePowerSaving() {
  if (!channel_.HasWriteHandle()) return;
  const PowerImage power = EncodePowerImage(model_.ActiveProfile());
  if (!CopyIfDifferent(power, shadows_.power) && !writeEverything_ && !Stale(kPowerSavingImage)) return;
  const Report frame = PowerSavingFrame(power, channel_.sequence());
  channel_.SendConfigurationFrame(frame, QueueWrite(kPowerSavingImage));
  written_ = true;
}

void SettingsSync::WriteMotionWake() {
  if (!channel_.HasWriteHandle()) return;
  const std::uint8_t wake = EncodeMotionWakeImage(model_.ActiveProfile());
  if (!CopyIfDifferent(wake, shadows_.motionWake) && !writeEverything_ && !Stale(kMotionWakeImage)) return;
  const Report frame = MotionWakeFrame(wake, channel_.sequence());
  channel_.SendConfigurationFrame(frame, QueueWrite(kMotionWakeImage));
  written_ = true;
}

void SettingsSync::WriteMacros(bool send) {
  const ProfileRecord& record = model_.ActiveProfile();
  // Without a device a macro's shadow is left as it was, so the macro is still written once one arrives.
  const bool canSend = send && channel_.HasWriteHandle();
  std::array<bool, kMacroNumbers> writtenWhole{};  // a macro bound to two buttons goes once
  for (const KeyAssignment& slot : record.keyAssignments) {
    if (slot.value[0] != kMacroCategory) continue;
    const auto number = static_cast<std::uint8_t>(slot.value[1] & 0x0F);
    const MacroEncoding encoded = EncodeMacroImage(slot.macro, number);
    droppedMacroEvents_ += encoded.droppedEvents;
    if (!send || canSend) {
      bool differs = CopyIfDifferent(encoded.image, shadows_.macros[number]);
      if (send && writeEverything_ && !writtenWhole[number]) differs = writtenWhole[number] = true;
      // (A macro on two buttons goes once, even when its first packet failed at once.)
      if (canSend && Stale(kMacroImage + number) && !writtenWhole[number]) differs = true;
      if (canSend && differs) {
        writtenWhole[number] = true;
        const FrameLabel label = QueueWrite(kMacroImage + number);
        for (const Report& packet : MacroPackets(encoded.image, channel_.sequence())) {
          channel_.SendConfigurationFrame(packet, label);
        }
        written_ = true;
      }
    }
    // Priming sends nothing, so it has nothing to pace.
    if (send) channel_.Pause(kFramePause);
  }
}

}  // namespace pelrin
