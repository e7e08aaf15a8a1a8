// The report channel with its transfers on a worker thread: one transfer at a time, in order, a frame
// counted only once its transfer returned, frames still queued behind it amendable, the pause counted from
// the transfer's return, and a bounded drain when a transfer hangs.
#include <gtest/gtest.h>
#include <poll.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "device/report_channel.h"

namespace pelrin {
namespace {

// A transport whose transfers can only run detached (a transfer in place fails the test) and wait at a gate
// the test opens, as a slow device keeps a transfer for as long as it likes.
class GatedTransport final : public FeatureTransport {
 public:
  struct Transfer {
    TransferDirection direction = TransferDirection::kSet;
    Report bytes{};
    Microseconds began{0};
    Microseconds returned{0};
    std::thread::id thread;
  };

  explicit GatedTransport(Clock& clock) : clock_(clock) {}

  bool IsFeatureOpen(DeviceKind device) const override {
    std::lock_guard lock(mutex_);
    return open_ && device == DeviceKind::kWired;
  }
  bool SetFeatureReport(DeviceKind, const Report&) override {
    ADD_FAILURE() << "a transfer ran on the caller's thread";
    return false;
  }
  bool GetFeatureReport(DeviceKind, Report&) override {
    ADD_FAILURE() << "a transfer ran on the caller's thread";
    return false;
  }
  DetachedTransfer Detach(DeviceKind, TransferDirection direction) override {
    return [this, direction](Report& report) {
      std::unique_lock lock(mutex_);
      Transfer transfer{direction, report, clock_.Now(), {}, std::this_thread::get_id()};
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return passes_ > 0; });
      --passes_;
      --waiting_;
      if (direction == TransferDirection::kGet) report = reply_;
      transfer.returned = clock_.Now();
      transfers_.push_back(transfer);
      changed_.notify_all();
      return succeed_;
    };
  }

  // Lets `count` transfers through the gate.
  void Let(int count) {
    std::lock_guard lock(mutex_);
    passes_ += count;
    changed_.notify_all();
  }
  // A transfer waits at the gate (within a generous limit).
  bool Waiting() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return waiting_ > 0; });
  }
  void SetOpen(bool open) {
    std::lock_guard lock(mutex_);
    open_ = open;
  }
  void SetSucceed(bool succeed) {
    std::lock_guard lock(mutex_);
    succeed_ = succeed;
  }
  void SetReply(const Report& reply) {
    std::lock_guard lock(mutex_);
    reply_ = reply;
  }
  std::vector<Transfer> Transfers() {
    std::lock_guard lock(mutex_);
    return transfers_;
  }

 private:
  Clock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int passes_ = 0;
  int waiting_ = 0;
  bool open_ = true;
  bool succeed_ = true;
  Report reply_{};
  std::vector<Transfer> transfers_;
};

Report Frame(std::uint8_t command, std::uint8_t payload) {
  Report frame{};
  frame[kReportIdByte] = kFeatureReportId;
  frame[kCommandByte] = command;
  frame[kPayloadOffset] = payload;
  return frame;
}

struct WorkerChannel : ::testing::Test {
  SteadyClock clock;
  GatedTransport transport{clock};
  TransferWorker worker{clock};
  ReportChannel channel{transport, clock, Pacing::kDeadlines};
  std::vector<FrameAttempt> attempts;

  WorkerChannel() {
    channel.UseWorker(&worker);
    channel.ObserveFrames([this](const FrameAttempt& attempt) { attempts.push_back(attempt); });
  }
  // The worker may be in a transfer still: it must get out before the worker is joined.
  ~WorkerChannel() override { transport.Let(1000); }

  // Waits for the worker's result descriptor and lets the channel take the result in.
  bool TakeResult() {
    pollfd fd{worker.ResultFd(), POLLIN, 0};
    if (poll(&fd, 1, 10000) != 1) return false;
    channel.SendDue();
    return true;
  }
};

