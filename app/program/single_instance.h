// One window per user: a lock file and a local socket in a folder only the user can enter. A second
// start finds the lock taken, asks the running window to come forward through the socket and ends.
// The lock is an flock on the file, which the kernel drops when the process ends however it ends, so
// there is never a stale lock to judge; the file itself stays.
#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pelrin::app {

// $XDG_RUNTIME_DIR/pelrin, or a folder of the user's own in the temporary folder when there is no usable
// runtime folder.
QString DefaultInstanceFolder();

class SingleInstance {
 public:
  enum class Role {
    kFirst,        // this process holds the lock (and listens, unless Listening() says otherwise)
    kSecond,       // another process of this user holds the lock
    kUnavailable,  // the folder is not safe to use (Problem() says why); the program must not run
  };

  // What the socket's askers may take of the window.
  struct Limits {
    // Connections at once, and never more than a quarter of the process's descriptor limit. One more takes
    // the place of the oldest that has not sent its whole request yet (which is told "busy" and closed),
    // or is told so itself when every place waits for an answer.
    std::size_t clients = 32;
    // A connection must send its whole request within this, and take its answer within this once written.
    std::chrono::milliseconds idle{5000};
    // Accepting rests this long when the process has no descriptor left, instead of trying again at once.
    std::chrono::milliseconds acceptPause{500};
    // While an answer is worked on, its asker is sent a progress line this often.
    std::chrono::milliseconds progress{1000};
  };

  explicit SingleInstance(QString folder) : SingleInstance(std::move(folder), Limits{}) {}
  SingleInstance(QString folder, Limits limits);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock and, when it is ours, listens. Needs no application object: a start that finds the
  // window running ends before it builds one. Requests are answered once Serve has run (Claim runs it
  // itself when an application object exists already).
  Role Claim();
  // Answers requests from the event loop; call once the application object exists.
  void Serve();
  // Answers no more requests (the lock is kept); the destructor does it too.
  void StopServing();
  Role role() const { return role_; }
  // Why the folder cannot be used (kUnavailable), or why the first instance does not listen.
  const std::string& Problem() const { return problem_; }
  bool Listening() const { return listener_ >= 0; }

  // How a second start's request went.
  enum class Outcome { kAnswered, kNobodyListens, kTimedOut };
  // As the second instance: sends one request line to the first and returns its answer. The first may
  // stay silent for `silenceMs` at most (progress lines count as speaking). Blocks the caller, which has
  // no window yet.
  // `socket`: another window's socket (one that keeps the config folder from another instance folder);
  // empty: this folder's.
  QByteArray Send(const QByteArray& request, int silenceMs, Outcome* outcome = nullptr,
                  const QString& socket = {}) const;

  // Sends the answer line to the asker and closes its connection; may be called later (a command answers
  // once its frames reached the mouse), at most once, and does nothing when the asker or this object is
  // gone by then.
  using Reply = std::function<void(const QByteArray& answer)>;
  // As the first instance: handles each request line; runs on the event loop. No answer is written when
  // none is set. Meanwhile the asker hears a progress line now and then (Limits::progress).
  std::function<void(const QByteArray& request, Reply reply)> onRequest;

  QString SocketPath() const;
  QString LockPath() const;

  // What the serving side is doing, for tests of its limits.
  std::size_t ClientCount() const { return clients_.size(); }
  std::uint64_t AcceptCalls() const { return acceptCalls_; }
  bool AcceptsPaused() const { return acceptsPaused_; }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  enum class Stage {
    kReading,    // until a whole request line came
    kAnswering,  // the request is worked on; progress lines go out
    kWriting,    // the answer is going out
  };
  // One connection.
  struct Client {
    int fd = -1;
    std::uint64_t serial = 0;  // tells this connection from a later one on the same descriptor
    Stage stage = Stage::kReading;
    TimePoint since;           // when its stage began: reading and writing are bounded by Limits::idle
    std::string received;
    QByteArray outgoing;       // the rest of the answer when the asker's buffer was full
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
  };
  std::size_t ClientLimit() const;
  void Accept();
  void PauseAccepts();
  void Read(int fd);
  void Drop(int fd);
  void Refuse(int fd);
  void Answer(int fd, std::uint64_t serial, const QByteArray& answer);
  void Write(int fd);
  void SendProgress();
  void DropIdle();
  void ArmIdleTimer();

  QString folder_;
  Limits limits_;
  int lock_ = -1;  // the open lock file, flocked
  int listener_ = -1;
  std::string problem_;
  std::unique_ptr<QSocketNotifier> listening_;
  std::unique_ptr<QTimer> idleTimer_;
  std::unique_ptr<QTimer> progressTimer_;
  std::unique_ptr<QTimer> acceptPauseTimer_;
  std::map<int, Client> clients_;
  std::uint64_t nextSerial_ = 0;
  std::uint64_t acceptCalls_ = 0;
  bool acceptsPaused_ = false;
  // Replies hold a weak reference: one that comes after this object is gone writes nothing.
  std::shared_ptr<SingleInstance*> self_ = std::make_shared<SingleInstance*>(this);
  Role role_ = Role::kUnavailable;
};

// The request a second start sends: bring the window forward.
inline constexpr const char* kRestoreRequest = "restore";
// What an asker is told when the window has no place for it; pelrinctl prints it as any refusal.
inline constexpr const char* kBusyAnswer =
    "1\t\tthe running pelrin window has too many requests open; try again in a moment";

}  // namespace pelrin::app
