// X keysyms and kernel key codes to virtual keys.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <bitset>

#include "app/keyboard_hook/key_translation.h"
#include "macros/key_tables.h"

namespace pelrin {
namespace {

TEST(KeyTranslation, KeysymsGiveTheVirtualKeysOfTheKeyTables) {
  const std::pair<std::uint32_t, int> cases[] = {
      {XK_a, 65},          {XK_Z, 90},           {XK_0, 48},          {XK_9, 57},         {XK_F1, 112},
      {XK_F24, 135},       {XK_BackSpace, 8},    {XK_Return, 13},     {XK_KP_Enter, 13},  {XK_Escape, 27},
      {XK_space, 32},      {XK_Prior, 33},       {XK_Down, 40},       {XK_Print, 44},     {XK_Delete, 46},
      {XK_Super_L, 91},    {XK_Menu, 93},        {XF86XK_Sleep, 95},  {XK_KP_0, 96},      {XK_KP_Home, 103},
      {XK_KP_Divide, 111}, {XK_Num_Lock, 144},   {XK_Scroll_Lock, 145}, {XK_Shift_L, 160}, {XK_Shift_R, 161},
      {XK_Control_L, 162}, {XK_Control_R, 163},  {XK_Alt_L, 164},     {XK_Alt_R, 165},    {XK_semicolon, 186},
      {XK_slash, 191},     {XK_grave, 192},      {XK_bracketleft, 219}, {XK_backslash, 220}, {XK_apostrophe, 222},
      {XK_less, 0},        {XK_ssharp, 0},
  };
  for (const auto& [keysym, key] : cases) EXPECT_EQ(VirtualKeyForKeysym(keysym), key) << std::hex << keysym;
}

TEST(KeyTranslation, UnknownKeysymsFallBackToTheKeyPosition) {
  EXPECT_EQ(VirtualKeyForXKey(XK_less, KEY_102ND + 8), 243);   // ISO key beside left Shift
  EXPECT_EQ(VirtualKeyForXKey(XK_ssharp, KEY_MINUS + 8), 189);  // German layout
  EXPECT_EQ(VirtualKeyForXKey(XK_y, KEY_Z + 8), 89);             // German layout: the keysym wins
  EXPECT_EQ(VirtualKeyForXKey(0, 3), 0);
}

// Every key the mouse can be sent from the keyboard is reachable: each virtual key with a device code,
// apart from the mouse pseudo-keys and the codes Windows itself leaves unassigned, comes from some key. The
// ISO key beside Enter (242) is the kernel's backslash key, so it records as backslash.
TEST(KeyTranslation, EveryKeyWithADeviceCodeCanBeTyped) {
  std::bitset<256> typed;
  for (int code = 0; code <= KEY_MAX; ++code) typed.set(VirtualKeyForEvdevCode(static_cast<std::uint16_t>(code)));
  for (int key = 1; key < 256; ++key) {
    const bool notAKey = key == 14 || key == 59 || (key >= 224 && key <= 231) || key == 240 || key == 241 || key == 242;
    if (DeviceCode(static_cast<std::uint8_t>(key)) == 0 || notAKey) continue;
    EXPECT_TRUE(typed.test(static_cast<std::size_t>(key))) << "virtual key " << key << " " << std::hex << key;
  }
  const std::pair<int, int> cases[] = {{KEY_A, 65},       {KEY_Q, 81},      {KEY_M, 77},         {KEY_1, 49},
                                       {KEY_0, 48},       {KEY_KP0, 96},    {KEY_KP9, 105},      {KEY_F12, 123},
                                       {KEY_F13, 124},    {KEY_F24, 135},   {KEY_RIGHTALT, 165}, {KEY_SYSRQ, 44},
                                       {KEY_KPENTER, 13}, {KEY_YEN, 247},   {KEY_MAX, 0},        {KEY_MAX + 1, 0}};
  for (const auto& [code, key] : cases) EXPECT_EQ(VirtualKeyForEvdevCode(static_cast<std::uint16_t>(code)), key) << code;
}

}  // namespace
}  // namespace pelrin
