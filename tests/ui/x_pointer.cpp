// XTEST pointer input and the window-manager check.
#include "tests/ui/x_pointer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

namespace pelrin::test {
namespace {
Display* D(void* display) { return static_cast<Display*>(display); }
}  // namespace

std::unique_ptr<XPointer> XPointer::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  int event = 0, error = 0, major = 0, minor = 0;
  if (XTestQueryExtension(display, &event, &error, &major, &minor) == False) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::unique_ptr<XPointer>(new XPointer(display));
}

XPointer::~XPointer() { XCloseDisplay(D(display_)); }

void XPointer::MoveTo(int x, int y) {
  XTestFakeMotionEvent(D(display_), -1, x, y, CurrentTime);
  XSync(D(display_), False);
}

void XPointer::PressLeft() {
  XTestFakeButtonEvent(D(display_), 1, True, CurrentTime);
  XSync(D(display_), False);
}

void XPointer::ReleaseLeft() {
  XTestFakeButtonEvent(D(display_), 1, False, CurrentTime);
  XSync(D(display_), False);
}

namespace {
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window named by `property` on `window`, 0 when it has none.
Window WindowProperty(Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    found = *reinterpret_cast<Window*>(data);
  }
  if (data != nullptr) XFree(data);
  return found;
}
}  // namespace

bool XPointer::HasWindowManager() {
  // The root names a check window, and the check window names itself while its window manager lives; a
  // window manager that has gone may leave the root's property behind.
  Display* display = D(display_);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window named = WindowProperty(display, XDefaultRootWindow(display), check);
  if (named == 0) return false;
  XSync(display, False);
  auto* previous = XSetErrorHandler(IgnoreErrors);
  const Window self = WindowProperty(display, named, check);
  XSync(display, False);
  XSetErrorHandler(previous);
  return self == named;
}

bool XPointer::WindowOrigin(unsigned long window, int& x, int& y) {
  Display* display = D(display_);
  Window child = 0;
  return XTranslateCoordinates(display, window, XDefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
}

bool XPointer::WindowManagerTakesWindows(int milliseconds) {
  // A window mapped while a freshly started openbox is still setting up is never taken, though openbox
  // already names itself; a new probe is mapped every half second until one is taken.
  Display* display = D(display_);
  const Window root = XDefaultRootWindow(display);
  bool taken = false;
  for (int waited = 0; !taken && waited <= milliseconds;) {
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    XSync(display, False);
    for (int own = 0; !taken && own < 500 && waited <= milliseconds; own += 10, waited += 10) {
      Window rootReturn = 0, parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display, probe, &rootReturn, &parent, &children, &count) != 0) taken = parent != root;
      if (children != nullptr) XFree(children);
      if (!taken) usleep(10000);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
  }
  return taken;
}

void XPointer::ForgetWorkArea() {
  Display* display = D(display_);
  XDeleteProperty(display, XDefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False));
  XSync(display, False);
}

bool XPointer::WindowManagerReady() {
  if (!HasWindowManager()) return false;
  Display* display = D(display_);
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, XDefaultRootWindow(display), workArea, 0, 4, False, AnyPropertyType,
                                        &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && count >= 4;
}

}  // namespace pelrin::test
