// The program's endings as users meet them: the real pelrin on the simulated mouse, ended by a signal or
// by losing its display while a profile switch is on its way to the mouse. Whatever the moment, the mouse
// (its firmware model fed with every frame the program sent) and the files must agree afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/frame.h"
#include "device/full_profile.h"
#include "device/session/program_session.h"
#include "tests/support/open_session.h"
#include "device/sim/simulated_mouse.h"
#include "settings/profile_defaults.h"

namespace pelrin::test {
namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "app_ending_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

template <class Predicate>
bool WaitFor(Predicate done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  return true;
}

std::vector<Report> ReadLog(const std::filesystem::path& path) {
  std::vector<Report> frames;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream bytes(line);
    Report report{};
    std::size_t n = 0;
    for (std::string hex; bytes >> hex && n < report.size();) {
      report[n++] = static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16));
    }
    if (n == report.size()) frames.push_back(report);
  }
  return frames;
}

// A private X server that the test can take away from the program.
class OwnXServer {
 public:
  OwnXServer() {
    ready_ = std::filesystem::path(dir_.path().toStdString()) / "display";
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd needs a descriptor: the shell gives it one that is the file.
    process_.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>'%1'")
                                              .arg(QString::fromStdString(ready_.string()))});
  }
  ~OwnXServer() { Kill(); }
  // ":N" once the server takes connections.
  std::optional<QString> Display() {
    if (!WaitFor([&] { return std::filesystem::exists(ready_) && std::filesystem::file_size(ready_) > 0; }, 30000)) {
      return std::nullopt;
    }
    std::ifstream in(ready_);
    std::string number;
    in >> number;
    return QStringLiteral(":") + QString::fromStdString(number);
  }
  void Kill() {
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(5000);
  }

 private:
  QTemporaryDir dir_;
  std::filesystem::path ready_;
  QProcess process_;
};

class EndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(home_.isValid() && runtime_.isValid());
    log_ = std::filesystem::path(home_.path().toStdString()) / "frames.txt";
    // Profile 2 (slot 1) differs from the current one in every group a switch writes.
    const std::unique_ptr<ProgramSession> prepareOwned = OpenSessionForTest(Options());
    ProgramSession& prepare = *prepareOwned;
    SettingsModel& model = prepare.model();
    model.appSettings.SetProfileShowCount(2);
    ProfileRecord& other = model.profiles[1];
    other.PollingRateValue = {0, 0, 0};
    other.PollingRateName = u"125HZ";
    other.SetValue(kLiftDetectionHeight, u"1");
    SetPowerDownTime(other, 4);
    SetMotionWakeup(other, 0);
    SetMoveLightingOnOffMode(other, 1);
    other.DPIOffOnFlagValue = 0x07;
    other.XYSetting[0] = 3;
    other.keyAssignments[2].value = {0x01, 0x04, 0x00};
    ASSERT_TRUE(prepare.SaveAll());
  }

  ProgramSessionOptions Options() const {
    ProgramSessionOptions options;
    options.simulate = "wired";
    options.configRoot = std::filesystem::path(home_.path().toStdString());
    return options;
  }

  QProcessEnvironment Environment(const QString& display) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path());
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
  }

  // Starts the window on `display` and waits until it answers on its instance socket.
  void StartWindow(const QString& display) {
    window_.setProcessEnvironment(Environment(display));
    window_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window_.start(QStringLiteral(PELRIN_BIN_DIR "/pelrin"),
                  {QStringLiteral("--simulate"), QStringLiteral("wired"), QStringLiteral("--simulate-log"),
                   QString::fromStdString(log_.string())});
    ASSERT_TRUE(window_.waitForStarted(10000));
    // Selecting the profile that is current already changes nothing and is answered by the window only.
    ASSERT_TRUE(WaitFor([&] {
      QProcess probe;
      probe.setProcessEnvironment(Environment(display));
      probe.start(QStringLiteral(PELRIN_BIN_DIR "/pelrinctl"), {QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("0")});
      probe.waitForFinished(10000);
      return probe.exitCode() == 0 && std::filesystem::exists(std::filesystem::path(runtime_.path().toStdString()) / "pelrin" / "instance.socket");
    }, 20000)) << "the window did not come up";
  }

  // Asks the window for profile 2 and returns once the first frame of that switch reached the mouse.
  void SwitchAndWaitForTheFirstFrame(const QString& display) {
    switch_.setProcessEnvironment(Environment(display));
    switch_.start(QStringLiteral(PELRIN_BIN_DIR "/pelrinctl"), {QStringLiteral("profile"), QStringLiteral("select"), QStringLiteral("1")});
    // The status request at the start is logged too: wait for a frame that configures.
    auto switching = [&] {
      for (const Report& frame : ReadLog(log_)) {
        if (frame[kCommandByte] != static_cast<std::uint8_t>(Command::kGetStatus)) return true;
      }
      return false;
    };
    ASSERT_TRUE(WaitFor(switching, 10000)) << "no frame of the switch reached the mouse";
  }

  // After the program ended: the mouse holds what the files say is the current profile, frame for frame.
  void ExpectMouseAndFilesAgree() {
    const std::unique_ptr<ProgramSession> rereadOwned = OpenSessionForTest(Options());
    ProgramSession& reread = *rereadOwned;
    SettingsModel& model = reread.model();
    EXPECT_EQ(model.CurrentProfileSlot(), 1) << "the switch reached the settings file";
    ProfileRecord record = model.CurrentRecord();
    SequenceCounter sequence;
    const FullProfileFrames expected =
        BuildFullProfileFrames(record, reread.table(), reread.library(), reread.language(), sequence);
    SteadyClock clock;
    SimulatedMouse wanted(clock), mouse(clock);
    for (const Report& frame : expected.frames) wanted.ReceiveFeature(DeviceKind::kWired, frame);
    for (const Report& frame : ReadLog(log_)) mouse.ReceiveFeature(DeviceKind::kWired, frame);
    const SimulatedMouseState& want = wanted.state();
    const SimulatedMouseState& got = mouse.state();
    EXPECT_EQ(got.keys, want.keys);
    EXPECT_TRUE(std::equal(got.dpiStages.begin(), got.dpiStages.begin() + 17, want.dpiStages.begin())) << "DPI stages";
    EXPECT_EQ(got.dpiColours, want.dpiColours);
    EXPECT_EQ(got.pollingInterval, want.pollingInterval);
    EXPECT_EQ(got.liftHeight, want.liftHeight);
    EXPECT_EQ(got.debounce, want.debounce);
    EXPECT_EQ(got.powerSaving, want.powerSaving);
    EXPECT_EQ(got.motionWake, want.motionWake);
  }

  QTemporaryDir home_;
  QTemporaryDir runtime_;
  std::filesystem::path log_;
  QProcess window_;
  QProcess switch_;
};

TEST_F(EndingTest, TheSignalsOfALogoutOrAKillFinishTheSwitchUnderWayAndSaveIt) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(log_);
    {
      const std::unique_ptr<ProgramSession> resetOwned = OpenSessionForTest(Options());
      ProgramSession& reset = *resetOwned;
      SelectProfile(reset.model(), 0);
      ASSERT_TRUE(reset.SaveAll());
    }
    // The mouse the window starts with holds profile 1 (the factory state), as the window assumes.
    StartWindow(qEnvironmentVariable("DISPLAY"));
    SwitchAndWaitForTheFirstFrame(qEnvironmentVariable("DISPLAY"));
    ::kill(static_cast<pid_t>(window_.processId()), signal);
    ASSERT_TRUE(window_.waitForFinished(10000)) << "the program did not end";
    EXPECT_EQ(window_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window_.exitCode(), 0);
    switch_.waitForFinished(10000);
    ExpectMouseAndFilesAgree();
  }
}

TEST_F(EndingTest, ALostDisplayFinishesTheSwitchUnderWayAndSavesIt) {
  OwnXServer server;
  const std::optional<QString> display = server.Display();
  ASSERT_TRUE(display.has_value()) << "Xvfb did not start";
  StartWindow(*display);
  SwitchAndWaitForTheFirstFrame(*display);
  server.Kill();
  ASSERT_TRUE(window_.waitForFinished(10000)) << "the program did not end without its display";
  switch_.waitForFinished(10000);
  ExpectMouseAndFilesAgree();
}

}  // namespace
}  // namespace pelrin::test
