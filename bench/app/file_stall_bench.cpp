// How long the window's event loop goes without running while it saves with the config lock held by
// another process, and while it imports a large macro library forwarded as pelrinctl's `macros import`: the
// largest gap between ticks of a 1 ms timer, against the simulated mouse; then the macro manager opened over
// that library, one macro edited and the manager closed, until the library file holds it; and the manager's
// Import All of the large library into an empty one. The goal is under 16 ms each. The loop idling for as
// long gives the machine's own stalls to read the figures against.
//
//   file_stall_bench [--hold-ms 2000] [--folders 60] [--macros 60] [--actions 400]
//
// The library has `folders` top-level folders of `macros` macros with `actions` actions each. Runs on the
// display in DISPLAY (for example under tests/with-x-server), else offscreen.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "app/program/app_context.h"
#include "app/macro_manager/macro_manager_dialog.h"
#include "app/main_window/main_ids.h"
#include "app/main_window/main_window.h"
#include "app/program/remote_commands.h"
#include "app/session/session_driver.h"
#include "device/session/program_session.h"
#include "macros/library_commands.h"
#include "macros/library_file.h"
#include "macros/library_operations.h"
#include "settings/config_lock.h"
#include "settings/text.h"
#include "tests/support/open_session.h"

namespace {

namespace fs = std::filesystem;
using namespace pelrin;

struct Arguments {
  int holdMs = 2000;
  int folders = 60;
  int macros = 60;
  int actions = 400;
};

bool Read(int argc, char** argv, Arguments& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return false;
    const int value = std::atoi(argv[++i]);
    if (name == "--hold-ms") {
      out.holdMs = value;
    } else if (name == "--folders") {
      out.folders = std::clamp(value, 1, kSlotsPerLevel);
    } else if (name == "--macros") {
      out.macros = std::clamp(value, 1, kSlotsPerLevel);
    } else if (name == "--actions") {
      out.actions = std::clamp(value, 2, 4000);
    } else {
      return false;
    }
  }
  return out.holdMs > 0;
}

// The largest gap between ticks of a 1 ms timer while the event loop runs `start` (from the loop itself, so
// that a call that blocks is measured too) and then runs until `done`.
double LongestStallMs(const std::function<bool()>& done, const std::function<void()>& start = {},
                      int timeoutMs = 120000) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.nsecsElapsed();
  qint64 worst = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    worst = std::max(worst, now - last);
    last = now;
  });
  probe.start();
  if (start) QTimer::singleShot(0, start);
  while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  worst = std::max(worst, clock.nsecsElapsed() - last);
  if (!done()) std::fprintf(stderr, "file_stall_bench: timed out\n");
  return static_cast<double>(worst) / 1e6;
}

