// The button assignments of the main window.
#include "app/assignment/assignment_page.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/assignment/assignment_dialogs.h"
#include "app/assignment/assignment_menu.h"
#include "app/main_window/main_ids.h"
#include "app/main_window/main_window.h"
#include "device/session/program_session.h"
#include "settings/language_file.h"
#include "ui/attention_dlg.h"
#include "ui/buttons.h"
#include "ui/ui_scale.h"

namespace pelrin::app {
namespace {

// This short delay lets the menu close before the left-button warning opens as a modal box.
constexpr int kWarningDelayMs = 100;
constexpr int kMacroNamePrefixEntry = 190;
constexpr int kDisabledEntry = 34;

QRect UsableArea(const QWidget& widget) {
  // With no screen known, the code falls back to the primary screen, and then to a fixed 1920 ×
  // 1080 area.
  const QScreen* screen = widget.screen() != nullptr ? widget.screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

}  // namespace

// Slot 0 is the menu, so each submenu takes slot i + 1 by its place in AllSubmenus. kNone gives
// -1.
int SubmenuPopupSlot(Submenu submenu) {
  const auto all = AllSubmenus();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].submenu == submenu) return static_cast<int>(i) + 1;
  }
  return -1;
}

AssignmentPage::AssignmentPage(CPelrinDlg& window, ProgramSession& program, SessionDriver& driver)
    : window_(window), program_(program), driver_(driver) {
  window_.OnMessage(kAssignmentResultMessage, [this](WPARAM combo, LPARAM code) -> LRESULT {
    if (code == kNotifyClicked) OpenMenu(static_cast<unsigned>(combo));
    return 0;
  });
  // One handler serves the menu result and every submenu's result. WPARAM is the combo id the
  // popup was opened with, and LPARAM points to its PopupResult.
  auto onChoice = [this](WPARAM combo, LPARAM result) -> LRESULT {
    // A choice without a record (a press the menu reports) stores nothing.
    if (result == 0) return 0;
    const auto* chosen = reinterpret_cast<const PopupResult*>(result);
    if (chosen->codeCount >= 3) StoreChoice(static_cast<unsigned>(combo), chosen->text, chosen->code);
    CloseMenus();
    return 0;
  };
  window_.OnMessage(kMenuResultMessage, onChoice);
  window_.OnMessage(kMenuClosedMessage, [this](WPARAM combo, LPARAM) -> LRESULT {
    // A menu that is replaced reports its loss after the new one took over; only the open menu's own counts.
    CComboPopup* menu = Menu();
    if (menu == nullptr || combo != activeCombo_ || menu->isActiveWindow() || dialogPending_) return 0;
    CloseMenus();
    return 0;
  });
  // When the pointer moves to a plain item, any shown submenu closes.
  window_.OnMessage(kPlainItemHoverMessage, [this](WPARAM, LPARAM) -> LRESULT {
    CloseSubmenus();
    return 0;
  });
  for (const SubmenuTraits& traits : AllSubmenus()) {
    const Submenu which = traits.submenu;
    window_.OnMessage(traits.hoverMessage, [this, which](WPARAM combo, LPARAM item) -> LRESULT {
      // A hover from a menu opened for another combo is ignored.
      if (combo == activeCombo_) ShowSubmenu(which, static_cast<int>(item));
      return 0;
    });
    window_.OnMessage(traits.resultMessage, onChoice);
    window_.OnMessage(traits.closeMessage, [this, which](WPARAM, LPARAM) -> LRESULT {
      // Only the shown submenu's own focus loss closes it, so a replaced submenu's late loss
      // leaves the new one open.
      if (shownSubmenu_ == which) CloseSubmenus();
      return 0;
    });
  }
  // Each dialog item message is paired with the message that opens its dialog and with the dialog
  // kind.
  const std::pair<unsigned, std::pair<unsigned, AssignmentDialog>> dialogItems[] = {
      {kFireKeyItemMessage, {kOpenFireKeyMessage, AssignmentDialog::kFireKey}},
      {kMacroItemMessage, {kOpenMacroSelectMessage, AssignmentDialog::kMacroSelect}},
      {kKeyCombinationItemMessage, {kOpenKeyCombinationMessage, AssignmentDialog::kKeyCombination}},
  };
  for (const auto& [itemMessage, opening] : dialogItems) {
    const unsigned openMessage = opening.first;
    const AssignmentDialog dialog = opening.second;
    // The menu goes first; the dialog opens from the event loop once it is gone.
    window_.OnMessage(itemMessage, [this, openMessage](WPARAM combo, LPARAM) -> LRESULT {
      if (!SlotOfCombo(static_cast<unsigned>(combo))) return 0;
      activeCombo_ = static_cast<unsigned>(combo);
      // The pending flag is set before CloseMenus, so the combo stays pressed. The posted message
      // lets the popups finish closing before the modal dialog runs its own loop.
      dialogPending_ = true;
      CloseMenus();
      window_.PostMessage(openMessage, combo, 0);
      return 0;
    });
    window_.OnMessage(openMessage, [this, dialog](WPARAM combo, LPARAM) -> LRESULT {
      activeCombo_ = static_cast<unsigned>(combo);
      OpenDialog(dialog);
      return 0;
    });
  }
  // Dialog results carry no combo, so the choice is stored for activeCombo_, which OpenDialog
  // keeps set while the dialog is up.
  auto onDialogChoice = [this](WPARAM, LPARAM result) -> LRESULT {
    const auto* chosen = reinterpret_cast<const PopupResult*>(result);
    if (chosen != nullptr && chosen->codeCount >= 3) StoreChoice(activeCombo_, chosen->text, chosen->code);
    return 0;
  };
  window_.OnMessage(kFireKeyResultMessage, onDialogChoice);
  window_.OnMessage(kKeyCombinationResultMessage, onDialogChoice);
  // The macro dialog's result is read from the window context's selection, not from the message.
  window_.OnMessage(kMacroSelectResultMessage, [this](WPARAM, LPARAM) -> LRESULT {
    OnMacroChosen();
    return 0;
  });
  window_.OnTimerFired(kAssignmentWarningTimer, [this] {
    // The timer is killed first, so it fires only once for each stored choice the rule refused.
    window_.KillTimer(kAssignmentWarningTimer);
    ShowNotice(kAssignmentWarningEntry);
  });
}

