// pelrinctl commands that talk to the mouse.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/window_forwarding.h"
#include "device/frame.h"
#include "device/full_profile.h"
#include "macros/library_file.h"
#include "macros/macro_library.h"
#include "settings/dpi_table.h"
#include "settings/profile_file.h"
#include "settings/settings_model.h"
#include "settings/startup.h"
#include "settings/text.h"

namespace pelrin::cli {
namespace {

// The exit status of an apply whose frames did not all reach the mouse (1 is every other failure).
constexpr int kNotAllFramesWritten = 2;

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "pelrinctl: " << message << '\n';
  throw CLI::RuntimeError(1);
}

struct ApplyOptions {
  std::optional<int> slot;
  std::string file;
  std::string library;
  bool dryRun = false;
};

void Apply(const ApplyOptions& options, const GlobalOptions& global) {
  // A running window writes through its own pass, so what it believes the mouse holds stays true. It
  // writes its current profile only; the request names anything else so that the window can refuse it.
  if (!options.dryRun) {
    std::vector<std::string> request{"apply"};
    if (!options.file.empty()) {
      request.push_back("--file");
    } else if (!options.library.empty()) {
      request.push_back("--library");
    } else if (options.slot) {
      request.insert(request.end(), {"--slot", std::to_string(*options.slot)});
    }
    if (CarriedOutByWindow(request)) return;
  }
  const auto root = UserConfigRoot();
  if (!root) Fail(kNoHomeFolderMessage);
  Folders folders = PrepareFolders(*root);
  auto language = std::make_unique<LanguageTable>();
  auto model = std::make_unique<SettingsModel>(MakeSettingsModel(folders.data, *language));
  auto library = std::make_unique<MacroLibrary>();
  StartupHooks hooks;
  // The library named on the command line replaces the data folder's.
  hooks.loadMacroLibrary = [&](const Folders& f) {
    // A damaged library loads as far as it goes, as at the window's start, and a missing one is empty.
    if (options.library.empty()) static_cast<void>(ReadLibraryFile(f.config / kLibraryFileName, *library));
  };
  const StartupResult startup = LoadAtStartup(folders, *model, hooks, *language);
  for (const Status& failure : startup.settings.saveFailures) std::cerr << "pelrinctl: " << failure.Message() << '\n';
  if (!options.library.empty()) {
    const Result<LibraryRead> read = ReadLibraryFile(options.library, *library);
    if (!read) Fail("cannot read " + options.library + ": " + read.status().error);
    if (!read->complete) Fail(options.library + " is not a macro library file");
  }

  ProfileRecord record;
  if (!options.file.empty()) {
    const Status read = LoadProfileFile(options.file, record);
    if (!read && read.line == 0) Fail("cannot read " + options.file + ": " + read.error);
    if (!read) Fail(options.file + " is not a profile file (line " + std::to_string(read.line) + ")");
  } else {
    const int slot = options.slot.value_or(model->CurrentProfileSlot());
    record = model->profiles[static_cast<std::size_t>(slot)];
  }
  DpiTable table;
  BuildDpiTable(model->sensorCode, table);

  SequenceCounter sequence;
  const FullProfileFrames built = BuildFullProfileFrames(record, table, *library, *language, sequence);
  if (built.droppedMacroEvents > 0) {
    std::cerr << "pelrinctl: " << built.droppedMacroEvents
              << " macro events left out: a macro carries at most " << kMaxSentMacroEvents << " events\n";
  }
  if (options.dryRun) {
    for (const Report& frame : built.frames) std::cout << FormatReportHex(frame) << '\n';
    return;
  }
  DeviceSession device(global);
  device.Start();
  if (!device.Connected()) Fail("no mouse connected (--dry-run prints the frames instead)");
  // Built again on the link's own counter, which the connection's status request has advanced.
  const FullProfileFrames sent =
      BuildFullProfileFrames(record, table, *library, *language, device.session().channel().sequence());
  const std::string target = device.WriteTarget();
  if (target == "none") Fail("the mouse went away");
  const SendReport report = device.SendFrames(sent.frames);
  if (report.written < sent.frames.size()) {
    std::cerr << "pelrinctl: " << report.written << " of " << sent.frames.size() << " frames reached the " << target
              << (report.deviceLost ? "; the mouse went away" : "; the rest failed") << '\n';
    throw CLI::RuntimeError(kNotAllFramesWritten);
  }
  std::cout << "profile \"" << ToUtf8(record.Value(kProfileName)) << "\" written to the " << target << " in "
            << report.written << " frames\n";
}

}  // namespace

void AddDeviceCommands(CLI::App& app, GlobalOptions& options) {
  auto applyOptions = std::make_shared<ApplyOptions>();
  auto* apply = app.add_subcommand("apply", "Write a whole profile to the mouse, every setting and macro");
  auto* slot = apply->add_option_function<int>(
      "--slot", [applyOptions](int value) { applyOptions->slot = value; }, "Profile slot 0 to 4 (default: current)");
  slot->check(CLI::Range(0, kProfileCount - 1));
  apply->add_option("--file", applyOptions->file, "Profile file (.psf) to write instead of a slot")
      ->excludes(slot)
      ->check(CLI::ExistingFile);
  apply->add_option("--library", applyOptions->library, "Macro library file (.mlf) the macros are numbered against")
      ->check(CLI::ExistingFile);
  apply->add_flag("--dry-run", applyOptions->dryRun, "Print each frame as one hex line instead of sending");
  apply->callback([applyOptions, &options] { Apply(*applyOptions, options); });
}

}  // namespace pelrin::cli
