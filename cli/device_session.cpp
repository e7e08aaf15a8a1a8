// pelrinctl's side of the program session: its options, its error line, and waits where a command needs
// the mouse's answer before it goes on.
#include "cli/device_session.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/window_forwarding.h"

namespace pelrin::cli {

void FailDevice(const std::string& message) {
  std::cerr << "pelrinctl: " << message << '\n';
  throw CLI::RuntimeError(1);
}

DeviceSession::DeviceSession(const GlobalOptions& options, device::SessionEvents events, int pressEverySeconds) {
  ProgramSessionOptions sessionOptions;
  sessionOptions.simulate = options.simulate;
  sessionOptions.simulateLog = options.simulateLog;
  sessionOptions.pressEverySeconds = pressEverySeconds;
  Result<std::unique_ptr<ProgramSession>> opened = ProgramSession::Open(sessionOptions, std::move(events));
  if (!opened) FailDevice(opened.status().error);
  program_ = std::move(*opened);
  // Other programs may save while this one runs: a save the device code makes for it (a new sensor) takes
  // the files as they are then, and writes nothing while a window keeps them.
  program_->model().snapshot = true;
  program_->model().filesKeptElsewhere = WindowRuns;
}

// Frames still queued go out before the program ends; a command that reports on them waited for them itself.
DeviceSession::~DeviceSession() { static_cast<void>(program_->session().WaitUntilSent()); }

void DeviceSession::Start(bool prime) {
  program_->Start(prime);
  program_->session().channel().Drain();
}

SendReport DeviceSession::SendFrames(const std::vector<Report>& frames) {
  ReportChannel& channel = session().channel();
  // Counted from the channel's totals: the first frame goes out while it is queued.
  const std::uint64_t written = channel.FramesWritten(), failed = channel.FramesFailed(), lost = channel.FramesLost();
  for (const Report& frame : frames) channel.SendConfigurationFrame(frame);
  const SendReport waited = session().WaitUntilSent();
  return {static_cast<std::size_t>(channel.FramesWritten() - written),
          static_cast<std::size_t>(channel.FramesFailed() - failed), waited.deviceLost || channel.FramesLost() > lost};
}

std::string DeviceSession::WriteTarget() {
  switch (link().WriteDevice() == nullptr ? 0 : link().wiredFeatureHandle ? 1 : 2) {
    case 1: return "wired mouse";
    case 2: return "receiver";
    default: return "none";
  }
}

void ApplySelectedProfile(const GlobalOptions& options, int previousSlot) {
  DeviceSession device(options);
  SettingsModel& model = device.model();
  const int selected = model.CurrentProfileSlot();
  if (previousSlot == selected || !IsValidSlot(previousSlot)) return;
  SelectProfile(model, previousSlot);
  device.session().sync().PrimeShadows();
  SelectProfile(model, selected);
  device.Start(/*prime=*/false);
  if (!device.Connected()) return;
  device.session().RequestSync(kProfileSwitchFlags);
  device.session().Flush();
}

}  // namespace pelrin::cli
