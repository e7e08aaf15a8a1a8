// How long the Qt event loop goes without running while a full synchronisation pass goes out through the
// session driver: the largest gap between ticks of a 1 ms timer, a pass with four bound macros (26 packets
// and four key positions) sent to the simulated mouse. The goal is under 20 ms. On a loaded machine the
// scheduler's own stalls dominate that figure; the idle loop and the processor time between ticks tell
// them apart from the pass's.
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

void RunUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer check;
  check.setInterval(5);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(std::chrono::seconds(30), &loop, [&] { loop.quit(); });
  check.start();
  if (!done()) loop.exec();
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
    ProgramSession program(options);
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
void BM_EventLoopStallDuringFullPass(benchmark::State& state) { MeasureStall(state, true); }
void BM_EventLoopStallIdle(benchmark::State& state) { MeasureStall(state, false); }
BENCHMARK(BM_EventLoopStallDuringFullPass)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventLoopStallIdle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelrin
