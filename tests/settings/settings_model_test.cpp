// The start-up load of settings and profiles, the failure rule of slot files, import and export.
#include <gtest/gtest.h>

#include "settings/settings_model.h"
#include "settings/text.h"
#include "settings/text_file.h"
#include "settings_test_support.h"

namespace pelrin {
namespace {

using testing::FixtureLanguage;

class SettingsStartup : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directories(folder_ / "config");
  }

  SettingsModel Model() const { return MakeSettingsModel(folder_, FixtureLanguage()); }
  std::filesystem::path Config(const std::string& name) const { return folder_ / "config" / name; }
  std::filesystem::path SlotFile(int slot) const { return Config("default" + std::to_string(slot) + ".psf"); }

  // A first run, then an edit of every profile so that defaults are told apart from what was stored.
  SettingsModel StoredModel() {
    // The first load creates config.ini and the five default slot files.
    SettingsModel model = Model();
    EXPECT_TRUE(LoadSettingsAndProfiles(model).saveFailures.empty());
    for (int slot = 0; slot < kProfileCount; ++slot) {
      // "Stored N" and the first stage set to 40 tell the stored records apart from fresh
      // defaults.
      model.profiles[static_cast<std::size_t>(slot)].SetValue(kProfileName, u"Stored " + FormatDecimal(slot));
      model.profiles[static_cast<std::size_t>(slot)].XYSetting[0] = 40;
    }
    // Slot 2 becomes the current profile. The two saves write the settings with that choice and
    // every slot file.
    SelectProfile(model, 2);
    EXPECT_TRUE(SaveCurrentProfile(model));
    EXPECT_TRUE(WriteAllProfiles(model));
    return model;
  }

  // Splits the text at each "\n" and drops any text after the last one. A "\r" before the "\n"
  // stays at the end of its line.
  void WriteSettings(std::u16string text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    ASSERT_TRUE(WriteUtf16LinesFile(Config("config.ini"), lines));
  }
};

TEST_F(SettingsStartup, FirstRunWritesDefaultsForEverything) {
  SettingsModel model = Model();
  const SettingsLoadResult result = LoadSettingsAndProfiles(model);
  // No config.ini exists yet, so the settings count as invalid and the sensor defaults are not
  // reported as applied.
  EXPECT_FALSE(result.settingsFileValid);
  EXPECT_FALSE(result.sensorDefaultsApplied);
  EXPECT_EQ(model.appSettings, DefaultAppSettings(folder_));
  EXPECT_EQ(LoadAppSettings(Config("config.ini")), model.appSettings);
  for (int slot = 0; slot < kProfileCount; ++slot) {
    const ProfileRecord expected = DefaultProfileRecord(slot, kDefaultSensorCode, FixtureLanguage());
    EXPECT_EQ(model.profiles[static_cast<std::size_t>(slot)], expected);
    // Each slot file is written with exactly the encoding of its default record.
    EXPECT_EQ(ReadFileBytes(SlotFile(slot)), EncodeProfileFile(expected));
  }
}

TEST_F(SettingsStartup, ASecondRunReadsWhatWasStored) {
  const SettingsModel stored = StoredModel();
  SettingsModel model = Model();
  const SettingsLoadResult result = LoadSettingsAndProfiles(model);
  EXPECT_TRUE(result.settingsFileValid);
  EXPECT_EQ(result.profileLoaded, (std::array<bool, 5>{true, true, true, true, true}));
  EXPECT_EQ(model.profiles, stored.profiles);
  // The current slot saved by StoredModel is restored.
  EXPECT_EQ(model.currentSlot, 2);
  EXPECT_EQ(model.CurrentRecord().Value(kProfileName), u"Stored 2");
}

TEST_F(SettingsStartup, AnInvalidSettingsFileResetsAllFiveProfiles) {
  StoredModel();
  // The header and a Sensor line alone do not make a valid settings file, so the app settings and
  // all five profiles fall back to defaults.
  WriteSettings(u"[Setting]\r\nSensor=0x3325\r\n");
  SettingsModel model = Model();
  EXPECT_FALSE(LoadSettingsAndProfiles(model).settingsFileValid);
  EXPECT_EQ(model.appSettings, DefaultAppSettings(folder_));
  for (int slot = 0; slot < kProfileCount; ++slot) {
    EXPECT_EQ(model.profiles[static_cast<std::size_t>(slot)],
              DefaultProfileRecord(slot, kDefaultSensorCode, FixtureLanguage()));
    ProfileRecord onDisk;
    ASSERT_TRUE(LoadProfileFile(SlotFile(slot), onDisk));
    // The slot files on disk are rewritten with the reset profiles, as their names show.
    EXPECT_EQ(onDisk.Value(kProfileName), model.profiles[static_cast<std::size_t>(slot)].Value(kProfileName));
  }
}

