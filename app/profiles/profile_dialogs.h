// The add and rename dialogs of a profile: a caption, a one-line name box, OK and close.
#pragma once

#include <QString>
#include <functional>

#include "app/dialogs/ok_cancel_dialog.h"

class QLineEdit;

namespace pelrin::app {

class CProfileNameDlg : public COkCancelDlg {
 public:
  static constexpr unsigned kOkId = 2010;
  static constexpr unsigned kCloseId = 2004;

  // `emptyNameNotice` is shown (modally, the dialog stays open) when OK finds no name.
  CProfileNameDlg(UiContext& ui, QString caption, QString name, QString okText,
                  std::function<void()> emptyNameNotice, QWidget* parent = nullptr);

  // The accepted name (white space around it dropped), after OK.
  const std::u16string& Name() const { return name_; }
  QLineEdit* Edit() const { return edit_; }
  // What OK does: takes the typed name, or shows the notice and keeps the dialog open.
  void Accept() override;

 protected:
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawDecorations(QPainter& painter) override;

 private:
  QString caption_;
  QString initialName_;
  QString okText_;
  std::function<void()> emptyNameNotice_;
  std::u16string name_;
  QLineEdit* edit_ = nullptr;
  bool created_ = false;
};

// Names a new profile.
class CAddProfileDlg : public CProfileNameDlg {
 public:
  using CProfileNameDlg::CProfileNameDlg;
};

// Renames a profile; opens with its current name.
class CEditProfileDlg : public CProfileNameDlg {
 public:
  using CProfileNameDlg::CProfileNameDlg;
};

}  // namespace pelrin::app
