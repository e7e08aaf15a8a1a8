// Measures the CPU time the device link's readers use while the mouse is idle: a served wired mouse and
// receiver, both readers blocked in their reads for 10 s (or the seconds given). Not a test; prints figures.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "device/hid/hidraw_backend.h"
#include "device/link/device_link.h"
#include "tests/fuse/node_server.h"

namespace {

// Every host callback is left empty, so while main sleeps the process spends CPU only in the
// link's own threads, chiefly the two readers blocked on their input nodes.
struct QuietHost : pelrin::device::DeviceLinkHost {
  void RequestDiscoverySync() override {}
  void StartConnectionTimer() override {}
  void QueryStatus() override {}
  void ShowBattery() override {}
  void RefreshWindow() override {}
  void LastDeviceRemoved() override {}
  void HandleInputChange(const pelrin::device::InputChange&) override {}
};

// CPU time of every thread in this process, the link's reader threads included; for example 2 s
// and 500000000 ns give 2.5.
double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// User and system time of another process, from /proc/PID/stat (fields 14 and 15, in clock ticks).
double OtherProcessSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Field 2, the command name, is in parentheses and may itself hold spaces or ')', so parsing
  // starts two characters after the last ')', skipping ") ", which puts the stream at field 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  // The index starts at 3 to match the first field read; only fields 14 and 15, user and system
  // ticks, are summed, and the loop stops after field 15.
  for (int index = 3; fields >> field && index <= 15; ++index) {
    if (index >= 14) ticks += std::stod(field);
  }
  // Ticks become seconds through the clock rate; 25 ticks at 100 per second is 0.25 s.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  if (const std::string reason = pelrin::testing::NodeServer::Unavailable(); !reason.empty()) {
    std::cerr << reason << '\n';
    return 1;
  }
  pelrin::testing::NodeServer server(std::filesystem::temp_directory_path() /
                                     ("reader-idle-cpu-" + std::to_string(getpid())));
  if (!server.error().empty()) {
    std::cerr << server.error() << '\n';
    return 1;
  }
  const auto wired = server.Plug("wired");
  const auto receiver = server.Plug("receiver");
  auto backend = pelrin::hid::MakeHidrawFolderBackend(server.Nodes().string());
  QuietHost host;
  pelrin::device::DeviceLink link(*backend, host);
  link.DiscoverDevices();
  // Waits up to 1000 × 10 ms = 10 s until the server counts an open handle on each device's third
  // node, the input node the reader opens; at() throws if a plug returned fewer nodes.
  for (int i = 0; i < 1000 && (server.Stat(wired.at(2), "open") < 1 || server.Stat(receiver.at(2), "open") < 1); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!link.ReaderBusy(pelrin::DeviceKind::kWired) || !link.ReaderBusy(pelrin::DeviceKind::kReceiver)) {
    std::cerr << "the readers did not start\n";
    return 1;
  }
  const double before = ProcessSeconds(), serverBefore = OtherProcessSeconds(server.pid());
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double used = ProcessSeconds() - before, serverUsed = OtherProcessSeconds(server.pid()) - serverBefore;
  // The share divides seconds of CPU by seconds of wall time; 0.005 s used over 10 s prints 0.050
  // ms... as 0.0500 %.
  std::printf("two idle readers over %d s: %.3f ms CPU (%.4f %%); node server: %.3f ms\n", seconds, used * 1000,
              used * 100 / seconds, serverUsed * 1000);
  return 0;
}
