// The event-device hook, reading kernel input events written into pipes.
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "app/keyboard_hook/keyboard_hook.h"

namespace pelrin {
namespace {

// Stands in for an event device: the hook reads the read end. Only the write end is closed here.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() { ::close(write); }
  void Send(std::uint16_t type, std::uint16_t code, std::int32_t value, long seconds, long microseconds) const {
    input_event event{};
    event.input_event_sec = seconds;
    event.input_event_usec = microseconds;
    event.type = type;
    event.code = code;
    event.value = value;
    // Each event is one whole input_event. A short write fails the test.
    ASSERT_EQ(::write(write, &event, sizeof event), static_cast<ssize_t>(sizeof event));
  }
};

// The callback guards the list with a mutex, and WaitFor waits on the condition variable from the
// test thread.
class Collected {
 public:
  KeyHookCallback Callback() {
    return [this](const KeyHookEvent& event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
      changed_.notify_all();
    };
  }
  std::vector<KeyHookEvent> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // After at most five seconds, WaitFor returns whatever has arrived, even if that is fewer than
    // count. The callers check the size themselves.
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<KeyHookEvent> events_;
};

TEST(EvdevHook, KeysFromEveryKeyboardWithoutRepeats) {
  Pipe first, second;
  auto hook = CreateEvdevHook({first.read, second.read});
  Collected collected;
  ASSERT_TRUE(hook->Start(collected.Callback()));
  first.Send(EV_KEY, KEY_B, 0, 0, 900000);  // held before the start: its release is not reported
  first.Send(EV_KEY, KEY_A, 1, 1, 0);
  first.Send(EV_SYN, SYN_REPORT, 0, 1, 0);
  first.Send(EV_KEY, KEY_A, 2, 1, 500000);  // the kernel's auto-repeat
  first.Send(EV_MSC, MSC_SCAN, 30, 1, 500000);
  first.Send(EV_KEY, KEY_A, 0, 1, 120000);
  ASSERT_EQ(collected.WaitFor(2).size(), 2u);
  second.Send(EV_KEY, KEY_RIGHTSHIFT, 1, 2, 7000);
  second.Send(EV_KEY, BTN_LEFT, 1, 2, 8000);  // not a key of the tables
  second.Send(EV_KEY, KEY_RIGHTSHIFT, 0, 2, 9000);
  const auto events = collected.WaitFor(4);
  hook->Stop();
  EXPECT_FALSE(hook->IsRunning());
  // Stamps are in milliseconds: seconds × 1000 + microseconds / 1000. For example, 1 s 120000 µs
  // gives 1120 and 2 s 7000 µs gives 2007. The repeat (value 2), the scan and sync events,
  // BTN_LEFT and the release of B, which was pressed before the start, all give nothing.
  EXPECT_EQ(events, (std::vector<KeyHookEvent>{{65, false, 1000}, {65, true, 1120}, {161, false, 2007}, {161, true, 2009}}));
}

TEST(EvdevHook, NothingArrivesAfterStop) {
  Pipe keyboard;
  auto hook = CreateEvdevHook({keyboard.read});
  Collected collected;
  ASSERT_TRUE(hook->Start(collected.Callback()));
  hook->Stop();
  keyboard.Send(EV_KEY, KEY_B, 1, 3, 0);
  ASSERT_TRUE(hook->Start(collected.Callback()));  // events queued while stopped were typed before the start
  keyboard.Send(EV_KEY, KEY_C, 1, 4, 0);
  // The B press written while the hook was stopped is not reported after the restart; only C is.
  EXPECT_EQ(collected.WaitFor(1), (std::vector<KeyHookEvent>{{67, false, 4000}}));
}

}  // namespace
}  // namespace pelrin
