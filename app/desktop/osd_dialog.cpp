// The on-screen display.
#include "app/desktop/osd_dialog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVariantMap>

#include "app/desktop/osd_logic.h"
#include "ui/skin.h"
#include "ui/ui_scale.h"

namespace pelrin::app {
namespace {

constexpr QColor kBackground(0xA4, 0x49, 0xA4);
// Design pixels at scale 1, scaled when drawn.
constexpr int kStageX = 58, kStageY = 20;
constexpr int kValueY = 44;
constexpr int kRateY = 92;

}  // namespace

// The tool, frameless, stay-on-top, no-focus and bypass-window-manager flags keep the display out
// of the taskbar and focus order. Mouse transparency lets clicks pass through to what is
// underneath. The opacity is kAlpha / 255, so 128 gives about 0.5.
COSDDialog::COSDDialog(UiContext& ui)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      ui_(ui) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setWindowOpacity(kAlpha / 255.0);
  setWindowTitle(QStringLiteral("ZORVEL GAMING QX7 WL"));
}

void COSDDialog::SetTexts(const QString& stage, const QString& value, const QString& rate) {
  stageText_ = stage;
  valueText_ = value;
  rateText_ = rate;
  update();
}

// QRect::right() is left + width - 1, hence the + 1. On a work area whose right edge is 1919, x =
// 1920 - w. Without a primary screen the window is shown wherever it already is.
void COSDDialog::PlaceAndShow() {
  const int w = Ui().Scaled(kWidth);
  const int h = Ui().Scaled(kHeight);
  setFixedSize(w, h);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.right() + 1 - w, area.bottom() + 1 - h);
  }
  show();
}

void COSDDialog::Paint(QPainter& painter) {
  const float s = Ui().scale;
  painter.fillRect(QRect(0, 0, Scaled(kWidth, s), Scaled(kHeight, s)), kBackground);
  painter.setPen(Qt::white);
  const QString face = Ui().font.face;
  // Fonts by cell height and character width, as the display was designed.
  QFont bold = MakeFont(Scaled(24, s), face, 700);
  QFont large = MakeFont(Scaled(48, s), face, 400);
  // The given y is the top of the text; the ascent is added because drawText at a point takes the
  // baseline.
  auto drawAt = [&](const QFont& font, int x, int y, const QString& text) {
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.drawText(QPoint(Scaled(x, s), Scaled(y, s) + metrics.ascent()), text);
  };
  drawAt(bold, kStageX, kStageY, stageText_);
  // The value's x depends on the UI font's face and the text's length.
  drawAt(large, OsdValueX(face.toStdU16String(), static_cast<std::size_t>(valueText_.size())), kValueY, valueText_);
  drawAt(bold, OsdRateX(static_cast<std::size_t>(rateText_.size())), kRateY, rateText_);
}

// Every paint event renders the whole window and ignores the update region.
void COSDDialog::paintEvent(QPaintEvent*) {
  // Drawn off screen and copied in one block.
  QImage image = RenderToImage();
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

QImage COSDDialog::RenderToImage() {
  // The image is filled with the background before Paint, which fills the same area again.
  QImage image(Ui().Scaled(kWidth), Ui().Scaled(kHeight), QImage::Format_ARGB32_Premultiplied);
  image.fill(kBackground);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  Paint(painter);
  return image;
}

bool WindowsCanPlaceThemselves() {
  // Platform names starting with "wayland" (such as "wayland" or "wayland-egl") give false; xcb
  // and others give true.
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

COsdNotifier::COsdNotifier(QDBusConnection bus) : bus_(std::move(bus)) {}

// The result is true whenever a bus exists, before any answer. While a call is pending, a new
// change overwrites any earlier queued one, so only the newest waits.
bool COsdNotifier::Show(const QString& stage, const QString& value, const QString& rate) {
  if (!bus_.isConnected()) return false;
  if (waiting_) {
    queued_ = Texts{stage, value, rate};
  } else {
    Send({stage, value, rate});
  }
  return true;
}

void COsdNotifier::Send(const Texts& texts) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("transient"), true);
  // The body has two lines, "value\nrate". `id_` is 0 before the first answer, which asks the
  // service for a new notification.
  call << QStringLiteral("pelrin") << id_ << QStringLiteral("input-mouse") << texts.stage
       << QStringLiteral("%1\n%2").arg(texts.value, texts.rate) << QStringList() << hints << kExpireMs;
  // The flag is set before the call goes out, so a Show arriving before the answer queues its
  // texts instead of sending.
  waiting_ = true;
  // A child of this object: gone with it, so no answer arrives after the notifier is.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<uint> reply = *done;
    done->deleteLater();
    // Without an answer the next change starts a notification of its own.
    id_ = reply.isValid() ? reply.value() : 0;
    // The flag is cleared, and the queue emptied, before sending the queued texts, because Send
    // sets the flag again and a later Show may queue anew.
    waiting_ = false;
    if (queued_) {
      const Texts next = *queued_;
      queued_.reset();
      Send(next);
    }
  });
}

}  // namespace pelrin::app
