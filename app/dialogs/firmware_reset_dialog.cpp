// The factory-reset confirmation.
#include "app/dialogs/firmware_reset_dialog.h"

#include <QKeyEvent>

#include "ui/control_table.h"

namespace pelrin::app {
namespace {

constexpr int kWidth = 429;
constexpr int kHeight = 140;
// Centred, vertically centred, wrapped at words.
constexpr unsigned kQuestionFormat = kDtCenter | kDtVCenter | kDtWordBreak;

}  // namespace

CFirmwareResetDlg::CFirmwareResetDlg(UiContext& ui, std::function<QString(int)> languageText, QWidget* parent)
    : CDlgBase(ui, parent), languageText_(std::move(languageText)) {
  SetDesignSize(kWidth, kHeight);
  auto onClick = [this](unsigned id, int result) {
    OnMessage(id, [this, result](WPARAM, LPARAM code) -> LRESULT {
      if (code == kNotifyClicked) End(result);
      return 0;
    });
  };
  onClick(kOkId, kIdOk);
  onClick(kCancelId, kIdCancel);
  onClick(kCloseId, kIdCancel);
}

void CFirmwareResetDlg::CreateControls(int, int, int, int) {
  if (created_) return;
  created_ = true;
  SetFrameBitmapFile(QStringLiteral("skins/Frame_common.bmp"));
  const ControlRow rows[] = {
      {.id = kCloseId, .kind = ControlKind::kImageButton, .list = 1, .rect = {405, 4, 420, 19},
       .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
      {.id = kOkId, .kind = ControlKind::kImageButton, .list = 1, .rect = {260, 110, 329, 130},
       .images = {"skins/button2_nr.png", "skins/button2_ov.png"}, .lang = 4, .textFormat = kDtCenter},
      {.id = kCancelId, .kind = ControlKind::kImageButton, .list = 1, .rect = {350, 110, 419, 130},
       .images = {"skins/button2_nr.png", "skins/button2_ov.png"}, .lang = 5, .textFormat = kDtCenter},
      {.id = kQuestionId, .kind = ControlKind::kStaticText, .list = 1, .rect = {0, 60, 429, 108}, .lang = 140,
       .textFormat = kQuestionFormat, .textColor = Rgb(0xB4, 0xB4, 0xB4)},
  };
  ControlContext context;
  context.languageText = languageText_;
  BuildControls(*this, rows, context);
}

void CFirmwareResetDlg::End(int result) {
  ClosePopups();
  ReleaseControlImages();
  EndDialog(result);
}

void CFirmwareResetDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      End(kIdOk);
      event->accept();
      return;
    case Qt::Key_Escape:
      event->accept();  // swallowed: only the buttons cancel
      return;
    default:
      CDlgBase::keyPressEvent(event);
  }
}

}  // namespace pelrin::app
