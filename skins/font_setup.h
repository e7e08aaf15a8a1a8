// Makes the face names of the skins ("Tahoma", "宋体") resolve to installed fonts, without root.
#pragma once

#include <filesystem>
#include <thread>

namespace pelrin::skins {

// The folder that holds the running executable (and skins/ and fonts.conf beside it);
// empty when it cannot be found.
std::filesystem::path ProgramFolder();

// Points fontconfig at `programFolder`/fonts.conf, which the build writes beside the programs:
// the system's configuration plus pelrin's aliases. Call it first thing in main(), before a
// QApplication or anything else touches fontconfig, which reads the variable once.
// A FONTCONFIG_FILE the user already set wins. Returns whether the variable now names our file.
bool UseBundledFontConfig(const std::filesystem::path& programFolder = ProgramFolder());

// Reads the font configuration on a thread of its own: fontconfig parses some sixty files before the
// first font can be found, about a fifth of the window's start-up, and that can go on while the window
// system is connected and the settings are read. Call it after UseBundledFontConfig; the first font
// lookup waits for the reading if it is not done. The thread is joined when the result is destroyed.
std::jthread ReadFontConfigInBackground();

}  // namespace pelrin::skins
