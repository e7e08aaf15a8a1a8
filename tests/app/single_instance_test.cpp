// One window per user: a second start of the real program restores the running window and ends; a lock
// left by a killed program is taken over.
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/stat.h>

#include "app/dpi_value_dlg.h"
#include "app/macro_manager_dlg.h"
#include "app/main_ids.h"
#include "app/remote_commands.h"
#include "app/profile_page.h"
#include "app/single_instance.h"
#include "macros/library_commands.h"
#include "macros/library_file.h"
#include "macros/library_operations.h"
#include "settings/profile_defaults.h"
#include "settings/text_file.h"
#include "tests/app/dialog_answers.h"
#include "tests/app/window_fixture.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;

QString ProgramPath() { return QStringLiteral(PELRIN_BIN_DIR "/pelrin"); }

class SingleInstanceTest : public WindowFixture {
 protected:
  QProcess* StartProgram(const QString& runtime) {
    auto* process = new QProcess();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path() + QStringLiteral("/second"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->start(ProgramPath(), {QStringLiteral("--simulate"), QStringLiteral("wired")});
    return process;
  }

  // This test's window listens on the instance socket of `runtime_`, as the program's does.
  void ListenAsTheWindow() {
    ASSERT_TRUE(runtime_.isValid());
    instance_ = std::make_unique<SingleInstance>(runtime_.path() + QStringLiteral("/pelrin"));
    ASSERT_EQ(instance_->Claim(), SingleInstance::Role::kFirst);
    instance_->onRequest = [this](const QByteArray& request, SingleInstance::Reply reply) {
      AnswerInstanceRequest(*window_, *session_, request, reply);
    };
  }

  struct CtlRun {
    int exitCode = -1;
    std::string out;
    std::string err;
  };
  // pelrinctl on this test's data folder: through the window when `throughWindow`, else with no window to
  // find (a runtime folder of its own), so it does the work itself.
  CtlRun Pelrinctl(const QStringList& arguments, bool throughWindow = true) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), throughWindow ? runtime_.path() : alone_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(config_.path());
    process.start(QStringLiteral(PELRIN_BIN_DIR "/pelrinctl"), arguments);
    EXPECT_TRUE(WaitFor([&] { return process.state() == QProcess::NotRunning; }, 8000)) << "pelrinctl ended";
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }

  // The window's answer to one request line, as the socket would carry it once it came.
  QByteArray Ask(const QByteArray& request) {
    std::optional<QByteArray> answer;
    AnswerInstanceRequest(*window_, *session_, request, [&answer](const QByteArray& text) { answer = text; });
    EXPECT_TRUE(WaitFor([&] { return answer.has_value(); })) << "no answer to " << request.toStdString();
    return answer.value_or(QByteArray());
  }

  QTemporaryDir runtime_;
  QTemporaryDir alone_;
  std::unique_ptr<SingleInstance> instance_;
};

// One frame a line with the sequence byte masked: pelrinctl's own numbering and the window's differ.
std::string MaskedFrames(const std::vector<std::string>& lines) {
  std::string out;
  for (std::string line : lines) out += line.replace(12, 2, "..") + "\n";
  return out;
}

