// One window per user.
#include "app/program/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "settings/instance_socket.h"

namespace pelrin::app {
namespace {

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Connections taken per wake of the listener: the event loop gets to read the ones taken before more
// arrive, so that a flood of connections cannot push a waiting request out before it is read.
constexpr int kAcceptsPerWake = 8;

// Sends what fits without waiting; the count sent, or -1 when the connection is gone.
ssize_t SendSome(int fd, const char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : -1;
  }
}

}  // namespace

QString DefaultInstanceFolder() { return QFile::decodeName(QByteArray::fromStdString(InstanceFolder())); }

SingleInstance::SingleInstance(QString folder, Limits limits) : folder_(std::move(folder)), limits_(limits) {}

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
  if (const std::optional<std::string> unsafe = InstanceFolderProblem(Native(folder_), true)) {
    problem_ = *unsafe;
    return role_ = Role::kUnavailable;
  }
  // Closed on exec: a program the window starts (the desktop's mouse settings) must not keep the lock.
  const int fd = open(Native(LockPath()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) {
    problem_ = "its lock file cannot be opened (" + std::string(std::strerror(errno)) + ")";
    return role_ = Role::kUnavailable;
  }
  int locked = 0;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const bool taken = errno == EWOULDBLOCK;
    if (!taken) problem_ = "its lock file cannot be locked (" + std::string(std::strerror(errno)) + ")";
    close(fd);
    return role_ = taken ? Role::kSecond : Role::kUnavailable;
  }
  lock_ = fd;
  // The lock is ours, so a socket left behind is a crashed instance's: it is replaced. Without a socket
  // the lock still keeps a second window away, and pelrinctl, finding the lock held and nobody to ask,
  // refuses to write behind the window's back.
  listener_ = ListenInstanceSocket(Native(SocketPath()), &problem_);
  role_ = Role::kFirst;
  if (QCoreApplication::instance() != nullptr) Serve();
  return role_;
}

void SingleInstance::Serve() {
  if (listener_ < 0 || listening_ != nullptr) return;
  listening_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
  QObject::connect(listening_.get(), &QSocketNotifier::activated, listening_.get(), [this] { Accept(); });
  idleTimer_ = std::make_unique<QTimer>();
  idleTimer_->setSingleShot(true);
  QObject::connect(idleTimer_.get(), &QTimer::timeout, idleTimer_.get(), [this] { DropIdle(); });
  progressTimer_ = std::make_unique<QTimer>();
  progressTimer_->setInterval(limits_.progress);
  QObject::connect(progressTimer_.get(), &QTimer::timeout, progressTimer_.get(), [this] { SendProgress(); });
  acceptPauseTimer_ = std::make_unique<QTimer>();
  acceptPauseTimer_->setSingleShot(true);
  QObject::connect(acceptPauseTimer_.get(), &QTimer::timeout, acceptPauseTimer_.get(), [this] {
    acceptsPaused_ = false;
    if (listening_ != nullptr) listening_->setEnabled(true);
  });
}

void SingleInstance::StopServing() {
  for (auto& [fd, client] : clients_) {
    client.readable.reset();
    client.writable.reset();
    close(fd);
  }
  clients_.clear();
  listening_.reset();
  idleTimer_.reset();
  progressTimer_.reset();
  acceptPauseTimer_.reset();
  acceptsPaused_ = false;
}

void SingleInstance::PauseAccepts() {
  // Out of descriptors: the waiting connection stays queued and the notifier would fire again at once.
  // Accepting rests instead; connections that end meanwhile give their descriptors back.
  acceptsPaused_ = true;
  listening_->setEnabled(false);
  acceptPauseTimer_->start(limits_.acceptPause);
}

void SingleInstance::Accept() {
  for (int taken = 0; taken < kAcceptsPerWake && listening_ != nullptr && !acceptsPaused_; ++taken) {
    ++acceptCalls_;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) PauseAccepts();
      return;  // nothing more waiting
    }
    if (clients_.size() >= ClientLimit()) {
      // The oldest connection that has not sent its request yet makes room; when every place waits for
      // an answer, the newcomer is told so.
      int oldest = -1;
      for (const auto& [other, client] : clients_) {
        if (client.stage == Stage::kReading && (oldest < 0 || client.serial < clients_.at(oldest).serial)) oldest = other;
      }
      if (oldest < 0) {
        const QByteArray busy = QByteArray(kBusyAnswer) + '\n';
        SendSome(fd, busy.constData(), static_cast<std::size_t>(busy.size()));
        close(fd);
        continue;
      }
      Refuse(oldest);
    }
    Client& client = clients_[fd];
    client.fd = fd;
    client.serial = ++nextSerial_;
    client.since = std::chrono::steady_clock::now();
    client.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(client.readable.get(), &QSocketNotifier::activated, client.readable.get(),
                     [this, fd] { Read(fd); });
    ArmIdleTimer();
  }
}

std::size_t SingleInstance::ClientLimit() const {
  // Connections never take more than a quarter of the descriptors the process may open: the window's own
  // files, its display and its devices keep the rest, however many connections wait.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return limits_.clients;
  return std::max<std::size_t>(1, std::min<std::size_t>(limits_.clients, limit.rlim_cur / 4));
}

