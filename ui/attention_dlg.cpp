// The generic warning box.
#include "ui/attention_dlg.h"

#include "ui/styles.h"
#include "ui/ui_scale.h"

namespace pelrin {
namespace {
}  // namespace

CAttentionDlg::CAttentionDlg(UiContext& ui, QString titleText, QString messageText, QWidget* parent)
    : CDlgBase(ui, parent), title(std::move(titleText)), message(std::move(messageText)) {
  SetDesignSize(kAttentionStyle.width, kAttentionStyle.height);
  OnMessage(kOkButtonId, [this](WPARAM, LPARAM code) -> LRESULT {
    if (code != kNotifyClicked) return 0;
    ReleaseControlImages();
    EndDialog(kIdOk);
    return 0;
  });
}

bool CAttentionDlg::OnInitDialog() {
  SetFrameBitmapFile(QString::fromLatin1(kAttentionStyle.frame));
  return CDlgBase::OnInitDialog();
}

void CAttentionDlg::CreateControls(int, int, int, int) {
  auto ok = std::make_unique<CImageButton>(this, kOkButtonId, Ui().ScaledRect(kAttentionStyle.okRect), okText, kDtCenter,
                                           true, true, false);
  ok->SetNormalImage(QString::fromLatin1(kAttentionStyle.buttonNormal));
  ok->SetHoverImage(QString::fromLatin1(kAttentionStyle.buttonHover));
  AddControl(1, std::move(ok));
}

void CAttentionDlg::DrawDecorations(QPainter& painter) {
  painter.setFont(captionFont);
  painter.setPen(ToQColor(kAttentionStyle.titleText));
  DrawTextFlags(painter, Ui().ScaledRect(kAttentionStyle.titleRect), title, kDtSingleLine | kDtVCenter | kDtWordEllipsis);
  painter.setFont(MakeFont(Ui().font.height, Ui().font.face));
  painter.setPen(ToQColor(kAttentionStyle.messageText));
  DrawTextFlags(painter, Ui().ScaledRect(kAttentionStyle.messageRect), message, kDtCenter);
}

}  // namespace pelrin
