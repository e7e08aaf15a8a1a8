// Start-up values and the ordered start-up load.
#include "settings/startup.h"

#include <pwd.h>
#include <unistd.h>

#include <system_error>

#include "settings/config_lock.h"

namespace pelrin {

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : executable.parent_path();
}

std::optional<std::filesystem::path> UserConfigRoot(const EnvironmentLookup& environment) {
  const char* xdg = environment("XDG_CONFIG_HOME");
  if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg);
  const char* home = environment("HOME");
  if (home == nullptr || !std::filesystem::path(home).is_absolute()) {
    const passwd* user = ::getpwuid(::getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || !std::filesystem::path(home).is_absolute()) return std::nullopt;
  return std::filesystem::path(home) / ".config";
}

Folders PrepareFolders(const std::filesystem::path& configRoot) {
  Folders folders;
  folders.app = ExecutableFolder();
  folders.data = configRoot / kDataFolderName;
  folders.config = folders.data / "config";
  // Private to the user: the data folder and the config folder in it are made 0700 (an older, looser one is
  // tightened), and neither is ever a symbolic link. A folder that cannot be made is not reported here:
  // every save into it fails then and is reported as that file's failure.
  static_cast<void>(PreparePrivateFolder(folders.config));
  return folders;
}

float ChooseUiScale(int width, int height) {
  if (width > 2400 && height > 1600) return 2.0F;
  if (width > 1800 && height > 1200) return 1.5F;
  return 1.0F;
}

StartupResult LoadAtStartup(const Folders& folders, SettingsModel& model, const StartupHooks& hooks,
                            LanguageTable& language, const EnvironmentLookup& environment) {
  StartupResult result;
  const ConfigLock lock(folders.config);
  if (lock) {
    // Saves that a kill cut short left their temporary files; with the lock held, none is under way.
    RemoveLeftoverSaveFiles(folders.config);
    Status installed = InstallLanguageFiles(folders.config, environment);
    if (!installed) result.settings.saveFailures.push_back(std::move(installed));
  }
  // A language file that cannot be read leaves the texts empty, without a word; only the font waits for it.
  result.languageLoaded = LoadLanguage(folders.config, language).ok();
  if (hooks.loadMacroLibrary) hooks.loadMacroLibrary(folders);
  model.language = &language;
  // A lock that was not to be had a moment ago is tried once more, not waited for a second time.
  SettingsLoadResult settings =
      LoadSettingsAndProfiles(model, lock ? kConfigLockWait : std::chrono::milliseconds(0));
  settings.saveFailures.insert(settings.saveFailures.begin(), result.settings.saveFailures.begin(),
                               result.settings.saveFailures.end());
  result.settings = std::move(settings);
  if (hooks.buildDpiTable) hooks.buildDpiTable(model.sensorCode);
  return result;
}

}  // namespace pelrin
