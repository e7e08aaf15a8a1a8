// The tray icon.
#include "app/tray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace pelrin::app {

// The menu has no parent, so the destructor deletes it; each connection uses the icon as its
// context, so it ends when the icon goes.
CTrayIcon::CTrayIcon(const QIcon& icon, const QString& showText, const QString& exitText, Commands commands,
                     QObject* parent) {
  // Qt picks the StatusNotifierItem protocol where a watcher runs and the XEmbed tray otherwise.
  icon_ = new QSystemTrayIcon(icon, parent);
  icon_->setToolTip(QString::fromLatin1(kTrayToolTip));
  menu_ = new QMenu();
  QAction* show = menu_->addAction(showText);
  menu_->addSeparator();
  QAction* exit = menu_->addAction(exitText);
  // Each lambda keeps its own copy of the command, and an empty command makes the action do
  // nothing.
  QObject::connect(show, &QAction::triggered, icon_, [run = commands.show] {
    if (run) run();
  });
  QObject::connect(exit, &QAction::triggered, icon_, [run = commands.exit] {
    if (run) run();
  });
  icon_->setContextMenu(menu_);
  // Only a double click on the icon runs the show command; other activation reasons run nothing
  // here.
  QObject::connect(icon_, &QSystemTrayIcon::activated, icon_,
                   [run = commands.show](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::DoubleClick && run) run();
                   });
  icon_->show();
}

CTrayIcon::~CTrayIcon() {
  Remove();
  delete menu_;
}

bool CTrayIcon::Available() const {
  // False after Remove, since hiding the icon makes it invisible, and false whenever no tray is
  // present now.
  return icon_ != nullptr && icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayIcon::Remove() {
  if (icon_ != nullptr) icon_->hide();
}

}  // namespace pelrin::app
