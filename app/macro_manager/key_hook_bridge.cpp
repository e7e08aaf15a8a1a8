#include "app/macro_manager/key_hook_bridge.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "app/keyboard_hook/key_translation.h"
#include "macros/key_event.h"

namespace pelrin::app {

// The windows that hear the hook open popups too: a popup's closing must never read as a key event.
static_assert(kKeyHookMessage >= 1025 && static_cast<unsigned>(kKeyHookMessage) < kToolkitMessageBase);

KeyHookBridge::KeyHookBridge(CWindowBase& window, const KeyHookFactory& factory)
    : QObject(&window), window_(window), factory_(factory) {}

KeyHookBridge::~KeyHookBridge() { Stop(); }

void KeyHookBridge::Start() {
  if (running_) return;
  if (!chosen_) {
    KeyboardHookChoice choice = factory_ ? factory_() : CreateKeyboardHook();
    hook_ = std::move(choice.hook);
    chosen_ = true;
  }
  // The hook's thread only queues the event; the window handles it on its own thread.
  CWindowBase* window = &window_;
  const bool listening = hook_ != nullptr && hook_->Start([window](const KeyHookEvent& event) {
    window->PostMessage(kKeyHookMessage, KeyEventWParam(event), KeyEventLParam(event));
  });
  limited_ = !listening;
  if (limited_) {
    clock_.start();
    qApp->installEventFilter(this);
  }
  running_ = true;
}

void KeyHookBridge::Stop() {
  if (!running_) return;
  if (limited_) {
    qApp->removeEventFilter(this);
  } else if (hook_ != nullptr) {
    hook_->Stop();
  }
  running_ = false;
  limited_ = false;
}

bool KeyHookBridge::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType()) return false;
  // Each key event reaches the filter once per widget it passes; only the window's own top level counts.
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != window_.window() || !widget->isWindow()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->isAutoRepeat()) return false;
  const std::uint8_t code = VirtualKeyForXKey(key->nativeVirtualKey(), static_cast<std::uint8_t>(key->nativeScanCode()));
  if (code == 0) return false;
  const KeyHookEvent hooked{code, type == QEvent::KeyRelease,
                            static_cast<std::uint32_t>(clock_.elapsed()) & kKeyStampMask};
  window_.PostMessage(kKeyHookMessage, KeyEventWParam(hooked), KeyEventLParam(hooked));
  return false;
}

}  // namespace pelrin::app
