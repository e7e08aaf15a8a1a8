// Builds the settings, backend and link session of a program that talks to the mouse.
#include "device/session/program_session.h"

#include <chrono>
#include <fstream>

#include "device/frame.h"
#include "device/hid/hidraw_backend.h"
#include "macros/library_file.h"

namespace pelrin {

// Carries the log stream that Open opened, so the constructor has nothing left that can fail.
struct ProgramSession::Checked {
  const ProgramSessionOptions& options;
  std::filesystem::path root;
  std::shared_ptr<std::ofstream> log;  // the simulated mouse's log, open for appending; null: none
};

// Every check that can fail runs here, before anything is loaded or written.
Result<std::unique_ptr<ProgramSession>> ProgramSession::Open(const ProgramSessionOptions& options,
                                                             device::SessionEvents events, Clock* clock) {
  const std::string& simulate = options.simulate;
  if (!simulate.empty() && simulate != "wired" && simulate != "receiver" && simulate != "both") {
    return Status::Failure(FailureKind::kRefused, {}, "--simulate takes wired, receiver or both, not '" + simulate + "'");
  }
  if (!options.simulateLog.empty() && simulate.empty()) {
    return Status::Failure(FailureKind::kRefused, {}, "--simulate-log needs --simulate");
  }
  const auto root = options.configRoot ? options.configRoot : UserConfigRoot();
  if (!root) return Status::Failure(FailureKind::kNotFound, {}, kNoHomeFolderMessage);
  Checked checked{options, *root, nullptr};
  if (!options.simulateLog.empty()) {
    // Opened for appending, so an existing log is kept; if the stream cannot be opened, the start
    // is refused.
    checked.log = std::make_shared<std::ofstream>(options.simulateLog, std::ios::app);
    if (!*checked.log) {
      return Status::Failure(FailureKind::kNotWritten, options.simulateLog, "cannot write " + options.simulateLog.string());
    }
  }
  // The constructor is private, so the object is made with new here.
  return std::unique_ptr<ProgramSession>(new ProgramSession(std::move(checked), std::move(events), clock));
}

ProgramSession::ProgramSession(Checked checked, device::SessionEvents events, Clock* clock)
    : clock_(clock != nullptr ? clock : &steadyClock_) {
  const ProgramSessionOptions& options = checked.options;
  const std::string& simulate = options.simulate;
  folders_ = PrepareFolders(checked.root);
  model_ = MakeSettingsModel(folders_.data, language_);
  StartupHooks hooks;
  // A missing or damaged library loads as far as it goes, without a word (the window's start rule).
  hooks.loadMacroLibrary = [this](const Folders& folders) {
    const std::filesystem::path file = folders.config / kLibraryFileName;
    std::error_code error;
    const bool present = std::filesystem::exists(file, error);
    const Result<LibraryRead> read = ReadLibraryFile(file, library_);
    // Only a file that exists can be damaged: a missing library is not. An incomplete read or any
    // skipped item marks it.
    libraryDamaged_ = present && (!ReadComplete(read) || read->skippedItems > 0);
  };
  hooks.buildDpiTable = [this](std::uint16_t sensor) { BuildDpiTable(sensor, table_); };
  startup_ = LoadAtStartup(folders_, model_, hooks, language_);

  hid::HidBackend* backend = nullptr;
  if (simulate.empty()) {
    hidrawBackend_ = hid::MakeHidrawBackend();
    backend = hidrawBackend_.get();
  } else {
    // A negative interval counts as 0, which means no presses.
    pressEverySeconds_ = options.pressEverySeconds > 0 ? options.pressEverySeconds : 0;
    mouse_ = std::make_unique<SimulatedMouse>(*clock_);
    // A passed state replaces the factory state before the firmware is attached to the mouse.
    if (options.simulatedMouseState) mouse_->mutable_state() = *options.simulatedMouseState;
    simulatedBackend_ = std::make_unique<hid::SimulatedBackend>();
    firmware_ = std::make_unique<hid::SimulatedMouseFirmware>(*mouse_, *simulatedBackend_);
    simulatedBackend_->SetFirmware(firmware_.get());
    // The shared pointer keeps the stream alive inside the callback for as long as the firmware
    // holds it. Each line is flushed at once.
    if (std::shared_ptr<std::ofstream> log = std::move(checked.log)) {
      firmware_->OnReceived([log](DeviceKind, const Report& report) {
        *log << FormatReportHex(report) << '\n';
        log->flush();
      });
    }
    // "both" plugs in both devices; "wired" and "receiver" plug in one each.
    if (simulate != "receiver") simulatedBackend_->Plug(hid::SimulatedDevice::kWired);
    if (simulate != "wired") simulatedBackend_->Plug(hid::SimulatedDevice::kReceiver);
    backend = simulatedBackend_.get();
  }
  session_ = std::make_unique<device::LinkSession>(*backend, *clock_, binding_, binding_, std::move(events));
}

ProgramSession::~ProgramSession() {
  // Readers first: they may still deliver to the simulated backend.
  session_.reset();
}

void ProgramSession::Start(bool prime) {
  session_->Start(prime);
  // Presses are scheduled only under simulation and with a positive interval.
  if (firmware_ && pressEverySeconds_ > 0) {
    session_->RunEvery(std::chrono::seconds(pressEverySeconds_), [this] { firmware_->PressDpiButton(); });
  }
}

// Saves directly through the model, independent of any save callback set on the binding.
Status ProgramSession::SaveAll() { return SaveSettingsAndProfiles(model_); }

}  // namespace pelrin
