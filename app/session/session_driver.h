// SessionDriver: runs a LinkSession from the Qt event loop, so that the window's timers, plug events,
// the mouse's button changes and the paced frames of a pass all happen without ever blocking the loop:
// the feature transfers run on the session's transfer worker, and their results come back through a
// socket notifier.
#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <memory>

#include "device/link/link_session.h"

namespace pelrin {

// Owns nothing but its notifiers and its timer; the session must outlive it. Main thread only.
class SessionDriver {
 public:
  // Puts the session's transfers on its worker (LinkSession::UseTransferWorker): build it before the
  // session starts.
  explicit SessionDriver(device::LinkSession& session);
  SessionDriver(const SessionDriver&) = delete;
  SessionDriver& operator=(const SessionDriver&) = delete;

  // What every settings handler calls: marks the groups and runs the pass 20 ms after the last call.
  void RequestSync(unsigned flags);
  // Marks the groups and runs the pass now (OK and apply buttons, the macro manager closing).
  void SyncNow(unsigned flags);
  // After the window called the session directly (Start, a factory reset): takes its new deadlines in.
  void Rearm();

 private:
  // Runs what is due and arms the timer to the session's next deadline.
  void Dispatch();

  device::LinkSession& session_;
  QTimer timer_;
  std::unique_ptr<QSocketNotifier> deviceEvents_;
  std::unique_ptr<QSocketNotifier> inputChanges_;
  std::unique_ptr<QSocketNotifier> transferResults_;
};

}  // namespace pelrin
