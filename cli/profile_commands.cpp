// pelrinctl commands that read and change the stored profiles.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/window_forwarding.h"
#include "settings/config_lock.h"
#include "settings/settings_model.h"
#include "settings/startup.h"
#include "settings/text.h"

namespace pelrin::cli {
namespace {

// One line on stderr and a non-zero exit, the way every pelrinctl failure ends.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "pelrinctl: " << message << '\n';
  throw CLI::RuntimeError(1);
}

// Accepts exactly one digit below kProfileCount: "3" gives 3, while "03", "-1" or "7" fail. Fail
// never returns, so no value is needed after it.
int ParseSlot(const std::string& text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + kProfileCount) return text[0] - '0';
  Fail("unknown slot '" + text + "': slots are 0 to " + std::to_string(kProfileCount - 1));
}

// Everything loaded the way the window loads it at start-up, so the commands see (and, on a first run or
// after damage, write) the same files. The config folder stays locked until the command's own save is
// done, so a second pelrinctl cannot save between this load and that save.
struct LoadedSettings {
  Folders folders;
  // Optional so that SelectSlot can release the lock early while the model stays loaded.
  std::optional<ConfigLock> lock;
  LanguageTable language;
  SettingsModel model;
};

// The lock is taken before the model loads, so this load and the command's save see the same
// files.
std::unique_ptr<LoadedSettings> LoadSettings() {
  auto loaded = std::make_unique<LoadedSettings>();
  const auto root = UserConfigRoot();
  if (!root) Fail(kNoHomeFolderMessage);
  loaded->folders = PrepareFolders(*root);
  loaded->lock.emplace(loaded->folders.config);
  if (!*loaded->lock) Fail(loaded->lock->status().error);
  loaded->model = MakeSettingsModel(loaded->folders.data, loaded->language);
  const StartupResult startup = LoadAtStartup(loaded->folders, loaded->model, StartupHooks{}, loaded->language);
  // What the load could not write stays in memory only; the command goes on, but the user hears of it.
  for (const Status& failure : startup.settings.saveFailures) {
    std::cerr << "pelrinctl: " << failure.Message() << '\n';
  }
  return loaded;
}

bool IsShown(const AppSettings& settings, int slot) {
  const std::vector<int> shown = settings.ShownSlots();
  return std::find(shown.begin(), shown.end(), slot) != shown.end();
}

void ListProfiles() {
  const auto loaded = LoadSettings();
  const SettingsModel& model = loaded->model;
  const int current = model.CurrentProfileSlot();
  // Only shown slots are listed, in ShownSlots order; hidden slots never appear even if they hold
  // data.
  for (int slot : model.appSettings.ShownSlots()) {
    std::cout << (slot == current ? "* " : "  ") << slot << "  "
              << ToUtf8(model.profiles[static_cast<std::size_t>(slot)].Value(kProfileName)) << '\n';
  }
}

void ExportSlot(int slot, const std::string& file) {
  const auto loaded = LoadSettings();
  const Status written = ExportProfile(loaded->model, slot, file);
  if (!written) Fail(written.Message());
}

void ImportSlot(int slot, const std::string& file) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(file, error);
  // The absolute path is sent so the window can open the file from its own working directory. If
  // it cannot be formed, the import runs locally.
  if (!error && CarriedOutByWindow({"profile-import", std::to_string(slot), full.string()})) return;
  const auto loaded = LoadSettings();
  const Result<ImportedProfile> imported = ImportProfile(loaded->model, slot, file);
  if (!imported) {
    const Status& failure = imported.status();
    if (failure.IsWriteFailure()) Fail(failure.Message() + "; nothing was changed");
    if (failure.line == 0) Fail("cannot read " + file + ": " + failure.error);
    Fail(file + " is not a profile file (line " + std::to_string(failure.line) + ": " + failure.error +
         "); nothing was changed");
  }
  const Status& saved = imported->otherSaves;
  // The slot itself was saved. Only a failed save of the other files is reported, after the fact.
  if (saved) return;
  Fail(saved.Message() + "; slot " + std::to_string(slot) + " holds the import, the other files may be older");
}

void SelectSlot(int slot, const GlobalOptions& options) {
  if (CarriedOutByWindow({"profile-select", std::to_string(slot)})) return;
  const auto loaded = LoadSettings();
  SettingsModel& model = loaded->model;
  // A hidden slot is refused even though ParseSlot accepted it.
  if (!IsShown(model.appSettings, slot)) Fail("slot " + std::to_string(slot) + " is not one of the shown profiles");
  // Taken before SelectProfile so that ApplySelectedProfile can treat this profile as what the
  // mouse holds and write only the differences.
  const int previous = model.CurrentProfileSlot();
  SelectProfile(model, slot);
  const Status saved = SaveCurrentProfile(model);
  if (!saved) Fail(saved.Message());
  loaded->lock.reset();  // the mouse is written without holding up the window
  // This opens its own DeviceSession, which loads the settings again now that the lock is free.
  ApplySelectedProfile(options, previous);
}

}  // namespace

void AddProfileCommands(CLI::App& app, GlobalOptions& options) {
  app.add_subcommand("profiles", "List the shown profiles in order, marking the current one with *")
      ->callback(ListProfiles);

  auto* profile = app.add_subcommand("profile", "Export, import or select one profile slot (0 to 4)");
  // Exactly one of export, import or select must follow `profile`.
  profile->require_subcommand(1);

  struct Arguments {
    std::string slot;
    std::string file;
  };
  auto arguments = std::make_shared<Arguments>();

  auto* exportCommand = profile->add_subcommand("export", "Write the profile of SLOT to FILE (.psf)");
  // SLOT is read as text and checked by ParseSlot in each callback, so a bad slot gets its message
  // and exit status 1.
  exportCommand->add_option("SLOT", arguments->slot, "profile slot, 0 to 4")->required();
  exportCommand->add_option("FILE", arguments->file, "profile file to write")->required();
  exportCommand->callback([arguments] { ExportSlot(ParseSlot(arguments->slot), arguments->file); });

  auto* importCommand =
      profile->add_subcommand("import", "Replace the profile of SLOT by FILE (.psf); a bad file changes nothing");
  importCommand->add_option("SLOT", arguments->slot, "profile slot, 0 to 4")->required();
  importCommand->add_option("FILE", arguments->file, "profile file to read")->required();
  importCommand->callback([arguments] { ImportSlot(ParseSlot(arguments->slot), arguments->file); });

  auto* selectCommand = profile->add_subcommand("select", "Make SLOT the current profile");
  selectCommand->add_option("SLOT", arguments->slot, "profile slot, 0 to 4")->required();
  selectCommand->callback([arguments, &options] { SelectSlot(ParseSlot(arguments->slot), options); });
}

}  // namespace pelrin::cli
