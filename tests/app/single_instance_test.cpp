// One window per user: a second start of the real program restores the running window and ends; a lock
// left by a killed program is taken over.
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/stat.h>

#include "app/remote_commands.h"
#include "app/profile_page.h"
#include "app/single_instance.h"
#include "settings/profile_defaults.h"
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
  QTemporaryDir runtime_;
};

TEST_F(SingleInstanceTest, ASecondStartRestoresTheHiddenWindowAndEndsAtOnceTouchingNoFile) {
  ASSERT_TRUE(runtime_.isValid());
  SingleInstance first(runtime_.path() + QStringLiteral("/pelrin"));
  ASSERT_EQ(first.Claim(), SingleInstance::Role::kFirst);
  int requests = 0;
  first.onRequest = [&](const QByteArray& request) -> QByteArray {
    ++requests;
    if (request == kRestoreRequest) window_->ShowWindowNormally();
    return "ok";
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
  first.onRequest = [&](const QByteArray& request) { return AnswerInstanceRequest(*window_, *session_, request); };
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
  SettingsModel reread = MakeSettingsModel(model.dataFolder);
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
  ProfileRecord expected = DefaultProfileRecord(2, model.sensorCode);
  expected.SetValue(kProfileName, u"Kept");
  EXPECT_EQ(model.profiles[2], expected);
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

}  // namespace
}  // namespace pelrin::test
