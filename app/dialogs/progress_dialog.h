// The progress window shown after the mouse was written: a bar that fills in 2 % steps every 10 ms and
// closes itself 20 ms after it is full. The animation runs on the window's timers, never blocking. Held
// over work of unknown length, the bar stops short of full until the work is finished.
#pragma once

#include <QString>

#include "ui/dlg_base.h"

namespace pelrin::app {

class CProgressBarDlg : public CDlgBase {
 public:
  static constexpr unsigned kCaptionId = 2012;
  static constexpr unsigned kStepTimer = 1;
  static constexpr unsigned kCloseTimer = 2;
  static constexpr int kStepMs = 10;
  static constexpr int kStepPercent = 2;
  static constexpr int kCloseDelayMs = 20;

  // `secondText` is kept for callers that pass one; it is not shown.
  CProgressBarDlg(UiContext& ui, QString caption, QString secondText, QWidget* parent = nullptr);

  int Progress() const { return progress_; }
  // Before it is shown: the bar stops at kHeldPercent and the window stays until Finish.
  void HoldUntilFinished() { held_ = true; }
  void Finish();
  static constexpr int kHeldPercent = 90;

 protected:
  bool OnInitDialog() override;
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawWindow(QPainter& painter, const Rect& client) override;
  void OnTimer(unsigned id) override;

 private:
  QString caption_;
  QString secondText_;
  SkinImage background_;
  SkinImage bar_;
  int progress_ = 0;
  bool created_ = false;
  bool held_ = false;
};

}  // namespace pelrin::app
