// The DPI value dialog.
#include "app/dialogs/dpi_value_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "ui/control_table.h"
#include "ui/ui_scale.h"
#include "ui/value_controls.h"

namespace pelrin::app {
namespace {

constexpr int kWidth = 429;
constexpr int kHeight = 140;
constexpr Rect kCaptionRect{12, 6, 380, 26};
constexpr Rect kEditRect{322, 53, 405, 75};
constexpr ColorRef kCaptionColour = Rgb(255, 255, 255);

using K = ControlKind;

ControlRow Rows(int positions, std::size_t which) {
  const ControlRow rows[] = {
      {.id = CDPIValueSettingDlg::kCloseId, .kind = K::kImageButton, .list = 1, .rect = {404, 8, 419, 23},
       .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
      {.id = 2020, .kind = K::kStaticImage, .list = 1, .rect = {24, 63, 304, 66}, .images = {"skins/Slider_bar.png"}},
      {.id = CDPIValueSettingDlg::kSliderId, .kind = K::kSlider, .list = 1, .rect = {24, 58, 304, 71},
       .images = {"skins/Slider_Circle.png"}, .steps = positions, .marginA = 6, .marginB = 7},
      {.id = CDPIValueSettingDlg::kValueLabelId, .kind = K::kStaticText, .list = 1, .rect = {24, 76, 304, 94},
       .textFormat = kDtCenter, .textColor = Rgb(255, 255, 255)},
      {.id = CDPIValueSettingDlg::kOkId, .kind = K::kImageButton, .list = 1, .rect = {180, 110, 249, 130},
       .images = {"skins/button2_nr.png", "skins/button2_ov.png"}, .text = "OK", .textFormat = kDtCenter},
  };
  return rows[which];
}


}  // namespace

CDPIValueSettingDlg::CDPIValueSettingDlg(UiContext& ui, const DpiTable& table, int index, QString caption,
                                         QWidget* parent)
    : COkCancelDlg(ui, parent), table_(table), index_(index), caption_(std::move(caption)) {
  SetDesignSize(kWidth, kHeight);
  OnMessage(kSliderId, [this](WPARAM, LPARAM code) -> LRESULT {
    if (code == kNotifyValueChanged || code == kNotifyClicked || code == kNotifyPressed) {
      if (auto* slider = dynamic_cast<CSliderControl*>(GetControl(kSliderId))) SetIndex(slider->GetValue());
    }
    return 0;
  });
  MapOkCancel(kOkId, {kCloseId});
}

void CDPIValueSettingDlg::CreateControls(int, int, int, int) {
  if (created_) return;
  created_ = true;
  SetFrameBitmapFile(QStringLiteral("skins/Frame_DPI.bmp"));
  const int positions = std::max<int>(static_cast<int>(table_.size()), 1);
  ControlRow rows[5];
  for (std::size_t i = 0; i < 5; ++i) rows[i] = Rows(positions, i);
  BuildControls(*this, rows, ControlContext{});
  edit_ = new QLineEdit(this);
  edit_->setGeometry(Ui().ScaledRect(kEditRect).ToQRect());
  edit_->setFont(Ui().MakePointFont());
  edit_->setFrame(false);
  edit_->setAlignment(Qt::AlignCenter);
  edit_->setStyleSheet(QStringLiteral("QLineEdit { background: #0A0B0D; color: #FFFFFF; border: 1px solid #363C45; }"));
  HandleKeysOf(edit_);
  edit_->show();
  SetIndex(index_);
  edit_->setFocus();
  edit_->selectAll();
}

void CDPIValueSettingDlg::SetIndex(int index) {
  const int last = std::max<int>(static_cast<int>(table_.size()) - 1, 0);
  index_ = std::clamp(index, 0, last);
  const QString text = QString::number(table_.DpiAt(static_cast<std::size_t>(index_)));
  if (auto* slider = dynamic_cast<CSliderControl*>(GetControl(kSliderId))) slider->SetValue(index_);
  if (auto* label = dynamic_cast<CStaticText*>(GetControl(kValueLabelId))) label->SetDisplayText(text);
  if (edit_ != nullptr && edit_->text() != text) edit_->setText(text);
  Invalidate();
}

void CDPIValueSettingDlg::TakeTypedValue() {
  if (edit_ == nullptr) return;
  // Digits after an optional sign; anything else reads as 0, like a base-10 conversion.
  const QString typed = edit_->text().trimmed();
  qsizetype end = 0;
  if (end < typed.size() && (typed[end] == QLatin1Char('-') || typed[end] == QLatin1Char('+'))) ++end;
  while (end < typed.size() && typed[end].isDigit() && end < 12) ++end;
  bool ok = false;
  const long long number = typed.left(end).toLongLong(&ok);
  SetIndex(static_cast<int>(table_.IndexForDpi(ok ? number : 0)));
}

void CDPIValueSettingDlg::Accept() {
  TakeTypedValue();
  End(kIdOk);
}

void CDPIValueSettingDlg::End(int result) { EndDialog(result); }

bool CDPIValueSettingDlg::HandleKey(QKeyEvent* event, QLineEdit*) {
  switch (event->key()) {
    case Qt::Key_Left:
      SetIndex(index_ - 1);
      return true;
    case Qt::Key_Right:
      SetIndex(index_ + 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      TakeTypedValue();
      return true;
    case Qt::Key_Escape:
      return true;  // swallowed: the dialog closes only through its buttons
    default:
      return false;
  }
}

void CDPIValueSettingDlg::DrawDecorations(QPainter& painter) {
  painter.setFont(captionFont);
  painter.setPen(ToQColor(kCaptionColour));
  DrawTextFlags(painter, Ui().ScaledRect(kCaptionRect), caption_, kDtSingleLine | kDtVCenter | kDtWordEllipsis);
}

}  // namespace pelrin::app
