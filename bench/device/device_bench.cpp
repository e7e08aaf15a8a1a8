// Speed of the device layer: a whole profile encoded, the shadows primed, and the time a synchronisation
// pass spends beyond the pauses the mouse demands (the clock here never sleeps, so all that is measured
// is that overhead).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "device/full_profile.h"
#include "device/sim/simulated_mouse.h"
#include "device/sync.h"
#include "settings/profile_defaults.h"

namespace pelrin {
namespace {

// A profile with three distinct 84-stroke macros (168 events each, the most a macro may hold) on five
// buttons, and lighting mode 6, so that every encoder has real work.
struct BusyProfile final : SyncModel {
  BusyProfile() {
    BuildDpiTable(0x3395, table);
    profile = DefaultProfileRecord(0, 0x3395);
    profile.Lighting1ModeValue[0] = 6;
    for (int m = 0; m < 3; ++m) {
      MacroItem item;
      item.name = u"macro";
      item.macro = std::make_unique<MacroKey>(CreateMacroKey(item.name));
      item.macro->index = static_cast<std::uint32_t>(m + 1);
      for (int i = 0; i < 84; ++i) InsertStroke(*item.macro, item.macro->actionCount, static_cast<std::uint8_t>(0x41 + m));
      library.Store({0, m, 0, 0}, std::move(item));
    }
    const int bound[] = {1, 2, 3, 1, 2};
    for (std::size_t b = 0; b < 5; ++b) {
      KeyAssignment& slot = profile.keyAssignments[b + 1];
      const auto index = static_cast<std::uint32_t>(bound[b]);
      CopyMacroKey(slot.macro, *library.Item(*library.FindMacroByIndex(index)).macro);
      slot.macroIndex = index;
      slot.value = {0x90, 0, 0};
    }
  }
  ProfileRecord& ActiveProfile() override { return profile; }
  const DpiTable& DpiTableInForce() const override { return table; }
  const MacroLibrary& Library() const override { return library; }

  ProfileRecord profile;
  DpiTable table;
  MacroLibrary library;
};

void BM_FullProfileEncode(benchmark::State& state) {
  BusyProfile busy;
  for (auto _ : state) {
    ProfileRecord record = busy.profile;
    SequenceCounter sequence;
    benchmark::DoNotOptimize(BuildFullProfileFrames(record, busy.table, busy.library, sequence));
  }
}
BENCHMARK(BM_FullProfileEncode)->Unit(benchmark::kMicrosecond);

void BM_PrimeShadows(benchmark::State& state) {
  BusyProfile busy;
  ManualClock clock;
  SimulatedMouse mouse(clock);
  SimulatedTransport transport(mouse, false, true);
  ReportChannel channel(transport, clock);
  SettingsSync sync(channel, busy);
  for (auto _ : state) {
    sync.PrimeShadows();
    benchmark::DoNotOptimize(sync.shadows());
  }
}
BENCHMARK(BM_PrimeShadows)->Unit(benchmark::kMicrosecond);

// A pass that writes everything: every group and all three macros differ from their shadows.
void BM_PassOverheadBeyondWaits(benchmark::State& state) {
  BusyProfile busy;
  ManualClock clock;
  SimulatedMouse mouse(clock);
  SimulatedTransport transport(mouse, false, true);
  ReportChannel channel(transport, clock);
  std::optional<SettingsSync> sync;
  std::size_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sync.emplace(channel, busy);  // zero shadows: the mouse is believed to hold nothing
    mouse.ClearFrames();
    clock.ClearWaits();
    sync->MarkChanged(kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged);
    state.ResumeTiming();
    benchmark::DoNotOptimize(sync->SyncSettings());
    frames = mouse.frames().size();
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["demanded_wait_ms"] = static_cast<double>(clock.TotalWaited().count());
}
BENCHMARK(BM_PassOverheadBeyondWaits)->Unit(benchmark::kMicrosecond);

// The same pass paced by deadlines, as the window runs it: the pass itself (encode, compare, queue, first
// frame) is timed; each later step of the event loop sends one frame, and the 99th percentile and the
// longest of those steps are the counters: together they bound what a pass adds to the loop's longest
// stall (the longest step over many thousands also catches the scheduler's own interruptions).
void BM_DeadlinePassSteps(benchmark::State& state) {
  BusyProfile busy;
  ManualClock clock;
  SimulatedMouse mouse(clock);
  SimulatedTransport transport(mouse, false, true);
  ReportChannel channel(transport, clock, Pacing::kDeadlines);
  std::optional<SettingsSync> sync;
  std::vector<double> stepsUs;
  for (auto _ : state) {
    state.PauseTiming();
    sync.emplace(channel, busy);
    mouse.ClearFrames();
    sync->MarkChanged(kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged);
    state.ResumeTiming();
    benchmark::DoNotOptimize(sync->SyncSettings());
    state.PauseTiming();
    while (const std::optional<Microseconds> next = channel.NextDeadline()) {
      clock.Advance(*next - clock.Now());
      const auto start = std::chrono::steady_clock::now();
      channel.SendDue();
      stepsUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    clock.Advance(Milliseconds{60});
    state.ResumeTiming();
  }
  state.counters["frames"] = static_cast<double>(mouse.frames().size());
  std::sort(stepsUs.begin(), stepsUs.end());
  state.counters["p99_step_us"] = stepsUs.empty() ? 0 : stepsUs[stepsUs.size() * 99 / 100];
  state.counters["longest_step_us"] = stepsUs.empty() ? 0 : stepsUs.back();
}
BENCHMARK(BM_DeadlinePassSteps)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelrin
