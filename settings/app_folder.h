// Finding the folder of the files a program ships with (skins/, fonts.conf) from its own location.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/startup.h"  // ExecutableFolder

namespace pelrin {

// The folder that holds skins/ and fonts.conf, the AppFolder of the toolkit: the executable's own folder
// in the build tree (bin/skins), else <executable folder>/../share/pelrin as installed. Nothing when
// neither holds a skins/ folder.
std::optional<std::filesystem::path> FindAppFolder(const std::filesystem::path& executableFolder = ExecutableFolder());

// The one line a program prints on stderr before exiting with status 1 when FindAppFolder finds nothing.
std::string MissingAppFolderMessage(std::string_view program,
                                    const std::filesystem::path& executableFolder = ExecutableFolder());

}  // namespace pelrin
