// The on-screen display.
#include "app/osd_dialog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVariantMap>

#include "app/osd_logic.h"
#include "ui/skin.h"
#include "ui/ui_scale.h"

namespace pelrin::app {
namespace {

constexpr QColor kBackground(0xA4, 0x49, 0xA4);
constexpr int kStageX = 58, kStageY = 20;
constexpr int kValueY = 44;
constexpr int kRateY = 92;

}  // namespace

// A frameless tool window that stays above others and takes no focus; on X11 the window manager is
// bypassed, so the window appears where it is moved.
COSDDialog::COSDDialog()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Clicks pass through to whatever lies below, and showing the window does not take activation
  // from the active one.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // kAlpha of 128 gives the whole window an opacity of about 0.5.
  setWindowOpacity(kAlpha / 255.0);
  setWindowTitle(QStringLiteral("ZORVEL GAMING QX7 WL"));
}

void COSDDialog::SetTexts(const QString& stage, const QString& value, const QString& rate) {
  stageText_ = stage;
  valueText_ = value;
  rateText_ = rate;
  update();
}

void COSDDialog::PlaceAndShow() {
  // The size is recomputed on every show, so a changed UI scale takes effect the next time the
  // display appears.
  const int w = Scaled(kWidth);
  const int h = Scaled(kHeight);
  setFixedSize(w, h);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // QRect::right() and bottom() are one less than the far edge, hence the +1: for a work area
    // from 0 to 1919 and a width of 180, the window's x is 1740.
    move(area.right() + 1 - w, area.bottom() + 1 - h);
  }
  show();
}

void COSDDialog::Paint(QPainter& painter) {
  const float s = UiScale();
  painter.fillRect(QRect(0, 0, Scaled(kWidth, s), Scaled(kHeight, s)), kBackground);
  painter.setPen(Qt::white);
  const QString face = UiFont().face;
  // Fonts by cell height and character width, as the display was designed.
  QFont bold = MakeFont(Scaled(24, s), face, 700);
  QFont large = MakeFont(Scaled(48, s), face, 400);
  // Positions are design units scaled by s; adding the ascent turns the given y, the top of the
  // text cell, into the baseline that drawText expects.
  auto drawAt = [&](const QFont& font, int x, int y, const QString& text) {
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.drawText(QPoint(Scaled(x, s), Scaled(y, s) + metrics.ascent()), text);
  };
  drawAt(bold, kStageX, kStageY, stageText_);
  drawAt(large, OsdValueX(face.toStdU16String(), static_cast<std::size_t>(valueText_.size())), kValueY, valueText_);
  drawAt(bold, OsdRateX(static_cast<std::size_t>(rateText_.size())), kRateY, rateText_);
}

void COSDDialog::paintEvent(QPaintEvent*) {
  // Drawn off screen and copied in one block.
  QImage image = RenderToImage();
  // The whole window is redrawn from a fresh image on every paint event, whatever region was
  // exposed.
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

QImage COSDDialog::RenderToImage() {
  QImage image(Scaled(kWidth), Scaled(kHeight), QImage::Format_ARGB32_Premultiplied);
  image.fill(kBackground);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  Paint(painter);
  return image;
}

bool WindowsCanPlaceThemselves() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool ShowOsdNotification(const QString& stage, const QString& value, const QString& rate) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Returns false only when there is no session bus connection; otherwise it returns true as soon
  // as the call is sent, before any answer.
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Each change replaces the last notification instead of piling up; the call never waits for an answer.
  static uint lastId = 0;
  QVariantMap hints;
  hints.insert(QStringLiteral("transient"), true);
  // The arguments of the freedesktop Notify call, in order: application name, the id to replace (0
  // for a new one), icon, summary, body, no actions, hints, and an expiry of 1800 ms.
  call << QStringLiteral("pelrin") << lastId << QStringLiteral("input-mouse") << stage
       << QStringLiteral("%1\n%2").arg(value, rate) << QStringList() << hints << 1800;
  // The watcher has no parent; the finished handler deletes it with deleteLater. An error reply
  // leaves lastId as it was.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<uint> reply = *done;
    if (reply.isValid()) lastId = reply.value();
    done->deleteLater();
  });
  return true;
}

}  // namespace pelrin::app