TEST_F(SettingsStartup, AProfilePreparedForAnotherSensorGetsTheSensorDefaults) {
  StoredModel();
  // The mouse now has a 3389 sensor, but the profiles were prepared for the 3325 (mark CCDA).
  SettingsModel edit = Model();
  EXPECT_TRUE(LoadSettingsAndProfiles(edit).saveFailures.empty());
  edit.appSettings.SetSensor(0x3389);
  ASSERT_TRUE(SaveAppSettings(edit));

  SettingsModel model = Model();
  const SettingsLoadResult result = LoadSettingsAndProfiles(model);
  EXPECT_TRUE(result.sensorDefaultsApplied);
  EXPECT_EQ(model.sensorCode, 0x3389);
  // PreST is the bitwise complement of the sensor the profiles were prepared for: ~0x3389 =
  // 0xCC76, and ~0x3325 = 0xCCDA. A mismatch with the sensor triggers the stage reset.
  EXPECT_EQ(model.appSettings.Value(kPreST), u"0xCC76");
  const auto stages = SensorStageDefaults(0x3389).value();
  for (int slot = 0; slot < kProfileCount; ++slot) {
    const ProfileRecord& record = model.profiles[static_cast<std::size_t>(slot)];
    EXPECT_EQ(record.XYSetting, stages);
    EXPECT_EQ(record.Value(kProfileName), u"Stored " + FormatDecimal(slot));  // only the DPI part changes
    // Every slot file is rewritten with the changed stages.
    EXPECT_EQ(ReadFileBytes(SlotFile(slot)), EncodeProfileFile(record));
  }
  // The saved settings carry the new mark and still the user's current slot.
  const auto saved = LoadAppSettings(Config("config.ini"));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->PreST(), 0xCC76);
  EXPECT_EQ(saved->CurrentProfile(), 2);

  SettingsModel again = Model();
  // The stored mark now matches the sensor, so a further start applies nothing.
  EXPECT_FALSE(LoadSettingsAndProfiles(again).sensorDefaultsApplied);
}

TEST_F(SettingsStartup, ABadSlotFileIsResetWithTheSensorInForceAndRewritten) {
  StoredModel();
  SettingsModel edit = Model();
  EXPECT_TRUE(LoadSettingsAndProfiles(edit).saveFailures.empty());
  edit.appSettings.SetSensor(0x3399);
  // The mark matches 0x3399, so only the bad slot is reset, not every profile.
  edit.appSettings.SetPreST(static_cast<std::uint16_t>(~0x3399));
  ASSERT_TRUE(SaveAppSettings(edit));
  ASSERT_TRUE(WriteFileAtomically(SlotFile(3), "not a profile"));

  SettingsModel model = Model();
  const SettingsLoadResult result = LoadSettingsAndProfiles(model);
  EXPECT_EQ(result.profileLoaded, (std::array<bool, 5>{true, true, true, false, true}));
  EXPECT_FALSE(result.sensorDefaultsApplied);
  // The reset uses the sensor in force, 0x3399, not the default sensor.
  EXPECT_EQ(model.profiles[3], DefaultProfileRecord(3, 0x3399, FixtureLanguage()));
  EXPECT_EQ(ReadFileBytes(SlotFile(3)), EncodeProfileFile(model.profiles[3]));
  EXPECT_EQ(model.profiles[1].Value(kProfileName), u"Stored 1");
}

