// Frame sending, its pacing and the status exchange.
#include "device/report_channel.h"

#include <algorithm>

namespace pelrin {

bool ReportChannel::SendFrame(const Report& frame) {
  const std::optional<DeviceKind> target = WriteHandle(transport_);
  if (!target) return false;
  return transport_.SetFeatureReport(*target, frame);
}

void ReportChannel::SendConfigurationFrame(const Report& frame) { Enqueue({frame, kFramePause}); }

void ReportChannel::Pause(Milliseconds duration) { Enqueue({std::nullopt, duration}); }

bool ReportChannel::SendFactoryReset() {
  if (!HasWriteHandle()) return false;
  Enqueue({BuildFactoryResetFrame(sequence_), Milliseconds{0}});
  return true;
}

void ReportChannel::Enqueue(Entry entry) {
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
      // A frame with no interface to take it needs no pause after it.
      if (entry.frame && !SendFrame(*entry.frame) && !HasWriteHandle()) continue;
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

bool ReportChannel::Idle() const {
  return outbox_.empty() && !StatusExchangeActive() && clock_.Now() >= lineFreeAt_;
}

std::size_t ReportChannel::QueuedFrames() const {
  return static_cast<std::size_t>(
      std::count_if(outbox_.begin(), outbox_.end(), [](const Entry& entry) { return entry.frame.has_value(); }));
}

void ReportChannel::AmendQueuedFrames(const std::function<bool(Report&)>& edit) {
  std::erase_if(outbox_, [&](Entry& entry) { return entry.frame && !edit(*entry.frame); });
}

}  // namespace pelrin
