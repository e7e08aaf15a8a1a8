/*
 * Sends one desktop notification at a time over the session bus's org.freedesktop.Notifications
 * service without blocking the caller. Show builds a Notify call that passes the service's number
 * from the last answer, so a later notice replaces the earlier one, and hands the call to a
 * watcher owned by this object. When the answer comes, a valid reply stores the new number. A
 * missing bus or an error reply runs the caller's `undelivered` callback instead, in both cases
 * from the event loop rather than inside Show.
 */
#include "app/desktop/desktop_notice.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <QTimer>

namespace pelrin::app {

CDesktopNotice::CDesktopNotice(QDBusConnection bus) : bus_(std::move(bus)) {}

void CDesktopNotice::Show(const QString& title, const QString& text, std::function<void()> undelivered) {
  // With no bus the callback is still deferred through a zero-delay timer, so the caller sees it
  // run after Show returns, as on the asynchronous path; with `this` as context it is dropped if
  // the object goes first.
  if (!bus_.isConnected()) {
    if (undelivered) QTimer::singleShot(0, this, std::move(undelivered));
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // The arguments follow Notify's order: app name, number to replace (0 for a new one), icon,
  // summary, body, actions, hints, expiry in milliseconds.
  QVariantMap hints;
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));  // critical: stays until read
  // No expiry of our own (-1: the server's default; critical ones stay).
  call << QStringLiteral("pelrin") << id_ << QStringLiteral("input-mouse") << title << text << QStringList() << hints
       << -1;
  // The watcher is a child of this object, so an answer that arrives after the object is destroyed
  // reaches no handler.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                   [this, undelivered = std::move(undelivered)](QDBusPendingCallWatcher* done) {
                     const QDBusPendingReply<uint> reply = *done;
                     done->deleteLater();
                     // On failure `id_` keeps its earlier value, so the next notice still tries to
                     // replace the last one shown.
                     if (reply.isValid()) {
                       id_ = reply.value();
                     } else if (undelivered) {
                       undelivered();
                     }
                   });
}

}  // namespace pelrin::app