TEST_F(SettingsStartup, SlotValuesOutOfRangeFallBackAndAreSaved) {
  StoredModel();
  SettingsModel edit = Model();
  EXPECT_TRUE(LoadSettingsAndProfiles(edit).saveFailures.empty());
  // 9 is not a slot, 12 is more than there are profiles, and 8 in position 1 of the show list
  // names no slot.
  edit.appSettings.SetValue(kCurrentProfile, u"9");
  edit.appSettings.SetValue(kProfileShowCount, u"12");
  edit.appSettings.SetProfileShowList(1, 8);
  ASSERT_TRUE(SaveAppSettings(edit));

  SettingsModel model = Model();
  EXPECT_TRUE(LoadSettingsAndProfiles(model).settingsFileValid);
  // The current slot falls back to 0, and the show count to 3.
  EXPECT_EQ(model.currentSlot, 0);
  EXPECT_EQ(model.appSettings.ProfileShowCount(), 3);
  for (std::size_t p = 0; p < 5; ++p) EXPECT_EQ(model.appSettings.ProfileShowList(p), static_cast<int>(p));
  // The corrected values are saved back to config.ini.
  EXPECT_EQ(LoadAppSettings(Config("config.ini")), model.appSettings);
  EXPECT_EQ(model.profiles[0].Value(kProfileName), u"Stored 0");
}

TEST_F(SettingsStartup, OnlyTheHeaderLeavesNoPlaceToWriteProfiles) {
  // A valid file with no slot paths gives no place to load or write a profile; every slot is
  // reported as not loaded and no file is created.
  WriteSettings(u"[Setting]\n");
  SettingsModel model = Model();
  const SettingsLoadResult result = LoadSettingsAndProfiles(model);
  EXPECT_TRUE(result.settingsFileValid);
  EXPECT_EQ(result.profileLoaded, (std::array<bool, 5>{}));
  EXPECT_EQ(model.currentSlot, 0);
  EXPECT_FALSE(std::filesystem::exists(SlotFile(0)));
}

TEST_F(SettingsStartup, SlotPathsMayNameAnyFile) {
  SettingsModel first = Model();
  EXPECT_TRUE(LoadSettingsAndProfiles(first).saveFailures.empty());
  // The setting after kProfileSlot0Url is slot 1's path, here pointed at a file outside the config
  // folder.
  first.appSettings.SetValue(kProfileSlot0Url + 1, FromUtf8((folder_ / "elsewhere.psf").string()));
  ASSERT_TRUE(SaveAppSettings(first));
  SettingsModel model = Model();
  // The file does not exist yet, so slot 1 is reported as not loaded and is written there with
  // defaults.
  EXPECT_FALSE(LoadSettingsAndProfiles(model).profileLoaded[1]);  // not there yet: written with defaults
  EXPECT_TRUE(std::filesystem::exists(folder_ / "elsewhere.psf"));
}

class ProfileImport : public SettingsStartup {
 protected:
  void SetUp() override {
    SettingsStartup::SetUp();
    model_ = StoredModel();
  }
  SettingsModel model_;
};

TEST_F(ProfileImport, ReadingAForeignFileAtStartupRewritesTheSlotsOwnFile) {
  ASSERT_TRUE(WriteFileAtomically(folder_ / "foreign.psf", "junk"));
  // At start-up, a damaged file resets slot 4. The defaults go into the slot's own file, and the
  // file that was read is left as it is.
  const Status read = ReadProfileFile(model_, 4, folder_ / "foreign.psf");
  EXPECT_EQ(read.kind, FailureKind::kDamaged) << "the slot's own file was rewritten";
  EXPECT_EQ(model_.profiles[4], DefaultProfileRecord(4, kDefaultSensorCode, FixtureLanguage()));
  EXPECT_EQ(ReadFileBytes(SlotFile(4)), EncodeProfileFile(model_.profiles[4]));
  EXPECT_EQ(ReadFileBytes(folder_ / "foreign.psf"), "junk");
}

TEST_F(ProfileImport, ABadFileChangesNoRecordAndNoFile) {
  auto lines = ProfileFileLines(model_.profiles[0]);
  // The extra character puts button 0's AllAction line off its fixed length.
  lines[62] += u'0';  // AllAction of button 0 one character too long
  ASSERT_TRUE(WriteUtf16LinesFile(folder_ / "bad.psf", lines));
  const auto before = model_.profiles;
  const auto configBefore = ReadFileBytes(Config("config.ini"));
  const auto slotBefore = ReadFileBytes(SlotFile(1));

  // A refused import must leave every record, config.ini and the target slot file exactly as
  // before.
  const Result<ImportedProfile> result = ImportProfile(model_, 1, folder_ / "bad.psf");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.status().kind, FailureKind::kDamaged);
  EXPECT_EQ(result.status().line, 63);
  EXPECT_EQ(model_.profiles, before);
  EXPECT_EQ(ReadFileBytes(Config("config.ini")), configBefore);
  EXPECT_EQ(ReadFileBytes(SlotFile(1)), slotBefore);
  EXPECT_EQ(ImportProfile(model_, 1, folder_ / "missing.psf").status().kind, FailureKind::kNotFound);
  // Slot 5 is outside the five slots and is refused before any file is read.
  EXPECT_EQ(ImportProfile(model_, 5, folder_ / "bad.psf").status().kind, FailureKind::kRefused);
}