void SingleInstance::Read(int fd) {
  auto found = clients_.find(fd);
  if (found == clients_.end() || found->second.stage != Stage::kReading) return;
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
  // again meanwhile, and hears a progress line now and then until its answer is written.
  client.readable->setEnabled(false);
  client.stage = Stage::kAnswering;
  client.since = std::chrono::steady_clock::now();
  if (progressTimer_ != nullptr && !progressTimer_->isActive()) progressTimer_->start();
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
  Client& client = found->second;
  client.stage = Stage::kWriting;
  client.since = std::chrono::steady_clock::now();
  client.outgoing += text + '\n';  // after what is left of a progress line
  ArmIdleTimer();
  Write(fd);
}

void SingleInstance::Write(int fd) {
  auto found = clients_.find(fd);
  if (found == clients_.end()) return;
  Client& client = found->second;
  const ssize_t n = SendSome(fd, client.outgoing.constData(), static_cast<std::size_t>(client.outgoing.size()));
  if (n < 0) {
    Drop(fd);
    return;
  }
  client.outgoing.remove(0, n);
  if (client.outgoing.isEmpty()) {
    if (client.stage == Stage::kWriting) {
      Drop(fd);
    } else if (client.writable != nullptr) {
      client.writable->setEnabled(false);
    }
    return;
  }
  // The asker's buffer is full: the rest goes when it reads, never with the event loop waiting on it.
  if (client.writable != nullptr) {
    client.writable->setEnabled(true);
  } else {
    client.writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(client.writable.get(), &QSocketNotifier::activated, client.writable.get(),
                     [this, fd] { Write(fd); });
  }
}

void SingleInstance::SendProgress() {
  std::vector<int> gone;
  bool answering = false;
  std::vector<int> cut;
  const QByteArray line = QByteArray(kInstanceProgressLine) + '\n';
  for (auto& [fd, client] : clients_) {
    if (client.stage != Stage::kAnswering) continue;
    answering = true;
    // A line that does not fit is no loss: the asker has not read the ones before it.
    if (!client.outgoing.isEmpty()) continue;
    const ssize_t n = SendSome(fd, line.constData(), static_cast<std::size_t>(line.size()));
    if (n < 0) {
      gone.push_back(fd);
    } else if (n > 0 && n < line.size()) {
      client.outgoing = line.mid(n);  // the rest goes before anything else
      cut.push_back(fd);
    }
  }
  for (const int fd : cut) Write(fd);
  for (const int fd : gone) Drop(fd);  // the asker gave up; its answer, when it comes, goes nowhere
  if (!answering && progressTimer_ != nullptr) progressTimer_->stop();
}

void SingleInstance::ArmIdleTimer() {
  if (idleTimer_ == nullptr) return;
  std::optional<TimePoint> earliest;
  for (const auto& [fd, client] : clients_) {
    if (client.stage == Stage::kAnswering) continue;
    if (!earliest || client.since < *earliest) earliest = client.since;
  }
  if (!earliest) {
    idleTimer_->stop();
    return;
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*earliest + limits_.idle - std::chrono::steady_clock::now());
  idleTimer_->start(std::max(left, std::chrono::milliseconds(0)));
}

void SingleInstance::DropIdle() {
  const TimePoint now = std::chrono::steady_clock::now();
  std::vector<std::pair<int, std::uint64_t>> late;
  for (const auto& [fd, client] : clients_) {
    if (client.stage != Stage::kAnswering && now - client.since >= limits_.idle) late.emplace_back(fd, client.serial);
  }
  for (const auto& [fd, serial] : late) {
    // A request that came whole meanwhile (its notifier not yet run) is taken, not dropped. Taking it may
    // run the event loop, so each connection is looked up again.
    Read(fd);
    auto found = clients_.find(fd);
    if (found != clients_.end() && found->second.serial == serial && found->second.stage != Stage::kAnswering) Drop(fd);
  }
  ArmIdleTimer();
}

void SingleInstance::Refuse(int fd) {
  const QByteArray busy = QByteArray(kBusyAnswer) + '\n';
  SendSome(fd, busy.constData(), static_cast<std::size_t>(busy.size()));
  Drop(fd);
}

void SingleInstance::Drop(int fd) {
  auto found = clients_.find(fd);
  if (found == clients_.end()) return;
  // Called from a notifier's own signal: it is deleted once that returns.
  for (std::unique_ptr<QSocketNotifier>* owned : {&found->second.readable, &found->second.writable}) {
    if (QSocketNotifier* notifier = owned->release()) {
      notifier->setEnabled(false);
      notifier->deleteLater();
    }
  }
  close(fd);
  clients_.erase(found);
}

QByteArray SingleInstance::Send(const QByteArray& request, int silenceMs, Outcome* outcome,
                                const QString& socket) const {
  InstanceExchangeFailure failure = InstanceExchangeFailure::kNone;
  const std::optional<std::string> answer = ExchangeInstanceLine(Native(socket.isEmpty() ? SocketPath() : socket),
                                                                 request.toStdString(), silenceMs, silenceMs, &failure);
  if (outcome != nullptr) {
    *outcome = answer ? Outcome::kAnswered
               : failure == InstanceExchangeFailure::kTimedOut ? Outcome::kTimedOut
                                                                : Outcome::kNobodyListens;
  }
  return answer ? QByteArray::fromStdString(*answer) : QByteArray();
}

}  // namespace pelrin::app
