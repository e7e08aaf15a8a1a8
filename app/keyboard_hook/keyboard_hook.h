// The system-wide keyboard hook: every key press and release typed anywhere, while it runs, without taking
// the keys from the other programs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "macros/key_event.h"

namespace pelrin {

// Receives each key event. It runs on the hook's own thread: a window hands the event to its own thread
// (as message 1025, KeyEventWParam / KeyEventLParam) and does nothing else there.
using KeyHookCallback = std::function<void(const KeyHookEvent&)>;

class KeyboardHook {
 public:
  virtual ~KeyboardHook() = default;
  // Starts delivering events to `callback`; the hook is listening when this returns true. False when it
  // cannot listen (then nothing is delivered). Starting a running hook restarts it.
  virtual bool Start(KeyHookCallback callback) = 0;
  // Stops delivering and joins the hook's thread: no callback runs once this returns. Safe to call when
  // stopped; the destructor calls it.
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
};

enum class KeyboardHookKind {
  kXRecord,  // the X server's record extension: keys typed into any X client
  kEvdev,    // the kernel's keyboard devices: keys typed anywhere, on any display server
  kNone,     // nothing system-wide: the window records its own key presses and says so
};

struct KeyboardHookChoice {
  std::unique_ptr<KeyboardHook> hook;  // null for kNone
  KeyboardHookKind kind = KeyboardHookKind::kNone;
};

// The best hook this session offers. On X: the record extension on the display in DISPLAY. In a Wayland
// session, where the record extension only sees keys typed into X clients, the keyboard devices come first
// when the user may read them. Without either: kNone.
KeyboardHookChoice CreateKeyboardHook();

// The hook on the X display `displayName` (empty: DISPLAY); null when the display cannot be opened or has
// no record extension.
std::unique_ptr<KeyboardHook> CreateXRecordHook(const std::string& displayName = {});

// The hook on the keyboards among /dev/input/event* that this user may read; null when there is none.
std::unique_ptr<KeyboardHook> CreateEvdevHook();
// The hook on the given event devices, already open for reading (it takes them over and closes them).
std::unique_ptr<KeyboardHook> CreateEvdevHook(std::vector<int> deviceDescriptors);

}  // namespace pelrin
