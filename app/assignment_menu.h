// The assignment menu a button's combo opens, and its five submenus (DPI, multimedia, office, window
// management, DPI lock).
#pragma once

#include "app/assignment_logic.h"
#include "ui/popup.h"

namespace pelrin::app {

// The 16 items. The pointer coming to an item reports it: the submenu's hover message for an item with a
// submenu, 1033 for any other. A click on a direct item reports 1027 with its name and value, on a dialog
// item that item's message (1062, 1065, 1035); a click on an item with a submenu does nothing.
class CComboPopup : public CListPopup {
 public:
  explicit CComboPopup(const LanguageTable& language);
  static int Height();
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
  CAssignmentSubmenu(Submenu submenu, const LanguageTable& language);
  Submenu Which() const { return submenu_; }
  // Its size in device pixels.
  static QSize SizeOf(Submenu submenu);

 protected:
  void FillResult(const PopupItem& item, PopupResult& out) override;

 private:
  Submenu submenu_;
  const LanguageTable& language_;
};

class CDPIPopup : public CAssignmentSubmenu {
 public:
  explicit CDPIPopup(const LanguageTable& language) : CAssignmentSubmenu(Submenu::kDpi, language) {}
};
class CMultimediaPopup : public CAssignmentSubmenu {
 public:
  explicit CMultimediaPopup(const LanguageTable& language) : CAssignmentSubmenu(Submenu::kMultimedia, language) {}
};
class COfficePopup : public CAssignmentSubmenu {
 public:
  explicit COfficePopup(const LanguageTable& language) : CAssignmentSubmenu(Submenu::kOffice, language) {}
};
class CWindowsManagePopup : public CAssignmentSubmenu {
 public:
  explicit CWindowsManagePopup(const LanguageTable& language)
      : CAssignmentSubmenu(Submenu::kWindowManagement, language) {}
};
class CDPILockPopup : public CAssignmentSubmenu {
 public:
  explicit CDPILockPopup(const LanguageTable& language) : CAssignmentSubmenu(Submenu::kDpiLock, language) {}
};

// The submenu class of each kind, made with `new` for the window's popup slot.
CAssignmentSubmenu* MakeSubmenu(Submenu submenu, const LanguageTable& language);

}  // namespace pelrin::app
