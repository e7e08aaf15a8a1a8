// Requests through the instance socket.
#include "app/program/remote_commands.h"

#include <QApplication>
#include <QList>
#include <algorithm>
#include <filesystem>
#include <string>

#include "app/assignment/assignment_dialogs.h"
#include "app/macro_manager/macro_manager_dialog.h"
#include "app/main_window/main_window.h"
#include "app/profiles/profile_page.h"
#include "app/program/single_instance.h"
#include "device/full_profile.h"
#include "macros/library_commands.h"
#include "macros/library_file.h"
#include "settings/config_lock.h"
#include "settings/text.h"

namespace pelrin::app {
namespace {

using Reply = SingleInstance::Reply;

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

// The status of a command the window turned away because one of its dialogs is open: the command may be
// run again once the user closed it.
constexpr int kDialogOpenStatus = 3;
QByteArray RefuseWhileEditing() {
  return Answer(kDialogOpenStatus, {},
                "the pelrin window has a dialog open that edits the profile or the macro library; "
                "finish it there and run the command again");
}
QByteArray Refuse(const QByteArray& message) { return Refuse(message.toStdString()); }

std::string WriteTarget(ProgramSession& program) {
  return program.link().wiredFeatureHandle ? "wired mouse" : "receiver";
}

// pelrinctl apply: the window's own pass writes its current profile whole. Another slot, a profile file
// or another library would leave the window believing the mouse holds what it does not.
// What a command whose frames went out says when the mouse did not take them all: how many it did, on a
// status of its own, as pelrinctl alone says it.
constexpr int kFramesFailedStatus = 2;
std::optional<QByteArray> FramesFailed(const SendReport& report, const std::string& target) {
  if (report.failed == 0 && !report.deviceLost) return std::nullopt;
  const std::size_t all = report.written + report.failed;
  std::string why = report.deviceLost ? "the mouse went away" : "the rest failed";
  return Answer(kFramesFailedStatus, {},
                std::to_string(report.written) + " of " + std::to_string(all) + " frames reached the " + target +
                    "; " + why + (report.deviceLost ? "" : " and are sent again once the mouse takes them"));
}

void Apply(CPelrinDlg& window, ProgramSession& program, const QList<QByteArray>& fields, const Reply& reply) {
  const bool currentSlot = fields.size() == 1 || (fields.size() == 3 && fields[1] == "--slot" &&
                                                  SlotOf(fields[2]) == program.model().CurrentProfileSlot());
  if (!currentSlot) {
    return reply(Refuse(std::string("the running pelrin window writes its own current profile only; select the profile "
                                    "there (pelrinctl profile select) or close the window to write another")));
  }
  if (!program.Connected()) return reply(Refuse(std::string("no mouse connected (--dry-run prints the frames instead)")));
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
  const std::string name = ToUtf8(record.Value(kProfileName));
  const std::string target = WriteTarget(program);
  // Answered once the pass's frames are out, with what the mouse took.
  window.WhenSent([reply, note, name, target](const SendReport& report) {
    if (const std::optional<QByteArray> failed = FramesFailed(report, target)) return reply(*failed);
    reply(Answer(0, "profile \"" + name + "\" written to the " + target + " in " + std::to_string(report.written) + " frames",
                 note));
  });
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

// The status of a command turned away because the window is busy with another file job.
QByteArray RefuseWhileBusy() {
  return Answer(kDialogOpenStatus, {},
                "the pelrin window is busy importing into its files; run the command again once it is done");
}

// pelrinctl macros import: into the window's own library, which is then saved. The import, the lock wait
// and the write run on the window's file worker, into a copy of the library that replaces the window's own
// once written; meanwhile the window shows that it is busy and takes no input, so the library stays as
// the copy found it.
void ImportMacros(CPelrinDlg& window, ProgramSession& program, const QList<QByteArray>& fields, const Reply& reply) {
  if (MacroWindowOpen()) {
    return reply(Answer(kDialogOpenStatus, {}, "the window's macro manager is open; close it and import again"));
  }
  const std::filesystem::path file(fields[1].toStdString());
  if (!file.is_absolute()) return reply(Refuse(QByteArray("the file must be given with its full path")));
  MacroFileImport request{file, fields[2].toStdString(), fields[3].toStdString()};
  // "force": the user agreed to replace a library that did not load whole (its file is kept as .bad).
  request.force = fields.size() == 5 && fields[4] == "force";
  const std::filesystem::path configFolder = program.folders().config;
  const bool damaged = program.libraryDamaged();
  const bool started = window.RunBusyJob([&window, &program, request, configFolder, damaged, reply]() -> std::function<void()> {
    const ConfigLock lock(configFolder);
    if (!lock) return [reply, error = lock.status().error] { reply(Refuse(error)); };
    auto copy = std::make_shared<MacroLibrary>();
    CopyLibrary(program.library(), *copy);
    const Result<ImportedMacros> result = ImportMacroFileInto(*copy, configFolder / kLibraryFileName, damaged, request);
    return [&window, &program, copy, result, reply, force = request.force]() mutable {
      if (!result) {
        window.DisposeOnWorker(std::move(copy));
        return reply(Refuse(result.status().error));
      }
      program.library().Swap(*copy);
      window.DisposeOnWorker(std::move(copy));  // the old library goes on the worker too
      if (force) program.MarkLibraryWhole();
      reply(Answer(0, {}, result->note));
    };
  });
  if (!started) reply(RefuseWhileBusy());
}

// pelrinctl profile import: read, written and saved on the file worker; the slot is replaced in the window
// once the files hold it.
void ImportProfileFile(CPelrinDlg& window, ProgramSession& program, int slot, const QByteArray& shownName,
                       const std::filesystem::path& file, const Reply& reply) {
  const bool started = window.ImportProfileFile(slot, file, [&window, &program, shownName, reply](const Result<ImportedProfile>& imported) {
    if (!imported) {
      const Status& failure = imported.status();
      if (failure.IsWriteFailure()) return reply(Refuse(failure.Message() + "; nothing was changed"));
      if (failure.line == 0) return reply(Refuse("cannot read " + shownName));
      return reply(Refuse(shownName + " is not a profile file (line " + QByteArray::number(failure.line) + ": " +
                          QByteArray::fromStdString(failure.error) + "); nothing was changed"));
    }
    if (!imported->otherSaves) return reply(Refuse(imported->otherSaves.Message()));
    const std::string target = WriteTarget(program);
    window.WhenSent([reply, target](const SendReport& report) {
      if (const std::optional<QByteArray> failed = FramesFailed(report, target)) return reply(*failed);
      reply(Answer(0, {}));
    });
  });
  if (!started) reply(RefuseWhileBusy());
}

}  // namespace

void AnswerInstanceRequest(CPelrinDlg& window, ProgramSession& program, const QByteArray& request, const Reply& reply) {
  // A request that comes before the first paint finds the mouse as one that comes after it does.
  window.StartDevices();
  if (request == kRestoreRequest) {
    window.ShowWindowNormally();
    return reply("ok");
  }
  const QList<QByteArray> fields = request.split('\t');
  SettingsModel& model = program.model();
  // A dialog's result lands in the profile or library it was opened on: while one is open, nothing from
  // outside changes the current profile or the library beneath it.
  const bool changes = fields[0] == "profile-select" || fields[0] == "profile-import" || fields[0] == "reset" ||
                       fields[0] == "macros-import";
  // One file job at a time: a second waits for the user to run it again.
  if (changes && window.BusyWithFiles()) return reply(RefuseWhileBusy());
  if (changes && window.EditingDialogOpen() && !(fields[0] == "macros-import" && MacroWindowOpen())) {
    return reply(RefuseWhileEditing());
  }
  // Commands that write the mouse answer once their frames are out, with what the mouse took.
  auto answerWhenSent = [&window, &program, reply](std::string out) {
    const std::string target = WriteTarget(program);
    window.WhenSent([reply, out = std::move(out), target](const SendReport& report) {
      if (const std::optional<QByteArray> failed = FramesFailed(report, target)) return reply(*failed);
      reply(Answer(0, out));
    });
  };
  if (fields.size() == 2 && fields[0] == "profile-select") {
    const std::optional<int> slot = SlotOf(fields[1]);
    const std::vector<int> shown = model.appSettings.ShownSlots();
    if (!slot || std::find(shown.begin(), shown.end(), *slot) == shown.end()) {
      return reply(Refuse("slot " + fields[1] + " is not one of the shown profiles"));
    }
    // The window's own selection: the page shows it and its pass writes what differs to the mouse.
    window.Profiles().Select(*slot);
    // Written by the window's own save, under the lock, on the file worker.
    window.SaveThen([reply, answerWhenSent](const Status& saved) {
      if (!saved) return reply(Refuse(saved.Message()));
      answerWhenSent({});
    });
    return;
  }
  if (fields.size() == 3 && fields[0] == "profile-import") {
    const std::optional<int> slot = SlotOf(fields[1]);
    const std::filesystem::path file(fields[2].toStdString());
    if (!slot) return reply(Refuse("unknown slot " + fields[1]));
    if (!file.is_absolute()) return reply(Refuse(QByteArray("the file must be given with its full path")));
    return ImportProfileFile(window, program, *slot, fields[2], file, reply);
  }
  if (fields.size() == 1 && fields[0] == "reset") {
    // pelrinctl has asked for confirmation already.
    const std::string name = ToUtf8(model.CurrentRecord().Value(kProfileName));
    const bool sent = window.RunFactoryReset();
    // Answered once the reset profile is in its file, and then once its frames are out.
    window.SaveThen([reply, answerWhenSent, sent, name, target = WriteTarget(program)](const Status& saved) {
      if (!saved) return reply(Refuse(saved.Message()));
      if (!sent) return reply(Answer(0, "no mouse connected; profile \"" + name + "\" is back to its defaults"));
      answerWhenSent("factory reset sent to the " + target + "; profile \"" + name + "\" is back to its defaults");
    });
    return;
  }
  if (fields[0] == "apply") return Apply(window, program, fields, reply);
  if ((fields.size() == 4 || (fields.size() == 5 && fields[4] == "force")) && fields[0] == "macros-import") {
    return ImportMacros(window, program, fields, reply);
  }
  reply("unknown request");
}

}  // namespace pelrin::app
