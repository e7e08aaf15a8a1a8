// The window never waits on the config lock or on a big file: saves and imports run on its file worker
// while the event loop goes on, against a lock another process holds.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/macro_manager/macro_manager_dialog.h"
#include "app/main_window/main_ids.h"
#include "app/dialogs/progress_dialog.h"
#include "app/program/remote_commands.h"
#include "macros/library_commands.h"
#include "macros/library_file.h"
#include "macros/library_operations.h"
#include "settings/config_lock.h"
#include "settings/text.h"
#include "tests/app/dialog_answers.h"
#include "tests/app/window_fixture.h"
#include "tests/support/open_session.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another process holding the config folder's lock until Release (or the end of the test).
class LockHeldElsewhere {
 public:
  explicit LockHeldElsewhere(const std::filesystem::path& configFolder) {
    const std::string path = (configFolder / kConfigLockFileName).string();
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe after a fork of a threaded process.
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
      static_cast<void>(::write(ready[1], &ok, 1));
      char c = 0;
      static_cast<void>(::read(release[0], &c, 1));  // returns once the test closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char ok = 0;
    held_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
    release_ = release[1];
  }
  ~LockHeldElsewhere() { Release(); }
  LockHeldElsewhere(const LockHeldElsewhere&) = delete;
  LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

  bool held() const { return held_; }
  // Returns once the other process has ended and its lock is gone.
  void Release() {
    if (release_ < 0) return;
    ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// Counts the turns of the event loop: a timer that fires only while nothing blocks the loop.
// The longest gap between two turns tells whether the loop waited on something: the lock's own wait gives up
// after 10 s, far beyond anything a loaded machine adds.
struct LoopProbe {
  LoopProbe() {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      ++ticks;
      const auto now = std::chrono::steady_clock::now();
      longestGap = std::max(longestGap, now - last);
      last = now;
    });
    timer.start();
  }
  QTimer timer;
  int ticks = 0;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration longestGap{};
};
constexpr std::chrono::seconds kNoWait{5};

constexpr int kTurns = 40;  // the probe fired this often while the job waited

class OffLoopTest : public WindowFixture {
 protected:
  SettingsModel& Model() { return session_->model(); }
  std::filesystem::path ConfigFolder() const { return session_->folders().config; }
  std::filesystem::path CurrentSlotFile() { return Model().appSettings.SlotPath(Model().CurrentProfileSlot()); }

  // The current profile as a program started now reads it from the files.
  static ProfileRecord ReadBack() {
    ProgramSessionOptions options;
    options.simulate = "wired";
    const std::unique_ptr<ProgramSession> againOwned = OpenSessionForTest(options);
    ProgramSession& again = *againOwned;
    return again.model().CurrentRecord();
  }

  // The window's answer to one request line, caught once it comes.
  void Send(const QByteArray& request, std::optional<QByteArray>& answer) {
    AnswerInstanceRequest(*window_, *session_, request, [&answer](const QByteArray& text) { answer = text; });
  }

  static bool ProgressShown() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* window) {
      return window->isVisible() && dynamic_cast<CProgressBarDlg*>(window) != nullptr;
    });
  }
};

TEST_F(OffLoopTest, ASaveWaitsForALockHeldElsewhereOnTheWorkerAndLandsOnceItIsReleased) {
  Click(kFirstPollingRadio + 2);  // 500 Hz
  ASSERT_TRUE(WaitFor([&] { return window_->SavePending(); }));
  const std::string slotBefore = ReadBytes(CurrentSlotFile());
  const std::string settingsBefore = ReadBytes(Model().SettingsFile());
  LockHeldElsewhere other(ConfigFolder());
  ASSERT_TRUE(other.held());

  LoopProbe probe;
  window_->OnSave();
  ASSERT_TRUE(WaitFor([&] { return probe.ticks >= kTurns; }, 8000));
  EXPECT_TRUE(window_->Saving()) << "the save waits for the lock while the window keeps answering";
  EXPECT_EQ(ReadBytes(CurrentSlotFile()), slotBefore) << "nothing is written without the lock";
  EXPECT_EQ(ReadBytes(Model().SettingsFile()), settingsBefore);

  other.Release();
  ASSERT_TRUE(WaitFor([&] { return !window_->Saving() && !window_->SavePending(); }, 8000));
  EXPECT_EQ(window_->SaveRetryDelayMs(), 0);
  EXPECT_EQ(ReadBack().PollingRateName, u"500HZ");
}

