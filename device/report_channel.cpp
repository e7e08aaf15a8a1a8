// Frame sending, its pacing and the status exchange.
#include "device/report_channel.h"

#include <algorithm>

namespace pelrin {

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
  Enqueue({BuildFactoryResetFrame(sequence_), Milliseconds{0}, {}, 0});
  return true;
}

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
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::optional<DeviceKind> target = WriteHandle(transport_);
    if (!target) return std::nullopt;
    if (!transport_.SetFeatureReport(*target, BuildGetStatusFrame(sequence_))) return std::nullopt;
    clock_.Wait(kStatusReadDelay);
    Report reply;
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
  statusAttempt_ = 0;
  if (pacing_ == Pacing::kBlocking) {
    Drain();
  } else {
    SendDue();
  }
}

void ReportChannel::StartStatusExchange() {
  statusWanted_ = false;
  ++statusAttempt_;
  const std::optional<DeviceKind> target = WriteHandle(transport_);
  if (!target || !transport_.SetFeatureReport(*target, BuildGetStatusFrame(sequence_))) {
    statusAttempt_ = 0;
    return;
  }
  statusTarget_ = *target;
  statusReadDue_ = clock_.Now() + kStatusReadDelay;
}

void ReportChannel::ReadStatusReply() {
  statusReadDue_.reset();
  Report reply;
  reply.fill(0xFF);
  reply[kReportIdByte] = kFeatureReportId;
  // The reply comes from the interface that got the request.
  if (!transport_.GetFeatureReport(statusTarget_, reply)) {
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

void ReportChannel::SendDue() {
  for (;;) {
    const Microseconds now = clock_.Now();
    if (statusReadDue_) {
      if (now < *statusReadDue_) return;
      ReadStatusReply();
      continue;
    }
    if (now < lineFreeAt_) return;
    if (!outbox_.empty()) {
      Entry entry = std::move(outbox_.front());
      outbox_.pop_front();
      if (entry.frame) {
        const bool wentThrough = SendFrame(*entry.frame);
        const bool handleLeft = wentThrough || HasWriteHandle();
        Attempted(entry, wentThrough, handleLeft);
        // A frame with no interface to take it needs no pause after it.
        if (!handleLeft) continue;
      }
      // Counted from the end of the transfer: a thread held up between reading the clock and sending
      // must not shorten the mouse's pause.
      lineFreeAt_ = (entry.frame ? clock_.Now() : now) + entry.pauseAfter;
      continue;
    }
    if (statusWanted_) {
      StartStatusExchange();
      continue;
    }
    return;
  }
}

void ReportChannel::Attempted(const Entry& entry, bool wentThrough, bool handleLeft) {
  ++(wentThrough ? framesWritten_ : framesFailed_);
  if (!handleLeft) ++framesLost_;
  const FrameAttempt attempt{entry.label, entry.number, wentThrough, !handleLeft};
  for (const auto& observer : observers_) observer.second(attempt);
}

void ReportChannel::DropQueuedWithoutDevice() {
  if (HasWriteHandle()) return;
  while (!outbox_.empty()) {
    const Entry entry = std::move(outbox_.front());
    outbox_.pop_front();
    if (entry.frame) Attempted(entry, false, false);
  }
}

std::optional<Microseconds> ReportChannel::NextDeadline() const {
  if (statusReadDue_) return statusReadDue_;
  if (!outbox_.empty() || statusWanted_) return lineFreeAt_;
  return std::nullopt;
}

void ReportChannel::Drain() {
  for (;;) {
    SendDue();
    std::optional<Microseconds> next = NextDeadline();
    const Microseconds now = clock_.Now();
    if (!next) {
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
    if (!next) {
      if (now >= lineFreeAt_) return true;
      next = lineFreeAt_;
    }
    // Both measures: a clock that stands still while it is waited on still lets this end.
    if (now - start >= limit || waited >= limit) return false;
    if (*next > now) {
      const Milliseconds step = std::min(std::chrono::ceil<Milliseconds>(*next - now), limit - waited);
      clock_.Wait(step);
      waited += step;
    }
  }
}

std::size_t ReportChannel::ObserveFrames(std::function<void(const FrameAttempt&)> observer) {
  observers_.emplace_back(++nextObserver_, std::move(observer));
  return nextObserver_;
}

void ReportChannel::StopObserving(std::size_t id) {
  std::erase_if(observers_, [id](const auto& observer) { return observer.first == id; });
}

bool ReportChannel::Idle() const {
  return outbox_.empty() && !StatusExchangeActive() && clock_.Now() >= lineFreeAt_;
}

std::size_t ReportChannel::QueuedFrames() const {
  return static_cast<std::size_t>(
      std::count_if(outbox_.begin(), outbox_.end(), [](const Entry& entry) { return entry.frame.has_value(); }));
}

Milliseconds ReportChannel::QueuedPauses() const {
  Milliseconds total{0};
  for (const Entry& entry : outbox_) total += entry.pauseAfter;
  const Microseconds now = clock_.Now();
  if (lineFreeAt_ > now) total += std::chrono::ceil<Milliseconds>(lineFreeAt_ - now);
  return total;
}

bool ReportChannel::FramesOutUpTo(std::uint64_t frame) const {
  // The outbox keeps the order frames were queued in.
  const auto first = std::find_if(outbox_.begin(), outbox_.end(), [](const Entry& entry) { return entry.frame.has_value(); });
  return first == outbox_.end() || first->number > frame;
}

void ReportChannel::AmendQueuedFrames(const std::function<bool(Report&)>& edit) {
  std::erase_if(outbox_, [&](Entry& entry) { return entry.frame && !edit(*entry.frame); });
}

}  // namespace pelrin
