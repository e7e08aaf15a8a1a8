// The window's file worker.
#include "app/program/file_worker.h"

#include <QMetaObject>

namespace pelrin::app {

FileWorker::FileWorker(QObject* parent) : QObject(parent) {
  thread_ = std::jthread([this](const std::stop_token& stop) { Loop(stop); });
}

FileWorker::~FileWorker() {
  {
    std::lock_guard guard(mutex_);
    queued_.clear();
  }
  thread_.request_stop();
  wake_.notify_all();
  thread_.join();
}

void FileWorker::Post(std::function<void()> job, std::function<void()> done) {
  {
    std::lock_guard guard(mutex_);
    queued_.push_back({std::move(job), std::move(done)});
  }
  wake_.notify_one();
}

void FileWorker::Loop(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!wake_.wait(lock, stop, [this] { return !queued_.empty(); })) return;
    Task task = std::move(queued_.front());
    queued_.pop_front();
    ++running_;
    lock.unlock();
    task.job();
    lock.lock();
    --running_;
    finished_.push_back(std::move(task.done));
    ended_.notify_all();
    // Runs on the event loop; a later call finds nothing left when WaitIdle ran the `done` first.
    QMetaObject::invokeMethod(this, [this] { RunFinished(); }, Qt::QueuedConnection);
  }
}

void FileWorker::RunFinished() {
  for (;;) {
    std::function<void()> done;
    {
      std::lock_guard guard(mutex_);
      if (finished_.empty()) return;
      done = std::move(finished_.front());
      finished_.pop_front();
    }
    done();  // may hand over the next job
  }
}

bool FileWorker::Idle() const {
  std::lock_guard guard(mutex_);
  return queued_.empty() && running_ == 0 && finished_.empty();
}

bool FileWorker::WaitIdle(std::chrono::milliseconds bound, bool runDone) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    bool ended = false;
    {
      std::unique_lock lock(mutex_);
      ended = ended_.wait_until(lock, deadline, [this] { return queued_.empty() && running_ == 0; });
    }
    if (!runDone) return ended;
    RunFinished();  // a `done` may hand over another job (a save that follows the one that ended)
    if (!ended) return false;
    std::lock_guard guard(mutex_);
    if (queued_.empty() && running_ == 0) return true;
  }
}

}  // namespace pelrin::app
