// Keys of X and of the kernel's input layer as the Windows virtual-key codes the key tables are indexed by.
#pragma once

#include <cstdint>

namespace pelrin {

// The virtual key of an X keysym (the key's first keysym of the first group: letters in lower case),
// 0 when the keysym names no key of the key tables.
std::uint8_t VirtualKeyForKeysym(std::uint32_t keysym);

// The virtual key of a key of the kernel's input layer (a KEY_* code of linux/input-event-codes.h), taken
// as the key in that position on a US keyboard; 0 for none.
std::uint8_t VirtualKeyForEvdevCode(std::uint16_t code);

// An X key: by its keysym, so that letters and punctuation follow the user's layout; a keysym the tables
// do not know (a letter of another alphabet, the extra key of ISO keyboards) falls back to the key's
// position, the X key code being the kernel's code plus 8.
std::uint8_t VirtualKeyForXKey(std::uint32_t keysym, std::uint8_t keycode);

}  // namespace pelrin
