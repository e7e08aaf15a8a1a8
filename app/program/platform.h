// Which Qt platform the window runs on.
#pragma once

#include <QString>
#include <functional>

namespace pelrin::app {

// The window places itself, its popups and its on-screen display at screen positions, which a Wayland
// session does not allow a client. In a Wayland session that also offers X11 (XWayland), the window
// therefore runs on the X11 platform. An explicit QT_QPA_PLATFORM is left alone.
// Returns the platform name chosen, or an empty string when Qt's own choice stands.
QString ChooseWindowPlatform(const std::function<QString(const char*)>& environment);
// The same for the process environment; sets QT_QPA_PLATFORM when it chooses.
QString ChooseWindowPlatform();

}  // namespace pelrin::app
