// UTF-16LE line files: reading, encoding and crash-safe replacement.
#include "settings/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <utility>

namespace pelrin {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

const char* KindText(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The process's umask, read without changing it (changing it would race with other threads).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace

std::vector<std::u16string> SplitUtf16Lines(std::string_view bytes) {
  std::vector<std::u16string> lines;
  if (bytes.size() <= 2) return lines;
  const std::size_t unitCount = (bytes.size() - 2) / 2;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + 2;
  auto unitAt = [data](std::size_t i) { return static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)); };
  std::size_t start = 0;
  while (start < unitCount) {
    std::size_t end = start;
    while (end < unitCount && unitAt(end) != u'\n') ++end;
    std::u16string line(end - start, u'\0');
    for (std::size_t i = start; i < end; ++i) line[i - start] = unitAt(i);
    lines.push_back(std::move(line));
    start = end + 1;  // past the line feed; a last line without one ends the loop
  }
  return lines;
}

std::string EncodeUtf16Lines(const std::vector<std::u16string>& lines) {
  std::size_t units = 1;
  for (const auto& line : lines) units += line.size() + 1;
  std::string bytes;
  bytes.reserve(units * 2);
  bytes += '\xFF';
  bytes += '\xFE';
  auto put = [&bytes](char16_t unit) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  };
  for (const auto& line : lines) {
    for (char16_t unit : line) put(unit);
    put(u'\n');
  }
  return bytes;
}

namespace {

// How many trailing components of a program's own path are its own: the file, the config folder and the
// data folder.
constexpr std::size_t kOwnComponents = 3;
constexpr int kMaxLinkHops = 40;

struct Step {
  std::string name;
  bool strict = false;  // one of the program's own: never followed as a link
};

// A link that only the user running the program or root could have made cannot lead it anywhere it could
// not go anyway.
bool TrustedLink(const struct stat& info) { return info.st_uid == ::geteuid() || info.st_uid == 0; }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// A descriptor that can be fsynced, listed or changed, opened from an O_PATH one.
int Reopen(int folder) { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Takes the group's and others' bits off a folder of the user's own; another's folder is left as it is.
bool MakePrivate(int folder) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return false;
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) == 0) return true;
  const Fd real(Reopen(folder));
  return real.get() >= 0 && ::fchmod(real.get(), info.st_mode & 07700) == 0;
}

