// The profile list and the slot menu.
#include "app/profiles/profile_popups.h"

#include <algorithm>

#include "app/profiles/profile_logic.h"
#include "ui/styles.h"
#include "ui/ui_scale.h"

namespace pelrin::app {
namespace {

// Set in code byte 1 of a right click's result; a left click's result (FillResult) leaves byte 1
// at 0, which is how ProfileListChoiceOf tells the two apart.
constexpr int kRightClickCode = 1;
// Language entry of the first slot menu item; the four items take entries 90 to 93 in item order.
constexpr int kSlotMenuFirstEntry = 90;
constexpr int kSlotMenuItems = 4;

}  // namespace

// An empty result (codeCount 0) gives row 0 and no right click. For example, a right click on row
// 3 reports {3, 1, 0} with count 2, giving row 3 and rightClick true; a left click on row 3
// reports {3, 0, 0}, giving rightClick false.
ProfileListChoice ProfileListChoiceOf(const PopupResult& result) {
  ProfileListChoice choice;
  if (result.codeCount < 1) return choice;
  choice.row = result.code[0];
  choice.rightClick = result.codeCount > 1 && result.code[1] == kRightClickCode;
  return choice;
}

// Items go in row order, so item i is row i + 1, which RowTop and DrawPopup rely on. Positions
// past `shownCount` still get an empty item so the add row keeps its place; position p gets value
// p + 2.
CComboProfilePopup::CComboProfilePopup(UiContext& ui, QString header, const std::array<QString, 5>& names, int shownCount,
                                       int currentRow, QString addText)
    : CListPopup(ui, kKind, kWidth, QRect(0, 0, kWidth, kRowHeight)), shownCount_(shownCount), currentRow_(currentRow) {
  SetItemImages(QStringLiteral("skins/menu_nr.png"), QStringLiteral("skins/menu_ov.png"),
                QStringLiteral("skins/menusub_nr.png"), QStringLiteral("skins/menusub_ov.png"));
  // Rows are 230 by 25; item images narrower than that are stretched over the whole row.
  imageSource = QRect(0, 0, std::min(kWidth, std::max(normalImage.Width(), 1)),
                      std::min(kRowHeight, std::max(normalImage.Height(), 1)));
  int headerWidth = 0, headerHeight = 0;
  LoadSkinImage(Ui(), headerImage_, QStringLiteral("skins/header2_nr.png"), headerWidth, headerHeight);
  SetPressClearsHighlight(true);
  AddItem(header, kProfileListHeaderRow);
  for (int p = 0; p < 5; ++p) AddItem(p < shownCount ? names[static_cast<std::size_t>(p)] : QString(), p + 2);
  AddItem(addText, kProfileListAddRow);
}

// Static, so the caller can size and place the list before it is built. It is a one-pixel border
// above and below the rows, each row scaled by itself, the same steps InitPopup takes.
int CComboProfilePopup::Height(const UiContext& ui) {
  const float s = ui.scale;
  return Scaled(1.0, s) + kProfileListRows * Scaled(kRowHeight, s) + Scaled(1.0, s);
}

// Stacks the rows from the top border down, each one scaled row high, then sizes the popup one
// pixel wider than a row and one pixel taller than the last row's bottom.
void CComboProfilePopup::InitPopup() {
  const float s = Ui().scale;
  int y = Scaled(1.0, s);
  for (PopupItem& item : items) {
    item.rect = {Scaled(1.0, s), y, Scaled(kWidth, s), y + Scaled(kRowHeight, s)};
    y += Scaled(kRowHeight, s);
  }
  resize(Scaled(kWidth + 1, s), y + Scaled(1.0, s));
}

// `row` is 1-based; a row outside 1 to the item count gives 0.
int CComboProfilePopup::RowTop(int row) const {
  if (row < 1 || row > static_cast<int>(items.size())) return 0;
  return items[static_cast<std::size_t>(row - 1)].rect.top;
}

// Gives the value of the item under the point, or -1 over the header, over an empty position or
// outside every row. For example, with shownCount 2, row 4 is position 2, and since 2 >= 2 the
// result is -1.
int CComboProfilePopup::ChoosableRowAt(int x, int y) const {
  for (const PopupItem& item : items) {
    if (!item.rect.Contains(x, y)) continue;
    const int row = item.value;
    if (row == kProfileListHeaderRow) return -1;
    if (row >= kProfileListFirstSlotRow && row < kProfileListAddRow && row - kProfileListFirstSlotRow >= shownCount_) {
      return -1;
    }
    return row;
  }
  return -1;
}

// hoverIndex is an item index (row − 1), or -1 when no choosable row is under the mouse; the
// return is true only when the lit row changed.
bool CComboProfilePopup::OnPopupMouseMove(int x, int y) {
  const int before = hoverIndex;
  const int row = ChoosableRowAt(x, y);
  hoverIndex = row < 0 ? -1 : row - 1;
  return hoverIndex != before;
}

// Only profile rows accept a right click, so the header, the add row and empty positions return
// before any result is sent.
bool CComboProfilePopup::OnPopupRButtonUp(int x, int y) {
  const int row = ChoosableRowAt(x, y);
  if (row < kProfileListFirstSlotRow || row >= kProfileListAddRow) return false;
  result = PopupResult{};
  result.text = items[static_cast<std::size_t>(row - 1)].text;
  result.code = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(kRightClickCode), 0};
  result.codeCount = 2;
  SendToOwner(resultMessage, ownerValue, reinterpret_cast<LPARAM>(&result));
  return false;
}