QString AssignmentPage::Text(int entry) const {
  return QString::fromStdU16String(program_.model().language->Entry(entry));
}

CComboPopup* AssignmentPage::Menu() const {
  // This is null when slot 0 is empty or holds another kind of popup.
  return dynamic_cast<CComboPopup*>(window_.Popup(kAssignmentMenuPopupSlot));
}

CAssignmentSubmenu* AssignmentPage::OpenSubmenu() const {
  if (shownSubmenu_ == Submenu::kNone) return nullptr;
  return dynamic_cast<CAssignmentSubmenu*>(window_.Popup(SubmenuPopupSlot(shownSubmenu_)));
}

// ---- the menu ----

void AssignmentPage::OpenMenu(unsigned comboId) {
  if (!SlotOfCombo(comboId)) return;
  auto* combo = window_.Control<CComboButton>(comboId);
  if (combo == nullptr) return;
  // The order matters. CloseMenus, with the flag cleared, releases the previous combo and sets
  // activeCombo_ to 0. Only after that may the new combo become active, or it would be released at
  // once.
  dialogPending_ = false;
  CloseMenus();
  activeCombo_ = comboId;
  // The combo keeps its pressed look while its menu is open.
  combo->holdHover = true;
  window_.InvalidateRect(combo->rect);

  const float s = window_.Ui().scale;
  const QRect area = UsableArea(window_);
  const int height = CComboPopup::Height(window_.Ui());
  // The screen y of the client top lets PlaceAssignmentMenu bring the screen bottom into client
  // coordinates.
  const MenuPlacement place = PlaceAssignmentMenu(combo->rect.left, combo->rect.bottom, window_.mapToGlobal(QPoint(0, 0)).y(),
                                                  area.y() + area.height(), height, s);
  // The menu reports its choice with 1027 and its loss with 1029, both carrying comboId.
  window_.OpenPopup(kAssignmentMenuPopupSlot, new CComboPopup(window_.Ui(), *program_.model().language),
                    {place.left, place.top, place.left + Scaled(kAssignmentMenuWidth + 1, s), place.top + height},
                    kMenuResultMessage, comboId, kMenuClosedMessage);
}

void AssignmentPage::ShowSubmenu(Submenu submenu, int itemIndex) {
  CComboPopup* menu = Menu();
  if (menu == nullptr || itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= menu->Items().size()) return;
  // If the same submenu is already open, it is kept rather than rebuilt.
  if (shownSubmenu_ == submenu && OpenSubmenu() != nullptr) return;
  CloseSubmenus();
  // Beside the item, its first row level with the item; moved up or to the other side to stay on the screen.
  const QSize size = CAssignmentSubmenu::SizeOf(window_.Ui(), submenu);
  const QRect area = UsableArea(*menu);
  const Rect& item = menu->Items()[static_cast<std::size_t>(itemIndex)].rect;
  // The list's one-pixel top border is taken off, so the submenu's first row lines up with the
  // hovered row.
  QPoint at(menu->x() + menu->width(), menu->y() + item.top - window_.Ui().Scaled(1));
  // A submenu that would pass the bottom of the usable area is raised so that its bottom touches
  // that edge.
  if (at.y() + size.height() > area.y() + area.height()) at.setY(area.y() + area.height() - size.height());
  // A submenu that would pass the right edge is moved to the left of the menu.
  if (at.x() + size.width() > area.x() + area.width()) at.setX(menu->x() - size.width());
  // OpenPopup takes client coordinates, so the screen point is mapped back.
  const QPoint client = window_.mapFromGlobal(at);
  shownSubmenu_ = submenu;
  window_.OpenPopup(SubmenuPopupSlot(submenu), MakeSubmenu(window_.Ui(), submenu, *program_.model().language),
                    {client.x(), client.y(), client.x() + size.width(), client.y() + size.height()},
                    TraitsOf(submenu).resultMessage, activeCombo_, TraitsOf(submenu).closeMessage);
}

