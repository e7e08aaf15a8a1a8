// The sleep dial.
#include "app/controls/power_dial.h"

#include "ui/ui_scale.h"

namespace pelrin::app {

CPowerManageButton::CPowerManageButton(CWindowBase* host, unsigned controlId, const Rect& controlRect,
                                       QString caption, bool isVisible, bool isShown, bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      value(PowerDialStyle::kInitialValue) {
  // The wedges are built from the rect and the current scale, so they must exist before the first
  // hit test.
  BuildWedges();
}

bool CPowerManageButton::LoadImages() {
  bool all = true;
  for (int minutes = PowerDialStyle::kFirstMinutes; minutes <= PowerDialStyle::kLastMinutes; ++minutes) {
    // Minutes 3 to 10 map to slots 0 to 7; every load is tried, and the result is true only if all
    // eight loaded.
    const auto slot = static_cast<std::size_t>(minutes - PowerDialStyle::kFirstMinutes);
    all = LoadSkinImage(Ui(), images[slot], PowerDialStyle::ImageName(minutes), imageWidth, imageHeight) && all;
  }
  return all;
}

// The wedges are stored in window coordinates, so moving or resizing the control must rebuild
// them.
void CPowerManageButton::SetControlRect(const Rect& newRect) {
  CButtonBase::SetControlRect(newRect);
  BuildWedges();
}

// The 9 arc points bound 8 wedges: wedge k is the triangle of arc points k and k + 1 and the
// centre, each offset from the scaled design position by rect.left and rect.top.
void CPowerManageButton::BuildWedges() {
  const float s = Ui().scale;
  auto point = [&](int dx, int dy) { return QPoint(rect.left + Scaled(dx, s), rect.top + Scaled(dy, s)); };
  const QPoint centre = point(PowerDialStyle::kCentreX, PowerDialStyle::kCentreY);
  for (std::size_t k = 0; k < wedges_.size(); ++k) {
    wedges_[k] = {point(PowerDialStyle::kArc[k][0], PowerDialStyle::kArc[k][1]),
                  point(PowerDialStyle::kArc[k + 1][0], PowerDialStyle::kArc[k + 1][1]), centre};
  }
}

// A point lies in a triangle, or on its edge, when the three edge cross products never have both
// signs. The products are taken in long long so large coordinates cannot overflow int. The first
// match wins, so a point on the centre, shared by all wedges, gives wedge 2.
int CPowerManageButton::WedgeAt(int x, int y) const {
  auto cross = [](QPoint o, QPoint a, int px, int py) {
    return static_cast<long long>(a.x() - o.x()) * (py - o.y()) - static_cast<long long>(a.y() - o.y()) * (px - o.x());
  };
  for (std::size_t k = 0; k < wedges_.size(); ++k) {
    const Triangle& t = wedges_[k];
    const long long d1 = cross(t.a, t.b, x, y);
    const long long d2 = cross(t.b, t.c, x, y);
    const long long d3 = cross(t.c, t.a, x, y);
    const bool hasNegative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool hasPositive = d1 > 0 || d2 > 0 || d3 > 0;
    if (!(hasNegative && hasPositive)) return static_cast<int>(k) + 2;
  }
  return -1;
}

bool CPowerManageButton::OnLButtonUp(unsigned flags, int x, int y) {
  if (disabled) return false;
  if (!rect.Contains(x, y)) return CButtonBase::OnLButtonUp(flags, x, y);
  // The previous state is kept so the return value can report a redraw when only the hover look
  // changed.
  const int oldState = state;
  const int wedge = WedgeAt(x, y);
  if (wedge < 0) {
    // Outside the dial's arc: no choice, but the press is over.
    state = kStateHover;
    return false;
  }
  const int oldValue = value;
  // Wedge 2 gives 3 minutes and wedge 9 gives 10, matching the images from kFirstMinutes to
  // kLastMinutes.
  value = wedge + 1;
  state = kStateHover;
  Notify(id, 0, kNotifyClicked);
  // The result is true when the look or the chosen minutes changed, even if the same wedge was
  // picked again while pressed.
  return state != oldState || value != oldValue;
}

void CPowerManageButton::Draw(QPainter& painter, const Rect&) {
  // Only 3 to 10 have an image; any other value draws nothing and lists no resting image.
  if (value < PowerDialStyle::kFirstMinutes || value > PowerDialStyle::kLastMinutes) return;
  const SkinImage& image = images[static_cast<std::size_t>(value - PowerDialStyle::kFirstMinutes)];
  DrawImage(painter, image, rect, QRect(0, 0, imageWidth, imageHeight));
}

void CPowerManageButton::ReleaseImages() {
  for (SkinImage& image : images) image.Reset();
}

void CPowerManageButton::RestingImages(std::vector<const SkinImage*>& resting) const {
  if (value < PowerDialStyle::kFirstMinutes || value > PowerDialStyle::kLastMinutes) return;
  resting.push_back(&images[static_cast<std::size_t>(value - PowerDialStyle::kFirstMinutes)]);
}

}  // namespace pelrin::app
