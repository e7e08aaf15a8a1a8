// The real pointer of an X display, driven through the XTEST extension: the X server, and so the window
// manager, sees these moves and clicks as a user's. Kept apart so that Xlib's macros stay out of the tests.
#pragma once

#include <memory>

namespace pelrin::test {

class XPointer {
 public:
  // Null when the display cannot be opened or has no XTEST.
  static std::unique_ptr<XPointer> Open();
  ~XPointer();
  XPointer(const XPointer&) = delete;
  XPointer& operator=(const XPointer&) = delete;

  // Screen coordinates; every call reaches the server before it returns.
  void MoveTo(int x, int y);
  void PressLeft();
  void ReleaseLeft();
  // Where the top-left of a window's inside is on the screen, as the X server has it.
  bool WindowOrigin(unsigned long window, int& x, int& y);
  // Whether a window manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK).
  bool HasWindowManager();
  // Whether it has also published the work area, which it does once it has started up and manages windows.
  bool WindowManagerReady();
  // Maps small windows of its own, a new one every half second, until the window manager has taken one
  // (reparented it into a frame); then removes them. The one sure sign that new windows will be managed.
  bool WindowManagerTakesWindows(int milliseconds);
  // Removes the work area a window manager that has gone left on the root, so that the next one's counts.
  void ForgetWorkArea();

 private:
  explicit XPointer(void* display) : display_(display) {}
  void* display_;
};

}  // namespace pelrin::test
