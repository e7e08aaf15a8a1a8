// The macro manager: the library's tree, the selected macro's actions, its play-back mode, recording
// from the keyboard, the insert menu, the tree's context menu and the macro files.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include "app/program/app_context.h"
#include "app/macro_manager/macro_popups.h"
#include "app/macro_manager/macro_tree_model.h"
#include "app/program/own_texts.h"
#include "macros/library_operations.h"
#include "macros/macro_library.h"
#include "macros/macro_recorder.h"
#include "settings/language.h"
#include "settings/profile_record.h"
#include "ui/dlg_base.h"
#include "ui/list_controls.h"
#include "ui/selections.h"

class QLineEdit;

namespace pelrin {
class CCheckButton;
class CVScrollBar;
class ProgramSession;
class SessionDriver;
}  // namespace pelrin

namespace pelrin::app {

class KeyHookBridge;
class CPelrinDlg;

// What the manager works on; everything outlives the window.
struct MacroManagerSetup {
  MacroLibrary* library = nullptr;
  AppContext* context = nullptr;                // the tree selection the macro windows share, the hook factory
  const ProfileRecord* currentProfile = nullptr;  // its buttons keep their macros from being deleted
  std::filesystem::path libraryFile;            // read when the window opens; written, where the library
                                                // differs from it, when the window closes and when recording stops
  const LanguageTable* language = nullptr;
  // The library file did not load whole: the library holds only what could be read. Edits then replace the
  // file only when the user says so at closing, and the damaged file is kept as "<file>.bad" first.
  bool libraryDamaged = false;
  // The window's save, which writes the library on its file worker, under the lock however long that takes,
  // and tries again until it goes through; `replacesDamaged`: the user agreed to replace the damaged file,
  // which is kept as ".bad" first. Given, the manager reads and writes no file itself: the event loop never
  // waits on the lock or on a big library. Empty: the manager writes the file itself, without waiting for
  // the lock; a failure is shown and the edits stay in memory.
  std::function<void(bool replacesDamaged)> saveLater = {};
  // The window's busy job (CPelrinDlg::RunBusyJob): imports and exports of library files run on its file
  // worker, on a copy of the library, while the manager takes no input. Empty: they run here.
  std::function<bool(std::function<std::function<void()>()>)> runBusy = {};
};

// One file dialog of the macro files: save or open, its title, its filter ("mkf file(*.mkf)"), the
// extension added to a name without one, and the name it offers.
struct MacroFileRequest {
  bool save = false;
  QString title;
  QString filter;
  QString defaultSuffix;
  QString initialName;
};

class CMacroManagerDlg : public CDlgBase {
 public:
  static constexpr int kWidth = 528;
  static constexpr int kHeight = 365;

  static constexpr unsigned kCloseButton = 2004;
  static constexpr unsigned kHiddenImportButton = 2010;
  static constexpr unsigned kHiddenExportButton = 2011;
  static constexpr unsigned kNewMacroButton = 2012;
  static constexpr unsigned kDeleteItemButton = 2013;
  static constexpr unsigned kTreeList = 2015;
  static constexpr unsigned kPauseCheck = 2017;
  static constexpr unsigned kRecordButton = 2018;
  static constexpr unsigned kActionList = 2020;
  static constexpr unsigned kTreeScrollBar = 2021;
  static constexpr unsigned kActionScrollBar = 2022;
  static constexpr unsigned kChangeActionButton = 2023;
  static constexpr unsigned kDeleteActionButton = 2024;
  static constexpr unsigned kLoopOnceRadio = 2031;     // loop type 1
  static constexpr unsigned kLoopOtherRadio = 2032;    // loop type 4
  static constexpr unsigned kLoopCountedRadio = 2033;  // loop type 2, with the count
  static constexpr unsigned kCountField = 2034;
  static constexpr unsigned kInsertCombo = 2035;
  static constexpr unsigned kMouseFitText = 3001;
  static constexpr unsigned kHookLimitedText = 3002;

  static constexpr unsigned kInsertComboMessage = 1166;
  static constexpr unsigned kInsertResultMessage = 1167;
  static constexpr unsigned kTreeMenuResultMessage = 1169;
  // The menus' focus-loss messages.
  static constexpr unsigned kInsertMenuClosedMessage = 1168;
  static constexpr unsigned kTreeMenuClosedMessage = 1170;

  static constexpr int kInsertPopupSlot = 0;
  static constexpr int kTreeMenuPopupSlot = 1;

  explicit CMacroManagerDlg(MacroManagerSetup setup, QWidget* parent = nullptr);
  ~CMacroManagerDlg() override;

  // Asks for a macro file; an empty answer cancels. The program shows Qt's file dialog; tests answer.
  std::function<QString(const MacroFileRequest&)> chooseFile;

