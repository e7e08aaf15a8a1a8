// The on-screen display: a small translucent window in the bottom-right corner of the screen that shows
// the DPI stage, its value and the polling rate after the mouse's own buttons changed them.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace pelrin::app {

class COSDDialog : public QWidget {
 public:
  static constexpr int kWidth = 180;
  static constexpr int kHeight = 140;
  static constexpr int kAlpha = 128;

  COSDDialog();
  // Stores the three texts and repaints the whole window.
  void SetTexts(const QString& stage, const QString& value, const QString& rate);
  // Sizes the window and puts its bottom-right corner on the work area's, above everything, without focus.
  void PlaceAndShow();
  QImage RenderToImage();

  const QString& StageText() const { return stageText_; }
  const QString& ValueText() const { return valueText_; }
  const QString& RateText() const { return rateText_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Paint(QPainter& painter);
  QString stageText_;
  QString valueText_;
  QString rateText_;
};

// Whether this session lets a window place itself on the screen (false on Wayland without X11).
bool WindowsCanPlaceThemselves();
// The same three texts as a desktop notification, for sessions where the display cannot be placed.
// Returns false when no notification service answered.
bool ShowOsdNotification(const QString& stage, const QString& value, const QString& rate);

}  // namespace pelrin::app
