// The profiles of the main window: the profile list and its slot menu, the slot tabs, and selecting,
// adding, renaming, deleting, exporting and importing profiles.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "app/profiles/profile_logic.h"
#include "ui/window_types.h"

namespace pelrin {
class ProgramSession;
class SessionDriver;
}  // namespace pelrin

namespace pelrin::app {

class CPelrinDlg;

class ProfilePage {
 public:
  // Maps the profile controls' handlers, the popups' messages and the deferred action timer on `window`.
  ProfilePage(CPelrinDlg& window, ProgramSession& program, SessionDriver& driver);

  // The operations, for the current slot or the slot a menu was opened for.
  void Select(int slot);
  void Add();
  void Rename(int slot);
  void Delete(int slot);
  void Export(int slot);
  void Import(int slot);
  void RunAction(ProfileAction action, int slot);
  // Runs `action` 100 ms from now, so that the popups are gone before a dialog opens.
  void ScheduleAction(ProfileAction action, int slot);

  void OpenProfileList();
  bool ProfileListOpen() const;
  // Opens the slot menu for `slot` with its top-left at `clientTopLeft` of the window.
  void OpenSlotMenu(int slot, int clientLeft, int clientTop);
  bool SlotMenuOpen() const;

  // Asks for a profile file to write (`save`) or read; an empty answer cancels. The program uses Qt's
  // file dialogs; tests answer themselves.
  std::function<QString(bool save, const QString& caption)> chooseFile;

 private:
  QString Text(int entry) const;
  void ShowAttention(const QString& title, const QString& text);
  void AfterListChange();
  void OnProfileListChoice(int row, bool rightClick);
  void OnSlotMenuChoice(int action);
  QString ChooseFileWithDialog(bool save, const QString& caption);

  CPelrinDlg& window_;
  ProgramSession& program_;
  SessionDriver& driver_;
  std::optional<ProfileAction> pendingAction_;
  int pendingSlot_ = 0;
  int menuSlot_ = 0;
  bool listOpenWhenEntered_ = false;
};

}  // namespace pelrin::app
