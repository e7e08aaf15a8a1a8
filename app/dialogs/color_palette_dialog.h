// The colour palette dialog: a picture of colours to pick from, the picked colour and its values.
#pragma once

#include "settings/profile_record.h"
#include "ui/dlg_base.h"

namespace pelrin::app {

class CColorPaletteDlg : public CDlgBase {
 public:
  static constexpr unsigned kOkId = 2010;
  static constexpr unsigned kCloseId = 2004;
  static constexpr unsigned kRedLabelId = 2011;
  static constexpr unsigned kGreenLabelId = 2012;
  static constexpr unsigned kBlueLabelId = 2013;

  CColorPaletteDlg(UiContext& ui, pelrin::Colour initial, QWidget* parent = nullptr);

  pelrin::Colour Picked() const { return colour_; }
  // Takes the colour shown at a point of the dialog (client pixels) when it lies in a picking area and
  // is not the dialog's ground; returns whether it did.
  bool PickAt(QPoint p);

 protected:
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawDecorations(QPainter& painter) override;
  void RouteLButtonDown(unsigned flags, QPoint p, const QPoint& global) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowValues();
  pelrin::Colour colour_;
  bool created_ = false;
};

}  // namespace pelrin::app
