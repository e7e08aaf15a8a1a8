// Display controls, sliders, value bars, the tab and the scroll bar.
#include "ui/value_controls.h"

#include <algorithm>
#include <cmath>

#include "ui/styles.h"
#include "ui/ui_scale.h"
#include "ui/window_base.h"

namespace pelrin {
namespace {

// Truncates toward zero, as Scaled does, so fill sizes round the same way as other scaled sizes.
int TruncF(float v) { return static_cast<int>(v); }

}  // namespace

// Shows the bottom rows of the fill image. The drawn span from y0 to rect.bottom is divided by the
// scale to give a count of design rows, and that many rows are taken from the image's bottom. For
// example, with imageHeight 100, rect.bottom 200, y0 150 and scale 2: 50/2 = 25 rows, so sy = 75,
// the source is rows 75..99, and dest is 50 device pixels tall.
FillPart FillFrom(const Rect& rect, int y0, int imageWidth, int imageHeight, float s) {
  int sy = TruncF(static_cast<float>(imageHeight) - static_cast<float>(rect.bottom - y0) / s);
  // A y0 below the bottom clamps sy to imageHeight, which gives zero rows. A span taller than the
  // image clamps sy to 0, which gives the whole image.
  sy = std::clamp(sy, 0, imageHeight);
  const int rows = imageHeight - sy;
  return {{rect.left, y0, rect.left + TruncF(static_cast<float>(imageWidth) * s),
           y0 + TruncF(static_cast<float>(rows) * s)},
          QRect(0, sy, imageWidth, rows)};
}

// ---- CStaticText ----

CStaticText::CStaticText(CWindowBase* host, unsigned controlId, const Rect& controlRect, ColorRef colour,
                         unsigned format, QString caption, bool isVisible, bool isShown)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, true, true),
      textFormat(format),
      textColor(colour) {}

// The update rectangle is ignored; the whole control rect is drawn with the label's font and
// colour.
void CStaticText::Draw(QPainter& painter, const Rect&) {
  painter.setFont(font);
  painter.setPen(ToQColor(textColor));
  // kDtLabelText is added to whatever format was given, so every label is vertically centred and
  // word-elided.
  DrawTextFlags(painter, rect, displayText, textFormat | kDtLabelText);
}

// ---- CStaticImage ----

CStaticImage::CStaticImage(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                           bool isVisible, bool isShown)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, true, true) {}

// The result is LoadSkinImage's. Draw treats imageWidth as the width of one frame.
bool CStaticImage::SetImage(const QString& file) { return LoadSkinImage(Ui(), image, file, imageWidth, imageHeight); }

void CStaticImage::Draw(QPainter& painter, const Rect&) {
  // Frame n starts at column n * imageWidth. For example, frame 2 of 16-pixel frames is source x
  // 32..47. It is stretched into rect.
  DrawImage(painter, image, rect, QRect(frameIndex * imageWidth, 0, imageWidth, imageHeight));
}

void CStaticImage::ReleaseImages() { image.Reset(); }

// Adds this control's one image to the caller's list.
void CStaticImage::RestingImages(std::vector<const SkinImage*>& images) const {
  images.push_back(&image);
}

// ---- CSliderControl ----

