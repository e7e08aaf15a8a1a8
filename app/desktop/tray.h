// The tray icon: the program icon with its tooltip; a double click brings the window back, and its menu
// offers showing the window and ending the program.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace pelrin::app {

class CTrayIcon {
 public:
  struct Commands {
    std::function<void()> show;  // command 2075
    std::function<void()> exit;  // command 2076
  };
  // `showText` and `exitText` label the two menu commands.
  CTrayIcon(const QIcon& icon, const QString& showText, const QString& exitText, Commands commands,
            QObject* parent);
  ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // Whether a tray shows the icon now; without a tray the window is minimised instead of hidden.
  bool Available() const;
  void Remove();
  QSystemTrayIcon* Icon() const { return icon_; }
  QMenu* Menu() const { return menu_; }

 private:
  QSystemTrayIcon* icon_ = nullptr;
  QMenu* menu_ = nullptr;
};

inline constexpr const char* kTrayToolTip = "ZORVEL GAMING QX7 WL";

}  // namespace pelrin::app
