// The yardstick of the start-up benchmark: a bare Qt 6 frameless window of the main window's size.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "app/shown_probe.h"

namespace {
class BareWindow : public QWidget {
 public:
  BareWindow() : QWidget(nullptr, Qt::FramelessWindowHint) { setFixedSize(1127, 740); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(15, 15, 15)); }
};
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication application(argc, argv);
  BareWindow window;
  pelrin::app::ExitWhenShownIfAsked(window);
  window.show();
  return QApplication::exec();
}
