// pelrinctl's profile commands, run as a program against a private XDG_CONFIG_HOME.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "settings/app_settings.h"
#include "settings/settings_model.h"
#include "settings/text.h"
#include "tests/support/pelrinctl_fixture.h"
#include "settings/text_file.h"

namespace pelrin {
namespace {

namespace fs = std::filesystem;

using pelrin::testing::ProgramRun;

// Fixture whose tests run the built pelrinctl through the base fixture's Run, then check its exit
// code, its output and the files it left under Root().
class Pelrinctl : public pelrin::testing::PelrinctlTest {
 protected:
  ProgramRun Pelrin(std::vector<std::string> args) { return Run(std::move(args)); }

  // Every file under the data folder with its contents.
  std::map<fs::path, std::string> Snapshot() const {
    std::map<fs::path, std::string> files;
    // Before the first run has set up the data folder there is nothing to list, so a snapshot
    // taken then is an empty map.
    if (!fs::exists(Root())) return files;
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
      // Files are keyed by full path, so an added, removed or changed file all make two snapshots
      // differ; a file that cannot be read counts as empty text.
      if (entry.is_regular_file()) files[entry.path()] = ReadFileBytes(entry.path()).value_or("");
    }
    return files;
  }

  // Checks for a failed run that reported exactly one line: a nonzero exit code, stderr starting
  // with the "pelrinctl: " prefix (rfind at position 0 tests only the start), and a single
  // newline.
  static void ExpectOneErrorLine(const ProgramRun& run, const std::string& what) {
    EXPECT_NE(run.exitCode, 0) << what;
    EXPECT_EQ(run.err.rfind("pelrinctl: ", 0), 0u) << what << ": " << run.err;
    // Exactly one newline means one line that ends in a newline; a message without its final
    // newline would count 0 and fail.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
  }

};

TEST_F(Pelrinctl, ProfilesOnAFirstRunSetsUpTheDataFolderAndListsTheShownSlots) {
  const ProgramRun run = Pelrin({"profiles"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Three slots are listed, and the star marks the current one, slot 0 on a fresh setup.
  EXPECT_EQ(run.out, "* 0  Profile 1\n  1  Profile 2\n  2  Profile 3\n");
  EXPECT_EQ(run.err, "");
  // default0 and default4 both exist, so the first run writes profile files for five slots, even
  // though only three are listed.
  for (const char* name : {"config.ini", "LanSetting.ini", "Lan_EN.txt", "Lan.txt", "default0.psf", "default4.psf"}) {
    EXPECT_TRUE(fs::exists(Config(name))) << name;
  }
  const auto settings = LoadAppSettings(Config("config.ini"));
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->SlotPath(2), Config("default2.psf"));
}

TEST_F(Pelrinctl, SelectSavesTheCurrentSlotAtOnce) {
  ASSERT_EQ(Pelrin({"profile", "select", "2"}).exitCode, 0);
  EXPECT_EQ(LoadAppSettings(Config("config.ini"))->CurrentProfile(), 2);
  EXPECT_EQ(Pelrin({"profiles"}).out, "  0  Profile 1\n  1  Profile 2\n* 2  Profile 3\n");

  // The snapshot is taken after the valid select, so the comparison below sees only what the
  // failing select did.
  const auto before = Snapshot();
  // Slot 4 has a file but is not one of the three listed slots, so it cannot be selected.
  ExpectOneErrorLine(Pelrin({"profile", "select", "4"}), "a slot that is not shown");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Pelrinctl, ExportThenImportCopiesAProfileBetweenSlots) {
  ASSERT_EQ(Pelrin({"profiles"}).exitCode, 0);
  const ProgramRun exported = Pelrin({"profile", "export", "0", "saved.psf"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // The relative name "saved.psf" is expected in folder_/work, the folder the program runs in.
  EXPECT_EQ(ReadFileBytes(folder_ / "work" / "saved.psf"), ReadFileBytes(Config("default0.psf")));

  // Slot 3 is not listed either, but import still accepts it and writes default3.psf.
  const ProgramRun imported = Pelrin({"profile", "import", "3", (folder_ / "work" / "saved.psf").string()});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(ReadFileBytes(Config("default3.psf")), ReadFileBytes(Config("default0.psf")));
}

TEST_F(Pelrinctl, ABadImportChangesNothing) {
  ASSERT_EQ(Pelrin({"profile", "select", "1"}).exitCode, 0);
  // A UTF-16 file holding only a section line and a name, which the import must reject as
  // incomplete.
  ASSERT_TRUE(WriteUtf16LinesFile(folder_ / "work" / "bad.psf", {u"[Setting]", u"ProfileName=Half a file"}));
  const auto before = Snapshot();
  for (const char* file : {"bad.psf", "missing.psf"}) {
    const ProgramRun run = Pelrin({"profile", "import", "1", file});
    ExpectOneErrorLine(run, file);
    // The error line must name the file it could not import.
    EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
  }
  EXPECT_EQ(Snapshot(), before);
  // Export must also fail on a path whose folder does not exist.
  ExpectOneErrorLine(Pelrin({"profile", "export", "0", "no/such/folder/x.psf"}), "export to a missing folder");
}

TEST_F(Pelrinctl, UsageErrorsWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"profiles", "extra"},
      {"profile"},
      {"profile", "export", "5", "x.psf"},
      {"profile", "export", "-1", "x.psf"},
      {"profile", "import", "0"},
      {"profile", "select", "x"},
      {"profile", "select", "01"},
      {"profile", "select", "1", "2"},
  };
  // None of these is a valid command: no arguments, an unknown word, extra or missing arguments,
  // slot 5 or -1, a slot that is not a number, and "01" with a leading zero.
  for (const auto& args : cases) {
    std::string what;
    // Joins the arguments, each followed by a space, to label a failure; the empty case gives "".
    for (const auto& arg : args) what += arg + " ";
    ExpectOneErrorLine(Pelrin(args), what);
    // The data folder still does not exist afterwards, so the arguments are checked before the
    // first-run setup writes anything.
    EXPECT_FALSE(fs::exists(Root())) << what;
    EXPECT_TRUE(fs::is_empty(folder_ / "work")) << what;
  }
}

// Reads that cannot end (a FIFO without a writer, a device that never runs dry) and files too large for the
// format each end with one line, at once, and change nothing.
TEST_F(Pelrinctl, ImportRefusesWhatIsNotARegularFileOfAProfilesSize) {
  // The data folder is set up first, so the snapshot and the later comparison cover only what the
  // import does.
  ASSERT_EQ(Pelrin({"profiles"}).exitCode, 0);
  const auto work = folder_ / "work";
  ASSERT_EQ(::mkfifo((work / "fifo").c_str(), 0644), 0);
  // Creating a device node needs privileges; device records whether it worked, and the "zero" case
  // is skipped when it did not.
  const bool device = ::mknod((work / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;  // like /dev/zero
  ASSERT_TRUE(WriteFileAtomically(work / "huge.psf", ""));
  // 3LL << 30 is 3,221,225,472 bytes, reached by extending an empty file rather than writing data.
  ASSERT_EQ(::truncate((work / "huge.psf").c_str(), 3LL << 30), 0);  // sparse: 3 GiB of nothing
  const auto before = Snapshot();
  // "." is the working folder, so this case imports a directory.
  for (const char* file : {"fifo", "zero", "huge.psf", "."}) {
    if (std::string(file) == "zero" && !device) continue;
    const ProgramRun run = Pelrin({"profile", "import", "2", file});
    ExpectOneErrorLine(run, file);
    EXPECT_NE(run.err.find("cannot read"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Snapshot(), before);
}

// Each run loads, changes one slot and saves all five; without the lock a run saves from a copy loaded
// before the other's save and undoes it.
TEST_F(Pelrinctl, ConcurrentImportsLoseNoUpdate) {
  ASSERT_EQ(Pelrin({"profiles"}).exitCode, 0);
  const LanguageTable language;
  // An in-process model on the same folder the program uses. Each later export copies it with
  // profile 0's name changed, so file N carries "Imported N".
  SettingsModel model = MakeSettingsModel(Root() / "KorvexData20240419A", language);
  ASSERT_TRUE(LoadSettingsAndProfiles(model).saveFailures.empty());
  for (int slot = 0; slot < kProfileCount; ++slot) {
    model.profiles[0].SetValue(kProfileName, u"Imported " + FormatDecimal(slot));
    ASSERT_TRUE(ExportProfile(model, 0, folder_ / ("import" + std::to_string(slot) + ".psf")));
  }
  const std::string xdg = "XDG_CONFIG_HOME=" + Root().string();
  // Four rounds give the concurrent imports several chances to interleave.
  for (int round = 0; round < 4; ++round) {
    std::vector<pid_t> children;
    for (int slot = 0; slot < kProfileCount; ++slot) {
      const std::string file = (folder_ / ("import" + std::to_string(slot) + ".psf")).string();
      const std::string slotText = std::to_string(slot);
      // All kProfileCount children start before any is waited for, so their load, change and save
      // steps can overlap.
      const pid_t child = ::fork();
      if (child == 0) {
        // Sends the child's stdout and stderr to /dev/null so its messages do not mix with the
        // test's output.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const char* argv[] = {PELRINCTL, "profile", "import", slotText.c_str(), file.c_str(), nullptr};
        // The environment holds only XDG_CONFIG_HOME and LANG, so the children find the data
        // folder only through Root().
        const char* envp[] = {xdg.c_str(), "LANG=C", nullptr};
        ::execve(PELRINCTL, const_cast<char**>(argv), const_cast<char**>(envp));
        ::_exit(127);
      }
      children.push_back(child);
    }
    for (pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    SettingsModel after = MakeSettingsModel(Root() / "KorvexData20240419A", language);
    ASSERT_TRUE(LoadSettingsAndProfiles(after).saveFailures.empty());
    for (int slot = 0; slot < kProfileCount; ++slot) {
      // Each slot must hold the name its own import wrote; a run that saved from an older load
      // would leave "Before" or an earlier round's value.
      EXPECT_EQ(after.profiles[static_cast<std::size_t>(slot)].Value(kProfileName), u"Imported " + FormatDecimal(slot))
          << "round " << round << ", slot " << slot;
    }
    // Back to other names, so the next round shows its own imports.
    for (auto& record : after.profiles) record.SetValue(kProfileName, u"Before");
    // Writes every profile back with the name "Before".
    ASSERT_TRUE(WriteAllProfiles(after));
  }
}

// Without HOME, XDG_CONFIG_HOME and an entry in the user database there is nowhere to keep the settings:
// one line, and nothing is written below the current folder.
TEST_F(Pelrinctl, NoHomeFolderEndsWithOneLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without an entry";
  const auto work = folder_ / "work";
  // Opens the work folder to everyone, so an empty folder at the end means the program chose not
  // to write there, not that it could not.
  fs::permissions(work, fs::perms::all);
  const auto err = folder_ / "err";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
    // setgid has to come before setuid, because after setuid the process is no longer root and
    // could not change its group; 126 and 127 separate setup failures from exec failures.
    if (::chdir(work.c_str()) != 0 || ::setgid(54321) != 0 || ::setuid(54321) != 0) ::_exit(126);
    const char* argv[] = {PELRINCTL, "profiles", nullptr};
    // Neither HOME nor XDG_CONFIG_HOME is set, and the test expects uid 54321 to have no user
    // database entry.
    const char* envp[] = {"LANG=C", nullptr};
    ::execve(PELRINCTL, const_cast<char**>(argv), const_cast<char**>(envp));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string text = testing::ReadText(err);
  EXPECT_EQ(text.rfind("pelrinctl: no home folder", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  // Nothing was created in the current folder as a fallback place for the settings.
  EXPECT_TRUE(fs::is_empty(work));
}

}  // namespace
}  // namespace pelrin
