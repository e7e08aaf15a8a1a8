// The keyboard hook of one window: each key event typed anywhere reaches the window's own thread as
// message 1025 (KeyEventWParam, KeyEventLParam). Where the session offers no system-wide hook, the keys
// typed into the window itself stand in, and LimitedToWindow() tells the window to say so.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>

#include "app/program/app_context.h"
#include "app/keyboard_hook/keyboard_hook.h"
#include "ui/window_base.h"

namespace pelrin::app {

class KeyHookBridge : public QObject {
 public:
  // `factory` (the window's context's, which outlives the bridge) makes the hook when the bridge first
  // starts; empty: CreateKeyboardHook().
  KeyHookBridge(CWindowBase& window, const KeyHookFactory& factory);
  ~KeyHookBridge() override;
  KeyHookBridge(const KeyHookBridge&) = delete;
  KeyHookBridge& operator=(const KeyHookBridge&) = delete;

  // Starts delivering; starting a running bridge does nothing. The window's own keys stand in when no
  // system-wide hook can listen.
  void Start();
  // Stops delivering; no event of the hook is posted once this returns. Safe when stopped.
  void Stop();
  bool Running() const { return running_; }
  // Only keys typed into this window are seen.
  bool LimitedToWindow() const { return running_ && limited_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CWindowBase& window_;
  const KeyHookFactory& factory_;
  std::unique_ptr<KeyboardHook> hook_;
  bool chosen_ = false;
  bool running_ = false;
  bool limited_ = false;
  QElapsedTimer clock_;
};

}  // namespace pelrin::app
