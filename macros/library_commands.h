// The commands on the macro library that pelrinctl offers, shared by pelrinctl and by the window that
// carries them out for it, so that both say and change exactly the same.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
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

// A macro file import that went through.
struct ImportedMacros {
  std::string note;  // a line for stderr (items that found no place), or empty
};

// Adds the macro of a ".mkf" file or the items of a ".mbf" file to `library` and writes it to `libraryFile`
// (the caller holds the configuration lock). A conflict, a missing folder, a bad file, a library that did
// not load whole (`libraryDamaged`, unless `request.force`) or a failed write change nothing, in memory or on
// disk; the failure's `error` is the one line the command ends with. After a forced import the file holds
// the library as loaded plus the import: it is whole again.
Result<ImportedMacros> ImportMacroFileInto(MacroLibrary& library, const std::filesystem::path& libraryFile,
                                         bool libraryDamaged, const MacroFileImport& request);

}  // namespace pelrin
