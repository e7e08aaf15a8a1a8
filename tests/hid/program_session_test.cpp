// The program session both programs build: its checks of the options, the data folder it loads, and the
// simulated mouse's button presses as a deadline of the link session.
#include "device/session/program_session.h"
#include "tests/support/open_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>

namespace pelrin {
namespace {

namespace fs = std::filesystem;

// Each test works in a temporary root named after the process id, so concurrent test processes do
// not share a data folder.
class ProgramSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("program-session-" + std::to_string(::getpid()));
    // Clears whatever a crashed earlier run with the same pid left behind, so the data-folder
    // checks start from nothing.
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // Builds options with only the simulated connection and the test root set; the log path and
  // press interval keep their defaults unless a test sets them.
  ProgramSessionOptions Options(const std::string& simulate) const {
    ProgramSessionOptions options;
    options.simulate = simulate;
    options.configRoot = root_;
    return options;
  }
  fs::path root_;
};

TEST_F(ProgramSessionTest, BadOptionsAreReportedAsErrorsTheCallerWords) {
  struct Case {
    const char* name;
    std::string simulate;
    fs::path log;
    FailureKind kind;
    std::string message;
  };
  // The "missing folder" directory is never created, so opening a log inside it fails.
  const fs::path unwritable = root_ / "missing folder" / "frames.log";
  const Case cases[] = {
      {"unknown connection", "usb", "", FailureKind::kRefused, "--simulate takes wired, receiver or both, not 'usb'"},
      {"log without simulation", "", "frames.log", FailureKind::kRefused, "--simulate-log needs --simulate"},
      {"log that cannot be opened", "both", unwritable, FailureKind::kNotWritten, "cannot write " + unwritable.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the root, so a data folder made by an earlier case cannot hide or
    // fake the check below.
    fs::remove_all(root_);
    ProgramSessionOptions options = Options(c.simulate);
    options.simulateLog = c.log;
    const Result<std::unique_ptr<ProgramSession>> opened = ProgramSession::Open(options);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.status().kind, c.kind);
    EXPECT_EQ(opened.status().error, c.message);
    // Everything is checked before the data folder is made: a refused start writes nothing.
    EXPECT_FALSE(fs::exists(root_ / kDataFolderName));
  }
}

TEST_F(ProgramSessionTest, LoadsTheDataFolderUnderItsRootAndSavesIt) {
  // Opening with only the receiver simulated must still load the folder tree and a non-empty
  // table.
  Result<std::unique_ptr<ProgramSession>> opened = ProgramSession::Open(Options("receiver"));
  ASSERT_TRUE(opened) << opened.status().error;
  ProgramSession& session = **opened;
  EXPECT_EQ(session.folders().config, root_ / kDataFolderName / "config");
  EXPECT_GT(session.table().size(), 0u);
  EXPECT_TRUE(session.SaveAll());
  EXPECT_TRUE(fs::exists(session.folders().config / "config.ini"));
  EXPECT_TRUE(fs::exists(session.folders().config / "default4.psf"));
  session.Start();
  EXPECT_TRUE(session.Connected());
  // With no wired mouse, configuration writes go through the receiver's feature handle.
  EXPECT_EQ(session.link().WriteDevice(), session.link().receiverFeatureHandle.get());
}

TEST_F(ProgramSessionTest, TheSimulatedButtonIsPressedWhenItsDeadlineComes) {
  // The manual clock only moves when the test advances it, so deadlines come exactly when the test
  // says.
  ManualClock clock;
  int changes = 0;
  device::SessionEvents events;
  events.buttonChange = [&](const ButtonChange&) { ++changes; };
  ProgramSessionOptions options = Options("wired");
  options.pressEverySeconds = 2;
  const std::unique_ptr<ProgramSession> owned = OpenSessionForTest(options, std::move(events), &clock);
  ProgramSession& session = *owned;
  session.Start();
  const Microseconds start = clock.Now();
  session.session().channel().Drain();  // the status exchange
  // The connection's pass and its pauses, then nothing due before the press.
  for (int step = 0; step < 100 && clock.Now() < start + Milliseconds{1900}; ++step) {
    clock.Advance(Milliseconds{10});
    session.session().RunDueTimers();
  }
  // With pressEverySeconds = 2 the press falls at start + 2000 ms; being the next deadline shows
  // nothing else is pending first.
  ASSERT_EQ(session.session().NextDeadline(), start + Milliseconds{2000});
  // The reader thread must be reading, or the press's report finds nobody.
  for (int wait = 0; wait < 10000 && session.simulatedBackend()->BlockedReaders() == 0; ++wait) ::usleep(1000);
  ASSERT_EQ(session.simulatedBackend()->BlockedReaders(), 1);
  // Advances by exactly the remaining gap, so Now() lands on the deadline rather than past it.
  clock.Advance(start + Milliseconds{2000} - clock.Now());
  session.session().RunDueTimers();
  pollfd fd{session.session().InputChangeFd(), POLLIN, 0};
  // Waits up to 10000 ms for the input-change descriptor to become readable.
  ASSERT_EQ(poll(&fd, 1, 10000), 1) << "the press sent an input report";
  session.session().DispatchInputChanges();
  // One press yields exactly one button change through the buttonChange callback.
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace pelrin
