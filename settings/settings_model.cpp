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

SettingsLoadResult LoadSettingsAndProfiles(SettingsModel& model, std::chrono::milliseconds lockWait) {
  SettingsLoadResult result;
  SaveLog log(result.saveFailures);
  const ConfigLock lock(model.configFolder, lockWait);
  // Without the lock another program may be saving: read what is there and write nothing.
  const bool mayWrite = static_cast<bool>(lock);
  if (!mayWrite) result.saveFailures.push_back(lock.failure());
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
    const bool ok = static_cast<bool>(LoadProfileFile(path, record, model.sensorCode));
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
  ProfileReadResult result = LoadProfileFile(path, record, model.sensorCode);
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
  if (!lock) return lock.failure();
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
  result.read = LoadProfileFile(path, imported, model.sensorCode);
  if (!result.read) return result;

  const ConfigLock lock(model.configFolder);
  if (!lock) {
    result.save = lock.failure();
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
  if (!IsValidSlot(slot)) return {path, "no such slot"};
  return SaveProfileFile(model.profiles[static_cast<std::size_t>(slot)], path, PathOrigin::kUserChosen);
}

void TakeSensor(SettingsModel& model, std::uint16_t sensorCode) {
  model.sensorCode = sensorCode;
  model.appSettings.SetSensor(sensorCode);
  model.appSettings.SetPreST(static_cast<std::uint16_t>(~sensorCode));
  for (auto& record : model.profiles) ApplySensorDefaults(record, sensorCode);
}

namespace {

// A snapshot model takes what the files hold now: config.ini when it reads, and each profile that reads.
void RereadFiles(SettingsModel& model) {
  if (std::optional<AppSettings> settings = LoadAppSettings(model.SettingsFile())) {
    static_cast<void>(RepairSlotSettings(*settings));
    model.appSettings = std::move(*settings);
  }
  for (int slot = 0; slot < kProfileCount; ++slot) {
    ProfileRecord fresh = model.profiles[static_cast<std::size_t>(slot)];
    if (LoadProfileFile(model.appSettings.SlotPath(slot), fresh, model.sensorCode)) {
      model.profiles[static_cast<std::size_t>(slot)] = std::move(fresh);
    }
  }
  model.currentSlot = model.CurrentProfileSlot();
}

}  // namespace

bool FilesKeptElsewhere(const SettingsModel& model) {
  return model.snapshot && model.filesKeptElsewhere && model.filesKeptElsewhere();
}

FileResult ChangeCurrentProfileOnDisk(SettingsModel& model, const std::function<void(ProfileRecord&)>& change) {
  if (FilesKeptElsewhere(model)) return {model.configFolder, kFilesKeptByWindow};
  const ConfigLock lock(model.configFolder);
  if (!lock) return lock.failure();
  std::optional<AppSettings> settings = LoadAppSettings(model.SettingsFile());
  if (!settings) return {model.SettingsFile(), "it does not read as a settings file; nothing was saved"};
  static_cast<void>(RepairSlotSettings(*settings));
  const int slot = IsValidSlot(settings->CurrentProfile()) ? settings->CurrentProfile() : 0;
  const std::filesystem::path path = settings->SlotPath(slot);
  ProfileRecord record = model.profiles[static_cast<std::size_t>(slot)];
  const ProfileReadResult read = LoadProfileFile(path, record, model.sensorCode);
  if (!read) return {path, "it does not read as a profile file (" + read.reason + "); nothing was saved"};
  change(record);
  FileResult saved = SaveProfileFile(record, path);
  if (!saved) return saved;
  model.appSettings = std::move(*settings);
  model.currentSlot = slot;
  model.profiles[static_cast<std::size_t>(slot)] = std::move(record);
  return saved;
}

FileResult ChangeSensor(SettingsModel& model, std::uint16_t sensorCode) {
  if (FilesKeptElsewhere(model)) {
    TakeSensor(model, sensorCode);
    return {model.configFolder, kFilesKeptByWindow};
  }
  const ConfigLock lock(model.configFolder);
  if (lock && model.snapshot) RereadFiles(model);
  TakeSensor(model, sensorCode);
  if (!lock) return lock.failure();
  return SaveSettingsAndProfiles(model);
}

}  // namespace pelrin
