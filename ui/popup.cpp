// Popup windows and list popups.
#include "ui/popup.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimerEvent>

#include "ui/styles.h"
#include "ui/ui_scale.h"

namespace pelrin {
namespace {

// After every pointer move, the item under the cursor is checked again this long afterwards, so
// the highlight catches up once moves stop arriving.
constexpr int kPopupHoverMilliseconds = 50;

}  // namespace

CWndPopup::CWndPopup(UiContext& ui, int kind)
    : CWindowBase(ui, nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      popupKind(kind),
      font(MakeFont(ui.font.height, ui.font.face)) {
  // The popup deletes itself when closed, so an owner must drop its pointer on
  // kPopupClosedMessage. Opaque painting fits because paintEvent covers every pixel from the
  // buffer, and mouse tracking delivers moves with no button held, for hover.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
}

CWndPopup::~CWndPopup() = default;

// InitPopup runs before the first paint so a subclass can size itself (CListPopup resizes while
// laying out its items) and the buffer is painted at the final size. The 1 x 1 minimum keeps an
// empty rect from making a zero-sized window. This always returns true.
bool CWndPopup::Create(CWindowBase* owner, const Rect& screenRect, unsigned message, WPARAM value,
                       unsigned focusLoss) {
  owner_ = owner;
  resultMessage = message;
  ownerValue = value;
  focusLossMessage = focusLoss;
  position = QPoint(screenRect.left, screenRect.top);
  // A child of its owner stays above it and goes with it; the flags keep it a separate window.
  setParent(owner, windowFlags());
  resize(std::max(1, screenRect.Width()), std::max(1, screenRect.Height()));
  InitPopup();
  RepaintPopup();
  move(position);
  show();
  // A popup that leaves the keyboard to another (a submenu beside its menu) is shown without activation.
  if (!windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) activateWindow();
  return true;
}

void CWndPopup::RepaintPopup() {
  // The buffer is reallocated only when the size changed; update() then has paintEvent copy it to
  // the screen.
  if (buffer_.size() != size()) buffer_ = QImage(size(), QImage::Format_RGB32);
  QPainter painter(&buffer_);
  const Rect client{0, 0, width(), height()};
  FillRect(painter, client, kPopupStyle.border);
  FillRect(painter, client.Inset(1, 1, 1, 1), kPopupStyle.border);
  DrawPopup(painter, client);
  painter.end();
  update();
}

QImage CWndPopup::RenderToImage() {
  RepaintPopup();
  return buffer_;
}

void CWndPopup::DrawPopup(QPainter&, const Rect&) {}
void CWndPopup::InitPopup() {}
bool CWndPopup::OnPopupMouseMove(int, int) { return false; }
bool CWndPopup::OnPopupLButtonDown(int, int) { return false; }
bool CWndPopup::OnPopupLButtonUp(int, int) { return false; }
bool CWndPopup::OnPopupRButtonUp(int, int) { return false; }

LRESULT CWndPopup::SendToOwner(unsigned message, WPARAM wparam, LPARAM lparam) {
  return owner_ != nullptr ? owner_->SendMessage(message, wparam, lparam) : 0;
}

void CWndPopup::paintEvent(QPaintEvent* event) {
  // A resize since the last paint leaves the buffer stale, so it is redrawn before copying; only
  // the damaged part is copied.
  if (buffer_.size() != size()) RepaintPopup();
  QPainter painter(this);
  painter.drawImage(event->rect(), buffer_, event->rect());
}

void CWndPopup::mouseMoveEvent(QMouseEvent* event) {
  tracking_ = true;
  hoverTimer_.start(kPopupHoverMilliseconds, this);
  // Each move restarts the hover timer. While the left button is held, the highlight stays where
  // the press found it.
  if (buttonDown_) return;
  const QPoint p = event->position().toPoint();
  if (OnPopupMouseMove(p.x(), p.y())) RepaintPopup();
}

void CWndPopup::timerEvent(QTimerEvent* event) {
  // Timers other than the hover timer belong to the base window.
  if (event->timerId() != hoverTimer_.timerId()) {
    CWindowBase::timerEvent(event);
    return;
  }
  hoverTimer_.stop();
  const QPoint p = mapFromGlobal(QCursor::pos());
  if (OnPopupMouseMove(p.x(), p.y())) RepaintPopup();
}

void CWndPopup::leaveEvent(QEvent*) {
  tracking_ = false;
  hoverTimer_.stop();
  if (buttonDown_) return;
  const QPoint p = mapFromGlobal(QCursor::pos());
  // The cursor may not have moved on screen yet; a point left of the window is outside every item.
  const QPoint outside = rect().contains(p) ? QPoint(-1, -1) : p;
  if (OnPopupMouseMove(outside.x(), outside.y())) RepaintPopup();
}

void CWndPopup::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts a press; a right click is handled on release.
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // A press can arrive with no move before it, after the pointer left and came back without moving: the
  // item under it is found first, as the move would have.
  if (OnPopupMouseMove(p.x(), p.y())) RepaintPopup();
  buttonDown_ = true;
  capture_ = true;
  if (OnPopupLButtonDown(p.x(), p.y())) RepaintPopup();
}

void CWndPopup::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    OnPopupRButtonUp(p.x(), p.y());
    return;
  }
  // The press flags are cleared before the subclass sees the release, so later moves update the
  // highlight again.
  if (event->button() != Qt::LeftButton) return;
  capture_ = false;
  buttonDown_ = false;
  if (OnPopupLButtonUp(p.x(), p.y())) RepaintPopup();
}

