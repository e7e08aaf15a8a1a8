// Button assignment without a window.
#include "app/assignment/assignment_logic.h"

#include <algorithm>
#include <array>
#include <limits>

#include "app/program/own_texts.h"
#include "macros/macro_recorder.h"

namespace pelrin::app {
namespace {

using S = Submenu;
using D = AssignmentDialog;

// Each row holds a language entry, a three-byte value, and an optional submenu or dialog. Rows
// that open a submenu or a dialog have an empty value. AssignmentMenuItems returns the rows in
// this order, so entry 36 comes before 34.
constexpr AssignmentMenuItem kMenu[] = {
    {20, {0x10, 0x01, 0x00}},
    {21, {0x10, 0x02, 0x00}},
    {22, {0x10, 0x04, 0x00}},
    {23, {0x10, 0x10, 0x00}},
    {24, {0x10, 0x08, 0x00}},
    {25, {}, S::kDpi},
    {26, {}, S::kNone, D::kFireKey},
    {27, {0x30, 0x32, 0x03}},  // rapid fire with the preset fields 50 and 3
    {28, {}, S::kNone, D::kMacroSelect},
    {29, {}, S::kNone, D::kKeyCombination},
    {30, {}, S::kMultimedia},
    {31, {}, S::kOffice},
    {32, {}, S::kWindowManagement},
    {33, {0x60, 0x04, 0x00}},
    {36, {}, S::kDpiLock},
    {34, {0x00, 0x00, 0x00}},
};

// Rows with an entry of −1 are shown from their literal text instead of a language entry.
constexpr SubmenuItem kDpiItems[] = {
    {40, {}, {0x40, 0x02, 0x00}},
    {41, {}, {0x40, 0x03, 0x00}},
    {42, {}, {0x40, 0x01, 0x00}},
};

// Consumer-page usages, low byte first.
constexpr SubmenuItem kMultimediaItems[] = {
    {45, {}, {0x80, 0x83, 0x01}}, {46, {}, {0x80, 0xB6, 0x00}}, {47, {}, {0x80, 0xB5, 0x00}},
    {48, {}, {0x80, 0xB7, 0x00}}, {49, {}, {0x80, 0xCD, 0x00}}, {50, {}, {0x80, 0xE2, 0x00}},
    {51, {}, {0x80, 0xE9, 0x00}}, {52, {}, {0x80, 0xEA, 0x00}}, {53, {}, {0x80, 0x8A, 0x01}},
    {54, {}, {0x80, 0x92, 0x01}},
};

// Keyboard shortcuts: modifier bits, then the key's usage.
constexpr SubmenuItem kOfficeItems[] = {
    {60, {}, {0x70, 0x01, 0x06}}, {61, {}, {0x70, 0x01, 0x19}}, {62, {}, {0x70, 0x01, 0x1B}},
    {63, {}, {0x70, 0x01, 0x04}}, {64, {}, {0x70, 0x01, 0x11}}, {65, {}, {0x70, 0x01, 0x16}},
    {66, {}, {0x70, 0x01, 0x13}}, {67, {}, {0x70, 0x08, 0x08}}, {68, {}, {0x70, 0x01, 0x1D}},
};

constexpr SubmenuItem kWindowItems[] = {
    {75, {}, {0x80, 0x94, 0x01}}, {76, {}, {0x70, 0x04, 0x3D}}, {77, {}, {0x70, 0x08, 0x07}},
    {78, {}, {0x70, 0x08, 0x15}}, {79, {}, {0x70, 0x08, 0x51}}, {80, {}, {0x70, 0x08, 0x52}},
};

// Lock step n stands for (n + 1) x 100 DPI.
constexpr SubmenuItem kDpiLockItems[] = {
    {-1, u"200", {0x50, 1, 0}},  {-1, u"300", {0x50, 2, 0}},  {-1, u"400", {0x50, 3, 0}},
    {-1, u"500", {0x50, 4, 0}},  {-1, u"600", {0x50, 5, 0}},  {-1, u"700", {0x50, 6, 0}},
    {-1, u"800", {0x50, 7, 0}},  {-1, u"900", {0x50, 8, 0}},  {-1, u"1000", {0x50, 9, 0}},
    {-1, u"1100", {0x50, 10, 0}}, {-1, u"1200", {0x50, 11, 0}},
};

// Prefix entry that SubmenuItemName puts before each DPI-lock literal.
constexpr int kDpiLockEntry = 36;
// Name given to a slot when ApplyLeftButtonRule restores the left button.
constexpr int kLeftButtonEntry = 20;
constexpr int kMenuRise = 20;        // the menu's top sits this far above the combo's bottom
constexpr int kMenuBottomMargin = 20;  // closer than this to the screen's bottom, the menu moves up

// One traits row per submenu; TraitsOf finds a row by its first field.
constexpr SubmenuTraits kSubmenus[] = {
    {S::kDpi, 6, 1040, 1041, 1042, 2, 161, 0, 190},
    {S::kMultimedia, 11, 1043, 1044, 1045, 3, 117, 30, 116},
    {S::kOffice, 12, 1160, 1161, 1162, 12, 161, 0, 190},
    {S::kWindowManagement, 13, 1157, 1158, 1159, 11, 161, 0, 190},
    {S::kDpiLock, 15, 1154, 1155, 1156, 10, 161, 0, 190},
};

}  // namespace

std::span<const AssignmentMenuItem> AssignmentMenuItems() { return kMenu; }

// kNone, and any value not listed here, gives an empty span.
std::span<const SubmenuItem> SubmenuItems(Submenu submenu) {
  switch (submenu) {
    case S::kDpi: return kDpiItems;
    case S::kMultimedia: return kMultimediaItems;
    case S::kOffice: return kOfficeItems;
    case S::kWindowManagement: return kWindowItems;
    case S::kDpiLock: return kDpiLockItems;
    case S::kNone: break;
  }
  return {};
}

// Never fails: a submenu without a row, such as kNone, falls back to the first row, the DPI
// traits.
const SubmenuTraits& TraitsOf(Submenu submenu) {
  for (const SubmenuTraits& traits : kSubmenus) {
    if (traits.submenu == submenu) return traits;
  }
  return kSubmenus[0];
}

std::span<const SubmenuTraits> AllSubmenus() { return kSubmenus; }

// A negative entry selects the item's literal text instead of a language entry.
std::u16string SubmenuItemText(const SubmenuItem& item, const LanguageTable& language) {
  return item.entry >= 0 ? language.Entry(item.entry) : std::u16string(item.literal);
}

// DPI-lock items become entry 36, a hyphen, then the literal, such as "…-400". Every other submenu
// uses the plain item text.
std::u16string SubmenuItemName(Submenu submenu, const SubmenuItem& item, const LanguageTable& language) {
  if (submenu == S::kDpiLock) return language.Entry(kDpiLockEntry) + u"-" + SubmenuItemText(item, language);
  return SubmenuItemText(item, language);
}

// The menu opens to the right of the combo by the scaled menu width, and kMenuRise × scale above
// the combo's bottom. If the menu's bottom plus the scaled margin would pass screenBottom, the
// bottom edge is set flush with screenBottom. For example, with clientTop 100, height 400,
// screenBottom 1000 and top 600: 600 + 100 + 400 + 20 = 1120, which exceeds 1000, so top becomes
// 500.
MenuPlacement PlaceAssignmentMenu(int comboLeft, int comboBottom, int clientTopOnScreen, int screenBottom,
                                  int menuHeight, float scale) {
  MenuPlacement placement{comboLeft + static_cast<int>(kAssignmentMenuWidth * scale),
                          comboBottom - static_cast<int>(kMenuRise * scale)};
  // Near the bottom the whole menu moves up, so that its last items stay on the screen.
  if (placement.top + clientTopOnScreen + menuHeight + static_cast<int>(kMenuBottomMargin * scale) > screenBottom) {
    placement.top = screenBottom - clientTopOnScreen - menuHeight;
  }
  return placement;
}

// Combo ids 2013 to 2013 + kButtonCount − 1 map to slots starting at 0; for example, 2015 gives
// slot 2.
std::optional<std::size_t> SlotOfCombo(unsigned comboId) {
  constexpr unsigned kFirstCombo = 2013;
  if (comboId < kFirstCombo || comboId >= kFirstCombo + kButtonCount) return std::nullopt;
  return comboId - kFirstCombo;
}

// A slot that KeyAt does not return is ignored. When no macro is given, macroIndex keeps its old
// value.
void StoreAssignment(ProfileRecord& record, std::size_t slot, std::u16string name, const AssignmentValue& value,
                     const MacroKey* macro) {
  KeyAssignment* key = record.KeyAt(slot);
  if (key == nullptr) return;
  key->name = std::move(name);
  key->value = value;
  if (macro != nullptr) {
    CopyMacroKey(key->macro, *macro);
    key->macroIndex = macro->index;
  } else {
    // No actions, so no commands either: the count is what a reread of the profile file gives.
    key->macro.actionCount = 0;
    key->macro.commandCount = 0;
  }
}

// Only the first two value bytes are compared, so the third byte does not matter.
bool HoldsLeftButton(const ProfileRecord& record) {
  return std::any_of(record.keyAssignments.begin(), record.keyAssignments.end(), [](const KeyAssignment& key) {
    return key.value[0] == kLeftButtonValue[0] && key.value[1] == kLeftButtonValue[1];
  });
}

// Returns true when some slot already holds the left button. Otherwise the changed slot is
// overwritten with it and false is returned, so the record keeps a left button whenever the slot
// exists.
bool ApplyLeftButtonRule(ProfileRecord& record, std::size_t changedSlot, const LanguageTable& language) {
  if (HoldsLeftButton(record)) return true;
  StoreAssignment(record, changedSlot, language.Entry(kLeftButtonEntry), kLeftButtonValue);
  return false;
}

bool IsModifierKey(std::uint8_t virtualKey) {
  // True for exactly eight codes: 91, 92, and 160 through 165.
  return virtualKey == 91 || virtualKey == 92 || (virtualKey >= 160 && virtualKey <= 165);
}

// The modifier bits are Ctrl 1, Shift 2, Alt 4 and Win 8, and names are always joined in that
// order. For example, Ctrl and Alt with the key "Tab" give "Ctrl+Alt+Tab" with the second byte
// 0x05. With no key, the trailing plus is dropped; an empty name with no modifiers gives nullopt.
std::optional<AssignmentChoice> ShortcutChoice(std::u16string_view keyName, std::uint8_t keyUsage,
                                               const ShortcutModifiers& modifiers) {
  AssignmentChoice choice;
  choice.value = {0x70, 0x00, keyUsage};
  const std::pair<bool, std::pair<const char16_t*, std::uint8_t>> parts[] = {
      {modifiers.ctrl, {u"Ctrl+", 0x01}},
      {modifiers.shift, {u"Shift+", 0x02}},
      {modifiers.alt, {u"Alt+", 0x04}},
      {modifiers.win, {u"Win+", 0x08}},
  };
  for (const auto& [on, part] : parts) {
    if (!on) continue;
    choice.name += part.first;
    choice.value[1] = static_cast<std::uint8_t>(choice.value[1] | part.second);
  }
  choice.name += keyName;
  choice.name = WithoutFinalPlus(std::move(choice.name));
  if (choice.name.empty()) return std::nullopt;
  return choice;
}

// Skips leading spaces and tabs, reads one optional sign, then digits up to the first non-digit,
// ignoring the rest. For example, " 12ab" gives 12, and both "" and "-" give 0. Magnitudes
// saturate, so "99999999999" gives INT_MAX.
long long FireKeyFieldValue(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  constexpr long long kLimit = std::numeric_limits<int>::max();
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // Keeping value at or below INT_MAX + 1 before each multiply keeps value × 10 far inside long
    // long.
    value = std::min(value * 10 + (text[i] - u'0'), kLimit + 1);
  }
  return negative ? -value : std::min(value, kLimit);
}

// The first value is checked before the second, so when both are bad only the first refusal entry
// is reported. The bytes are narrowed only after both range checks pass.
FireKeyOutcome FireKeyChoice(long long first, long long second, const LanguageTable& language) {
  FireKeyOutcome outcome;
  if (first < kFireKeyFirstMin || first > kFireKeyFieldMax) {
    outcome.refusalEntry = kFireKeyFirstEntry;
    return outcome;
  }
  // A negative count would reach the mouse as a large one.
  if (second < 0 || second > kFireKeyFieldMax) {
    outcome.refusalEntry = kFireKeySecondEntry;
    return outcome;
  }
  outcome.choice = AssignmentChoice{WithoutFinalPlus(language.Entry(kFireKeyItemEntry)),
                                    {0x30, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)}};
  return outcome;
}

// Removes at most one trailing plus.
std::u16string WithoutFinalPlus(std::u16string name) {
  if (!name.empty() && name.back() == u'+') name.pop_back();
  return name;
}

// Empty when the macro fits. Otherwise the built-in text is filled with the event count, the
// capacity and the number of cut events, each written as ASCII decimal digits widened to char16_t.
std::u16string MacroTooLongNotice(const MacroKey& macro, bool chinese) {
  const MouseMacroFit fit = MacroMouseFit(macro);
  if (fit.fits) return {};
  auto number = [](std::size_t n) {
    std::u16string text;
    for (const char c : std::to_string(n)) text += static_cast<char16_t>(c);
    return text;
  };
  return OwnTextFilled(OwnText::kMacroTooLong, chinese,
                       {number(fit.events), number(fit.capacity), number(fit.CutEvents())});
}

}  // namespace pelrin::app
