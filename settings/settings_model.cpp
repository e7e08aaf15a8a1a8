// The settings model: start-up load, saves and profile import and export.
#include "settings/settings_model.h"

#include <functional>

#include "settings/config_lock.h"

namespace pelrin {
namespace {

constexpr char kNoSuchSlot[] = "no such slot";
constexpr char kNoSlotPath[] = "no file path is set for it in config.ini";

// Collects the saves of a load that did not go through.
class SaveLog {
 public:
  // Keeps a reference to the caller's vector, so it must not outlive it; only failed results are
  // added.
  explicit SaveLog(std::vector<Status>& failures) : failures_(failures) {}
  void Note(Status result) {
    if (!result) failures_.push_back(std::move(result));
  }

 private:
  std::vector<Status>& failures_;
};

// The reset-and-rewrite rule: what stands at `path` is kept as "<file>.bad" first, and a file that cannot
// be kept (or is no regular file) is not replaced.
Status ReplaceWithDefaults(const std::filesystem::path& path, const std::function<Status()>& write) {
  // A slot with no path is reported as not written, and nothing on disk is touched.
  if (path.empty()) return Status::Failure(FailureKind::kNotWritten, path, kNoSlotPath);
  // When the old file cannot be kept, that status is returned and `write` never runs, so the file
  // stays as it was.
  Status kept = KeepDamagedFile(path);
  if (!kept) return kept;
  return write();
}

// The caller has already run both saves; this only picks which status is reported.
Status FirstFailure(Status first, Status next) { return !first ? first : next; }


// What a snapshot model's save comes to while a pelrin window keeps the files: that window saves them.
Status KeptByWindow(const SettingsModel& model) {
  return Status::Failure(FailureKind::kRefused, model.configFolder, kFilesKeptByWindow);
}

}  // namespace

int SettingsModel::CurrentProfileSlot() const {
  const int slot = appSettings.CurrentProfile();
  // Falls back to slot 0 for any value outside the five slots.
  return IsValidSlot(slot) ? slot : 0;
}

SettingsModel MakeSettingsModel(const std::filesystem::path& dataFolder, const LanguageTable& language) {
  SettingsModel model;
  model.dataFolder = dataFolder;
  model.configFolder = dataFolder / "config";
  // Only the address is kept, so the table must outlive the model.
  model.language = &language;
  return model;
}

SettingsLoadResult LoadSettingsAndProfiles(SettingsModel& model, std::chrono::milliseconds lockWait) {
  SettingsLoadResult result;
  SaveLog log(result.saveFailures);
  // Waits up to `lockWait`; the lock is held until this function returns, through every save
  // below.
  const ConfigLock lock(model.configFolder, lockWait);
  // Without the lock another program may be saving: read what is there and write nothing.
  const bool mayWrite = static_cast<bool>(lock);
  if (!mayWrite) result.saveFailures.push_back(lock.status());
  // Every change to memory below happens whether or not the lock was had; only the writes are
  // skipped.
  auto save = [&](const std::function<Status()>& write) {
    if (mayWrite) log.Note(write());
  };

  auto loaded = LoadAppSettings(model.SettingsFile());
  result.settingsFileValid = loaded.has_value();
  if (loaded) {
    model.appSettings = std::move(*loaded);
    // RepairSlotSettings reports whether it changed anything, and only then is config.ini
    // rewritten.
    if (RepairSlotSettings(model.appSettings)) save([&] { return SaveAppSettings(model); });
    model.sensorCode = model.appSettings.Sensor();
  } else {
    ResetAppSettings(model.appSettings, model.dataFolder);
    save([&] { return ReplaceWithDefaults(model.SettingsFile(), [&] { return SaveAppSettings(model); }); });
    model.sensorCode = model.appSettings.Sensor();
    // With config.ini unusable, every profile is reset and rewritten too. The loop below still
    // reads each slot's file, which holds these defaults, or, when writing was skipped, whatever
    // file stands there.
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
    // LoadProfileFile also holds the record to the ranges for the sensor in force.
    const bool ok = static_cast<bool>(LoadProfileFile(path, record, model.sensorCode));
    result.profileLoaded[static_cast<std::size_t>(slot)] = ok;
    if (!ok) {
      // The reset discards whatever the failed parse had already stored in the record.
      ResetProfileRecord(record, slot, model.sensorCode, *model.language);
      save([&] { return ReplaceWithDefaults(path, [&] { return SaveProfileFile(record, path); }); });
    }
  }

  model.sensorCode = model.appSettings.Sensor();
  // PreST holds the bitwise complement of the sensor code as the mark of the sensor the profiles
  // were prepared for: sensor 0x0001 expects PreST 0xFFFE. A mismatch rewrites the mark, then
  // config.ini, then every profile.
  if (static_cast<std::uint16_t>(~model.appSettings.PreST()) != model.sensorCode) {
    model.appSettings.SetPreST(static_cast<std::uint16_t>(~model.sensorCode));
    // SaveCurrentProfile also writes CurrentProfile from the cached slot, so the slot found above
    // is kept.
    save([&] { return SaveCurrentProfile(model); });
    for (auto& record : model.profiles) ApplySensorDefaults(record, model.sensorCode);
    save([&] { return WriteAllProfiles(model); });
    result.sensorDefaultsApplied = true;
  }
  return result;
}

Status SaveAppSettings(const SettingsModel& model) { return SaveAppSettings(model.appSettings, model.SettingsFile()); }

Status SaveCurrentProfile(SettingsModel& model) {
  model.appSettings.SetCurrentProfile(model.currentSlot);
  return SaveAppSettings(model);
}

Status WriteProfileFile(const SettingsModel& model, int slot, const std::filesystem::path& path) {
  if (!IsValidSlot(slot)) return Status::Failure(FailureKind::kRefused, path, kNoSuchSlot);
  if (path.empty()) return Status::Failure(FailureKind::kNotWritten, path, kNoSlotPath);
  return SaveProfileFile(model.profiles[static_cast<std::size_t>(slot)], path);
}

Status ReadProfileFile(SettingsModel& model, int slot, const std::filesystem::path& path) {
  if (!IsValidSlot(slot)) return Status::Failure(FailureKind::kRefused, path, kNoSuchSlot);
  auto& record = model.profiles[static_cast<std::size_t>(slot)];
  // Reads straight into the slot's record; on failure that part-read record is reset before the
  // rewrite.
  Status result = LoadProfileFile(path, record, model.sensorCode);
  if (!result) {
    ResetProfileRecord(record, slot, model.sensorCode, *model.language);
    const auto own = model.appSettings.SlotPath(slot);
    Status written = ReplaceWithDefaults(own, [&] { return WriteProfileFile(model, slot, own); });
    // A failed rewrite is returned in place of the read's failure; when the rewrite went through,
    // the read's failure is returned.
    if (!written) return written;
  }
  return result;
}

Status WriteAllProfiles(const SettingsModel& model) {
  // Starts as success for the config folder, which stays the result when every write succeeds.
  Status first = Status::Ok(model.configFolder);
  for (int slot = 0; slot < kProfileCount; ++slot) {
    // Every slot is written even after one fails; only the first failure is kept.
    first = FirstFailure(std::move(first), WriteProfileFile(model, slot, model.appSettings.SlotPath(slot)));
  }
  return first;
}

Status SaveSettingsAndProfiles(const SettingsModel& model) {
  // Waits for the lock with its default wait; without the lock nothing is written.
  const ConfigLock lock(model.configFolder);
  if (!lock) return lock.status();
  Status settings = SaveAppSettings(model);
  return FirstFailure(std::move(settings), WriteAllProfiles(model));
}

void SelectProfile(SettingsModel& model, int slot) {
  // Slots outside the five are ignored, with nothing reported.
  if (!IsValidSlot(slot)) return;
  model.currentSlot = slot;
  model.appSettings.SetCurrentProfile(slot);
}

Result<ImportedProfile> ImportProfile(SettingsModel& model, int slot, const std::filesystem::path& path) {
  if (!IsValidSlot(slot)) return Status::Failure(FailureKind::kRefused, path, kNoSuchSlot);
  // Starts from a copy of the slot's record, so fields the file does not hold keep the slot's
  // values. The file is read before the lock is taken.
  ProfileRecord imported = model.profiles[static_cast<std::size_t>(slot)];
  if (Status read = LoadProfileFile(path, imported, model.sensorCode); !read) return read;

  const ConfigLock lock(model.configFolder);
  if (!lock) return lock.status();
  auto& record = model.profiles[static_cast<std::size_t>(slot)];
  // Swapping keeps the old record in `imported`, so a failed write can put it back.
  std::swap(record, imported);
  if (Status written = WriteProfileFile(model, slot, model.appSettings.SlotPath(slot)); !written) {
    std::swap(record, imported);  // nothing changed
    return written;
  }
  // WriteAllProfiles writes this slot's file again, and config.ini also gets the cached current
  // slot.
  Status settings = SaveCurrentProfile(model);
  return ImportedProfile{FirstFailure(std::move(settings), WriteAllProfiles(model))};
}

Status ExportProfile(const SettingsModel& model, int slot, const std::filesystem::path& path) {
  if (!IsValidSlot(slot)) return Status::Failure(FailureKind::kRefused, path, kNoSuchSlot);
  // Marked as a user-chosen path; the slot files are written with the default origin.
  return SaveProfileFile(model.profiles[static_cast<std::size_t>(slot)], path, PathOrigin::kUserChosen);
}

void TakeSensor(SettingsModel& model, std::uint16_t sensorCode) {
  model.sensorCode = sensorCode;
  model.appSettings.SetSensor(sensorCode);
  // Memory only; the mark is the complement of the code, as the load's sensor check expects.
  model.appSettings.SetPreST(static_cast<std::uint16_t>(~sensorCode));
  for (auto& record : model.profiles) ApplySensorDefaults(record, sensorCode);
}

namespace {

// A snapshot model takes what the files hold now: config.ini when it reads, and each profile that reads.
void RereadFiles(SettingsModel& model) {
  // config.ini replaces the model's settings only when it reads; its slot repairs are applied in
  // memory and not saved here.
  if (std::optional<AppSettings> settings = LoadAppSettings(model.SettingsFile())) {
    static_cast<void>(RepairSlotSettings(*settings));
    model.appSettings = std::move(*settings);
  }
  for (int slot = 0; slot < kProfileCount; ++slot) {
    // Each profile is read into a copy, so a file that fails to read leaves the model's record
    // whole.
    ProfileRecord fresh = model.profiles[static_cast<std::size_t>(slot)];
    if (LoadProfileFile(model.appSettings.SlotPath(slot), fresh, model.sensorCode)) {
      model.profiles[static_cast<std::size_t>(slot)] = std::move(fresh);
    }
  }
  model.currentSlot = model.CurrentProfileSlot();
}

}  // namespace

bool FilesKeptElsewhere(const SettingsModel& model) {
  // False unless the model is a snapshot and a callback is set that says so.
  return model.snapshot && model.filesKeptElsewhere && model.filesKeptElsewhere();
}

Status ChangeCurrentProfileOnDisk(SettingsModel& model, const std::function<void(ProfileRecord&)>& change) {
  if (FilesKeptElsewhere(model)) return KeptByWindow(model);
  const ConfigLock lock(model.configFolder);
  if (!lock) return lock.status();
  // Settings come from disk rather than the model, so the slot changed is the one current in
  // config.ini now.
  std::optional<AppSettings> settings = LoadAppSettings(model.SettingsFile());
  if (!settings) {
    return Status::Failure(FailureKind::kDamaged, model.SettingsFile(),
                           "it does not read as a settings file; nothing was saved");
  }
  static_cast<void>(RepairSlotSettings(*settings));
  const int slot = IsValidSlot(settings->CurrentProfile()) ? settings->CurrentProfile() : 0;
  const std::filesystem::path path = settings->SlotPath(slot);
  // Starts from the model's record, so fields the file does not hold keep the model's values.
  ProfileRecord record = model.profiles[static_cast<std::size_t>(slot)];
  if (const Status read = LoadProfileFile(path, record, model.sensorCode); !read) {
    return Status::Failure(read.kind, path, "it does not read as a profile file (" + read.error + "); nothing was saved",
                           read.line);
  }
  // `change` runs on the copy. The model takes the settings, slot and record only after the save
  // went through, so any failure leaves the model untouched.
  change(record);
  Status saved = SaveProfileFile(record, path);
  if (!saved) return saved;
  model.appSettings = std::move(*settings);
  model.currentSlot = slot;
  model.profiles[static_cast<std::size_t>(slot)] = std::move(record);
  return saved;
}

Status ChangeSensor(SettingsModel& model, std::uint16_t sensorCode) {
  if (FilesKeptElsewhere(model)) {
    // The switch still happens in memory; the refusal tells the caller that nothing was written.
    TakeSensor(model, sensorCode);
    return KeptByWindow(model);
  }
  const ConfigLock lock(model.configFolder);
  // A snapshot rereads only while the lock is held, so what it rewrites is what the files hold
  // now.
  if (lock && model.snapshot) RereadFiles(model);
  TakeSensor(model, sensorCode);
  // Without the lock, the switch stays in memory and the lock's status is returned.
  if (!lock) return lock.status();
  return SaveSettingsAndProfiles(model);
}

}  // namespace pelrin
