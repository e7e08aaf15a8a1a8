// ProgramSession: what a program that talks to the mouse stands on, built the same way for the window
// and pelrinctl: the folders, the language table, the settings as the window loads them at start, the macro
// library and the DPI table, a HID backend (hidraw, or the simulated mouse) and a link session over all of it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "device/clock.h"
#include "device/hid/hid_backend.h"
#include "device/hid/simulated_backend.h"
#include "device/hid/simulated_mouse_firmware.h"
#include "device/link/link_session.h"
#include "device/model_binding.h"
#include "device/sim/simulated_mouse.h"
#include "macros/macro_library.h"
#include "settings/dpi_table.h"
#include "settings/settings_model.h"
#include "settings/startup.h"

namespace pelrin {

struct ProgramSessionOptions {
  // "" for the real mouse through hidraw; "wired", "receiver" or "both" for the built-in simulated
  // mouse plugged in that way.
  std::string simulate;
  // Under simulation: every feature report the simulated mouse receives is appended here, one hex line
  // each. Empty: no log.
  std::filesystem::path simulateLog;
  // Under simulation: what the simulated mouse holds when the program starts; none: the factory state.
  // A program started again over the same mouse passes what the mouse held when the last one ended.
  std::optional<SimulatedMouseState> simulatedMouseState;
  // Under simulation: seconds between presses of the simulated mouse's DPI button; 0 never.
  int pressEverySeconds = 0;
  // Where the data folder lives; none: the user's configuration folder (UserConfigRoot).
  std::optional<std::filesystem::path> configRoot;
};

class ProgramSession {
  struct Checked;  // the options once checked, with what checking them opened

 public:
  // Checks the options, loads the settings and opens the backend; nothing is sent yet (see Start).
  // `clock` (optional, must outlive the session) replaces the real clock. A start that cannot go ahead
  // fails with one line in pelrinctl's terms as its `error`, and nothing loaded or written: an unknown
  // simulation or a log without one (kRefused), a log file that cannot be opened for appending
  // (kNotWritten), no configuration root given and no home folder (kNotFound).
  static Result<std::unique_ptr<ProgramSession>> Open(const ProgramSessionOptions& options,
                                                      device::SessionEvents events = {}, Clock* clock = nullptr);
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // Primes the shadows, discovers the mouse and asks it for its status, as the window's start does, and
  // starts the simulated button presses. Returns at once: the link session's deadlines do the rest.
  void Start(bool prime = true);

  const Folders& folders() const { return folders_; }
  const StartupResult& startup() const { return startup_; }
  // The program's language table, loaded at start; model().language points at it.
  const LanguageTable& language() const { return language_; }
  SettingsModel& model() { return model_; }
  DpiTable& table() { return table_; }
  MacroLibrary& library() { return library_; }
  // The library file was there at start but did not load whole: writing the library back would lose what
  // was not read.
  bool libraryDamaged() const { return libraryDamaged_; }
  // The library file has been replaced by the whole library in memory (the user chose to save over the
  // damaged one, which was kept as ".bad"): later writes lose nothing more.
  void MarkLibraryWhole() { libraryDamaged_ = false; }
  ModelDeviceBinding& binding() { return binding_; }
  device::LinkSession& session() { return *session_; }
  device::DeviceLink& link() { return session_->link(); }
  Clock& clock() { return *clock_; }
  // The simulated mouse's firmware and backend under simulation, else null.
  hid::SimulatedMouseFirmware* simulated() { return firmware_.get(); }
  hid::SimulatedBackend* simulatedBackend() { return simulatedBackend_.get(); }
  bool Connected() { return link().devicePresent != 0; }
  // Writes config.ini and all five profiles (the deferred save), under the config folder's lock; the
  // first file that could not be written.
  [[nodiscard]] Status SaveAll();

 private:
  ProgramSession(Checked checked, device::SessionEvents events, Clock* clock);

  Folders folders_;
  StartupResult startup_;
  LanguageTable language_;
  SettingsModel model_;
  DpiTable table_;
  MacroLibrary library_;
  bool libraryDamaged_ = false;
  ModelDeviceBinding binding_{model_, table_, library_};
  SteadyClock steadyClock_;
  Clock* clock_;
  int pressEverySeconds_ = 0;
  std::unique_ptr<SimulatedMouse> mouse_;
  std::unique_ptr<hid::SimulatedBackend> simulatedBackend_;
  std::unique_ptr<hid::SimulatedMouseFirmware> firmware_;
  std::unique_ptr<hid::HidBackend> hidrawBackend_;
  std::unique_ptr<device::LinkSession> session_;
};

}  // namespace pelrin
