// The generic warning box: a title, a message and an OK button.
#pragma once

#include "ui/buttons.h"
#include "ui/dlg_base.h"

namespace pelrin {

class CAttentionDlg : public CDlgBase {
 public:
  static constexpr unsigned kOkButtonId = 2001;

  CAttentionDlg(UiContext& ui, QString title, QString message, QWidget* parent = nullptr);

  QString title;
  QString message;
  QString okText = QStringLiteral("OK");

  // Design pixels the box grew by so that the whole message shows (0 when it fits the usual box).
  int extraHeight() const { return extraHeight_; }

 protected:
  bool OnInitDialog() override;
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawWindow(QPainter& painter, const Rect& client) override;
  void DrawDecorations(QPainter& painter) override;

 private:
  // A message longer than the box is never cut off: the box grows by whole lines, and words too long
  // for a line (a file's path) are broken where they must be.
  int extraHeight_ = 0;
};

}  // namespace pelrin
