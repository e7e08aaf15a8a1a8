// The macro manager's menus.
#include "app/macro_manager/macro_popups.h"

namespace pelrin::app {
namespace {

// Language entries of the insert menu, in InsertCommand order; an item's id is its index here, so
// this order must follow the enum.
constexpr int kInsertEntries[] = {20, 21, 22, 205, 206};
// Tree menu entries run from 245 plus the command number, for commands 0 to 7.
constexpr int kFirstTreeMenuEntry = 245;
constexpr int kTreeCommands = 8;

void UseMenuImages(CListPopup& popup) {
  popup.SetItemImages(QStringLiteral("skins/menu_nr.png"), QStringLiteral("skins/menu_ov.png"),
                      QStringLiteral("skins/menusub_nr.png"), QStringLiteral("skins/menusub_ov.png"));
}

}  // namespace

CComboActionInsertPopup::CComboActionInsertPopup(UiContext& ui, const std::function<QString(int)>& languageText)
    : CListPopup(ui, kKind, kWidth, QRect(0, 0, 189, 22)) {
  UseMenuImages(*this);
  SetPressClearsHighlight(true);
  // Each item's id is its index, which is its InsertCommand value.
  for (int command = 0; command < static_cast<int>(std::size(kInsertEntries)); ++command) {
    AddItem(languageText(kInsertEntries[command]), command);
  }
}

// Export needs a macro, rename and delete need any item, and the other commands show even over
// empty space.
bool OffersCommand(TreeCommand command, TreeHit hit) {
  switch (command) {
    case TreeCommand::kExportMacro:
      return hit == TreeHit::kMacro;
    case TreeCommand::kRename:
    case TreeCommand::kDelete:
      return hit != TreeHit::kNothing;
    default:
      return true;
  }
}

CMacroListPopup::CMacroListPopup(UiContext& ui, const std::function<QString(int)>& languageText, TreeHit hit)
    : CListPopup(ui, kKind, kWidth, QRect(0, 0, 160, 22)) {
  UseMenuImages(*this);
  for (int command = 0; command < kTreeCommands; ++command) {
    if (OffersCommand(static_cast<TreeCommand>(command), hit)) {
      // The id stays the command number despite skipped items; a hit on a folder drops command 2,
      // so the ids go 0, 1, 3, 4.
      AddItem(languageText(kFirstTreeMenuEntry + command), command);
    }
  }
}

}  // namespace pelrin::app
