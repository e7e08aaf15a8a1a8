// The test's own connection to its X server, through which XTest plays the user's keyboard and pointer.
// Include it after Qt's headers: Xlib defines names Qt uses, and the clashing ones are taken back here.
#pragma once

#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Bool
#undef Status
#undef None
#undef CursorShape

namespace pelrin::test {

class XTestDisplay {
 public:
  // Connects to DISPLAY, trying for up to 2 s: a server that has just started may not take connections
  // yet. get() is null when it never did.
  XTestDisplay() {
    for (int attempt = 0; attempt < 100 && display_ == nullptr; ++attempt) {
      display_ = XOpenDisplay(nullptr);
      if (display_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~XTestDisplay() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  XTestDisplay(const XTestDisplay&) = delete;
  XTestDisplay& operator=(const XTestDisplay&) = delete;

  Display* get() const { return display_; }

  // Presses or releases the key that types `keysym`, and waits until the server has it; false when the
  // keyboard has no such key.
  bool Key(KeySym keysym, bool press) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0) return false;
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XSync(display_, False);
    return true;
  }

  // Moves the pointer to (x, y) on the root window and clicks `button` `times` times.
  void Click(int x, int y, unsigned button, int times) {
    XTestFakeMotionEvent(display_, -1, x, y, 0UL);
    for (int i = 0; i < times; ++i) {
      XTestFakeButtonEvent(display_, button, True, 0UL);
      XTestFakeButtonEvent(display_, button, False, 0UL);
    }
    XFlush(display_);
  }

 private:
  Display* display_ = nullptr;
};

}  // namespace pelrin::test