// A save that waited its whole time for a lock another pelrin program keeps says so, rather than
// giving a bare reason the user cannot act on; it goes through once the lock is free.
TEST_F(OffLoopTest, ASaveRefusedByALockAnotherProgramKeepsSaysSo) {
  Click(kFirstPollingRadio + 2);  // 500 Hz
  ASSERT_TRUE(WaitFor([&] { return window_->SavePending(); }));
  LockHeldElsewhere other(ConfigFolder());
  ASSERT_TRUE(other.held());
  window_->OnSave();
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CAttentionDlg>() != nullptr; }, 30000));
  EXPECT_TRUE(OpenWindow<CAttentionDlg>()->message.startsWith(
      QStringLiteral("Another pelrin program keeps the settings locked, so nothing could be saved.")))
      << OpenWindow<CAttentionDlg>()->message.toStdString();
  other.Release();
  ASSERT_TRUE(WaitFor([&] { return !window_->SavePending(); }, 30000));
  EXPECT_EQ(ReadBack().PollingRateName, u"500HZ");
}

TEST_F(OffLoopTest, AForwardedProfileSelectWritesOnlyUnderTheLock) {
  ASSERT_NE(Model().CurrentProfileSlot(), 1);
  for (int position = 0; position < kProfileCount; ++position) Model().appSettings.SetProfileShowList(position, position);
  Model().appSettings.SetProfileShowCount(3);
  const std::string settingsBefore = ReadBytes(Model().SettingsFile());
  LockHeldElsewhere other(ConfigFolder());
  ASSERT_TRUE(other.held());

  LoopProbe probe;
  std::optional<QByteArray> answer;
  Send("profile-select\t1", answer);
  ASSERT_TRUE(WaitFor([&] { return probe.ticks >= kTurns; }, 8000));
  EXPECT_FALSE(answer.has_value()) << "answered once the files hold it";
  EXPECT_EQ(ReadBytes(Model().SettingsFile()), settingsBefore) << "nothing is written without the lock";

  other.Release();
  ASSERT_TRUE(WaitFor([&] { return answer.has_value(); }, 8000));
  EXPECT_TRUE(answer->startsWith("0\t")) << answer->toStdString();
  SettingsModel reread = MakeSettingsModel(Model().dataFolder, *Model().language);
  ASSERT_TRUE(LoadSettingsAndProfiles(reread).settingsFileValid);
  EXPECT_EQ(reread.CurrentProfileSlot(), 1);
}

// What the mouse reports (another sensor) and what a forwarded reset asks for are saved by the window's own
// save on the worker: the event loop goes on while another process holds the lock, and the files follow.
TEST_F(OffLoopTest, ASensorSwitchAndAForwardedResetWaitForTheLockOnTheWorker) {
  Model().CurrentRecord().namedSettings[kProfileName].value = u"Kept name";
  Click(kFirstPollingRadio + 2);  // 500 Hz, which the reset undoes
  ASSERT_TRUE(WaitFor([&] { return window_->SavePending(); }));
  window_->OnSave();
  ASSERT_TRUE(WaitFor([&] { return !window_->Saving() && !window_->SavePending(); }, 8000));
  ASSERT_EQ(ReadBack().PollingRateName, u"500HZ");
  LockHeldElsewhere other(ConfigFolder());
  ASSERT_TRUE(other.held());

  LoopProbe probe;
  session_->simulated()->WithMouse([](SimulatedMouse& mouse) { mouse.SetSensorByte(96); });  // 0x3360
  session_->link().pollCounter = 20;  // the connection tick that asks for the status
  session_->link().ConnectionTick();
  ASSERT_TRUE(WaitFor([&] { return Model().sensorCode == 0x3360; }, 8000));
  EXPECT_TRUE(window_->Saving()) << "the switch is written by the window's save, which waits for the lock";
  EXPECT_LT(probe.longestGap, kNoWait) << "the event loop waited for the lock";
  EXPECT_EQ(OpenWindow<CAttentionDlg>(), nullptr) << "nothing failed: the save waits";
  std::optional<QByteArray> answer;
  Send("reset", answer);
  ASSERT_TRUE(WaitFor([&] { return probe.ticks >= kTurns; }, 8000));
  EXPECT_FALSE(answer.has_value()) << "answered once the files hold it: " << answer->toStdString();
  EXPECT_TRUE(window_->Saving());
  EXPECT_LT(probe.longestGap, kNoWait) << "the event loop waited for the lock";

  other.Release();
  ASSERT_TRUE(WaitFor([&] { return answer.has_value(); }, 15000));
  EXPECT_TRUE(answer->startsWith("0\t")) << answer->toStdString();
  SettingsModel reread = MakeSettingsModel(Model().dataFolder, *Model().language);
  ASSERT_TRUE(LoadSettingsAndProfiles(reread).settingsFileValid);
  EXPECT_EQ(reread.appSettings.Sensor(), 0x3360);
  const ProfileRecord& current = reread.CurrentRecord();
  EXPECT_EQ(current.PollingRateName, DefaultProfileRecord(0, 0x3360, *Model().language).PollingRateName);
  EXPECT_EQ(current.namedSettings[kProfileName].value, u"Kept name");
}

