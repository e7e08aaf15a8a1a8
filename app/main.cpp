// pelrin: the window that configures the mouse.
#include <QApplication>
#include <QFontDatabase>
#include <QCommandLineParser>
#include <QScreen>
#include <QTextStream>
#include <cstdlib>
#include <optional>
#include <thread>

#include "app/pelrin_dlg.h"
#include "app/platform.h"
#include "app/remote_commands.h"
#include "app/shown_probe.h"
#include "app/single_instance.h"
#include "app/session/session_driver.h"
#include "device/session/program_session.h"
#include "pelrin/version.h"
#include "settings/app_folder.h"
#include "settings/startup.h"
#include "skins/font_setup.h"
#include "ui/skin.h"
#include "ui/ui_scale.h"

namespace {

// How long a second start waits for the running window to answer.
constexpr int kRestoreWaitMs = 800;

int Fail(const QString& message) {
  QTextStream(stderr) << "pelrin: " << message << '\n';
  return 1;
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

  pelrin::ProgramSessionOptions options;
  {
    // The command line is read before any window system is needed, so --help and --version work anywhere.
    QCoreApplication commandLine(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelrin"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(pelrin::kVersion));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures the Korvex gaming mouse."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Use a built-in simulated mouse: wired, receiver or both."),
                                      QStringLiteral("wired|receiver|both"));
    const QCommandLineOption simulateLog(QStringLiteral("simulate-log"),
                                         QStringLiteral("Append every feature report the simulated mouse gets to FILE."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption pressEvery(QStringLiteral("press-every"),
                                        QStringLiteral("Press the simulated mouse's DPI button every SECONDS."),
                                        QStringLiteral("SECONDS"));
    parser.addOptions({simulate, simulateLog, pressEvery});
    parser.process(commandLine);
    options.simulate = parser.value(simulate).toStdString();
    options.simulateLog = parser.value(simulateLog).toStdString();
    if (parser.isSet(pressEvery)) {
      bool ok = false;
      options.pressEverySeconds = parser.value(pressEvery).toInt(&ok);
      if (!ok || options.pressEverySeconds < 0) return Fail(QStringLiteral("--press-every takes a number of seconds"));
    }
  }
  if (!appFolder) {
    QTextStream(stderr) << QString::fromStdString(pelrin::MissingAppFolderMessage("pelrin")) << '\n';
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    return Fail(QStringLiteral("no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"));
  }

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

  // A second start brings the running window forward and ends before it reads or writes any file.
  pelrin::app::SingleInstance instance(pelrin::app::DefaultInstanceFolder());
  if (instance.Claim() == pelrin::app::SingleInstance::Role::kSecond) {
    instance.Send(pelrin::app::kRestoreRequest, kRestoreWaitMs);
    return 0;
  }

  // The scale comes from the screen's work area before anything is laid out.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    context.ui.SetScale(pelrin::ChooseUiScale(area.width(), area.height()));
    context.ui.SetDpiRatio(static_cast<float>(screen->logicalDotsPerInchX() / 96.0));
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
  events.lastDeviceRemoved = [&window] {
    if (window != nullptr) window->OnLastDeviceRemoved();
  };

  std::optional<pelrin::ProgramSession> session;
  try {
    session.emplace(options, std::move(events));
  } catch (const std::exception& error) {
    return Fail(QString::fromUtf8(error.what()));
  }
  context.ui.font = pelrin::ChooseUiFont(session->language().Entry(0), context.ui.scale);

  pelrin::SessionDriver driver(session->session());
  pelrin::app::CPelrinDlg dialog(context, *session, driver);
  window = &dialog;
  instance.onRequest = [&dialog, &session](const QByteArray& request) {
    return pelrin::app::AnswerInstanceRequest(dialog, *session, request);
  };
  pelrin::app::ExitWhenShownIfAsked(dialog);
  dialog.DoModal();
  dialog.Shutdown();
  window = nullptr;
  return 0;
}