  // State, for the window's own rules and for tests.
  MacroKey* CurrentMacro() const;
  bool Recording() const { return recorder_.IsRecording(); }
  int SelectedAction() const;
  KeyHookBridge& Hook() const { return *hook_; }
  CEditShowList* Tree() const;
  CImageShowList* Actions() const;
  QLineEdit* CountField() const { return countField_; }
  const RadioSelection& LoopRadios() const { return loopRadios_; }
  // The last failed write of the library file, if any.
  const std::optional<std::string>& SaveFailure() const { return saveFailure_; }
  // The library file is still the damaged one: nothing replaced it.
  bool LibraryDamaged() const { return libraryDamaged_; }
  // The user declined to replace the damaged file: the edits live only in the library in memory.
  bool EditsKeptInMemory() const { return editsKeptInMemory_; }
  // The library was handed to the window's save rather than written here.
  bool HandedToWindowSave() const { return handedOver_; }
  // An import or export runs on the window's file worker; the manager takes no input until it ends.
  bool FileJobRunning() const { return fileJob_; }

  // The commands, as the menus and buttons run them.
  void RunTreeCommand(TreeCommand command);
  void RunInsertCommand(InsertCommand command);
  void OpenInsertMenu();
  // Opens the context menu with its top-left at a client point, for what the right-click hit.
  void OpenTreeMenu(int x, int y, TreeHit hit);
  void NewMacro();
  void NewFolder();
  void RenameItem();
  void DeleteItem();
  void ChangeAction();
  void DeleteAction();
  void ExportMacro();
  void ImportMacro();
  void ExportAll();
  void ImportAll();
  // Saves the library and ends the dialog.
  void Close();

 protected:
  bool OnInitDialog() override;
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawDecorations(QPainter& painter) override;
  void OnCloseRequest() override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ActionModel;

  QString Text(int entry) const;
  // One of the program's own texts in the language of the table, its placeholders filled by `arguments`.
  QString Note(OwnText text, std::initializer_list<QString> arguments = {}) const;
  void ShowAttention(int entry);
  void ShowAttentionText(const QString& text);
  void MapHandlers();
  // Writes the library when it differs from what the file holds. Over a damaged file only at closing, and
  // only when the user agrees.
  void SaveLibrary(bool closing);
  bool AgreeToReplaceDamagedFile();

  // The tree and the lists.
  void OnTreeClicked();
  void OnTreeRightClicked(const ClickPosition* position);
  void AfterSelectionChange();
  void AfterLibraryChange(const MacroItemLocation& selection);
  // Runs `job` on a copy of the library off the event loop (setup's runBusy; here without it); a job that
  // `changes` the library and succeeded replaces the library with its copy. Then `done` with its result.
  void RunFileJob(bool changes, std::function<LibraryEditResult(MacroLibrary&)> job,
                  std::function<void(const LibraryEditResult&)> done);
  void UpdateScrollBars();
  void ScrollList(unsigned scrollBar, int part);
  void ScrollTreeTo(int topRow);
  void ScrollActionsTo(int topRow);
  void ShowActionRow(int row);
  void RefreshLoopControls();
  void RefreshNotes();
  void OnLoopRadio(unsigned id);
  void OnCountChanged();

  // Recording.
  void OnRecordButton();
  void StartRecording(MacroKey& macro);
  void StopRecording(bool limitReached);
  void OnKeyEvent(std::uint32_t wparam, std::uint32_t lparam);
  void SetControlsForRecording(bool recording);

  // Deferred commands.
  void RunPending();
  void InsertPause(MacroKey& macro, std::size_t position);
  void InsertKeyStroke(MacroKey& macro, std::size_t position);
  QString ChooseFileWithDialog(const MacroFileRequest& request);
  std::filesystem::path ToPath(const QString& path) const;
  void ReportEdit(int languageEntry);
  void ReportImport(const LibraryEditResult& result, const QString& path);

  MacroManagerSetup setup_;
  LibraryTreeModel treeModel_;
  std::unique_ptr<ActionModel> actionModel_;
  RadioSelection loopRadios_;
  MacroRecorder recorder_;
  KeyHookBridge* hook_ = nullptr;  // a child of the window
  QLineEdit* countField_ = nullptr;
  Rect countFieldRect_;
  const MacroKey* shownMacro_ = nullptr;
  bool fillingCount_ = false;
  bool created_ = false;
  bool closing_ = false;
  bool fileJob_ = false;  // an import or export runs on the window's file worker
  bool pendingInsert_ = false;
  InsertCommand insertCommand_ = InsertCommand::kLeftClick;
  bool pendingListCommand_ = false;
  TreeCommand listCommand_ = TreeCommand::kNewMacro;
  int wheelRemainder_ = 0;
  std::optional<std::string> saveFailure_;
  // What the library file holds as far as it can be read (the library as the window's save has it, when
  // that writes it): taken when the window opens, and after each save what was saved. A close without an
  // edit finds no difference and writes nothing.
  MacroLibrary fileContents_;
  bool libraryDamaged_ = false;
  bool editsKeptInMemory_ = false;
  bool handedOver_ = false;
};

// The main window's macro-manager button: opens the manager on the program's library modally, its changes
// written by the window's save; after it closed, has the next numbering copy the bound macros afresh from
// the library, and when a button of the current profile plays a macro, runs that pass at once. The caller
// then refreshes its controls.
void RunMacroManager(CPelrinDlg& window, AppContext& context, ProgramSession& program, SessionDriver& driver);

}  // namespace pelrin::app
