// Sends frames on the write handle with the pauses the mouse needs, and runs the status exchange.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "device/clock.h"
#include "device/feature_transport.h"
#include "device/frame.h"
#include "device/transfer_worker.h"

namespace pelrin {

inline constexpr Milliseconds kFramePause{60};
inline constexpr Milliseconds kStatusReadDelay{10};

// How the pauses between frames are kept.
enum class Pacing {
  // Every send returns after its pause (Clock::Wait): for callers that may block.
  kBlocking,
  // Frames and pauses go into an outbox that SendDue empties as their times come, so an event loop
  // never blocks: the first frame goes at once, each later one when the pause before it has run out.
  // With a transfer worker (UseWorker) the transfers themselves run on its thread too: SendDue hands one
  // over and takes its result at a later call, and the pause after it counts from when it returned.
  kDeadlines,
};

// A sender's own note on a configuration frame, handed back with the frame's fate: which image it writes
// (negative: none) and which write of that image it belongs to.
struct FrameLabel {
  int image = -1;
  std::uint32_t write = 0;
};

// What became of one configuration frame.
struct FrameAttempt {
  FrameLabel label;
  std::uint64_t number = 0;  // the order it was queued in, from 1
  bool wentThrough = false;
  bool deviceLost = false;  // dropped because no write handle was left
};

// Frames that were attempted: the transfer went through or failed, or the frame was dropped because no
// write handle was left (deviceLost).
struct SendReport {
  std::size_t written = 0;
  std::size_t failed = 0;
  bool deviceLost = false;
};

// The report work area of the link: the transport, the clock that paces it and the sequence counter.
// One line to the mouse: configuration frames, the factory reset and the status exchange go out one
// after the other, and nothing is sent before the pause after the previous frame has run out.
// Main thread only (a transfer worker's thread only runs the transfers handed to it).
class ReportChannel {
 public:
  ReportChannel(FeatureTransport& transport, Clock& clock, Pacing pacing = Pacing::kBlocking)
      : transport_(transport), clock_(clock), pacing_(pacing) {}

  bool HasWriteHandle() const { return WriteHandle(transport_).has_value(); }
  // Deadline pacing: transfers the transport can detach run on `worker` from now on, one at a time; a
  // frame stays in the outbox (and can be amended) until it is handed over. Null: every transfer is made
  // in place. Change it only while no transfer is on the worker (TransferInFlight).
  void UseWorker(TransferWorker* worker) { worker_ = worker; }
  // A transfer was handed to the worker and its result not taken yet.
  bool TransferInFlight() const { return inFlight_.has_value(); }
  // Sends on the write handle at once, outside the pacing; nothing when no feature interface is open.
  // Configuration frames are not acknowledged, so the result only tells whether a transfer was attempted
  // and succeeded.
  bool SendFrame(const Report& frame);
  // The frame, then the 60 ms the mouse needs before the next one; `label` goes back to the observers.
  void SendConfigurationFrame(const Report& frame, FrameLabel label = {});
  // Each observer is told of every configuration frame once it was attempted, in the order they were
  // queued; a frame dropped by AmendQueuedFrames is not attempted. Observers must not queue frames.
  // Returns an id for StopObserving.
  std::size_t ObserveFrames(std::function<void(const FrameAttempt&)> observer);
  void StopObserving(std::size_t id);
  // A pause with no frame (the mouse's time for a key position that was not written).
  void Pause(Milliseconds duration);
  // The reset frame, without a pause after it, after everything sent before it. False when no feature
  // interface is open (nothing is built then).
  bool SendFactoryReset();

  // The status exchange, waiting for it: the reply, or none when no interface is open, a transfer fails
  // or two replies in a row come back empty. Sends whatever is queued first.
  std::optional<Report> QueryStatus();
  // The same exchange without waiting (deadline pacing): it starts once the line is free, its reply is
  // read kStatusReadDelay after the request by SendDue, and a reply goes to the status handler. A request
  // while one is waiting or running is the same request.
  void RequestStatus();
  void OnStatusReply(std::function<void(const Report&)> handler) { statusHandler_ = std::move(handler); }

