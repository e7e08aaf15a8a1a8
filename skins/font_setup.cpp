// Locating the program folder and handing fontconfig the bundled configuration.
#include "skins/font_setup.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <system_error>

namespace pelrin::skins {

std::filesystem::path ProgramFolder() {
  std::error_code error;
  // /proc/self/exe is the kernel's link to the running executable, so reading it gives the
  // executable's own path; any failure yields an empty path, which UseBundledFontConfig treats as
  // "no folder".
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable.parent_path();
}

bool UseBundledFontConfig(const std::filesystem::path& programFolder) {
  // An empty FONTCONFIG_FILE counts as unset and is overwritten below; only a non-empty one is
  // left to win.
  if (const char* chosen = std::getenv("FONTCONFIG_FILE"); chosen != nullptr && *chosen != '\0') return false;
  if (programFolder.empty()) return false;
  const std::filesystem::path conf = programFolder / "fonts.conf";
  std::error_code error;
  if (!std::filesystem::is_regular_file(conf, error)) return false;
  return setenv("FONTCONFIG_FILE", conf.c_str(), 1) == 0;
}

std::jthread ReadFontConfigInBackground() {
  // FcInit runs on the new thread; the returned jthread joins it when destroyed, so the caller
  // must keep it alive while reading goes on.
  return std::jthread([] { FcInit(); });
}

}  // namespace pelrin::skins