void AssignmentPage::CloseSubmenus() {
  // Every submenu slot is closed, not only the shown one, so none is left behind.
  for (const SubmenuTraits& traits : AllSubmenus()) window_.ClosePopup(SubmenuPopupSlot(traits.submenu));
  shownSubmenu_ = Submenu::kNone;
}

void AssignmentPage::CloseMenus() {
  CloseSubmenus();
  window_.ClosePopup(kAssignmentMenuPopupSlot);
  // While a dialog is to come, the combo keeps its pressed look and stays the active combo.
  if (!dialogPending_) ReleaseCombo();
}

void AssignmentPage::ReleaseCombo() {
  if (auto* combo = window_.Control<CComboButton>(activeCombo_)) {
    combo->holdHover = false;
    window_.InvalidateRect(combo->rect);
  }
  activeCombo_ = 0;
}

// ---- storing ----

bool AssignmentPage::StoreChoice(unsigned comboId, const QString& name, const AssignmentValue& value,
                                 const MacroKey* macro) {
  const std::optional<std::size_t> slot = SlotOfCombo(comboId);
  // A combo that stands for no slot stores nothing and returns false.
  if (!slot) return false;
  ProfileRecord& record = program_.model().CurrentRecord();
  StoreAssignment(record, *slot, name.toStdU16String(), value, macro);
  const bool kept = ApplyLeftButtonRule(record, *slot, *program_.model().language);
  if (auto* combo = window_.Control<CComboButton>(comboId)) {
    // The text is read back from the record, so the combo shows what was stored. After the rule
    // refuses a choice, that is entry 20 rather than the chosen name.
    combo->SetComboText(QString::fromStdU16String(record.keyAssignments[*slot].name));
    window_.InvalidateRect(combo->rect);
  }
  if (kept) {
    // Only a kept choice asks the driver to send the changed keys.
    driver_.RequestSync(kKeysChanged);
  } else {
    // Nothing is sent: the profile is as the mouse has it. The warning follows once the menu is gone.
    window_.SetTimer(kAssignmentWarningTimer, kWarningDelayMs);
  }
  return kept;
}

void AssignmentPage::OnMacroChosen() {
  const MacroItem& item = program_.library().Item(window_.Context().selection);
  // A selection that is not a macro stores "disabled" (entry 34, value 00 00 00).
  if (!item.IsMacro()) {
    StoreChoice(activeCombo_, Text(kDisabledEntry), kDisabledValue);
    return;
  }
  // The macro is copied locally, and StoreChoice copies it into the slot.
  const MacroKey macro = *item.macro;
  if (!StoreChoice(activeCombo_, Text(kMacroNamePrefixEntry) + QString::fromStdU16String(item.name), kMacroValue,
                   &macro)) {
    // If the rule put the left button back, the macro is not bound, so no length notice is shown.
    return;
  }
  // The mouse plays only the first events of a long macro: the user hears of it once, when binding it.
  const std::u16string notice = MacroTooLongNotice(macro, LanguageIsChinese(*program_.model().language));
  if (notice.empty()) return;
  auto* box = new CAttentionDlg(window_.Ui(), Text(kAttentionTitleEntry), QString::fromStdU16String(notice), &window_);
  // The box deletes itself when it ends. macroNotice_ is a QPointer, so it then reads null.
  box->SetDeleteOnEnd(true);
  box->ShowModeless();
  macroNotice_ = box;
}

// ---- dialogs ----

void AssignmentPage::OpenDialog(AssignmentDialog dialog) {
  // With no valid slot, no dialog opens and only the pending flag is cleared.
  if (!SlotOfCombo(activeCombo_)) {
    dialogPending_ = false;
    return;
  }
  dialogPending_ = true;
  // Handlers that run during the modal loop can change activeCombo_. It is saved here and restored
  // after the dialog, so ReleaseCombo frees the combo that opened the dialog.
  const unsigned combo = activeCombo_;
  LanguageText text = [this](int entry) { return Text(entry); };
  switch (dialog) {
    case AssignmentDialog::kFireKey: {
      CFireKeyDlg box(window_.Ui(), program_.language(), &window_);
      box.DoModal();
      break;
    }
    case AssignmentDialog::kMacroSelect: {
      CMacroSelectDlg box(window_.Ui(), program_.library(), window_.Context().selection, text, &window_);
      box.DoModal();
      break;
    }
    case AssignmentDialog::kKeyCombination: {
      CShortcutDlg box(window_.Context(), program_.language(), &window_);
      box.DoModal();
      break;
    }
    case AssignmentDialog::kNone: break;
  }
  // The flag is cleared before the release. From here on, menu losses and CloseMenus act normally
  // again.
  dialogPending_ = false;
  activeCombo_ = combo;
  ReleaseCombo();
}

void AssignmentPage::ShowNotice(int entry) {
  // The notice is modal and blocks until the user closes it.
  CAttentionDlg box(window_.Ui(), Text(kAttentionTitleEntry), Text(entry), &window_);
  box.DoModal();
}

}  // namespace pelrin::app
