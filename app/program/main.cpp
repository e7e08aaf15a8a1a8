// pelrin: the window that configures the mouse.
#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QTextStream>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "app/program/command_line.h"
#include "app/program/ending_signals.h"
#include "app/main_window/main_window.h"
#include "app/program/platform.h"
#include "app/program/remote_commands.h"
#include "app/program/shown_probe.h"
#include "app/program/single_instance.h"
#include "app/session/session_driver.h"
#include "device/session/program_session.h"
#include "pelrin/version.h"
#include "settings/app_folder.h"
#include "settings/config_lock.h"
#include "settings/startup.h"
#include "settings/window_mark.h"
#include "skins/font_setup.h"
#include "ui/skin.h"
#include "ui/ui_scale.h"

namespace {

// How long a second start waits for the running window to say something: a window at work on a request
// keeps sending progress lines, and one still starting takes its queued requests once it is built, so
// only a stopped or hung window runs into this.
constexpr int kRestoreWaitMs = 10000;

int Fail(const QString& message) {
  QTextStream(stderr) << "pelrin: " << message << '\n';
  return 1;
}

// A second start: asks the window listening at `socket` to come forward; the exit status of this start.
int ComeForward(const pelrin::app::SingleInstance& instance, const QString& socket) {
  using Outcome = pelrin::app::SingleInstance::Outcome;
  Outcome outcome = Outcome::kAnswered;
  const QByteArray answer = instance.Send(pelrin::app::kRestoreRequest, kRestoreWaitMs, &outcome, socket);
  if (outcome == Outcome::kAnswered && answer == "ok") return 0;
  if (outcome == Outcome::kNobodyListens) {
    return Fail(QStringLiteral("a pelrin window runs already but takes no requests at %1; it was not brought forward")
                    .arg(socket));
  }
  if (outcome == Outcome::kTimedOut) {
    return Fail(QStringLiteral("a pelrin window runs already but did not answer (it may be stopped or hung); "
                               "it was not brought forward"));
  }
  return Fail(QStringLiteral("a pelrin window runs already and did not come forward: %1")
                  .arg(QString::fromUtf8(answer).section(QLatin1Char('\t'), -1)));
}

// What must still happen when the program is made to exit from inside the event loop, as Qt does when
// the connection to the display breaks (it calls exit()): the queued frames go out and the files are
// written. Set while the window runs; run by exit() on the thread that called it.
std::function<void()> endingOnExit;
void RunEndingOnExit() {
  if (std::function<void()> ending = std::exchange(endingOnExit, nullptr)) ending();
}

}  // namespace

int main(int argc, char** argv) {
  // skins/ and fonts.conf: beside the program in the build tree, under share/pelrin when installed.
  const std::optional<std::filesystem::path> appFolder = pelrin::FindAppFolder();
  if (appFolder) pelrin::skins::UseBundledFontConfig(*appFolder);
  std::jthread fontConfiguration = pelrin::skins::ReadFontConfigInBackground();
  // The toolkit scales by UiScale itself; Qt must not scale again.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  pelrin::app::ChooseWindowPlatform();

  // The command line is read before any window system is needed, so --help and --version work anywhere.
  const pelrin::app::CommandLine commandLine = pelrin::app::ReadCommandLine(argc, argv);
  if (commandLine.exitCode) return *commandLine.exitCode;
  if (!appFolder) {
    QTextStream(stderr) << QString::fromStdString(pelrin::MissingAppFolderMessage("pelrin")) << '\n';
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    return Fail(QStringLiteral("no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"));
  }

  // A second start brings the running window forward and ends before it reads or writes any file, and
  // before it connects to the display.
  // A start that cannot tell whether a window runs does not run: two windows would undo each other's saves.
  pelrin::app::SingleInstance instance(pelrin::app::DefaultInstanceFolder());
  switch (instance.Claim()) {
    case pelrin::app::SingleInstance::Role::kUnavailable:
      return Fail(QStringLiteral("cannot use the instance folder %1: %2; set XDG_RUNTIME_DIR to a folder of yours "
                                 "that only you can enter")
                      .arg(pelrin::app::DefaultInstanceFolder(), QString::fromStdString(instance.Problem())));
    case pelrin::app::SingleInstance::Role::kSecond:
      return ComeForward(instance, instance.SocketPath());
    case pelrin::app::SingleInstance::Role::kFirst:
      if (!instance.Listening()) {
        QTextStream(stderr) << "pelrin: the window takes no requests (" << QString::fromStdString(instance.Problem())
                            << "); pelrinctl refuses to change the settings while it runs\n";
      }
      break;
  }
  // One window per config folder too: a window started where XDG_RUNTIME_DIR was another keeps it already.
  pelrin::WindowMark mark;
  const std::optional<std::filesystem::path> root =
      commandLine.options.configRoot ? commandLine.options.configRoot : pelrin::UserConfigRoot();
  if (root) {
    const std::filesystem::path config = pelrin::PrepareFolders(*root).config;
    const std::string socket = instance.Listening() ? instance.SocketPath().toStdString() : std::string();
    switch (mark.Take(config, socket)) {
      case pelrin::WindowMark::Outcome::kHeldElsewhere: {
        const std::optional<std::string> other = pelrin::MarkedWindowSocket(config);
        if (other && !other->empty()) return ComeForward(instance, QString::fromStdString(*other));
        return Fail(QStringLiteral("a pelrin window keeps the settings in %1 already but takes no requests; it was not "
                                   "brought forward").arg(QString::fromStdString(config.string())));
      }
      case pelrin::WindowMark::Outcome::kFailed:
        QTextStream(stderr) << "pelrin: " << QString::fromStdString(mark.problem())
                            << "; a second window started elsewhere would not find this one\n";
        break;
      case pelrin::WindowMark::Outcome::kTaken:
        break;
    }
  }

  pelrin::app::CPelrinDlg* window = nullptr;
  pelrin::device::SessionEvents events;
  events.buttonChange = [&window](const pelrin::ButtonChange&) {
    if (window != nullptr) window->OnButtonChange();
  };
  events.status = [&window](const pelrin::BatteryStatus&, const pelrin::StatusEffects& effects) {
    if (window != nullptr) window->OnStatus(effects.sensorSwitched);
  };
  events.pass = [&window](const pelrin::SyncOutcome& outcome) {
    if (window != nullptr) window->OnPass(outcome);
  };
  events.save = [&window] {
    if (window != nullptr) window->OnSave();
  };
  events.showBattery = [&window] {
    if (window != nullptr) window->ShowBattery();
  };
  events.sendFailed = [&window](const pelrin::SendReport& report) {
    if (window != nullptr) window->OnSendFailed(report);
  };
  events.lastDeviceRemoved = [&window] {
    if (window != nullptr) window->OnLastDeviceRemoved();
  };

  QApplication application(argc, argv);
  // Qt's list of installed fonts, which the first text needs, is made meanwhile too (Qt's font database
  // may be used from any thread): after the font configuration, which it reads.
  std::jthread fontList([configuration = std::move(fontConfiguration)]() mutable {
    if (configuration.joinable()) configuration.join();
    (void)QFontDatabase::families();
  });
  QApplication::setApplicationName(QStringLiteral("pelrin"));
  QApplication::setApplicationVersion(QString::fromLatin1(pelrin::kVersion));
  QApplication::setQuitOnLastWindowClosed(false);
  QGuiApplication::setDesktopFileName(QString::fromLatin1(pelrin::kAppId));
  // The program's context: the window and every window it opens draw with its UiContext.
  pelrin::app::AppContext context;
  context.ui.SetAppFolder(QString::fromStdString(appFolder->string()));

  // The scale comes from the screen's work area before anything is laid out.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    context.ui.SetScale(pelrin::ChooseUiScale(area.width(), area.height()));
    context.ui.SetDpiRatio(static_cast<float>(screen->logicalDotsPerInchX() / 96.0));
  }

  pelrin::Result<std::unique_ptr<pelrin::ProgramSession>> opened =
      pelrin::ProgramSession::Open(commandLine.options, std::move(events));
  if (!opened) return Fail(QString::fromUtf8(opened.status().error));
  const std::unique_ptr<pelrin::ProgramSession> session = std::move(*opened);
  context.ui.font = pelrin::ChooseUiFont(session->language().Entry(0), context.ui.scale);

  pelrin::SessionDriver driver(session->session());
  pelrin::app::CPelrinDlg dialog(context, *session, driver);
  window = &dialog;
  instance.onRequest = [&dialog, &session](const QByteArray& request, pelrin::app::SingleInstance::Reply reply) {
    pelrin::app::AnswerInstanceRequest(dialog, *session, request, reply);
  };
  instance.Serve();
  // A logout, kill or Ctrl+C ends the program as the tray's Exit does; so does the desktop session asking
  // its programs to save before it ends.
  pelrin::app::EndingSignals endingSignals([&dialog] { dialog.ExitProgram(); });
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &dialog, [&dialog] { dialog.SaveNow(); });
  endingOnExit = [&window, &session, &dialog] {
    // No window is touched any more (the display is gone): the session finishes its frames and the
    // files are written, after the save under way on the file worker, a failure said on stderr.
    window = nullptr;
    session->session().Flush();
    static_cast<void>(dialog.Files().WaitIdle(2 * pelrin::kConfigLockWait, false));
    if (const pelrin::Status saved = session->SaveAll(); !saved) {
      QTextStream(stderr) << "pelrin: " << QString::fromStdString(saved.Message()) << '\n';
    }
  };
  std::atexit(RunEndingOnExit);
  pelrin::app::ExitWhenShownIfAsked(dialog);
  dialog.DoModal();
  endingOnExit = nullptr;
  dialog.Shutdown();
  instance.StopServing();  // its notifiers go with the application object; the lock stays to the end
  window = nullptr;
  return 0;
}
