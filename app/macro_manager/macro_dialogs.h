// The small dialogs of the macro manager: naming a macro or folder, renaming an item, changing a pause or
// a key of the action list, and the OK/cancel question before a tree item is deleted.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/program/app_context.h"
#include "app/dialogs/ok_cancel_dialog.h"
#include "macros/macro_key.h"

class QLineEdit;

namespace pelrin::app {

class KeyHookBridge;

using LanguageText = std::function<QString(int entry)>;

// 319 x 102: a title, an optional one-line edit field 2017, OK, cancel and the close button.
class CMacroSmallDlg : public COkCancelDlg {
 public:
  static constexpr unsigned kCloseId = 2004;
  static constexpr unsigned kOkId = 2010;
  static constexpr unsigned kCancelId = 2011;
  static constexpr unsigned kEditId = 2017;

  CMacroSmallDlg(UiContext& ui, LanguageText languageText, int titleEntry, bool withEdit, QWidget* parent);

  QLineEdit* Edit() const { return edit_; }
  QString Title() const { return title_; }
  // Also closes any popup of the dialog.
  void End(int result) override;

 protected:
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawDecorations(QPainter& painter) override;
  // Extra controls and the edit field's start; called once the buttons exist.
  virtual void CreateContent() {}
  QString Text(int entry) const { return languageText_ ? languageText_(entry) : QString(); }
  void ShowAttention(int entry);
  // Makes the dialog taller by `rows` design pixels above its buttons, for a longer text; before it is shown.
  void AddTextRoom(int rows);
  int TextRoom() const { return textRoom_; }

  LanguageText languageText_;

 private:
  QString title_;
  bool withEdit_;
  int textRoom_ = 0;
  bool created_ = false;
  QLineEdit* edit_ = nullptr;
};

// Names a new macro (title entry 239) or folder (243); OK with the typed text.
class CMacroKeyOrFolderNameDlg : public CMacroSmallDlg {
 public:
  enum class Kind { kMacro, kFolder };
  CMacroKeyOrFolderNameDlg(UiContext& ui, LanguageText languageText, Kind kind, QWidget* parent = nullptr);
  const std::u16string& Name() const { return name_; }
  void Accept() override;

 protected:
  void CreateContent() override;

 private:
  std::u16string name_;
};

// Renames a tree item (title 238); opens with the old name and ends with cancel when it is unchanged.
class CMacroKeyRenameDlg : public CMacroSmallDlg {
 public:
  CMacroKeyRenameDlg(UiContext& ui, LanguageText languageText, std::u16string oldName, QWidget* parent = nullptr);
  const std::u16string& Name() const { return name_; }
  void Accept() override;

 protected:
  void CreateContent() override;

 private:
  std::u16string oldName_;
  std::u16string name_;
};

// Changes a pause (title 220): the milliseconds as digits, at most 15300000.
class CActionTimeModifyDlg : public CMacroSmallDlg {
 public:
  CActionTimeModifyDlg(UiContext& ui, LanguageText languageText, std::uint32_t milliseconds, QWidget* parent = nullptr);
  // The pause word OK leaves.
  MacroAction Action() const { return MakePause(milliseconds_); }
  std::uint32_t Milliseconds() const { return milliseconds_; }
  void Accept() override;

 protected:
  void CreateContent() override;
  bool HandleKey(QKeyEvent* event, QLineEdit* field) override;

 private:
  std::uint32_t milliseconds_;
};

// Changes a key (title 221): the next key typed anywhere becomes the pending key, its name shown in static
// text 2012. The keyboard hook runs while the dialog is open.
class CActionKeyModifyDlg : public CMacroSmallDlg {
 public:
  static constexpr unsigned kKeyNameId = 2012;
  CActionKeyModifyDlg(AppContext& context, LanguageText languageText, std::uint8_t pendingCode, QWidget* parent = nullptr);
  ~CActionKeyModifyDlg() override;
  std::uint8_t PendingCode() const { return pendingCode_; }
  KeyHookBridge* Hook() const { return hook_; }

 protected:
  bool OnInitDialog() override;
  void CreateContent() override;
  bool HandleKey(QKeyEvent* event, QLineEdit* field) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void ShowPendingName();
  std::uint8_t pendingCode_;
  KeyHookBridge* hook_ = nullptr;  // a child of the dialog
};

// A question with OK and cancel: the one before a tree item is deleted (entry 232), or a text of the program's
// own, for which the dialog grows tall enough to show it whole.
class CMacroQuestionDlg : public CMacroSmallDlg {
 public:
  CMacroQuestionDlg(UiContext& ui, LanguageText languageText, int questionEntry, QWidget* parent = nullptr);
  CMacroQuestionDlg(UiContext& ui, LanguageText languageText, QString question, QWidget* parent = nullptr);
  QString Question() const { return question_; }

 protected:
  void DrawDecorations(QPainter& painter) override;

 private:
  QString question_;
};

// A key code the key dialog takes: a key of the name table, not a pause code or a mouse pseudo-key.
bool IsChoosableKey(std::uint8_t code);

}  // namespace pelrin::app