// Another process holding the config lock until Release.
struct LockHeldElsewhere {
  pid_t pid = -1;
  int release = -1;
  explicit LockHeldElsewhere(const fs::path& folder) {
    const std::string path = (folder / kConfigLockFileName).string();
    int ready[2];
    int go[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) std::exit(1);
    pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
      static_cast<void>(::write(ready[1], &ok, 1));
      char c = 0;
      static_cast<void>(::read(go[0], &c, 1));
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char ok = 0;
    if (::read(ready[0], &ok, 1) != 1 || ok != 1) std::exit(1);
    ::close(ready[0]);
    release = go[1];
  }
  void Release() {
    if (release < 0) return;
    ::close(release);
    release = -1;
    ::waitpid(pid, nullptr, 0);
  }
  ~LockHeldElsewhere() { Release(); }
};

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path WriteLibrary(const fs::path& file, const Arguments& a) {
  MacroLibrary library;
  for (int f = 0; f < a.folders; ++f) {
    const LibraryEditResult folder = NewFolder(library, kNoLocation, u"Set " + FromUtf8(std::to_string(f)));
    for (int m = 0; m < a.macros; ++m) {
      const LibraryEditResult made = NewMacro(library, folder.selection, u"Macro " + FromUtf8(std::to_string(m)));
      MacroKey& macro = *library.MutableItem(made.selection)->macro;
      for (int k = 0; k + 1 < a.actions; k += 2) {
        InsertAction(macro, macro.actionCount, MakePress(static_cast<std::uint8_t>(0x41 + k % 26)));
        InsertAction(macro, macro.actionCount, MakeRelease(static_cast<std::uint8_t>(0x41 + k % 26)));
        macro.commandCount += 2;
      }
    }
  }
  if (!WriteLibraryFile(file, kNoLocation, library)) std::exit(1);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!Read(argc, argv, arguments)) {
    std::fprintf(stderr, "usage: file_stall_bench [--hold-ms MS] [--folders N] [--macros N] [--actions N]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  setenv("PELRIN_REFUSE_REAL_DEVICES", "1", 1);
  QTemporaryDir home;
  setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
  QApplication application(argc, argv);

  app::AppContext context;
  context.ui.SetAppFolder(QStringLiteral(PELRIN_BIN_DIR));
  ProgramSessionOptions options;
  options.simulate = "wired";
  const std::unique_ptr<ProgramSession> programOwned = OpenSessionForTest(options);
  ProgramSession& program = *programOwned;
  SessionDriver driver(program.session());
  app::CPelrinDlg window(context, program, driver);
  window.ShowModeless();
  const fs::path config = program.folders().config;

  // The start-up (discovery, the first pass, the first paints) is over before anything is measured.
  static_cast<void>(LongestStallMs([start = std::chrono::steady_clock::now()] {
    return std::chrono::steady_clock::now() - start > std::chrono::seconds(1);
  }));
  const double idleMs = LongestStallMs([start = std::chrono::steady_clock::now(), &arguments] {
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(arguments.holdMs);
  });

  // A save while another process holds the lock for --hold-ms.
  double saveMs = 0;
  {
    const fs::path slot = program.model().appSettings.SlotPath(program.model().CurrentProfileSlot());
    const std::string before = ReadBytes(slot);
    program.model().CurrentRecord().SetValue(kProfileName, u"Stall bench");
    LockHeldElsewhere other(config);
    QTimer::singleShot(arguments.holdMs, [&other] { other.Release(); });
    saveMs = LongestStallMs([&] { return other.release < 0 && ReadBytes(slot) != before; }, [&window] { window.OnSave(); });
  }

  // A forwarded import of a large library.
  const fs::path big = WriteLibrary(fs::path(home.path().toStdString()) / "big.mbf", arguments);
  const auto bytes = fs::file_size(big);
  std::optional<QByteArray> answer;
  const QByteArray request = "macros-import\t" + QByteArray::fromStdString(big.string()) + "\tbig.mbf\t";
  const double importMs = LongestStallMs([&] { return answer.has_value(); }, [&] {
    app::AnswerInstanceRequest(window, program, request, [&answer](const QByteArray& text) { answer = text; });
  });
  const int imported = CountMacros(program.library());

  // The macro manager over that library: opened, a macro edited, closed, until the file holds the edit.
  const fs::path libraryFile = config / kLibraryFileName;
  std::error_code ignored;
  const auto written = fs::last_write_time(libraryFile, ignored);
  bool closed = false;
  const double managerMs = LongestStallMs(
      [&] { return closed && !window.LibrarySavePending() && !window.Saving() &&
                   fs::last_write_time(libraryFile, ignored) != written; },
      [&] {
        QTimer::singleShot(50, [&] {
          for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* manager = dynamic_cast<app::CMacroManagerDlg*>(top);
            if (manager == nullptr || !manager->isVisible()) continue;
            if (const auto found = FindItemByPath(program.library(), "Set 0/Macro 0")) {
              program.library().MutableItem(*found)->name = u"Macro 0 edited";
            }
            manager->Close();
          }
        });
        app::RunMacroManager(window, context, program, driver);
        closed = true;
      });

  // The manager's Import All of the large library into an empty one, until the manager closed over it.
  program.library().Clear();
  bool importedInManager = false;
  const double managerImportMs = LongestStallMs([&] { return importedInManager; }, [&] {
    QTimer::singleShot(50, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* manager = dynamic_cast<app::CMacroManagerDlg*>(top);
        if (manager == nullptr || !manager->isVisible()) continue;
        manager->chooseFile = [&big](const app::MacroFileRequest&) { return QString::fromStdString(big.string()); };
        manager->ImportAll();
        auto* poll = new QTimer(manager);
        QObject::connect(poll, &QTimer::timeout, manager, [manager] {
          if (!manager->FileJobRunning()) manager->Close();
        });
        poll->start(10);
      }
    });
    app::RunMacroManager(window, context, program, driver);
    importedInManager = true;
  });
  const int importedByManager = CountMacros(program.library());

  std::printf("machine's own stall (idle loop)        %8.1f ms\n", idleMs);
  std::printf("save, lock held %5d ms elsewhere      %8.1f ms\n", arguments.holdMs, saveMs);
  std::printf("forwarded import, %6.1f MB, %d macros %8.1f ms   (answer %s)\n", static_cast<double>(bytes) / 1e6,
              imported, importMs, answer ? answer->left(1).constData() : "none");
  std::printf("macro manager open, edit, close         %8.1f ms\n", managerMs);
  std::printf("macro manager Import All, %d macros   %8.1f ms\n", importedByManager, managerImportMs);
  window.Shutdown();
  return 0;
}
