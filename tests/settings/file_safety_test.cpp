// What the stored-file reader and the safe writer do with what they find at a path: other kinds of files,
// links, modes, sizes, a crash part-way through a save, and the lock shared by pelrin's programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "settings/config_lock.h"
#include "settings/settings_model.h"
#include "settings/text.h"
#include "settings/text_file.h"
#include "tests/settings/settings_test_support.h"
#include "tests/support/other_user.h"

namespace pelrin {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;

struct stat LinkStat(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

bool MakeDeviceNode(const fs::path& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

bool MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) return false;
  std::copy_n(path.c_str(), path.string().size() + 1, address.sun_path);
  const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

class SafeWriter : public testing::TempFolderTest {};

constexpr PathOrigin kChosen = PathOrigin::kUserChosen;

// One row per kind of thing standing at a target the user chose: what a save does to it.
TEST_F(SafeWriter, TargetKinds) {
  enum class Kind { kMissing, kRegular0640, kSetUid, kOwnLink, kOwnLinkToMissing, kForeignLink, kFifo, kSocket, kDevice, kFolder };
  struct Case {
    const char* name;
    Kind kind;
    bool written;
    mode_t mode;  // of the file that holds the bytes afterwards
  } cases[] = {
      {"missing", Kind::kMissing, true, 0644},
      {"regular 0640", Kind::kRegular0640, true, 0640},
      {"set-uid 4755", Kind::kSetUid, true, 0755},
      {"own link", Kind::kOwnLink, true, 0600},
      {"own link to a missing file", Kind::kOwnLinkToMissing, true, 0644},
      {"link of another user", Kind::kForeignLink, false, 0},
      {"FIFO", Kind::kFifo, false, 0},
      {"socket", Kind::kSocket, false, 0},
      {"device node", Kind::kDevice, false, 0},
      {"folder", Kind::kFolder, false, 0},
  };
  const mode_t savedMask = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = folder_ / c.name;
    fs::create_directories(dir / "real");
    const fs::path target = dir / "config.ini";
    const fs::path real = dir / "real" / "config.ini";
    switch (c.kind) {
      case Kind::kMissing: break;
      case Kind::kRegular0640:
      case Kind::kSetUid:
        ASSERT_TRUE(WriteFileAtomically(target, "old", kChosen));
        ASSERT_EQ(::chmod(target.c_str(), c.kind == Kind::kSetUid ? 04755 : 0640), 0);
        break;
      case Kind::kOwnLink:
      case Kind::kForeignLink:
        ASSERT_TRUE(WriteFileAtomically(real, "old"));
        ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
        fs::create_symlink("real/config.ini", target);
        if (c.kind == Kind::kForeignLink) {
          if (::geteuid() != 0) continue;  // only root can give a link away
          ASSERT_EQ(::lchown(target.c_str(), kOtherUser, kOtherUser), 0);
        }
        break;
      case Kind::kOwnLinkToMissing: fs::create_symlink(real, target); break;
      case Kind::kFifo: ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); break;
      case Kind::kSocket: ASSERT_TRUE(MakeSocket(target)); break;
      case Kind::kDevice:
        if (!MakeDeviceNode(target)) continue;  // needs root
        break;
      case Kind::kFolder: fs::create_directory(target); break;
    }
    const struct stat before = LinkStat(c.kind == Kind::kMissing ? dir : target);

    const Status result = WriteFileAtomically(target, "new contents", kChosen);
    EXPECT_EQ(static_cast<bool>(result), c.written) << result.error;

    const bool viaLink = c.kind == Kind::kOwnLink || c.kind == Kind::kOwnLinkToMissing || c.kind == Kind::kForeignLink;
    if (c.written) {
      const fs::path holder = viaLink ? real : target;
      const struct stat after = LinkStat(holder);
      EXPECT_TRUE(S_ISREG(after.st_mode));
      EXPECT_EQ(after.st_mode & 07777, c.mode);
      EXPECT_EQ(ReadFileBytes(holder), "new contents");
    } else {
      EXPECT_FALSE(result.error.empty());
      const struct stat after = LinkStat(target);
      EXPECT_EQ(after.st_mode, before.st_mode) << "the thing at the target is left alone";
      EXPECT_EQ(after.st_ino, before.st_ino);
      if (viaLink) {
        EXPECT_EQ(ReadFileBytes(real), "old");
      }
    }
    if (viaLink) {
      EXPECT_TRUE(S_ISLNK(LinkStat(target).st_mode)) << "a link stays a link";
    }
    // Nothing but the target and the folder of the link's file is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2);
  }
  ::umask(savedMask);
}

