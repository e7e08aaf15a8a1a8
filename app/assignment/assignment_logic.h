// Button assignment without a window: the assignment menu and its submenus as data, storing a choice in a
// profile, the left-button rule, and the results of the key-combination and rapid-fire dialogs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "macros/key_assignment.h"
#include "settings/language.h"
#include "settings/profile_record.h"

namespace pelrin::app {

// ---- the assignment menu ----

enum class Submenu { kNone, kDpi, kMultimedia, kOffice, kWindowManagement, kDpiLock };
enum class AssignmentDialog { kNone, kFireKey, kMacroSelect, kKeyCombination };

// One item of the assignment menu: a direct value, a submenu opened on hover, or a dialog.
struct AssignmentMenuItem {
  int entry;               // language entry of its text
  AssignmentValue value;   // stored when chosen (direct items only)
  Submenu submenu = Submenu::kNone;
  AssignmentDialog dialog = AssignmentDialog::kNone;
};
// The 16 items in menu order.
std::span<const AssignmentMenuItem> AssignmentMenuItems();

// One item of a submenu; its text is a language entry, or a literal where entry is -1.
struct SubmenuItem {
  int entry;
  std::u16string_view literal;
  AssignmentValue value;
};
std::span<const SubmenuItem> SubmenuItems(Submenu submenu);

// How the main window and a submenu talk: the message sent when the pointer comes to the submenu's item of
// the assignment menu, the submenu's result and focus-loss messages, its popup kind, item width (design
// pixels) and the part of the row images it shows.
struct SubmenuTraits {
  Submenu submenu;
  int menuItem;            // 1-based item of the assignment menu that opens it
  unsigned hoverMessage;
  unsigned resultMessage;
  unsigned closeMessage;
  int popupKind;
  int itemWidth;
  int imageLeft, imageWidth;  // source columns of the row images; rows are 22 high
};
const SubmenuTraits& TraitsOf(Submenu submenu);
std::span<const SubmenuTraits> AllSubmenus();

inline constexpr unsigned kMenuResultMessage = 1027;
inline constexpr unsigned kMenuClosedMessage = 1029;       // the menu lost activation
inline constexpr unsigned kPlainItemHoverMessage = 1033;   // the pointer came to an item without submenu
inline constexpr unsigned kFireKeyItemMessage = 1062;      // menu item 7
inline constexpr unsigned kMacroItemMessage = 1065;        // menu item 9
inline constexpr unsigned kKeyCombinationItemMessage = 1035;  // menu item 10
inline constexpr unsigned kOpenFireKeyMessage = 1061;
inline constexpr unsigned kOpenMacroSelectMessage = 1064;
inline constexpr unsigned kOpenKeyCombinationMessage = 1034;
inline constexpr unsigned kKeyCombinationResultMessage = 1036;
inline constexpr unsigned kFireKeyResultMessage = 1063;
inline constexpr unsigned kMacroSelectResultMessage = 1066;
inline constexpr int kAssignmentMenuKind = 0;
inline constexpr int kAssignmentMenuWidth = 161;

// The text an item shows, and the name stored when it is chosen (a DPI lock item: entry 36, "-", its text).
std::u16string SubmenuItemText(const SubmenuItem& item, const LanguageTable& language);
std::u16string SubmenuItemName(Submenu submenu, const SubmenuItem& item, const LanguageTable& language);

// Where the menu opens, in the window's client coordinates: beside the combo and a little above its bottom,
// moved up so that all of it stays above `screenBottom` (the usable screen's bottom, in screen coordinates).
// `clientTopOnScreen` is the screen y of the window's client top; sizes are device pixels.
struct MenuPlacement {
  int left, top;
};
MenuPlacement PlaceAssignmentMenu(int comboLeft, int comboBottom, int clientTopOnScreen, int screenBottom,
                                  int menuHeight, float scale);

// ---- storing ----

// The slot (0 to 5) a shown combo stands for; none for the hidden combos and anything else.
std::optional<std::size_t> SlotOfCombo(unsigned comboId);

// Sets the slot's name and value; with a macro, copies it into the slot and records its index, without one
// empties the slot's macro copy (its index stays). A slot outside 0 to 5 changes nothing.
void StoreAssignment(ProfileRecord& record, std::size_t slot, std::u16string name, const AssignmentValue& value,
                     const MacroKey* macro = nullptr);

// At least one button of a profile must keep the left-button function (10 01, byte 2 not looked at).
bool HoldsLeftButton(const ProfileRecord& record);
// The rule after a stored choice: true when the profile still has a left button. Otherwise the slot just
// changed gets the left button back (named language entry 20) and the result is false.
bool ApplyLeftButtonRule(ProfileRecord& record, std::size_t changedSlot, const LanguageTable& language);

inline constexpr AssignmentValue kLeftButtonValue{0x10, 0x01, 0x00};
inline constexpr AssignmentValue kDisabledValue{0x00, 0x00, 0x00};
inline constexpr AssignmentValue kMacroValue{0x90, 0x00, 0x00};

// ---- dialog results ----

struct AssignmentChoice {
  std::u16string name;
  AssignmentValue value{};
};

// The key-combination dialog: the modifier keys never become the key itself.
bool IsModifierKey(std::uint8_t virtualKey);
struct ShortcutModifiers {
  bool ctrl = false, shift = false, alt = false, win = false;
};
// "Ctrl+", "Shift+", "Alt+", "Win+" in this order before the key's name, without a final "+"; 70, the
// modifier bits, the key's usage. None when there is neither key nor modifier.
std::optional<AssignmentChoice> ShortcutChoice(std::u16string_view keyName, std::uint8_t keyUsage,
                                               const ShortcutModifiers& modifiers);

// The rapid-fire dialog: a field's text read as a number the way the dialog reads it (white space, a sign
// and the digits that follow; anything else ends it; no digits read as 0), held within int.
long long FireKeyFieldValue(std::u16string_view text);
inline constexpr long long kFireKeyFieldMax = 255;
inline constexpr long long kFireKeyFirstMin = 5;
inline constexpr int kFireKeyFirstEntry = 174;   // interval out of range
inline constexpr int kFireKeyDigitsEntry = 175;  // a typed character that is not a digit
inline constexpr int kFireKeySecondEntry = 176;  // count out of range
inline constexpr int kFireKeyItemEntry = 26;
// What OK gives: the choice, or the language entry that refuses it.
struct FireKeyOutcome {
  std::optional<AssignmentChoice> choice;
  int refusalEntry = 0;
};
FireKeyOutcome FireKeyChoice(long long first, long long second, const LanguageTable& language);
// A name without its final "+", if it has one.
std::u16string WithoutFinalPlus(std::u16string name);

// ---- macros ----

// The notice shown when a macro bound to a button holds more events than the mouse can play; empty when it
// fits. English, or Chinese when the language table is.
std::u16string MacroTooLongNotice(const MacroKey& macro, bool chinese);

}  // namespace pelrin::app