// A library of 300 macros in five folders, as a macro library file the import reads.
std::filesystem::path WriteBigLibrary(const std::filesystem::path& file) {
  MacroLibrary source;
  for (int f = 0; f < 5; ++f) {
    const LibraryEditResult folder = NewFolder(source, kNoLocation, u"Set" + FromUtf8(std::to_string(f)));
    EXPECT_TRUE(folder.Succeeded());
    for (int m = 0; m < kSlotsPerLevel; ++m) {
      const LibraryEditResult macro = NewMacro(source, folder.selection, u"M" + FromUtf8(std::to_string(m)));
      EXPECT_TRUE(macro.Succeeded());
      MacroKey& key = *source.MutableItem(macro.selection)->macro;
      InsertAction(key, 0, MakePress(0x41));
      InsertAction(key, 1, MakeRelease(0x41));
      key.commandCount = 2;
    }
  }
  EXPECT_TRUE(WriteLibraryFile(file, kNoLocation, source));
  return file;
}

TEST_F(OffLoopTest, AForwardedLibraryImportRunsOffTheLoopAndASecondJobIsRefusedMeanwhile) {
  const std::filesystem::path big = WriteBigLibrary(std::filesystem::path(config_.path().toStdString()) / "big.mbf");
  const QByteArray import = "macros-import\t" + QByteArray::fromStdString(big.string()) + "\tbig.mbf\t";
  const std::filesystem::path libraryFile = ConfigFolder() / kLibraryFileName;
  const std::string libraryBefore = ReadBytes(libraryFile);
  LockHeldElsewhere other(ConfigFolder());
  ASSERT_TRUE(other.held());

  LoopProbe probe;
  std::optional<QByteArray> first;
  Send(import, first);
  ASSERT_TRUE(WaitFor([&] { return probe.ticks >= kTurns; }, 8000));
  ASSERT_FALSE(first.has_value()) << first->toStdString();
  EXPECT_TRUE(window_->BusyWithFiles());
  EXPECT_TRUE(ProgressShown()) << "the window shows that it is busy";
  EXPECT_FALSE(window_->isEnabled()) << "and takes no input: the library stays as the job found it";
  // A second job, and any other change of the files, is turned away with the busy status until it ends.
  for (const QByteArray& second : {import, QByteArray("profile-select\t0")}) {
    std::optional<QByteArray> refused;
    Send(second, refused);
    ASSERT_TRUE(WaitFor([&] { return refused.has_value(); }));
    EXPECT_TRUE(refused->startsWith("3\t")) << second.toStdString() << ": " << refused->toStdString();
  }
  EXPECT_EQ(ReadBytes(libraryFile), libraryBefore) << "nothing is written without the lock";

  other.Release();
  ASSERT_TRUE(WaitFor([&] { return first.has_value(); }, 15000));
  EXPECT_EQ(*first, "0\t\t");
  EXPECT_FALSE(window_->BusyWithFiles());
  EXPECT_TRUE(window_->isEnabled());
  EXPECT_TRUE(WaitFor([] { return !ProgressShown(); })) << "the progress window closes once the job ended";
  for (MacroLibrary* library : {&session_->library(), static_cast<MacroLibrary*>(nullptr)}) {
    MacroLibrary saved;
    if (library == nullptr) {
      ASSERT_TRUE(ReadComplete(ReadLibraryFile(libraryFile, saved)));
      library = &saved;
    }
    EXPECT_EQ(CountMacros(*library), 5 * kSlotsPerLevel);
    EXPECT_TRUE(FindItemByPath(*library, "Set4/M59").has_value());
  }
  // With the job done, the next one goes through.
  std::optional<QByteArray> again;
  Send("profile-select\t0", again);
  ASSERT_TRUE(WaitFor([&] { return again.has_value(); }, 8000));
  EXPECT_TRUE(again->startsWith("0\t")) << again->toStdString();
}

