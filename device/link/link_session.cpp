// The window's timers and hand-overs around the device link, driven by deadlines.
#include "device/link/link_session.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

namespace pelrin::device {

LinkSession::LinkSession(hid::HidBackend& backend, Clock& clock, SyncModel& model, SensorSettings& sensor,
                         SessionEvents events)
    : clock_(clock), model_(model), sensor_(sensor), events_(std::move(events)), link_(backend, *this),
      channel_(link_, clock, Pacing::kDeadlines), sync_(channel_, model), backend_(backend) {
  channel_.OnStatusReply([this](const Report& reply) { TakeStatusReply(reply); });
  frameObserver_ = channel_.ObserveFrames([this](const FrameAttempt& attempt) { TakeFrameAttempt(attempt); });
}

LinkSession::~LinkSession() {
  channel_.StopObserving(frameObserver_);
  // A transfer still on the worker returns first (the handle it holds stays open until then).
  channel_.UseWorker(nullptr);
  worker_.reset();
  link_.StopReaders();
}

void LinkSession::UseTransferWorker() {
  if (worker_) return;
  worker_ = std::make_unique<TransferWorker>(clock_);
  channel_.UseWorker(worker_.get());
}

void LinkSession::Start(bool prime) {
  started_ = true;
  link_.RegisterForDeviceChanges();
  // Events queued before the start describe what discovery finds anyway.
  backend_.TakeEvents();
  if (prime) sync_.PrimeShadows();
  link_.DiscoverDevices();
  if (link_.devicePresent != 0 && link_.queryOnConnect != 0) {
    link_.queryOnConnect = 0;
    QueryStatus();
  }
}

void LinkSession::HandleDeviceEvents() {
  if (!started_) {
    backend_.TakeEvents();
    return;
  }
  link_.HandleDeviceEvents();
}

void LinkSession::RequestSync(unsigned flags) {
  retryPass_ = false;
  sync_.MarkChanged(flags);
  syncDue_ = clock_.Now() + kSyncDelay;
}

void LinkSession::SyncNow(unsigned flags) {
  retryPass_ = false;
  sync_.MarkChanged(flags);
  RunPass();
}

void LinkSession::RequestDiscoverySync() {
  sync_.SuppressProgressOnce();
  RequestSync(kKeysChanged | kSettingsChanged | kPowerChanged);
}

void LinkSession::StartConnectionTimer() { tickDue_ = clock_.Now() + kConnectionTimerPeriod; }

void LinkSession::QueryStatus() { channel_.RequestStatus(); }

void LinkSession::TakeStatusReply(const Report& reply) {
  const StatusEffects effects = HandleStatusReply(reply, sensor_, battery_);
  if (effects.accepted && events_.status) events_.status(battery_, effects);
}

void LinkSession::RunEvery(Milliseconds period, std::function<void()> action) {
  repeatPeriod_ = period;
  repeatAction_ = std::move(action);
  if (period > Milliseconds{0} && repeatAction_) {
    repeatDue_ = clock_.Now() + period;
  } else {
    repeatDue_.reset();
  }
}

FactoryResetOutcome LinkSession::FactoryReset(ActiveProfileReset& profile) {
  const FactoryResetOutcome outcome = RunFactoryReset(channel_, profile, sync_);
  link_.pollCounter = 0;
  return outcome;
}

void LinkSession::ShowBattery() {
  battery_.level = ShownBatteryLevel(battery_.level);
  if (events_.showBattery) events_.showBattery();
}

void LinkSession::LastDeviceRemoved() {
  ended_ = true;
  if (events_.lastDeviceRemoved) events_.lastDeviceRemoved();
}

void LinkSession::HandleInputChange(const InputChange& change) {
  HandleButtonChange(change.change, model_.ActiveProfile(), sync_);
  // The stage or rate taken over from the mouse is a change of the active profile like any other: the
  // deferred save writes it.
  saveDue_ = clock_.Now() + kDeferredSaveDelay;
  if (events_.buttonChange) events_.buttonChange(change.change);
}

void LinkSession::RunPass() {
  syncDue_.reset();
  const bool retry = std::exchange(retryPass_, false);
  // Writing again what failed is no change of the user's: no progress window, no refresh of the window
  // under the user's hands, and the deferred save is not put off by a retry every second while the
  // writes keep failing.
  if (retry) sync_.SuppressProgressOnce();
  SyncOutcome outcome = sync_.SyncSettings(!ended_);
  if (retry) outcome.armDeferredSave = outcome.refreshWindow = false;
  for (SendWaiter& waiter : waiters_) {
    if (!waiter.afterPendingPass) continue;
    waiter.afterPendingPass = false;
    waiter.lastFrame = channel_.LastQueuedFrame();
  }
  if (outcome.showProgress) link_.pollCounter = 0;
  if (outcome.armDeferredSave) saveDue_ = clock_.Now() + kDeferredSaveDelay;
  if (events_.pass) events_.pass(outcome);
}

void LinkSession::RunDueTimers() {
  channel_.SendDue();
  const Microseconds now = clock_.Now();
  if (syncDue_ && *syncDue_ <= now) RunPass();
  if (tickDue_ && *tickDue_ <= now) {
    // Fixed rate; after a long block (a pass with pauses) it does not try to catch up.
    tickDue_ = std::max(*tickDue_ + kConnectionTimerPeriod, now);
    link_.ConnectionTick();
    RetryStaleImages();
  }
  if (repeatDue_ && *repeatDue_ <= clock_.Now()) {
    *repeatDue_ += repeatPeriod_;
    if (*repeatDue_ <= clock_.Now()) repeatDue_ = clock_.Now() + repeatPeriod_;
    repeatAction_();
  }
  if (saveDue_ && *saveDue_ <= clock_.Now()) {
    saveDue_.reset();
    if (events_.save) events_.save();
  }
  ReportSends();
}

void LinkSession::RetryStaleImages() {
  // Once the frames of earlier passes have all been tried, and only while a device can take them.
  if (!sync_.AnyStale() || syncDue_ || ended_ || !channel_.HasWriteHandle() || channel_.QueuedFrames() > 0) return;
  sync_.MarkChanged(sync_.StaleFlags());
  syncDue_ = clock_.Now() + kSyncDelay;
  retryPass_ = true;
}

void LinkSession::TakeFrameAttempt(const FrameAttempt& attempt) {
  for (SendWaiter& waiter : waiters_) {
    if (!waiter.afterPendingPass && attempt.number > waiter.lastFrame) continue;
    ++(attempt.wentThrough ? waiter.report.written : waiter.report.failed);
    if (attempt.deviceLost) waiter.report.deviceLost = true;
  }
  ++(attempt.wentThrough ? sinceQueueOut_.written : sinceQueueOut_.failed);
  if (attempt.deviceLost) sinceQueueOut_.deviceLost = true;
  if (attempt.wentThrough) throughSinceFailureReport_ = true;
}

bool LinkSession::FailureReportDue() const {
  // Judged at dispatch: the first frame of a pass goes out while the pass still queues the rest.
  return channel_.QueuedFrames() == 0 && sinceQueueOut_.failed > 0 && throughSinceFailureReport_;
}

std::list<LinkSession::SendWaiter>::iterator LinkSession::AddWaiter(std::function<void(const SendReport&)> done,
                                                                    bool withPendingPass) {
  SendWaiter& waiter = waiters_.emplace_back();
  waiter.done = std::move(done);
  waiter.afterPendingPass = withPendingPass && syncDue_.has_value();
  waiter.lastFrame = channel_.LastQueuedFrame();
  waiter.hadWriteHandle = channel_.HasWriteHandle();
  return std::prev(waiters_.end());
}

bool LinkSession::WaiterDone(const SendWaiter& waiter) const {
  return !waiter.afterPendingPass && channel_.FramesOutUpTo(waiter.lastFrame);
}

SendReport LinkSession::Finished(const SendWaiter& waiter) const {
  SendReport report = waiter.report;
  if (waiter.hadWriteHandle && !channel_.HasWriteHandle()) report.deviceLost = true;
  return report;
}

void LinkSession::WhenSent(std::function<void(const SendReport&)> done) {
  AddWaiter(std::move(done), /*withPendingPass=*/true);
}

bool LinkSession::ReportsDue() const {
  if (FailureReportDue()) return true;
  return std::any_of(waiters_.begin(), waiters_.end(), [this](const SendWaiter& waiter) { return WaiterDone(waiter); });
}

void LinkSession::ReportSends() {
  // Taken out first: a callback may wait again, or flush.
  std::vector<std::pair<std::function<void(const SendReport&)>, SendReport>> finished;
  for (auto it = waiters_.begin(); it != waiters_.end();) {
    if (WaiterDone(*it)) {
      finished.emplace_back(std::move(it->done), Finished(*it));
      it = waiters_.erase(it);
    } else {
      ++it;
    }
  }
  std::optional<SendReport> failure;
  if (FailureReportDue()) {
    failure = sinceQueueOut_;
    throughSinceFailureReport_ = false;
  }
  if (channel_.QueuedFrames() == 0) sinceQueueOut_ = {};
  for (auto& [done, report] : finished) {
    if (done) done(report);
  }
  if (failure && events_.sendFailed) events_.sendFailed(*failure);
}

std::optional<Microseconds> LinkSession::NextDeadline() const {
  std::optional<Microseconds> next;
  // Reports of frames already tried go out at the next dispatch. A transfer on the worker is announced by
  // its result descriptor.
  if (ReportsDue()) return clock_.Now();
  for (const std::optional<Microseconds>& due : {channel_.NextDeadline(), syncDue_, tickDue_, repeatDue_, saveDue_}) {
    if (due && (!next || *due < *next)) next = due;
  }
  return next;
}

bool LinkSession::WaitAndDispatch(Milliseconds limit, int wakeFd) {
  Microseconds wait = limit;
  if (const std::optional<Microseconds> next = NextDeadline()) {
    wait = std::min(wait, std::max(Microseconds{0}, *next - clock_.Now()));
  }
  std::array<pollfd, 4> fds{{{backend_.EventFd(), POLLIN, 0},
                             {link_.InputChangeFd(), POLLIN, 0},
                             {wakeFd, POLLIN, 0},
                             {TransferResultFd(), POLLIN, 0}}};
  const int timeout = static_cast<int>((wait.count() + 999) / 1000);
  bool woken = false;
  if (poll(fds.data(), fds.size(), timeout) > 0) {
    if ((fds[0].revents & POLLIN) != 0) HandleDeviceEvents();
    if ((fds[1].revents & POLLIN) != 0) link_.DispatchInputChanges();
    woken = (fds[2].revents & POLLIN) != 0;
  }
  // A backend without a descriptor is asked each round.
  if (backend_.EventFd() < 0) HandleDeviceEvents();
  RunDueTimers();
  return woken;
}

SendReport LinkSession::Flush() {
  // Counted from before the pass: its first frame goes out while the pass runs.
  const auto waiter = AddWaiter({}, /*withPendingPass=*/true);
  if (syncDue_) RunPass();
  const SendReport report = WaitOut(waiter);
  if (saveDue_) {
    saveDue_.reset();
    if (events_.save) events_.save();
  }
  ReportSends();
  return report;
}

SendReport LinkSession::WaitUntilSent() { return WaitOut(AddWaiter({}, /*withPendingPass=*/false)); }

SendReport LinkSession::WaitOut(std::list<SendWaiter>::iterator waiter) {
  if (channel_.HasWriteHandle()) {
    static_cast<void>(channel_.DrainWithin(channel_.QueuedPauses() + kFlushGrace));
  } else {
    // Nothing can take the frames: they are dropped, and nothing is waited for.
    channel_.DropQueuedWithoutDevice();
  }
  const SendReport report = Finished(*waiter);
  waiters_.erase(waiter);
  return report;
}

}  // namespace pelrin::device
