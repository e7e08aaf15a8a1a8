// pelrinctl commands on the macro library: list it, export one macro or all of it, import macro files.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/window_forwarding.h"
#include "macros/library_commands.h"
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
  // CLI11_PARSE in main catches this CLI::Error, and its exit code 1 becomes the process's exit
  // status once the message line above is printed.
  std::cerr << "pelrinctl: " << message << '\n';
  throw CLI::RuntimeError(1);
}

// A loaded library and the config-folder lock that guards it, kept together so the lock lives
// exactly as long as the command's copy of the library.
struct LoadedLibrary {
  std::optional<ConfigLock> lock;  // held from the load to the save, like every other change
  std::filesystem::path file;
  MacroLibrary library;
  // The file exists but did not load whole: writing the library back would lose what was not read.
  bool damaged = false;
};

// Fails with exit status 1 when there is no home folder or the lock cannot be taken. A missing
// library file gives an empty library that is not marked damaged.
std::unique_ptr<LoadedLibrary> LoadLibrary() {
  auto loaded = std::make_unique<LoadedLibrary>();
  const auto root = UserConfigRoot();
  if (!root) Fail(kNoHomeFolderMessage);
  const Folders folders = PrepareFolders(*root);
  // The lock is taken before the file is read, so no other pelrinctl can save the library between
  // this read and the command's own write.
  loaded->lock.emplace(folders.config);
  if (!*loaded->lock) Fail(loaded->lock->status().error);
  loaded->file = folders.config / kLibraryFileName;
  std::error_code error;
  // exists() with an error code returns false when it cannot tell, so an unreadable folder also
  // gives an empty library here.
  if (!std::filesystem::exists(loaded->file, error)) return loaded;
  const Result<LibraryRead> read = ReadLibraryFile(loaded->file, loaded->library);
  // Marked damaged on a partial read as well as on skipped items, so a later write cannot quietly
  // drop what was left unread.
  loaded->damaged = !ReadComplete(read) || read->skippedItems > 0;
  return loaded;
}

// The children of `parent` in slot order, up to the first free slot.
template <typename Visit>
void ForEachChild(const MacroLibrary& library, const MacroItemLocation& parent, Visit visit) {
  // At most kSlotsPerLevel children are visited. A free slot ends the walk, so nothing stored
  // after a gap is visited.
  for (int slot = 0; slot < kSlotsPerLevel; ++slot) {
    const MacroItemLocation child = ChildLocation(parent, slot);
    if (child == kNoLocation || !library.Item(child).IsUsed()) return;
    visit(child);
  }
}

void PrintTree(const MacroLibrary& library, const MacroItemLocation& parent, int depth) {
  // Depth-first, indented two spaces per level: a macro two folders down prints after four spaces,
  // and a folder's name ends in "/".
  ForEachChild(library, parent, [&](const MacroItemLocation& child) {
    const MacroItem& item = library.Item(child);
    std::cout << std::string(static_cast<std::size_t>(2 * depth), ' ') << ToUtf8(item.name)
              << (item.isFolder ? "/" : "") << '\n';
    if (item.isFolder) PrintTree(library, child, depth + 1);
  });
}

// The path is split on "/" by FindItemByPath. `what` only words the failure message.
MacroItemLocation ResolveOrFail(const MacroLibrary& library, const std::string& path, const char* what) {
  const auto location = FindItemByPath(library, path);
  if (!location) Fail(std::string("no ") + what + " '" + path + "' in the macro library");
  return *location;
}

void ListLibrary() {
  const auto loaded = LoadLibrary();
  PrintTree(loaded->library, kNoLocation, 0);
  // The partial tree is printed first, and the warning goes to stderr so stdout holds only the
  // tree.
  if (loaded->damaged) {
    std::cerr << "pelrinctl: " << loaded->file.string() << " is damaged; only the items read before the damage are shown\n";
  }
}

void ExportOne(const std::string& path, const std::string& file) {
  const auto loaded = LoadLibrary();
  const MacroItemLocation location = ResolveOrFail(loaded->library, path, "macro");
  // A folder is refused here so that export only ever writes a single macro.
  if (!loaded->library.Item(location).IsMacro()) Fail("'" + path + "' is a folder, not a macro (export-all writes every macro)");
  if (!ExportMacro(loaded->library, location, file).Succeeded()) Fail("cannot write " + file);
}

void ExportEverything(const std::string& file) {
  const auto loaded = LoadLibrary();
  // Starting at kNoLocation makes ExportAll write every top-level item and everything below them.
  if (!ExportAll(loaded->library, kNoLocation, file).Succeeded()) Fail("cannot write " + file);
}

void Import(const std::string& file, const std::string& into, bool force) {
  // A running window imports into its own library and saves it, so its later saves keep the import.
  std::error_code error;
  // The absolute path lets the window open the file whatever its own working directory is. If it
  // cannot be formed, the import is done here instead.
  const std::filesystem::path full = std::filesystem::absolute(file, error);
  std::vector<std::string> request{"macros-import", full.string(), file, into};
  if (force) request.emplace_back("force");
  if (!error && CarriedOutByWindow(request)) return;
  const auto loaded = LoadLibrary();
  // The damaged flag lets the import refuse a damaged library unless --force is given.
  const Result<ImportedMacros> imported =
      ImportMacroFileInto(loaded->library, loaded->file, loaded->damaged, {file, file, into, force});
  if (!imported) Fail(imported.status().error);
  if (!imported->note.empty()) std::cerr << "pelrinctl: " << imported->note << '\n';
}

}  // namespace

void AddMacroCommands(CLI::App& app) {
  auto* macros = app.add_subcommand("macros", "List the macro library, or export and import macro files");
  // Plain `macros` with no subcommand lists the library.
  macros->callback([macros] {
    if (macros->get_subcommands().empty()) ListLibrary();
  });

  struct Arguments {
    std::string path;
    std::string file;
    std::string into;
    bool force = false;
  };
  // One shared Arguments serves all three subcommands. The shared_ptr keeps it alive in their
  // callbacks after this function returns.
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
  importCommand->add_flag("--force", arguments->force,
                          "import into a damaged library all the same; the damaged file is kept as .bad first");
  importCommand->callback([arguments] { Import(arguments->file, arguments->into, arguments->force); });
}

}  // namespace pelrin::cli