int OpenStart(bool absolute) {
  return ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Where a walk of a path ended: the folder of its last component, that component's name (not a link the
// walk follows), and the path as the walk resolved it, for messages and names beside it.
struct WalkEnd {
  Fd folder;
  std::string name;
  std::filesystem::path shown;
  std::string error;
  bool missing = false;  // the error is a folder on the way that is not there
};

// Walks `path` one component at a time from / or the current folder: each folder is opened with
// O_PATH | O_NOFOLLOW relative to the one before, so nothing can be swapped in between two steps. A
// component that is a symbolic link is followed only when it is not strict and TrustedLink lets it
// through; its target's components take its place. The last component is looked at, not opened: a link
// there is followed by the same rule when `followLast`.
// With `makeFolders`, a missing folder is made (0700) and each of the program's own folders
// that group or others may use is made private, when the user owns it.
void Walk(const std::filesystem::path& path, PathOrigin origin, bool followLast, WalkEnd& end,
          bool makeFolders = false) {
  std::vector<std::string> names;
  for (const auto& part : path.relative_path()) {
    if (!part.empty() && part != ".") names.push_back(part.string());
  }
  if (names.empty() || !path.has_filename()) {
    end.error = "no file name";
    return;
  }
  std::deque<Step> steps;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool own = origin == PathOrigin::kProgramOwn && names.size() - i <= kOwnComponents;
    steps.push_back({names[i], own});
  }
  end.folder.Reset(OpenStart(path.is_absolute()));
  std::filesystem::path at = path.is_absolute() ? std::filesystem::path("/") : std::filesystem::path();
  if (end.folder.get() < 0) {
    end.error = ErrorText(errno);
    return;
  }
  int hops = 0;
  while (!steps.empty()) {
    const Step step = steps.front();
    steps.pop_front();
    const bool last = steps.empty();
    struct stat info {};
    if (last) {
      if (::fstatat(end.folder.get(), step.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode) ||
          !followLast) {
        end.name = step.name;
        end.shown = at / step.name;
        return;
      }
    } else {
      if (step.name == "..") {
        at = at.has_relative_path() ? at.parent_path() : at / "..";
      }
      constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
      int next = ::openat(end.folder.get(), step.name.c_str(), kFlags);
      if (next < 0 && errno == ENOENT && makeFolders) {
        if (::mkdirat(end.folder.get(), step.name.c_str(), 0700) == 0) {
          // 0700 whatever the umask: a folder its owner cannot write or enter is of no use.
          next = ::openat(end.folder.get(), step.name.c_str(), kFlags);
          const Fd real(next >= 0 ? Reopen(next) : -1);
          if (real.get() >= 0) static_cast<void>(::fchmod(real.get(), 0700));
        } else if (errno == EEXIST) {
          next = ::openat(end.folder.get(), step.name.c_str(), kFlags);
        }
      }
      if (next >= 0 && makeFolders && step.strict && !MakePrivate(next)) {
        end.error = (at / step.name).string() + ": " + ErrorText(errno);
        ::close(next);
        return;
      }
      if (next >= 0) {
        end.folder.Reset(next);
        if (step.name != "..") at /= step.name;
        continue;
      }
      const int error = errno;
      if ((error != ENOTDIR && error != ELOOP) ||
          ::fstatat(end.folder.get(), step.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) {
        end.error = (at / step.name).string() + ": " + ErrorText(error);
        end.missing = error == ENOENT;
        return;
      }
    }
    // A symbolic link.
    if (step.strict) {
      end.error = (at / step.name).string() + " is a symbolic link; pelrin's own folders and files are never reached "
                                             "through one";
      return;
    }
    if (!TrustedLink(info)) {
      end.error = (at / step.name).string() + " is a symbolic link owned by another user";
      return;
    }
    if (++hops > kMaxLinkHops) {
      end.error = ErrorText(ELOOP);
      return;
    }
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(end.folder.get(), step.name.c_str(), buffer, sizeof buffer);
    if (length < 0) {
      end.error = ErrorText(errno);
      return;
    }
    if (static_cast<std::size_t>(length) >= sizeof buffer) {
      end.error = ErrorText(ENAMETOOLONG);
      return;
    }
    const std::filesystem::path target(std::string(buffer, static_cast<std::size_t>(length)));
    std::vector<Step> replacement;
    for (const auto& part : target.relative_path()) {
      if (!part.empty() && part != ".") replacement.push_back({part.string(), false});
    }
    if (last && (replacement.empty() || !target.has_filename())) {
      end.error = "a symbolic link to a folder";
      return;
    }
    steps.insert(steps.begin(), replacement.begin(), replacement.end());
    if (target.is_absolute()) {
      end.folder.Reset(OpenStart(true));
      at = "/";
      if (end.folder.get() < 0) {
        end.error = ErrorText(errno);
        return;
      }
    }
  }
}

constexpr std::string_view kOwnFileNames[] = {"config.ini", "LanSetting.ini", "Lan.txt", "Lan_EN.txt",
                                              "MacroLibraryFile.mlf"};

bool TempLetter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// "<name>.XXXXXX" beside the target, created 0600 with O_EXCL and O_NOFOLLOW, so nobody can hold it open
// before its final mode is set.
int CreateTemporary(int folder, const std::string& name, std::string& tempName) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = name + '.';
    for (int i = 0; i < 6; ++i) tempName += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = ::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}


}  // namespace

