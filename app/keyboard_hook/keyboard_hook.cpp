// Choosing the keyboard hook the session offers.
#include "app/keyboard_hook/keyboard_hook.h"

#include <cstdlib>

namespace pelrin {

KeyboardHookChoice CreateKeyboardHook() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool waylandSession = wayland != nullptr && *wayland != '\0';
  if (waylandSession) {
    if (auto hook = CreateEvdevHook()) return {std::move(hook), KeyboardHookKind::kEvdev};
  }
  if (auto hook = CreateXRecordHook()) return {std::move(hook), KeyboardHookKind::kXRecord};
  if (!waylandSession) {
    if (auto hook = CreateEvdevHook()) return {std::move(hook), KeyboardHookKind::kEvdev};
  }
  return {};
}

}  // namespace pelrin
