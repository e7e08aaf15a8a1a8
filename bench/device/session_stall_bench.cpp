// How long the Qt event loop goes without running while a full synchronisation pass goes out through the
// session driver: the largest gap between ticks of a 1 ms timer, a pass with four bound macros (26 packets
// and four key positions) sent to the simulated mouse. The goal is under 20 ms. On a loaded machine the
// scheduler's own stalls dominate that figure; the idle loop and the processor time between ticks tell
// them apart from the pass's.
//
// BM_EventLoopStallSlowServedDevice runs the real hidraw backend against a mouse that hid_node_server serves
// through FUSE with every feature transfer taking a second (as a device at its USB control timeout does), and
// gives the same figures for a pass that writes the whole profile. The goal there is under 16 ms: the
// transfers must not run on the event loop.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/session/session_driver.h"
#include "device/session/program_session.h"
#include "tests/support/bound_macros.h"
#include "tests/support/run_until.h"
#ifdef HID_NODE_SERVER
#include "tests/fuse/node_server.h"
#include "tests/support/open_session.h"
#endif

namespace pelrin {
namespace {

namespace fs = std::filesystem;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "session_stall_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

double ThreadCpuMs() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

// The bench looks every 5 ms, so that its own checks weigh little against the stalls it measures.
void RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  static_cast<void>(testing::RunUntil(done, limit, std::chrono::milliseconds(5)));
}

// With `pass` false the loop only idles for as long: the machine's own stalls, to read the figure against.
void MeasureStall(benchmark::State& state, bool pass) {
  App();
  const fs::path root = fs::temp_directory_path() / ("session-stall-bench-" + std::to_string(::getpid()));
  double worstStallMs = 0;
  std::size_t frames = 0;
  std::vector<double> gapsMs;
  double worstBusyMs = 0;
  for (auto _ : state) {
    fs::remove_all(root);
    ProgramSessionOptions options;
    options.simulate = "wired";
    options.configRoot = root;
    const std::unique_ptr<ProgramSession> programOwned = OpenSessionForTest(options);
    ProgramSession& program = *programOwned;
    SessionDriver driver(program.session());
    program.Start();
    driver.Rearm();
    RunUntil([&] { return !program.session().syncPending() && program.session().channel().Idle(); });
    testing::BindFourMacros(program.model().CurrentRecord(), program.library());
    program.simulated()->WithMouse([](SimulatedMouse& mouse) {
      mouse.ClearFrames();
      return 0;
    });

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    auto last = std::chrono::steady_clock::now();
    double lastCpuMs = ThreadCpuMs();
    std::chrono::steady_clock::duration worst{0};
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const auto now = std::chrono::steady_clock::now();
      worst = std::max(worst, now - last);
      gapsMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      const double cpuMs = ThreadCpuMs();
      worstBusyMs = std::max(worstBusyMs, cpuMs - lastCpuMs);
      lastCpuMs = cpuMs;
    });
    const auto start = std::chrono::steady_clock::now();
    ticker.start();
    last = std::chrono::steady_clock::now();
    lastCpuMs = ThreadCpuMs();
    if (pass) {
      driver.RequestSync(kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged);
      RunUntil([&] { return !program.session().syncPending() && program.session().channel().Idle(); });
    } else {
      RunUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2200); });
    }
    ticker.stop();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    worstStallMs = std::max(worstStallMs, std::chrono::duration<double, std::milli>(worst).count());
    frames = program.simulated()->WithMouse([](SimulatedMouse& mouse) { return mouse.frames().size(); });
  }
  fs::remove_all(root);
  state.counters["max_stall_ms"] = worstStallMs;
  // Processor time the loop's thread spent between two ticks: its own work, whatever the scheduler did.
  state.counters["max_busy_ms"] = worstBusyMs;
  // A loaded machine stalls any loop now and then: the 99th percentile and the count of gaps over 20 ms
  // show whether the stalls are the pass's or the machine's (compare with the idle loop).
  std::sort(gapsMs.begin(), gapsMs.end());
  state.counters["p99_gap_ms"] = gapsMs.empty() ? 0 : gapsMs[gapsMs.size() * 99 / 100];
  state.counters["gaps_over_20ms"] =
      static_cast<double>(std::count_if(gapsMs.begin(), gapsMs.end(), [](double gap) { return gap > 20; }));
  state.counters["frames"] = static_cast<double>(frames);
}
// The gaps between ticks of a 1 ms timer on the event loop, and the loop thread's busiest stretch.
class LoopProbe {
 public:
  LoopProbe() {
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(1);
    QObject::connect(&ticker_, &QTimer::timeout, [this] {
      const auto now = std::chrono::steady_clock::now();
      gapsMs_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
      last_ = now;
      const double cpuMs = ThreadCpuMs();
      worstBusyMs_ = std::max(worstBusyMs_, cpuMs - lastCpuMs_);
      lastCpuMs_ = cpuMs;
    });
    ticker_.start();
    last_ = std::chrono::steady_clock::now();
    lastCpuMs_ = ThreadCpuMs();
  }
  void Stop() { ticker_.stop(); }
  void Report(benchmark::State& state) {
    std::sort(gapsMs_.begin(), gapsMs_.end());
    state.counters["max_stall_ms"] = gapsMs_.empty() ? 0 : gapsMs_.back();
    state.counters["max_busy_ms"] = worstBusyMs_;
    state.counters["p99_gap_ms"] = gapsMs_.empty() ? 0 : gapsMs_[gapsMs_.size() * 99 / 100];
    state.counters["gaps_over_16ms"] =
        static_cast<double>(std::count_if(gapsMs_.begin(), gapsMs_.end(), [](double gap) { return gap > 16; }));
  }

