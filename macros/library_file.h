// The macro library file (".mlf"), also used for exported macros (".mkf") and libraries (".mbf").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "macros/macro_library.h"
#include "settings/text_file.h"

namespace pelrin {

inline constexpr char kLibraryFileName[] = "MacroLibraryFile.mlf";

// What reading a library file's lines came to. A damaged file is read as far as it goes.
struct [[nodiscard]] LibraryRead {
  // Every line was read; false when the file broke off or a line was malformed, and the target holds the
  // items read before it.
  bool complete = false;
  // The location recorded in the file's third line (kNoLocation when it was not reached).
  MacroItemLocation fileLocation;
  // Item blocks that were read but do not fit the tree (a slot outside it, a folder at the third level, more
  // than 336 actions) and were left out.
  int skippedItems = 0;
};

// Reads a library file into `target`. A file that cannot be read at all (missing, not a regular file,
// larger than kMaxLibraryFileBytes) fails and leaves `target` as it was; otherwise the target is cleared
// first, and the read yields what ParseLibraryFile does.
Result<LibraryRead> ReadLibraryFile(const std::filesystem::path& path, MacroLibrary& target);
// The same, from the file's bytes (byte-order mark included).
LibraryRead ParseLibraryFile(std::string_view bytes, MacroLibrary& target);
// Whether a read went through to the file's end.
inline bool ReadComplete(const Result<LibraryRead>& read) { return read && read->complete; }

// The lines of the file: the header, the index counter, `recordedLocation`, then every used item.
[[nodiscard]] std::vector<std::u16string> LibraryFileLines(const MacroLibrary& library, const MacroItemLocation& recordedLocation);
// The whole file as bytes.
[[nodiscard]] std::string EncodeLibraryFile(const MacroLibrary& library, const MacroItemLocation& recordedLocation);
// Replaces the file at `path` whole (never leaving a cut file), or says why it could not. The library in
// the config folder is the program's own file; an export names a path the user chose.
Status WriteLibraryFile(const std::filesystem::path& path, const MacroItemLocation& recordedLocation,
                            const MacroLibrary& library, PathOrigin origin = PathOrigin::kProgramOwn);

}  // namespace pelrin
