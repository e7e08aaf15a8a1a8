// Ending on a signal: SIGTERM (a logout, systemd, kill), SIGINT (Ctrl+C in a terminal) and SIGHUP (the
// terminal or session went away) end the program the way the tray's Exit does, from the event loop, so
// that the frames already queued reach the mouse and pending changes are saved first.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace pelrin::app {

class EndingSignals {
 public:
  // While this object lives, each of the three signals calls `end` once the event loop runs again. One
  // object at a time; the previous dispositions come back when it goes.
  explicit EndingSignals(std::function<void()> end);
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

 private:
  void Take();

  std::function<void()> end_;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace pelrin::app
