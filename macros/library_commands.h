// The commands on the macro library that pelrinctl offers, shared by pelrinctl and by the window that
// carries them out for it, so that both say and change exactly the same.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "macros/macro_library.h"

namespace pelrin {

// The item that `path` (names joined with "/") names; a trailing "/" names a folder too. A name may itself
// hold "/", so every child whose name matches the start of the path is tried.
std::optional<MacroItemLocation> FindItemByPath(const MacroLibrary& library, std::string_view path);

struct MacroFileImport {
  std::filesystem::path file;  // read from here
  std::string shownName;       // the file as the user named it, in messages
  std::string into;            // the receiving folder (names joined with "/"); empty: the top level
  // Import into a library that did not load whole all the same: the damaged file is kept as "<file>.bad"
  // before the library, now holding only what could be read, replaces it.
  bool force = false;
};

struct LibraryCommandResult {
  bool ok = false;
  std::string error;  // the one line a failure ends with
  std::string note;   // after success: a line for stderr (items that found no place)
};

// Adds the macro of a ".mkf" file or the items of a ".mbf" file to `library` and writes it to `libraryFile`
// (the caller holds the configuration lock). A conflict, a missing folder, a bad file, a library that did
// not load whole (`libraryDamaged`, unless `request.force`) or a failed write change nothing, in memory or on
// disk. After a forced import the file holds the library as loaded plus the import: it is whole again.
LibraryCommandResult ImportMacroFileInto(MacroLibrary& library, const std::filesystem::path& libraryFile,
                                         bool libraryDamaged, const MacroFileImport& request);

}  // namespace pelrin
