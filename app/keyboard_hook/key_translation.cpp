// The tables from X keysyms and kernel key codes to virtual keys.
#include "app/keyboard_hook/key_translation.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace pelrin {
namespace {

// Virtual keys the key tables know beyond the Windows ones: they carry device codes for keys of
// international keyboards.
constexpr std::uint8_t kVkIntlKeypadComma = 244;   // keypad comma of Japanese keyboards
constexpr std::uint8_t kVkIntlIso102 = 243;        // the extra key beside left Shift on ISO keyboards
constexpr std::uint8_t kVkIntlRo = 245;
constexpr std::uint8_t kVkIntlKatakanaHiragana = 246;
constexpr std::uint8_t kVkIntlYen = 247;
constexpr std::uint8_t kVkIntlHenkan = 248;
constexpr std::uint8_t kVkIntlMuhenkan = 249;
constexpr std::uint8_t kVkIntlHangul = 250;
constexpr std::uint8_t kVkIntlHanja = 251;

struct KeysymKey {
  std::uint32_t keysym;
  std::uint8_t virtualKey;
};

constexpr KeysymKey kKeysymKeys[] = {
    {XK_BackSpace, 8},        {XK_Tab, 9},             {XK_ISO_Left_Tab, 9},     {XK_Clear, 12},
    {XK_Return, 13},          {XK_KP_Enter, 13},       {XK_Pause, 19},           {XK_Caps_Lock, 20},
    {XK_Kana_Lock, 21},       {XK_Kana_Shift, 21},     {XK_Hangul_Jeonja, 23},   {XK_Hangul_End, 24},
    {XK_Kanji, 25},           {XK_Escape, 27},         {XK_Mode_switch, 31},     {XK_space, 32},
    {XK_Prior, 33},           {XK_Next, 34},           {XK_End, 35},             {XK_Home, 36},
    {XK_Left, 37},            {XK_Up, 38},             {XK_Right, 39},           {XK_Down, 40},
    {XK_Select, 41},          {XK_Execute, 43},        {XK_Print, 44},           {XK_Sys_Req, 44},
    {XK_Insert, 45},          {XK_Delete, 46},         {XK_Help, 47},            {XK_Super_L, 91},
    {XK_Super_R, 92},         {XK_Menu, 93},           {XF86XK_Sleep, 95},       {XK_KP_Insert, 96},
    {XK_KP_End, 97},          {XK_KP_Down, 98},        {XK_KP_Next, 99},         {XK_KP_Left, 100},
    {XK_KP_Begin, 101},       {XK_KP_Right, 102},      {XK_KP_Home, 103},        {XK_KP_Up, 104},
    {XK_KP_Prior, 105},       {XK_KP_Multiply, 106},   {XK_KP_Add, 107},         {XK_KP_Separator, 108},
    {XK_KP_Subtract, 109},    {XK_KP_Decimal, 110},    {XK_KP_Delete, 110},      {XK_KP_Divide, 111},
    {XK_Num_Lock, 144},       {XK_Scroll_Lock, 145},   {XK_Shift_L, 160},        {XK_Shift_R, 161},
    {XK_Control_L, 162},      {XK_Control_R, 163},     {XK_Alt_L, 164},          {XK_Alt_R, 165},
    {XK_ISO_Level3_Shift, 165}, {XK_semicolon, 186},   {XK_equal, 187},          {XK_comma, 188},
    {XK_minus, 189},          {XK_period, 190},        {XK_slash, 191},          {XK_grave, 192},
    {XK_bracketleft, 219},    {XK_backslash, 220},     {XK_bracketright, 221},   {XK_apostrophe, 222},
    {XK_Henkan_Mode, kVkIntlHenkan}, {XK_Muhenkan, kVkIntlMuhenkan}, {XK_Hiragana_Katakana, kVkIntlKatakanaHiragana},
    {XK_Hangul, kVkIntlHangul}, {XK_Hangul_Hanja, kVkIntlHanja},
};

constexpr std::array<std::uint8_t, KEY_MAX + 1> BuildEvdevTable() {
  std::array<std::uint8_t, KEY_MAX + 1> t{};
  auto row = [&t](std::initializer_list<int> codes, const char* letters) {
    for (int code : codes) t[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(*letters++);
  };
  t[KEY_ESC] = 27;
  for (int i = 0; i < 9; ++i) t[static_cast<std::size_t>(KEY_1 + i)] = static_cast<std::uint8_t>('1' + i);
  t[KEY_0] = '0';
  t[KEY_MINUS] = 189;
  t[KEY_EQUAL] = 187;
  t[KEY_BACKSPACE] = 8;
  t[KEY_TAB] = 9;
  row({KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O, KEY_P}, "QWERTYUIOP");
  t[KEY_LEFTBRACE] = 219;
  t[KEY_RIGHTBRACE] = 221;
  t[KEY_ENTER] = 13;
  t[KEY_LEFTCTRL] = 162;
  row({KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K, KEY_L}, "ASDFGHJKL");
  t[KEY_SEMICOLON] = 186;
  t[KEY_APOSTROPHE] = 222;
  t[KEY_GRAVE] = 192;
  t[KEY_LEFTSHIFT] = 160;
  t[KEY_BACKSLASH] = 220;
  row({KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M}, "ZXCVBNM");
  t[KEY_COMMA] = 188;
  t[KEY_DOT] = 190;
  t[KEY_SLASH] = 191;
  t[KEY_RIGHTSHIFT] = 161;
  t[KEY_KPASTERISK] = 106;
  t[KEY_LEFTALT] = 164;
  t[KEY_SPACE] = 32;
  t[KEY_CAPSLOCK] = 20;
  for (int i = 0; i < 10; ++i) t[static_cast<std::size_t>(KEY_F1 + i)] = static_cast<std::uint8_t>(112 + i);
  t[KEY_F11] = 122;
  t[KEY_F12] = 123;
  for (int i = 0; i < 12; ++i) t[static_cast<std::size_t>(KEY_F13 + i)] = static_cast<std::uint8_t>(124 + i);
  t[KEY_NUMLOCK] = 144;
  t[KEY_SCROLLLOCK] = 145;
  t[KEY_KP0] = 96;
  t[KEY_KP1] = 97;
  t[KEY_KP2] = 98;
  t[KEY_KP3] = 99;
  t[KEY_KP4] = 100;
  t[KEY_KP5] = 101;
  t[KEY_KP6] = 102;
  t[KEY_KP7] = 103;
  t[KEY_KP8] = 104;
  t[KEY_KP9] = 105;
  t[KEY_KPMINUS] = 109;
  t[KEY_KPPLUS] = 107;
  t[KEY_KPDOT] = 110;
  t[KEY_KPCOMMA] = 108;
  t[KEY_KPENTER] = 13;
  t[KEY_KPSLASH] = 111;
  t[KEY_102ND] = kVkIntlIso102;
  t[KEY_RO] = kVkIntlRo;
  t[KEY_HENKAN] = kVkIntlHenkan;
  t[KEY_KATAKANAHIRAGANA] = kVkIntlKatakanaHiragana;
  t[KEY_MUHENKAN] = kVkIntlMuhenkan;
  t[KEY_KPJPCOMMA] = kVkIntlKeypadComma;
  t[KEY_HANGEUL] = kVkIntlHangul;
  t[KEY_HANJA] = kVkIntlHanja;
  t[KEY_YEN] = kVkIntlYen;
  t[KEY_RIGHTCTRL] = 163;
  t[KEY_SYSRQ] = 44;
  t[KEY_RIGHTALT] = 165;
  t[KEY_HOME] = 36;
  t[KEY_UP] = 38;
  t[KEY_PAGEUP] = 33;
  t[KEY_LEFT] = 37;
  t[KEY_RIGHT] = 39;
  t[KEY_END] = 35;
  t[KEY_DOWN] = 40;
  t[KEY_PAGEDOWN] = 34;
  t[KEY_INSERT] = 45;
  t[KEY_DELETE] = 46;
  t[KEY_PAUSE] = 19;
  t[KEY_LEFTMETA] = 91;
  t[KEY_RIGHTMETA] = 92;
  t[KEY_COMPOSE] = 93;
  t[KEY_MENU] = 93;
  t[KEY_HELP] = 47;
  t[KEY_SLEEP] = 95;
  t[KEY_SELECT] = 41;
  t[KEY_CLEAR] = 12;
  t[KEY_PRINT] = 42;
  return t;
}

constexpr auto kEvdevTable = BuildEvdevTable();

}  // namespace

std::uint8_t VirtualKeyForKeysym(std::uint32_t keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint8_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint8_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint8_t>(keysym);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<std::uint8_t>(96 + (keysym - XK_KP_0));
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<std::uint8_t>(112 + (keysym - XK_F1));
  for (const KeysymKey& key : kKeysymKeys) {
    if (key.keysym == keysym) return key.virtualKey;
  }
  return 0;
}

std::uint8_t VirtualKeyForEvdevCode(std::uint16_t code) { return code < kEvdevTable.size() ? kEvdevTable[code] : 0; }

std::uint8_t VirtualKeyForXKey(std::uint32_t keysym, std::uint8_t keycode) {
  if (const std::uint8_t key = VirtualKeyForKeysym(keysym)) return key;
  return keycode >= 8 ? VirtualKeyForEvdevCode(static_cast<std::uint16_t>(keycode - 8)) : 0;
}

}  // namespace pelrin