TEST_F(SingleInstanceTest, PelrinctlApplyIsOneWholePassOfTheWindow) {
  ListenAsTheWindow();
  // What pelrinctl would send itself, frame by frame (a dry run only reads).
  const CtlRun dry = Pelrinctl({QStringLiteral("apply"), QStringLiteral("--dry-run")});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  std::vector<std::string> expected;
  for (std::size_t at = 0, end; (end = dry.out.find('\n', at)) != std::string::npos; at = end + 1) {
    expected.push_back(dry.out.substr(at, end - at));
  }
  ASSERT_EQ(expected.size(), 14u);
  ASSERT_TRUE(frames_.empty()) << "a dry run sends nothing";

  // The window's shadows already hold the whole profile: an ordinary pass would send nothing.
  const CtlRun applied = Pelrinctl({QStringLiteral("apply")});
  EXPECT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(applied.out, "profile \"Profile 1\" written to the wired mouse in 14 frames\n");
  EXPECT_EQ(applied.err, "");
  EXPECT_EQ(frames_.size(), expected.size()) << "answered once the frames were out";
  ASSERT_TRUE(WaitFor([&] { return frames_.size() >= expected.size(); })) << frames_.size() << " frames";
  Spin(200);
  EXPECT_EQ(passes_, 1);
  std::vector<std::string> sent;
  for (const ReceivedFrame& frame : frames_) sent.push_back(FormatReportHex(frame.report));
  EXPECT_EQ(MaskedFrames(sent), MaskedFrames(expected));

  // The window writes its own current profile only; anything else is refused and sends nothing.
  frames_.clear();
  ASSERT_EQ(session_->model().CurrentProfileSlot(), 0);
  for (const QStringList& other : {QStringList{QStringLiteral("apply"), QStringLiteral("--slot"), QStringLiteral("3")},
                                   QStringList{QStringLiteral("apply"), QStringLiteral("--file"),
                                               QString::fromStdString(session_->model().appSettings.SlotPath(1).string())}}) {
    const CtlRun refused = Pelrinctl(other);
    EXPECT_EQ(refused.exitCode, 1) << other.join(' ').toStdString();
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("writes its own current profile only"), std::string::npos) << refused.err;
  }
  const CtlRun sameSlot = Pelrinctl({QStringLiteral("apply"), QStringLiteral("--slot"), QStringLiteral("0")});
  EXPECT_EQ(sameSlot.exitCode, 0) << sameSlot.err;
  ASSERT_TRUE(WaitFor([&] { return frames_.size() >= expected.size(); }));
  Spin(200);
  EXPECT_EQ(frames_.size(), expected.size()) << "only the current slot's whole pass";
}

