// The window's file worker: one thread that runs file jobs (lock waits, saves, library imports) in the order
// they were handed over, so the event loop never waits on a file lock or on a big file. What a job found
// comes back to the event loop, where its `done` runs.
#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace pelrin::app {

class FileWorker : public QObject {
 public:
  explicit FileWorker(QObject* parent = nullptr);
  // Waits for the job under way; jobs not started yet are dropped, their `done` never runs.
  ~FileWorker() override;
  FileWorker(const FileWorker&) = delete;
  FileWorker& operator=(const FileWorker&) = delete;

  // Runs `job` on the worker after every job handed over before it, then `done` with its result on the
  // event loop. `job` must not touch anything the event loop changes meanwhile: it works on its own copy.
  template <class Result>
  void Run(std::function<Result()> job, std::function<void(Result)> done) {
    auto result = std::make_shared<Result>();
    Post([job = std::move(job), result] { *result = job(); },
         [done = std::move(done), result] { done(std::move(*result)); });
  }

  // No job is queued or under way, and every `done` has run.
  bool Idle() const;
  // Waits up to `bound` for every job handed over so far, then runs the `done` of each that ended (when
  // `runDone`); true when all ended. For the program's ending, where nothing else is left to do.
  bool WaitIdle(std::chrono::milliseconds bound, bool runDone = true);

 private:
  struct Task {
    std::function<void()> job;
    std::function<void()> done;
  };
  void Post(std::function<void()> job, std::function<void()> done);
  void Loop(const std::stop_token& stop);
  void RunFinished();

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable ended_;
  std::deque<Task> queued_;
  std::deque<std::function<void()>> finished_;  // the `done`s of ended jobs, for the event loop
  int running_ = 0;
  std::jthread thread_;
};

}  // namespace pelrin::app
