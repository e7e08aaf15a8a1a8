// One window per user.
#include "app/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace pelrin::app {
namespace {

constexpr qint64 kLongestRequest = 64 * 1024;

}  // namespace

QString DefaultInstanceFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) return runtime + QStringLiteral("/pelrin");
  return QDir::tempPath() + QStringLiteral("/pelrin-%1").arg(getuid());
}

SingleInstance::SingleInstance(QString folder) : folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
  if (server_ != nullptr) server_->close();
  if (lock_ != nullptr) lock_->unlock();
}

QString SingleInstance::SocketPath() const { return folder_ + QStringLiteral("/instance.socket"); }
QString SingleInstance::LockPath() const { return folder_ + QStringLiteral("/instance.lock"); }

bool SingleInstance::PrepareFolder() const {
  const QByteArray path = QFile::encodeName(folder_);
  if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  // The folder must be a real folder of this user that nobody else can enter; anything else could be a
  // trap laid by another user in a shared temporary folder.
  if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
  if ((info.st_mode & 0077) != 0 && chmod(path.constData(), 0700) != 0) return false;
  return true;
}

SingleInstance::Role SingleInstance::Claim() {
  if (!PrepareFolder()) return role_ = Role::kUnavailable;
  lock_ = std::make_unique<QLockFile>(LockPath());
  // Never stale by age: only a lock whose process is gone is taken over.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    const bool taken = lock_->error() == QLockFile::LockFailedError;
    lock_.reset();
    return role_ = taken ? Role::kSecond : Role::kUnavailable;
  }
  // The lock is ours, so a socket left behind is a crashed instance's.
  QLocalServer::removeServer(SocketPath());
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(SocketPath())) {
    server_.reset();
    return role_ = Role::kFirst;  // the lock still keeps a second window away
  }
  chmod(QFile::encodeName(SocketPath()).constData(), 0600);
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (socket->bytesAvailable() > kLongestRequest) {
          socket->abort();
          return;
        }
        if (!socket->canReadLine()) return;
        // Only the line end goes: a field may end in a space (a file name, a folder of the macro library).
        QByteArray request = socket->readLine();
        request.chop(request.endsWith('\n') ? 1 : 0);
        const QByteArray answer = onRequest ? onRequest(request) : QByteArray();
        socket->write(answer + '\n');
        socket->flush();
        socket->disconnectFromServer();
      });
    }
  });
  return role_ = Role::kFirst;
}

QByteArray SingleInstance::Send(const QByteArray& request, int timeoutMs) const {
  QElapsedTimer clock;
  clock.start();
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(timeoutMs)) return {};
  socket.write(request + '\n');
  if (!socket.waitForBytesWritten(std::max<int>(1, timeoutMs - static_cast<int>(clock.elapsed())))) return {};
  QByteArray answer;
  while (!answer.contains('\n')) {
    const int left = timeoutMs - static_cast<int>(clock.elapsed());
    if (left <= 0 || !socket.waitForReadyRead(left)) break;
    answer += socket.readAll();
    if (answer.size() > kLongestRequest) break;
  }
  const qsizetype end = answer.indexOf('\n');
  return end < 0 ? QByteArray() : answer.left(end);
}

}  // namespace pelrin::app
