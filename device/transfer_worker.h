// TransferWorker: one thread that runs feature transfers for an event loop, so that a device that takes
// seconds to answer never holds the loop up.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "device/clock.h"
#include "device/feature_transport.h"

namespace pelrin {

// Runs transfers one at a time, in the order they were handed over, on its own thread; each result waits
// in a queue that a descriptor announces. The owner hands over one transfer at a time and keeps the
// pacing itself, so frames that wait stay its own until their turn.
class TransferWorker {
 public:
  struct Result {
    std::uint64_t id = 0;
    bool ok = false;
    Report report{};           // the buffer after the transfer (a read's reply)
    Microseconds returnedAt{0};  // when the transfer returned, on the clock given at construction
  };

  // `clock` is read from the worker's thread: it must be safe to read from any thread (SteadyClock is).
  explicit TransferWorker(Clock& clock);
  // Waits for a transfer in progress to return (a transfer cannot be cut short), drops the rest, joins.
  ~TransferWorker();
  TransferWorker(const TransferWorker&) = delete;
  TransferWorker& operator=(const TransferWorker&) = delete;

  // Queues `transfer` with its buffer; returns the id its result will carry.
  std::uint64_t Submit(DetachedTransfer transfer, const Report& report);
  // The oldest result waiting, without blocking.
  std::optional<Result> TakeResult();
  // Blocks until a result waits or `limit` has passed; true when one waits.
  bool WaitForResult(Milliseconds limit);
  // Polls readable while a result waits.
  int ResultFd() const { return resultFd_; }

 private:
  struct Job {
    std::uint64_t id = 0;
    DetachedTransfer transfer;
    Report report{};
  };

  void Run();

  Clock& clock_;
  int resultFd_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::deque<Result> results_;
  std::uint64_t lastId_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace pelrin
