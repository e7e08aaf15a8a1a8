// The factory-reset confirmation: a question, OK and cancel.
#pragma once

#include <QString>
#include <functional>

#include "ui/dlg_base.h"

namespace pelrin::app {

class CFirmwareResetDlg : public CDlgBase {
 public:
  static constexpr unsigned kCloseId = 2004;
  static constexpr unsigned kOkId = 2010;
  static constexpr unsigned kCancelId = 2011;
  static constexpr unsigned kQuestionId = 3001;

  // Texts of language entries 4 (OK), 5 (cancel) and 140 (the question) come through `languageText`.
  CFirmwareResetDlg(UiContext& ui, std::function<QString(int)> languageText, QWidget* parent = nullptr);

 protected:
  void CreateControls(int left, int top, int right, int bottom) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void End(int result);
  std::function<QString(int)> languageText_;
  bool created_ = false;
};

}  // namespace pelrin::app
