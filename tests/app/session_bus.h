// A private D-Bus session for a test (its own dbus-daemon), and services the test plays on it, each
// answering on a thread of its own so that the window may call them blocking from the main thread.
#pragma once

#include <sys/prctl.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <string>

namespace pelrin::test {

class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
      error_ = "dbus-daemon is a test dependency";
      return;
    }
    // Ends with this program even if the program does not get to end it.
    daemon_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000)) {
      error_ = "dbus-daemon did not start";
      return;
    }
    // The first line it prints is the address; it prints it once it listens.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
      error_ = "dbus-daemon gave no address: " + daemon_.readAllStandardError().toStdString();
  }
  ~PrivateSessionBus() {
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) daemon_.kill();
    daemon_.waitForFinished(3000);
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& error() const { return error_; }
  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
  std::string error_;
};

// One object of a service on the bus. `answer` gets every call to the object (Introspect aside) on the
// service's thread and returns the reply, or an invalid message to leave the call unanswered for now (it
// may be answered later with `connection().send`). Interface XML is what introspection shows.
class FakeBusService : public QDBusVirtualObject {
 public:
  using Answer = std::function<QDBusMessage(const QDBusMessage& call)>;

  FakeBusService(const QString& address, const QString& service, const QString& path, QString interfaceXml,
                 Answer answer)
      : connection_(QDBusConnection::connectToBus(address, service)),
        service_(service),
        path_(path),
        xml_(std::move(interfaceXml)),
        answer_(std::move(answer)) {
    moveToThread(&thread_);
    thread_.start();
    ok_ = connection_.isConnected() && connection_.registerVirtualObject(path_, this) &&
          connection_.registerService(service_);
  }
  ~FakeBusService() override {
    connection_.unregisterService(service_);
    connection_.unregisterObject(path_);
    thread_.quit();
    thread_.wait();
    QDBusConnection::disconnectFromBus(service_);
  }

  bool ok() const { return ok_; }
  QDBusConnection& connection() { return connection_; }

  QString introspect(const QString&) const override { return xml_; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // QtDBus answers introspection from introspect().
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable")) return false;
    const QDBusMessage reply = answer_(message);
    if (reply.type() != QDBusMessage::InvalidMessage) connection.send(reply);
    return true;
  }

 private:
  QThread thread_;
  QDBusConnection connection_;
  QString service_;
  QString path_;
  QString xml_;
  Answer answer_;
  bool ok_ = false;
};

}  // namespace pelrin::test
