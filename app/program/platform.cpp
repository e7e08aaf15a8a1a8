// Choosing the Qt platform of the window.
#include "app/program/platform.h"

#include <QtGlobal>

namespace pelrin::app {

// The environment lookup is a parameter so any source can answer it. Xcb is chosen only when there
// is both a Wayland sign and a non-empty DISPLAY to connect to.
QString ChooseWindowPlatform(const std::function<QString(const char*)>& environment) {
  if (!environment("QT_QPA_PLATFORM").isEmpty()) return {};
  const bool wayland = !environment("WAYLAND_DISPLAY").isEmpty() ||
                       environment("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
  if (!wayland || environment("DISPLAY").isEmpty()) return {};
  return QStringLiteral("xcb");
}

QString ChooseWindowPlatform() {
  const QString chosen = ChooseWindowPlatform([](const char* name) { return qEnvironmentVariable(name); });
  // An empty choice leaves QT_QPA_PLATFORM untouched, and Qt picks its platform as usual.
  if (!chosen.isEmpty()) qputenv("QT_QPA_PLATFORM", chosen.toUtf8());
  return chosen;
}

}  // namespace pelrin::app
