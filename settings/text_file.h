// UTF-16LE line files: the one reader and writer behind every stored file of the program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace pelrin {

// The largest file each format can hold; a reader refuses anything larger before it reads it.
// config.ini and LanSetting.ini: 17 lines of a key and a path (PATH_MAX).
inline constexpr std::size_t kMaxSettingsFileBytes = 512 * 1024;
// A profile file: 93 lines, six of them 2688-character action lists, and free-text names.
inline constexpr std::size_t kMaxProfileFileBytes = 1024 * 1024;
// A language file: 500 texts.
inline constexpr std::size_t kMaxLanguageFileBytes = 4 * 1024 * 1024;
// A macro library: the full tree of 219660 items, each block about 6.5 KB with a long name.
inline constexpr std::size_t kMaxLibraryFileBytes = std::size_t{1536} * 1024 * 1024;

// Who named a path, which decides how the links on its way are followed and what mode a saved file gets.
enum class PathOrigin {
  // The program's own files in its config folder (<config root>/KorvexData20240419A/config/<file>): the
  // file and the two folders above it are the program's own and are opened with O_NOFOLLOW, component by
  // component, so none of them can be a symbolic link; the folders above them (the config root the
  // user's environment names) follow the rule for the user's paths. A saved file is private: 0600 less
  // the umask, whatever mode the old file had.
  kProgramOwn,
  // A path the user chose (an export or an import): a symbolic link in any component is followed only
  // when it belongs to the user running the program or to root (the rule the kernel's protected symlinks
  // apply), and a saved file keeps the old file's mode.
  kUserChosen,
};

// Splits the bytes of a UTF-16LE file into lines. The first two bytes (the byte-order mark) are skipped
// unexamined; a line ends at a line feed, which is removed; nothing else is trimmed, so a carriage return
// stays in the line. Text after the last line feed is a last line; a trailing odd byte is ignored.
[[nodiscard]] std::vector<std::u16string> SplitUtf16Lines(std::string_view bytes);

// Reads a whole regular file as bytes. Anything else (a folder, a FIFO, a socket, a device) is refused
// without being read, and so is a file larger than `maxBytes`; the open never blocks. The path is walked
// as one the user chose (PathOrigin::kUserChosen): a link of another user on the way is not followed.
// Fails kNotFound for a missing file, else kUnreadable, with the reason.
Result<std::string> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes = kMaxLibraryFileBytes);

// ReadFileBytes followed by SplitUtf16Lines.
Result<std::vector<std::u16string>> ReadUtf16LinesFile(const std::filesystem::path& path,
                                                       std::size_t maxBytes = kMaxLibraryFileBytes);

// The byte-order mark FF FE, then every line followed by a single line feed.
[[nodiscard]] std::string EncodeUtf16Lines(const std::vector<std::u16string>& lines);

// The file a save of `path` replaces: `path` itself, or, for a path the user chose whose last component
// is a symbolic link that the rule of `origin` lets through, the file the link leads to, which need not
// exist yet. Refused: a link the rule does not let through (in any component), a folder, a FIFO, a
// socket or a device (kNotWritten).
Result<std::filesystem::path> ResolveSaveTarget(const std::filesystem::path& path, PathOrigin origin = PathOrigin::kProgramOwn);

// Replaces the file at `path` by `bytes` without ever leaving a cut file: writes a temporary file
// "<file>.XXXXXX" in the target's folder, flushes it to disk and renames it over the old one; the folder is
// reached through descriptors opened component by component, so no link can be swapped in on the way.
// When the program runs as root over a user's file, the new file keeps its owner. The mode: see
// PathOrigin (for a path the user chose: the old file's permission bits, never set-uid, set-gid or
// sticky; 0666 less the umask for a new file); it is set on the temporary file before anything is
// written. A symbolic link the rule lets through is written through and stays a link. On any failure the
// old file stays as it was and the temporary file is removed.
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                               PathOrigin origin = PathOrigin::kProgramOwn);

// EncodeUtf16Lines followed by WriteFileAtomically.
Status WriteUtf16LinesFile(const std::filesystem::path& path, const std::vector<std::u16string>& lines,
                               PathOrigin origin = PathOrigin::kProgramOwn);

// Whether `name` is a temporary file that a save into its folder leaves behind when the program is killed
// part-way: "<one of the program's own file names>.XXXXXX" (six letters or digits).
[[nodiscard]] bool IsLeftoverSaveFile(std::string_view name);

// Removes the program's own leftover temporary files (IsLeftoverSaveFile, regular files of the user
// running the program) from `configFolder`. The caller holds the config folder's lock, so no save of
// another pelrin program is under way. Returns how many were removed.
int RemoveLeftoverSaveFiles(const std::filesystem::path& configFolder);

// Creates the program's own folder `folder` and the folders above it when missing (0700)
// and makes `folder` and its parent private to the user (no bits for group and others) when the user owns
// them. Neither may be a symbolic link; the folders above follow the rule for the user's paths.
Status PreparePrivateFolder(const std::filesystem::path& folder);

// Opens `folder` component by component with O_NOFOLLOW as `origin` says for a folder holding a file of
// that origin (its last component counts as the file's parent). The caller owns the descriptor, opened
// O_PATH.
Result<int> OpenFolderNoFollow(const std::filesystem::path& folder, PathOrigin origin);

// Before defaults replace a file the program could not read: keeps what stands at the save target of
// `path` as "<target>.bad" (replacing an older one, private to the user), so nothing the user had is lost.
// Nothing to keep (no file there) is success. Fails, and the caller must then not write, when the target
// is refused by ResolveSaveTarget or cannot be kept.
Status KeepDamagedFile(const std::filesystem::path& path);

}  // namespace pelrin
