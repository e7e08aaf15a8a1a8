// The folder tree list and the action list.
#include "ui/list_controls.h"

#include <algorithm>

#include "ui/styles.h"
#include "ui/ui_scale.h"

namespace pelrin {

// Converts the design row height from kListStyle to pixels at the context's scale, so hit tests
// and drawing use the same row pitch.
int ListRowHeight(const UiContext& ui) { return ui.Scaled(kListStyle.rowHeight); }

// Works from unscaled design sizes: the pixel height plus 10 design pixels, divided by the scaled
// row height, so a last row cut short by up to 10 design pixels still counts. For example, at
// scale 1 with 18-pixel rows, a 170-pixel list gives (170 + 10) / 18 = 10 rows.
int VisibleListRows(const UiContext& ui, int height) {
  const float s = ui.scale;
  return static_cast<int>((static_cast<float>(height) + 10.0F * s) / (static_cast<float>(kListStyle.rowHeight) * s));
}

// ---- CEditShowList ----

CEditShowList::CEditShowList(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                             bool isVisible, bool isShown, bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true) {}

// Tries both icons even when the first fails, and returns true only when both loaded.
bool CEditShowList::SetFolderIcons(const QString& open, const QString& closed) {
  bool both = LoadSkinImage(Ui(), openIcon, open, iconWidth, iconHeight);
  return LoadSkinImage(Ui(), closedIcon, closed, iconWidth, iconHeight) && both;
}

TreeAddress CEditShowList::SelectAt(int y) {
  // The divisor is at least 1, so a zero row height cannot divide by zero; a y above the list is
  // rejected by the y >= rect.top check below.
  const int row = (y - rect.top) / std::max(1, ListRowHeight(Ui()));
  TreeAddress address;
  // A click below the last row or above the list, or a list with no model, clears the selection;
  // the model is still told, with level -1, so its own selection follows.
  if (model != nullptr && y >= rect.top && topRow + row < model->VisibleRowCount()) {
    selectedRow = topRow + row;
    address = model->RowAddress(selectedRow);
  } else {
    selectedRow = -1;
  }
  if (model != nullptr) model->Select(address);
  return address;
}

bool CEditShowList::OnLButtonDown(unsigned flags, int x, int y) {
  if (disabled || !rect.Contains(x, y)) return false;
  CButtonBase::OnLButtonDown(flags, x, y);
  const TreeAddress address = SelectAt(y);
  // A press inside the indentation, up to the icon width times one more than the node's level from
  // the left edge, toggles a parent node; a press further right only selects.
  if (model != nullptr && address.level >= 0) {
    const TreeNodeView node = model->Node(address);
    if (node.hasChildren && x - rect.left < Ui().Scaled(iconWidth) * (address.level + 1)) {
      model->SetExpanded(address, !node.expanded);
    }
  }
  return true;
}

// A double-click toggles the node under the pointer whatever the x, then notifies the host; rows
// past the end or rows without a node are ignored and not reported.
bool CEditShowList::OnLButtonDblClk(unsigned, int x, int y) {
  if (disabled || !rect.Contains(x, y) || model == nullptr) return false;
  const int row = topRow + (y - rect.top) / std::max(1, ListRowHeight(Ui()));
  if (row >= model->VisibleRowCount()) return false;
  const TreeAddress address = model->RowAddress(row);
  if (address.level < 0) return false;
  const TreeNodeView node = model->Node(address);
  model->SetExpanded(address, !node.expanded);
  Notify(id, 0, kNotifyDoubleClicked);
  return true;
}

// The selection moves to the row under the pointer before the host hears of the click; the
// ClickPosition lives on the stack, so the host can use it only during the notification.
bool CEditShowList::OnRButtonUp(unsigned, int x, int y) {
  if (disabled || !rect.Contains(x, y)) return false;
  SelectAt(y);
  ClickPosition position{x, y};
  Notify(id, reinterpret_cast<WPARAM>(&position), kNotifyRightClicked);
  return true;
}

// Example: with 30 rows, 10 visible, topRow 0 and selectedRow 25, topRow becomes 16, which shows
// rows 16 to 25. With no selection the scroll stays unless every row fits.
void CEditShowList::MakeSelectionVisible() {
  const int rows = RowCount();
  const int visibleRows = VisibleListRows(Ui(), rect.Height());
  if (selectedRow == -1) {
    if (rows <= visibleRows) topRow = 0;
  } else if (selectedRow >= topRow + visibleRows) {
    topRow = selectedRow - visibleRows + 1;
  } else if (selectedRow < topRow) {
    topRow = selectedRow;
  }
  // Keeps the view from scrolling past a full last page, then to 0 when fewer rows exist than fit.
  if (topRow + visibleRows > rows) topRow = rows - visibleRows;
  topRow = std::max(0, topRow);
}

void CEditShowList::Draw(QPainter& painter, const Rect&) {
  const float s = Ui().scale;
  FillRect(painter, rect, kListStyle.background);
  if (model == nullptr) return;
  painter.setFont(font);
  painter.setPen(ToQColor(kListStyle.text));
  const int rowHeight = ListRowHeight(Ui());
  const int inset = Scaled(kListStyle.rowInset, s);
  const int indentStep = Scaled(iconWidth + 3, s);
  // Draws only rows that both fit and exist below topRow. The highlight is filled before the
  // address is checked, so a selected row without a node still shows lit.
  const int rows = std::min(VisibleListRows(Ui(), rect.Height()), model->VisibleRowCount() - topRow);
  for (int r = 0; r < rows; ++r) {
    const int modelRow = topRow + r;
    const Rect row{rect.left + inset, rect.top + rowHeight * r, rect.right - inset, rect.top + rowHeight * (r + 1)};
    if (modelRow == selectedRow) FillRect(painter, row, kListStyle.highlight);
    const TreeAddress address = model->RowAddress(modelRow);
    if (address.level < 0) continue;
    const TreeNodeView node = model->Node(address);
    // Each level indents one icon width plus 3 design pixels. Parents draw the open or closed icon
    // 1 pixel below the row top and push their text one more step right; leaves draw no icon.
    int x = row.left + indentStep * address.level;
    if (node.hasChildren) {
      const SkinImage& icon = node.expanded ? openIcon : closedIcon;
      DrawImage(painter, icon, {x, row.top + Scaled(1.0, s), x + Scaled(iconWidth, s), row.top + Scaled(1.0, s) + Scaled(iconHeight, s)},
                QRect(0, 0, iconWidth, iconHeight));
      x += indentStep;
    }
    painter.setPen(ToQColor(kListStyle.text));
    DrawTextFlags(painter, {x, row.top, row.right, row.bottom}, node.name, kDtSingleLine | kDtVCenter | kDtWordEllipsis);
  }
}

void CEditShowList::ReleaseImages() {
  openIcon.Reset();
  closedIcon.Reset();
}

// ---- CImageShowList ----

QString ActionText(std::uint32_t action, const IActionListModel& names) {
  const int code = static_cast<int>(action & 0xFF);
  const int b1 = static_cast<int>((action >> 8) & 0xFF);
  const int b2 = static_cast<int>((action >> 16) & 0xFF);
  const int b3 = static_cast<int>((action >> 24) & 0xFF);
  // Codes below 8 are delays, whose bytes 1 to 3 form the milliseconds with byte 1 the highest:
  // the word 0x00E80302 gives 3 * 65536 + 232 * 256 + 0 = 256000, shown as "256000ms".
  if (code < 8) return QStringLiteral("%1ms").arg(static_cast<unsigned>(b1 * 65536 + b2 * 256 + b3));
  // For the move and wheel codes the top byte is a signed amount: below 128 moves forward,
  // otherwise backward by 256 minus it, so 250 with code 229 reads "Move Left 6".
  const bool forward = b3 < 128;
  const int amount = forward ? b3 : 256 - b3;
  switch (code) {
    case 229:
      return (forward ? QStringLiteral("Move Right %1") : QStringLiteral("Move Left %1")).arg(amount);
    case 230:
      return (forward ? QStringLiteral("Move Down %1") : QStringLiteral("Move Up %1")).arg(amount);
    case 231:
      return (forward ? QStringLiteral("Wheel Down %1") : QStringLiteral("Wheel Up %1")).arg(amount);
    default:
      return names.KeyName(code);
  }
}

CImageShowList::CImageShowList(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                               bool isVisible, bool isShown, bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true) {}

// Loads all three icons whatever the earlier results, and returns true only when every one loaded.
bool CImageShowList::SetIcons(const QString& keyDown, const QString& keyUp, const QString& delay) {
  bool all = LoadSkinImage(Ui(), keyDownIcon, keyDown, iconWidth, iconHeight);
  all = LoadSkinImage(Ui(), keyUpIcon, keyUp, iconWidth, iconHeight) && all;
  return LoadSkinImage(Ui(), delayIcon, delay, iconWidth, iconHeight) && all;
}

int CImageShowList::RowCount() const {
  // Limits the model's count to between 0 and kMaxActions, so drawing and clicks never ask for an
  // index past the cap.
  return model != nullptr ? std::clamp(model->ActionCount(), 0, kMaxActions) : 0;
}

bool CImageShowList::OnLButtonDown(unsigned flags, int x, int y) {
  if (disabled || !rect.Contains(x, y)) return false;
  CButtonBase::OnLButtonDown(flags, x, y);
  const int row = topRow + (y - rect.top) / std::max(1, ListRowHeight(Ui()));
  // A press below the last action keeps the previous selection, unlike the tree list, which clears
  // it.
  if (row < RowCount()) selectedRow = row;
  return true;
}

bool CImageShowList::OnLButtonDblClk(unsigned, int x, int y) {
  if (disabled || !rect.Contains(x, y)) return false;
  Notify(id, 0, kNotifyDoubleClicked);
  return false;
}

void CImageShowList::Draw(QPainter& painter, const Rect&) {
  const float s = Ui().scale;
  FillRect(painter, rect, kListStyle.background);
  if (model == nullptr) return;
  painter.setFont(font);
  const int rowHeight = ListRowHeight(Ui());
  const int rows = std::min(VisibleListRows(Ui(), rect.Height()), RowCount() - topRow);
  for (int r = 0; r < rows; ++r) {
    const int index = topRow + r;
    const Rect row{rect.left + Scaled(kListStyle.actionRowIndent, s), rect.top + rowHeight * r,
                   rect.right - Scaled(kListStyle.rowInset, s), rect.top + rowHeight * (r + 1)};
    if (index == selectedRow) FillRect(painter, row, kListStyle.highlight);
    const std::uint32_t action = model->Action(index < kMaxActions ? index : 0);
    const int code = static_cast<int>(action & 0xFF);
    // A release (bit 7 of byte 1) shows the key-up icon, a press the key-down icon.
    const bool release = ((action >> 8) & 0x80) != 0;
    // Delay codes (below 8) take the delay icon, matching the milliseconds text of ActionText.
    const SkinImage& icon = code < 8 ? delayIcon : (release ? keyUpIcon : keyDownIcon);
    // The icon sits 15 design pixels left of the text area, inside the actionRowIndent margin, and
    // 3 below the row top.
    const int iconLeft = row.left - Scaled(15.0, s);
    const int iconTop = row.top + Scaled(3.0, s);
    DrawImage(painter, icon, {iconLeft, iconTop, iconLeft + Scaled(iconWidth, s), iconTop + Scaled(iconHeight, s)},
              QRect(0, 0, iconWidth, iconHeight));
    painter.setPen(ToQColor(kListStyle.text));
    DrawTextFlags(painter, row, ActionText(action, *model), kDtSingleLine | kDtVCenter | kDtWordEllipsis);
  }
}

void CImageShowList::ReleaseImages() {
  keyDownIcon.Reset();
  keyUpIcon.Reset();
  delayIcon.Reset();
}

}  // namespace pelrin
