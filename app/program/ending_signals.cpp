// The signal handler only writes a byte to a pipe; the event loop reads it and ends the program.
#include "app/program/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace pelrin::app {
namespace {

// The order here matches `previous`, which keeps each signal's old disposition at the same index.
constexpr std::array<int, 3> kEndingSignals{SIGTERM, SIGINT, SIGHUP};
// Atomic so that the handler reads it without a lock; -1 while no object lives, so a signal then
// writes nothing.
std::atomic<int> writeEnd{-1};
std::array<struct sigaction, kEndingSignals.size()> previous{};

// Only write() is called, and errno is restored so the interrupted code sees its own value. The
// pipe is non-blocking, so a full pipe drops the byte instead of hanging the handler.
void OnEndingSignal(int) {
  const int saved = errno;
  const int fd = writeEnd.load();
  const char byte = 1;
  if (fd >= 0) [[maybe_unused]] auto ignored = write(fd, &byte, 1);
  errno = saved;
}

}  // namespace

EndingSignals::EndingSignals(std::function<void()> end) : end_(std::move(end)) {
  // When the pipe cannot be made, no handler is installed, and pipe_[0] stays -1 so the destructor
  // does nothing.
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  writeEnd.store(pipe_[1]);
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Take(); });
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) sigaction(kEndingSignals[i], &action, &previous[i]);
}

EndingSignals::~EndingSignals() {
  if (pipe_[0] < 0) return;
  // The old dispositions come back before writeEnd is cleared and the pipe closed.
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) sigaction(kEndingSignals[i], &previous[i], nullptr);
  writeEnd.store(-1);
  notifier_.reset();
  close(pipe_[0]);
  close(pipe_[1]);
}

// Drains every waiting byte, so several signals arriving together call end_ once.
void EndingSignals::Take() {
  char bytes[16];
  bool any = false;
  while (read(pipe_[0], bytes, sizeof bytes) > 0) any = true;
  if (any && end_) end_();
}

}  // namespace pelrin::app
