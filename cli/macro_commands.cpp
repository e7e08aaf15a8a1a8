// pelrinctl commands on the macro library: list it, export one macro or all of it, import macro files.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "macros/library_file.h"
#include "macros/library_operations.h"
#include "macros/macro_library.h"
#include "settings/config_lock.h"
#include "settings/startup.h"
#include "settings/text.h"

namespace pelrin::cli {
namespace {

// One line on stderr and a non-zero exit, the way every pelrinctl failure ends.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "pelrinctl: " << message << '\n';
  throw CLI::RuntimeError(1);
}

struct LoadedLibrary {
  std::optional<ConfigLock> lock;  // held from the load to the save, like every other change
  std::filesystem::path file;
  MacroLibrary library;
  // The file exists but did not load whole: writing the library back would lose what was not read.
  bool damaged = false;
};

std::unique_ptr<LoadedLibrary> LoadLibrary() {
  auto loaded = std::make_unique<LoadedLibrary>();
  const auto root = UserConfigRoot();
  if (!root) Fail(kNoHomeFolderMessage);
  const Folders folders = PrepareFolders(*root);
  loaded->lock.emplace(folders.config);
  if (!*loaded->lock) Fail(loaded->lock->error());
  loaded->file = folders.config / kLibraryFileName;
  std::error_code error;
  if (!std::filesystem::exists(loaded->file, error)) return loaded;
  const LibraryReadResult read = ReadLibraryFile(loaded->file, loaded->library);
  loaded->damaged = !read.ok || read.skippedItems > 0;
  return loaded;
}

// The children of `parent` in slot order, up to the first free slot.
template <typename Visit>
void ForEachChild(const MacroLibrary& library, const MacroItemLocation& parent, Visit visit) {
  for (int slot = 0; slot < kSlotsPerLevel; ++slot) {
    const MacroItemLocation child = ChildLocation(parent, slot);
    if (child == kNoLocation || !library.Item(child).IsUsed()) return;
    visit(child);
  }
}

void PrintTree(const MacroLibrary& library, const MacroItemLocation& parent, int depth) {
  ForEachChild(library, parent, [&](const MacroItemLocation& child) {
    const MacroItem& item = library.Item(child);
    std::cout << std::string(static_cast<std::size_t>(2 * depth), ' ') << ToUtf8(item.name)
              << (item.isFolder ? "/" : "") << '\n';
    if (item.isFolder) PrintTree(library, child, depth + 1);
  });
}

// The item that `path` (names joined with "/") names below `parent`. A name may itself hold "/", so every
// child whose name matches the start of the path is tried.
std::optional<MacroItemLocation> Resolve(const MacroLibrary& library, const MacroItemLocation& parent,
                                         std::u16string_view path) {
  std::optional<MacroItemLocation> found;
  ForEachChild(library, parent, [&](const MacroItemLocation& child) {
    if (found) return;
    const std::u16string& name = library.Item(child).name;
    if (path == name) {
      found = child;
    } else if (path.size() > name.size() && path.substr(0, name.size()) == name && path[name.size()] == u'/') {
      found = Resolve(library, child, path.substr(name.size() + 1));
    }
  });
  return found;
}

MacroItemLocation ResolveOrFail(const MacroLibrary& library, const std::string& path, const char* what) {
  std::u16string_view text;
  const std::u16string wide = FromUtf8(path);
  text = wide;
  while (!text.empty() && text.back() == u'/') text.remove_suffix(1);  // "Games/" names the folder too
  const auto location = text.empty() ? std::nullopt : Resolve(library, kNoLocation, text);
  if (!location) Fail(std::string("no ") + what + " '" + path + "' in the macro library");
  return *location;
}

void ListLibrary() {
  const auto loaded = LoadLibrary();
  PrintTree(loaded->library, kNoLocation, 0);
  if (loaded->damaged) {
    std::cerr << "pelrinctl: " << loaded->file.string() << " is damaged; only the items read before the damage are shown\n";
  }
}

void ExportOne(const std::string& path, const std::string& file) {
  const auto loaded = LoadLibrary();
  const MacroItemLocation location = ResolveOrFail(loaded->library, path, "macro");
  if (!loaded->library.Item(location).IsMacro()) Fail("'" + path + "' is a folder, not a macro (export-all writes every macro)");
  if (!ExportMacro(loaded->library, location, file).Succeeded()) Fail("cannot write " + file);
}

void ExportEverything(const std::string& file) {
  const auto loaded = LoadLibrary();
  if (!ExportAll(loaded->library, kNoLocation, file).Succeeded()) Fail("cannot write " + file);
}

enum class MacroFileKind { kOneMacro, kAllMacros };

MacroFileKind KindOfFile(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".mkf") return MacroFileKind::kOneMacro;
  if (extension == ".mbf") return MacroFileKind::kAllMacros;
  Fail(file + ": the name must end in .mkf (one macro) or .mbf (all macros)");
}

