// The settings model: start-up load, saves and profile import and export.
#include "settings/settings_model.h"

#include <functional>

#include "settings/config_lock.h"

namespace pelrin {
namespace {

// Collects the saves of a load that did not go through.
class SaveLog {
 public:
  explicit SaveLog(std::vector<FileResult>& failures) : failures_(failures) {}
  void Note(FileResult result) {
    if (!result) failures_.push_back(std::move(result));
  }

 private:
  std::vector<FileResult>& failures_;
};

// The reset-and-rewrite rule: what stands at `path` is kept as "<file>.bad" first, and a file that cannot
// be kept (or is no regular file) is not replaced.
FileResult ReplaceWithDefaults(const std::filesystem::path& path, const std::function<FileResult()>& write) {
  if (path.empty()) return {path, "no file path is set for it in config.ini"};
  FileResult kept = KeepDamagedFile(path);
  if (!kept) return kept;
  return write();
}

FileResult FirstFailure(FileResult first, FileResult next) { return !first ? first : next; }

}  // namespace

int SettingsModel::CurrentProfileSlot() const {
  const int slot = appSettings.CurrentProfile();
  return IsValidSlot(slot) ? slot : 0;
}

SettingsModel MakeSettingsModel(const std::filesystem::path& dataFolder, const LanguageTable& language) {
  SettingsModel model;
  model.dataFolder = dataFolder;
  model.configFolder = dataFolder / "config";
  model.language = &language;
  return model;
}

SettingsLoadResult LoadSettingsAndProfiles(SettingsModel& model) {
  SettingsLoadResult result;
  SaveLog log(result.saveFailures);
  const ConfigLock lock(model.configFolder);
  // Without the lock another program may be saving: read what is there and write nothing.
  const bool mayWrite = static_cast<bool>(lock);
  if (!mayWrite) result.saveFailures.push_back({model.configFolder, lock.error()});
  auto save = [&](const std::function<FileResult()>& write) {
    if (mayWrite) log.Note(write());
  };

  auto loaded = LoadAppSettings(model.SettingsFile());
  result.settingsFileValid = loaded.has_value();
  if (loaded) {
    model.appSettings = std::move(*loaded);
    if (RepairSlotSettings(model.appSettings)) save([&] { return SaveAppSettings(model); });
    model.sensorCode = model.appSettings.Sensor();
  } else {
    ResetAppSettings(model.appSettings, model.dataFolder);
    save([&] { return ReplaceWithDefaults(model.SettingsFile(), [&] { return SaveAppSettings(model); }); });
    model.sensorCode = model.appSettings.Sensor();
    for (int slot = 0; slot < kProfileCount; ++slot) {
      auto& record = model.profiles[static_cast<std::size_t>(slot)];
      ResetProfileRecord(record, slot, model.sensorCode, *model.language);
      const auto path = model.appSettings.SlotPath(slot);
      save([&] { return ReplaceWithDefaults(path, [&] { return SaveProfileFile(record, path); }); });
    }
  }
  // The current slot is known from here on, so the sensor check below keeps it.
  model.currentSlot = model.CurrentProfileSlot();

  for (int slot = 0; slot < kProfileCount; ++slot) {
    const auto path = model.appSettings.SlotPath(slot);
    auto& record = model.profiles[static_cast<std::size_t>(slot)];
    const bool ok = static_cast<bool>(LoadProfileFile(path, record));
    result.profileLoaded[static_cast<std::size_t>(slot)] = ok;
    if (!ok) {
      ResetProfileRecord(record, slot, model.sensorCode, *model.language);
      save([&] { return ReplaceWithDefaults(path, [&] { return SaveProfileFile(record, path); }); });
    }
  }

  model.sensorCode = model.appSettings.Sensor();
  if (static_cast<std::uint16_t>(~model.appSettings.PreST()) != model.sensorCode) {
    model.appSettings.SetPreST(static_cast<std::uint16_t>(~model.sensorCode));
    save([&] { return SaveCurrentProfile(model); });
    for (auto& record : model.profiles) ApplySensorDefaults(record, model.sensorCode);
    save([&] { return WriteAllProfiles(model); });
    result.sensorDefaultsApplied = true;
  }
  return result;
}

FileResult SaveAppSettings(const SettingsModel& model) { return SaveAppSettings(model.appSettings, model.SettingsFile()); }

FileResult SaveCurrentProfile(SettingsModel& model) {
  model.appSettings.SetCurrentProfile(model.currentSlot);
  return SaveAppSettings(model);
}

FileResult WriteProfileFile(const SettingsModel& model, int slot, const std::filesystem::path& path) {
  if (!IsValidSlot(slot)) return {path, "no such slot"};
  if (path.empty()) return {path, "no file path is set for it in config.ini"};
  return SaveProfileFile(model.profiles[static_cast<std::size_t>(slot)], path);
}

ProfileReadResult ReadProfileFile(SettingsModel& model, int slot, const std::filesystem::path& path,
                                  FileResult* rewrite) {
  if (!IsValidSlot(slot)) return {false, 0, "no such slot"};
  auto& record = model.profiles[static_cast<std::size_t>(slot)];
  ProfileReadResult result = LoadProfileFile(path, record);
  if (!result) {
    ResetProfileRecord(record, slot, model.sensorCode, *model.language);
    const auto own = model.appSettings.SlotPath(slot);
    FileResult written = ReplaceWithDefaults(own, [&] { return WriteProfileFile(model, slot, own); });
    if (rewrite != nullptr) *rewrite = std::move(written);
  }
  return result;
}

FileResult WriteAllProfiles(const SettingsModel& model) {
  FileResult first{model.configFolder, {}};
  for (int slot = 0; slot < kProfileCount; ++slot) {
    first = FirstFailure(std::move(first), WriteProfileFile(model, slot, model.appSettings.SlotPath(slot)));
  }
  return first;
}

FileResult SaveSettingsAndProfiles(const SettingsModel& model) {
  const ConfigLock lock(model.configFolder);
  if (!lock) return {model.configFolder, lock.error()};
  FileResult settings = SaveAppSettings(model);
  return FirstFailure(std::move(settings), WriteAllProfiles(model));
}

void SelectProfile(SettingsModel& model, int slot) {
  if (!IsValidSlot(slot)) return;
  model.currentSlot = slot;
  model.appSettings.SetCurrentProfile(slot);
}

ImportResult ImportProfile(SettingsModel& model, int slot, const std::filesystem::path& path) {
  ImportResult result;
  if (!IsValidSlot(slot)) {
    result.read = {false, 0, "no such slot"};
    return result;
  }
  ProfileRecord imported = model.profiles[static_cast<std::size_t>(slot)];
  result.read = LoadProfileFile(path, imported);
  if (!result.read) return result;

  const ConfigLock lock(model.configFolder);
  if (!lock) {
    result.save = {model.configFolder, lock.error()};
    return result;
  }
  auto& record = model.profiles[static_cast<std::size_t>(slot)];
  std::swap(record, imported);
  result.save = WriteProfileFile(model, slot, model.appSettings.SlotPath(slot));
  if (!result.save) {
    std::swap(record, imported);  // nothing changed
    return result;
  }
  result.imported = true;
  FileResult settings = SaveCurrentProfile(model);
  result.save = FirstFailure(std::move(settings), WriteAllProfiles(model));
  return result;
}

FileResult ExportProfile(const SettingsModel& model, int slot, const std::filesystem::path& path) {
  return WriteProfileFile(model, slot, path);
}

FileResult ChangeSensor(SettingsModel& model, std::uint16_t sensorCode) {
  model.sensorCode = sensorCode;
  model.appSettings.SetSensor(sensorCode);
  model.appSettings.SetPreST(static_cast<std::uint16_t>(~sensorCode));
  for (auto& record : model.profiles) ApplySensorDefaults(record, sensorCode);
  return SaveSettingsAndProfiles(model);
}

}  // namespace pelrin
