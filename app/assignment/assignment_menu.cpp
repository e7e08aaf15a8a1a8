// The assignment menu and its submenus.
#include "app/assignment/assignment_menu.h"

#include "ui/styles.h"
#include "ui/ui_scale.h"

namespace pelrin::app {
namespace {

// Rows are 22 design pixels high. The same number sets the height of the row-image source
// rectangles and the height of each list row, so the images and the rows stay the same size.
constexpr int kRowHeight = 22;
constexpr int kMenuImageWidth = 190;
// This width is kept free at the right of a row that opens a submenu, so the row's text does not
// run under the arrow drawn by the submenu images.
constexpr int kSubmenuArrowWidth = 14;  // the arrow at the right end of a row with a submenu

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

void LoadMenuImages(CListPopup& popup) {
  popup.SetItemImages(QStringLiteral("skins/menu_nr.png"), QStringLiteral("skins/menu_ov.png"),
                      QStringLiteral("skins/menusub_nr.png"), QStringLiteral("skins/menusub_ov.png"));
}

// A list is one pixel of border, then one row per item, then one more pixel of border. Unscaled,
// the 16 menu items give 1 + 16 × 22 + 1 = 354.
int ListHeight(const UiContext& ui, std::size_t items) {
  const float s = ui.scale;
  return Scaled(1.0, s) + static_cast<int>(items) * Scaled(kRowHeight, s) + Scaled(1.0, s);
}

}  // namespace

// ---- the menu ----

CComboPopup::CComboPopup(UiContext& ui, const LanguageTable& language)
    : CListPopup(ui, kAssignmentMenuKind, kAssignmentMenuWidth, QRect(0, 0, kMenuImageWidth, kRowHeight)) {
  LoadMenuImages(*this);
  const auto menu = AssignmentMenuItems();
  // Each popup item's value is its index in AssignmentMenuItems, and MenuItem maps it back. The
  // last argument marks rows that have a submenu, and DrawPopup reads it to pick the submenu
  // images and leave room for the arrow.
  for (std::size_t i = 0; i < menu.size(); ++i) {
    AddItem(ToQString(language.Entry(menu[i].entry)), static_cast<int>(i), false, menu[i].submenu != Submenu::kNone);
  }
}

// Height is static, so the page can place the menu before it creates it.
int CComboPopup::Height(const UiContext& ui) { return ListHeight(ui, AssignmentMenuItems().size()); }

const AssignmentMenuItem& CComboPopup::MenuItem(int index) const {
  const auto menu = AssignmentMenuItems();
  // The index is clamped into the list, so a negative value gives item 0 and a too-large one gives
  // the last item. This relies on the list not being empty.
  return menu[std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), menu.size() - 1)];
}

void CComboPopup::DrawPopup(QPainter& painter, const Rect&) {
  painter.setFont(font);
  const int inset = kPopupStyle.textInset;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PopupItem& item = items[i];
    const bool lit = static_cast<int>(i) == hoverIndex;
    // There are four backgrounds: submenu rows and plain rows, each with a lit and an unlit image.
    const SkinImage& background =
        item.subMenu ? (lit ? subHighlightImage : subNormalImage) : (lit ? highlightImage : normalImage);
    DrawImage(painter, background, item.rect, imageSource);
    painter.setPen(ToQColor(lit ? kPopupStyle.highlightText : kPopupStyle.normalText));
    // A long text stops short of the submenu arrow.
    const int right = inset + (item.subMenu ? Ui().Scaled(kSubmenuArrowWidth) : 0);
    DrawTextFlags(painter, item.rect.Inset(inset, 0, right, 0), item.text,
                  kDtCenter | kDtVCenter | kDtSingleLine | kDtWordEllipsis);
  }
}

bool CComboPopup::OnPopupMouseMove(int x, int y) {
  const bool changed = CListPopup::OnPopupMouseMove(x, y);
  // Leaving the menu (toward a submenu) reports nothing: the submenu stays.
  if (!changed || hoverIndex < 0) return changed;
  // The hovered row's value is a menu index. It leads to the item's submenu, and from the submenu
  // to the message that opens it.
  const AssignmentMenuItem& item = MenuItem(items[static_cast<std::size_t>(hoverIndex)].value);
  const unsigned message = item.submenu != Submenu::kNone ? TraitsOf(item.submenu).hoverMessage
                                                          : kPlainItemHoverMessage;
  // The row index goes with the message, and ShowSubmenu uses it to find the row's rectangle. The
  // owner value is the combo id the page passed to OpenPopup, and the page checks it against its
  // active combo.
  SendToOwner(message, ownerValue, hoverIndex);
  return changed;
}

