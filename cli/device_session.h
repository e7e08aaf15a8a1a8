// What every pelrinctl command that talks to the mouse stands on: the program session the window builds
// too (settings, backend, link session), started and drained the way a command that may block wants.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "device/session/program_session.h"

namespace pelrin::cli {

// One line on stderr and a non-zero exit, the way every pelrinctl failure ends.
[[noreturn]] void FailDevice(const std::string& message);

class DeviceSession {
 public:
  // Loads the settings, checks --simulate and opens the backend; nothing is sent yet (see Start).
  // `pressEverySeconds`: under --simulate, seconds between presses of the simulated DPI button.
  DeviceSession(const GlobalOptions& options, device::SessionEvents events = {}, int pressEverySeconds = 0);
  // Sends whatever is still queued before the link closes, waiting no longer than Flush would.
  ~DeviceSession();

  // Primes the shadows, discovers the mouse and asks it for its status, as the window's start does; returns
  // once the status exchange is over.
  void Start(bool prime = true);

  SettingsModel& model() { return program_->model(); }
  const DpiTable& table() { return program_->table(); }
  ModelDeviceBinding& binding() { return program_->binding(); }
  device::LinkSession& session() { return program_->session(); }
  device::DeviceLink& link() { return program_->link(); }
  Clock& clock() { return program_->clock(); }
  // The simulated mouse's firmware under --simulate, else null.
  hid::SimulatedMouseFirmware* simulated() { return program_->simulated(); }
  bool Connected() { return program_->Connected(); }
  // "wired mouse", "receiver" or "none": where configuration goes now.
  std::string WriteTarget();
  // Queues `frames` for the mouse and waits (at most their pauses and a second more) until each was tried:
  // how many went through and how many failed. Frames still waiting when the wait ends are in neither.
  SendReport SendFrames(const std::vector<Report>& frames);
  // Writes config.ini and all five profiles (the window's deferred save).
  Status SaveAll() { return program_->SaveAll(); }

 private:
  std::unique_ptr<ProgramSession> program_;
};

// After `profile select`: when a mouse is connected, writes what differs between the profile of
// `previousSlot` (taken to be what the mouse holds) and the now current one, as the window's profile
// switch does. Quiet without a mouse.
void ApplySelectedProfile(const GlobalOptions& options, int previousSlot);

}  // namespace pelrin::cli
