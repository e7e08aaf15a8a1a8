// Requests through the instance socket.
#include "app/remote_commands.h"

#include <QList>
#include <algorithm>
#include <filesystem>

#include "app/pelrin_dlg.h"
#include "app/profile_page.h"
#include "app/single_instance.h"

namespace pelrin::app {
namespace {

std::optional<int> SlotOf(const QByteArray& field) {
  if (field.size() != 1 || field[0] < '0' || field[0] >= '0' + kProfileCount) return std::nullopt;
  return field[0] - '0';
}

QByteArray Refuse(const QByteArray& message) { return "1\t" + message; }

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
    return "0";
  }
  if (fields.size() == 3 && fields[0] == "profile-import") {
    const std::optional<int> slot = SlotOf(fields[1]);
    const std::filesystem::path file(fields[2].toStdString());
    if (!slot) return Refuse("unknown slot " + fields[1]);
    if (!file.is_absolute()) return Refuse("the file must be given with its full path");
    const ImportResult imported = ImportProfile(model, *slot, file);
    const ProfileReadResult& result = imported.read;
    if (!imported.imported) {
      if (result) return Refuse(QByteArray::fromStdString(imported.save.Message()) + "; nothing was changed");
      if (result.line == 0) return Refuse("cannot read " + fields[2]);
      return Refuse(fields[2] + " is not a profile file (line " + QByteArray::number(result.line) + ": " +
                    QByteArray::fromStdString(result.reason) + "); nothing was changed");
    }
    window.LoadPageSettings();
    if (!imported.save) return Refuse(QByteArray::fromStdString(imported.save.Message()));
    return "0";
  }
  if (fields.size() == 1 && fields[0] == "reset") {
    // pelrinctl has asked for confirmation already.
    const QByteArray name = QString::fromStdU16String(model.CurrentRecord().Value(kProfileName)).toUtf8();
    const bool sent = window.RunFactoryReset();
    const device::DeviceLink& link = program.link();
    const QByteArray target = link.wiredFeatureHandle ? "wired mouse" : "receiver";
    return "0\t" + (sent ? "factory reset sent to the " + target + "; " : QByteArray("no mouse connected; ")) +
           "profile \"" + name + "\" is back to its defaults";
  }
  return "unknown request";
}

}  // namespace pelrin::app
