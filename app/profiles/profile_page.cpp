// The profiles of the main window.
#include "app/profiles/profile_page.h"

#include <QDir>
#include <QFileDialog>

#include "app/main_window/main_ids.h"
#include "app/main_window/main_window.h"
#include "app/profiles/profile_dialogs.h"
#include "app/profiles/profile_popups.h"
#include "settings/config_lock.h"
#include "settings/text.h"
#include "ui/attention_dlg.h"
#include "ui/ui_scale.h"

namespace pelrin::app {
namespace {

constexpr int kProfileListHeaderEntry = 10;
constexpr int kAddRowEntry = 200;
constexpr int kAddCaptionEntry = 141;
constexpr int kImportCaptionEntry = 142;
constexpr int kExportCaptionEntry = 143;
constexpr int kRenameCaptionEntry = 144;
constexpr int kAllSlotsUsedEntry = 145;
constexpr int kEmptyNameEntry = 147;
constexpr int kCurrentSlotEntry = 152;
constexpr int kOkEntry = 4;
constexpr int kProfileListRise = 201;        // the list's top sits this far above the button's bottom
constexpr int kSlotMenuBesideList = 225;     // the slot menu's left edge from the list's left edge
constexpr int kDeferredActionMs = 100;
// The empty-name notice carries this title in every language.
constexpr const char16_t* kEmptyNameTitle = u"警告!";

}  // namespace

ProfilePage::ProfilePage(CPelrinDlg& window, ProgramSession& program, SessionDriver& driver)
    : window_(window), program_(program), driver_(driver) {
  // chooseFile is a replaceable function member; by default it opens the file dialog, and Export
  // and Import take their paths only through it.
  chooseFile = [this](bool save, const QString& caption) { return ChooseFileWithDialog(save, caption); };

  window_.OnMessage(kProfileListButton, [this](WPARAM, LPARAM code) -> LRESULT {
    if (code == kNotifyHoverMove) {
      // Remembered on every hover move and cleared when the pointer leaves, so a click still
      // counts as closing the list when the list closed between the hover and the click.
      listOpenWhenEntered_ = ProfileListOpen();
    } else if (code == kNotifyLeft) {
      listOpenWhenEntered_ = false;
    } else if (code == kNotifyClicked) {
      // A second click closes the list: it was open when the pointer came over the button.
      if (listOpenWhenEntered_ || ProfileListOpen()) {
        window_.ClosePopup(kProfileListPopupSlot);
        listOpenWhenEntered_ = false;
      } else {
        OpenProfileList();
      }
    }
    return 0;
  });
  for (int slot = 0; slot < kProfileCount; ++slot) {
    // One handler per slot tab: a click selects the slot, and a right click opens its menu at the
    // tab's top-right corner.
    window_.OnMessage(kFirstProfileTab + static_cast<unsigned>(slot), [this, slot](WPARAM, LPARAM code) -> LRESULT {
      if (code == kNotifyClicked) {
        Select(slot);
      } else if (code == kNotifyRightClicked) {
        if (CControlBase* tab = window_.GetControl(kFirstProfileTab + static_cast<unsigned>(slot))) {
          OpenSlotMenu(slot, tab->rect.right, tab->rect.top);
        }
      }
      return 0;
    });
  }
  // Wraps a button action so that only the clicked notification runs it; other notifications are
  // ignored.
  auto onClick = [this](unsigned id, std::function<void()> action) {
    window_.OnMessage(id, [action = std::move(action)](WPARAM, LPARAM code) -> LRESULT {
      if (code == kNotifyClicked) action();
      return 0;
    });
  };
  onClick(kAddProfileButton, [this] { Add(); });
  // The current slot is read at click time, not when the handler is registered.
  onClick(kRenameProfileButton, [this] { Rename(program_.model().CurrentProfileSlot()); });
  onClick(kExportProfileButton, [this] { Export(program_.model().CurrentProfileSlot()); });
  onClick(kImportProfileButton, [this] { Import(program_.model().CurrentProfileSlot()); });

  window_.OnMessage(kProfileListResultMessage, [this](WPARAM, LPARAM result) -> LRESULT {
    if (result != 0) {
      // The LPARAM carries a pointer to the popup's result, or 0 when nothing was chosen; it is
      // read only within this handler.
      const ProfileListChoice choice = ProfileListChoiceOf(*reinterpret_cast<const PopupResult*>(result));
      OnProfileListChoice(choice.row, choice.rightClick);
    }
    return 0;
  });
  window_.OnMessage(kSlotMenuResultMessage, [this](WPARAM, LPARAM result) -> LRESULT {
    const auto* chosen = reinterpret_cast<const PopupResult*>(result);
    // Only the first code is used, and a result with no codes is ignored.
    if (chosen != nullptr && chosen->codeCount > 0) OnSlotMenuChoice(chosen->code[0]);
    return 0;
  });
  window_.OnMessage(kProfileListClosedMessage, [this](WPARAM, LPARAM) -> LRESULT {
    // The slot menu opened from the list takes the activation; the list goes, the menu stays.
    window_.ClosePopup(kProfileListPopupSlot);
    return 0;
  });
  window_.OnMessage(kSlotMenuClosedMessage, [this](WPARAM, LPARAM) -> LRESULT {
    window_.ClosePopup(kSlotMenuPopupSlot);
    return 0;
  });
  window_.OnTimerFired(kProfileActionTimer, [this] {
    // Killed first so the timer fires once; the pending action is cleared before it runs, so a new
    // one scheduled while this action's modal dialog is open is not wiped.
    window_.KillTimer(kProfileActionTimer);
    if (!pendingAction_) return;
    const ProfileAction action = *pendingAction_;
    pendingAction_.reset();
    RunAction(action, pendingSlot_);
  });
}

QString ProfilePage::Text(int entry) const { return QString::fromStdU16String(program_.model().language->Entry(entry)); }

void ProfilePage::ShowAttention(const QString& title, const QString& text) {
  CAttentionDlg box(window_.Ui(), title, text, &window_);
  box.DoModal();
}

void ProfilePage::AfterListChange() {
  SettingsModel& model = program_.model();
  // The model's current slot is written back into the app settings before the pages reload and the
  // save runs.
  model.appSettings.SetCurrentProfile(model.currentSlot);
  window_.LoadPageSettings();
  // Written by the window's save, under the lock and off the event loop. The change stands in memory and
  // is saved again until it goes through; the user hears that this one failed.
  window_.SaveThen([this](const Status& saved) { window_.ReportSaveFailure(saved); });
}

// ---- the operations ----

void ProfilePage::Select(int slot) {
  if (!IsValidSlot(slot)) return;
  // The model switches before the reload and the sync, so both see the new profile.
  SelectProfile(program_.model(), slot);
  window_.LoadPageSettings();
  // The pass sends only the groups whose images differ from what the mouse holds.
  driver_.RequestSync(kProfileSwitchFlags);
}

void ProfilePage::Add() {
  SettingsModel& model = program_.model();
  // Checked before the dialog opens, so no name is asked for when no slot can take it; AddProfile
  // checks again and changes nothing if no slot is free.
  if (!NextFreeSlot(model.appSettings)) {
    ShowAttention(Text(kAttentionTitleEntry), Text(kAllSlotsUsedEntry));
    return;
  }
  // The empty-name notice runs inside the dialog's OK, and the dialog then stays open.
  CAddProfileDlg dialog(
      window_.Ui(), Text(kAddCaptionEntry), QString(), Text(kOkEntry),
      [this] { ShowAttention(QString::fromStdU16String(kEmptyNameTitle), Text(kEmptyNameEntry)); }, &window_);
  // Closing or cancelling leaves the list as it was.
  if (dialog.DoModal() != kIdOk) return;
  if (!AddProfile(model, dialog.Name())) return;
  AfterListChange();
}

void ProfilePage::Rename(int slot) {
  if (!IsValidSlot(slot)) return;
  ProfileRecord& record = program_.model().profiles[static_cast<std::size_t>(slot)];
  CEditProfileDlg dialog(
      window_.Ui(), Text(kRenameCaptionEntry), QString::fromStdU16String(record.Value(kProfileName)), Text(kOkEntry),
      [this] { ShowAttention(QString::fromStdU16String(kEmptyNameTitle), Text(kEmptyNameEntry)); }, &window_);
  if (dialog.DoModal() != kIdOk) return;
  // Renamed in memory only; AfterListChange reloads the pages and saves.
  record.SetValue(kProfileName, dialog.Name());
  AfterListChange();
}

void ProfilePage::Delete(int slot) {
  // Deleting the current profile only shows a notice; a slot outside the shown list changes
  // nothing and shows nothing.
  switch (DeleteProfile(program_.model(), slot)) {
    case DeleteOutcome::kCurrentSlot:
      ShowAttention(Text(kAttentionTitleEntry), Text(kCurrentSlotEntry));
      return;
    case DeleteOutcome::kNotShown:
      return;
    case DeleteOutcome::kDeleted:
      AfterListChange();
      return;
  }
}

void ProfilePage::Export(int slot) {
  if (!IsValidSlot(slot)) return;
  // This is the saving chooser; an empty path means the dialog was cancelled. The file is written
  // by this call, not on the file worker.
  const QString path = chooseFile(true, Text(kExportCaptionEntry));
  if (path.isEmpty()) return;
  if (const Status written = ExportProfile(program_.model(), slot, path.toStdU16String()); !written) {
    ShowAttention(Text(kAttentionTitleEntry),
                  QStringLiteral("The profile could not be written to %1.").arg(QDir::toNativeSeparators(path)));
  }
}

void ProfilePage::Import(int slot) {
  if (!IsValidSlot(slot)) return;
  const QString path = chooseFile(false, Text(kImportCaptionEntry));
  if (path.isEmpty()) return;
  // Read and written on the window's file worker, which waits for the lock there.
  window_.ImportProfileFile(slot, path.toStdU16String(), [this, path](const Result<ImportedProfile>& imported) {
    // The callback captures this page, so the page must outlive the pending import; on failure,
    // nothing was changed.
    if (!imported) {
      const Status& failure = imported.status();
      // A write failure shows its full message; a read failure shows the parse error and, when it
      // is known, its line.
      const bool readFailed = !failure.IsWriteFailure();
      QString why = QString::fromStdString(readFailed ? failure.error : failure.Message());
      if (readFailed && failure.line > 0) why += QStringLiteral(" (line %1)").arg(failure.line);
      ShowAttention(Text(kAttentionTitleEntry),
                    QStringLiteral("%1 was not imported: %2. Nothing was changed.").arg(QFileInfo(path).fileName(), why));
      return;
    }
    // Imported into the current profile, the settings reach the mouse at once (the window did that).
    if (!imported->otherSaves) {
      ShowAttention(Text(kAttentionTitleEntry), QString::fromStdString(imported->otherSaves.Message()));
    }
  });
}

void ProfilePage::RunAction(ProfileAction action, int slot) {
  // Menu and list actions land here after the deferral; the add actions ignore the slot, which is
  // -1 for them.
  switch (action) {
    case ProfileAction::kImport: Import(slot); break;
    case ProfileAction::kExport: Export(slot); break;
    case ProfileAction::kRename: Rename(slot); break;
    case ProfileAction::kDelete: Delete(slot); break;
    case ProfileAction::kAdd: Add(); break;
    case ProfileAction::kAllSlotsUsed: ShowAttention(Text(kAttentionTitleEntry), Text(kAllSlotsUsedEntry)); break;
  }
}

void ProfilePage::ScheduleAction(ProfileAction action, int slot) {
  // A second schedule before the timer fires replaces the first. Both popups close now and the
  // action runs 100 ms later, so any dialog it opens starts after the popups are gone, outside
  // their result handling.
  pendingAction_ = action;
  pendingSlot_ = slot;
  window_.ClosePopup(kSlotMenuPopupSlot);
  window_.ClosePopup(kProfileListPopupSlot);
  window_.SetTimer(kProfileActionTimer, kDeferredActionMs);
}

// ---- the popups ----

void ProfilePage::OpenProfileList() {
  const CControlBase* button = window_.GetControl(kProfileListButton);
  if (button == nullptr) return;
  const SettingsModel& model = program_.model();
  const std::vector<int> shown = model.appSettings.ShownSlots();
  std::array<QString, 5> names;
  int currentRow = 0;
  // Holds up to five names; currentRow stays 0 when the current slot is not among the shown ones.
  // With shown {3, 0, 1} and slot 0 current, currentRow is 3.
  for (std::size_t p = 0; p < shown.size() && p < names.size(); ++p) {
    names[p] = QString::fromStdU16String(model.profiles[static_cast<std::size_t>(shown[p])].Value(kProfileName));
    if (shown[p] == model.CurrentProfileSlot()) currentRow = static_cast<int>(p) + kProfileListFirstSlotRow;
  }
  auto* list = new CComboProfilePopup(window_.Ui(), Text(kProfileListHeaderEntry), names, static_cast<int>(shown.size()), currentRow,
                                      Text(kAddRowEntry));
  const int left = button->rect.left;
  // The width is the popup's design width plus one, scaled; the height comes from the popup's own
  // Height for this UI.
  const int top = button->rect.bottom - window_.Ui().Scaled(kProfileListRise);
  // Its result and close messages come back to the handlers registered in the constructor.
  window_.OpenPopup(kProfileListPopupSlot, list,
                    {left, top, left + window_.Ui().Scaled(CComboProfilePopup::kWidth + 1), top + CComboProfilePopup::Height(window_.Ui())},
                    kProfileListResultMessage, kProfileListButton, kProfileListClosedMessage);
}

bool ProfilePage::ProfileListOpen() const { return window_.Popup(kProfileListPopupSlot) != nullptr; }
bool ProfilePage::SlotMenuOpen() const { return window_.Popup(kSlotMenuPopupSlot) != nullptr; }

void ProfilePage::OpenSlotMenu(int slot, int clientLeft, int clientTop) {
  // Remembered because the menu's result carries only the action code, not the slot.
  menuSlot_ = slot;
  auto* menu = new CProfileRKeyPopup(window_.Ui(), [this](int entry) { return Text(entry); });
  window_.OpenPopup(kSlotMenuPopupSlot, menu,
                    {clientLeft, clientTop, clientLeft + window_.Ui().Scaled(CProfileRKeyPopup::kWidth + 1),
                     clientTop + CProfileRKeyPopup::Height(window_.Ui())},
                    kSlotMenuResultMessage, static_cast<WPARAM>(slot), kSlotMenuClosedMessage);
}

void ProfilePage::OnProfileListChoice(int row, bool rightClick) {
  if (row == kProfileListAddRow) {
    // Only a left click on the add row acts; it schedules Add or the all-slots notice, with no
    // slot.
    if (!rightClick) ScheduleAction(AddRowAction(program_.model().appSettings), -1);
    return;
  }
  const std::optional<int> slot = SlotOfListRow(program_.model().appSettings, row);
  if (!slot) return;
  // A right click keeps the list open and puts the slot menu beside it, level with that row's top.
  if (rightClick) {
    const CControlBase* button = window_.GetControl(kProfileListButton);
    auto* list = dynamic_cast<CComboProfilePopup*>(window_.Popup(kProfileListPopupSlot));
    if (button == nullptr || list == nullptr) return;
    const int listTop = button->rect.bottom - window_.Ui().Scaled(kProfileListRise);
    OpenSlotMenu(*slot, button->rect.left + window_.Ui().Scaled(kSlotMenuBesideList), listTop + list->RowTop(row));
    return;
  }
  // A left click on a slot row selects at once, without the deferral.
  window_.ClosePopup(kProfileListPopupSlot);
  Select(*slot);
}

void ProfilePage::OnSlotMenuChoice(int action) {
  // Only import, export, rename and delete come from this menu; other codes are ignored.
  if (action < static_cast<int>(ProfileAction::kImport) || action > static_cast<int>(ProfileAction::kDelete)) return;
  ScheduleAction(static_cast<ProfileAction>(action), menuSlot_);
}

QString ProfilePage::ChooseFileWithDialog(bool save, const QString& caption) {
  // Starts in the current directory and lists only .psf files.
  QFileDialog dialog(&window_, caption, QDir::currentPath(), QStringLiteral("psf file(*.psf)"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving allows a new file name, while opening requires an existing file; the suffix is added
  // when none is typed.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("psf"));
  dialog.selectFile(QStringLiteral(".psf"));
  // Cancel or an empty selection returns an empty string, which the callers take as cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace pelrin::app
