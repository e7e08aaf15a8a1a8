// The macro manager's two menus: the insert menu of the action list and the tree's context menu.
#pragma once

#include <QString>
#include <functional>

#include "ui/popup.h"

namespace pelrin::app {

// What the insert menu offers, in its order; the command goes out in code byte 0.
enum class InsertCommand : int { kLeftClick = 0, kRightClick = 1, kMiddleClick = 2, kPause = 3, kKeyStroke = 4 };

// Button-1, button-2 and button-3 clicks, a pause and a key stroke (entries 20, 21, 22, 205, 206).
class CComboActionInsertPopup : public CListPopup {
 public:
  static constexpr int kKind = 14;
  static constexpr int kWidth = 189;
  CComboActionInsertPopup(UiContext& ui, const std::function<QString(int)>& languageText);
};

// The tree's context menu: commands 0 to 7 with entries 245 to 252; the commands that need an item are
// offered only for what the right-click hit.
enum class TreeCommand : int {
  kNewMacro = 0,
  kNewFolder = 1,
  kExportMacro = 2,
  kImportMacro = 3,
  kRename = 4,
  kDelete = 5,
  kImportAll = 6,
  kExportAll = 7,
};
enum class TreeHit { kNothing, kMacro, kFolder };
// Whether the menu offers `command` when the right-click hit `hit`.
bool OffersCommand(TreeCommand command, TreeHit hit);

class CMacroListPopup : public CListPopup {
 public:
  static constexpr int kKind = 15;
  static constexpr int kWidth = 160;
  CMacroListPopup(UiContext& ui, const std::function<QString(int)>& languageText, TreeHit hit);
};

}  // namespace pelrin::app
