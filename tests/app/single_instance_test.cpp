// One window per user: a second start of the real program restores the running window and ends; a lock
// left by a killed program is taken over; the instance socket stays bounded against idle, half-sent and
// too many connections and a process out of descriptors; a stopped window turns its askers away within
// their time; every runtime folder, usable or not, still leads to one window.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>

#include "app/dialogs/dpi_value_dialog.h"
#include "app/macro_manager/macro_manager_dialog.h"
#include "app/main_window/main_ids.h"
#include "app/program/remote_commands.h"
#include "app/profiles/profile_page.h"
#include "app/program/single_instance.h"
#include "macros/library_commands.h"
#include "macros/library_file.h"
#include "macros/library_operations.h"
#include "settings/instance_socket.h"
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
  ASSERT_TRUE(ReadComplete(ReadLibraryFile(libraryFile, saved)));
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
  const auto fileBefore = ReadFileBytes(libraryFile);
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

// A client of the instance socket that this test holds itself: connected without blocking, read
// without waiting.
class RawClient {
 public:
  // Connects to `path`; fails (fd() < 0) while the window's queue of connections is full.
  explicit RawClient(const QString& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()) + 1);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() {
    if (fd_ >= 0) close(fd_);
  }
  RawClient(RawClient&& other) noexcept : fd_(std::exchange(other.fd_, -1)), heard_(std::move(other.heard_)), closed_(other.closed_) {}
  int fd() const { return fd_; }
  void Send(const std::string& text) { ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size())); }
  // What the window sent so far; whether it closed the connection.
  const std::string& Heard() {
    Listen();
    return heard_;
  }
  bool Closed() {
    Listen();
    return closed_;
  }

 private:
  void Listen() {
    char buffer[4096];
    while (!closed_) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0) return;  // nothing more yet
      if (n == 0) closed_ = true;
      heard_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  int fd_ = -1;
  std::string heard_;
  bool closed_ = false;
};

