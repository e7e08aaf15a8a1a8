// The program's own texts, the few that no language entry carries, in English and in Chinese.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/text_file.h"

namespace pelrin::app {

enum class OwnText {
  kWindowOnlyKeys,          // the key-combination dialog, when the keyboard hook sees only the window
  kMacroTooLong,            // a bound macro too long for the mouse: %1 events, %2 the mouse holds, %3 cut
  kManagerInsert,           // the macro manager's insert menu
  kManagerMouseFit,         // %1 events the mouse plays of the macro's %2
  kManagerHookLimited,      // the macro manager, when the keyboard hook sees only the window
  kManagerNotWritten,       // %1 the file that could not be written
  kManagerNothingImported,  // %1 the name of the file that gave nothing
  kManagerSaveDamaged,      // before edits replace a damaged library: %1 macros read, %2 the name it is kept as
  kMouseMissedFrames,       // the mouse did not take %1 of %2 frames; they go again once it does
  kSaveLockOtherUser,       // a save refused because another user keeps the lock: %1 the whole reason
  kSaveLockBusy,            // a save refused because another pelrin program keeps the lock: %1 the whole reason
  kMouseNotPermitted,       // the start-up notice when the mouse is there but may not be opened: %1 the nodes
};

// The text as written, with its placeholders %1, %2, ...
std::u16string_view OwnTextPattern(OwnText text, bool chinese);

// What the user is told of a save that did not go through: the whole reason, and in words of its own
// when the config folder's lock was kept by another user or by another pelrin program.
std::u16string SaveFailureText(const Status& failure, bool chinese);

// The start-up notice for mouse nodes that are there but that the system did not let the program open
// (EACCES or EPERM, given with each node's path): the way to allow it, naming the nodes; empty when no
// open was refused so (the language's "no mouse found" applies then).
std::u16string NotPermittedText(const std::vector<std::pair<std::string, int>>& failedOpens, bool chinese);

// The text with each placeholder %n replaced by the n-th argument, in one pass (a % in an argument stays).
std::u16string OwnTextFilled(OwnText text, bool chinese, const std::vector<std::u16string>& arguments = {});

}  // namespace pelrin::app
