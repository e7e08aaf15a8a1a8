// Frame sending, its pacing and the status exchange.
#include "device/report_channel.h"

#include <algorithm>

namespace pelrin {

// Bypasses the outbox: no pause is set on lineFreeAt_, and no counter or observer hears of this
// frame.
bool ReportChannel::SendFrame(const Report& frame) {
  const std::optional<DeviceKind> target = WriteHandle(transport_);
  if (!target) return false;
  return transport_.SetFeatureReport(*target, frame);
}

void ReportChannel::SendConfigurationFrame(const Report& frame, FrameLabel label) {
  Enqueue({frame, kFramePause, label, 0});
}

void ReportChannel::Pause(Milliseconds duration) { Enqueue({std::nullopt, duration, {}, 0}); }

bool ReportChannel::SendFactoryReset() {
  if (!HasWriteHandle()) return false;
  // Queued like a configuration frame, so it gets a number and goes to the observers with the
  // default label. Its zero pause lets the next entry follow at once.
  Enqueue({BuildFactoryResetFrame(sequence_), Milliseconds{0}, {}, 0});
  return true;
}

// Only entries with a frame take a number; pause entries keep 0. Under blocking pacing this
// returns once the outbox is empty and the pause has run out. Under deadlines, only what is due
// now goes out. For example, on an idle line the first frame goes at once and the next one waits
// 60 ms.
void ReportChannel::Enqueue(Entry entry) {
  if (entry.frame) entry.number = ++lastQueued_;
  outbox_.push_back(std::move(entry));
  if (pacing_ == Pacing::kBlocking) {
    Drain();
  } else {
    SendDue();
  }
}

std::optional<Report> ReportChannel::QueryStatus() {
  Drain();
  // Each round builds a fresh request from the sequence counter. A reply whose length byte is 0
  // counts as empty and is asked for once more; two empty replies give none.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::optional<DeviceKind> target = WriteHandle(transport_);
    if (!target) return std::nullopt;
    if (!transport_.SetFeatureReport(*target, BuildGetStatusFrame(sequence_))) return std::nullopt;
    clock_.Wait(kStatusReadDelay);
    Report reply;
    // The buffer is filled with 0xFF and given the report id before the read, so a short read
    // leaves no zero that could pass for a length byte.
    reply.fill(0xFF);
    reply[kReportIdByte] = kFeatureReportId;
    if (!transport_.GetFeatureReport(*target, reply)) return std::nullopt;
    if (reply[kLengthByte] != 0) return reply;
  }
  return std::nullopt;
}

void ReportChannel::RequestStatus() {
  if (StatusExchangeActive()) return;
  statusWanted_ = true;
  // The count is restarted so that the first StartStatusExchange makes it 1 and StatusReplyDone
  // allows exactly one repeat.
  statusAttempt_ = 0;
  if (pacing_ == Pacing::kBlocking) {
    Drain();
  } else {
    SendDue();
  }
}

// SendDue calls this only with the outbox empty and the line free. Without a write handle, the
// exchange ends and the handler hears nothing.
void ReportChannel::StartStatusExchange() {
  statusWanted_ = false;
  ++statusAttempt_;
  const std::optional<DeviceKind> target = WriteHandle(transport_);
  if (!target) {
    statusAttempt_ = 0;
    return;
  }
  const Report request = BuildGetStatusFrame(sequence_);
  if (StartOnWorker(Step::kStatusRequest, *target, request)) return;
  const bool sent = transport_.SetFeatureReport(*target, request);
  StatusRequestDone(*target, sent, clock_.Now());
}

void ReportChannel::StatusRequestDone(DeviceKind target, bool sent, Microseconds returnedAt) {
  if (!sent) {
    statusAttempt_ = 0;
    return;
  }
  statusTarget_ = target;
  // The read counts from when the request returned. For example, a request returning at 5,000 µs
  // makes the read due at 15,000 µs.
  statusReadDue_ = returnedAt + kStatusReadDelay;
}

void ReportChannel::ReadStatusReply() {
  // Cleared first so that SendDue does not start a second read while this one runs on the worker.
  statusReadDue_.reset();
  Report reply;
  reply.fill(0xFF);
  reply[kReportIdByte] = kFeatureReportId;
  // The reply comes from the interface that got the request.
  if (StartOnWorker(Step::kStatusRead, statusTarget_, reply)) return;
  const bool read = transport_.GetFeatureReport(statusTarget_, reply);
  StatusReplyDone(read, reply);
}

void ReportChannel::StatusReplyDone(bool read, const Report& reply) {
  // A failed read ends the exchange silently; the handler only ever sees replies with a nonzero
  // length byte.
  if (!read) {
    statusAttempt_ = 0;
    return;
  }
  if (reply[kLengthByte] != 0) {
    statusAttempt_ = 0;
    if (statusHandler_) statusHandler_(reply);
    return;
  }
  // An empty reply is asked for once more, with a new request once the line is free: frames queued
  // meanwhile were built before that request and go first, so sequence numbers reach the mouse in order.
  if (statusAttempt_ == 1) {
    statusWanted_ = true;
  } else {
    statusAttempt_ = 0;
  }
}

