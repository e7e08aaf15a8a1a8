// Recording a macro from key events, and what of a macro the mouse can hold.
#include "macros/macro_recorder.h"

#include <algorithm>

namespace pelrin {

void MacroRecorder::Start(MacroKey& macro, bool recordPauses) {
  macro.actionCount = 0;
  macro.commandCount = 0;
  macro.actions.fill(0);  // the entries after the count stay 0, as everywhere else
  recording_ = true;
  recordPauses_ = recordPauses;
  hasPrevious_ = false;
  previous_ = {};
}

std::uint32_t RecordedPause(std::uint32_t previousStamp, std::uint32_t stamp) {
  const std::uint32_t elapsed = (stamp - previousStamp) & kKeyStampMask;
  return std::min(elapsed, kMaxRecordedPauseMs);
}

RecordOutcome MacroRecorder::Feed(MacroKey& macro, const KeyHookEvent& event) {
  if (!recording_) return RecordOutcome::kNotRecording;
  if (event.virtualKey < 8) return RecordOutcome::kIgnored;
  // A held key repeats its press; only a change of state is a new event.
  if (hasPrevious_ && event.virtualKey == previous_.virtualKey && event.released == previous_.released) {
    return RecordOutcome::kIgnored;
  }
  const MacroAction key = event.released ? MakeRelease(event.virtualKey) : MakePress(event.virtualKey);
  // No pause before the first event of a recording: there is nothing to measure it from, even when actions
  // were inserted by hand before it.
  const bool withPause = recordPauses_ && hasPrevious_;
  const std::size_t needed = withPause ? 2 : 1;
  const std::size_t freeEntries = kMaxMacroActions - std::min<std::size_t>(macro.actionCount, kMaxMacroActions);
  if (macro.commandCount >= kMaxMacroEvents || freeEntries < needed) {
    recording_ = false;
    return RecordOutcome::kLimitReached;
  }
  if (withPause) InsertAction(macro, macro.actionCount, MakePause(RecordedPause(previous_.stamp, event.stamp)));
  InsertAction(macro, macro.actionCount, key);
  ++macro.commandCount;
  hasPrevious_ = true;
  previous_ = event;
  return RecordOutcome::kAppended;
}

MouseMacroFit MacroMouseFit(const MacroKey& macro) {
  MouseMacroFit fit;
  const std::size_t count = std::min<std::size_t>(macro.actionCount, kMaxMacroActions);
  fit.events = static_cast<std::size_t>(std::count_if(macro.actions.begin(), macro.actions.begin() + count,
                                                      [](MacroAction a) { return ActionCode(a) != kDelayCode; }));
  fit.fits = fit.events <= fit.capacity;
  return fit;
}

}  // namespace pelrin