// The instance socket's serving side on its own, answering "ok:<request>" at once, or holding the reply to
// "hold" until the test gives it.
class InstanceLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowApp();
    ASSERT_TRUE(root_.isValid());
  }

  std::unique_ptr<SingleInstance> Serve(SingleInstance::Limits limits, const QString& name = QStringLiteral("pelrin")) {
    auto instance = std::make_unique<SingleInstance>(root_.path() + QLatin1Char('/') + name, limits);
    EXPECT_EQ(instance->Claim(), SingleInstance::Role::kFirst) << instance->Problem();
    instance->onRequest = [this](const QByteArray& request, SingleInstance::Reply reply) {
      if (request == "hold") {
        held_.push_back(std::move(reply));
      } else {
        reply("ok:" + request);
      }
    };
    return instance;
  }

  // Asks from another thread, as pelrinctl does from its own process, while this one runs the event loop.
  static std::optional<std::string> Ask(const SingleInstance& instance, const std::string& line, int silenceMs = 30000,
                                        InstanceExchangeFailure* failure = nullptr) {
    auto asked = std::async(std::launch::async, [path = QFile::encodeName(instance.SocketPath()).toStdString(), line,
                                                 silenceMs, failure] {
      return ExchangeInstanceLine(path, line, silenceMs, silenceMs, failure);
    });
    EXPECT_TRUE(WaitFor([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    return asked.get();
  }

  QTemporaryDir root_;
  std::vector<SingleInstance::Reply> held_;
};

// Makes room for a thousand client descriptors in this process, where the soft limit may be 1024.
void RaiseDescriptorLimit(rlim_t wanted) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = std::min(wanted, limit.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_GE(limit.rlim_cur, wanted) << "the hard limit leaves no room for the test's connections";
}

TEST_F(InstanceLimitsTest, AThousandIdleClientsNeitherPileUpNorKeepARealAskerOut) {
  RaiseDescriptorLimit(4096);
  const auto instance = Serve({.clients = 32, .idle = std::chrono::minutes(10)});
  std::vector<RawClient> idle;
  for (int full = 0; idle.size() < 1000;) {
    RawClient client(instance->SocketPath());
    if (client.fd() >= 0) {
      idle.push_back(std::move(client));
    } else {
      ASSERT_LT(++full, 100000) << "the window never took the waiting connections";
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }
  // Each newcomer past the limit takes the place of the oldest that has sent nothing, which is told so.
  auto refused = [&] {
    return std::count_if(idle.begin(), idle.end(), [](RawClient& client) { return client.Closed(); });
  };
  ASSERT_TRUE(WaitFor([&] { return refused() == 1000 - 32; }, 60000)) << refused() << " refused";
  EXPECT_EQ(instance->ClientCount(), 32u);
  for (std::size_t i = 0; i < idle.size(); ++i) {
    const bool kept = i >= 1000 - 32;
    ASSERT_EQ(idle[i].Closed(), !kept) << "connection " << i;
    if (!kept) {
      ASSERT_EQ(idle[i].Heard(), std::string(kBusyAnswer) + "\n") << "connection " << i;
    }
  }
  // Connections that send nothing cost nothing more.
  const std::uint64_t calls = instance->AcceptCalls();
  Spin(300);
  EXPECT_EQ(instance->AcceptCalls(), calls);

  EXPECT_EQ(Ask(*instance, "hello"), "ok:hello");
  EXPECT_LE(instance->ClientCount(), 32u);
  idle.clear();
  EXPECT_TRUE(WaitFor([&] { return instance->ClientCount() == 0; }, 30000)) << instance->ClientCount();
}

// With no descriptor left, a waiting connection makes accept fail again and again: accepting rests
// instead, and takes the connections once descriptors come back.
TEST_F(InstanceLimitsTest, OutOfDescriptorsAcceptingRestsAndResumes) {
  const auto instance = Serve({.clients = 100, .idle = std::chrono::minutes(10), .acceptPause = std::chrono::milliseconds(200)});
  std::vector<RawClient> waiting;
  for (int i = 0; i < 20; ++i) {
    waiting.emplace_back(instance->SocketPath());
    ASSERT_GE(waiting.back().fd(), 0);
  }
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  const int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(spare, 0);
  // No descriptor number below the limit stays free.
  int highest = 0;
  for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
    highest = std::max(highest, entry.toInt());
  }
  rlimit tight = before;
  tight.rlim_cur = static_cast<rlim_t>(highest) + 1;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> fillers;
  for (int fd; (fd = dup(spare)) >= 0;) fillers.push_back(fd);
  auto release = [&] {
    for (const int fd : fillers) close(fd);
    fillers.clear();
    setrlimit(RLIMIT_NOFILE, &before);
  };

  const bool paused = WaitFor([&] { return instance->AcceptsPaused(); }, 30000);
  const std::size_t takenMeanwhile = instance->ClientCount();
  const std::uint64_t calls = instance->AcceptCalls();
  Spin(1000);
  const std::uint64_t callsWhileOut = instance->AcceptCalls() - calls;
  release();
  close(spare);
  ASSERT_TRUE(paused) << "accepting never rested";
  EXPECT_EQ(takenMeanwhile, 0u);
  // About one try per pause; a notifier left armed would try on every turn of the event loop.
  EXPECT_LE(callsWhileOut, 15u);

  EXPECT_TRUE(WaitFor([&] { return instance->ClientCount() == waiting.size(); }, 30000)) << instance->ClientCount();
  EXPECT_FALSE(instance->AcceptsPaused());
  EXPECT_EQ(Ask(*instance, "hello"), "ok:hello");
}

TEST_F(InstanceLimitsTest, AClientThatSendsNothingOrHalfALineIsDroppedOneWaitingForItsAnswerIsKept) {
  const auto instance = Serve({.idle = std::chrono::milliseconds(300), .progress = std::chrono::milliseconds(50)});
  RawClient silent(instance->SocketPath());
  RawClient half(instance->SocketPath());
  RawClient waiting(instance->SocketPath());
  ASSERT_TRUE(silent.fd() >= 0 && half.fd() >= 0 && waiting.fd() >= 0);
  half.Send("resto");
  waiting.Send("hold\n");
  ASSERT_TRUE(WaitFor([&] { return silent.Closed() && half.Closed(); }, 30000));
  EXPECT_EQ(silent.Heard(), "");
  EXPECT_EQ(half.Heard(), "");

  // Progress lines, well past the idle time, and then the answer.
  const std::string progress = std::string(kInstanceProgressLine) + "\n";
  auto progressLines = [&] {
    const std::string& heard = waiting.Heard();
    std::size_t count = 0;
    for (std::size_t at = 0; (at = heard.find(progress, at)) != std::string::npos; at += progress.size()) ++count;
    return count;
  };
  ASSERT_TRUE(WaitFor([&] { return progressLines() >= 12; }, 30000)) << waiting.Heard();
  EXPECT_FALSE(waiting.Closed());
  ASSERT_EQ(held_.size(), 1u);
  held_[0]("done");
  ASSERT_TRUE(WaitFor([&] { return waiting.Closed(); }, 30000));
  std::string rest = waiting.Heard();
  while (rest.starts_with(progress)) rest.erase(0, progress.size());
  EXPECT_EQ(rest, "done\n");
  EXPECT_EQ(instance->ClientCount(), 0u);
}

// An asker waits as long as the window reports progress, however long that is, and gives up on a window
// that stays silent.
TEST_F(InstanceLimitsTest, AnAskerWaitsWhileTheWindowReportsProgressAndGivesUpOnSilence) {
  const auto talking = Serve({.progress = std::chrono::milliseconds(100)});
  auto asked = std::async(std::launch::async, [path = QFile::encodeName(talking->SocketPath()).toStdString()] {
    return ExchangeInstanceLine(path, "hold", 1500, 1500);
  });
  ASSERT_TRUE(WaitFor([&] { return held_.size() == 1; }, 30000));
  Spin(4500);  // three times the silence an asker takes
  held_[0]("done");
  ASSERT_TRUE(WaitFor([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
  EXPECT_EQ(asked.get(), "done");

  held_.clear();
  const auto silent = Serve({.progress = std::chrono::hours(1)}, QStringLiteral("silent"));
  InstanceExchangeFailure failure = InstanceExchangeFailure::kNone;
  EXPECT_EQ(Ask(*silent, "hold", 500, &failure), std::nullopt);
  EXPECT_EQ(failure, InstanceExchangeFailure::kTimedOut);
}

// A window whose queue of connections is full (stopped, or taking none) makes the asker give up after its
// connect time rather than block in connect().
TEST_F(InstanceLimitsTest, AFullQueueOfConnectionsEndsTheAskersWaitInTime) {
  const QString folder = root_.path() + QStringLiteral("/full");
  ASSERT_EQ(mkdir(QFile::encodeName(folder).constData(), 0700), 0);
  const std::string path = QFile::encodeName(folder + QStringLiteral("/instance.socket")).toStdString();
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 0), 0);  // never accepts
  std::vector<RawClient> queued;
  while (true) {
    RawClient client(QFile::decodeName(QByteArray::fromStdString(path)));
    if (client.fd() < 0) break;
    queued.push_back(std::move(client));
    ASSERT_LT(queued.size(), 100u);
  }
  InstanceExchangeFailure failure = InstanceExchangeFailure::kNone;
  auto asked = std::async(std::launch::async, [&] { return ExchangeInstanceLine(path, "restore", 300, 300, &failure); });
  const bool ended = WaitFor([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
  close(listener);  // frees an asker stuck in connect()
  ASSERT_TRUE(ended) << "the asker blocked in connect()";
  EXPECT_EQ(asked.get(), std::nullopt);
  EXPECT_EQ(failure, InstanceExchangeFailure::kTimedOut);
}

// The real programs with an environment of the test's making: a config, home, runtime and temporary
// folder of their own.
class ProgramInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowApp();
    ASSERT_TRUE(root_.isValid());
    for (const char* folder : {"config", "home", "runtime", "tmp"}) {
      ASSERT_TRUE(QDir(root_.path()).mkdir(QString::fromLatin1(folder)));
      chmod(QFile::encodeName(Path(folder)).constData(), 0700);
    }
  }
  void TearDown() override {
    for (auto& process : processes_) {
      // An ended process has id 0, which would signal this whole process group.
      if (process->processId() > 0) kill(static_cast<pid_t>(process->processId()), SIGCONT);
      process->kill();
      process->waitForFinished(10000);
    }
  }

  QString Path(const QString& name) const { return root_.path() + QLatin1Char('/') + name; }
  QString Path(const char* name) const { return Path(QString::fromLatin1(name)); }
  // The temporary folder's pelrin folder: where the instance goes without a usable runtime folder.
  QString Fallback() const { return Path("tmp") + QStringLiteral("/pelrin-") + QString::number(getuid()); }

  // Starts pelrin (no arguments) or pelrinctl with XDG_RUNTIME_DIR set to `runtime`, or unset when empty.
  QProcess* Start(const QString& program, const QStringList& arguments, const QString& runtime) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty()) environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
    environment.insert(QStringLiteral("HOME"), Path("home"));
    environment.insert(QStringLiteral("TMPDIR"), Path("tmp"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    const bool window = program == QStringLiteral("pelrin");
    process->start(QStringLiteral(PELRIN_BIN_DIR "/") + program,
                   window ? QStringList{QStringLiteral("--simulate"), QStringLiteral("wired")} : arguments);
    processes_.push_back(std::move(process));
    return processes_.back().get();
  }
  static bool Ended(QProcess* process) { return process->state() == QProcess::NotRunning; }

  // Whether a process holds the lock at `lockPath`.
  static bool LockHeld(const QString& lockPath) {
    const int fd = open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
  }

  // Starts the window and waits until it takes requests: a second start brings it forward and ends with 0.
  QProcess* StartServingWindow(const QString& runtime, const QString& lockPath) {
    QProcess* window = Start(QStringLiteral("pelrin"), {}, runtime);
    EXPECT_TRUE(WaitFor([&] { return LockHeld(lockPath) || Ended(window); }, 60000)) << "the window never took " << lockPath.toStdString();
    if (Ended(window)) {
      ADD_FAILURE() << "the window ended: " << window->readAllStandardError().toStdString();
      return window;
    }
    QProcess* second = Start(QStringLiteral("pelrin"), {}, runtime);
    EXPECT_TRUE(WaitFor([&] { return Ended(second); }, 60000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    return window;
  }

  QTemporaryDir root_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

// A window stopped (SIGSTOP) while it runs: every pelrinctl and second start that waits for it ends on its
// own with a status other than 0 and says so, and none writes the settings behind the window.
TEST_F(ProgramInstanceTest, AStoppedWindowTurnsEveryWaitingAskerAwayWithinItsTime) {
  QProcess* window = StartServingWindow(Path("runtime"), Path("runtime") + QStringLiteral("/pelrin/instance.lock"));
  ASSERT_FALSE(Ended(window));
  const QString settings = Path("config") + QStringLiteral("/KorvexData20240419A/config/config.ini");
  const auto before = ReadFileBytes(settings.toStdString());
  ASSERT_TRUE(before.has_value());
  ASSERT_GT(window->processId(), 0);
  ASSERT_EQ(kill(static_cast<pid_t>(window->processId()), SIGSTOP), 0);
  auto state = [&] {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(window->processId()));
    return stat.open(QIODevice::ReadOnly) ? stat.readAll().split(')').value(1).trimmed().left(1) : QByteArray("?");
  };
  ASSERT_TRUE(WaitFor([&] { return state() == "T"; }, 60000)) << "the window did not stop: " << state().toStdString();

  std::vector<QProcess*> askers;
  for (int i = 0; i < 14; ++i) {
    askers.push_back(Start(QStringLiteral("pelrinctl"), {QStringLiteral("profile"), QStringLiteral("select"), QString::number(i % 2)},
                           Path("runtime")));
  }
  for (int i = 0; i < 2; ++i) askers.push_back(Start(QStringLiteral("pelrin"), {}, Path("runtime")));
  // Each gives up after ten silent seconds; a minute is room for a loaded machine.
  ASSERT_TRUE(WaitFor([&] { return std::all_of(askers.begin(), askers.end(), Ended); }, 60000));
  ASSERT_FALSE(Ended(window)) << window->readAllStandardError().toStdString();
  EXPECT_EQ(state(), "T");
  for (QProcess* asker : askers) {
    const std::string err = asker->readAllStandardError().toStdString();
    EXPECT_EQ(asker->exitStatus(), QProcess::NormalExit) << err;
    EXPECT_NE(asker->exitCode(), 0) << err;
    EXPECT_NE(err.find("did not answer"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  EXPECT_EQ(ReadFileBytes(settings.toStdString()), before) << "a pelrinctl wrote the settings behind the window";

  // Running again, the window takes its queue in order and carries out none of the requests whose askers
  // gave up: they were told the outcome is not known, and nothing changed.
  ASSERT_EQ(kill(static_cast<pid_t>(window->processId()), SIGCONT), 0);
  QProcess* again = Start(QStringLiteral("pelrin"), {}, Path("runtime"));
  ASSERT_TRUE(WaitFor([&] { return Ended(again); }, 60000));
  EXPECT_EQ(again->exitCode(), 0) << again->readAllStandardError().toStdString();
  EXPECT_EQ(ReadFileBytes(settings.toStdString()), before) << "the window carried out a request nobody waited for";
}

// The real window under a thousand connections that send nothing, with the usual descriptor limit and a
// small one: it keeps a bounded number of them, and descriptors for its own work, and carries out a real
// command meanwhile.
TEST_F(ProgramInstanceTest, AThousandIdleConnectionsLeaveTheWindowAnsweringWithFewDescriptors) {
  for (const rlim_t windowLimit : {rlim_t{4096}, rlim_t{40}}) {
    SCOPED_TRACE("descriptor limit " + std::to_string(windowLimit));
    // The window inherits the limit; this process then needs room for its thousand connections.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = std::min(windowLimit, limit.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    QProcess* window = Start(QStringLiteral("pelrin"), {}, Path("runtime"));
    ASSERT_TRUE(window->waitForStarted(60000));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    RaiseDescriptorLimit(4096);
    ASSERT_TRUE(WaitFor([&] { return Ended(window) || LockHeld(Path("runtime") + QStringLiteral("/pelrin/instance.lock")); }, 60000));
    ASSERT_FALSE(Ended(window)) << window->readAllStandardError().toStdString();
    QProcess* second = Start(QStringLiteral("pelrin"), {}, Path("runtime"));
    ASSERT_TRUE(WaitFor([&] { return Ended(second); }, 60000));
    ASSERT_EQ(second->exitCode(), 0) << "the window takes requests: " << second->readAllStandardError().toStdString();

    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(window->processId());
    auto open = [&] { return QDir(descriptors).entryList(QDir::Files | QDir::System).size(); };
    const qsizetype before = open();
    std::vector<RawClient> idle;
    for (int full = 0; idle.size() < 1000;) {
      RawClient client(Path("runtime") + QStringLiteral("/pelrin/instance.socket"));
      if (client.fd() >= 0) {
        idle.push_back(std::move(client));
      } else {
        ASSERT_LT(++full, 100000) << "the window never took the waiting connections";
        QTest::qSleep(1);
      }
    }
    QProcess* ctl = Start(QStringLiteral("pelrinctl"), {QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("1")},
                          Path("runtime"));
    // The most descriptors the window held at any look, while it worked through the connections.
    qsizetype most = before;
    auto look = [&] { most = std::max(most, open()); };
    ASSERT_TRUE(WaitFor([&] { look(); return Ended(ctl); }, 60000));
    EXPECT_EQ(ctl->exitCode(), 0) << ctl->readAllStandardError().toStdString();
    // Every connection past the window's limit was told so and closed.
    auto refused = [&] {
      look();
      return std::count_if(idle.begin(), idle.end(), [](RawClient& client) { return client.Closed(); });
    };
    EXPECT_TRUE(WaitFor([&] { return refused() >= 1000 - 32; }, 60000)) << refused() << " refused";
    // 32 connections, a newcomer taken before the oldest makes room, and the files of the command's save.
    EXPECT_LE(most - before, 40) << "descriptors of the window: " << before << " before, at most " << most;
    EXPECT_LT(most, static_cast<qsizetype>(windowLimit));
    EXPECT_FALSE(Ended(window)) << window->readAllStandardError().toStdString();
    window->terminate();
    ASSERT_TRUE(WaitFor([&] { return Ended(window); }, 60000));
  }
}

// Whatever the runtime folder, one window runs and takes pelrinctl's requests; a folder that cannot be
// made private keeps the window from starting, with one line.
// A cron job, an ssh login or a script may see another XDG_RUNTIME_DIR than the desktop session: the config
// folder still has one window, and pelrinctl and a second start reach it rather than run beside it.
TEST_F(ProgramInstanceTest, AnotherRuntimeFolderReachesTheWindowThatKeepsTheConfigFolder) {
  QProcess* window = StartServingWindow(Path("runtime"), Path("runtime") + QStringLiteral("/pelrin/instance.lock"));
  ASSERT_FALSE(Ended(window));
  const QString elsewhere = Path("runtime-elsewhere");
  ASSERT_EQ(mkdir(QFile::encodeName(elsewhere).constData(), 0700), 0);

  QProcess* second = Start(QStringLiteral("pelrin"), {}, elsewhere);
  ASSERT_TRUE(WaitFor([&] { return Ended(second); }, 60000)) << "a second window runs over the same files";
  EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();

  QProcess* ctl = Start(QStringLiteral("pelrinctl"), {QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("2")},
                        elsewhere);
  ASSERT_TRUE(WaitFor([&] { return Ended(ctl); }, 60000));
  EXPECT_EQ(ctl->exitCode(), 0) << ctl->readAllStandardError().toStdString();
  // The window ends and saves what it holds: run alone, the select would be undone now.
  window->terminate();
  ASSERT_TRUE(WaitFor([&] { return Ended(window); }, 60000));
  const LanguageTable language;
  SettingsModel reread = MakeSettingsModel(std::filesystem::path(Path("config").toStdString()) / kDataFolderName, language);
  ASSERT_TRUE(LoadSettingsAndProfiles(reread).settingsFileValid);
  EXPECT_EQ(reread.CurrentProfileSlot(), 2);

  // With the window gone, pelrinctl runs alone from either folder.
  QProcess* alone = Start(QStringLiteral("pelrinctl"), {QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("0")},
                          elsewhere);
  ASSERT_TRUE(WaitFor([&] { return Ended(alone); }, 60000));
  EXPECT_EQ(alone->exitCode(), 0) << alone->readAllStandardError().toStdString();
}

TEST_F(ProgramInstanceTest, EveryRuntimeFolderLeadsToOneWindowOrARefusalToStart) {
  const bool root = getuid() == 0;
  // A runtime folder whose path leaves no room for the socket's name in a socket address.
  QString deep = Path("runtime");
  while (deep.size() < 120) {
    deep += QStringLiteral("/a-long-folder-name");
    ASSERT_EQ(mkdir(QFile::encodeName(deep).constData(), 0700), 0);
  }
  const QString file = Path("a-file");
  QFile(file).open(QIODevice::WriteOnly);
  const QString open = Path("open");
  ASSERT_EQ(mkdir(QFile::encodeName(open).constData(), 0755), 0);
  chmod(QFile::encodeName(open).constData(), 0755);
  const QString others = Path("others");
  ASSERT_EQ(mkdir(QFile::encodeName(others).constData(), 0700), 0);
  if (root) {
    ASSERT_EQ(chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
  }

  struct Case {
    const char* what;
    QString runtime;  // empty: unset
    QString lockFolder;
    QString socket;
  };
  const QString fallbackSocket = Fallback() + QStringLiteral("/instance.socket");
  const std::string deepFolder = QFile::encodeName(deep + QStringLiteral("/pelrin")).toStdString();
  const QString hashedSocket = QFile::decodeName(QByteArray::fromStdString(
      Fallback().toStdString() + InstanceSocketPath(deepFolder).substr(InstanceSocketPath(deepFolder).rfind('/'))));
  const Case cases[] = {
      {"unset", {}, Fallback(), fallbackSocket},
      {"a file", file, Fallback(), fallbackSocket},
      {"open to others", open, Fallback(), fallbackSocket},
      {root ? "another user's" : "root's", root ? others : QStringLiteral("/"), Fallback(), fallbackSocket},
      {"too long for a socket address", deep, deep + QStringLiteral("/pelrin"), hashedSocket},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    QProcess* window = StartServingWindow(row.runtime, row.lockFolder + QStringLiteral("/instance.lock"));
    ASSERT_FALSE(Ended(window));
    EXPECT_TRUE(QFileInfo(row.socket).exists()) << row.socket.toStdString();
    struct stat fallback {};
    ASSERT_EQ(lstat(QFile::encodeName(Fallback()).constData(), &fallback), 0);
    EXPECT_TRUE(S_ISDIR(fallback.st_mode));
    EXPECT_EQ(fallback.st_mode & 0777, 0700u);
    EXPECT_EQ(fallback.st_uid, getuid());
    // pelrinctl finds the window: alone it would refuse, since the window holds the lock.
    QProcess* ctl = Start(QStringLiteral("pelrinctl"), {QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("0")},
                          row.runtime);
    ASSERT_TRUE(WaitFor([&] { return Ended(ctl); }, 60000));
    EXPECT_EQ(ctl->exitCode(), 0) << ctl->readAllStandardError().toStdString();
    window->terminate();
    ASSERT_TRUE(WaitFor([&] { return Ended(window); }, 60000));
    EXPECT_FALSE(LockHeld(row.lockFolder + QStringLiteral("/instance.lock")));
  }

  // Anyone may create names in the temporary folder: when something else has the name of the user's pelrin
  // folder there, the instance goes to the cache folder in the home folder, where nobody else can create
  // anything, and pelrinctl finds it there too.
  QDir(Fallback()).removeRecursively();
  QFile(Fallback()).open(QIODevice::WriteOnly);
  QString somewhereElse = Path("elsewhere");
  ASSERT_EQ(mkdir(QFile::encodeName(somewhereElse).constData(), 0700), 0);
  const QString cached = Path("home") + QStringLiteral("/.cache/pelrin");
  const std::vector<std::pair<const char*, std::function<void()>>> taken = {
      {"a file", [] {}},
      {"a symbolic link to a private folder", [&] {
         QFile::remove(Fallback());
         ASSERT_EQ(symlink(QFile::encodeName(somewhereElse).constData(), QFile::encodeName(Fallback()).constData()), 0);
       }},
      {"another user's folder", [&] {
         QFile::remove(Fallback());
         ASSERT_EQ(mkdir(QFile::encodeName(Fallback()).constData(), 0700), 0);
         if (root) {
           ASSERT_EQ(chown(QFile::encodeName(Fallback()).constData(), 65534, 65534), 0);
         }
       }},
  };
  for (const auto& [what, make] : taken) {
    SCOPED_TRACE(what);
    make();
    if (!root && std::string(what) == "another user's folder") continue;  // needs root to give the folder away
    QProcess* window = StartServingWindow({}, cached + QStringLiteral("/instance.lock"));
    ASSERT_FALSE(Ended(window));
    QProcess* ctl = Start(QStringLiteral("pelrinctl"), {QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("0")},
                          {});
    ASSERT_TRUE(WaitFor([&] { return Ended(ctl); }, 60000));
    EXPECT_EQ(ctl->exitCode(), 0) << ctl->readAllStandardError().toStdString();
    window->terminate();
    ASSERT_TRUE(WaitFor([&] { return Ended(window); }, 60000));
    EXPECT_FALSE(QFileInfo::exists(somewhereElse + QStringLiteral("/instance.lock"))) << "written through the link";
  }

  // A cache folder whose pelrin folder is no private folder of the user's own stops the start, with one line.
  QDir(cached).removeRecursively();
  QFile(cached).open(QIODevice::WriteOnly);
  QProcess* refused = Start(QStringLiteral("pelrin"), {}, {});
  ASSERT_TRUE(WaitFor([&] { return Ended(refused); }, 60000));
  const std::string err = refused->readAllStandardError().toStdString();
  EXPECT_EQ(refused->exitCode(), 1) << err;
  EXPECT_NE(err.find("cannot use the instance folder"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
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
