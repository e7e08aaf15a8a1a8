// The X record hook against the test's X server: keys injected with XTest reach the callback with their
// virtual keys, release bits and server stamps, and the recorder turns them into macro actions.
// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "app/keyboard_hook/keyboard_hook.h"
#include "macros/macro_recorder.h"

namespace pelrin {
namespace {

using namespace std::chrono_literals;

class XRecordHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    // The test server resets when its last client leaves, and refuses connections while it does.
    for (int attempt = 0; attempt < 100 && injector_ == nullptr; ++attempt) {
      injector_ = XOpenDisplay(nullptr);
      if (injector_ == nullptr) std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(injector_, nullptr);
    hook_ = CreateXRecordHook();
    ASSERT_NE(hook_, nullptr) << "the X server has no record extension";
    ASSERT_TRUE(hook_->Start([this](const KeyHookEvent& event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
      changed_.notify_all();
    }));
  }
  void TearDown() override {
    if (hook_) hook_->Stop();
    if (injector_ != nullptr) XCloseDisplay(injector_);
  }

  void Key(KeySym keysym, bool press) {
    const KeyCode code = XKeysymToKeycode(injector_, keysym);
    ASSERT_NE(code, 0) << keysym;
    XTestFakeKeyEvent(injector_, code, press ? True : False, CurrentTime);
    XSync(injector_, False);
  }
  // The events received so far, once there are at least `count` (fails after five seconds).
  std::vector<KeyHookEvent> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    const bool arrived = changed_.wait_for(lock, 5s, [&] { return events_.size() >= count; });
    EXPECT_TRUE(arrived) << "only " << events_.size() << " of " << count << " key events arrived";
    return events_;
  }
  std::size_t Received() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

  Display* injector_ = nullptr;
  std::unique_ptr<KeyboardHook> hook_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<KeyHookEvent> events_;
};

TEST_F(XRecordHookTest, TypedAIsRecordedWithThePauseBetweenItsStamps) {
  Key(XK_a, true);
  std::this_thread::sleep_for(120ms);
  Key(XK_a, false);
  const auto events = WaitFor(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].virtualKey, 0x41);
  EXPECT_FALSE(events[0].released);
  EXPECT_EQ(events[1].virtualKey, 0x41);
  EXPECT_TRUE(events[1].released);
  const std::uint32_t pause = (events[1].stamp - events[0].stamp) & kKeyStampMask;
  EXPECT_GE(pause, 120u);
  EXPECT_LT(pause, 1000u);

  MacroKey macro = CreateMacroKey(u"A");
  MacroRecorder recorder;
  recorder.Start(macro, true);
  for (const auto& event : events) EXPECT_EQ(recorder.Feed(macro, event), RecordOutcome::kAppended);
  ASSERT_EQ(macro.actionCount, 3u);
  EXPECT_EQ(macro.actions[0], MakePress(0x41));
  EXPECT_EQ(macro.actions[1], MakePause(pause));
  EXPECT_EQ(macro.actions[2], MakeRelease(0x41));
  EXPECT_EQ(macro.commandCount, 2);
}

TEST_F(XRecordHookTest, KeysArriveAsTheirVirtualKeys) {
  const std::pair<KeySym, int> keys[] = {{XK_Shift_R, 161}, {XK_Control_L, 162}, {XK_F5, 116},   {XK_space, 32},
                                         {XK_slash, 191},   {XK_grave, 192},     {XK_Prior, 33}, {XK_KP_Enter, 13},
                                         {XK_z, 90},        {XK_7, 55}};
  std::vector<KeyHookEvent> expected;
  for (const auto& [keysym, key] : keys) {
    Key(keysym, true);
    Key(keysym, false);
    expected.push_back({static_cast<std::uint8_t>(key), false, 0});
    expected.push_back({static_cast<std::uint8_t>(key), true, 0});
  }
  auto events = WaitFor(expected.size());
  for (auto& event : events) event.stamp = 0;
  EXPECT_EQ(events, expected);
}

TEST_F(XRecordHookTest, AHeldKeyGivesOnePress) {
  Key(XK_b, true);
  // Presses of a key already down, as a keyboard repeats them, and then the server's own repeat delay.
  for (int repeat = 0; repeat < 5; ++repeat) {
    Key(XK_b, true);
    std::this_thread::sleep_for(30ms);
  }
  std::this_thread::sleep_for(700ms);
  Key(XK_b, false);
  Key(XK_c, true);
  Key(XK_c, false);
  const auto events = WaitFor(4);
  // The hook itself drops the repeats: one press, then the release.
  std::vector<std::pair<int, bool>> keys;
  for (const auto& event : events) keys.emplace_back(event.virtualKey, event.released);
  EXPECT_EQ(keys, (std::vector<std::pair<int, bool>>{{0x42, false}, {0x42, true}, {0x43, false}, {0x43, true}}));

  MacroKey macro = CreateMacroKey(u"Hold");
  MacroRecorder recorder;
  recorder.Start(macro, false);
  for (const auto& event : events) recorder.Feed(macro, event);
  EXPECT_EQ(std::vector<MacroAction>(macro.actions.begin(), macro.actions.begin() + macro.actionCount),
            (std::vector<MacroAction>{MakePress(0x42), MakeRelease(0x42), MakePress(0x43), MakeRelease(0x43)}));
}

TEST_F(XRecordHookTest, The169thRecordedEventStopsRecording) {
  const KeySym letters[] = {XK_d, XK_e};
  for (int stroke = 0; stroke < 85; ++stroke) {
    Key(letters[stroke % 2], true);
    Key(letters[stroke % 2], false);
  }
  const auto events = WaitFor(170);
  ASSERT_EQ(events.size(), 170u);

  MacroKey macro = CreateMacroKey(u"Long");
  MacroRecorder recorder;
  recorder.Start(macro, true);
  for (std::size_t i = 0; i < 168; ++i) ASSERT_EQ(recorder.Feed(macro, events[i]), RecordOutcome::kAppended) << i;
  EXPECT_EQ(recorder.Feed(macro, events[168]), RecordOutcome::kLimitReached);
  EXPECT_EQ(kRecordingLimitEntry, 235);
  EXPECT_EQ(macro.commandCount, 168);
  EXPECT_EQ(macro.actionCount, 335u);
  EXPECT_EQ(macro.actions[334], MakeRelease(0x45));
}

TEST_F(XRecordHookTest, StopJoinsAndNothingArrivesAfterIt) {
  hook_->Stop();
  EXPECT_FALSE(hook_->IsRunning());
  Key(XK_f, true);
  Key(XK_f, false);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Received(), 0u);
  // A restarted hook listens again; the release of a key pressed while it was stopped is not reported.
  Key(XK_g, true);
  ASSERT_TRUE(hook_->Start([this](const KeyHookEvent& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }));
  Key(XK_g, false);
  Key(XK_h, true);
  const auto events = WaitFor(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].virtualKey, 0x48);
  Key(XK_h, false);
}

}  // namespace
}  // namespace pelrin