void CWndPopup::ReportFocusLoss() {
  // Sent only when a focus-loss message was given; the kind in lparam lets an owner with several
  // popups tell them apart.
  if (focusLossMessage != 0 && owner_ != nullptr) SendToOwner(focusLossMessage, ownerValue, popupKind);
}

bool CWndPopup::event(QEvent* event) {
  // The deactivation is reported first; the base class still handles the event afterwards.
  if (event->type() == QEvent::WindowDeactivate) ReportFocusLoss();
  return CWindowBase::event(event);
}

void CWndPopup::closeEvent(QCloseEvent* event) {
  // An owner that has detached gets nothing, because SendToOwner returns 0 without an owner.
  SendToOwner(kPopupClosedMessage, 0, 0);
  event->accept();
}

// ---- CListPopup ----

CListPopup::CListPopup(UiContext& ui, int kind, int width, const QRect& source)
    : CWndPopup(ui, kind), itemWidth(width), imageSource(source) {}

bool CListPopup::SetItemImages(const QString& normal, const QString& highlighted, const QString& subNormal,
                               const QString& subHighlighted) {
  bool all = LoadSkinImage(Ui(), normalImage, normal, imageWidth, imageHeight);
  all = LoadSkinImage(Ui(), highlightImage, highlighted, imageWidth, imageHeight) && all;
  all = LoadSkinImage(Ui(), subNormalImage, subNormal, imageWidth, imageHeight) && all;
  return LoadSkinImage(Ui(), subHighlightImage, subHighlighted, imageWidth, imageHeight) && all;
}

void CListPopup::AddItem(const QString& itemText, int value, bool separator, bool subMenu) {
  PopupItem item;
  item.text = itemText;
  item.value = value;
  item.separator = separator;
  item.subMenu = subMenu;
  items.push_back(std::move(item));
  // The items are laid out again after each addition, so the window size always follows the item
  // list.
  LayoutItems();
}

