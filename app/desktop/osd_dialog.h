// The on-screen display: a small translucent window in the bottom-right corner of the screen that shows
// the DPI stage, its value and the polling rate after the mouse's own buttons changed them.
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>

#include "ui/ui_context.h"

namespace pelrin::app {

class COSDDialog : public QWidget {
 public:
  static constexpr int kWidth = 180;
  static constexpr int kHeight = 140;
  static constexpr int kAlpha = 128;

  // `ui` (the program's) outlives the display.
  explicit COSDDialog(UiContext& ui);
  // Stores the three texts and repaints the whole window.
  void SetTexts(const QString& stage, const QString& value, const QString& rate);
  // Sizes the window and puts its bottom-right corner on the work area's, above everything, without focus.
  void PlaceAndShow();
  QImage RenderToImage();

  const QString& StageText() const { return stageText_; }
  const QString& ValueText() const { return valueText_; }
  const QString& RateText() const { return rateText_; }
  UiContext& Ui() const { return ui_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Paint(QPainter& painter);
  UiContext& ui_;
  QString stageText_;
  QString valueText_;
  QString rateText_;
};

// Whether this session lets a window place itself on the screen (false on Wayland without X11).
bool WindowsCanPlaceThemselves();

// The same three texts as a desktop notification (org.freedesktop.Notifications), for sessions where the
// display cannot be placed: the stage as the summary, the value and the rate as two lines of the body.
// Each change replaces the notification of the last one. The calls never wait: a change made before the
// service has answered the last call waits for that answer (only the newest such change is kept), so that
// it replaces the same notification instead of adding a second.
class COsdNotifier : public QObject {
 public:
  static constexpr int kExpireMs = 1800;
  explicit COsdNotifier(QDBusConnection bus = QDBusConnection::sessionBus());
  // False when there is no session bus to send it on.
  bool Show(const QString& stage, const QString& value, const QString& rate);
  // The service's number of the notification shown, 0 before its first answer.
  uint NotificationId() const { return id_; }

 private:
  struct Texts {
    QString stage, value, rate;
  };
  void Send(const Texts& texts);
  QDBusConnection bus_;
  uint id_ = 0;
  bool waiting_ = false;
  std::optional<Texts> queued_;
};

}  // namespace pelrin::app
