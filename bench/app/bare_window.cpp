// The yardsticks of the start-up benchmark: a bare Qt 6 frameless window of the main window's size,
// and with --text the same window drawing a page of short captions in the application font, as a
// window with text must load the font stack (fontconfig, FreeType, HarfBuzz) before its first paint.
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstring>

#include "app/program/shown_probe.h"

namespace {
class BareWindow : public QWidget {
 public:
  explicit BareWindow(bool withText) : QWidget(nullptr, Qt::FramelessWindowHint), withText_(withText) {
    setFixedSize(1127, 740);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(15, 15, 15));
    if (!withText_) return;
    // About as many captions as the main window shows on its first paint.
    painter.setPen(Qt::white);
    for (int row = 0; row < 20; ++row) {
      for (int column = 0; column < 3; ++column) {
        painter.drawText(QPoint(40 + column * 380, 40 + row * 34),
                         QStringLiteral("Caption %1 of column %2").arg(row + 1).arg(column + 1));
      }
    }
  }

 private:
  bool withText_;
};
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  QApplication application(argc, argv);
  BareWindow window(withText);
  pelrin::app::ExitWhenShownIfAsked(window);
  window.show();
  return QApplication::exec();
}