void CListPopup::LayoutItems() {
  const float s = Ui().scale;
  // Starts 1 design pixel down for the border. At scale 1, two plain items of height h lie at 1 to
  // 1 + h and 1 + h to 1 + 2h, and the window is 2 + 2h high.
  int y = Scaled(1.0, s);
  const int left = Scaled(1.0, s);
  const int right = Scaled(itemWidth, s);
  for (PopupItem& item : items) {
    if (item.separator) {
      item.rect = {left, y + Scaled(2.0, s), right, y + Scaled(3.0, s)};
      y += Scaled(kPopupStyle.separatorHeight, s);
    } else {
      item.rect = {left, y, right, y + Scaled(kPopupStyle.itemHeight, s)};
      y += Scaled(kPopupStyle.itemHeight, s);
    }
  }
  resize(Scaled(itemWidth + 1, s), y + Scaled(1.0, s));
}

int CListPopup::ItemAt(int x, int y) const {
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Separators are never hit; the first item containing the point wins, and -1 means none.
    if (!items[i].separator && items[i].rect.Contains(x, y)) return static_cast<int>(i);
  }
  return -1;
}

void CListPopup::DrawPopup(QPainter& painter, const Rect&) {
  painter.setFont(font);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PopupItem& item = items[i];
    if (item.separator) {
      FillRect(painter, item.rect, kPopupStyle.separator);
      continue;
    }
    const bool lit = static_cast<int>(i) == hoverIndex;
    const SkinImage& background =
        item.subMenu ? (lit ? subHighlightImage : subNormalImage) : (lit ? highlightImage : normalImage);
    // The background depends on whether the item is a submenu and whether it is under the pointer;
    // imageSource picks the part of the skin image that is stretched over the item.
    DrawImage(painter, background, item.rect, imageSource);
    painter.setPen(ToQColor(lit ? kPopupStyle.highlightText : kPopupStyle.normalText));
    const int inset = kPopupStyle.textInset;
    DrawTextFlags(painter, item.rect.Inset(inset, 0, inset, 0), item.text,
                  kDtCenter | kDtVCenter | kDtSingleLine | kDtWordEllipsis);
  }
}

bool CListPopup::OnPopupMouseMove(int x, int y) {
  // Staying inside the current item skips the scan and the repaint; true is returned only when the
  // hovered item changed, which tells the caller to repaint.
  if (hoverIndex >= 0 && static_cast<std::size_t>(hoverIndex) < items.size() &&
      items[static_cast<std::size_t>(hoverIndex)].rect.Contains(x, y)) {
    return false;
  }
  const int before = hoverIndex;
  hoverIndex = ItemAt(x, y);
  return hoverIndex != before;
}

bool CListPopup::OnPopupLButtonDown(int x, int y) {
  if (!pressClearsHighlight_) return false;
  // Active only after SetPressClearsHighlight(true); false is returned even after clearing, so the
  // cleared highlight shows at the next repaint.
  if (hoverIndex >= 0 && !items[static_cast<std::size_t>(hoverIndex)].rect.Contains(x, y)) hoverIndex = -1;
  return false;
}

bool CListPopup::OnPopupLButtonUp(int x, int y) {
  if (hoverIndex < 0 || static_cast<std::size_t>(hoverIndex) >= items.size()) return false;
  const PopupItem& item = items[static_cast<std::size_t>(hoverIndex)];
  // A release outside the highlighted item cancels the choice and repaints with no highlight;
  // nothing is sent to the owner.
  if (!item.rect.Contains(x, y)) {
    hoverIndex = -1;
    return true;
  }
  result = PopupResult{};
  FillResult(item, result);
  // The owner gets the address of this popup's own result member, which stays valid only as long
  // as the popup.
  SendToOwner(resultMessage, ownerValue, reinterpret_cast<LPARAM>(&result));
  return false;
}

void CListPopup::FillResult(const PopupItem& item, PopupResult& out) {
  out.text = item.text;
  // Only the low byte of the value is kept: for example, a value of 0x1234 reports code 0x34 with
  // codeCount 1.
  out.code[0] = static_cast<std::uint8_t>(item.value & 0xFF);
  out.codeCount = 1;
}

}  // namespace pelrin
