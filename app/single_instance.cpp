// One window per user.
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "settings/instance_socket.h"

namespace pelrin::app {
namespace {

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

QString DefaultInstanceFolder() { return QFile::decodeName(QByteArray::fromStdString(InstanceFolder())); }

SingleInstance::SingleInstance(QString folder) : folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
  StopServing();
  if (listener_ >= 0) {
    close(listener_);
    unlink(Native(SocketPath()).c_str());
  }
  if (lock_ >= 0) close(lock_);  // releases the lock
}

QString SingleInstance::SocketPath() const {
  return QFile::decodeName(QByteArray::fromStdString(InstanceSocketPath(Native(folder_))));
}
QString SingleInstance::LockPath() const {
  return QFile::decodeName(QByteArray::fromStdString(InstanceLockPath(Native(folder_))));
}

SingleInstance::Role SingleInstance::Claim() {
  if (!PrivateInstanceFolder(Native(folder_), true)) return role_ = Role::kUnavailable;
  // Closed on exec: a program the window starts (the desktop's mouse settings) must not keep the lock.
  const int fd = open(Native(LockPath()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return role_ = Role::kUnavailable;
  int locked = 0;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const bool taken = errno == EWOULDBLOCK;
    close(fd);
    return role_ = taken ? Role::kSecond : Role::kUnavailable;
  }
  lock_ = fd;
  // The lock is ours, so a socket left behind is a crashed instance's: it is replaced.
  listener_ = ListenInstanceSocket(Native(SocketPath()));
  role_ = Role::kFirst;  // without a socket the lock still keeps a second window away
  if (QCoreApplication::instance() != nullptr) Serve();
  return role_;
}

void SingleInstance::Serve() {
  if (listener_ < 0 || listening_ != nullptr) return;
  listening_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
  QObject::connect(listening_.get(), &QSocketNotifier::activated, listening_.get(), [this] { Accept(); });
}

void SingleInstance::StopServing() {
  for (auto& [fd, client] : clients_) {
    client.readable.reset();
    close(fd);
  }
  clients_.clear();
  listening_.reset();
}

void SingleInstance::Accept() {
  for (;;) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // nothing more waiting (or a connection that went away before it was taken)
    }
    Client& client = clients_[fd];
    client.fd = fd;
    client.serial = ++nextSerial_;
    client.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(client.readable.get(), &QSocketNotifier::activated, client.readable.get(),
                     [this, fd] { Read(fd); });
  }
}

void SingleInstance::Read(int fd) {
  auto found = clients_.find(fd);
  if (found == clients_.end()) return;
  Client& client = found->second;
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;  // EWOULDBLOCK is the same value here
    if (n <= 0) {
      Drop(fd);  // closed (or failed) before a whole request came
      return;
    }
    client.received.append(buffer, static_cast<std::size_t>(n));
    if (client.received.size() > kLongestInstanceLine) {
      Drop(fd);
      return;
    }
  }
  const std::size_t end = client.received.find('\n');
  if (end == std::string::npos) return;
  // Only the line end goes: a field may end in a space (a file name, a folder of the macro library).
  const QByteArray request = QByteArray::fromStdString(client.received.substr(0, end));
  // The answer may open windows and run the event loop, or come later: this connection is not read
  // again meanwhile.
  client.readable->setEnabled(false);
  const std::uint64_t serial = client.serial;
  if (!onRequest) {
    Answer(fd, serial, QByteArray());
    return;
  }
  std::weak_ptr<SingleInstance*> self = self_;
  auto answered = std::make_shared<bool>(false);
  onRequest(request, [self, fd, serial, answered](const QByteArray& answer) {
    const std::shared_ptr<SingleInstance*> alive = self.lock();
    if (!alive || *answered) return;
    *answered = true;
    (*alive)->Answer(fd, serial, answer);
  });
}

void SingleInstance::Answer(int fd, std::uint64_t serial, const QByteArray& text) {
  auto found = clients_.find(fd);
  if (found == clients_.end() || found->second.serial != serial) return;
  const QByteArray answer = text + '\n';
  // The asker waits for the answer, which is short: written at once, blocking if it must.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  for (qsizetype sent = 0; sent < answer.size();) {
    const ssize_t n = send(fd, answer.constData() + sent, static_cast<std::size_t>(answer.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += n;
  }
  Drop(fd);
}

void SingleInstance::Drop(int fd) {
  auto found = clients_.find(fd);
  if (found == clients_.end()) return;
  // Called from the notifier's own signal: it is deleted once that returns.
  QSocketNotifier* notifier = found->second.readable.release();
  notifier->setEnabled(false);
  notifier->deleteLater();
  close(fd);
  clients_.erase(found);
}

QByteArray SingleInstance::Send(const QByteArray& request, int timeoutMs) const {
  const std::optional<std::string> answer =
      ExchangeInstanceLine(Native(SocketPath()), request.toStdString(), timeoutMs);
  return answer ? QByteArray::fromStdString(*answer) : QByteArray();
}

}  // namespace pelrin::app
