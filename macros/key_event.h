// One key press or release as the keyboard hook reports it, and its packing into the 1025 message.
#pragma once

#include <cstdint>

namespace pelrin {

// The message a window receives for each key event while its keyboard hook runs.
inline constexpr int kKeyHookMessage = 1025;

inline constexpr std::uint32_t kKeyStampMask = 0x7FFFFFFF;  // stamps are 31 bits and wrap
inline constexpr std::uint32_t kKeyReleaseBit = 0x80000000;

struct KeyHookEvent {
  std::uint8_t virtualKey = 0;  // Windows virtual-key code, as the key tables index it
  bool released = false;
  std::uint32_t stamp = 0;      // milliseconds, bits 0 to 30; only differences between stamps mean anything

  friend bool operator==(const KeyHookEvent&, const KeyHookEvent&) = default;
};

// The message's parameters: wparam carries the key in its low byte, lparam the release bit (31) and the
// stamp (bits 0 to 30).
constexpr std::uint32_t KeyEventWParam(const KeyHookEvent& event) { return event.virtualKey; }
constexpr std::uint32_t KeyEventLParam(const KeyHookEvent& event) {
  return (event.released ? kKeyReleaseBit : 0) | (event.stamp & kKeyStampMask);
}
constexpr KeyHookEvent KeyEventFromMessage(std::uint32_t wparam, std::uint32_t lparam) {
  return {static_cast<std::uint8_t>(wparam & 0xFF), (lparam & kKeyReleaseBit) != 0, lparam & kKeyStampMask};
}

}  // namespace pelrin