TEST_F(OffLoopTest, ClosingTheMacroManagerWithTheLockHeldElsewhereHandsTheLibraryToTheWindowsSave) {
  const std::filesystem::path libraryFile = ConfigFolder() / kLibraryFileName;
  const std::string before = ReadBytes(libraryFile);
  LockHeldElsewhere other(ConfigFolder());
  ASSERT_TRUE(other.held());
  CMacroManagerDlg manager({&session_->library(), &context_, &Model().CurrentRecord(), libraryFile, Model().language,
                            false, [this](bool replaces) { window_->SaveLibraryLater(replaces); }},
                           window_.get());
  manager.ShowModeless();
  ASSERT_TRUE(WaitFor([&] { return manager.isVisible(); }));
  ASSERT_TRUE(NewMacro(session_->library(), kNoLocation, u"Kept").Succeeded());

  LoopProbe probe;
  manager.Close();
  EXPECT_FALSE(manager.isVisible());
  EXPECT_TRUE(manager.HandedToWindowSave());
  EXPECT_FALSE(manager.SaveFailure().has_value()) << "not a failure: the window's save writes it";
  ASSERT_TRUE(WaitFor([&] { return probe.ticks >= kTurns && window_->Saving(); }, 8000));
  EXPECT_EQ(ReadBytes(libraryFile), before) << "nothing is written without the lock";

  other.Release();
  ASSERT_TRUE(WaitFor([&] { return !window_->SavePending() && !window_->LibrarySavePending(); }, 15000));
  MacroLibrary saved;
  ASSERT_TRUE(ReadComplete(ReadLibraryFile(libraryFile, saved)));
  EXPECT_TRUE(FindItemByPath(saved, "Kept").has_value());
}

// The manager's Import All reads a library file of any size: on the window's file worker, after the jobs
// handed over before it, into a copy that replaces the library once read; meanwhile the manager takes no
// input and does not close.
TEST_F(OffLoopTest, TheMacroManagersImportRunsOnTheWorkerWhileTheManagerWaits) {
  const std::filesystem::path big = WriteBigLibrary(std::filesystem::path(config_.path().toStdString()) / "big.mbf");
  const std::filesystem::path libraryFile = ConfigFolder() / kLibraryFileName;
  LockHeldElsewhere other(ConfigFolder());
  ASSERT_TRUE(other.held());
  Click(kFirstPollingRadio + 2);  // a change whose save waits on the worker for the lock
  ASSERT_TRUE(WaitFor([&] { return window_->SavePending(); }));
  window_->OnSave();
  ASSERT_TRUE(window_->Saving());
  CMacroManagerDlg manager({&session_->library(), &context_, &Model().CurrentRecord(), libraryFile, Model().language,
                            false, [this](bool replaces) { window_->SaveLibraryLater(replaces); },
                            [this](std::function<std::function<void()>()> job) { return window_->RunBusyJob(std::move(job)); }},
                           window_.get());
  manager.chooseFile = [&big](const MacroFileRequest&) { return QString::fromStdString(big.string()); };
  manager.ShowModeless();
  ASSERT_TRUE(WaitFor([&] { return manager.isVisible(); }));

  LoopProbe probe;
  manager.ImportAll();
  ASSERT_TRUE(WaitFor([&] { return probe.ticks >= kTurns; }, 8000));
  EXPECT_TRUE(manager.FileJobRunning());
  EXPECT_FALSE(manager.isEnabled()) << "the manager takes no input while the library is imported into";
  EXPECT_FALSE(FindItemByPath(session_->library(), "Set4/M59").has_value()) << "imported on the event loop";
  manager.Close();
  EXPECT_TRUE(manager.isVisible()) << "the import lands before the manager closes";

  other.Release();
  ASSERT_TRUE(WaitFor([&] { return !manager.FileJobRunning(); }, 15000));
  EXPECT_TRUE(manager.isEnabled());
  EXPECT_EQ(CountMacros(session_->library()), 5 * kSlotsPerLevel);
  manager.Close();
  EXPECT_FALSE(manager.isVisible());
  ASSERT_TRUE(WaitFor([&] { return !window_->Saving() && !window_->LibrarySavePending(); }, 15000));
  MacroLibrary saved;
  ASSERT_TRUE(ReadComplete(ReadLibraryFile(libraryFile, saved)));
  EXPECT_TRUE(FindItemByPath(saved, "Set4/M59").has_value());
}

// Logout, a signal or the tray's Exit while a save waits on the lock: the ending waits for it, then writes
// what changed meanwhile.
TEST_F(OffLoopTest, AnEndingWhileASaveWaitsOnTheLockWritesTheNewestChange) {
  LockHeldElsewhere other(ConfigFolder());
  ASSERT_TRUE(other.held());
  Click(kFirstPollingRadio + 2);  // 500 Hz
  ASSERT_TRUE(WaitFor([&] { return window_->SavePending(); }));
  window_->OnSave();
  ASSERT_TRUE(window_->Saving());
  Click(kFirstPollingRadio + 1);  // 250 Hz, after the save took its copy
  ASSERT_TRUE(WaitFor([&] { return Model().CurrentRecord().PollingRateName == u"250HZ"; }));

  // Released while the ending waits for the save (or before it, on a slow machine: the same must follow).
  std::atomic<bool> ending{false};
  std::thread releaser([&] {
    while (!ending) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.Release();
  });
  ending = true;
  Close();
  releaser.join();
  EXPECT_EQ(ReadBack().PollingRateName, u"250HZ");
}

}  // namespace
}  // namespace pelrin::test
