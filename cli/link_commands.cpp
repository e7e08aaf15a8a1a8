// pelrinctl list, status, reset and watch: the connection, the mouse's status, the factory reset and the
// changes made with the mouse's own buttons.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/window_forwarding.h"
#include "cli/device_session.h"
#include "device/status.h"
#include "settings/config_lock.h"
#include "settings/settings_model.h"
#include "settings/text.h"

namespace pelrin::cli {
namespace {

std::string Hex4(std::uint16_t value) {
  static const char* digits = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

const char* PowerText(PowerState state) {
  switch (state) {
    case PowerState::kCharging: return "charging";
    case PowerState::kCharged: return "fully charged";
    default: return "on battery";
  }
}

std::string BatteryText(const BatteryStatus& battery) {
  return std::to_string(ShownBatteryLevel(battery.level)) + "% (" + PowerText(battery.power) + ")";
}

// One line per device whose nodes are there but may not be opened, and the way out once.
void ExplainUnopenable(device::DeviceLink& link) {
  bool permission = false;
  for (DeviceKind kind : {DeviceKind::kWired, DeviceKind::kReceiver}) {
    const bool wired = kind == DeviceKind::kWired;
    const std::uint16_t product = wired ? device::kWiredProductId : device::kReceiverProductId;
    std::string paths;
    int error = 0;
    for (const auto& entry : link.Unopenable()) {
      if (entry.productId != product) continue;
      paths += (paths.empty() ? "" : " ") + entry.path;
      error = entry.error;
      permission = permission || entry.error == EACCES || entry.error == EPERM;
    }
    if (paths.empty()) continue;
    std::cout << (wired ? "wired mouse  248A:5B2E" : "receiver     248A:5B2F") << "  present but cannot be opened ("
              << std::strerror(error) << "): " << paths << '\n';
  }
  if (permission) {
    std::cout << "install the udev rule packaging/70-pelrin.rules (see README) and replug the mouse\n";
  }
}

void List(const GlobalOptions& options) {
  DeviceSession device(options);
  device::DeviceLink& link = device.link();
  link.DiscoverDevices();
  bool any = false;
  for (DeviceKind kind : {DeviceKind::kWired, DeviceKind::kReceiver}) {
    const bool wired = kind == DeviceKind::kWired;
    if ((wired ? link.wiredPresent : link.receiverPresent) == 0) continue;
    any = true;
    std::cout << (wired ? "wired mouse  248A:5B2E" : "receiver     248A:5B2F") << "  configuration "
              << ToUtf8(wired ? link.wiredFeaturePath : link.receiverFeaturePath);
    const std::u16string input = link.InputPath(kind);
    if (!input.empty()) std::cout << "  input " << ToUtf8(input);
    if (!link.IsFeatureOpen(kind)) std::cout << "  (not open)";
    std::cout << '\n';
  }
  ExplainUnopenable(link);
  if (!any && link.Unopenable().empty()) std::cout << "no mouse found\n";
  if (any) std::cout << "configuration goes to the " << device.WriteTarget() << '\n';
}

void ShowStatus(const GlobalOptions& options) {
  std::optional<StatusEffects> effects;
  device::SessionEvents events;
  events.status = [&](const BatteryStatus&, const StatusEffects& e) { effects = e; };
  DeviceSession device(options, std::move(events));
  const std::uint16_t before = device.model().sensorCode;
  device.Start();
  if (!device.Connected()) {
    ExplainUnopenable(device.link());
    FailDevice("no mouse connected");
  }
  std::cout << "connection  " << device.WriteTarget() << '\n';
  if (!effects) FailDevice("the mouse gave no status reply");
  std::cout << "battery     " << BatteryText(device.session().battery()) << '\n';
  std::cout << "sensor      " << Hex4(device.model().sensorCode);
  const Status saved = device.binding().TakeSaveFailure();
  const bool windowSaves = saved.error == kFilesKeptByWindow;
  if (!saved && !windowSaves) {
    std::cout << '\n';
    FailDevice(saved.Message() + "; the new sensor's DPI stages were not all saved");
  }
  if (effects->sensorSwitched) {
    std::cout << " (was " << Hex4(before)
              << (windowSaves ? ": the running pelrin window rewrites the profiles with this sensor's DPI stages)"
                              : ": settings file and all five profiles rewritten with this sensor's DPI stages)");
  }
  std::cout << '\n';
}

void Reset(const GlobalOptions& options, bool yes) {
  std::filesystem::path configFolder;
  {
    DeviceSession preview(options);
    configFolder = preview.model().configFolder;
    if (!yes) {
      std::cerr << "Reset the mouse to its factory settings and profile \""
                << ToUtf8(preview.model().CurrentRecord().Value(kProfileName)) << "\" to its defaults? [y/N] "
                << std::flush;
      std::string answer;
      if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes")) {
        std::cerr << "nothing was changed\n";
        return;
      }
    }
  }
  // A running window resets through its own link, so its profile and its next save agree with the mouse.
  if (CarriedOutByWindow({"reset"})) return;
  // The profile that is reset and saved is the one the files hold now: loaded afresh under the lock, which
  // is held until that save is done.
  const ConfigLock lock(configFolder);
  if (!lock) FailDevice(lock.status().error);
  DeviceSession device(options);
  const std::string name = ToUtf8(device.model().CurrentRecord().Value(kProfileName));
  device.Start();
  device.session().Flush();  // the connection's own pass first, so the reset is the last word
  const std::string target = device.WriteTarget();
  const FactoryResetOutcome outcome = RunFactoryReset(device.session().channel(), device.binding(), device.session().sync());
  device.link().pollCounter = 0;
  if (outcome.frameSent) {
    std::cout << "factory reset sent to the " << target << "; ";
  } else {
    std::cout << "no mouse connected; ";
  }
  std::cout << "profile \"" << name << "\" is back to its defaults\n";
  if (const Status saved = device.binding().TakeSaveFailure(); !saved) FailDevice(saved.Message());
}

// SIGINT ends `watch` through this pipe, so the wait in the session's loop wakes at once.
int interruptPipe[2] = {-1, -1};
void OnInterrupt(int) {
  const char byte = 1;
  [[maybe_unused]] auto ignored = write(interruptPipe[1], &byte, 1);
}

// The stage counts enabled stages only; the DPI shown is that enabled stage's value.
int ActiveDpi(const ProfileRecord& record, const DpiTable& table) {
  int enabledSeen = 0;
  for (std::size_t stage = 0; stage < kDpiStageCount; ++stage) {
    if ((record.DPIOffOnFlagValue & (1u << stage)) == 0) continue;
    if (enabledSeen++ == record.CurrentDPILevelValue) return table.DpiAt(record.XYSetting[stage]);
  }
  return 0;
}

void Watch(const GlobalOptions& options, int pressSeconds) {
  if (pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) FailDevice("cannot watch: no pipe");
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  DeviceSession* current = nullptr;
  device::SessionEvents events;
  events.buttonChange = [&](const ButtonChange& change) {
    SettingsModel& model = current->model();
    // While a window runs it takes the change over from the mouse and saves it itself. Alone, watch takes it
    // into the current profile as the files hold it now, so what other programs saved since it started stays.
    if (!FilesKeptElsewhere(model)) {
      const Status saved =
          ChangeCurrentProfileOnDisk(model, [&change](ProfileRecord& record) { ApplyButtonChange(record, change); });
      if (!saved) std::cerr << "pelrinctl: " << saved.Message() << std::endl;
    }
    const ProfileRecord& record = model.CurrentRecord();
    std::cout << "profile " << model.CurrentProfileSlot() << " \"" << ToUtf8(record.Value(kProfileName))
              << "\": DPI stage " << record.CurrentDPILevelValue + 1 << " (" << ActiveDpi(record, current->table())
              << " DPI), polling " << ToUtf8(record.PollingRateName) << std::endl;
  };
  events.status = [](const BatteryStatus& battery, const StatusEffects&) {
    std::cout << "battery " << BatteryText(battery) << std::endl;
  };
  // The deferred save a pass arms has nothing of watch's own to write: the mouse's changes were saved as
  // they came, from the files as they were then. Writing the copy loaded at start would undo what other
  // programs saved since.
  events.save = [] {};
  DeviceSession device(options, std::move(events), pressSeconds);
  current = &device;
  device.Start();
  if (!device.Connected()) {
    ExplainUnopenable(device.link());
    std::cout << "waiting for the mouse (Ctrl+C ends)" << std::endl;
  } else {
    std::cout << "watching the mouse through the " << device.WriteTarget() << " (Ctrl+C ends)" << std::endl;
  }
  if (WindowRuns()) std::cout << "the pelrin window runs: it saves the mouse's changes, watch only shows them" << std::endl;

  for (;;) {
    if (device.session().WaitAndDispatch(Milliseconds{250}, interruptPipe[0])) break;
    if (device.session().ended()) {
      std::cout << "the mouse was unplugged" << std::endl;
      break;
    }
  }
  device.session().Flush();
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

}  // namespace

void AddLinkCommands(CLI::App& app, GlobalOptions& options) {

  app.add_subcommand("list", "Show the mouse's devices (cable, receiver) and which one gets the configuration")
      ->callback([&options] { List(options); });

  app.add_subcommand("status", "Ask the mouse for battery, charging and sensor (a new sensor rewrites the profiles)")
      ->callback([&options] { ShowStatus(options); });

  auto yes = std::make_shared<bool>(false);
  auto* reset = app.add_subcommand("reset", "Factory reset: the mouse and the active profile go back to defaults");
  reset->add_flag("--yes,-y", *yes, "do not ask for confirmation");
  reset->callback([&options, yes] { Reset(options, *yes); });

  auto pressSeconds = std::make_shared<int>(5);
  auto* watch = app.add_subcommand(
      "watch", "Print DPI and polling changes made with the mouse's buttons, and the battery every 21 s, until Ctrl+C");
  watch->add_option("--press-every", *pressSeconds,
                    "under --simulate: seconds between presses of the simulated DPI button (0: never)")
      ->default_val(5)
      ->check(CLI::Range(0, 3600));
  watch->callback([&options, pressSeconds] { Watch(options, *pressSeconds); });
}

}  // namespace pelrin::cli
