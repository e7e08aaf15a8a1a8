// The keyboard hook through the X record extension: one display connection receives the recorded key
// events on the hook's thread, a second one creates, disables and frees the record context.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/keyboard_hook/key_translation.h"
#include "app/keyboard_hook/keyboard_hook.h"

namespace pelrin {
namespace {

class XRecordHook final : public KeyboardHook {
 public:
  XRecordHook(Display* control, Display* data) : control_(control), data_(data) {}
  ~XRecordHook() override {
    Stop();
    XCloseDisplay(data_);
    XCloseDisplay(control_);
  }

  bool Start(KeyHookCallback callback) override {
    Stop();
    if (::pipe(wakePipe_.data()) != 0) return false;
    XRecordClientSpec clients = XRecordAllClients;
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) return CloseWakePipe();
    range->device_events.first = KeyPress;
    range->device_events.last = KeyRelease;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    if (context_ == 0) return CloseWakePipe();
    // The context must exist on the server before the data connection enables it.
    XSync(control_, False);
    callback_ = std::move(callback);
    keysDown_.reset();
    ReadKeyboardMap();
    {
      std::lock_guard lock(mutex_);
      started_ = false;
      failed_ = false;
    }
    thread_ = std::thread([this] { Run(); });
    // Return only once the server records, so that a key typed right after Start is not missed.
    std::unique_lock lock(mutex_);
    const bool listening =
        startedChanged_.wait_for(lock, std::chrono::seconds(5), [this] { return started_ || failed_; }) && started_;
    lock.unlock();
    if (!listening) Stop();
    return listening;
  }

  void Stop() override {
    if (!thread_.joinable()) return;
    // Disabled first, so the server sends the end of the data before the thread reads for the last time.
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    const char wake = 1;
    [[maybe_unused]] const auto written = ::write(wakePipe_[1], &wake, 1);
    thread_.join();
    XRecordFreeContext(control_, context_);
    XSync(control_, False);
    context_ = 0;
    CloseWakePipe();
    callback_ = nullptr;
  }

  bool IsRunning() const override { return thread_.joinable(); }

 private:
  // The virtual key of every key code, read from the server's current keyboard map now: the hook thread
  // must not make requests of its own from inside the record extension's reply handler.
  void ReadKeyboardMap() {
    int firstCode = 0, lastCode = 0;
    XDisplayKeycodes(control_, &firstCode, &lastCode);
    virtualKeys_.fill(0);
    for (int code = std::max(firstCode, 8); code <= std::min(lastCode, 255); ++code) {
      const KeySym keysym = XkbKeycodeToKeysym(control_, static_cast<KeyCode>(code), 0, 0);
      virtualKeys_[static_cast<std::size_t>(code)] =
          VirtualKeyForXKey(static_cast<std::uint32_t>(keysym), static_cast<std::uint8_t>(code));
    }
  }

  bool CloseWakePipe() {
    for (int& fd : wakePipe_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    return false;
  }

  void Run() {
    if (!XRecordEnableContextAsync(data_, context_, &XRecordHook::Intercept, reinterpret_cast<XPointer>(this))) {
      SetStarted(false);
      return;
    }
    XFlush(data_);
    std::array<pollfd, 2> fds{pollfd{ConnectionNumber(data_), POLLIN, 0}, pollfd{wakePipe_[0], POLLIN, 0}};
    while (true) {
      XRecordProcessReplies(data_);
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[1].revents != 0) {
        XRecordProcessReplies(data_);
        break;
      }
      if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) break;
    }
    // A stop that came before the server said it records must not leave Start waiting.
    SetStarted(false);
  }

  void SetStarted(bool started) {
    std::lock_guard lock(mutex_);
    if (started) started_ = true;
    else failed_ = true;
    startedChanged_.notify_all();
  }

  static void Intercept(XPointer closure, XRecordInterceptData* data) {
    auto* self = reinterpret_cast<XRecordHook*>(closure);
    if (data->category == XRecordStartOfData) self->SetStarted(true);
    if (data->category == XRecordFromServer && data->data != nullptr && data->data_len * 4 >= sizeof(xEvent)) {
      const auto* event = reinterpret_cast<const xEvent*>(data->data);
      self->Deliver(event->u.u.type & 0x7F, event->u.u.detail, event->u.keyButtonPointer.time);
    }
    XRecordFreeData(data);
  }

  void Deliver(int type, std::uint8_t keycode, std::uint32_t time) {
    const bool released = type == KeyRelease;
    if (!released && type != KeyPress) return;
    // A held key repeats its press; a release of a key not seen going down was typed before the hook started.
    if (keysDown_.test(keycode) != released) return;
    keysDown_.set(keycode, !released);
    const std::uint8_t virtualKey = virtualKeys_[keycode];
    if (virtualKey == 0 || !callback_) return;
    callback_(KeyHookEvent{virtualKey, released, time & kKeyStampMask});
  }

  Display* control_;
  Display* data_;
  XRecordContext context_ = 0;
  std::array<int, 2> wakePipe_{-1, -1};
  std::thread thread_;
  KeyHookCallback callback_;
  std::bitset<256> keysDown_;
  std::array<std::uint8_t, 256> virtualKeys_{};
  std::mutex mutex_;
  std::condition_variable startedChanged_;
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<KeyboardHook> CreateXRecordHook(const std::string& displayName) {
  const char* name = displayName.empty() ? nullptr : displayName.c_str();
  Display* control = XOpenDisplay(name);
  if (control == nullptr) return nullptr;
  int major = 0, minor = 0;
  if (!XRecordQueryVersion(control, &major, &minor)) {
    XCloseDisplay(control);
    return nullptr;
  }
  Display* data = XOpenDisplay(name);
  if (data == nullptr) {
    XCloseDisplay(control);
    return nullptr;
  }
  return std::make_unique<XRecordHook>(control, data);
}

}  // namespace pelrin