TEST_F(ProfileImport, AValidFileReplacesTheSlotAndIsSaved) {
  ASSERT_TRUE(ExportProfile(model_, 0, folder_ / "exported.psf"));
  const Result<ImportedProfile> result = ImportProfile(model_, 4, folder_ / "exported.psf");
  ASSERT_TRUE(result) << result.status().error;
  // otherSaves reports the saves besides the slot file; the error text is printed if one failed.
  EXPECT_TRUE(result->otherSaves) << result->otherSaves.error;
  EXPECT_EQ(model_.profiles[4].Value(kProfileName), u"Stored 0");
  EXPECT_EQ(ReadFileBytes(SlotFile(4)), ReadFileBytes(folder_ / "exported.psf"));
  // The import does not move the current slot away from 2.
  EXPECT_EQ(LoadAppSettings(Config("config.ini"))->CurrentProfile(), 2);
}

TEST_F(ProfileImport, ASensorChangeReachesEveryProfileAndTheSettings) {
  EXPECT_TRUE(ChangeSensor(model_, 0x3370));
  EXPECT_EQ(model_.sensorCode, 0x3370);
  const auto saved = LoadAppSettings(Config("config.ini"));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Value(kSensor), u"0x3370");
  // 0xCC8F is ~0x3370, the mark for the new sensor.
  EXPECT_EQ(saved->Value(kPreST), u"0xCC8F");
  for (int slot = 0; slot < kProfileCount; ++slot) {
    ProfileRecord onDisk;
    ASSERT_TRUE(LoadProfileFile(SlotFile(slot), onDisk));
    EXPECT_EQ(onDisk.XYSetting, SensorStageDefaults(0x3370).value());
  }
}

// pelrinctl's copy is a snapshot: its sensor switch rewrites the files as they are then, and writes nothing
// while a window keeps them.
TEST_F(ProfileImport, ASnapshotsSensorChangeKeepsWhatAnotherProgramSaved) {
  // As a snapshot, this model rewrites the files as they are on disk when the sensor changes, not
  // its own stale copies.
  model_.snapshot = true;
  SettingsModel other = MakeSettingsModel(folder_, FixtureLanguage());
  ASSERT_TRUE(LoadSettingsAndProfiles(other).saveFailures.empty());
  other.profiles[3].SetValue(kProfileName, u"Saved by another");
  SelectProfile(other, 3);
  ASSERT_TRUE(SaveSettingsAndProfiles(other));

  // Another program's rename of profile 3 and its choice of slot 3 survive; only the stages
  // change.
  EXPECT_TRUE(ChangeSensor(model_, 0x3370));
  SettingsModel after = MakeSettingsModel(folder_, FixtureLanguage());
  ASSERT_TRUE(LoadSettingsAndProfiles(after).saveFailures.empty());
  EXPECT_EQ(after.sensorCode, 0x3370);
  EXPECT_EQ(after.CurrentProfileSlot(), 3);
  EXPECT_EQ(after.profiles[3].Value(kProfileName), u"Saved by another");
  EXPECT_EQ(after.profiles[3].XYSetting, SensorStageDefaults(0x3370).value());

  // Returning true reports that a window holds the files, so the sensor change is refused. The
  // model keeps its sensor and neither file is written.
  model_.filesKeptElsewhere = [] { return true; };
  const auto settingsBefore = ReadFileBytes(Config("config.ini"));
  const auto slotBefore = ReadFileBytes(SlotFile(0));
  EXPECT_EQ(ChangeSensor(model_, 0x3325).error, kFilesKeptByWindow);
  EXPECT_EQ(model_.sensorCode, 0x3325);
  EXPECT_EQ(ReadFileBytes(Config("config.ini")), settingsBefore);
  EXPECT_EQ(ReadFileBytes(SlotFile(0)), slotBefore);
}

}  // namespace
}  // namespace pelrin
