// The tray icon.
#include "app/desktop/tray.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QSystemTrayIcon>

namespace pelrin::app {
namespace {

// Whether Qt will show the icon as a StatusNotifierItem: it does so when a watcher on the session bus says
// that a host (a panel that shows the items) is registered, and takes the X tray otherwise.
bool StatusNotifierHostRunning() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  if (!bus.isConnected() || bus.interface() == nullptr || !bus.interface()->isServiceRegistered(watcher)) return false;
  QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

}  // namespace

CTrayIcon::CTrayIcon(const QIcon& icon, const QString& showText, const QString& exitText, Commands commands,
                     QObject* parent) {
  // Qt picks the StatusNotifierItem protocol where a watcher runs and the XEmbed tray otherwise.
  icon_ = new QSystemTrayIcon(icon, parent);
  icon_->setToolTip(QString::fromLatin1(kTrayToolTip));
  menu_ = new QMenu();
  QAction* show = menu_->addAction(showText);
  menu_->addSeparator();
  QAction* exit = menu_->addAction(exitText);
  QObject::connect(show, &QAction::triggered, icon_, [run = commands.show] {
    if (run) run();
  });
  QObject::connect(exit, &QAction::triggered, icon_, [run = commands.exit] {
    if (run) run();
  });
  icon_->setContextMenu(menu_);
  // In the X tray a double click restores the window. A StatusNotifierItem host has no double click: its
  // activation (a click, as the host decides) reaches Qt as a trigger, and restores the window.
  const bool statusNotifier = StatusNotifierHostRunning();
  QObject::connect(icon_, &QSystemTrayIcon::activated, icon_,
                   [run = commands.show, statusNotifier](QSystemTrayIcon::ActivationReason reason) {
                     const bool restore = reason == QSystemTrayIcon::DoubleClick ||
                                          (statusNotifier && reason == QSystemTrayIcon::Trigger);
                     if (restore && run) run();
                   });
  icon_->show();
}

CTrayIcon::~CTrayIcon() {
  Remove();
  delete menu_;
}

bool CTrayIcon::Available() const {
  return icon_ != nullptr && icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayIcon::Remove() {
  if (icon_ != nullptr) icon_->hide();
}

}  // namespace pelrin::app
