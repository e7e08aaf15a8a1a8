// The windowless control base.
#include "ui/control_base.h"

#include "ui/skin.h"
#include "ui/window_base.h"

namespace pelrin {

// The host is dereferenced here to read its context's font height and face, so a control can't be
// built without one; the font exists from the start, even if SetFont is never called.
CControlBase::CControlBase(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption,
                           bool isVisible, bool isShown, bool isDisabled, bool isMouseEnabled)
    : id(controlId),
      rect(controlRect),
      visible(isVisible),
      shown(isShown),
      disabled(isDisabled),
      mouseEnabled(isMouseEnabled),
      text(std::move(caption)),
      hostWnd(host),
      font(MakeFont(host->Ui().font.height, host->Ui().font.face)) {}

CControlBase::~CControlBase() = default;

// Forwards to the host on every call, so hostWnd must not be null wherever Ui is used.
UiContext& CControlBase::Ui() const { return hostWnd->Ui(); }

void CControlBase::OnFocusLost(bool) {}
void CControlBase::SetControlRect(const Rect& newRect) { rect = newRect; }
Rect CControlBase::GetControlRect() const { return rect; }

void CControlBase::SetText(const QString& newText) {
  // An equal text returns before the repaint, so setting the same caption again costs no redraw.
  if (newText == text) return;
  text = newText;
  InvalidateSelf();
}

QString CControlBase::GetText() const { return text; }
// Neither this nor SetShown repaints; both flags must be true for IsDisplayed, so the caller
// invalidates after changing either.
void CControlBase::SetVisible(bool isVisible) { visible = isVisible; }
void CControlBase::SetShown(bool isShown) { shown = isShown; }
// The default handlers return false, so the host repaints nothing for a control that doesn't
// override them.
bool CControlBase::OnMouseMove(unsigned, int, int) { return false; }
bool CControlBase::OnLButtonDown(unsigned, int, int) { return false; }
bool CControlBase::OnLButtonUp(unsigned, int, int) { return false; }
bool CControlBase::OnRButtonUp(unsigned, int, int) { return false; }
bool CControlBase::OnLButtonDblClk(unsigned, int, int) { return false; }
void CControlBase::RestingImages(std::vector<const SkinImage*>&) const {}

void CControlBase::ReleaseImages() {}

// No repaint here; the new font shows at the next Draw.
void CControlBase::SetFont(int height, const QString& face) { font = MakeFont(height, face); }

LRESULT CControlBase::Notify(unsigned message, WPARAM wparam, LPARAM lparam) const {
  // Returns the host's SendMessage result, or 0 when there is no host.
  return hostWnd != nullptr ? hostWnd->SendMessage(message, wparam, lparam) : 0;
}

void CControlBase::InvalidateSelf() const {
  // Only the control's own rectangle, in host client coordinates, is marked for repaint.
  if (hostWnd != nullptr) hostWnd->InvalidateRect(rect);
}

}  // namespace pelrin
