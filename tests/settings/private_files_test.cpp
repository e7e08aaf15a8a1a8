// The config folder is the user's alone: the modes of what pelrin makes there, links where its own
// folders and files stand, the lock against other users, and the temporary files killed saves leave.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "settings/config_lock.h"
#include "settings/settings_model.h"
#include "settings/startup.h"
#include "settings/text_file.h"
#include "tests/settings/settings_test_support.h"
#include "tests/support/other_user.h"

namespace pelrin {
namespace {

namespace fs = std::filesystem;
using testing::EndChild;
using testing::HoldLockInChild;
using testing::TestUser;

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

const char* NoEnvironment(const char*) { return nullptr; }

class PrivateFiles : public testing::TempFolderTest {
 protected:
  // A start-up's folders and load, then a save of everything, as the window does them.
  Folders StartAndSave() {
    const Folders folders = PrepareFolders(folder_ / "home");
    SettingsModel model = MakeSettingsModel(folders.data, testing::FixtureLanguage());
    LanguageTable language;
    const StartupResult started = LoadAtStartup(folders, model, {}, language, NoEnvironment);
    for (const auto& failure : started.settings.saveFailures) ADD_FAILURE() << failure.Message();
    model.language = &testing::FixtureLanguage();
    const Status saved = SaveSettingsAndProfiles(model);
    EXPECT_TRUE(saved) << saved.Message();
    return folders;
  }
};

// Whatever the umask lets through, nothing pelrin makes in its folder is open to anyone else; a stricter
// umask is honoured.
TEST_F(PrivateFiles, EverythingMadeInTheConfigFolderIsTheUsersAlone) {
  struct Case {
    mode_t umask;
    mode_t file;
  } cases[] = {{022, 0600}, {077, 0600}, {0277, 0400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    fs::remove_all(folder_ / "home");
    const mode_t saved = ::umask(c.umask);
    const Folders folders = StartAndSave();
    ::umask(saved);
    EXPECT_EQ(ModeOf(folders.data), 0700);
    EXPECT_EQ(ModeOf(folders.config), 0700);
    std::set<std::string> seen;
    for (const auto& entry : fs::directory_iterator(folders.config)) {
      const std::string name = entry.path().filename().string();
      seen.insert(name);
      // The lock file must stay open to its owner's later programs.
      EXPECT_EQ(ModeOf(entry.path()), name == kConfigLockFileName ? 0600 : c.file) << entry.path();
    }
    for (const char* name : {"config.ini", "default0.psf", "default4.psf", "Lan.txt", "Lan_EN.txt", "LanSetting.ini",
                             "pelrin.lock"}) {
      EXPECT_TRUE(seen.count(name) == 1) << name;
    }
  }
}

// Folders and files of an older version, open to everyone, become private when pelrin next writes them
// (the folders at the next start), and so do a damaged file's old contents kept beside it.
TEST_F(PrivateFiles, LooseFoldersAndFilesAreTightenedWhenRewritten) {
  const mode_t savedMask = ::umask(022);
  const Folders first = StartAndSave();
  ASSERT_TRUE(WriteFileAtomically(first.config / "default2.psf", "damaged"));
  for (const auto& entry : fs::directory_iterator(first.config)) ASSERT_EQ(::chmod(entry.path().c_str(), 0644), 0);
  ASSERT_EQ(::chmod(first.config.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(first.data.c_str(), 0775), 0);

  const Folders again = StartAndSave();
  ::umask(savedMask);
  EXPECT_EQ(ModeOf(again.data), 0700);
  EXPECT_EQ(ModeOf(again.config), 0700);
  EXPECT_EQ(ReadFileBytes(again.config / "default2.psf.bad"), "damaged");
  for (const char* name : {"config.ini", "default0.psf", "default2.psf", "default2.psf.bad", "pelrin.lock"}) {
    EXPECT_EQ(ModeOf(again.config / name), 0600) << name;
  }
}

// A link where one of pelrin's own folders or files stands is never followed, whoever made it; a link
// above them, in the config root the user's environment names, is the user's and is followed.
TEST_F(PrivateFiles, ALinkInPlaceOfAnOwnFolderOrFileIsRefusedAndOneAboveIsFollowed) {
  const fs::path elsewhere = folder_ / "elsewhere";
  enum class Where { kDataFolder, kConfigFolder, kFile, kConfigRoot };
  struct Case {
    const char* name;
    Where where;
    bool saved;
  } cases[] = {
      {"the data folder", Where::kDataFolder, false},
      {"the config folder", Where::kConfigFolder, false},
      {"config.ini", Where::kFile, false},
      {"the config root above them", Where::kConfigRoot, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_ / "home");
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere / "config");
    const fs::path root = folder_ / "home";
    const fs::path data = root / kDataFolderName;
    fs::create_directories(data);
    fs::path settingsFile = data / "config" / "config.ini";
    switch (c.where) {
      case Where::kDataFolder:
        fs::remove(data);
        fs::create_directory_symlink(elsewhere, data);
        break;
      case Where::kConfigFolder: fs::create_directory_symlink(elsewhere / "config", data / "config"); break;
      case Where::kFile:
        fs::create_directory(data / "config");
        ASSERT_TRUE(WriteFileAtomically(elsewhere / "config" / "config.ini", "theirs"));
        fs::create_symlink(elsewhere / "config" / "config.ini", settingsFile);
        break;
      case Where::kConfigRoot:
        fs::remove_all(root);
        fs::create_directories(elsewhere / "real-root");
        fs::create_directory_symlink(elsewhere / "real-root", root);
        fs::create_directories(data / "config");
        break;
    }
    SettingsModel model = MakeSettingsModel(data, testing::FixtureLanguage());
    const Status written = SaveAppSettings(model);
    EXPECT_EQ(static_cast<bool>(written), c.saved) << written.error;
    if (!c.saved) {
      EXPECT_NE(written.error.find("symbolic link"), std::string::npos) << written.error;
      const auto theirs = ReadFileBytes(elsewhere / "config" / "config.ini");
      EXPECT_TRUE(!theirs || *theirs == "theirs") << "nothing is written where the link leads";
      if (c.where != Where::kFile) {
        EXPECT_FALSE(ConfigLock(data / "config")) << "nor is the lock taken there";
      }
    } else {
      EXPECT_TRUE(ReadFileBytes(elsewhere / "real-root" / kDataFolderName / "config" / "config.ini").has_value());
    }
  }
}

class LockOfOthers : public testing::TempFolderTest {
 protected:
  // A config folder as an older version left it: folders 0755, the lock file 0644, so that anyone could
  // open it.
  fs::path OlderConfigFolder() {
    const fs::path config = folder_ / kDataFolderName / "config";
    fs::create_directories(config);
    for (const fs::path& each : {folder_, folder_ / kDataFolderName, config}) ::chmod(each.c_str(), 0755);
    const int fd = ::open((config / kConfigLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ::fchmod(fd, 0644);
    ::close(fd);
    return config;
  }
};

// A lock another process keeps: refused after the wait, and the reason says who keeps it, another pelrin
// program of the user or another user.
TEST_F(LockOfOthers, ALockKeptElsewhereIsRefusedNamingWhoKeepsIt) {
  const fs::path config = OlderConfigFolder();
  {
    const pid_t child = HoldLockInChild(config / kConfigLockFileName, nullptr);
    ASSERT_GT(child, 0);
    const ConfigLock lock(config, std::chrono::milliseconds(100));
    EndChild(child);
    EXPECT_FALSE(lock);
    EXPECT_EQ(lock.status().kind, FailureKind::kBusy);
    EXPECT_NE(lock.status().error.find("another pelrin program"), std::string::npos) << lock.status().error;
    EXPECT_EQ(lock.status().file, config);
  }
  std::string why;
  const std::optional<TestUser> other = TestUser::Make(why);
  if (!other) GTEST_SKIP() << "another user's lock: " << why;
  static_cast<void>(OlderConfigFolder());  // the lock file as an older version left it again
  const pid_t child = HoldLockInChild(config / kConfigLockFileName, &*other);
  ASSERT_GT(child, 0) << "the other user could not open the old lock file";
  const ConfigLock lock(config, std::chrono::milliseconds(100));
  // Tightened at once: nobody else can open it from now on.
  EXPECT_EQ(ModeOf(config / kConfigLockFileName), 0600);
  EndChild(child);
  EXPECT_FALSE(lock);
  EXPECT_EQ(lock.status().kind, FailureKind::kOtherUser);
  EXPECT_NE(lock.status().error.find(other->name()), std::string::npos) << lock.status().error;
  EXPECT_TRUE(ConfigLock(config, std::chrono::milliseconds(100))) << "free again once the other user lets go";
}

// A lock file that belongs to another user is not used by a user who is not root: its owner could hold
// it for ever, or swap what it is.
TEST_F(LockOfOthers, ALockFileOfAnotherUserIsNotUsed) {
  std::string why;
  const std::optional<TestUser> other = TestUser::Make(why);
  if (!other) GTEST_SKIP() << why;
  const fs::path config = OlderConfigFolder();
  // The config folder is the other user's; its lock file is root's.
  ASSERT_EQ(::chown(config.c_str(), other->uid(), 0), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    other->Become();
    const ConfigLock lock(config, std::chrono::milliseconds(0));
    ::_exit(!lock && lock.status().kind == FailureKind::kOtherUser ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child took root's lock file";
}

// A child saves the config folder's files in a loop and is killed part-way, many times: the next start
// removes the temporary files those saves left, and nothing else.
TEST_F(PrivateFiles, AStartRemovesTheTemporaryFilesOfKilledSaves) {
  const Folders folders = StartAndSave();
  const std::string big(4 * 1024 * 1024, 'x');
  auto leftovers = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folders.config)) {
      count += IsLeftoverSaveFile(entry.path().filename().string()) ? 1 : 0;
    }
    return count;
  };
  for (int round = 0; round < 200 && leftovers() < 3; ++round) {
    const pid_t child = ::fork();
    if (child == 0) {
      for (int i = 0;; ++i) {
        const char* name = i % 2 == 0 ? "config.ini" : "default3.psf";
        if (!WriteFileAtomically(folders.config / name, big)) ::_exit(1);
      }
    }
    ::usleep(static_cast<useconds_t>(2000 + round * 997 % 30000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped saving on its own";
  }
  ASSERT_GT(leftovers(), 0) << "no save was ever cut short";
  // Files of the user's that only look alike stay.
  const std::vector<std::string> keep = {"config.ini.bad", "notes.backup", "config.ini.1234567", "pelrin.lock.abcdef"};
  for (const auto& name : keep) ASSERT_TRUE(WriteFileAtomically(folders.config / name, "mine"));

  SettingsModel model = MakeSettingsModel(folders.data, testing::FixtureLanguage());
  LanguageTable language;
  const StartupResult started = LoadAtStartup(folders, model, {}, language, NoEnvironment);
  EXPECT_TRUE(started.settings.saveFailures.empty());
  EXPECT_EQ(leftovers(), 0);
  for (const auto& name : keep) EXPECT_EQ(ReadFileBytes(folders.config / name), "mine") << name;
}

TEST(LeftoverSaveFiles, OnlyTheSafeWritersOwnTemporaryNamesMatch) {
  struct Case {
    const char* name;
    bool leftover;
  } cases[] = {
      {"config.ini.Ab3xZ9", true},        {"default3.psf.q1w2e3", true},   {"MacroLibraryFile.mlf.000000", true},
      {"Lan_EN.txt.ZZZZZZ", true},        {"mine.psf.aB1cD2", true},       {"config.ini.bad", false},
      {"config.ini.Ab3x", false},         {"config.ini.Ab3xZ9.bad", false}, {"config.ini.Ab3-Z9", false},
      {"notes.backup", false},            {"pelrin.lock.abcdef", false},   {".psf.abcdef", false},
      {"config.ini", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLeftoverSaveFile(c.name), c.leftover) << c.name;
}

}  // namespace
}  // namespace pelrin
