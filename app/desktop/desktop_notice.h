// A desktop notification for something the user must hear of while the window is hidden in the tray
// (a save that did not go through, the mouse not taking a change), through org.freedesktop.Notifications.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

namespace pelrin::app {

class CDesktopNotice : public QObject {
 public:
  explicit CDesktopNotice(QDBusConnection bus = QDBusConnection::sessionBus());
  // Sends the notification; `undelivered` runs (later, on the event loop) when no notification service
  // took it, so the caller can say it another way. A notice replaces the one this object showed before.
  void Show(const QString& title, const QString& text, std::function<void()> undelivered);
  // The service's number of the last notification shown, 0 before its first answer.
  uint NotificationId() const { return id_; }

 private:
  QDBusConnection bus_;
  uint id_ = 0;
};

}  // namespace pelrin::app