bool CComboPopup::OnPopupLButtonUp(int x, int y) {
  // A release with no hovered row chooses nothing.
  if (hoverIndex < 0 || static_cast<std::size_t>(hoverIndex) >= items.size()) return false;
  const PopupItem& chosen = items[static_cast<std::size_t>(hoverIndex)];
  // A release outside the hovered row is left to the base list.
  if (!chosen.rect.Contains(x, y)) return CListPopup::OnPopupLButtonUp(x, y);
  const AssignmentMenuItem& item = MenuItem(chosen.value);
  if (item.submenu != Submenu::kNone) return false;  // its submenu opens on hover
  switch (item.dialog) {
    // Each dialog item sends only its item message and returns false without calling the base, so
    // no 1027 result is reported for it. The page then closes the menu and opens the dialog.
    case AssignmentDialog::kFireKey: SendToOwner(kFireKeyItemMessage, ownerValue, 0); return false;
    case AssignmentDialog::kMacroSelect: SendToOwner(kMacroItemMessage, ownerValue, 0); return false;
    case AssignmentDialog::kKeyCombination: SendToOwner(kKeyCombinationItemMessage, ownerValue, 0); return false;
    case AssignmentDialog::kNone: break;
  }
  // Direct items go to the base, which reports the result filled in by FillResult.
  return CListPopup::OnPopupLButtonUp(x, y);
}

void CComboPopup::FillResult(const PopupItem& item, PopupResult& out) {
  out.text = item.text;
  out.code = MenuItem(item.value).value;
  // The page stores a result only when codeCount is at least 3, which is the length of an
  // AssignmentValue.
  out.codeCount = 3;
}

// ---- the submenus ----

CAssignmentSubmenu::CAssignmentSubmenu(UiContext& ui, Submenu submenu, const LanguageTable& language)
    : CListPopup(ui, TraitsOf(submenu).popupKind, TraitsOf(submenu).itemWidth,
                 QRect(TraitsOf(submenu).imageLeft, 0, TraitsOf(submenu).imageWidth, kRowHeight)),
      submenu_(submenu),
      language_(language) {
  // The menu keeps the keyboard while a submenu shows beside it, so that a click elsewhere closes both.
  setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
  // Together with the flag above, this lets the submenu show without taking activation from the
  // menu.
  setAttribute(Qt::WA_ShowWithoutActivating);
  LoadMenuImages(*this);
  const auto list = SubmenuItems(submenu);
  // As in the menu, the value is the item's index in SubmenuItems. FillResult uses it to find the
  // stored name and value.
  for (std::size_t i = 0; i < list.size(); ++i) AddItem(ToQString(SubmenuItemText(list[i], language)), static_cast<int>(i));
}

QSize CAssignmentSubmenu::SizeOf(const UiContext& ui, Submenu submenu) {
  // The extra design pixel matches the menu, which the page opens kAssignmentMenuWidth + 1 wide.
  return {ui.Scaled(TraitsOf(submenu).itemWidth + 1), ListHeight(ui, SubmenuItems(submenu).size())};
}

void CAssignmentSubmenu::FillResult(const PopupItem& item, PopupResult& out) {
  const auto list = SubmenuItems(submenu_);
  const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(std::max(item.value, 0)), list.size() - 1);
  // The stored name can differ from the shown text: a DPI lock item stores entry 36, "-" and its
  // text.
  out.text = ToQString(SubmenuItemName(submenu_, list[index], language_));
  out.code = list[index].value;
  out.codeCount = 3;
}

// The caller takes ownership of the new popup. kNone, or any value not listed, gives null.
CAssignmentSubmenu* MakeSubmenu(UiContext& ui, Submenu submenu, const LanguageTable& language) {
  switch (submenu) {
    case Submenu::kDpi: return new CDPIPopup(ui, language);
    case Submenu::kMultimedia: return new CMultimediaPopup(ui, language);
    case Submenu::kOffice: return new COfficePopup(ui, language);
    case Submenu::kWindowManagement: return new CWindowsManagePopup(ui, language);
    case Submenu::kDpiLock: return new CDPILockPopup(ui, language);
    case Submenu::kNone: break;
  }
  return nullptr;
}

}  // namespace pelrin::app
