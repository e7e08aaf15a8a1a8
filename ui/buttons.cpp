// The button controls and their shared pointer state machine.
#include "ui/buttons.h"

#include <algorithm>

#include "ui/styles.h"
#include "ui/ui_scale.h"
#include "ui/window_base.h"

namespace pelrin {
namespace {

// Pressed gets the pressed colour, hover the hover colour, and any other value the normal colour.
ColorRef StateColour(int state) {
  if (state == kStatePressed) return kButtonStyle.pressedText;
  return state == kStateHover ? kButtonStyle.hoverText : kButtonStyle.normalText;
}

// Picks the image for a look the same way: pressed, then hover, and everything else falls back to
// the normal image.
const SkinImage& LookImage(int look, const SkinImage& normal, const SkinImage& hover, const SkinImage& down) {
  if (look == kStatePressed) return down;
  return look == kStateHover ? hover : normal;
}

}  // namespace

// ---- selections ----

const RadioMember* RadioSelection::Find(unsigned memberId) const {
  // Linear search; with duplicate ids the first member listed wins, and an unknown id gives null.
  for (const RadioMember& member : members_) {
    if (member.id == memberId) return &member;
  }
  return nullptr;
}

bool RadioSelection::IsSelected(unsigned memberId) const {
  const RadioMember* member = Find(memberId);
  return member != nullptr && (mask & member->bit) != 0;
}

bool RadioSelection::Select(unsigned memberId) {
  const RadioMember* member = Find(memberId);
  if (member == nullptr) return false;
  const std::uint32_t before = mask;
  // Clears every bit of the member's group, then sets its own bit; bits outside the group stay.
  // Example: mask 0b1001, group 0b0111, bit 0b0010 gives 0b1000 | 0b0010 = 0b1010 and true;
  // selecting it again returns false.
  mask = (mask & ~member->group) | member->bit;
  return mask != before;
}

int TabSelection::IndexOf(unsigned tabId) const {
  // Tab ids run from firstId to firstId + count - 1. The tabId < firstId test comes first so the
  // unsigned subtraction cannot wrap. Example: firstId 300, count 3: 302 gives 2, while 303 and
  // 299 give -1.
  if (tabId < firstId || count <= 0 || tabId - firstId >= static_cast<unsigned>(count)) return -1;
  return static_cast<int>(tabId - firstId);
}

bool TabSelection::IsSelected(unsigned tabId) const {
  const int i = IndexOf(tabId);
  // index points at an int kept outside this object; without it no tab counts as selected.
  return i >= 0 && index != nullptr && *index == i;
}

bool TabSelection::Select(unsigned tabId) {
  const int i = IndexOf(tabId);
  // True only when the shared index actually changed, so an unknown id, a missing index or a
  // repeat click reports nothing to repaint.
  if (i < 0 || index == nullptr || *index == i) return false;
  *index = i;
  return true;
}

// ---- shared state machine ----

bool CButtonBase::OnMouseMove(unsigned, int x, int y) {
  // While pressed, moves are ignored, so the pressed look holds even after the pointer leaves the
  // rect, until release. Returns true only when the state changed, yet OnMoved runs on every
  // accepted move.
  if (disabled || state == kStatePressed) return false;
  const bool inside = rect.Contains(x, y);
  const int old = state;
  state = inside ? kStateHover : kStateNormal;
  OnMoved(inside);
  return state != old;
}

bool CButtonBase::OnLButtonDown(unsigned, int x, int y) {
  // A press counts only inside the rect and is reported through SendPressed at once.
  if (disabled || !rect.Contains(x, y)) return false;
  const int old = state;
  state = kStatePressed;
  SendPressed();
  return state != old;
}

// Not tied to a press in this control: any release inside the rect clicks. ApplyClick runs before
// SendClicked, so a listener already sees the new checked or selected value.
bool CButtonBase::OnLButtonUp(unsigned, int x, int y) {
  if (disabled) return false;
  const int old = state;
  bool lookChanged = false;
  if (rect.Contains(x, y)) {
    state = kStateHover;
    lookChanged = ApplyClick(x, y);
    SendClicked();
  } else {
    state = kStateNormal;
  }
  return lookChanged || state != old;
}

void CButtonBase::OnMoved(bool) {}
bool CButtonBase::ApplyClick(int, int) { return false; }
void CButtonBase::SendPressed() { Notify(id, 0, kNotifyPressed); }
void CButtonBase::SendClicked() { Notify(id, 0, kNotifyClicked); }

// The insets narrow the rect only horizontally; kDtButtonText is always added to the caller's
// format.
void CButtonBase::DrawCaption(QPainter& painter, const QString& caption, ColorRef colour, int leftInset,
                              int rightInset, unsigned format) const {
  painter.setFont(font);
  painter.setPen(ToQColor(colour));
  DrawTextFlags(painter, rect.Inset(leftInset, 0, rightInset, 0), caption, format | kDtButtonText);
}

// ---- CImageButton ----

CImageButton::CImageButton(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                           unsigned format, bool isVisible, bool isShown, bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      textFormat(format) {}

// Both loads write the one imageWidth and imageHeight pair, so the image loaded last sets the
// source rect used for every look.
bool CImageButton::SetNormalImage(const QString& file) {
  return LoadSkinImage(Ui(), normalImage, file, imageWidth, imageHeight);
}
bool CImageButton::SetHoverImage(const QString& file) {
  return LoadSkinImage(Ui(), hoverImage, file, imageWidth, imageHeight);
}
// The right inset is always reset to 0 here.
void CImageButton::SetTextInset(int leftPixels) {
  leftInset = leftPixels;
  rightInset = 0;
}

void CImageButton::OnMoved(bool inside) {
  if (reportsHover && inside) Notify(id, 0, kNotifyHoverMove);
}

// Unlike the base report, the id is passed in both slots.
void CImageButton::SendClicked() { Notify(id, id, kNotifyClicked); }

void CImageButton::Draw(QPainter& painter, const Rect&) {
  // Without a normal image neither image nor caption is drawn. Hover and pressed share the hover
  // image; only the caption colour tells them apart.
  if (normalImage.IsNull()) return;
  const QRect source(0, 0, imageWidth, imageHeight);
  DrawImage(painter, state == kStateNormal ? normalImage : hoverImage, rect, source);
  DrawCaption(painter, text, StateColour(state), leftInset, rightInset, textFormat);
}

void CImageButton::ReleaseImages() {
  normalImage.Reset();
  hoverImage.Reset();
}

// Only the normal image is listed as resting; the hover image is not.
void CImageButton::RestingImages(std::vector<const SkinImage*>& images) const {
  images.push_back(&normalImage);
}

// ---- CCheckButton ----

CCheckButton::CCheckButton(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                           unsigned format, bool isVisible, bool isShown, bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      textFormat(format),
      checkedColour(kButtonStyle.pressedText) {}

bool CCheckButton::SetNormalImage(const QString& file) {
  return LoadSkinImage(Ui(), normalImage, file, imageWidth, imageHeight);
}
bool CCheckButton::SetHoverImage(const QString& file) {
  return LoadSkinImage(Ui(), hoverImage, file, imageWidth, imageHeight);
}
bool CCheckButton::SetDownImage(const QString& file) {
  return LoadSkinImage(Ui(), checkedImage, file, imageWidth, imageHeight);
}
void CCheckButton::SetTextInset(int leftPixels, int rightPixels) {
  leftInset = leftPixels;
  rightInset = rightPixels;
}
void CCheckButton::SetLookTexts(QString unchecked, QString checkedLook) {
  uncheckedText = std::move(unchecked);
  checkedText = std::move(checkedLook);
}
void CCheckButton::SetCheckedTextWhite() { checkedColour = kButtonStyle.hoverText; }

// A click inside always flips the check and always reports a changed look.
bool CCheckButton::ApplyClick(int, int) {
  checked = !checked;
  return true;
}

void CCheckButton::Draw(QPainter& painter, const Rect&) {
  if (normalImage.IsNull()) return;
  // A checked button is drawn pressed whatever the pointer does; unchecked, it follows the hover
  // state.
  const int look = checked ? kStatePressed : state;
  const QString& lookText = look == kStatePressed ? checkedText : uncheckedText;
  // The look text is stored into text, not just drawn, so an empty look text keeps whichever text
  // was drawn last.
  if (!lookText.isEmpty()) text = lookText;
  const ColorRef colour = look == kStatePressed ? checkedColour : StateColour(look);
  DrawImage(painter, LookImage(look, normalImage, hoverImage, checkedImage), rect,
            QRect(0, 0, imageWidth, imageHeight));
  DrawCaption(painter, text, colour, leftInset, rightInset, textFormat);
}

void CCheckButton::ReleaseImages() {
  normalImage.Reset();
  hoverImage.Reset();
  checkedImage.Reset();
}

void CCheckButton::RestingImages(std::vector<const SkinImage*>& images) const {
  // Both normal and checked images are listed as resting, since a check button can sit in either
  // look.
  images.insert(images.end(), {&normalImage, &checkedImage});
}

// ---- CRadioButton ----

CRadioButton::CRadioButton(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                           bool isVisible, bool isShown, bool isDisabled, RadioSelection* radios)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      selection(radios) {}

bool CRadioButton::SetNormalImage(const QString& file) {
  return LoadSkinImage(Ui(), normalImage, file, imageWidth, imageHeight);
}
bool CRadioButton::SetHoverImage(const QString& file) {
  return LoadSkinImage(Ui(), hoverImage, file, imageWidth, imageHeight);
}
bool CRadioButton::SetDownImage(const QString& file) {
  return LoadSkinImage(Ui(), selectedImage, file, imageWidth, imageHeight);
}

bool CRadioButton::IsSelected() const { return selection != nullptr && selection->IsSelected(id); }

bool CRadioButton::ApplyClick(int, int) {
  // Returns false when there is no selection or the button was already selected, so no invalidate
  // happens then; OnLButtonUp still reports the click.
  if (selection == nullptr || !selection->Select(id)) return false;
  // The other buttons of the group draw from the same word; the host repaints them with the window.
  if (hostWnd != nullptr) hostWnd->Invalidate();
  return true;
}

void CRadioButton::Draw(QPainter& painter, const Rect&) {
  // Selected draws the down image whatever the pointer does; otherwise the state picks normal or
  // hover.
  const int look = IsSelected() ? kStatePressed : state;
  DrawImage(painter, LookImage(look, normalImage, hoverImage, selectedImage), rect,
            QRect(0, 0, imageWidth, imageHeight));
}

void CRadioButton::ReleaseImages() {
  normalImage.Reset();
  hoverImage.Reset();
  selectedImage.Reset();
}

void CRadioButton::RestingImages(std::vector<const SkinImage*>& images) const {
  images.insert(images.end(), {&normalImage, &selectedImage});
}

// ---- CColorSelectButton ----

CColorSelectButton::CColorSelectButton(CWindowBase* host, unsigned controlId, const Rect& controlRect,
                                       const Rect& swatch, QString caption, bool isVisible, bool isShown,
                                       bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      swatchRect(swatch),
      color(kButtonStyle.defaultSwatch) {}

// Only the swatch rect is filled with the colour; no image or caption is drawn, and the pointer
// state never changes the look.
void CColorSelectButton::Draw(QPainter& painter, const Rect&) { FillRect(painter, swatchRect, color); }

// ---- CColorSelectCheckButton ----

CColorSelectCheckButton::CColorSelectCheckButton(CWindowBase* host, unsigned controlId, const Rect& controlRect,
                                                 QString caption, bool isVisible, bool isShown, bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      color(kButtonStyle.defaultSwatch) {}

bool CColorSelectCheckButton::SetNormalImage(const QString& file) {
  return LoadSkinImage(Ui(), normalImage, file, imageWidth, imageHeight);
}
bool CColorSelectCheckButton::SetHoverImage(const QString& file) {
  return LoadSkinImage(Ui(), selectedImage, file, imageWidth, imageHeight);
}

// Like a release, not tied to a preceding press: a double click inside sets hover and reports the
// double click, while one outside only resets the state.
bool CColorSelectCheckButton::OnLButtonDblClk(unsigned, int x, int y) {
  if (disabled) return false;
  const int old = state;
  if (rect.Contains(x, y)) {
    state = kStateHover;
    Notify(id, 0, kNotifyDoubleClicked);
  } else {
    state = kStateNormal;
  }
  return state != old;
}

void CColorSelectCheckButton::Draw(QPainter& painter, const Rect&) {
  // The image follows selected, not the pointer state, so hovering never changes it; the colour
  // then fills the rect inset on all sides by a scaled design inset.
  DrawImage(painter, selected ? selectedImage : normalImage, rect, QRect(0, 0, imageWidth, imageHeight));
  const int inset = Ui().Scaled(kButtonStyle.swatchInset);
  FillRect(painter, rect.Inset(inset, inset, inset, inset), color);
}

void CColorSelectCheckButton::ReleaseImages() {
  normalImage.Reset();
  selectedImage.Reset();
}

void CColorSelectCheckButton::RestingImages(std::vector<const SkinImage*>& images) const {
  images.insert(images.end(), {&normalImage, &selectedImage});
}

// ---- CComboButton ----

CComboButton::CComboButton(CWindowBase* host, unsigned controlId, const Rect& controlRect, unsigned result,
                           QString shownText, QString caption, unsigned format, bool isVisible, bool isShown,
                           bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      resultMessage(result),
      comboText(std::move(shownText)),
      textFormat(format) {}

bool CComboButton::SetNormalImage(const QString& file) {
  return LoadSkinImage(Ui(), normalImage, file, imageWidth, imageHeight);
}
bool CComboButton::SetHoverImage(const QString& file) {
  return LoadSkinImage(Ui(), hoverImage, file, imageWidth, imageHeight);
}
// Asks for this control to be redrawn so the new text shows.
void CComboButton::SetComboText(const QString& newText) {
  comboText = newText;
  InvalidateSelf();
}
void CComboButton::SetTextInset(int leftPixels, int rightPixels) {
  leftInset = leftPixels;
  rightInset = rightPixels;
}

// Each move inside sends one entered report until kEnterMessages have gone out, then stays quiet
// until a leave resets the count. Example: moves inside 1 to 5 report, the fifth sets entered, and
// move 6 reports nothing.
void CComboButton::OnMoved(bool inside) {
  if (inside) {
    left = false;
    if (!entered) {
      Notify(resultMessage, id, kNotifyEntered);
      if (++enterCounter >= kEnterMessages) entered = true;
    }
    return;
  }
  // One leave report per exit; while holdHover is set none is sent and left stays false, so the
  // first outside move after it is cleared reports the leave.
  if (left || holdHover) return;
  entered = false;
  enterCounter = 0;
  left = true;
  Notify(resultMessage, id, kNotifyLeft);
}

// Reports to resultMessage with the control id as the second value, as the enter and leave reports
// do.
void CComboButton::SendClicked() { Notify(resultMessage, id, kNotifyClicked); }

void CComboButton::Draw(QPainter& painter, const Rect&) {
  // holdHover keeps the lit look while the popup is open, even after the pointer leaves. The
  // caption is drawn even when no image was loaded.
  const bool lit = holdHover || state != kStateNormal;
  if (!normalImage.IsNull()) {
    DrawImage(painter, lit ? hoverImage : normalImage, rect, QRect(0, 0, imageWidth, imageHeight));
  }
  DrawCaption(painter, comboText, lit ? kButtonStyle.hoverText : kButtonStyle.normalText, leftInset, rightInset,
              textFormat);
}

void CComboButton::ReleaseImages() {
  normalImage.Reset();
  hoverImage.Reset();
}

void CComboButton::RestingImages(std::vector<const SkinImage*>& images) const {
  images.push_back(&normalImage);
}

// ---- CLinkButton ----

CLinkButton::CLinkButton(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                         unsigned format, bool isVisible, bool isShown, bool isDisabled)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, isDisabled, true),
      textFormat(format) {}

void CLinkButton::OnMoved(bool inside) {
  // Reports only changes between inside and outside, so repeated moves on one side send nothing.
  if (inside == entered) return;
  entered = inside;
  Notify(id, 0, inside ? kNotifyEntered : kNotifyLeft);
}

void CLinkButton::Draw(QPainter& painter, const Rect&) {
  // Caption only, with no insets; the state picks its colour.
  DrawCaption(painter, text, StateColour(state), 0, 0, textFormat);
}

}  // namespace pelrin
