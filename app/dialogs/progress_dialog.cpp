// The progress window.
#include "app/dialogs/progress_dialog.h"

#include <algorithm>

#include "ui/control_table.h"
#include "ui/ui_scale.h"

namespace pelrin::app {
namespace {

constexpr int kWidth = 429;
constexpr int kHeight = 140;
constexpr int kBarTop = 66;
constexpr int kBarHeight = 12;

}  // namespace

CProgressBarDlg::CProgressBarDlg(UiContext& ui, QString caption, QString secondText, QWidget* parent)
    : CDlgBase(ui, parent), caption_(std::move(caption)), secondText_(std::move(secondText)) {
  SetDesignSize(kWidth, kHeight);
  // It stays out of the table of open dialogs: it ends by itself.
  joinsDialogTable = false;
  // It may come up while another program (a game) has the keyboard: it never takes it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);
}

bool CProgressBarDlg::OnInitDialog() {
  QSize size;
  LoadFrameBitmapFile(Ui(), background_, QStringLiteral("skins/Frame_progress_nr.bmp"), size);
  LoadFrameBitmapFile(Ui(), bar_, QStringLiteral("skins/Frame_progress_ov.bmp"), size);
  const bool shown = CDlgBase::OnInitDialog();
  progress_ = 0;
  SetTimer(kStepTimer, kStepMs);
  return shown;
}

void CProgressBarDlg::CreateControls(int, int, int, int) {
  if (created_) return;
  created_ = true;
  const std::string caption = caption_.toStdString();
  const ControlRow rows[] = {
      {.id = kCaptionId, .kind = ControlKind::kStaticText, .list = 1, .rect = {10, 3, 164, 23},
       .text = caption.c_str(), .textFormat = kDtLeft, .textColor = Rgb(0xBE, 0xBE, 0xBE), .fontHeight = 18},
  };
  BuildControls(*this, rows, ControlContext{});
}

void CProgressBarDlg::DrawWindow(QPainter& painter, const Rect& client) {
  FillRect(painter, client, fillColor);
  const Rect whole{0, 0, Ui().Scaled(kWidth), Ui().Scaled(kHeight)};
  DrawImage(painter, background_, whole, QRect(0, 0, kWidth, kHeight));
  const int w = progress_ * kWidth / 100;
  if (w > 0) {
    const Rect strip{0, Ui().Scaled(kBarTop), Ui().Scaled(w), Ui().Scaled(kBarTop) + Ui().Scaled(kBarHeight)};
    DrawImage(painter, bar_, strip, QRect(0, kBarTop, w, kBarHeight));
  }
  DrawControls(painter, client);
}

void CProgressBarDlg::OnTimer(unsigned id) {
  if (id == kStepTimer) {
    progress_ = std::min(progress_ + kStepPercent, 100);
    Invalidate();
    if (held_ && progress_ >= kHeldPercent) {
      KillTimer(kStepTimer);  // Finish starts it again
      return;
    }
    if (progress_ >= 100) {
      KillTimer(kStepTimer);
      SetTimer(kCloseTimer, kCloseDelayMs);
    }
  } else if (id == kCloseTimer) {
    KillTimer(kCloseTimer);
    background_.Reset();
    bar_.Reset();
    ClosePopups();
    EndDialog(kIdOk);
  }
}

void CProgressBarDlg::Finish() {
  if (!held_) return;
  held_ = false;
  SetTimer(kStepTimer, kStepMs);
}

}  // namespace pelrin::app
