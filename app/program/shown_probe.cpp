// The first-paint probe of the start-up benchmark.
#include "app/program/shown_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pelrin::app {
namespace {

class FirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // Reported once the paint has been handled, then the process ends without its clean-up.
      QTimer::singleShot(0, [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("shown %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool seen_ = false;
};

}  // namespace

void ExitWhenShownIfAsked(QWidget& window) {
  if (std::getenv("PELRIN_EXIT_WHEN_SHOWN") == nullptr) return;
  window.installEventFilter(new FirstPaint(&window));
}

}  // namespace pelrin::app
