// Recording a macro from the keyboard: key events from the hook become key actions and, when pauses are
// recorded, the pauses between them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "macros/key_event.h"
#include "macros/macro_key.h"

namespace pelrin {

// Language entry shown when recording stops because the macro holds as many events as it may.
inline constexpr int kRecordingLimitEntry = 235;

enum class RecordOutcome {
  kAppended,      // the key action (and the pause before it) went into the macro
  kIgnored,       // not a key (codes 0 to 7), or an auto-repeat of the previous event
  kLimitReached,  // the macro is full: recording has stopped and the event was dropped; show entry 235
  kNotRecording,  // dropped: recording is not running
};

// The recording state of the macro manager. The macro is passed to each call rather than kept, because it
// lives in the library, which the window owns; the window must pass the same macro while recording.
// Not thread-safe: feed it on the window's thread (the hook's callback runs on the hook's thread).
class MacroRecorder {
 public:
  // Starts recording into `macro`, discarding its actions. With `recordPauses`, the time between two
  // events is stored as a pause between their actions.
  void Start(MacroKey& macro, bool recordPauses);
  // Ends recording; the actions recorded so far stay in the macro.
  void Stop() { recording_ = false; }
  bool IsRecording() const { return recording_; }
  bool RecordsPauses() const { return recordPauses_; }

  // Adds one event from the hook to `macro`.
  RecordOutcome Feed(MacroKey& macro, const KeyHookEvent& event);

 private:
  bool recording_ = false;
  bool recordPauses_ = false;
  bool hasPrevious_ = false;  // an event was recorded since Start: pauses are measured from it
  KeyHookEvent previous_;
};

// The pause between two stamps: the 31-bit difference (the stamps wrap), limited to what recording
// stores (4095 ms).
std::uint32_t RecordedPause(std::uint32_t previousStamp, std::uint32_t stamp);

// How much of a macro the mouse can play: it receives at most 125 events of a macro (fifteen 25-byte
// packets of 3-byte events); the events after those are cut when the macro is sent.
inline constexpr std::size_t kMaxMouseMacroEvents = 125;

struct MouseMacroFit {
  std::size_t events = 0;    // events the mouse would be sent: every action among the first actionCount that
                             // is not a pause (code 3)
  std::size_t capacity = kMaxMouseMacroEvents;
  bool fits = true;          // events <= capacity

  std::size_t CutEvents() const { return fits ? 0 : events - capacity; }
};
MouseMacroFit MacroMouseFit(const MacroKey& macro);

}  // namespace pelrin
