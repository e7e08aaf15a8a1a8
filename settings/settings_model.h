// The settings model shared by the window, pelrinctl and the device code: the application settings, the
// five profile records, the cached current slot, the sensor code in force and the folders they live in.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "settings/app_settings.h"
#include "settings/config_lock.h"
#include "settings/language.h"
#include "settings/profile_defaults.h"
#include "settings/profile_file.h"
#include "settings/profile_record.h"
#include "settings/text_file.h"

namespace pelrin {

struct SettingsModel {
  std::filesystem::path dataFolder;    // …/KorvexData20240419A
  std::filesystem::path configFolder;  // dataFolder/config
  const LanguageTable* language = nullptr;  // default profile and button names come from here; the program's table

  AppSettings appSettings;
  std::array<ProfileRecord, kProfileCount> profiles;
  int currentSlot = 0;  // cached current slot, written back as CurrentProfile by SaveCurrentProfile
  std::uint16_t sensorCode = kDefaultSensorCode;  // the sensor code in force
  // pelrinctl's model is a snapshot: other programs may change the files while it runs. Its saves of shared
  // changes (ChangeSensor) then re-read the files under the lock and change only what they are for, and
  // while `filesKeptElsewhere` says so (a pelrin window runs and keeps the files) nothing is written at all.
  // The window's model (snapshot false) is newer than the files and is written whole.
  bool snapshot = false;
  std::function<bool()> filesKeptElsewhere;

  std::filesystem::path SettingsFile() const { return configFolder / "config.ini"; }
  // CurrentProfile converted now (text that is not a number gives 0), kept within the five slots.
  int CurrentProfileSlot() const;
  ProfileRecord& CurrentRecord() { return profiles[static_cast<std::size_t>(CurrentProfileSlot())]; }
  const ProfileRecord& CurrentRecord() const { return profiles[static_cast<std::size_t>(CurrentProfileSlot())]; }
};

// A model for the data folder `dataFolder` (nothing is read yet).
SettingsModel MakeSettingsModel(const std::filesystem::path& dataFolder, const LanguageTable& language);

inline bool IsValidSlot(int slot) { return slot >= 0 && slot < kProfileCount; }

struct SettingsLoadResult {
  bool settingsFileValid = false;     // false: settings and all five profiles were replaced by defaults
  std::array<bool, kProfileCount> profileLoaded{};  // false: that slot was reset and its file rewritten
  bool sensorDefaultsApplied = false;  // the profiles were prepared for another sensor and were re-prepared
  // Files that could not be written (or kept aside before defaults replaced them), and a lock that could
  // not be taken: what the load changed lives in memory only. The window shows these; pelrinctl prints
  // one line each.
  std::vector<Status> saveFailures;
};

// The start-up load of the settings file and the five profiles with the sensor check, in this order:
// read config.ini (missing or invalid: defaults for it and for all five profiles, all written); read each
// slot's profile file (a failed slot is reset and its own file rewritten); then, when PreST is not the
// complement of Sensor, mark the profiles as prepared for Sensor, save config.ini, apply the sensor
// defaults to every profile and rewrite all five files.
//
// Unlike a bare read, slot values that would select a slot outside the five are put back to their
// defaults (and saved), the sensor code in force is taken from the file before any slot is reset, and the
// current slot survives the sensor check. A file that defaults replace is first kept as "<file>.bad"
// (KeepDamagedFile); a file that cannot be kept, or is not a regular file, is not replaced. The whole load
// holds the config folder's lock; when the lock cannot be had, nothing is written.
// `lockWait`: how long to wait for the config lock before reading without it (and writing nothing).
[[nodiscard]] SettingsLoadResult LoadSettingsAndProfiles(SettingsModel& model,
                                                         std::chrono::milliseconds lockWait = kConfigLockWait);

// Writes config.ini; on failure the file is untouched.
Status SaveAppSettings(const SettingsModel& model);
// CurrentProfile = the cached current slot, then SaveAppSettings.
Status SaveCurrentProfile(SettingsModel& model);

// Writes the record of `slot` to `path`.
Status WriteProfileFile(const SettingsModel& model, int slot, const std::filesystem::path& path);
// Reads `path` into the record of `slot`. On failure the slot is reset to defaults and written to the
// slot's own file (not to `path`), after that file was kept as "<file>.bad": the read's failure, or, when
// that rewrite failed too and the slot's file was left as it was, the rewrite's (IsWriteFailure). This is
// the rule for the program's own slot files.
Status ReadProfileFile(SettingsModel& model, int slot, const std::filesystem::path& path);
// Every slot to its own file; the first failure (the later slots are still tried).
Status WriteAllProfiles(const SettingsModel& model);
// The deferred save: config.ini and all five profile files, under the config folder's lock.
Status SaveSettingsAndProfiles(const SettingsModel& model);

// Makes `slot` current: the cached slot and CurrentProfile. Nothing is saved.
void SelectProfile(SettingsModel& model, int slot);

// An import that went through: the slot holds the file, in memory and in its own profile file.
struct ImportedProfile {
  Status otherSaves;  // the first of the saves after it (config.ini, the other profile files) that failed
};

// Import of a file the user picked into `slot`: the file is read into a separate record first, and only a
// valid file replaces the slot. The slot's own file is written first; when that fails the record is put
// back and nothing has changed. A failure means nothing changed: the file was refused (no such slot,
// kRefused; unreadable, kNotFound or kUnreadable at line 0; not a profile file, kDamaged at its line) or
// the lock or the slot's file could not be had (IsWriteFailure). Then config.ini and all five profile
// files are saved, under the config folder's lock; a failure there is reported in `otherSaves` though
// the import itself stands.
Result<ImportedProfile> ImportProfile(SettingsModel& model, int slot, const std::filesystem::path& path);
// Export of `slot` to a file the user picked; nothing else is saved.
Status ExportProfile(const SettingsModel& model, int slot, const std::filesystem::path& path);

// The mouse reported another sensor: store it and its mark, save config.ini, give every profile the new
// sensor's DPI stage defaults and rewrite all five files, under the config folder's lock. The change
// stands in memory even when a save fails; the result names the first file that could not be written.
// The caller rebuilds the DPI table. A snapshot model first takes config.ini and every profile file that
// reads as the files hold them now, so the rewrite keeps what other programs saved.
Status ChangeSensor(SettingsModel& model, std::uint16_t sensorCode);
// The same switch in memory only, for a model whose owner saves it later: the sensor, its mark and every
// record's stage defaults.
void TakeSensor(SettingsModel& model, std::uint16_t sensorCode);

// Why a snapshot model wrote nothing (kRefused): a pelrin window keeps the files.
inline constexpr char kFilesKeptByWindow[] = "the running pelrin window keeps the settings and saves them itself";
// Whether a snapshot model must not write now (its filesKeptElsewhere says so).
bool FilesKeptElsewhere(const SettingsModel& model);

// A change to the current profile made from the files as they are now, for a program whose copy may be
// older (pelrinctl beside another writer): under the config folder's lock, reads config.ini and the profile
// file of its current slot afresh, applies `change` to that record, saves it and leaves both in `model`.
// Nothing is written when the lock cannot be had, when either file does not read (the program that reads
// them at its start repairs them), or when FilesKeptElsewhere.
Status ChangeCurrentProfileOnDisk(SettingsModel& model, const std::function<void(ProfileRecord&)>& change);

}  // namespace pelrin
