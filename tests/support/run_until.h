// Runs the Qt event loop until a condition holds, for tests and benchmarks that drive a session through
// its own timers and notifiers.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace pelrin::testing {

// Runs the event loop until `done` holds or `limit` has passed, looking every `check`; the result is what
// `done` says then.
inline bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                     std::chrono::milliseconds check = std::chrono::milliseconds(1)) {
  if (done()) return true;
  QEventLoop loop;
  QTimer checker;
  checker.setInterval(check);
  QObject::connect(&checker, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(limit, &loop, [&] { loop.quit(); });
  checker.start();
  loop.exec();
  return done();
}

}  // namespace pelrin::testing
