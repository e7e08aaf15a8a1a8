// Requests through the instance socket.
#include "app/remote_commands.h"

#include <QApplication>
#include <QList>
#include <algorithm>
#include <filesystem>
#include <string>

#include "app/assignment_dialogs.h"
#include "app/macro_manager_dlg.h"
#include "app/pelrin_dlg.h"
#include "app/profile_page.h"
#include "app/single_instance.h"
#include "device/full_profile.h"
#include "macros/library_commands.h"
#include "macros/library_file.h"
#include "settings/config_lock.h"
#include "settings/text.h"

namespace pelrin::app {
namespace {

std::optional<int> SlotOf(const QByteArray& field) {
  if (field.size() != 1 || field[0] < '0' || field[0] >= '0' + kProfileCount) return std::nullopt;
  return field[0] - '0';
}

QByteArray Escaped(const std::string& text) {
  QByteArray out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// "<status>\t<stdout text>\t<stderr text>": what pelrinctl prints and the status it ends with.
QByteArray Answer(int status, const std::string& out, const std::string& err = {}) {
  return QByteArray::number(status) + '\t' + Escaped(out) + '\t' + Escaped(err);
}
QByteArray Refuse(const std::string& message) { return Answer(1, {}, message); }
QByteArray Refuse(const QByteArray& message) { return Refuse(message.toStdString()); }

std::string WriteTarget(ProgramSession& program) {
  return program.link().wiredFeatureHandle ? "wired mouse" : "receiver";
}

// pelrinctl apply: the window's own pass writes its current profile whole. Another slot, a profile file
// or another library would leave the window believing the mouse holds what it does not.
QByteArray Apply(CPelrinDlg& window, ProgramSession& program, const QList<QByteArray>& fields) {
  const bool currentSlot = fields.size() == 1 || (fields.size() == 3 && fields[1] == "--slot" &&
                                                  SlotOf(fields[2]) == program.model().CurrentProfileSlot());
  if (!currentSlot) {
    return Refuse(std::string("the running pelrin window writes its own current profile only; select the profile "
                              "there (pelrinctl profile select) or close the window to write another"));
  }
  if (!program.Connected()) return Refuse(std::string("no mouse connected (--dry-run prints the frames instead)"));
  // The frames the pass will send, counted the way pelrinctl counts them when it writes the mouse itself.
  ProfileRecord record = program.model().CurrentRecord();
  SequenceCounter counter;
  const FullProfileFrames frames = BuildFullProfileFrames(record, program.table(), program.library(), program.language(), counter);
  window.WriteWholeProfile();
  std::string note;
  if (frames.droppedMacroEvents > 0) {
    note = std::to_string(frames.droppedMacroEvents) + " macro events left out: a macro carries at most " +
           std::to_string(kMaxSentMacroEvents) + " events";
  }
  return Answer(0,
                "profile \"" + ToUtf8(record.Value(kProfileName)) + "\" written to the " + WriteTarget(program) +
                    " in " + std::to_string(frames.frames.size()) + " frames",
                note);
}

// The macro manager and the macro-select dialog show rows that point into the library, and the manager
// writes its own copy back when it closes: an import while one is open would change the library beneath it
// or be lost.
bool MacroWindowOpen() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](QWidget* window) {
    return window->isVisible() &&
           (dynamic_cast<CMacroManagerDlg*>(window) != nullptr || dynamic_cast<CMacroSelectDlg*>(window) != nullptr);
  });
}

// pelrinctl macros import: into the window's own library, which is then saved.
QByteArray ImportMacros(ProgramSession& program, const QList<QByteArray>& fields) {
  if (MacroWindowOpen()) {
    return Refuse(QByteArray("the window's macro manager is open; close it and import again"));
  }
  const std::filesystem::path file(fields[1].toStdString());
  if (!file.is_absolute()) return Refuse(QByteArray("the file must be given with its full path"));
  const ConfigLock lock(program.folders().config);
  if (!lock) return Refuse(lock.error());
  const MacroFileImport request{file, fields[2].toStdString(), fields[3].toStdString()};
  const LibraryCommandResult result = ImportMacroFileInto(
      program.library(), program.folders().config / kLibraryFileName, program.libraryDamaged(), request);
  if (!result.ok) return Refuse(result.error);
  return Answer(0, {}, result.note);
}

}  // namespace

QByteArray AnswerInstanceRequest(CPelrinDlg& window, ProgramSession& program, const QByteArray& request) {
  if (request == kRestoreRequest) {
    window.ShowWindowNormally();
    return "ok";
  }
  const QList<QByteArray> fields = request.split('\t');
  SettingsModel& model = program.model();
  if (fields.size() == 2 && fields[0] == "profile-select") {
    const std::optional<int> slot = SlotOf(fields[1]);
    const std::vector<int> shown = model.appSettings.ShownSlots();
    if (!slot || std::find(shown.begin(), shown.end(), *slot) == shown.end()) {
      return Refuse("slot " + fields[1] + " is not one of the shown profiles");
    }
    // The window's own selection: the page shows it and its pass writes what differs to the mouse.
    window.Profiles().Select(*slot);
    if (!SaveCurrentProfile(model)) return Refuse("cannot write " + QByteArray::fromStdString(model.SettingsFile().string()));
    return Answer(0, {});
  }
  if (fields.size() == 3 && fields[0] == "profile-import") {
    const std::optional<int> slot = SlotOf(fields[1]);
    const std::filesystem::path file(fields[2].toStdString());
    if (!slot) return Refuse("unknown slot " + fields[1]);
    if (!file.is_absolute()) return Refuse(QByteArray("the file must be given with its full path"));
    const ImportResult imported = ImportProfile(model, *slot, file);
    const ProfileReadResult& result = imported.read;
    if (!imported.imported) {
      if (result) return Refuse(imported.save.Message() + "; nothing was changed");
      if (result.line == 0) return Refuse("cannot read " + fields[2]);
      return Refuse(fields[2] + " is not a profile file (line " + QByteArray::number(result.line) + ": " +
                    QByteArray::fromStdString(result.reason) + "); nothing was changed");
    }
    window.LoadPageSettings();
    if (!imported.save) return Refuse(imported.save.Message());
    return Answer(0, {});
  }
  if (fields.size() == 1 && fields[0] == "reset") {
    // pelrinctl has asked for confirmation already.
    const std::string name = ToUtf8(model.CurrentRecord().Value(kProfileName));
    const bool sent = window.RunFactoryReset();
    return Answer(0, (sent ? "factory reset sent to the " + WriteTarget(program) + "; " : std::string("no mouse connected; ")) +
                         "profile \"" + name + "\" is back to its defaults");
  }
  if (fields[0] == "apply") return Apply(window, program, fields);
  if (fields.size() == 4 && fields[0] == "macros-import") return ImportMacros(program, fields);
  return "unknown request";
}

}  // namespace pelrin::app
