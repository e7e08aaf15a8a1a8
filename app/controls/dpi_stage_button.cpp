// The DPI stage buttons and their selection.
#include "app/controls/dpi_stage_button.h"

#include <algorithm>

#include "ui/styles.h"
#include "ui/window_base.h"

namespace pelrin::app {

// Counts above 32 are cut to 32 and negative counts to 0. An id below firstId is rejected before
// the unsigned subtraction, so it cannot wrap. For example, with firstId 100 and count 4, id 102
// gives stage 3 and id 104 gives 0.
int StageSelection::StageOf(unsigned stageId) const {
  const int stages = std::min(count, kMaxStages);
  if (stageId < firstId || stageId - firstId >= static_cast<unsigned>(std::max(stages, 0))) return 0;
  return static_cast<int>(stageId - firstId) + 1;
}

bool StageSelection::IsSelected(unsigned stageId) const {
  const int stage = StageOf(stageId);
  return stage > 0 && (mask & (1U << (stage - 1))) != 0;
}

// bitsUpTo(n) is the low n bits, and all bits at 32 (shifting a 32-bit value by 32 is undefined).
// For example, with 4 stages, mask 0xA5 and a click on stage 2, the low 4 bits are cleared (0xA0)
// and bits 0 and 1 are set, which gives 0xA3.
bool StageSelection::Select(unsigned stageId) {
  const int stage = StageOf(stageId);
  if (stage == 0) return false;
  const int stages = std::min(count, kMaxStages);
  const auto bitsUpTo = [](int n) { return n >= kMaxStages ? ~0U : (1U << n) - 1U; };
  const std::uint32_t before = mask;
  mask = (mask & ~bitsUpTo(stages)) | bitsUpTo(stage);
  // The result is false when the clicked prefix was already exactly the selection within the run.
  return mask != before;
}

// `stages` may be null; the button then reports stage 0, never shows as selected and ignores
// clicks.
CDPIRadioButton::CDPIRadioButton(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                                 bool isVisible, bool isShown, bool isDisabled, StageSelection* stages)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      textColor(kButtonStyle.normalText),
      selection(stages) {}

// All three loads write the same imageWidth and imageHeight used as the source size in Draw.
bool CDPIRadioButton::SetNormalImage(const QString& file) {
  return LoadSkinImage(Ui(), normalImage, file, imageWidth, imageHeight);
}
bool CDPIRadioButton::SetHoverImage(const QString& file) {
  return LoadSkinImage(Ui(), hoverImage, file, imageWidth, imageHeight);
}
bool CDPIRadioButton::SetDownImage(const QString& file) {
  return LoadSkinImage(Ui(), selectedImage, file, imageWidth, imageHeight);
}

int CDPIRadioButton::Stage() const { return selection != nullptr ? selection->StageOf(id) : 0; }

bool CDPIRadioButton::IsSelected() const { return selection != nullptr && selection->IsSelected(id); }

// The whole host is invalidated, not just this button, because Select can change the look of every
// button in the run.
bool CDPIRadioButton::ApplyClick(int, int) {
  if (selection == nullptr || !selection->Select(id)) return false;
  if (hostWnd != nullptr) hostWnd->Invalidate();
  return true;
}

void CDPIRadioButton::Draw(QPainter& painter, const Rect&) {
  // A selected stage always shows the selected image, whatever its hover or press state.
  const int look = IsSelected() ? kStatePressed : state;
  const SkinImage& image = look == kStatePressed ? selectedImage : look == kStateHover ? hoverImage : normalImage;
  DrawImage(painter, image, rect, QRect(0, 0, imageWidth, imageHeight));
  painter.setFont(font);
  painter.setPen(ToQColor(textColor));
  const Rect band{rect.left, rect.top, rect.right, rect.top + Ui().Scaled(kTextBand)};
  // `value` is in units of 50, so value 16 draws "800" in a band kTextBand design rows high at the
  // top of the button.
  DrawTextFlags(painter, band, QString::number(value * 50), kDtCenter | kDtSingleLine | kDtWordEllipsis);
}

void CDPIRadioButton::ReleaseImages() {
  normalImage.Reset();
  hoverImage.Reset();
  selectedImage.Reset();
}

void CDPIRadioButton::RestingImages(std::vector<const SkinImage*>& images) const {
  // Normal and selected images are listed; hover is not.
  images.insert(images.end(), {&normalImage, &selectedImage});
}

}  // namespace pelrin::app
