// The three dialogs of the assignment menu: a key combination caught from the keyboard, the rapid-fire
// numbers, and a macro picked from the library. Each reports a confirmed choice to its owner window.
#pragma once

#include <QString>
#include <functional>

#include "app/program/app_context.h"
#include "app/assignment/assignment_logic.h"
#include "app/dialogs/ok_cancel_dialog.h"
#include "macros/macro_library.h"
#include "ui/popup.h"

class QLineEdit;

namespace pelrin::app {

class KeyHookBridge;
class LibraryTreeModel;

using LanguageText = std::function<QString(int entry)>;

// The texts of `language`, which must outlive the function.
LanguageText TextsOf(const LanguageTable& language);

// Shows language entry `entry` in an attention box over `parent` (title entry 150, the parent's UiContext)
// until it is closed.
void ShowAttentionEntry(const LanguageText& languageText, int entry, CWindowBase* parent);

// Catches a key through the keyboard hook and combines it with the ticked modifiers; OK sends 1036 with the
// result record to `owner` when there is a name.
class CShortcutDlg : public COkCancelDlg {
 public:
  static constexpr unsigned kCloseId = 2004;
  static constexpr unsigned kOkId = 2010;
  static constexpr unsigned kCancelId = 2011;
  static constexpr unsigned kCtrlId = 2006;
  static constexpr unsigned kAltId = 2007;
  static constexpr unsigned kShiftId = 2008;
  static constexpr unsigned kWinId = 2009;
  static constexpr unsigned kKeyNameId = 2012;
  static constexpr unsigned kNoteId = 2013;

  // The hook comes from `context`'s factory; both outlive the dialog.
  CShortcutDlg(AppContext& context, const LanguageTable& language, CWindowBase* owner);
  ~CShortcutDlg() override;

  // The key caught last: its name (empty before any) and its usage.
  const QString& KeyName() const { return keyName_; }
  std::uint8_t KeyUsage() const { return keyUsage_; }
  KeyHookBridge* Hook() const { return hook_; }
  // Whether the short note says that only keys typed into this dialog are seen.
  bool ShowsWindowOnlyNote() const;
  void Accept() override;
  void End(int result) override;

 protected:
  bool OnInitDialog() override;
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawDecorations(QPainter& painter) override;
  bool HandleKey(QKeyEvent* event, QLineEdit* field) override;

 private:
  void OnKeyEvent(WPARAM wparam, LPARAM lparam);
  bool Ticked(unsigned id) const;

  const LanguageTable& language_;
  LanguageText languageText_;
  CWindowBase* owner_;
  KeyHookBridge* hook_ = nullptr;
  QString keyName_;
  std::uint8_t keyUsage_ = 0;
  PopupResult result_;
  bool created_ = false;
};

// Two numbers for rapid fire, checked while typed and on OK; OK sends 1063 with the result record.
class CFireKeyDlg : public COkCancelDlg {
 public:
  static constexpr unsigned kCloseId = 2004;
  static constexpr unsigned kOkId = 2010;
  static constexpr unsigned kCancelId = 2011;
  static constexpr unsigned kCheckTimer = 1;

  CFireKeyDlg(UiContext& ui, const LanguageTable& language, CWindowBase* owner);

  QLineEdit* First() const { return first_; }
  QLineEdit* Second() const { return second_; }
  // What the 100 ms check does: a value above 255 becomes "255" with its notice.
  void CheckFields();
  void Accept() override;
  void End(int result) override;

 protected:
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawDecorations(QPainter& painter) override;
  bool HandleKey(QKeyEvent* event, QLineEdit* field) override;

 private:
  QLineEdit* MakeField(const Rect& design, const QString& text);

  const LanguageTable& language_;
  LanguageText languageText_;
  CWindowBase* owner_;
  QLineEdit* first_ = nullptr;
  QLineEdit* second_ = nullptr;
  PopupResult result_;
  bool created_ = false;
};

// Picks a macro from the library's tree, sharing the tree selection with the macro manager. OK with a macro
// selected sends 1066 to `owner`; with a folder or nothing, entry 234 is shown and the dialog stays.
class CMacroSelectDlg : public COkCancelDlg {
 public:
  static constexpr unsigned kCloseId = 2004;
  static constexpr unsigned kOkId = 2010;
  static constexpr unsigned kTreeId = 2015;
  static constexpr unsigned kScrollId = 2021;
  static constexpr unsigned kActionsId = 2020;  // the selected macro's actions, to look at
  static constexpr int kNoMacroEntry = 234;

  CMacroSelectDlg(UiContext& ui, MacroLibrary& library, MacroItemLocation& selection, LanguageText languageText,
                  CWindowBase* owner);
  ~CMacroSelectDlg() override;

  LibraryTreeModel& Model() { return *model_; }
  void Accept() override;
  // Scrolls the tree by `rows` (negative: up) and moves the scroll bar with it.
  void ScrollTree(int rows);

 protected:
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawDecorations(QPainter& painter) override;
  bool HandleKey(QKeyEvent* event, QLineEdit* field) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  class ActionPreview;
  void UpdateScrollBar();
  void ShowSelectedActions();

  MacroLibrary& library_;
  LanguageText languageText_;
  CWindowBase* owner_;
  std::unique_ptr<LibraryTreeModel> model_;
  std::unique_ptr<ActionPreview> preview_;
  bool created_ = false;
};

}  // namespace pelrin::app