  // Takes the worker's result, sends every queued frame whose time has come and moves the status
  // exchange on.
  void SendDue();
  // When SendDue has something to do next; none while nothing waits to be sent or read, or while a
  // transfer is on the worker (its result descriptor says when).
  std::optional<Microseconds> NextDeadline() const;
  // Waits through the clock (and for the worker's results) until everything queued is sent, the status
  // exchange is over and the pause after the last frame has run out.
  void Drain();
  // The same, but gives up once `limit` has passed on the clock or has been waited for; true when
  // everything went out.
  bool DrainWithin(Milliseconds limit);
  // Frames queued and not yet attempted (the one on the worker included).
  std::size_t QueuedFrames() const;
  // Nothing queued, no status exchange, and the pause after the last frame has run out: a frame sent now
  // goes at once.
  bool Idle() const;
  bool StatusExchangeActive() const {
    return statusWanted_ || statusReadDue_.has_value() || (inFlight_ && inFlight_->step != Step::kFrame);
  }
  // Empties the queue with no device left to take it: each frame counts as failed and lost, and its
  // observers are told so. A frame on the worker is told of when its transfer returns.
  void DropQueuedWithoutDevice();
  // Changes or drops (edit returns false) frames that are queued and not yet handed to a transfer.
  void AmendQueuedFrames(const std::function<bool(Report&)>& edit);
  // The pauses of everything queued, plus what is left of the pause after the last frame sent: how long
  // the queue takes to go out when every transfer returns at once.
  Milliseconds QueuedPauses() const;

  // Monotonic totals since the channel was made. Frames dropped for want of a write handle count as
  // failed and as lost.
  std::uint64_t FramesWritten() const { return framesWritten_; }
  std::uint64_t FramesFailed() const { return framesFailed_; }
  std::uint64_t FramesLost() const { return framesLost_; }
  // Every frame queued so far has a number, counting from 1: this is the last one's (0: none yet).
  std::uint64_t LastQueuedFrame() const { return lastQueued_; }
  // Whether every frame up to number `frame` has left the queue (attempted, or dropped by an amendment).
  bool FramesOutUpTo(std::uint64_t frame) const;

  SequenceCounter& sequence() { return sequence_; }
  FeatureTransport& transport() { return transport_; }
  Clock& clock() { return clock_; }
  Pacing pacing() const { return pacing_; }

 private:
  struct Entry {
    std::optional<Report> frame;  // none: a pause only
    Milliseconds pauseAfter{0};
    FrameLabel label;
    std::uint64_t number = 0;  // frames only
  };

  enum class Step { kFrame, kStatusRequest, kStatusRead };
  // A transfer handed to the worker: which step it is, and the frame's entry.
  struct InFlight {
    Step step = Step::kFrame;
    Entry entry;
    DeviceKind target = DeviceKind::kWired;
    std::uint64_t id = 0;
  };

  void Enqueue(Entry entry);
  // Counts an attempted frame and tells the observers.
  void Attempted(const Entry& entry, bool wentThrough, bool handleLeft);
  void StartStatusExchange();
  void ReadStatusReply();
  // Hands the transfer to the worker when there is one and the transport can detach it; false: make it here.
  bool StartOnWorker(Step step, DeviceKind target, const Report& report, const Entry* entry = nullptr);
  void TakeWorkerResults();
  // The ends of the three kinds of transfer, wherever they ran.
  void FrameDone(const Entry& entry, bool wentThrough, Microseconds returnedAt);
  void StatusRequestDone(DeviceKind target, bool sent, Microseconds returnedAt);
  void StatusReplyDone(bool read, const Report& reply);
  // Drain's wait for the worker: at most `limit`; returns how long it waited.
  Milliseconds WaitForWorker(Milliseconds limit);

  FeatureTransport& transport_;
  Clock& clock_;
  Pacing pacing_;
  TransferWorker* worker_ = nullptr;
  std::optional<InFlight> inFlight_;
  SequenceCounter sequence_;
  std::deque<Entry> outbox_;
  // Nothing goes out before this time: the pause after the last frame.
  Microseconds lineFreeAt_{0};
  bool statusWanted_ = false;
  int statusAttempt_ = 0;  // the exchange's request so far: 1, or 2 for the repeat after an empty reply
  std::optional<Microseconds> statusReadDue_;
  DeviceKind statusTarget_ = DeviceKind::kWired;
  std::function<void(const Report&)> statusHandler_;
  std::vector<std::pair<std::size_t, std::function<void(const FrameAttempt&)>>> observers_;
  std::size_t nextObserver_ = 0;
  std::uint64_t lastQueued_ = 0;
  std::uint64_t framesWritten_ = 0;
  std::uint64_t framesFailed_ = 0;
  std::uint64_t framesLost_ = 0;
};

}  // namespace pelrin
