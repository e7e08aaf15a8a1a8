// Finding items by path and importing macro files into a library, for pelrinctl and the window.
#include "macros/library_commands.h"

#include <algorithm>
#include <cctype>

#include "macros/library_file.h"
#include "macros/library_operations.h"
#include "settings/text.h"
#include "settings/text_file.h"

namespace pelrin {
namespace {

// Depth-first search over the children of `parent` in slot order. An exact name match returns that
// child. A name followed by "/" at the start of the path sends the rest of the path into that
// child. When that deeper search fails, the loop goes on, so with children "A" and "A/B" the path
// "A/B/C" is tried under both.
std::optional<MacroItemLocation> Resolve(const MacroLibrary& library, const MacroItemLocation& parent,
                                         std::u16string_view path) {
  for (int slot = 0; slot < kSlotsPerLevel; ++slot) {
    const MacroItemLocation child = ChildLocation(parent, slot);
    // The walk ends at the first unused slot, so items stored after a gap are never found; a
    // kNoLocation from ChildLocation ends it too.
    if (child == kNoLocation || !library.Item(child).IsUsed()) break;
    const std::u16string& name = library.Item(child).name;
    if (path == name) return child;
    // The length test keeps path[name.size()] in range: "Games/Run" enters "Games" with "Run",
    // while "GamesX" matches nothing here.
    if (path.size() > name.size() && path.substr(0, name.size()) == name && path[name.size()] == u'/') {
      if (auto found = Resolve(library, child, path.substr(name.size() + 1))) return found;
    }
  }
  return std::nullopt;
}

// Refusal is the default kind; callers pass kDamaged or kUnreadable where the cause is the file.
Status Failed(std::string message, FailureKind kind = FailureKind::kRefused) {
  return Status::Failure(kind, {}, std::move(message));
}

}  // namespace

std::optional<MacroItemLocation> FindItemByPath(const MacroLibrary& library, std::string_view path) {
  // Item names are held as UTF-16, so the path is converted before any comparison.
  const std::u16string wide = FromUtf8(std::string(path));
  std::u16string_view text = wide;
  while (!text.empty() && text.back() == u'/') text.remove_suffix(1);  // "Games/" names the folder too
  // A path of nothing or only slashes names no item, not the top level.
  if (text.empty()) return std::nullopt;
  return Resolve(library, kNoLocation, text);
}

// Everything that can refuse without touching the library runs first: the extension, the damage,
// the destination, and the file's readability and completeness. Only then is the library
// snapshotted, edited, the damaged file set aside and the result written. Every failure after the
// edit restores the snapshot.
Result<ImportedMacros> ImportMacroFileInto(MacroLibrary& library, const std::filesystem::path& libraryFile,
                                         bool libraryDamaged, const MacroFileImport& request) {
  const std::string& file = request.shownName;
  std::string extension = request.file.extension().string();
  // Lowercased, so "Export.MKF" counts as one macro.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool oneMacro = extension == ".mkf";
  if (!oneMacro && extension != ".mbf") {
    return Failed(file + ": the name must end in .mkf (one macro) or .mbf (all macros)");
  }
  if (libraryDamaged && !request.force) {
    return Failed(libraryFile.string() +
                  " is damaged; importing would rewrite it without the items it could not read"
                  " (--force imports all the same and keeps the damaged file as " + libraryFile.filename().string() +
                  ".bad)",
                  FailureKind::kDamaged);
  }
  const std::string& into = request.into;
  MacroItemLocation destination = kNoLocation;
  if (!into.empty()) {
    const std::optional<MacroItemLocation> found = FindItemByPath(library, into);
    if (!found) return Failed("no folder '" + into + "' in the macro library");
    if (!library.Item(*found).IsFolder()) return Failed("'" + into + "' is a macro, not a folder");
    destination = *found;
  }
  const std::string where = into.empty() ? "the top level" : "'" + into + "'";

  MacroLibrary fileLibrary;
  std::error_code error;
  // The error_code form does not throw; a missing path and a folder both end here as unreadable.
  if (!std::filesystem::is_regular_file(request.file, error)) {
    return Failed("cannot read " + file, FailureKind::kUnreadable);
  }
  const Result<LibraryRead> read = ReadLibraryFile(request.file, fileLibrary);
  // A file that broke off is refused whole, even though its readable items are in fileLibrary.
  if (!ReadComplete(read)) return Failed(file + " is not a macro file; nothing was imported", FailureKind::kDamaged);

  // What the library held, to put back should anything after the edit fail.
  const std::string before = EncodeLibraryFile(library, kNoLocation);
  // A ".mkf" imports only the macro at the file's recorded location; for a ".mbf", ImportAll
  // chooses from that location what to take.
  const LibraryEditResult result = oneMacro
                                       ? ImportMacro(library, destination, fileLibrary, read->fileLocation)
                                       : ImportAll(library, destination, fileLibrary, read->fileLocation);
  // ParseLibraryFile clears the library before reading the snapshot back into it.
  auto undo = [&](std::string message, FailureKind kind = FailureKind::kRefused) {
    // The library's own encoding: it reads back whole.
    static_cast<void>(ParseLibraryFile(before, library));
    return Failed(std::move(message), kind);
  };
  switch (result.outcome) {
    case LibraryOutcome::kDone:
      break;
    case LibraryOutcome::kDuplicateName:
      return undo(where + " already holds an item named as one in " + file + "; nothing was imported");
    case LibraryOutcome::kNothingToImport:
      return undo(file + " records no " + (oneMacro ? "macro" : "item") + " to import");
    case LibraryOutcome::kNoFreeSlot:
      return undo(where + " has no free place (60 items a level); nothing was imported");
    case LibraryOutcome::kNotAllowedHere:
      return undo("'" + into + "' is too deep to hold what " + file + " holds; nothing was imported");
    case LibraryOutcome::kIndexesExhausted:
      return undo("the macro library has run out of macro numbers; nothing was imported");
    default:
      return undo("cannot import " + file + "; nothing was imported");
  }
  // ImportAll reports kDone even when every item was skipped, so a zero count is caught here as a
  // failure.
  if (result.created == 0)
    return undo("nothing of " + file + " found a place in " + where + "; nothing was imported");
  // Only now, with the import done, is the damaged file put aside: a refused import leaves it where it was.
  if (libraryDamaged) {
    if (const Status kept = KeepDamagedFile(libraryFile); !kept) {
      return undo(kept.Message("keep") + "; nothing was imported", kept.kind);
    }
  }
  // The library is written with kNoLocation as its recorded location.
  if (const Status written = WriteLibraryFile(libraryFile, kNoLocation, library); !written) {
    return undo(written.Message(), written.kind);
  }
  ImportedMacros done;
  // The skip count includes the contents of each folder that found no place.
  if (result.skipped > 0) {
    done.note = std::to_string(result.skipped) + " item(s) of " + file +
                " found no place (no free slot, or too deep) and were left out";
  }
  return done;
}

}  // namespace pelrin
