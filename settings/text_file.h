// UTF-16LE line files: the one reader and writer behind every stored file of the program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelrin {

// What a read or a save of one file came to: empty `error` on success, else why it failed ("Permission
// denied", "not a regular file", ...). `file` names the file the error is about.
struct [[nodiscard]] FileResult {
  std::filesystem::path file;
  std::string error;

  explicit operator bool() const { return error.empty(); }
  // One line for the user: "cannot write <file>: <error>" (or "cannot read ...").
  std::string Message(std::string_view verb = "write") const;
};

// The largest file each format can hold; a reader refuses anything larger before it reads it.
// config.ini and LanSetting.ini: 17 lines of a key and a path (PATH_MAX).
inline constexpr std::size_t kMaxSettingsFileBytes = 512 * 1024;
// A profile file: 93 lines, six of them 2688-character action lists, and free-text names.
inline constexpr std::size_t kMaxProfileFileBytes = 1024 * 1024;
// A language file: 500 texts.
inline constexpr std::size_t kMaxLanguageFileBytes = 4 * 1024 * 1024;
// A macro library: the full tree of 219660 items, each block about 6.5 KB with a long name.
inline constexpr std::size_t kMaxLibraryFileBytes = std::size_t{1536} * 1024 * 1024;

// Splits the bytes of a UTF-16LE file into lines. The first two bytes (the byte-order mark) are skipped
// unexamined; a line ends at a line feed, which is removed; nothing else is trimmed, so a carriage return
// stays in the line. Text after the last line feed is a last line; a trailing odd byte is ignored.
[[nodiscard]] std::vector<std::u16string> SplitUtf16Lines(std::string_view bytes);

// Reads a whole regular file as bytes. Anything else (a folder, a FIFO, a socket, a device) is refused
// without being read, and so is a file larger than `maxBytes`; the open never blocks. nullopt on failure,
// with the reason in `failure` when it is given.
[[nodiscard]] std::optional<std::string> ReadFileBytes(const std::filesystem::path& path,
                                                       std::size_t maxBytes = kMaxLibraryFileBytes,
                                                       FileResult* failure = nullptr);

// ReadFileBytes followed by SplitUtf16Lines; nullopt when the file cannot be read.
[[nodiscard]] std::optional<std::vector<std::u16string>> ReadUtf16LinesFile(
    const std::filesystem::path& path, std::size_t maxBytes = kMaxLibraryFileBytes, FileResult* failure = nullptr);

// The byte-order mark FF FE, then every line followed by a single line feed.
[[nodiscard]] std::string EncodeUtf16Lines(const std::vector<std::u16string>& lines);

// The file a save of `path` replaces: `path` itself, or, when `path` is a symbolic link that belongs to
// the user running the program (each link of a chain must), the file the link leads to, which need not
// exist yet. Refused: a link owned by anyone else (the rule the kernel's protected symlinks apply), a
// folder, a FIFO, a socket or a device.
struct [[nodiscard]] SaveTarget {
  std::filesystem::path file;
  std::string error;
  explicit operator bool() const { return error.empty(); }
};
SaveTarget ResolveSaveTarget(const std::filesystem::path& path);

// Replaces the file at `path` by `bytes` without ever leaving a cut file: writes a temporary file in the
// target's folder, flushes it to disk and renames it over the old one. The new file keeps the old file's
// permission bits (never set-uid, set-gid or sticky) and, when the program runs as root, its owner; a new
// file gets 0666 less the umask. A symbolic link is written through as ResolveSaveTarget says and stays a
// link. On any failure the old file stays as it was and the temporary file is removed.
FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// EncodeUtf16Lines followed by WriteFileAtomically.
FileResult WriteUtf16LinesFile(const std::filesystem::path& path, const std::vector<std::u16string>& lines);

// Before defaults replace a file the program could not read: keeps what stands at the save target of
// `path` as "<target>.bad" (replacing an older one), so nothing the user had is lost. Nothing to keep
// (no file there) is success. Fails, and the caller must then not write, when the target is refused by
// ResolveSaveTarget or cannot be kept.
FileResult KeepDamagedFile(const std::filesystem::path& path);

}  // namespace pelrin
