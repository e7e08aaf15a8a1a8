// The button assignments of the main window: the six combos, the assignment menu with its submenus, the
// three dialogs, storing a choice in the current profile and the left-button rule.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "app/assignment/assignment_logic.h"
#include "ui/window_types.h"

namespace pelrin {
class ProgramSession;
class SessionDriver;
class CDlgBase;
}  // namespace pelrin

namespace pelrin::app {

class CPelrinDlg;
class CComboPopup;
class CAssignmentSubmenu;

// Popup slots of the main window: the menu, then one per submenu.
inline constexpr int kAssignmentMenuPopupSlot = 0;
int SubmenuPopupSlot(Submenu submenu);

class AssignmentPage {
 public:
  // Maps the combos' clicks, the popups' and dialogs' messages and the warning timer on `window`.
  AssignmentPage(CPelrinDlg& window, ProgramSession& program, SessionDriver& driver);

  void OpenMenu(unsigned comboId);
  CComboPopup* Menu() const;
  CAssignmentSubmenu* OpenSubmenu() const;
  // Closes the menu and its submenus; the combo stays pressed while a dialog it opened is still to come.
  void CloseMenus();
  // Stores a choice for the combo's slot, shows it and applies the left-button rule; false when the rule
  // put the left button back.
  bool StoreChoice(unsigned comboId, const QString& name, const AssignmentValue& value,
                   const MacroKey* macro = nullptr);
  // The combo whose menu or dialog is open, 0 for none.
  unsigned ActiveCombo() const { return activeCombo_; }
  // The attention box of the last macro notice, while it is open.
  CDlgBase* MacroNotice() const { return macroNotice_.data(); }

 private:
  QString Text(int entry) const;
  void ShowSubmenu(Submenu submenu, int itemIndex);
  void CloseSubmenus();
  void ReleaseCombo();
  void OpenDialog(AssignmentDialog dialog);
  void OnMacroChosen();
  void ShowNotice(int entry);

  CPelrinDlg& window_;
  ProgramSession& program_;
  SessionDriver& driver_;
  unsigned activeCombo_ = 0;
  bool dialogPending_ = false;
  Submenu shownSubmenu_ = Submenu::kNone;
  QPointer<CDlgBase> macroNotice_;
};

}  // namespace pelrin::app