 private:
  QTimer ticker_;
  std::chrono::steady_clock::time_point last_;
  double lastCpuMs_ = 0;
  double worstBusyMs_ = 0;
  std::vector<double> gapsMs_;
};

#ifdef HID_NODE_SERVER
// A whole-profile pass through the window's session driver to a served mouse whose transfers take
// `state.range(0)` milliseconds each.
void BM_EventLoopStallSlowServedDevice(benchmark::State& state) {
  App();
  if (const std::string why = testing::NodeServer::Unavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const fs::path root = fs::temp_directory_path() / ("session-stall-slow-" + std::to_string(::getpid()));
  fs::remove_all(root);
  testing::NodeServer server(root / "server");
  if (!server.error().empty()) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  ::setenv("PELRIN_HIDRAW_DIR", server.Nodes().c_str(), 1);
  ::setenv("PELRIN_REFUSE_REAL_DEVICES", "1", 1);
  server.Plug("wired");
  const auto delay = std::to_string(static_cast<double>(state.range(0)) / 1000.0);
  std::size_t frames = 0;
  double passMs = 0;
  for (auto _ : state) {
    server.Command("transfer-delay 0");
    ProgramSessionOptions options;
    options.configRoot = root / "config";
    const std::unique_ptr<ProgramSession> programOwned = OpenSessionForTest(options);
    ProgramSession& program = *programOwned;
    SessionDriver driver(program.session());
    program.Start();
    driver.Rearm();
    RunUntil([&] { return !program.session().syncPending() && program.session().channel().Idle(); });
    const std::size_t before = server.LogText().size();
    server.Command("transfer-delay " + delay);

    LoopProbe probe;
    const auto start = std::chrono::steady_clock::now();
    program.session().sync().WriteEverythingOnNextPass();
    driver.RequestSync(kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged);
    RunUntil([&] { return !program.session().syncPending() && program.session().channel().Idle(); },
             std::chrono::seconds(600));
    probe.Stop();
    passMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(passMs / 1000.0);
    probe.Report(state);
    const std::string log = server.LogText().substr(before);
    frames = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    server.Command("transfer-delay 0");
  }
  fs::remove_all(root / "config");
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["pass_ms"] = passMs;
}
BENCHMARK(BM_EventLoopStallSlowServedDevice)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

void BM_EventLoopStallDuringFullPass(benchmark::State& state) { MeasureStall(state, true); }
void BM_EventLoopStallIdle(benchmark::State& state) { MeasureStall(state, false); }
BENCHMARK(BM_EventLoopStallDuringFullPass)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventLoopStallIdle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelrin
