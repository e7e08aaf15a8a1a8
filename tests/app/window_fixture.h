// The real main window on the X server of the test run, against the built-in simulated mouse, with a
// private data folder; records every feature report the mouse receives.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "app/program/app_context.h"
#include "app/main_window/main_window.h"
#include "app/session/session_driver.h"
#include "device/frame.h"
#include "device/session/program_session.h"
#include "tests/support/open_session.h"
#include "ui/skin.h"
#include "ui/ui_scale.h"

namespace pelrin::test {

inline QApplication& WindowApp() {
  static int argc = 1;
  static char name[] = "pelrin_window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // The X server with-x-server starts for the test program, else the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Runs the event loop until `done` holds or `ms` passed; returns whether it holds.
template <class Predicate>
bool WaitFor(Predicate done, int ms = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QTest::qSleep(1);
  }
  return true;
}

// Runs the event loop for `ms`.
inline void Spin(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QTest::qSleep(1);
  }
}

struct ReceivedFrame {
  Report report;
  qint64 atMs;
  std::uint8_t command() const { return report[kCommandByte]; }
};

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override { Open("wired"); }
  void TearDown() override { Close(); }

  void Open(const std::string& simulate, float scale = 1.0F) {
    WindowApp();
    ASSERT_TRUE(config_.isValid());
    setenv("XDG_CONFIG_HOME", config_.path().toUtf8().constData(), 1);
    context_.ui.SetAppFolder(QStringLiteral(PELRIN_BIN_DIR));
    context_.ui.SetScale(scale);
    clock_.start();
    ProgramSessionOptions options;
    options.simulate = simulate;
    device::SessionEvents events;
    events.buttonChange = [this](const ButtonChange&) {
      if (window_) window_->OnButtonChange();
    };
    events.status = [this](const BatteryStatus&, const StatusEffects& effects) {
      if (window_) window_->OnStatus(effects.sensorSwitched);
    };
    events.pass = [this](const SyncOutcome& outcome) {
      ++passes_;
      if (window_) window_->OnPass(outcome);
    };
    events.save = [this] {
      ++saves_;
      if (window_) window_->OnSave();
    };
    events.showBattery = [this] {
      ++batteryShows_;
      if (window_) window_->ShowBattery();
    };
    events.sendFailed = [this](const SendReport& report) {
      if (window_) window_->OnSendFailed(report);
    };
    events.lastDeviceRemoved = [this] {
      if (window_) window_->OnLastDeviceRemoved();
    };
    session_ = OpenSessionForTest(options, std::move(events));
    if (auto* firmware = session_->simulated()) {
      firmware->OnReceived([this](DeviceKind, const Report& report) { frames_.push_back({report, clock_.elapsed()}); });
    }
    context_.ui.font = ChooseUiFont(session_->language().Entry(0), context_.ui.scale);
    driver_.emplace(session_->session());
    window_ = std::make_unique<app::CPelrinDlg>(context_, *session_, *driver_);
    window_->ShowModeless();
    ASSERT_TRUE(WaitFor([this] { return window_->isVisible(); }));
    // Discovery, the status query and the discovery pass settle before a test acts; on a busy machine
    // that takes longer than usual, so wait for it rather than for a fixed time.
    ASSERT_TRUE(WaitFor([this] {
      device::LinkSession& link = session_->session();
      return passes_ >= 1 && !link.syncPending() && link.channel().Idle();
    }, 5000)) << "the discovery pass did not settle";
    Spin(50);
    frames_.clear();
    passes_ = 0;
  }

  void Close() {
    if (window_) window_->Shutdown();
    window_.reset();
    driver_.reset();
    session_.reset();
  }

  void Click(unsigned id) {
    const QPoint at = window_->CentreOf(id);
    ASSERT_GE(at.x(), 0) << "no control " << id;
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at);
  }

  // A language entry as the window shows it: from the session's table.
  QString Entry(int n) const { return QString::fromStdU16String(session_->language().Entry(n)); }

  std::vector<ReceivedFrame> FramesOf(Command command) const {
    std::vector<ReceivedFrame> out;
    for (const ReceivedFrame& f : frames_) {
      if (f.command() == static_cast<std::uint8_t>(command)) out.push_back(f);
    }
    return out;
  }

  QTemporaryDir config_;
  QElapsedTimer clock_;
  // The window's context: tests set its hook factory before Open and read its selection and its missing
  // skin files; Open sets its folder, scale and font.
  app::AppContext context_;
  std::unique_ptr<ProgramSession> session_;
  std::optional<SessionDriver> driver_;
  std::unique_ptr<app::CPelrinDlg> window_;
  std::vector<ReceivedFrame> frames_;
  int passes_ = 0;
  int saves_ = 0;
  int batteryShows_ = 0;
};

}  // namespace pelrin::test
