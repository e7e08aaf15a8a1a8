// pelrinctl beside other writers of the settings, run as a program against the simulated mouse: what watch
// writes with and without a running window, and the commands a window that takes no requests refuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "settings/profile_file.h"
#include "settings/text_file.h"
#include "tests/support/pelrinctl_fixture.h"

namespace pelrin {
namespace {

namespace fs = std::filesystem;

using pelrin::testing::ProgramRun;

class PelrinctlBesideOthers : public pelrin::testing::PelrinctlTest {
 protected:
  void TearDown() override {
    if (windowLock_ >= 0) ::close(windowLock_);
    PelrinctlTest::TearDown();
  }

  // Stands in for a running window: the exclusive lock it holds on instance.lock in its private instance
  // folder ($XDG_RUNTIME_DIR/pelrin), without the socket.
  void HoldWindowLock() {
    const fs::path instance = folder_ / "run" / "pelrin";
    fs::create_directories(instance);
    ::chmod((folder_ / "run").c_str(), 0700);
    ::chmod(instance.c_str(), 0700);
    windowLock_ = ::open((instance / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(windowLock_, 0);
    ASSERT_EQ(::flock(windowLock_, LOCK_EX | LOCK_NB), 0);
  }

  fs::path SlotFile(int slot) const { return Config("default" + std::to_string(slot) + ".psf"); }

  // Every file under the data folder with its contents.
  std::map<fs::path, std::string> Snapshot() const {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
      if (entry.is_regular_file()) files[entry.path()] = ReadFileBytes(entry.path()).value_or("");
    }
    return files;
  }

  std::vector<std::u16string> SlotLines(int slot) const {
    return SplitUtf16Lines(ReadFileBytes(SlotFile(slot)).value_or(""));
  }

  int windowLock_ = -1;
};

// The simulated mouse starts on its second of five stages and its first press reports the third: active
// count 2 where the default profile holds 1.
TEST_F(PelrinctlBesideOthers, WatchBesideAWindowPrintsTheMousesChangesAndWritesNothing) {
  ASSERT_EQ(Run({"profiles"}).exitCode, 0);
  HoldWindowLock();
  const auto before = Snapshot();
  const ProgramRun run = Run({"--simulate", "wired", "watch", "--press-every", "1"}, "", "DPI stage");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("the pelrin window runs"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("DPI stage 3"), std::string::npos) << run.out;
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(PelrinctlBesideOthers, WatchAloneKeepsWhatAnotherWriterSavedAndAddsTheMousesChange) {
  ASSERT_EQ(Run({"profiles"}).exitCode, 0);
  const pid_t watch = Spawn({"--simulate", "wired", "watch", "--press-every", "3"});
  ASSERT_TRUE(WaitForOutput("watching the mouse"));
  // Another program saves slot 0 while watch runs (before the mouse's first press).
  auto lines = SlotLines(0);
  ASSERT_EQ(lines.size(), kProfileFileLineCount);
  lines[1] = u"ProfileName=Edited elsewhere";
  lines[19] = u"KeyDebounce=16";
  ASSERT_TRUE(WriteUtf16LinesFile(SlotFile(0), lines));
  ASSERT_TRUE(WaitForOutput("DPI stage"));
  ::kill(watch, SIGINT);
  const ProgramRun run = Finish(watch);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("profile 0 \"Edited elsewhere\": DPI stage 3"), std::string::npos) << run.out;

  const auto saved = SlotLines(0);
  ASSERT_EQ(saved.size(), kProfileFileLineCount);
  EXPECT_EQ(saved[1], u"ProfileName=Edited elsewhere");
  EXPECT_EQ(saved[19], u"KeyDebounce=16");
  EXPECT_EQ(saved[30], u"\tCurrentDPILevelValue=02");
  EXPECT_EQ(saved[41], u"PollingRateName=1000Hz");  // the name a rate the mouse reported is kept under
}

// Commands the window carries out when it runs: a window that holds its lock but takes no requests would
// undo whatever they wrote at its next save, so they end with one line and change nothing.
TEST_F(PelrinctlBesideOthers, ChangesAreRefusedWhenTheRunningWindowTakesNoRequests) {
  ASSERT_EQ(Run({"profiles"}).exitCode, 0);
  HoldWindowLock();
  const auto before = Snapshot();
  const std::vector<std::vector<std::string>> commands = {
      {"profile", "select", "1"},
      {"profile", "import", "1", "some.psf"},
      {"macros", "import", "some.mkf"},
      {"reset", "--yes", "--simulate", "wired"},
  };
  for (const auto& command : commands) {
    const ProgramRun run = Run(command);
    EXPECT_EQ(run.exitCode, 1) << command[0] << " " << command[1];
    EXPECT_EQ(run.err.rfind("pelrinctl: cannot ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("while the pelrin window runs"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(Snapshot(), before) << command[0] << " " << command[1];
  }
}

}  // namespace
}  // namespace pelrin