CSliderControl::CSliderControl(CWindowBase* host, unsigned controlId, const Rect& controlRect, int stepCount,
                               int marginLeft, int marginRight, QString caption, bool isVisible, bool isShown,
                               bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      leftMargin(marginLeft),
      rightMargin(marginRight),
      steps(static_cast<std::size_t>(std::max(1, stepCount))) {
  // Steps and knobRect must be valid before the first draw or hit test. steps always holds at
  // least one entry, so steps[0] exists.
  Layout();
}

// Step positions are absolute x coordinates. For example, rect 10..110 with margins 5 and 5 and 5
// steps gives usableWidth 90 and steps 15, 37, 60, 82, 105. The inner ones use i*90/4 truncated,
// plus 15.
void CSliderControl::Layout() {
  usableWidth = rect.Width() - leftMargin - rightMargin;
  const int n = static_cast<int>(steps.size());
  for (int i = 0; i < n; ++i) {
    int p = 0;
    // With one step, i is both 0 and n-1, so this branch runs first and the line below overrides
    // it.
    if (i == 0) {
      p = rect.left + leftMargin;
    } else if (i == n - 1) {
      p = rect.right - rightMargin;
    } else {
      p = i * usableWidth / (n - 1) + leftMargin + rect.left;
    }
    steps[static_cast<std::size_t>(i)] = p;
  }
  // A single-step slider sits at the right end, not the left.
  if (n == 1) steps[0] = rect.right - rightMargin;
  // The knob hit area depends on the step positions, so it is rebuilt after every layout.
  PlaceKnob();
}

// The hit area reaches leftMargin left and rightMargin right of the step, over the full height.
// For example, step 60 with margins 5 and 5 gives 55..65.
void CSliderControl::PlaceKnob() {
  const int p = steps[static_cast<std::size_t>(value)];
  knobRect = {p - leftMargin, rect.top, p + rightMargin, rect.bottom};
}

bool CSliderControl::SetKnobImage(const QString& file) { return LoadSkinImage(Ui(), knobImage, file, knobWidth, knobHeight); }

// Out-of-range steps clamp. With 5 steps, 9 gives 4 and -1 gives 0. It does not notify the host.
void CSliderControl::SetValue(int step) {
  value = std::clamp(step, 0, static_cast<int>(steps.size()) - 1);
  PlaceKnob();
}

// Step positions are absolute, so a moved or resized control must lay them out again.
void CSliderControl::SetControlRect(const Rect& newRect) {
  CButtonBase::SetControlRect(newRect);
  Layout();
}

// Steps past each truncated midpoint while x is at or beyond it. For example, with steps 15, 37,
// 60: x 26 reaches midpoint 26, so the result is 1; it stops before 48. x left of the first step
// gives 0, and x past the last gives n-1.
int CSliderControl::NearestStep(int x) const {
  std::size_t i = 0;
  while (i + 1 < steps.size() && x >= (steps[i] + steps[i + 1]) / 2) ++i;
  return static_cast<int>(i);
}

// The return value reports only a hover-state change; value changes during a drag are shown
// through InvalidateSelf.
bool CSliderControl::OnMouseMove(unsigned, int x, int y) {
  if (disabled) return false;
  const int old = state;
  // While pressed, the state stays pressed even outside the control, so a drag keeps going.
  if (state != kStatePressed) state = rect.Contains(x, y) ? kStateHover : kStateNormal;
  // This is reached only when not pressed and outside, which drops a drag left over from an
  // earlier press.
  if (state == kStateNormal) dragging = false;
  if (dragging) {
    // The pointer is clamped to the control, so dragging past either end still yields the first or
    // last step.
    const int clamped = std::clamp(x, rect.left, rect.right);
    // dragPosition is where Draw places the knob's left edge while dragging.
    dragPosition = clamped - leftMargin;
    value = NearestStep(clamped);
    InvalidateSelf();
    // Sent on every move during a drag, even when the step is unchanged.
    Notify(id, static_cast<WPARAM>(value), kNotifyValueChanged);
  }
  return state != old;
}

// A press on the track sets the pressed state. Only a press on the knob's hit area starts a drag;
// elsewhere the value jumps at release.
bool CSliderControl::OnLButtonDown(unsigned, int x, int y) {
  if (disabled || !rect.Contains(x, y)) return false;
  const int old = state;
  state = kStatePressed;
  if (knobRect.Contains(x, y)) {
    dragging = true;
    dragPosition = x - leftMargin;
  }
  Notify(id, 0, kNotifyPressed);
  return state != old;
}

// Release inside snaps to the step under the pointer and sends a click with wparam 0. Release
// outside keeps the value reached by dragging.
bool CSliderControl::OnLButtonUp(unsigned, int x, int y) {
  if (disabled) return false;
  const int old = state;
  const bool wasDragging = dragging;
  dragging = false;
  if (rect.Contains(x, y)) {
    state = kStateHover;
    value = NearestStep(x);
    PlaceKnob();
    Notify(id, 0, kNotifyClicked);
  } else {
    state = kStateNormal;
    // The dragged value stays; the knob's hit area follows it.
    PlaceKnob();
  }
  // Ending a drag also returns true, so the knob is redrawn at its step instead of at
  // dragPosition.
  return state != old || wasDragging;
}

// The knob is drawn at its design size times the scale, from the top of the rect, left of its step
// by leftMargin.
void CSliderControl::Draw(QPainter& painter, const Rect&) {
  const float s = Ui().scale;
  const int width = Scaled(knobWidth, s);
  const int height = Scaled(knobHeight, s);
  int x = steps[static_cast<std::size_t>(value)] - leftMargin;
  // While dragging, the knob follows dragPosition but stays inside the rect. std::max handles a
  // knob wider than the rect, where the range would otherwise be inverted.
  if (dragging) x = std::clamp(dragPosition, rect.left, std::max(rect.left, rect.right - width));
  DrawImage(painter, knobImage, {x, rect.top, x + width, rect.top + height}, QRect(0, 0, knobWidth, knobHeight));
}

void CSliderControl::ReleaseImages() { knobImage.Reset(); }

void CSliderControl::RestingImages(std::vector<const SkinImage*>& images) const {
  images.push_back(&knobImage);
}

// ---- value bars ----

CValueBarControl::CValueBarControl(CWindowBase* host, unsigned controlId, const Rect& controlRect, int maximum,
                                   int marginTop, int marginBottom, QString caption, bool isVisible, bool isShown,
                                   bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      maxValue(maximum),
      topMargin(marginTop),
      bottomMargin(marginBottom) {}

// Fill and background share imageWidth and imageHeight, so the image loaded last sets the size
// Draw uses for both.
bool CValueBarControl::SetFillImage(const QString& file) {
  return LoadSkinImage(Ui(), fillImage, file, imageWidth, imageHeight);
}
bool CValueBarControl::SetBackgroundImage(const QString& file) {
  return LoadSkinImage(Ui(), backgroundImage, file, imageWidth, imageHeight);
}

// Maps the bottom row to 0 and rises linearly. For example, with rect 0..100 and maxValue 10: y
// 100 or 99 gives 0, y 50 gives 4, y 0 gives 9. Points above or below clamp first, and a
// zero-height bar gives 0.
int CValueBarControl::ValueAt(int y) const {
  const int height = rect.bottom - rect.top;
  if (height <= 0) return 0;
  const int clamped = std::clamp(y, rect.top, rect.bottom);
  // Subtracting a row for points above the bottom edge puts the top row at maxValue-1, which Draw
  // fills completely.
  const int above = clamped != rect.bottom ? 1 : 0;
  return (rect.bottom - above - clamped) * maxValue / height;
}

// The background is drawn at its scaled size from the top-left corner, not stretched to the rect.
void CValueBarControl::Draw(QPainter& painter, const Rect&) {
  const float s = Ui().scale;
  const QRect whole(0, 0, imageWidth, imageHeight);
  DrawImage(painter, backgroundImage,
            {rect.left, rect.top, rect.left + Scaled(imageWidth, s), rect.top + Scaled(imageHeight, s)}, whole);
  // A bar without a range (none given yet) shows no fill rather than dividing by zero.
  if (maxValue <= 0) return;
  // A value beyond the range (a range that shrank) fills the bar, never more.
  const int filled = std::clamp((rect.bottom - rect.top) * (value + 1) / maxValue, 0, rect.bottom - rect.top);
  int y0 = rect.bottom - filled;
  // Above scale 1, an odd fill height starts one row higher. For example, bottom 100 and filled 51
  // start at 48 instead of 49.
  if (s > 1.0F && filled % 2 != 0) --y0;
  const FillPart fill = FillFrom(rect, y0, imageWidth, imageHeight, s);
  DrawImage(painter, fillImage, fill.dest, fill.source);
}

void CValueBarControl::ReleaseImages() {
  fillImage.Reset();
  backgroundImage.Reset();
}

// Both images are listed.
void CValueBarControl::RestingImages(std::vector<const SkinImage*>& images) const {
  images.insert(images.end(), {&fillImage, &backgroundImage});
}

// Without a drag, only the base hover handling runs. During a drag, the value follows y through
// ValueAt, is sent on every move, and the result is false.
bool CVerticalSliderControl::OnMouseMove(unsigned flags, int x, int y) {
  if (disabled) return false;
  if (!dragging) return CButtonBase::OnMouseMove(flags, x, y);
  value = ValueAt(y);
  InvalidateSelf();
  Notify(id, static_cast<WPARAM>(value), kNotifyValueChanged);
  return false;
}

// A press anywhere inside starts a drag and jumps the value to the pressed row. Only
// kNotifyPressed is sent here.
bool CVerticalSliderControl::OnLButtonDown(unsigned, int x, int y) {
  if (disabled || !rect.Contains(x, y)) return false;
  state = kStatePressed;
  dragging = true;
  value = ValueAt(y);
  Notify(id, 0, kNotifyPressed);
  return true;
}

// Any release ends the drag, inside or out; state and click handling are left to CButtonBase.
bool CVerticalSliderControl::OnLButtonUp(unsigned flags, int x, int y) {
  dragging = false;
  return CButtonBase::OnLButtonUp(flags, x, y);
}

// ---- CTabControl ----

CTabControl::CTabControl(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                         unsigned format, bool isVisible, bool isShown, bool isDisabled, TabSelection* tabs)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      textFormat(format),
      leftInset(kTabStyle.leftInset),
      selection(tabs) {}

// All four tab images share imageWidth and imageHeight, and the last one loaded sets the source
// size.
bool CTabControl::SetNormalImage(const QString& file) {
  return LoadSkinImage(Ui(), normalImage, file, imageWidth, imageHeight);
}
bool CTabControl::SetHoverImage(const QString& file) { return LoadSkinImage(Ui(), hoverImage, file, imageWidth, imageHeight); }
bool CTabControl::SetSelectedImage(const QString& file) {
  return LoadSkinImage(Ui(), selectedImage, file, imageWidth, imageHeight);
}
bool CTabControl::SetSelectedHoverImage(const QString& file) {
  return LoadSkinImage(Ui(), selectedHoverImage, file, imageWidth, imageHeight);
}
void CTabControl::SetTextInset(int leftPixels, int rightPixels) {
  leftInset = leftPixels;
  rightInset = rightPixels;
}

// The click position is ignored. Without a selection, or when Select(id) returns false, nothing
// happens and the result is false. Otherwise the whole host is invalidated, since the previously
// selected tab must redraw too.
bool CTabControl::ApplyClick(int, int) {
  if (selection == nullptr || !selection->Select(id)) return false;
  if (hostWnd != nullptr) hostWnd->Invalidate();
  return true;
}

// Sends the tab's id as wparam as well as the control id, and always returns false.
bool CTabControl::OnRButtonUp(unsigned, int x, int y) {
  if (!disabled && rect.Contains(x, y)) Notify(id, id, kNotifyRightClicked);
  return false;
}

void CTabControl::Draw(QPainter& painter, const Rect&) {
  int look = state;
  // An unselected tab uses its state number as the index. A selected one uses 2, or 3 under hover.
  if (IsSelected()) look = state == kStateHover ? 3 : 2;
  const SkinImage* images[] = {&normalImage, &hoverImage, &selectedImage, &selectedHoverImage};
  DrawImage(painter, *images[look], rect, QRect(0, 0, imageWidth, imageHeight));
  // The caption is drawn over the image, within the left and right insets.
  DrawCaption(painter, text, kTabStyle.text, leftInset, rightInset, textFormat);
}

void CTabControl::ReleaseImages() {
  normalImage.Reset();
  hoverImage.Reset();
  selectedImage.Reset();
  selectedHoverImage.Reset();
}

// Only the normal and selected images are listed; the two hover images are not.
void CTabControl::RestingImages(std::vector<const SkinImage*>& images) const {
  images.insert(images.end(), {&normalImage, &selectedImage});
}

// ---- CVScrollBar ----

CVScrollBar::CVScrollBar(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                         bool isVisible, bool isShown, bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true) {
  // At construction frameHeight is still 0, so the track spans the whole rect until arrows are
  // set.
  Layout();
}

bool CVScrollBar::LoadArrows() {
  return SetArrowImages(LoadEmbeddedImage(Ui(), kScrollBarStyle.upArrowResource),
                        LoadEmbeddedImage(Ui(), kScrollBarStyle.downArrowResource));
}

// Up and down share frameWidth and frameHeight. Both strips are always set, then the track is laid
// out again for the new arrow height.
bool CVScrollBar::SetArrowImages(QImage up, QImage down) {
  bool both = SetStripImage(upArrow, std::move(up), frameWidth, frameHeight);
  // The call comes before `&& both`, so the down strip is set even when the up strip failed.
  both = SetStripImage(downArrow, std::move(down), frameWidth, frameHeight) && both;
  Layout();
  return both;
}

void CVScrollBar::SetControlRect(const Rect& newRect) {
  CButtonBase::SetControlRect(newRect);
  Layout();
}

// The track is inclusive of trackBottom_. For example, rect 0..200 with a 24-pixel scaled arrow
// gives track rows 24..175.
void CVScrollBar::Layout() {
  // The arrows take their drawn height at every scale, so a click on any part of an arrow hits it.
  const int arrow = Ui().Scaled(frameHeight);
  trackTop_ = rect.top + arrow;
  // std::max keeps the track non-inverted when the rect is shorter than two arrows.
  trackBottom_ = std::max(trackTop_, rect.bottom - arrow - 1);
  PlaceThumb();
}

void CVScrollBar::PlaceThumb() {
  // With no range, the thumb fills the whole track.
  if (range <= 0) {
    thumbTop_ = trackTop_;
    thumbBottom_ = trackBottom_;
    return;
  }
  // Rows are counted inclusively, and ratio is pixels per scroll unit. For example, a 152-row
  // track with range 1000, page 250 and position 500 gives ratio 0.152, top trackTop+76, size 38
  // and bottom top+37.
  const int length = trackBottom_ - trackTop_ + 1;
  const double ratio = static_cast<double>(length) / range;
  thumbTop_ = std::clamp(trackTop_ + static_cast<int>(scrollPos * ratio + 0.5), trackTop_, trackBottom_);
  const int size = std::min(length, static_cast<int>(page * ratio + 0.5));
  // A page of 0 gives size 0; the clamp then leaves a one-row thumb.
  thumbBottom_ = std::clamp(thumbTop_ + size - 1, thumbTop_, trackBottom_);
}

// The position is stored unclamped; only the thumb is clamped. During a drag, ThumbTop still shows
// the drag position.
void CVScrollBar::SetScrollInfo(int position, int pageSize, int rangeSize) {
  scrollPos = position;
  page = pageSize;
  range = rangeSize;
  PlaceThumb();
  InvalidateSelf();
}

// Arrows are tested first by the track bounds. Thumb bounds come from ThumbTop and ThumbBottom, so
// during a drag they follow the dragged thumb.
int CVScrollBar::PartAt(int x, int y) const {
  if (!rect.Contains(x, y)) return kNoPart;
  if (y < trackTop_) return kUpArrow;
  if (y > trackBottom_) return kDownArrow;
  if (y < ThumbTop()) return kAboveThumb;
  if (y > ThumbBottom()) return kBelowThumb;
  return kThumb;
}

// A pressed part stays pressed; the others become hover under the pointer, else normal. Draw uses
// the arrow states as strip frame indexes.
bool CVScrollBar::TrackParts(int x, int y) {
  const int part = PartAt(x, y);
  const int up = upState == kStatePressed ? upState : (part == kUpArrow ? kStateHover : kStateNormal);
  const int down = downState == kStatePressed ? downState : (part == kDownArrow ? kStateHover : kStateNormal);
  const int thumb = thumbState == kStatePressed ? thumbState : (part == kThumb ? kStateHover : kStateNormal);
  const bool changed = up != upState || down != downState || thumb != thumbState;
  upState = up;
  downState = down;
  thumbState = thumb;
  return changed;
}

bool CVScrollBar::OnMouseMove(unsigned flags, int x, int y) {
  if (disabled) return false;
  if (!dragging_) {
    const bool barChanged = CButtonBase::OnMouseMove(flags, x, y);
    // TrackParts is evaluated before the `||`, so part states update even when the bar state
    // changed.
    return TrackParts(x, y) || barChanged;
  }
  const int height = dragBottom_ - dragTop_;
  // The thumb keeps its height and moves with the pointer at the offset where it was grabbed,
  // clamped so its last row stays within the track.
  const int top = std::clamp(y - dragOffset_, trackTop_, std::max(trackTop_, trackBottom_ - height));
  const bool moved = top != dragTop_;
  dragTop_ = top;
  dragBottom_ = top + height;
  const int length = trackBottom_ - trackTop_ + 1;
  // Inverts PlaceThumb's mapping in 64 bits so that the row offset times range cannot overflow.
  // For example, offset 76 on a 152-row track with range 1000 gives 500.
  const int position = static_cast<int>(static_cast<long long>(dragTop_ - trackTop_) * range / length);
  // The host is notified only when the position actually changes.
  if (position != scrollPos) {
    scrollPos = position;
    Notify(id, 0, kNotifyValueChanged);
  }
  return moved;
}

// A press on an arrow or the track only marks that part and reports it in wparam, leaving
// scrolling to the host. A press on the thumb starts a drag.
bool CVScrollBar::OnLButtonDown(unsigned, int x, int y) {
  if (disabled || !rect.Contains(x, y)) return false;
  state = kStatePressed;
  const int part = PartAt(x, y);
  if (part == kUpArrow) upState = kStatePressed;
  if (part == kDownArrow) downState = kStatePressed;
  if (part == kThumb) {
    thumbState = kStatePressed;
    dragging_ = true;
    // Keeps the grab point inside the thumb, so the thumb does not jump under the pointer.
    dragOffset_ = y - thumbTop_;
    dragTop_ = thumbTop_;
    dragBottom_ = thumbBottom_;
  }
  Notify(id, static_cast<WPARAM>(part), kNotifyPressed);
  return true;
}

bool CVScrollBar::OnLButtonUp(unsigned, int x, int y) {
  if (disabled) return false;
  const bool inside = rect.Contains(x, y);
  const bool wasDragging = dragging_;
  dragging_ = false;
  state = inside ? kStateHover : kStateNormal;
  upState = downState = thumbState = kStateNormal;
  // A drag that ends outside still notifies, so the host sees the final position.
  if (wasDragging || inside) Notify(id, 0, kNotifyClicked);
  // The drag is over, so the thumb is placed again from scrollPos. TrackParts then restores hover
  // after the reset.
  PlaceThumb();
  TrackParts(x, y);
  InvalidateSelf();
  return true;
}

void CVScrollBar::Draw(QPainter& painter, const Rect&) {
  const float s = Ui().scale;
  FillRect(painter, rect, kScrollBarStyle.track);
  const int arrowWidth = Scaled(frameWidth, s);
  const int arrowHeight = Scaled(frameHeight, s);
  DrawImage(painter, upArrow, {rect.left, rect.top, rect.left + arrowWidth, rect.top + arrowHeight},
            QRect(upState * frameWidth, 0, frameWidth, frameHeight));
  DrawImage(painter, downArrow, {rect.left, rect.bottom - arrowHeight, rect.left + arrowWidth, rect.bottom},
            QRect(downState * frameWidth, 0, frameWidth, frameHeight));
  // ThumbBottom is the thumb's last row, so one is added to make the exclusive bottom edge.
  const Rect thumb{rect.left, ThumbTop(), rect.right, ThumbBottom() + 1};
  const bool hovered = thumbState != kStateNormal;
  FillRect(painter, thumb, hovered ? kScrollBarStyle.thumbHoverEdge : kScrollBarStyle.thumbEdge);
  const int inset = Scaled(1.0, s);
  // The face is inset by one scaled pixel on the left, top and right but not at the bottom,
  // leaving the edge colour as a border.
  FillRect(painter, thumb.Inset(inset, inset, inset, 0),
           hovered ? kScrollBarStyle.thumbHoverFace : kScrollBarStyle.thumbFace);
}

void CVScrollBar::ReleaseImages() {
  upArrow.Reset();
  downArrow.Reset();
}

void CVScrollBar::RestingImages(std::vector<const SkinImage*>& images) const {
  images.insert(images.end(), {&upArrow, &downArrow});
}

}  // namespace pelrin
