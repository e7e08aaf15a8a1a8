// The profile list opened from the profile button, and the slot menu (import, export, rename, delete).
#pragma once

#include <QString>
#include <array>
#include <functional>

#include "ui/popup.h"

namespace pelrin::app {

// What a click on the profile list reports: the row (1 to 7) and whether it was a right click.
struct ProfileListChoice {
  int row = 0;
  bool rightClick = false;
};
// Reads the choice out of the list's result record.
ProfileListChoice ProfileListChoiceOf(const PopupResult& result);

// Seven rows of 25 design pixels, 230 wide: the header, the names of list positions 0 to 4 (rows beyond
// the shown count stay empty and cannot be chosen), and the add row. The current slot's row is lit.
class CComboProfilePopup : public CListPopup {
 public:
  static constexpr int kKind = 7;
  static constexpr int kWidth = 230;
  static constexpr int kRowHeight = 25;

  // `names`: the profile name at each list position, empty past the shown count; `currentRow` is lit.
  CComboProfilePopup(UiContext& ui, QString header, const std::array<QString, 5>& names, int shownCount,
                     int currentRow, QString addText);

  // The top of the row in popup coordinates, for placing the slot menu beside it.
  int RowTop(int row) const;
  static int Height(const UiContext& ui);

 protected:
  void InitPopup() override;
  void DrawPopup(QPainter& painter, const Rect& client) override;
  bool OnPopupMouseMove(int x, int y) override;
  bool OnPopupRButtonUp(int x, int y) override;
  void FillResult(const PopupItem& item, PopupResult& out) override;

 private:
  int ChoosableRowAt(int x, int y) const;
  SkinImage headerImage_;
  int shownCount_;
  int currentRow_;
};

// The slot menu: import, export, rename, delete; reports the action code (0 to 3) in code byte 0.
class CProfileRKeyPopup : public CListPopup {
 public:
  static constexpr int kKind = 13;
  static constexpr int kWidth = 110;
  CProfileRKeyPopup(UiContext& ui, const std::function<QString(int)>& languageText);
  static int Height(const UiContext& ui);
};

}  // namespace pelrin::app
