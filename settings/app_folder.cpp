// The shipped files beside the program (build tree) or under share/pelrin (installed).
#include "settings/app_folder.h"

#include <system_error>

namespace pelrin {
namespace {

// lexically_normal folds the ".." as text, without touching the disk, so an executable folder of
// /usr/bin gives /usr/share/pelrin.
std::filesystem::path InstalledFolder(const std::filesystem::path& executableFolder) {
  return (executableFolder / ".." / "share" / "pelrin").lexically_normal();
}

// The error_code overload keeps a missing or unreadable folder from throwing; any error counts as
// holding no skins.
bool HoldsSkins(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder / "skins", error);
}

}  // namespace

// An empty folder is refused before any probe, since "" / "skins" would test a skins folder
// relative to the current directory. The build-tree layout is tried before the installed one.
std::optional<std::filesystem::path> FindAppFolder(const std::filesystem::path& executableFolder) {
  if (executableFolder.empty()) return std::nullopt;
  if (HoldsSkins(executableFolder)) return executableFolder;
  std::filesystem::path installed = InstalledFolder(executableFolder);
  if (HoldsSkins(installed)) return installed;
  return std::nullopt;
}

// Names both skins folders that FindAppFolder tries, in the order it tries them.
std::string MissingAppFolderMessage(std::string_view program, const std::filesystem::path& executableFolder) {
  std::string message(program);
  if (executableFolder.empty()) return message + ": cannot find its own location (/proc/self/exe) to find its skins";
  return message + ": no skins folder in " + (executableFolder / "skins").string() + " or " +
         (InstalledFolder(executableFolder) / "skins").string();
}

}  // namespace pelrin