// Order of priority: a due status read first, then the outbox, then a new status request. The loop
// returns as soon as something must wait.
void ReportChannel::SendDue() {
  TakeWorkerResults();
  for (;;) {
    // One line: nothing else goes while a transfer is on the worker.
    if (inFlight_) return;
    const Microseconds now = clock_.Now();
    if (statusReadDue_) {
      // A pending status read is not held back by lineFreeAt_, only by its own deadline.
      if (now < *statusReadDue_) return;
      ReadStatusReply();
      continue;
    }
    if (now < lineFreeAt_) return;
    if (!outbox_.empty()) {
      Entry entry = std::move(outbox_.front());
      outbox_.pop_front();
      if (!entry.frame) {
        // A pause entry blocks the line from now on. For example, Pause(60 ms) at 1,000 µs frees
        // the line at 61,000 µs.
        lineFreeAt_ = now + entry.pauseAfter;
        continue;
      }
      const std::optional<DeviceKind> target = WriteHandle(transport_);
      // The entry has already left the outbox, so once handed over it can no longer be amended.
      // InFlight keeps a copy for FrameDone.
      if (target && StartOnWorker(Step::kFrame, *target, *entry.frame, &entry)) return;
      // With no target, the frame counts as failed without any transfer being made.
      const bool wentThrough = target && transport_.SetFeatureReport(*target, *entry.frame);
      FrameDone(entry, wentThrough, clock_.Now());
      continue;
    }
    if (statusWanted_) {
      StartStatusExchange();
      continue;
    }
    return;
  }
}

void ReportChannel::FrameDone(const Entry& entry, bool wentThrough, Microseconds returnedAt) {
  // A failed transfer with the handle still there counts as failed only. With no handle left, it
  // counts as failed and lost, and lineFreeAt_ stays where it was.
  const bool handleLeft = wentThrough || HasWriteHandle();
  Attempted(entry, wentThrough, handleLeft);
  // Counted from the end of the transfer: a thread held up between reading the clock and sending must not
  // shorten the mouse's pause. A frame with no interface to take it needs no pause after it.
  if (handleLeft) lineFreeAt_ = returnedAt + entry.pauseAfter;
}

bool ReportChannel::StartOnWorker(Step step, DeviceKind target, const Report& report, const Entry* entry) {
  // Blocking pacing never uses the worker, even when one is set.
  if (worker_ == nullptr || pacing_ != Pacing::kDeadlines) return false;
  DetachedTransfer transfer =
      transport_.Detach(target, step == Step::kStatusRead ? TransferDirection::kGet : TransferDirection::kSet);
  if (!transfer) return false;
  const std::uint64_t id = worker_->Submit(std::move(transfer), report);
  // Status steps store an empty Entry, whose pause is 0, so QueuedPauses adds nothing for them.
  inFlight_ = InFlight{step, entry != nullptr ? *entry : Entry{}, target, id};
  return true;
}

void ReportChannel::TakeWorkerResults() {
  if (worker_ == nullptr) return;
  // Every result is taken, so that the worker's descriptor stops polling readable.
  while (const std::optional<TransferWorker::Result> result = worker_->TakeResult()) {
    // A result whose id does not match the transfer on record is thrown away.
    if (!inFlight_ || result->id != inFlight_->id) continue;
    const InFlight done = std::move(*inFlight_);
    inFlight_.reset();
    switch (done.step) {
      case Step::kFrame: FrameDone(done.entry, result->ok, result->returnedAt); break;
      case Step::kStatusRequest: StatusRequestDone(done.target, result->ok, result->returnedAt); break;
      case Step::kStatusRead: StatusReplyDone(result->ok, result->report); break;
    }
  }
}

Milliseconds ReportChannel::WaitForWorker(Milliseconds limit) {
  const Microseconds before = clock_.Now();
  if (!worker_->WaitForResult(limit)) return limit;
  // Rounded up to whole milliseconds. For example, 1,200 µs waited counts as 2 ms.
  return std::chrono::ceil<Milliseconds>(clock_.Now() - before);
}

void ReportChannel::Attempted(const Entry& entry, bool wentThrough, bool handleLeft) {
  ++(wentThrough ? framesWritten_ : framesFailed_);
  if (!handleLeft) ++framesLost_;
  const FrameAttempt attempt{entry.label, entry.number, wentThrough, !handleLeft};
  // Observers are called in the order they registered.
  for (const auto& observer : observers_) observer.second(attempt);
}

