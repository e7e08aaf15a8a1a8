// The generic warning box.
#include "ui/attention_dlg.h"

#include <QTextLayout>
#include <QTextOption>

#include <cmath>

#include "ui/styles.h"
#include "ui/ui_scale.h"

namespace pelrin {
namespace {

// The message laid out in lines `width` pixels wide, centred, broken at words where it can be and
// anywhere where a word is longer than a line. Returns the height the lines take.
qreal LayOut(QTextLayout& layout, const QString& message, const QFont& font, int width) {
  QString text = message;
  // QTextLayout lays out one paragraph, so each newline becomes a line separator, which forces a
  // break inside that paragraph instead of being drawn as a character.
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout.setText(text);
  layout.setFont(font);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal height = 0;
  // createLine yields an invalid line once all the text is placed; each line gets the full width
  // and is stacked directly below the previous one, and the running total is the height returned.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

// Measuring in OnInitDialog and drawing in DrawDecorations both build the message font here, from
// the same height and face.
QFont MessageFont(const UiContext& ui) { return MakeFont(ui.font.height, ui.font.face); }

}  // namespace

CAttentionDlg::CAttentionDlg(UiContext& ui, QString titleText, QString messageText, QWidget* parent)
    : CDlgBase(ui, parent), title(std::move(titleText)), message(std::move(messageText)) {
  SetDesignSize(kAttentionStyle.width, kAttentionStyle.height);
  // Only the clicked code closes the box; the pressed report a button sends on mouse-down returns
  // 0 and leaves it open.
  OnMessage(kOkButtonId, [this](WPARAM, LPARAM code) -> LRESULT {
    if (code != kNotifyClicked) return 0;
    ReleaseControlImages();
    EndDialog(kIdOk);
    return 0;
  });
}

bool CAttentionDlg::OnInitDialog() {
  SetFrameBitmapFile(QString::fromLatin1(kAttentionStyle.frame));
  const Rect shown = Ui().ScaledRect(kAttentionStyle.messageRect);
  QTextLayout layout;
  const qreal needed = LayOut(layout, message, MessageFont(Ui()), shown.Width());
  extraHeight_ = 0;
  if (needed > shown.Height()) {
    // The measured height is in scaled pixels and the design size is not, so the overflow is
    // divided by the scale and rounded up. Example: needed 100, shown height 65, scale 1.5 gives
    // 35 / 1.5 = 23.3, so 24 design pixels.
    extraHeight_ = static_cast<int>(std::ceil((needed - shown.Height()) / static_cast<qreal>(Ui().scale)));
    SetDesignSize(kAttentionStyle.width, kAttentionStyle.height + extraHeight_);
  }
  return CDlgBase::OnInitDialog();
}

void CAttentionDlg::CreateControls(int, int, int, int) {
  Rect okRect = kAttentionStyle.okRect;
  // The button moves down by the same design pixels the box grew by, keeping it below the enlarged
  // message area.
  okRect.top += extraHeight_;
  okRect.bottom += extraHeight_;
  auto ok = std::make_unique<CImageButton>(this, kOkButtonId, Ui().ScaledRect(okRect), okText, kDtCenter,
                                           true, true, false);
  ok->SetNormalImage(QString::fromLatin1(kAttentionStyle.buttonNormal));
  ok->SetHoverImage(QString::fromLatin1(kAttentionStyle.buttonHover));
  AddControl(1, std::move(ok));
}

void CAttentionDlg::DrawDecorations(QPainter& painter) {
  painter.setFont(captionFont);
  painter.setPen(ToQColor(kAttentionStyle.titleText));
  DrawTextFlags(painter, Ui().ScaledRect(kAttentionStyle.titleRect), title, kDtSingleLine | kDtVCenter | kDtWordEllipsis);
  painter.setFont(MessageFont(Ui()));
  painter.setPen(ToQColor(kAttentionStyle.messageText));
  if (extraHeight_ == 0) {
    DrawTextFlags(painter, Ui().ScaledRect(kAttentionStyle.messageRect), message, kDtCenter);
    return;
  }
  const Rect shown = Ui().ScaledRect(kAttentionStyle.messageRect);
  QTextLayout layout;
  // Laid out again with the same font and width as in OnInitDialog; drawn from the rect's
  // top-left, the lines run past its bottom into the extra height.
  LayOut(layout, message, MessageFont(Ui()), shown.Width());
  layout.draw(&painter, QPointF(shown.left, shown.top));
}

void CAttentionDlg::DrawWindow(QPainter& painter, const Rect& client) {
  if (extraHeight_ == 0) {
    CDlgBase::DrawWindow(painter, client);
    return;
  }
  // The frame in three bands: down to the message's middle, that one row stretched over the extra
  // height, and the rest (the button's part and the bottom edge).
  FillRect(painter, client, fillColor);
  // Design pixels throughout, scaled only for the destination. Example: message rect 40..120,
  // height 200, extra 24 gives split 80; band one covers 0..80, band two stretches source row 80
  // over 80..105, band three copies rows 80..200 to 104..224.
  const int split = (kAttentionStyle.messageRect.top + kAttentionStyle.messageRect.bottom) / 2;
  const int width = kAttentionStyle.width;
  const int height = kAttentionStyle.height;
  auto scaled = [this](int design) { return Ui().Scaled(design); };
  DrawImage(painter, frameBitmap, {0, 0, scaled(width), scaled(split)}, QRect(0, 0, width, split));
  DrawImage(painter, frameBitmap, {0, scaled(split), scaled(width), scaled(split + extraHeight_ + 1)},
            QRect(0, split, width, 1));
  DrawImage(painter, frameBitmap, {0, scaled(split + extraHeight_), scaled(width), scaled(height + extraHeight_)},
            QRect(0, split, width, height - split));
  // The base DrawWindow is skipped on this path, so decorations and controls are drawn here, over
  // the frame.
  DrawDecorations(painter);
  DrawControls(painter, client);
}

}  // namespace pelrin
