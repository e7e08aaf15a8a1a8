// The assignment menu a button's combo opens, and its five submenus (DPI, multimedia, office, window
// management, DPI lock).
#pragma once

#include "app/assignment/assignment_logic.h"
#include "ui/popup.h"

namespace pelrin::app {

// The 16 items. The pointer coming to an item reports it: the submenu's hover message for an item with a
// submenu, 1033 for any other. A click on a direct item reports 1027 with its name and value, on a dialog
// item that item's message (1062, 1065, 1035); a click on an item with a submenu does nothing.
class CComboPopup : public CListPopup {
 public:
  CComboPopup(UiContext& ui, const LanguageTable& language);
  static int Height(const UiContext& ui);
  // The menu entry a popup item stands for (its value is the entry's index).
  const AssignmentMenuItem& MenuItem(int index) const;

 protected:
  void DrawPopup(QPainter& painter, const Rect& client) override;
  bool OnPopupMouseMove(int x, int y) override;
  bool OnPopupLButtonUp(int x, int y) override;
  void FillResult(const PopupItem& item, PopupResult& out) override;
};
using AssignmentMenu = CComboPopup;

// A submenu: its items' names and values, reported with the submenu's result message.
class CAssignmentSubmenu : public CListPopup {
 public:
  CAssignmentSubmenu(UiContext& ui, Submenu submenu, const LanguageTable& language);
  Submenu Which() const { return submenu_; }
  // Its size in device pixels.
  static QSize SizeOf(const UiContext& ui, Submenu submenu);

 protected:
  void FillResult(const PopupItem& item, PopupResult& out) override;

 private:
  Submenu submenu_;
  const LanguageTable& language_;
};

class CDPIPopup : public CAssignmentSubmenu {
 public:
  CDPIPopup(UiContext& ui, const LanguageTable& language) : CAssignmentSubmenu(ui, Submenu::kDpi, language) {}
};
class CMultimediaPopup : public CAssignmentSubmenu {
 public:
  CMultimediaPopup(UiContext& ui, const LanguageTable& language) : CAssignmentSubmenu(ui, Submenu::kMultimedia, language) {}
};
class COfficePopup : public CAssignmentSubmenu {
 public:
  COfficePopup(UiContext& ui, const LanguageTable& language) : CAssignmentSubmenu(ui, Submenu::kOffice, language) {}
};
class CWindowsManagePopup : public CAssignmentSubmenu {
 public:
  CWindowsManagePopup(UiContext& ui, const LanguageTable& language)
      : CAssignmentSubmenu(ui, Submenu::kWindowManagement, language) {}
};
class CDPILockPopup : public CAssignmentSubmenu {
 public:
  CDPILockPopup(UiContext& ui, const LanguageTable& language) : CAssignmentSubmenu(ui, Submenu::kDpiLock, language) {}
};

// The submenu class of each kind, made with `new` for the window's popup slot.
CAssignmentSubmenu* MakeSubmenu(UiContext& ui, Submenu submenu, const LanguageTable& language);

}  // namespace pelrin::app