void ReportChannel::DropQueuedWithoutDevice() {
  // Does nothing while a write handle exists. Pause entries are dropped without a word.
  if (HasWriteHandle()) return;
  while (!outbox_.empty()) {
    const Entry entry = std::move(outbox_.front());
    outbox_.pop_front();
    if (entry.frame) Attempted(entry, false, false);
  }
}

std::optional<Microseconds> ReportChannel::NextDeadline() const {
  if (inFlight_) return std::nullopt;
  // The read deadline comes before the line's free time, in the same order SendDue checks them.
  if (statusReadDue_) return statusReadDue_;
  if (!outbox_.empty() || statusWanted_) return lineFreeAt_;
  return std::nullopt;
}

void ReportChannel::Drain() {
  for (;;) {
    SendDue();
    if (inFlight_) {
      // Repeats the one-second wait until the result is taken, so Drain has no upper bound while a
      // transfer hangs.
      WaitForWorker(Milliseconds{1000});
      continue;
    }
    std::optional<Microseconds> next = NextDeadline();
    const Microseconds now = clock_.Now();
    if (!next) {
      // With nothing queued, the pause after the last frame is still waited out before returning.
      if (now >= lineFreeAt_) return;
      next = lineFreeAt_;
    }
    if (*next > now) {
      // Whole milliseconds, rounded up: never short of the pause.
      clock_.Wait(std::chrono::ceil<Milliseconds>(*next - now));
    }
  }
}

bool ReportChannel::DrainWithin(Milliseconds limit) {
  const Microseconds start = clock_.Now();
  Milliseconds waited{0};
  for (;;) {
    SendDue();
    std::optional<Microseconds> next = NextDeadline();
    const Microseconds now = clock_.Now();
    if (!next && !inFlight_) {
      if (now >= lineFreeAt_) return true;
      next = lineFreeAt_;
    }
    // Both measures: a clock that stands still while it is waited on still lets this end.
    if (now - start >= limit || waited >= limit) return false;
    if (inFlight_) {
      // The remaining budget is the limit minus the larger of the two measures of time spent.
      waited += WaitForWorker(limit - std::max(waited, std::chrono::ceil<Milliseconds>(now - start)));
      continue;
    }
    if (*next > now) {
      // The wait is capped by what is left. For example, with a limit of 100 ms, 80 ms already
      // waited and the next deadline 60 ms away, it waits 20 ms.
      const Milliseconds step = std::min(std::chrono::ceil<Milliseconds>(*next - now), limit - waited);
      clock_.Wait(step);
      waited += step;
    }
  }
}

std::size_t ReportChannel::ObserveFrames(std::function<void(const FrameAttempt&)> observer) {
  // Ids start at 1 and are never reused, so StopObserving removes only that observer.
  observers_.emplace_back(++nextObserver_, std::move(observer));
  return nextObserver_;
}

void ReportChannel::StopObserving(std::size_t id) {
  std::erase_if(observers_, [id](const auto& observer) { return observer.first == id; });
}

bool ReportChannel::Idle() const {
  return outbox_.empty() && !inFlight_ && !StatusExchangeActive() && clock_.Now() >= lineFreeAt_;
}

std::size_t ReportChannel::QueuedFrames() const {
  const bool frameInFlight = inFlight_ && inFlight_->step == Step::kFrame;
  // A frame on the worker has left the outbox but still counts as one.
  return (frameInFlight ? 1 : 0) + static_cast<std::size_t>(std::count_if(
                                       outbox_.begin(), outbox_.end(), [](const Entry& entry) { return entry.frame.has_value(); }));
}

Milliseconds ReportChannel::QueuedPauses() const {
  Milliseconds total{0};
  // The in-flight frame's pause is counted in full, since it starts only when that transfer
  // returns.
  if (inFlight_) total += inFlight_->entry.pauseAfter;
  for (const Entry& entry : outbox_) total += entry.pauseAfter;
  const Microseconds now = clock_.Now();
  if (lineFreeAt_ > now) total += std::chrono::ceil<Milliseconds>(lineFreeAt_ - now);
  return total;
}

bool ReportChannel::FramesOutUpTo(std::uint64_t frame) const {
  if (inFlight_ && inFlight_->step == Step::kFrame && inFlight_->entry.number <= frame) return false;
  // The outbox keeps the order frames were queued in.
  const auto first = std::find_if(outbox_.begin(), outbox_.end(), [](const Entry& entry) { return entry.frame.has_value(); });
  return first == outbox_.end() || first->number > frame;
}

void ReportChannel::AmendQueuedFrames(const std::function<bool(Report&)>& edit) {
  // Only the outbox is touched; a frame already on the worker goes out unchanged. Dropped frames
  // are never reported to the observers.
  std::erase_if(outbox_, [&](Entry& entry) { return entry.frame && !edit(*entry.frame); });
}

}  // namespace pelrin
