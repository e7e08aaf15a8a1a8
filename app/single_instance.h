// One window per user: a lock file and a local socket in a folder only the user can enter. A second
// start finds the lock taken, asks the running window to come forward through the socket and ends.
// The lock is an flock on the file, which the kernel drops when the process ends however it ends, so
// there is never a stale lock to judge; the file itself stays.
#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace pelrin::app {

// $XDG_RUNTIME_DIR/pelrin, or a folder of the user's own in the temporary folder when there is no
// runtime folder.
QString DefaultInstanceFolder();

class SingleInstance {
 public:
  enum class Role {
    kFirst,        // this process holds the lock and listens
    kSecond,       // another process of this user holds the lock
    kUnavailable,  // the folder is not safe to use (not ours, or cannot be made private); run alone
  };

  explicit SingleInstance(QString folder);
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

  // As the second instance: sends one request line to the first and returns its answer; empty when no
  // answer came within `timeoutMs`. Blocks the caller, which has no window yet.
  QByteArray Send(const QByteArray& request, int timeoutMs) const;

  // Sends the answer line to the asker and closes its connection; may be called later (a command answers
  // once its frames reached the mouse), at most once, and does nothing when the asker or this object is
  // gone by then.
  using Reply = std::function<void(const QByteArray& answer)>;
  // As the first instance: handles each request line; runs on the event loop. No answer is written when
  // none is set.
  std::function<void(const QByteArray& request, Reply reply)> onRequest;

  QString SocketPath() const;
  QString LockPath() const;

 private:
  // One connection: its bytes so far, until a whole line came.
  struct Client {
    int fd = -1;
    std::uint64_t serial = 0;  // tells this connection from a later one on the same descriptor
    std::string received;
    std::unique_ptr<QSocketNotifier> readable;
  };
  void Accept();
  void Read(int fd);
  void Drop(int fd);
  void Answer(int fd, std::uint64_t serial, const QByteArray& answer);

  QString folder_;
  int lock_ = -1;  // the open lock file, flocked
  int listener_ = -1;
  std::unique_ptr<QSocketNotifier> listening_;
  std::map<int, Client> clients_;
  std::uint64_t nextSerial_ = 0;
  // Replies hold a weak reference: one that comes after this object is gone writes nothing.
  std::shared_ptr<SingleInstance*> self_ = std::make_shared<SingleInstance*>(this);
  Role role_ = Role::kUnavailable;
};

// The request a second start sends: bring the window forward.
inline constexpr const char* kRestoreRequest = "restore";

}  // namespace pelrin::app