void CComboProfilePopup::FillResult(const PopupItem& item, PopupResult& out) {
  out.text = item.text;
  out.code = {static_cast<std::uint8_t>(item.value), 0, 0};
  out.codeCount = 2;
}

// Empty positions are not drawn at all. A row is lit when hovered or when it is the current slot.
// The header is drawn from its own image's full size and always in the highlight colour.
void CComboProfilePopup::DrawPopup(QPainter& painter, const Rect&) {
  painter.setFont(font);
  const int inset = kPopupStyle.textInset;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PopupItem& item = items[i];
    const int row = static_cast<int>(i) + 1;
    const bool empty = row >= kProfileListFirstSlotRow && row < kProfileListAddRow &&
                       row - kProfileListFirstSlotRow >= shownCount_;
    if (empty) continue;
    const bool lit = static_cast<int>(i) == hoverIndex || row == currentRow_;
    if (row == kProfileListHeaderRow) {
      DrawImage(painter, headerImage_, item.rect, QRect(0, 0, headerImage_.Width(), headerImage_.Height()));
    } else {
      DrawImage(painter, lit ? highlightImage : normalImage, item.rect, imageSource);
    }
    painter.setPen(ToQColor(lit || row == kProfileListHeaderRow ? kPopupStyle.highlightText : kPopupStyle.normalText));
    DrawTextFlags(painter, item.rect.Inset(inset, 0, inset, 0), item.text,
                  kDtCenter | kDtVCenter | kDtSingleLine | kDtWordEllipsis);
  }
}

// Item values 0 to 3 are the action codes reported in code byte 0.
CProfileRKeyPopup::CProfileRKeyPopup(UiContext& ui, const std::function<QString(int)>& languageText)
    : CListPopup(ui, kKind, kWidth, QRect(0, 0, 190, 22)) {
  SetItemImages(QStringLiteral("skins/menu_nr.png"), QStringLiteral("skins/menu_ov.png"),
                QStringLiteral("skins/menusub_nr.png"), QStringLiteral("skins/menusub_ov.png"));
  for (int code = 0; code < kSlotMenuItems; ++code) AddItem(languageText(kSlotMenuFirstEntry + code), code);
}

int CProfileRKeyPopup::Height(const UiContext& ui) {
  const float s = ui.scale;
  return Scaled(1.0, s) + kSlotMenuItems * Scaled(kPopupStyle.itemHeight, s) + Scaled(1.0, s);
}

}  // namespace pelrin::app
