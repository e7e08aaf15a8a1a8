// Settings synchronisation: shadow images of what the mouse holds, and the pass that writes only the
// groups whose freshly encoded image differs from its shadow.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "device/encoding.h"
#include "device/report_channel.h"
#include "macros/macro_library.h"
#include "settings/dpi_table.h"
#include "settings/language.h"
#include "settings/profile_record.h"

namespace pelrin {

// Change flags: the first four select the groups a pass encodes; kSystemChanged only arms the pass (for
// settings the mouse does not hold). Every pass clears all five.
enum SyncFlag : unsigned {
  kKeysChanged = 1u << 0,
  kSettingsChanged = 1u << 1,
  kPowerChanged = 1u << 2,
  kMotionWakeChanged = 1u << 3,
  kSystemChanged = 1u << 4,
};

// What a profile switch asks for: every group the mouse holds, so that nothing of the old profile (its
// sleep time, lighting while moving, wake on motion) stays on the mouse. The comparison with the shadows
// still sends only what differs; macros are examined by every pass.
inline constexpr unsigned kProfileSwitchFlags = kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged;

// A burst of changes leads to one pass this long after the last of them.
inline constexpr Milliseconds kSyncDelay{20};
// The settings and profile files are written this long after the last pass.
inline constexpr Milliseconds kDeferredSaveDelay{10000};
inline constexpr int kDisabledButtonNameEntry = 34;

// What a pass reads: the active profile (asked for afresh by every encoder, as the current slot may have
// changed), the DPI table of the sensor in force, the macro library and the program's language table.
class SyncModel {
 public:
  virtual ~SyncModel() = default;
  virtual ProfileRecord& ActiveProfile() = 0;
  virtual const DpiTable& DpiTableInForce() const = 0;
  virtual const MacroLibrary& Library() const = 0;
  virtual const LanguageTable& Texts() const = 0;
};

// What the window does after a pass.
struct SyncOutcome {
  bool ran = false;            // false when the window was no longer shown: nothing done, flags kept
  bool written = false;        // at least one image differed and was sent
  bool showProgress = false;   // set the connection poll counter to 0 and show the progress window
  bool armDeferredSave = false;  // (re)start the deferred save, kDeferredSaveDelay from now
  bool refreshWindow = false;  // refresh the window from the active profile
  std::size_t droppedMacroEvents = 0;  // events cut from macros longer than one macro transfer carries
};

// The images a pass writes, one label each for their frames: six key positions, the settings group's six
// images, power saving, motion wake and the sixteen macro numbers.
enum SyncImage : int {
  kKeyPositionImage = 0,  // + position 0 to 5
  kDpiStagesImage = 6,
  kDpiColoursImage,
  kPollingImage,
  kLiftImage,
  kDebounceImage,
  kLightingImage,
  kPowerSavingImage,
  kMotionWakeImage,
  kMacroImage,  // + macro number 0 to 15
  kSyncImageCount = kMacroImage + kMacroNumbers,
};

struct DeviceShadows {
  KeyImage keys{};
  DpiBlock dpi{};
  DpiColours dpiColours{};
  std::uint8_t polling = 0;
  std::uint8_t lift = 0;
  std::uint8_t debounce = 0;
  LightingBlock lighting{};
  PowerImage power{};
  std::uint8_t motionWake = 0;
  std::array<MacroImage, kMacroNumbers> macros{};

  friend bool operator==(const DeviceShadows&, const DeviceShadows&) = default;
};

// Gives the macros the buttons of `record` hold their device numbers: distinct macros get 1, 2, 3 ... in
// slot order, afresh on every call. A button whose macro `library` does not hold as a macro is disabled
// (named by `language`). With `refreshMacroCopies` each button's copy of its macro is replaced by the library's.
void NumberButtonMacros(ProfileRecord& record, const MacroLibrary& library, const LanguageTable& language,
                        bool refreshMacroCopies);

// Main thread only: passes and priming never interleave with each other or with changes to the records.
//
// The shadows hold what the mouse will hold once every queued frame has gone out, so that each pass
// compares with what it queued before. A frame that fails (or is dropped for want of a device) makes its
// image stale: a stale image counts as differing in every pass until a later write of it is queued, and
// its group is marked changed in the next pass, so the image is written again whatever its shadow says.
class SettingsSync {
 public:
  SettingsSync(ReportChannel& channel, SyncModel& model);
  ~SettingsSync();
  SettingsSync(const SettingsSync&) = delete;
  SettingsSync& operator=(const SettingsSync&) = delete;

  void MarkChanged(unsigned flags) { pending_ |= flags; }
  unsigned pending() const { return pending_; }
  // The next pass shows no progress window (discovery's pass after a connection).
  void SuppressProgressOnce() { suppressProgress_ = true; }
  // The next numbering copies each bound macro afresh from the library (after the macro manager closed).
  void RefreshMacroCopiesOnNextNumbering() { refreshMacroCopies_ = true; }
  // The next pass writes every group and each bound macro once, whatever the shadows hold: the whole
  // active profile, for a mouse that may hold anything (pelrinctl apply carried out by the window).
  void WriteEverythingOnNextPass() { writeEverything_ = true; }

  // One pass: number the macros, write the flagged groups, clear the flags, write changed macros.
  SyncOutcome SyncSettings(bool windowShown = true);
  // Sets every shadow from the active profile without sending: the mouse is taken to hold it.
  void PrimeShadows();
  // The mouse changed its active stage (counted among enabled stages, from 0) or polling rate with its
  // own buttons, and the active profile holds the change already. With no change waiting for a pass the
  // shadows are primed; otherwise only the stage and the rate take the mouse's values, so the waiting
  // pass still writes the user's changes but not the mouse's own values back. Frames still queued are
  // brought in line with the mouse.
  void TakeOverMouseChange(std::uint8_t activeStage, std::uint8_t pollingIndex);

  // The steps of a pass; SyncSettings and PrimeShadows call them in their order.
  void NumberMacros();
  void WriteKeyAssignments();
  void WriteSettingsGroup();
  void WritePowerSaving();
  void WriteMotionWake();
  void WriteMacros(bool send);

  // Whether the last write of `image` (a SyncImage) failed and no write of it is queued since.
  bool Stale(int image) const { return stale_.test(static_cast<std::size_t>(image)); }
  bool AnyStale() const { return stale_.any(); }
  // The change flags of the groups that hold a stale image (macros need none: every pass examines them).
  unsigned StaleFlags() const;

  const DeviceShadows& shadows() const { return shadows_; }
  bool written() const { return written_; }

 private:
  // A write of `image` is being queued: its frames carry the returned label.
  FrameLabel QueueWrite(int image);
  void TakeFrameAttempt(const FrameAttempt& attempt);

  ReportChannel& channel_;
  SyncModel& model_;
  std::size_t observer_ = 0;
  DeviceShadows shadows_;
  std::bitset<kSyncImageCount> stale_;
  std::array<std::uint32_t, kSyncImageCount> writes_{};
  unsigned pending_ = 0;
  bool written_ = false;
  bool suppressProgress_ = false;
  bool refreshMacroCopies_ = false;
  bool writeEverything_ = false;
  std::size_t droppedMacroEvents_ = 0;
};

}  // namespace pelrin
