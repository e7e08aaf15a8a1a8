// The transfer thread and its result queue.
#include "device/transfer_worker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <utility>

namespace pelrin {

TransferWorker::TransferWorker(Clock& clock)
    : clock_(clock), resultFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_([this] { Run(); }) {}

TransferWorker::~TransferWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  changed_.notify_all();
  thread_.join();
  if (resultFd_ >= 0) close(resultFd_);
}

std::uint64_t TransferWorker::Submit(DetachedTransfer transfer, const Report& report) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = ++lastId_;
    jobs_.push_back({id, std::move(transfer), report});
  }
  changed_.notify_all();
  return id;
}

std::optional<TransferWorker::Result> TransferWorker::TakeResult() {
  std::lock_guard lock(mutex_);
  if (results_.empty()) return std::nullopt;
  Result result = results_.front();
  results_.pop_front();
  if (results_.empty()) {
    std::uint64_t count = 0;
    [[maybe_unused]] auto ignored = read(resultFd_, &count, sizeof count);
  }
  return result;
}

bool TransferWorker::WaitForResult(Milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return !results_.empty(); });
}

void TransferWorker::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Result result;
    result.id = job.id;
    result.report = job.report;
    result.ok = job.transfer && job.transfer(result.report);
    result.returnedAt = clock_.Now();
    // What the transfer holds (the open handle) is let go here, on this thread, before the result is told.
    job.transfer = nullptr;
    {
      // Under the lock, as TakeResult's read: the descriptor polls readable exactly while results wait.
      std::lock_guard lock(mutex_);
      results_.push_back(result);
      const std::uint64_t one = 1;
      [[maybe_unused]] auto ignored = write(resultFd_, &one, sizeof one);
    }
    changed_.notify_all();
  }
}

}  // namespace pelrin
