// UTF-16LE line files: reading, encoding and crash-safe replacement.
#include "settings/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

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

std::string FileResult::Message(std::string_view verb) const {
  return "cannot " + std::string(verb) + " " + file.string() + ": " + error;
}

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

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes,
                                         FileResult* failure) {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (failure != nullptr) *failure = {path, std::move(why)};
    return std::nullopt;
  };
  const std::string tooLarge = "larger than the " + std::to_string(maxBytes) + " bytes such a file can hold";
  // Looked at before it is opened: opening a FIFO or a device can block or have effects of its own.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(ErrorText(errno));
  if (!S_ISREG(info.st_mode)) return fail(KindText(info.st_mode));
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return fail(tooLarge);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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

std::optional<std::vector<std::u16string>> ReadUtf16LinesFile(const std::filesystem::path& path, std::size_t maxBytes,
                                                              FileResult* failure) {
  auto bytes = ReadFileBytes(path, maxBytes, failure);
  if (!bytes) return std::nullopt;
  return SplitUtf16Lines(*bytes);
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

SaveTarget ResolveSaveTarget(const std::filesystem::path& path) {
  if (path.empty() || !path.has_filename()) return {{}, "no file name"};
  std::filesystem::path current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return {current, {}};
      return {{}, ErrorText(errno)};
    }
    if (S_ISREG(info.st_mode)) return {current, {}};
    if (!S_ISLNK(info.st_mode)) return {{}, KindText(info.st_mode)};
    // Someone else's link could lead a program run as root to any file.
    if (info.st_uid != ::geteuid()) return {{}, "a symbolic link owned by another user"};
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), buffer, sizeof buffer);
    if (length < 0) return {{}, ErrorText(errno)};
    if (static_cast<std::size_t>(length) >= sizeof buffer) return {{}, ErrorText(ENAMETOOLONG)};
    const std::filesystem::path next(std::string(buffer, static_cast<std::size_t>(length)));
    current = next.is_absolute() ? next : current.parent_path() / next;
    if (!current.has_filename()) return {{}, "a symbolic link to a folder"};
  }
  return {{}, ErrorText(ELOOP)};
}

FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  FileResult result{path, {}};
  const SaveTarget target = ResolveSaveTarget(path);
  if (!target) {
    result.error = target.error;
    return result;
  }
  struct stat old {};
  const bool replacing = ::lstat(target.file.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {  // swapped in since the look
    result.error = KindText(old.st_mode);
    return result;
  }
  std::string tempName = target.file.string() + ".XXXXXX";
  // Created 0600 with O_EXCL, so nobody can hold it open before its final mode is set.
  const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
  if (fd < 0) {
    result.error = ErrorText(errno);
    return result;
  }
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
  // Set on the descriptor, never by name: the name could be swapped for a link before a chmod.
  const mode_t mode = replacing ? (old.st_mode & 0777) : (0666 & ~CurrentUmask());
  bool ok = check(::fchmod(fd, mode) == 0) && check(WriteAll(fd, bytes)) && check(::fsync(fd) == 0);
  ok = check(::close(fd) == 0) && ok;
  ok = ok && check(::rename(tempName.c_str(), target.file.c_str()) == 0);
  if (!ok) {
    ::unlink(tempName.c_str());
    result.error = ErrorText(error);
    return result;
  }
  // Make the rename itself durable.
  const std::string folder = target.file.has_parent_path() ? target.file.parent_path().string() : std::string(".");
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return result;
}

FileResult WriteUtf16LinesFile(const std::filesystem::path& path, const std::vector<std::u16string>& lines) {
  return WriteFileAtomically(path, EncodeUtf16Lines(lines));
}

FileResult KeepDamagedFile(const std::filesystem::path& path) {
  const SaveTarget target = ResolveSaveTarget(path);
  if (!target) return {path, target.error};
  struct stat info {};
  if (::lstat(target.file.c_str(), &info) != 0) {
    if (errno == ENOENT) return {path, {}};
    return {path, ErrorText(errno)};
  }
  const std::string bad = target.file.string() + ".bad";
  if (::unlink(bad.c_str()) != 0 && errno != ENOENT) return {bad, ErrorText(errno)};
  // A second name for the old contents; the save then puts a new file in place of the first name.
  if (::link(target.file.c_str(), bad.c_str()) == 0) return {path, {}};
  if (::rename(target.file.c_str(), bad.c_str()) == 0) return {path, {}};
  return {path, ErrorText(errno)};
}

}  // namespace pelrin