void Import(const std::string& file, const std::string& into) {
  const MacroFileKind kind = KindOfFile(file);
  const auto loaded = LoadLibrary();
  if (loaded->damaged) {
    Fail(loaded->file.string() + " is damaged; importing would rewrite it without the items it could not read");
  }
  MacroLibrary& library = loaded->library;
  MacroItemLocation destination = kNoLocation;
  if (!into.empty()) {
    destination = ResolveOrFail(library, into, "folder");
    if (!library.Item(destination).IsFolder()) Fail("'" + into + "' is a macro, not a folder");
  }
  const std::string where = into.empty() ? "the top level" : "'" + into + "'";

  MacroLibrary fileLibrary;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) Fail("cannot read " + file);
  const LibraryReadResult read = ReadLibraryFile(file, fileLibrary);
  if (!read.ok) Fail(file + " is not a macro file; nothing was imported");

  const LibraryEditResult result = kind == MacroFileKind::kOneMacro
                                       ? ImportMacro(library, destination, fileLibrary, read.fileLocation)
                                       : ImportAll(library, destination, fileLibrary, read.fileLocation);
  switch (result.outcome) {
    case LibraryOutcome::kDone:
      break;
    case LibraryOutcome::kDuplicateName:
      Fail(where + " already holds an item named as one in " + file + "; nothing was imported");
    case LibraryOutcome::kNothingToImport:
      Fail(file + " records no " + (kind == MacroFileKind::kOneMacro ? "macro" : "item") + " to import");
    case LibraryOutcome::kNoFreeSlot:
      Fail(where + " has no free place (60 items a level); nothing was imported");
    case LibraryOutcome::kNotAllowedHere:
      Fail("'" + into + "' is too deep to hold what " + file + " holds; nothing was imported");
    case LibraryOutcome::kIndexesExhausted:
      Fail("the macro library has run out of macro numbers; nothing was imported");
    default:
      Fail("cannot import " + file + "; nothing was imported");
  }
  if (result.created == 0) Fail("nothing of " + file + " found a place in " + where + "; nothing was imported");
  if (const FileResult written = WriteLibraryFile(loaded->file, kNoLocation, library); !written) {
    Fail(written.Message());
  }
  if (result.skipped > 0) {
    std::cerr << "pelrinctl: " << result.skipped << " item(s) of " << file
              << " found no place (no free slot, or too deep) and were left out\n";
  }
}

}  // namespace

void AddMacroCommands(CLI::App& app) {
  auto* macros = app.add_subcommand("macros", "List the macro library, or export and import macro files");
  macros->callback([macros] {
    if (macros->get_subcommands().empty()) ListLibrary();
  });

  struct Arguments {
    std::string path;
    std::string file;
    std::string into;
  };
  auto arguments = std::make_shared<Arguments>();

  auto* exportCommand =
      macros->add_subcommand("export", "Write the macro at PATH (names joined with /) to FILE (.mkf)");
  exportCommand->add_option("PATH", arguments->path, "the macro, for example Games/Shooter/Burst")->required();
  exportCommand->add_option("FILE", arguments->file, "macro file to write")->required();
  exportCommand->callback([arguments] { ExportOne(arguments->path, arguments->file); });

  auto* exportAllCommand = macros->add_subcommand("export-all", "Write the whole library to FILE (.mbf)");
  exportAllCommand->add_option("FILE", arguments->file, "macro file to write")->required();
  exportAllCommand->callback([arguments] { ExportEverything(arguments->file); });

  auto* importCommand = macros->add_subcommand(
      "import", "Add the macro of a .mkf file or the items of a .mbf file; a conflict or a bad file changes nothing");
  importCommand->add_option("FILE", arguments->file, "macro file to read")->required();
  importCommand->add_option("--into", arguments->into, "the folder that receives the items (names joined with /)");
  importCommand->callback([arguments] { Import(arguments->file, arguments->into); });
}

}  // namespace pelrin::cli
