// The DPI value dialog: a slider over the sensor's DPI values, the value as text, and a box to type one.
#pragma once

#include <QString>

#include "settings/dpi_table.h"
#include "ui/dlg_base.h"

class QLineEdit;

namespace pelrin::app {

class CDPIValueSettingDlg : public CDlgBase {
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

 protected:
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawDecorations(QPainter& painter) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool HandleKey(int key);
  const DpiTable& table_;
  int index_;
  QString caption_;
  QLineEdit* edit_ = nullptr;
  bool created_ = false;
};

}  // namespace pelrin::app