Result<std::string> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
  auto fail = [&](std::string why, FailureKind kind = FailureKind::kUnreadable) {
    return Status::Failure(kind, path, std::move(why));
  };
  const std::string tooLarge = "larger than the " + std::to_string(maxBytes) + " bytes such a file can hold";
  // Reached as a path the user chose: a link on the way is followed only when it is the user's or root's.
  WalkEnd end;
  Walk(path, PathOrigin::kUserChosen, true, end);
  if (!end.error.empty()) return fail(end.error, end.missing ? FailureKind::kNotFound : FailureKind::kUnreadable);
  // Looked at before it is opened: opening a FIFO or a device can block or have effects of its own.
  struct stat info {};
  if (::fstatat(end.folder.get(), end.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(ErrorText(errno), errno == ENOENT ? FailureKind::kNotFound : FailureKind::kUnreadable);
  }
  if (!S_ISREG(info.st_mode)) return fail(KindText(info.st_mode));
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return fail(tooLarge);
  const int fd = ::openat(end.folder.get(), end.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return fail(ErrorText(errno));
  // The name may have been swapped since the look.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(KindText(info.st_mode));
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(ErrorText(error));
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {  // it grew while being read
      ::close(fd);
      return fail(tooLarge);
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

Result<std::vector<std::u16string>> ReadUtf16LinesFile(const std::filesystem::path& path, std::size_t maxBytes) {
  Result<std::string> bytes = ReadFileBytes(path, maxBytes);
  if (!bytes) return bytes.status();
  return SplitUtf16Lines(*bytes);
}

Result<int> OpenFolderNoFollow(const std::filesystem::path& folder, PathOrigin origin) {
  // The walk leaves its last component unopened: walk to a name inside the folder.
  WalkEnd end;
  Walk(folder / ".pelrin", origin, false, end);
  if (!end.error.empty()) {
    return Status::Failure(end.missing ? FailureKind::kNotFound : FailureKind::kUnreadable, folder, end.error);
  }
  return end.folder.release();
}

Result<std::filesystem::path> ResolveSaveTarget(const std::filesystem::path& path, PathOrigin origin) {
  auto refuse = [&path](std::string why) { return Status::Failure(FailureKind::kNotWritten, path, std::move(why)); };
  WalkEnd end;
  Walk(path, origin, true, end);
  if (!end.error.empty()) return refuse(end.error);
  struct stat info {};
  if (::fstatat(end.folder.get(), end.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return end.shown;
    return refuse(ErrorText(errno));
  }
  if (S_ISLNK(info.st_mode)) {
    return refuse(end.shown.string() + " is a symbolic link; pelrin's own folders and files are never reached through one");
  }
  if (!S_ISREG(info.st_mode)) return refuse(KindText(info.st_mode));
  return end.shown;
}

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, PathOrigin origin) {
  Status result = Status::Ok(path);
  auto fail = [&result](std::string why, int systemError = 0) {
    result.kind = FailureKind::kNotWritten;
    result.error = std::move(why);
    result.systemError = systemError;
    return result;
  };
  WalkEnd end;
  Walk(path, origin, true, end);
  if (!end.error.empty()) return fail(end.error);
  const int folder = end.folder.get();
  const char* name = end.name.c_str();
  struct stat old {};
  const bool replacing = ::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing && errno != ENOENT) return fail(ErrorText(errno), errno);
  if (replacing && S_ISLNK(old.st_mode)) {
    return fail(end.shown.string() + " is a symbolic link; pelrin's own folders and files are never reached through one");
  }
  if (replacing && !S_ISREG(old.st_mode)) return fail(KindText(old.st_mode));
  std::string tempName;
  const int fd = CreateTemporary(folder, end.name, tempName);
  if (fd < 0) return fail(ErrorText(errno), errno);
  int error = 0;
  auto check = [&error](bool ok) {
    if (!ok && error == 0) error = errno != 0 ? errno : EIO;
    return ok;
  };
  if (replacing && ::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0)) {
    // Run as root over a user's file: the file stays the user's. A file system without owners refuses;
    // the contents are still right then.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
  }
  // Set on the descriptor, never by name. A program's own file is private whatever the old one allowed.
  const mode_t umask = CurrentUmask();
  mode_t mode = 0600 & ~umask;
  if (origin == PathOrigin::kUserChosen) mode = replacing ? (old.st_mode & 0777) : (0666 & ~umask);
  bool ok = check(::fchmod(fd, mode) == 0) && check(WriteAll(fd, bytes)) && check(::fsync(fd) == 0);
  ok = check(::close(fd) == 0) && ok;
  ok = ok && check(::renameat(folder, tempName.c_str(), folder, name) == 0);
  if (!ok) {
    ::unlinkat(folder, tempName.c_str(), 0);
    return fail(ErrorText(error), error);
  }
  // Make the rename itself durable.
  if (const int dirFd = Reopen(folder); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return result;
}

Status WriteUtf16LinesFile(const std::filesystem::path& path, const std::vector<std::u16string>& lines,
                               PathOrigin origin) {
  return WriteFileAtomically(path, EncodeUtf16Lines(lines), origin);
}

bool IsLeftoverSaveFile(std::string_view name) {
  if (name.size() < 8 || name[name.size() - 7] != '.') return false;
  const std::string_view suffix = name.substr(name.size() - 6);
  if (!std::all_of(suffix.begin(), suffix.end(), TempLetter)) return false;
  const std::string_view stem = name.substr(0, name.size() - 7);
  if (std::find(std::begin(kOwnFileNames), std::end(kOwnFileNames), stem) != std::end(kOwnFileNames)) return true;
  // The slot files (default0.psf ... default4.psf, or the names config.ini gives them).
  return stem.size() > 4 && stem.substr(stem.size() - 4) == ".psf";
}

int RemoveLeftoverSaveFiles(const std::filesystem::path& configFolder) {
  const Result<int> opened = OpenFolderNoFollow(configFolder, PathOrigin::kProgramOwn);
  if (!opened) return 0;
  const Fd folder(*opened);
  const int listFd = Reopen(folder.get());
  if (listFd < 0) return 0;
  DIR* list = ::fdopendir(listFd);
  if (list == nullptr) {
    ::close(listFd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(list)) {
    if (!IsLeftoverSaveFile(entry->d_name)) continue;
    struct stat info {};
    if (::fstatat(folder.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    if (::unlinkat(folder.get(), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(list);
  return removed;
}

Status PreparePrivateFolder(const std::filesystem::path& folder) {
  // The walk leaves its last component unopened: walk to a name inside the folder.
  WalkEnd end;
  Walk(folder / ".pelrin", PathOrigin::kProgramOwn, false, end, true);
  if (!end.error.empty()) return Status::Failure(FailureKind::kNotWritten, folder, end.error);
  return Status::Ok(folder);
}

Status KeepDamagedFile(const std::filesystem::path& path) {
  auto fail = [](std::filesystem::path file, std::string why) {
    return Status::Failure(FailureKind::kNotWritten, std::move(file), std::move(why));
  };
  WalkEnd end;
  Walk(path, PathOrigin::kProgramOwn, true, end);
  if (!end.error.empty()) return fail(path, end.error);
  const int folder = end.folder.get();
  struct stat info {};
  if (::fstatat(folder, end.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Status::Ok(path);
    return fail(path, ErrorText(errno));
  }
  if (S_ISLNK(info.st_mode)) {
    return fail(path, end.shown.string() + " is a symbolic link; pelrin's own folders and files are never reached through one");
  }
  if (!S_ISREG(info.st_mode)) return fail(path, KindText(info.st_mode));
  const std::string bad = end.name + ".bad";
  if (::unlinkat(folder, bad.c_str(), 0) != 0 && errno != ENOENT) return fail(end.shown.string() + ".bad", ErrorText(errno));
  // A second name for the old contents; the save then puts a new file in place of the first name. The old
  // contents become private first: the .bad file outlives the save that tightens the new one.
  if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid()) {
    if (::fchmodat(folder, end.name.c_str(), info.st_mode & 0700, 0) != 0) return fail(path, ErrorText(errno));
  }
  if (::linkat(folder, end.name.c_str(), folder, bad.c_str(), 0) == 0) return Status::Ok(path);
  if (::renameat(folder, end.name.c_str(), folder, bad.c_str()) == 0) return Status::Ok(path);
  return fail(path, ErrorText(errno));
}

}  // namespace pelrin