TEST_F(SingleInstanceTest, PelrinctlImportsMacrosIntoTheWindowsLibraryAndAConflictChangesNothing) {
  ListenAsTheWindow();
  // A macro file made by the library's own export.
  MacroLibrary source;
  const LibraryEditResult made = NewMacro(source, kNoLocation, u"Burst");
  ASSERT_TRUE(made.Succeeded());
  source.MutableItem(made.selection)->macro->loopCount = 7;
  const QString burst = config_.path() + QStringLiteral("/burst.mkf");
  ASSERT_TRUE(ExportMacro(source, made.selection, burst.toStdString()).Succeeded());
  ASSERT_TRUE(NewFolder(session_->library(), kNoLocation, u"Games").Succeeded());
  const std::filesystem::path libraryFile = session_->folders().config / kLibraryFileName;

  // Named relative to pelrinctl's working folder, which is not the window's.
  const CtlRun imported = Pelrinctl({QStringLiteral("macros"), QStringLiteral("import"), QStringLiteral("burst.mkf"),
                                     QStringLiteral("--into"), QStringLiteral("Games")});
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(imported.out + imported.err, "");
  const std::optional<MacroItemLocation> there = FindItemByPath(session_->library(), "Games/Burst");
  ASSERT_TRUE(there.has_value()) << "the window's own library holds the macro";
  EXPECT_EQ(session_->library().Item(*there).macro->loopCount, 7);
  // Saved at once, with the folder the window had made and not yet saved.
  MacroLibrary saved;
  ASSERT_TRUE(ReadLibraryFile(libraryFile, saved).ok);
  EXPECT_TRUE(FindItemByPath(saved, "Games/Burst").has_value());
  // The window's later saves write what it holds, which includes the import.
  window_->OnSave();
  ASSERT_TRUE(WaitFor([&] { return !window_->SavePending(); }, 15000));
  EXPECT_TRUE(FindItemByPath(session_->library(), "Games/Burst").has_value());
  // A name may end in a space; it arrives whole.
  ASSERT_TRUE(NewFolder(session_->library(), kNoLocation, u"Keep ").Succeeded());
  const CtlRun spaced = Pelrinctl({QStringLiteral("macros"), QStringLiteral("import"), burst, QStringLiteral("--into"),
                                   QStringLiteral("Keep ")});
  EXPECT_EQ(spaced.exitCode, 0) << spaced.err;
  EXPECT_TRUE(FindItemByPath(session_->library(), "Keep /Burst").has_value());

  // A conflict, a missing folder and a bad file end with one line and change nothing, exactly as pelrinctl
  // says it when it does the work itself.
  QFile bad(config_.path() + QStringLiteral("/bad.mkf"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a macro file");
  bad.close();
  const std::string memoryBefore = EncodeLibraryFile(session_->library(), kNoLocation);
  const std::optional<std::string> fileBefore = ReadFileBytes(libraryFile);
  const QStringList failing[] = {
      {QStringLiteral("macros"), QStringLiteral("import"), burst, QStringLiteral("--into"), QStringLiteral("Games/")},
      {QStringLiteral("macros"), QStringLiteral("import"), burst, QStringLiteral("--into"), QStringLiteral("Nope")},
      {QStringLiteral("macros"), QStringLiteral("import"), QStringLiteral("bad.mkf")},
      {QStringLiteral("macros"), QStringLiteral("import"), QStringLiteral("notes.txt")},
  };
  for (const QStringList& arguments : failing) {
    const std::string what = arguments.join(' ').toStdString();
    const CtlRun forwarded = Pelrinctl(arguments);
    EXPECT_EQ(forwarded.exitCode, 1) << what;
    EXPECT_EQ(forwarded.out, "") << what;
    EXPECT_EQ(std::count(forwarded.err.begin(), forwarded.err.end(), '\n'), 1) << forwarded.err;
    EXPECT_EQ(EncodeLibraryFile(session_->library(), kNoLocation), memoryBefore) << what;
    EXPECT_EQ(ReadFileBytes(libraryFile), fileBefore) << what;
    const CtlRun alone = Pelrinctl(arguments, false);
    EXPECT_EQ(alone.exitCode, forwarded.exitCode) << what;
    EXPECT_EQ(alone.err, forwarded.err) << what;
  }
}

TEST_F(SingleInstanceTest, ASecondStartRestoresTheHiddenWindowAndEndsAtOnceTouchingNoFile) {
  ASSERT_TRUE(runtime_.isValid());
  SingleInstance first(runtime_.path() + QStringLiteral("/pelrin"));
  ASSERT_EQ(first.Claim(), SingleInstance::Role::kFirst);
  int requests = 0;
  first.onRequest = [&](const QByteArray& request, SingleInstance::Reply reply) {
    ++requests;
    if (request == kRestoreRequest) window_->ShowWindowNormally();
    reply("ok");
  };
  struct stat folder {};
  ASSERT_EQ(stat(QFile::encodeName(runtime_.path() + QStringLiteral("/pelrin")).constData(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  struct stat socket {};
  ASSERT_EQ(stat(QFile::encodeName(first.SocketPath()).constData(), &socket), 0);
  EXPECT_EQ(socket.st_mode & 0777, 0600u);

  window_->HideToTray();
  window_->hide();  // hidden as in the tray, whether or not this display has one
  ASSERT_TRUE(WaitFor([&] { return !window_->isVisible(); }));

  QElapsedTimer clock;
  clock.start();
  std::unique_ptr<QProcess> second(StartProgram(runtime_.path()));
  ASSERT_TRUE(WaitFor([&] { return second->state() == QProcess::NotRunning; }, 5000));
  const qint64 took = clock.elapsed();
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
  EXPECT_LT(took, 1000);
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(WaitFor([&] { return window_->isVisible(); }));
  EXPECT_FALSE(QFileInfo::exists(config_.path() + QStringLiteral("/second"))) << "the second start wrote nothing";
}

TEST_F(SingleInstanceTest, ALockLeftByAKilledProgramIsTakenOver) {
  ASSERT_TRUE(runtime_.isValid());
  const QString folder = runtime_.path() + QStringLiteral("/pelrin");
  std::unique_ptr<QProcess> crashed(StartProgram(runtime_.path()));
  SingleInstance probe(folder);
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(probe.SocketPath()); }, 8000))
      << crashed->readAllStandardError().toStdString();
  crashed->kill();
  ASSERT_TRUE(crashed->waitForFinished(3000));
  ASSERT_TRUE(QFileInfo::exists(probe.LockPath())) << "the killed program left its lock behind";
  EXPECT_EQ(probe.Claim(), SingleInstance::Role::kFirst);
  SingleInstance another(folder);
  EXPECT_EQ(another.Claim(), SingleInstance::Role::kSecond);
}

TEST_F(SingleInstanceTest, PelrinctlSelectsThroughTheRunningWindowAndTheDeferredSaveKeepsIt) {
  ASSERT_TRUE(runtime_.isValid());
  SingleInstance first(runtime_.path() + QStringLiteral("/pelrin"));
  ASSERT_EQ(first.Claim(), SingleInstance::Role::kFirst);
  first.onRequest = [&](const QByteArray& request, SingleInstance::Reply reply) {
    AnswerInstanceRequest(*window_, *session_, request, reply);
  };
  SettingsModel& model = session_->model();
  model.appSettings.SetProfileShowCount(3);
  ASSERT_NE(model.CurrentProfileSlot(), 2);
  // Slot 2 differs in its polling rate only, so its pass writes one frame.
  model.profiles[2].PollingRateValue = {static_cast<std::uint8_t>((model.profiles[0].PollingRateValue[0] + 1) % 4), 0, 0};

  auto pelrinctl = [&](const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(PELRIN_BIN_DIR "/pelrinctl"), arguments);
    EXPECT_TRUE(WaitFor([&] { return process->state() == QProcess::NotRunning; }, 8000));
    return process;
  };
  const auto selected = pelrinctl({QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("2")});
  EXPECT_EQ(selected->exitCode(), 0) << selected->readAllStandardError().toStdString();
  EXPECT_EQ(model.CurrentProfileSlot(), 2) << "the window's own profile changed";
  ASSERT_TRUE(WaitFor([&] { return !frames_.empty(); }));
  Spin(200);
  EXPECT_EQ(passes_, 1);
  EXPECT_EQ(FramesOf(Command::kSetPollingRate).size(), frames_.size());

  const auto refused = pelrinctl({QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("4")});
  EXPECT_EQ(refused->exitCode(), 1);
  EXPECT_NE(refused->readAllStandardError().indexOf("not one of the shown profiles"), -1);
  EXPECT_EQ(model.CurrentProfileSlot(), 2);

  // A bad file sent to the window is refused there and changes nothing.
  QFile bad(config_.path() + QStringLiteral("/bad.psf"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a profile");
  bad.close();
  const auto before = model.profiles;
  const auto imported = pelrinctl({QStringLiteral("profile"), QStringLiteral("import"), QStringLiteral("1"), bad.fileName()});
  EXPECT_EQ(imported->exitCode(), 1);
  EXPECT_NE(imported->readAllStandardError().indexOf("nothing was changed"), -1);
  EXPECT_EQ(model.profiles, before);

  // The deferred save writes the window's model, which holds what pelrinctl asked for.
  window_->OnSave();
  ASSERT_TRUE(WaitFor([&] { return !window_->SavePending(); }, 15000));
  SettingsModel reread = MakeSettingsModel(model.dataFolder, *model.language);
  ASSERT_TRUE(LoadSettingsAndProfiles(reread).settingsFileValid);
  EXPECT_EQ(reread.CurrentProfileSlot(), 2);
  EXPECT_EQ(reread.profiles[2].PollingRateValue, model.profiles[2].PollingRateValue);

  // A reset goes through the window's link: one reset frame, and the window's profile is the default.
  frames_.clear();
  model.profiles[2].SetValue(kProfileName, u"Kept");
  const auto reset = pelrinctl({QStringLiteral("reset"), QStringLiteral("--yes")});
  EXPECT_EQ(reset->exitCode(), 0) << reset->readAllStandardError().toStdString();
  EXPECT_NE(reset->readAllStandardOutput().indexOf("factory reset sent to the wired mouse"), -1);
  ASSERT_TRUE(WaitFor([&] { return !FramesOf(Command::kFactoryReset).empty(); }));
  Spin(100);
  EXPECT_EQ(frames_.size(), 1u);
  ProfileRecord expected = DefaultProfileRecord(2, model.sensorCode, *model.language);
  expected.SetValue(kProfileName, u"Kept");
  EXPECT_EQ(model.profiles[2], expected);
}

TEST_F(SingleInstanceTest, AnImportWaitsUntilTheMacroManagerIsClosed) {
  MacroLibrary source;
  const LibraryEditResult made = NewMacro(source, kNoLocation, u"Burst");
  ASSERT_TRUE(made.Succeeded());
  const QString burst = config_.path() + QStringLiteral("/burst.mkf");
  ASSERT_TRUE(ExportMacro(source, made.selection, burst.toStdString()).Succeeded());
  const QByteArray request = "macros-import\t" + burst.toUtf8() + "\t\t";
  const std::filesystem::path libraryFile = session_->folders().config / kLibraryFileName;
  {
    // The manager writes its own rows back when it closes: the import is refused while it is open.
    CMacroManagerDlg manager({&session_->library(), &context_, &session_->model().CurrentRecord(),
                              libraryFile, session_->model().language},
                             window_.get());
    manager.show();
    ASSERT_TRUE(WaitFor([&] { return manager.isVisible(); }));
    const QByteArray refused = Ask(request);
    EXPECT_TRUE(refused.startsWith("3\t")) << refused.toStdString();
    EXPECT_FALSE(FindItemByPath(session_->library(), "Burst").has_value());
  }
  const QByteArray answer = Ask(request);
  EXPECT_TRUE(answer.startsWith("0\t")) << answer.toStdString();
  EXPECT_TRUE(FindItemByPath(session_->library(), "Burst").has_value());
}

// A dialog's result belongs to the profile it was opened on: while it is open, a switch from outside is
// turned away with a status of its own, and the result then reaches that profile and the mouse.
TEST_F(SingleInstanceTest, WhileADialogEditsTheProfileASwitchFromOutsideWaits) {
  ListenAsTheWindow();
  SettingsModel& model = session_->model();
  model.appSettings.SetProfileShowCount(2);
  const std::size_t stage = 1;
  const int index = static_cast<int>((model.profiles[0].XYSetting[stage] + 3) % session_->table().size());
  std::optional<CtlRun> during;
  int answered = 0;
  AnswerWhenOpen<CDPIValueSettingDlg>(
      [&](CDPIValueSettingDlg* dialog) {
        during = Pelrinctl({QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("1")});
        dialog->SetIndex(index);
        dialog->SendMessage(CDPIValueSettingDlg::kOkId, 0, kNotifyClicked);
      },
      &answered);
  // The stage's value opens the dialog and runs it until the answer above closes it.
  window_->SendMessage(kFirstStageValue + static_cast<unsigned>(stage), 0, kNotifyClicked);
  ASSERT_EQ(answered, 1);
  ASSERT_TRUE(during.has_value());
  EXPECT_EQ(during->exitCode, 3) << during->err;
  EXPECT_NE(during->err.find("dialog open"), std::string::npos) << during->err;
  EXPECT_EQ(model.CurrentProfileSlot(), 0);
  EXPECT_EQ(model.profiles[0].XYSetting[stage], index);
  ASSERT_TRUE(WaitFor([&] { return !FramesOf(Command::kSetDpiStages).empty(); })) << "the value reached the mouse";

  // Closed, the same command goes through.
  const CtlRun after = Pelrinctl({QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("1")});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(model.CurrentProfileSlot(), 1);
}

// A frame counts as sent only when the mouse took it: a forwarded apply that the mouse refuses says so,
// the window tells the user, and what the mouse missed goes out by itself once it takes frames again.
TEST_F(SingleInstanceTest, AnApplyTheMouseRefusesSaysSoAndGoesOutOnceTheMouseTakesFramesAgain) {
  ListenAsTheWindow();
  session_->simulated()->FailFeatureWrites(true);
  QString message;
  int answered = 0;
  AnswerAttention(&message, &answered);
  const CtlRun applied = Pelrinctl({QStringLiteral("apply")});
  EXPECT_EQ(applied.exitCode, 2) << applied.out;
  EXPECT_EQ(applied.out, "");
  EXPECT_NE(applied.err.find("0 of 14 frames reached the wired mouse"), std::string::npos) << applied.err;
  ASSERT_TRUE(WaitFor([&] { return answered == 1; })) << "the window said so";
  EXPECT_TRUE(message.contains(QStringLiteral("did not take 14 of 14"))) << message.toStdString();
  EXPECT_TRUE(frames_.empty());

  session_->simulated()->FailFeatureWrites(false);
  // The connection timer's next tick writes every image the mouse did not take.
  ASSERT_TRUE(WaitFor([&] { return frames_.size() >= 14; }, 5000)) << frames_.size() << " frames";
  Spin(300);
  EXPECT_EQ(frames_.size(), 14u);
}

TEST_F(SingleInstanceTest, MalformedRequestsAreRefusedAndChangeNothing) {
  SettingsModel& model = session_->model();
  const auto profiles = model.profiles;
  const int slot = model.CurrentProfileSlot();
  const std::string library = EncodeLibraryFile(session_->library(), kNoLocation);
  const QByteArray requests[] = {
      "", "\t\t\t", "apply\t--slot\t9", "apply\t--slot", "apply\t--file\t/etc/passwd", "profile-select\t",
      "profile-select\t12", "profile-select\t-1", "profile-import\t0\trelative.psf", "profile-import\t9\t/x.psf",
      "macros-import\trelative.mkf\tx.mkf\t", "macros-import\t/no/such.mkf", "macros-import\t/\t\t",
      "macros-import\t/no/such.mkf\tx.mkf\t\t", "reset\textra", QByteArray(5000, '\t'), QByteArray("\0\xff\t\\", 4)};
  for (const QByteArray& request : requests) {
    const QByteArray answer = Ask(request);
    EXPECT_TRUE(answer.startsWith("1\t") || answer == "unknown request") << request.toStdString() << " -> " << answer.toStdString();
  }
  EXPECT_EQ(model.profiles, profiles);
  EXPECT_EQ(model.CurrentProfileSlot(), slot);
  EXPECT_EQ(EncodeLibraryFile(session_->library(), kNoLocation), library);
  Spin(100);
  EXPECT_TRUE(frames_.empty());
}

TEST(SingleInstanceFolder, AFolderOfAnotherShapeIsNotUsed) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // A file where the folder should be: no lock, no socket, the program runs alone.
  QFile blocker(root.path() + QStringLiteral("/pelrin"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  SingleInstance instance(root.path() + QStringLiteral("/pelrin"));
  EXPECT_EQ(instance.Claim(), SingleInstance::Role::kUnavailable);
  // A folder others can enter is made private first.
  const QString open = root.path() + QStringLiteral("/open");
  ASSERT_EQ(mkdir(QFile::encodeName(open).constData(), 0777), 0);
  chmod(QFile::encodeName(open).constData(), 0777);
  SingleInstance fixed(open);
  EXPECT_EQ(fixed.Claim(), SingleInstance::Role::kFirst);
  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(open).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(SingleInstanceFolder, AProgramTheWindowStartedKeepsNoLockOnceTheWindowEnds) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString folder = root.path() + QStringLiteral("/pelrin");
  auto window = std::make_unique<SingleInstance>(folder);
  ASSERT_EQ(window->Claim(), SingleInstance::Role::kFirst);
  // The desktop's mouse settings, started from the window, outlive it.
  QProcess settings;
  settings.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(settings.waitForStarted());
  window.reset();
  SingleInstance next(folder);
  EXPECT_EQ(next.Claim(), SingleInstance::Role::kFirst) << "the started program still holds the lock";
  settings.kill();
  settings.waitForFinished();
}

}  // namespace
}  // namespace pelrin::test