// A link in a folder above the file of a path the user chose is followed only when it is the user's (or
// root's): run as root, an export through another user's link to a folder would replace a file in
// whatever folder that user points it at (and an import read from whatever file they point it at).
TEST_F(SafeWriter, ALinkInAParentFolderOfAChosenPathIsFollowedOnlyWhenItIsTheUsers) {
  const fs::path victim = folder_ / "victim";
  fs::create_directories(victim);
  ASSERT_TRUE(WriteFileAtomically(victim / "exported.psf", "kept", kChosen));
  fs::create_directories(folder_ / "mine");
  fs::create_directory_symlink(victim, folder_ / "mine" / "link");
  SettingsModel model = MakeSettingsModel(folder_, testing::FixtureLanguage());
  // The user's own link: an export goes where it leads.
  const Status exported = ExportProfile(model, 0, folder_ / "mine" / "link" / "exported.psf");
  EXPECT_TRUE(exported) << exported.error;
  EXPECT_EQ(ReadFileBytes(victim / "exported.psf"), EncodeProfileFile(model.profiles[0]));

  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  ASSERT_TRUE(WriteFileAtomically(victim / "exported.psf", "kept", kChosen));
  const fs::path theirs = folder_ / "theirs";
  fs::create_directories(theirs / "deeper");
  ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
  fs::create_directory_symlink(victim, theirs / "link");
  ASSERT_EQ(::lchown((theirs / "link").c_str(), kOtherUser, kOtherUser), 0);
  fs::create_directory_symlink(theirs / "link", folder_ / "mine" / "via");
  for (const fs::path& path : {theirs / "link" / "exported.psf", theirs / "deeper" / ".." / "link" / "exported.psf",
                               folder_ / "mine" / "via" / "exported.psf"}) {
    SCOPED_TRACE(path);
    const Status refused = ExportProfile(model, 0, path);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("owned by another user"), std::string::npos) << refused.error;
    EXPECT_EQ(ReadFileBytes(victim / "exported.psf"), "kept");
    const Result<std::string> unread = ReadFileBytes(path, kMaxProfileFileBytes);
    EXPECT_FALSE(unread) << "nor read through it";
    EXPECT_NE(unread.status().error.find("owned by another user"), std::string::npos) << unread.status().error;
  }
}

TEST_F(SafeWriter, NewFilesHonourTheUmask) {
  const mode_t saved = ::umask(077);
  ASSERT_TRUE(WriteFileAtomically(folder_ / "private.ini", "x", kChosen));
  ::umask(saved);
  EXPECT_EQ(LinkStat(folder_ / "private.ini").st_mode & 07777, 0600);
}

TEST_F(SafeWriter, ReplacingAUsersFileAsRootKeepsItTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const auto path = folder_ / "default0.psf";
  ASSERT_TRUE(WriteFileAtomically(path, "old"));
  ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "new"));
  EXPECT_EQ(LinkStat(path).st_uid, kOtherUser);
  EXPECT_EQ(LinkStat(path).st_gid, kOtherUser);
}

class FileReader : public testing::TempFolderTest {};

TEST_F(FileReader, AcceptsOnlyRegularFilesUpToTheLimit) {
  ASSERT_TRUE(WriteFileAtomically(folder_ / "ten", "0123456789"));
  ASSERT_TRUE(WriteFileAtomically(folder_ / "eleven", "0123456789A"));
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0644), 0);
  fs::create_directory(folder_ / "folder");
  fs::create_symlink(folder_ / "ten", folder_ / "link");
  ASSERT_TRUE(MakeSocket(folder_ / "socket"));
  const bool device = MakeDeviceNode(folder_ / "zero");
  constexpr FailureKind kNone = FailureKind::kNone, kUnreadable = FailureKind::kUnreadable;
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
    FailureKind kind;
  } cases[] = {
      {"ten", "0123456789", kNone},         {"link", "0123456789", kNone},
      {"eleven", std::nullopt, kUnreadable}, {"fifo", std::nullopt, kUnreadable},
      {"folder", std::nullopt, kUnreadable}, {"socket", std::nullopt, kUnreadable},
      {"zero", std::nullopt, kUnreadable},   {"missing", std::nullopt, FailureKind::kNotFound},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) == "zero" && !device) continue;
    // A FIFO without a writer would block an ordinary open for ever; this returns at once.
    const Result<std::string> read = ReadFileBytes(folder_ / c.name, 10);
    EXPECT_EQ(read.has_value() ? std::optional(*read) : std::nullopt, c.bytes) << c.name;
    EXPECT_EQ(read.status().kind, c.kind) << c.name << ": " << read.status().error;
    EXPECT_EQ(read.status().error.empty(), c.bytes.has_value()) << c.name << ": " << read.status().error;
  }
  EXPECT_FALSE(ReadFileBytes("/dev/zero", 10));
  EXPECT_EQ(ReadFileBytes(folder_ / "no-folder" / "file", 10).status().kind, FailureKind::kNotFound);
}

