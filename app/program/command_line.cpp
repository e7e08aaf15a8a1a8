// The window program's command line.
#include "app/program/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include "pelrin/version.h"

namespace pelrin::app {

// The arguments are turned into QStrings with the local 8-bit encoding, and parse() is used so
// that a normal run needs no application object.
CommandLine ReadCommandLine(int argc, char** argv) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Configures the Korvex gaming mouse."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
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

  QStringList arguments;
  arguments.reserve(argc);
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  CommandLine read;
  const bool parsed = parser.parse(arguments);
  // Any parse error, or a request for help, help-all or version, builds a temporary
  // QCoreApplication only so that process() can print Qt's text and end the program.
  if (!parsed || parser.isSet(help) || parser.isSet(version) || parser.isSet(QStringLiteral("help-all"))) {
    // Qt's own wording for help, version and errors; process() prints and ends the program.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelrin"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    parser.process(application);
    read.exitCode = 0;
    return read;
  }
  // parser.value() gives an empty string for an option not given, so an unset --simulate reads as
  // "".
  read.options.simulate = parser.value(simulate).toStdString();
  read.options.simulateLog = parser.value(simulateLog).toStdString();
  if (parser.isSet(pressEvery)) {
    bool ok = false;
    // For example, "5" gives 5 seconds, while "abc" fails toInt and "-1" is below zero. Either
    // sets exit status 1, which main returns at once.
    read.options.pressEverySeconds = parser.value(pressEvery).toInt(&ok);
    if (!ok || read.options.pressEverySeconds < 0) {
      QTextStream(stderr) << "pelrin: --press-every takes a number of seconds\n";
      read.exitCode = 1;
    }
  }
  return read;
}

}  // namespace pelrin::app
