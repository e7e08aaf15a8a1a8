// The DPI value dialog: a slider over the sensor's DPI values, the value as text, and a box to type one.
#pragma once

#include <QString>

#include "settings/dpi_table.h"
#include "app/dialogs/ok_cancel_dialog.h"

class QLineEdit;

namespace pelrin::app {

class CDPIValueSettingDlg : public COkCancelDlg {
 public:
  static constexpr unsigned kSliderId = 2021;
  static constexpr unsigned kValueLabelId = 2013;
  static constexpr unsigned kOkId = 2010;
  static constexpr unsigned kCloseId = 2004;

  CDPIValueSettingDlg(UiContext& ui, const DpiTable& table, int index, QString caption, QWidget* parent = nullptr);

  // The chosen index into the DPI table.
  int Index() const { return index_; }
  // Shows `index` (limited to the table) on the slider, the label and in the box.
  void SetIndex(int index);
  // Takes the number typed in the box: the smallest DPI the sensor offers that is at least that number.
  void TakeTypedValue();
  QLineEdit* Edit() const { return edit_; }
  // OK takes the typed value first.
  void Accept() override;
  // Ends without letting go of the control images.
  void End(int result) override;

 protected:
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawDecorations(QPainter& painter) override;
  // Left and right step through the values, Enter takes the typed one, Escape is swallowed.
  bool HandleKey(QKeyEvent* event, QLineEdit* field) override;

 private:
  const DpiTable& table_;
  int index_;
  QString caption_;
  QLineEdit* edit_ = nullptr;
  bool created_ = false;
};

}  // namespace pelrin::app
