// The colour palette dialog.
#include "app/dialogs/color_palette_dialog.h"

#include <QKeyEvent>

#include "ui/control_table.h"
#include "ui/ui_scale.h"
#include "ui/value_controls.h"

namespace pelrin::app {
namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 291;
constexpr int kPaletteResource = 287;
constexpr Rect kPickAreas[] = {{18, 26, 222, 270}, {244, 26, 473, 190}};
constexpr Rect kSwatchRect{252, 210, 300, 248};
constexpr ColorRef kGround = Rgb(0x0F, 0x0F, 0x0F);

using K = ControlKind;

constexpr ControlRow kRows[] = {
    {.id = CColorPaletteDlg::kCloseId, .kind = K::kImageButton, .list = 1, .rect = {477, 3, 492, 18},
     .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
    {.id = CColorPaletteDlg::kRedLabelId, .kind = K::kStaticText, .list = 1, .rect = {312, 208, 470, 222},
     .textColor = Rgb(255, 255, 255)},
    {.id = CColorPaletteDlg::kGreenLabelId, .kind = K::kStaticText, .list = 1, .rect = {312, 222, 470, 236},
     .textColor = Rgb(255, 255, 255)},
    {.id = CColorPaletteDlg::kBlueLabelId, .kind = K::kStaticText, .list = 1, .rect = {312, 236, 470, 250},
     .textColor = Rgb(255, 255, 255)},
    {.id = CColorPaletteDlg::kOkId, .kind = K::kImageButton, .list = 1, .rect = {404, 262, 473, 282},
     .images = {"skins/button2_nr.png", "skins/button2_ov.png"}, .text = "OK", .textFormat = kDtCenter},
};


}  // namespace

CColorPaletteDlg::CColorPaletteDlg(UiContext& ui, pelrin::Colour initial, QWidget* parent)
    : CDlgBase(ui, parent), colour_(initial) {
  SetDesignSize(kWidth, kHeight);
  OnMessage(kOkId, [this](WPARAM, LPARAM code) -> LRESULT {
    if (code == kNotifyClicked) EndDialog(kIdOk);
    return 0;
  });
  OnMessage(kCloseId, [this](WPARAM, LPARAM code) -> LRESULT {
    if (code == kNotifyClicked) EndDialog(kIdCancel);
    return 0;
  });
}

void CColorPaletteDlg::CreateControls(int, int, int, int) {
  if (created_) return;
  created_ = true;
  SetFrameBitmap(kPaletteResource);
  BuildControls(*this, kRows, ControlContext{});
  ShowValues();
}

void CColorPaletteDlg::ShowValues() {
  const std::pair<unsigned, QString> labels[] = {
      {kRedLabelId, QStringLiteral("R: %1").arg(Red(colour_))},
      {kGreenLabelId, QStringLiteral("G: %1").arg(Green(colour_))},
      {kBlueLabelId, QStringLiteral("B: %1").arg(Blue(colour_))},
  };
  for (const auto& [id, text] : labels) {
    if (auto* label = dynamic_cast<CStaticText*>(GetControl(id))) label->SetDisplayText(text);
  }
  Invalidate();
}

bool CColorPaletteDlg::PickAt(QPoint p) {
  bool inside = false;
  for (const Rect& area : kPickAreas) inside = inside || Ui().ScaledRect(area).Contains(p.x(), p.y());
  if (!inside) return false;
  // What the dialog shows there: the picture as painted, so picking works without reading the screen.
  const QImage shown = RenderToImage();
  if (!shown.rect().contains(p)) return false;
  const QRgb pixel = shown.pixel(p);
  const pelrin::Colour picked = MakeColour(static_cast<std::uint8_t>(qRed(pixel)), static_cast<std::uint8_t>(qGreen(pixel)),
                                           static_cast<std::uint8_t>(qBlue(pixel)));
  if (picked == kGround) return false;
  colour_ = picked;
  ShowValues();
  return true;
}

void CColorPaletteDlg::RouteLButtonDown(unsigned flags, QPoint p, const QPoint& global) {
  if (PickAt(p)) return;
  CDlgBase::RouteLButtonDown(flags, p, global);
}

void CColorPaletteDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      EndDialog(kIdOk);
      return;
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      CDlgBase::keyPressEvent(event);
  }
}

void CColorPaletteDlg::DrawDecorations(QPainter& painter) {
  FillRect(painter, Ui().ScaledRect(kSwatchRect), colour_);
}

}  // namespace pelrin::app