TEST_F(FileReader, EachFormatRefusesAFileLargerThanItCanHold) {
  // Sparse files: their size is what counts, nothing is read.
  const auto big = folder_ / "big";
  ASSERT_TRUE(WriteFileAtomically(big, ""));
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxProfileFileBytes) + 1), 0);
  ProfileRecord record;
  const Status profile = LoadProfileFile(big, record);
  EXPECT_EQ(profile.kind, FailureKind::kUnreadable);
  EXPECT_EQ(profile.line, 0);
  EXPECT_NE(profile.error.find("larger than"), std::string::npos) << profile.error;
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxSettingsFileBytes) + 1), 0);
  EXPECT_FALSE(LoadAppSettings(big).has_value());
}

// A child saves two large contents in turn and is killed at a different moment each time; the file is
// always one of them whole.
TEST_F(SafeWriter, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
  const auto path = folder_ / "default0.psf";
  const std::string first(512 * 1024, 'a');
  const std::string second(384 * 1024, 'b');
  ASSERT_TRUE(WriteFileAtomically(path, first));
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    if (child == 0) {
      for (int i = 0;; ++i) {
        if (!WriteFileAtomically(path, i % 2 == 0 ? second : first)) ::_exit(1);
      }
    }
    ::usleep(static_cast<useconds_t>(500 + round * 997 % 20000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped saving on its own";
    const auto bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes.has_value()) << "round " << round;
    EXPECT_TRUE(*bytes == first || *bytes == second) << "round " << round << ": " << bytes->size() << " bytes";
  }
}

class DamagedFiles : public testing::TempFolderTest {
 protected:
  SettingsModel Model() const { return MakeSettingsModel(folder_, testing::FixtureLanguage()); }
  fs::path Config(const std::string& name) const { return folder_ / "config" / name; }
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(folder_ / "config");
    SettingsModel first = Model();
    ASSERT_TRUE(LoadSettingsAndProfiles(first).saveFailures.empty());
  }
};

TEST_F(DamagedFiles, ADamagedSlotFileIsKeptAsBadBeforeTheDefaultsReplaceIt) {
  ASSERT_TRUE(WriteFileAtomically(Config("default2.psf"), "hand-edited, broken"));
  SettingsModel model = Model();
  const SettingsLoadResult result = LoadSettingsAndProfiles(model);
  EXPECT_FALSE(result.profileLoaded[2]);
  EXPECT_TRUE(result.saveFailures.empty());
  EXPECT_EQ(ReadFileBytes(Config("default2.psf.bad")), "hand-edited, broken");
  EXPECT_EQ(ReadFileBytes(Config("default2.psf")), EncodeProfileFile(model.profiles[2]));
}

TEST_F(DamagedFiles, ADamagedSettingsFileIsKeptAndSoAreTheProfilesItsDefaultsReplace) {
  SettingsModel edit = Model();
  ASSERT_TRUE(LoadSettingsAndProfiles(edit).saveFailures.empty());
  edit.profiles[1].SetValue(kProfileName, u"Mine");
  ASSERT_TRUE(WriteAllProfiles(edit));
  const auto mine = ReadFileBytes(Config("default1.psf"));
  ASSERT_TRUE(WriteFileAtomically(Config("config.ini"), "[Setting]\r\n"));
  SettingsModel model = Model();
  EXPECT_FALSE(LoadSettingsAndProfiles(model).settingsFileValid);
  EXPECT_EQ(ReadFileBytes(Config("config.ini.bad")), "[Setting]\r\n");
  EXPECT_EQ(ReadFileBytes(Config("default1.psf.bad")), mine);
}

// A slot path that names something other than a regular file (a typo in a hand-edited config.ini) is read
// as a failed slot, but what stands there is never replaced, and the load says so.
TEST_F(DamagedFiles, ASlotPathNamingAFifoOrADeviceIsLeftAlone) {
  ASSERT_EQ(::mkfifo(Config("fifo").c_str(), 0644), 0);
  const bool device = MakeDeviceNode(Config("zero"));
  SettingsModel edit = Model();
  ASSERT_TRUE(LoadSettingsAndProfiles(edit).saveFailures.empty());
  edit.appSettings.SetValue(kProfileSlot0Url + 1, FromUtf8(Config("fifo").string()));
  if (device) edit.appSettings.SetValue(kProfileSlot0Url + 3, FromUtf8(Config("zero").string()));
  ASSERT_TRUE(SaveAppSettings(edit));

  SettingsModel model = Model();
  const SettingsLoadResult result = LoadSettingsAndProfiles(model);
  EXPECT_FALSE(result.profileLoaded[1]);
  ASSERT_EQ(result.saveFailures.size(), device ? 2u : 1u);
  EXPECT_EQ(result.saveFailures[0].file, Config("fifo"));
  EXPECT_TRUE(S_ISFIFO(LinkStat(Config("fifo")).st_mode));
  if (device) {
    EXPECT_TRUE(S_ISCHR(LinkStat(Config("zero")).st_mode));
  }
  EXPECT_FALSE(fs::exists(Config("fifo.bad")));
  EXPECT_EQ(model.profiles[1], DefaultProfileRecord(1, kDefaultSensorCode, testing::FixtureLanguage()));
}