TEST_F(WorkerChannel, AFrameCountsOnceItsTransferReturnedAndFramesBehindItCanStillBeAmended) {
  channel.SendConfigurationFrame(Frame(0x07, 8), {1, 1});
  channel.SendConfigurationFrame(Frame(0x09, 1), {2, 1});
  channel.SendConfigurationFrame(Frame(0x0A, 4), {3, 1});
  // Queuing returned while the first transfer is held at the device.
  ASSERT_TRUE(transport.Waiting());
  EXPECT_TRUE(channel.TransferInFlight());
  EXPECT_EQ(channel.FramesWritten(), 0u);
  EXPECT_EQ(channel.QueuedFrames(), 3u);
  EXPECT_FALSE(channel.FramesOutUpTo(1));
  EXPECT_FALSE(channel.Idle());
  EXPECT_FALSE(channel.NextDeadline()) << "the result descriptor wakes the loop, not a deadline";
  channel.SendDue();
  EXPECT_EQ(transport.Transfers().size(), 0u);

  // Only what is still queued changes: the frame on its way is the mouse's already.
  channel.AmendQueuedFrames([](Report& frame) {
    if (frame[kCommandByte] == 0x0A) return false;
    frame[kPayloadOffset] = 2;
    return true;
  });
  transport.Let(1);
  ASSERT_TRUE(TakeResult());
  EXPECT_EQ(channel.FramesWritten(), 1u);
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0].label.image, 1);
  EXPECT_TRUE(attempts[0].wentThrough);
  EXPECT_TRUE(channel.FramesOutUpTo(1));
  EXPECT_FALSE(channel.FramesOutUpTo(2));

  transport.Let(1000);
  channel.Drain();
  const std::vector<GatedTransport::Transfer> sent = transport.Transfers();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].bytes, Frame(0x07, 8));
  EXPECT_EQ(sent[1].bytes, Frame(0x09, 2));
  EXPECT_NE(sent[0].thread, std::this_thread::get_id());
  // The mouse's pause runs from the moment the transfer returned, not from when it was handed over.
  EXPECT_GE(sent[1].began - sent[0].returned, kFramePause);
  EXPECT_EQ(channel.FramesWritten(), 2u);
  EXPECT_TRUE(channel.FramesOutUpTo(3));
  EXPECT_TRUE(channel.Idle());
}

TEST_F(WorkerChannel, TheStatusExchangeRunsOnTheWorkerBehindQueuedFrames) {
  Report reply = Frame(0x20, 0);
  reply[kLengthByte] = 0x10;
  reply[18] = 77;
  transport.SetReply(reply);
  std::vector<Report> replies;
  channel.OnStatusReply([&](const Report& got) { replies.push_back(got); });

  channel.SendConfigurationFrame(Frame(0x0B, 3));
  channel.RequestStatus();
  EXPECT_TRUE(channel.StatusExchangeActive());
  transport.Let(1000);
  channel.Drain();

  const std::vector<GatedTransport::Transfer> sent = transport.Transfers();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].bytes[kCommandByte], 0x0B);
  EXPECT_EQ(sent[1].direction, TransferDirection::kSet);
  EXPECT_EQ(sent[1].bytes[kCommandByte], 0x20);
  EXPECT_EQ(sent[2].direction, TransferDirection::kGet);
  EXPECT_GE(sent[1].began - sent[0].returned, kFramePause);
  EXPECT_GE(sent[2].began - sent[1].returned, kStatusReadDelay);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0][18], 77);
  EXPECT_FALSE(channel.StatusExchangeActive());
}

TEST_F(WorkerChannel, AFailedTransferIsLostOnlyWhenNoHandleIsLeftWhenItReturns) {
  struct Case {
    const char* name;
    bool handleLeft;
  };
  for (const Case c : {Case{"handle still open", true}, Case{"device gone meanwhile", false}}) {
    transport.SetOpen(true);
    transport.SetSucceed(false);
    attempts.clear();
    const std::uint64_t lostBefore = channel.FramesLost();
    channel.SendConfigurationFrame(Frame(0x0C, 1), {5, 1});
    ASSERT_TRUE(transport.Waiting()) << c.name;
    transport.SetOpen(c.handleLeft);
    transport.Let(1);
    ASSERT_TRUE(TakeResult()) << c.name;
    ASSERT_EQ(attempts.size(), 1u) << c.name;
    EXPECT_FALSE(attempts[0].wentThrough) << c.name;
    EXPECT_EQ(attempts[0].deviceLost, !c.handleLeft) << c.name;
    EXPECT_EQ(channel.FramesLost() - lostBefore, c.handleLeft ? 0u : 1u) << c.name;
    transport.SetOpen(true);
    channel.Drain();
  }
}

TEST_F(WorkerChannel, ABoundedDrainGivesUpOnATransferThatDoesNotReturn) {
  channel.SendConfigurationFrame(Frame(0x07, 8));
  channel.SendConfigurationFrame(Frame(0x0A, 4));
  ASSERT_TRUE(transport.Waiting());
  EXPECT_FALSE(channel.DrainWithin(Milliseconds{50}));
  EXPECT_EQ(channel.FramesWritten(), 0u);
  EXPECT_EQ(channel.QueuedFrames(), 2u);
  // Once the device answers the rest goes out as usual.
  transport.Let(1000);
  EXPECT_TRUE(channel.DrainWithin(Milliseconds{10000}));
  EXPECT_EQ(channel.FramesWritten(), 2u);
}

}  // namespace
}  // namespace pelrin
