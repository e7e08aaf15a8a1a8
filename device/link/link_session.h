// LinkSession: the device link with its owner's timers, synchronisation and status handling, as
// deadlines that an event loop (the window's session driver) or pelrinctl's wait loop runs. Nothing in
// it sleeps: frames wait in the report channel's outbox for their time.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include "device/clock.h"
#include "device/link/device_link.h"
#include "device/report_channel.h"
#include "device/status.h"
#include "device/sync.h"
#include "device/transfer_worker.h"

namespace pelrin::device {

inline constexpr Milliseconds kConnectionTimerPeriod{1000};

// What a session's user hears about; every callback runs on the session's (main) thread.
struct SessionEvents {
  // A change made with the mouse's buttons, after it was stored in the active profile.
  std::function<void(const ButtonChange&)> buttonChange;
  // A status reply was taken over (battery; sensorSwitched when the settings were rewritten for another sensor).
  std::function<void(const BatteryStatus&, const StatusEffects&)> status;
  // A synchronisation pass ran.
  std::function<void(const SyncOutcome&)> pass;
  // The deferred save is due: write the settings file and the five profiles.
  std::function<void()> save;
  // Once a second with the connection timer: show the battery (its level is already kept within 100).
  std::function<void()> showBattery;
  // The last device was unplugged.
  std::function<void()> lastDeviceRemoved;
  // Every frame queued so far was attempted and at least one failed: what went through and what did not
  // since the queue was last out. Raised once per streak of failures: not again until a frame has gone
  // through in between.
  std::function<void(const SendReport&)> sendFailed;
};

// How long Flush waits beyond the queued frames' own pauses before it gives up on them.
inline constexpr Milliseconds kFlushGrace{1000};

class LinkSession final : private DeviceLinkHost {
 public:
  // Everything passed in must outlive the session. Frames are paced by deadlines: nothing here blocks
  // except Flush (and WaitAndDispatch, up to its limit).
  LinkSession(hid::HidBackend& backend, Clock& clock, SyncModel& model, SensorSettings& sensor,
              SessionEvents events = {});
  ~LinkSession() override;

  // What the main window does at start: register, prime the shadows from the active profile, discover,
  // and ask a connected mouse for its status (the reply is read 10 ms later, by RunDueTimers). Without
  // `prime` the shadows stay as they are (primed by the caller, or empty).
  void Start(bool prime = true);

  // Runs what is due: the next frame of a pass or the status read, the synchronisation pass (20 ms after
  // the last request), the connection timer (every second once a device was found), the repeating action
  // and the deferred save.
  void RunDueTimers();
  // The earliest time RunDueTimers has something to do; none while nothing is waiting (a request, a plug
  // event or an input change brings the next). An event loop arms one timer to it after every dispatch.
  std::optional<Microseconds> NextDeadline() const;
  // Handles plug events, input changes and transfer results that are waiting, then runs due timers; waits at most
  // `limit` (and never past the next deadline) for something to happen. Returns true when `wakeFd`
  // (optional, -1 for none) became readable.
  bool WaitAndDispatch(Milliseconds limit, int wakeFd = -1);
  // Before a program ends: runs a pending pass now, waits (through the clock) until its frames and any
  // status exchange are out and the pause after the last frame has run out, then runs a pending save.
  // The wait gives up once the queued frames' own pauses plus kFlushGrace have passed, and there is none
  // when no device is open. Reports the frames it waited for.
  SendReport Flush();
  // Flush's bounded wait alone, without the pending pass or the save.
  SendReport WaitUntilSent();
  // `done` runs, from RunDueTimers (never from this call), once every frame queued now and the frames of
  // a pass requested and not yet run have been attempted; the report counts exactly those frames. With
  // nothing to wait for it runs at the next RunDueTimers. Several callers may wait at once.
  void WhenSent(std::function<void(const SendReport&)> done);

  // Marks groups changed and runs the pass 20 ms later, like every settings handler.
  void RequestSync(unsigned flags);
  // Marks groups changed and runs the pass now (the OK and apply buttons, the macro manager closing);
  // its frames go out as their deadlines come.
  void SyncNow(unsigned flags);
  // Runs `action` from RunDueTimers every `period`, the first time one period from now; a zero period
  // stops it. One action at a time.
  void RunEvery(Milliseconds period, std::function<void()> action);

