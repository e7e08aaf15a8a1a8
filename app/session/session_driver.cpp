// The link session's deadlines and descriptors on the Qt event loop.
#include "app/session/session_driver.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace pelrin {
namespace {

// A backend without an event descriptor is asked for plug events at least this often.
constexpr Milliseconds kDeviceEventPoll{250};

}  // namespace

SessionDriver::SessionDriver(device::LinkSession& session) : session_(session) {
  session_.UseTransferWorker();
  timer_.setSingleShot(true);
  // A coarse timer may fire early or late by a few percent: the frames' pauses want the millisecond.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Dispatch(); });
  if (const int fd = session_.DeviceEventFd(); fd >= 0) {
    deviceEvents_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(deviceEvents_.get(), &QSocketNotifier::activated, [this] {
      session_.HandleDeviceEvents();
      Dispatch();
    });
  }
  if (const int fd = session_.InputChangeFd(); fd >= 0) {
    inputChanges_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(inputChanges_.get(), &QSocketNotifier::activated, [this] {
      session_.DispatchInputChanges();
      Dispatch();
    });
  }
  if (const int fd = session_.TransferResultFd(); fd >= 0) {
    transferResults_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(transferResults_.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
  }
  Rearm();
}

void SessionDriver::RequestSync(unsigned flags) {
  session_.RequestSync(flags);
  Rearm();
}

void SessionDriver::SyncNow(unsigned flags) {
  session_.SyncNow(flags);
  Rearm();
}

void SessionDriver::Dispatch() {
  if (!deviceEvents_) session_.HandleDeviceEvents();
  session_.RunDueTimers();
  Rearm();
}

void SessionDriver::Rearm() {
  std::optional<Microseconds> next = session_.NextDeadline();
  if (!deviceEvents_) {
    const Microseconds poll = session_.clock().Now() + kDeviceEventPoll;
    next = next ? std::min(*next, poll) : poll;
  }
  if (!next) {
    timer_.stop();
    return;
  }
  // Whole milliseconds, rounded up: the timer never fires before the deadline.
  const auto wait = std::chrono::ceil<Milliseconds>(*next - session_.clock().Now()).count();
  timer_.start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, std::numeric_limits<int>::max())));
}

}  // namespace pelrin
