// Start-up of the window program next to a bare Qt window of the same size: time from the process's
// start to its first paint, and its peak resident memory, with the window's figures over the bare
// window's as ratios. The same bare window drawing a page of captions (--text) is measured in the same
// run, with the window's ratios to it: the share of the difference that any window with text pays. All
// run as child processes on the current display (run it under Xvfb), against a private data folder.
// The window is started on the simulated mouse (BM_StartupAgainstBareWindow) and as users start it, on the
// real hidraw backend (BM_StartupRealBackend...): the backend lists a private folder, empty or holding the
// nodes of a mouse that hid_node_server serves, and may open nothing outside it (PELRIN_REFUSE_REAL_DEVICES).
// PELRIN_BENCH_PROGRAM names another build of the window to start instead of this build's (a copy of
// an older build's bin/ folder, to compare before and after a change on the same machine and load).
// BM_PelrinIdleMinute is the CPU the shown window uses over a minute on the simulated mouse, read from
// /proc (--benchmark_filter=Idle to run it alone).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifdef HID_NODE_SERVER
#include "tests/fuse/node_server.h"
#endif

namespace {

struct Run {
  double seconds = 0;
  double peakKiB = 0;
  // The process's own CPU time (user and system) up to its first paint: less moved by other load on the
  // machine than the time to the paint, though it leaves out the X server's share.
  double cpuSeconds = 0;
  bool ok = false;
};

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Variables set for the window's process only, beside those every start gets.
using Environment = std::vector<std::pair<std::string, std::string>>;

Run RunOnce(const char* program, const char* argument, const char* folder, const Environment& environment = {}) {
  int out[2];
  if (pipe(out) != 0) return {};
  const long long started = NowNs();
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("PELRIN_EXIT_WHEN_SHOWN", "1", 1);
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);  // its own instance lock, beside any running window
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execl(program, program, argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char line[128] = {};
  FILE* stream = fdopen(out[0], "r");
  Run run;
  long long shown = 0;
  if (stream != nullptr && std::fgets(line, sizeof line, stream) != nullptr &&
      std::sscanf(line, "shown %lld", &shown) == 1) {
    run.seconds = static_cast<double>(shown - started) / 1e9;
    run.ok = true;
  }
  if (stream != nullptr) std::fclose(stream);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.peakKiB = static_cast<double>(usage.ru_maxrss);
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.ok = run.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The window program to start: this build's, unless PELRIN_BENCH_PROGRAM names another.
const char* WindowProgram() {
  const char* other = std::getenv("PELRIN_BENCH_PROGRAM");
  return other != nullptr && *other != '\0' ? other : PELRIN_PROGRAM;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The window program (with `argument` and `environment`) and the bare window started in turn, so all see the
// same load on the machine; each figure is the median of its runs, and the ratios are the window's over the
// bare window's.
void CompareStarts(benchmark::State& state, const char* argument, const Environment& environment) {
  // One data folder for all runs, filled by a first run that is not counted: a user's start finds its files.
  char folder[] = "/tmp/pelrin-startup-XXXXXX";
  if (mkdtemp(folder) == nullptr) return;
  RunOnce(WindowProgram(), argument, folder, environment);
  RunOnce(PELRIN_BARE_WINDOW, nullptr, folder);
  RunOnce(PELRIN_BARE_WINDOW, "--text", folder);
  std::vector<double> bareSeconds, pelrinSeconds, barePeak, pelrinPeak, textSeconds, textPeak, pelrinCpu, textCpu;
  for (auto _ : state) {
    const Run bare = RunOnce(PELRIN_BARE_WINDOW, nullptr, folder);
    const Run text = RunOnce(PELRIN_BARE_WINDOW, "--text", folder);
    const Run pelrin = RunOnce(WindowProgram(), argument, folder, environment);
    if (!bare.ok || !text.ok || !pelrin.ok) {
      state.SkipWithError("a program did not report its first paint (is DISPLAY set?)");
      break;
    }
    state.SetIterationTime(pelrin.seconds);
    bareSeconds.push_back(bare.seconds);
    pelrinSeconds.push_back(pelrin.seconds);
    barePeak.push_back(bare.peakKiB);
    pelrinPeak.push_back(pelrin.peakKiB);
    textSeconds.push_back(text.seconds);
    textPeak.push_back(text.peakKiB);
    pelrinCpu.push_back(pelrin.cpuSeconds);
    textCpu.push_back(text.cpuSeconds);
  }
  std::filesystem::remove_all(folder);
  if (bareSeconds.empty()) return;
  state.counters["bare_ms"] = Median(bareSeconds) * 1e3;
  state.counters["pelrin_ms"] = Median(pelrinSeconds) * 1e3;
  state.counters["time_ratio"] = Median(pelrinSeconds) / Median(bareSeconds);
  state.counters["bare_peak_KiB"] = Median(barePeak);
  state.counters["pelrin_peak_KiB"] = Median(pelrinPeak);
  state.counters["memory_ratio"] = Median(pelrinPeak) / Median(barePeak);
  state.counters["text_ms"] = Median(textSeconds) * 1e3;
  state.counters["text_peak_KiB"] = Median(textPeak);
  state.counters["time_ratio_to_text"] = Median(pelrinSeconds) / Median(textSeconds);
  state.counters["memory_ratio_to_text"] = Median(pelrinPeak) / Median(textPeak);
  state.counters["pelrin_cpu_ms"] = Median(pelrinCpu) * 1e3;
  state.counters["text_cpu_ms"] = Median(textCpu) * 1e3;
  state.counters["cpu_ratio_to_text"] = Median(pelrinCpu) / Median(textCpu);
}

void BM_StartupAgainstBareWindow(benchmark::State& state) { CompareStarts(state, "--simulate=wired", {}); }

// As users start it: the real hidraw backend, here on a private folder with no node in it (no mouse plugged).
void BM_StartupRealBackendNoMouse(benchmark::State& state) {
  char nodes[] = "/tmp/pelrin-startup-nodes-XXXXXX";
  if (mkdtemp(nodes) == nullptr) return;
  CompareStarts(state, nullptr, {{"PELRIN_HIDRAW_DIR", nodes}, {"PELRIN_REFUSE_REAL_DEVICES", "1"}});
  std::filesystem::remove_all(nodes);
}

#ifdef HID_NODE_SERVER
// The same with a wired mouse plugged in, its nodes served through FUSE.
void BM_StartupRealBackendServedMouse(benchmark::State& state) {
  if (const std::string why = pelrin::testing::NodeServer::Unavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  char root[] = "/tmp/pelrin-startup-served-XXXXXX";
  if (mkdtemp(root) == nullptr) return;
  {
    pelrin::testing::NodeServer server(std::filesystem::path(root) / "server");
    if (!server.error().empty()) {
      state.SkipWithError(server.error().c_str());
    } else if (server.Plug("wired").empty()) {
      state.SkipWithError("the served mouse did not plug in");
    } else {
      CompareStarts(state, nullptr, {{"PELRIN_HIDRAW_DIR", server.Nodes().string()}, {"PELRIN_REFUSE_REAL_DEVICES", "1"}});
    }
  }
  std::filesystem::remove_all(root);
}
#endif

// CPU time (user + system) of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  char buffer[1024] = {};
  const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  buffer[got] = '\0';
  // Fields after the command name, which is in parentheses and may hold spaces.
  const char* rest = std::strrchr(buffer, ')');
  if (rest == nullptr) return -1;
  unsigned long utime = 0, stime = 0;
  if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The window shown, no input: what the process spends over a minute (its connection timer runs each second).
void BM_PelrinIdleMinute(benchmark::State& state) {
  for (auto _ : state) {
    char folder[] = "/tmp/pelrin-idle-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    const pid_t child = fork();
    if (child == 0) {
      setenv("XDG_CONFIG_HOME", folder, 1);
      setenv("XDG_RUNTIME_DIR", folder, 1);  // its own instance lock, beside any running window
      execl(PELRIN_PROGRAM, PELRIN_PROGRAM, "--simulate=wired", static_cast<char*>(nullptr));
      _exit(127);
    }
    sleep(5);  // start-up and the first status exchange
    const double before = CpuSeconds(child);
    sleep(60);
    const double after = CpuSeconds(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    std::filesystem::remove_all(folder);
    if (before < 0 || after < 0) {
      state.SkipWithError("the program ended early (is DISPLAY set?)");
      return;
    }
    state.SetIterationTime(60);
    state.counters["cpu_s_per_minute"] = after - before;
    state.counters["cpu_percent"] = (after - before) / 60.0 * 100.0;
  }
}

BENCHMARK(BM_StartupAgainstBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartupRealBackendNoMouse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
#ifdef HID_NODE_SERVER
BENCHMARK(BM_StartupRealBackendServedMouse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
#endif
BENCHMARK(BM_PelrinIdleMinute)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