  // From now on the feature transfers of a device that may be slow (every real one; a simulated device
  // answers at once and is still served in place) run on a worker thread, one at a time and in order:
  // frames, the factory reset and the status exchange. Their results are taken in by RunDueTimers,
  // which an event loop runs when TransferResultFd polls readable; everything the session tells its
  // user follows from those results. For an event loop, which must never wait on the mouse; the clock
  // must then be safe to read from any thread. Call it before Start.
  void UseTransferWorker();
  // -1 without a transfer worker.
  int TransferResultFd() const { return worker_ ? worker_->ResultFd() : -1; }

  // What an event loop watches besides NextDeadline: the backend's plug events (-1 when the backend has
  // no descriptor: call HandleDeviceEvents now and then) and the readers' input changes.
  int DeviceEventFd() { return backend_.EventFd(); }
  int InputChangeFd() const { return link_.InputChangeFd(); }
  // Before Start the events are taken and dropped: Start's discovery finds what they describe, and an event
  // loop may run (the window paints) before the session starts.
  void HandleDeviceEvents();
  void DispatchInputChanges() { link_.DispatchInputChanges(); }

  // After the user confirmed: the reset frame goes after whatever is still queued, the active profile
  // goes back to its defaults and is saved, the shadows are primed, the connection poll counter is 0.
  FactoryResetOutcome FactoryReset(ActiveProfileReset& profile);

  Clock& clock() { return clock_; }
  DeviceLink& link() { return link_; }
  ReportChannel& channel() { return channel_; }
  SettingsSync& sync() { return sync_; }
  const BatteryStatus& battery() const { return battery_; }
  bool ended() const { return ended_; }
  bool started() const { return started_; }
  bool syncPending() const { return syncDue_.has_value(); }

 private:
  // DeviceLinkHost
  void RequestDiscoverySync() override;
  void StartConnectionTimer() override;
  void QueryStatus() override;
  void ShowBattery() override;
  void RefreshWindow() override {}
  void LastDeviceRemoved() override;
  void HandleInputChange(const InputChange& change) override;

  // A caller of WhenSent or Flush, waiting for the frames up to `lastFrame` (or, while `afterPendingPass`,
  // for those of the pass not yet run too), and what became of them so far.
  struct SendWaiter {
    std::function<void(const SendReport&)> done;
    bool afterPendingPass = false;
    std::uint64_t lastFrame = 0;
    bool hadWriteHandle = false;
    SendReport report;
  };

  void RunPass();
  void TakeStatusReply(const Report& reply);
  void TakeFrameAttempt(const FrameAttempt& attempt);
  // The connection timer's second chance: a pass for the images whose frames failed.
  void RetryStaleImages();
  std::list<SendWaiter>::iterator AddWaiter(std::function<void(const SendReport&)> done, bool withPendingPass);
  // Flush's wait for `waiter`'s frames, bounded; removes the waiter and returns its report.
  SendReport WaitOut(std::list<SendWaiter>::iterator waiter);
  bool WaiterDone(const SendWaiter& waiter) const;
  SendReport Finished(const SendWaiter& waiter) const;
  bool FailureReportDue() const;
  bool ReportsDue() const;
  // Runs the WhenSent callers whose frames are out, and the sendFailed event when one is due.
  void ReportSends();

  Clock& clock_;
  SyncModel& model_;
  SensorSettings& sensor_;
  SessionEvents events_;
  DeviceLink link_;
  ReportChannel channel_;
  SettingsSync sync_;
  hid::HidBackend& backend_;
  // Declared after the channel: it is gone before the channel whose transfers it runs.
  std::unique_ptr<TransferWorker> worker_;
  BatteryStatus battery_;
  std::optional<Microseconds> syncDue_;
  std::optional<Microseconds> tickDue_;
  std::optional<Microseconds> saveDue_;
  std::optional<Microseconds> repeatDue_;
  Milliseconds repeatPeriod_{0};
  std::function<void()> repeatAction_;
  bool ended_ = false;
  bool started_ = false;
  // The pass waiting for its time was asked for by the connection timer alone, to write stale images.
  bool retryPass_ = false;
  std::size_t frameObserver_ = 0;
  std::list<SendWaiter> waiters_;
  // Frames attempted since the queue was last out, for the sendFailed event.
  SendReport sinceQueueOut_;
  bool throughSinceFailureReport_ = true;
};

}  // namespace pelrin::device