TEST_F(DamagedFiles, AFailedSaveInAnImportPutsTheRecordBack) {
  SettingsModel model = Model();
  ASSERT_TRUE(LoadSettingsAndProfiles(model).saveFailures.empty());
  model.profiles[0].SetValue(kProfileName, u"Exported");
  ASSERT_TRUE(ExportProfile(model, 0, folder_ / "exported.psf"));
  model.profiles[0].SetValue(kProfileName, u"Profile 1");
  // Slot 3's file becomes a folder: it cannot be replaced.
  fs::remove(Config("default3.psf"));
  fs::create_directory(Config("default3.psf"));
  const auto before = model.profiles[3];
  const Result<ImportedProfile> result = ImportProfile(model, 3, folder_ / "exported.psf");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.status().IsWriteFailure()) << "the file was read; the slot's file was not written";
  EXPECT_EQ(result.status().file, Config("default3.psf"));
  EXPECT_EQ(model.profiles[3], before);
}

TEST(ConfigLockTest, IsCountedWithinAProcessAndExclusiveBetweenProcesses) {
  const auto folder = fs::temp_directory_path() / ("pelrin-lock-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    ConfigLock outer(folder);
    ASSERT_TRUE(outer) << outer.status().error;
    ConfigLock inner(folder, std::chrono::milliseconds(0));
    EXPECT_TRUE(inner) << "the same process may take it again";
  }
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ConfigLock held(folder);
    const char byte = held ? 'y' : 'n';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
    ::usleep(400 * 1000);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  {
    ConfigLock refused(folder, std::chrono::milliseconds(50));
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.status().error.find("locked"), std::string::npos) << refused.status().error;
  }
  const auto start = std::chrono::steady_clock::now();
  ConfigLock waited(folder, std::chrono::seconds(10));
  EXPECT_TRUE(waited) << waited.status().error;
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  fs::remove_all(folder);
}

// Threads of one process: a thread waiting for a lock another program holds keeps no other folder's lock
// from being taken, and one thread's hold is waited for by another thread rather than shared with it.
TEST(ConfigLockTest, ThreadsWaitForEachOtherAndAWaitBlocksNoOtherFolder) {
  const auto base = fs::temp_directory_path() / ("pelrin-lock-threads-" + std::to_string(::getpid()));
  const fs::path busy = base / "busy";
  const fs::path free = base / "free";
  fs::create_directories(busy);
  fs::create_directories(free);
  { ASSERT_TRUE(ConfigLock(busy)); }  // makes the lock file
  const pid_t holder = testing::HoldLockInChild(busy / kConfigLockFileName, nullptr);
  ASSERT_GT(holder, 0);

  std::atomic<bool> waiterDone{false};
  std::atomic<bool> waiterGotIt{false};
  std::thread waiter([&] {
    const ConfigLock lock(busy, std::chrono::seconds(60));
    waiterGotIt = static_cast<bool>(lock);
    waiterDone = true;
  });
  // Until the other program lets go, the waiter waits; meanwhile another folder's lock is free to take.
  ::usleep(100 * 1000);
  {
    const ConfigLock other(free, std::chrono::milliseconds(0));
    EXPECT_TRUE(other) << other.status().error;
    EXPECT_FALSE(waiterDone) << "the other folder's lock was taken while the waiter still waited";
  }
  testing::EndChild(holder);
  waiter.join();
  EXPECT_TRUE(waiterGotIt);

  // This thread's hold: another thread is refused at once, and gets it after a wait once it is released.
  std::optional<ConfigLock> mine(std::in_place, free);
  ASSERT_TRUE(*mine);
  bool refusedAtOnce = true;
  std::thread([&] { refusedAtOnce = !ConfigLock(free, std::chrono::milliseconds(0)); }).join();
  EXPECT_TRUE(refusedAtOnce) << "another thread of the process shared the hold";
  std::atomic<bool> secondGotIt{false};
  std::thread second([&] { secondGotIt = static_cast<bool>(ConfigLock(free, std::chrono::seconds(60))); });
  ::usleep(50 * 1000);
  mine.reset();
  second.join();
  EXPECT_TRUE(secondGotIt);
  fs::remove_all(base);
}

}  // namespace
}  // namespace pelrin
