// Speed of the device layer: a whole profile encoded, the shadows primed, and the CPU a synchronisation
// pass costs beyond the pauses the mouse demands (the clock here never sleeps and the transport only
// counts, so all that is measured is the program's own work).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "device/feature_transport.h"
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
    profile = DefaultProfileRecord(0, 0x3395, language);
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
  const LanguageTable& Texts() const override { return language; }

  ProfileRecord profile;
  LanguageTable language;
  DpiTable table;
  MacroLibrary library;
};

void BM_FullProfileEncode(benchmark::State& state) {
  BusyProfile busy;
  for (auto _ : state) {
    ProfileRecord record = busy.profile;
    SequenceCounter sequence;
    benchmark::DoNotOptimize(BuildFullProfileFrames(record, busy.table, busy.library, busy.language, sequence));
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

// Takes every transfer at once and only counts it: what is timed is the program's own work per pass
// (encode, compare, build frames, hand them over), with no firmware model behind the line.
class CountingTransport final : public FeatureTransport {
 public:
  bool IsFeatureOpen(DeviceKind device) const override { return device == DeviceKind::kReceiver; }
  bool SetFeatureReport(DeviceKind, const Report&) override {
    ++transfers;
    return true;
  }
  bool GetFeatureReport(DeviceKind, Report&) override {
    ++transfers;
    return true;
  }
  std::uint64_t transfers = 0;
};

// Pauses return at once and leave no record behind (a ManualClock would keep a growing list of them).
class NoWaitClock final : public Clock {
 public:
  Microseconds Now() const override { return now_; }
  void Wait(Milliseconds duration) override {
    now_ += duration;
    waited_ += duration;
  }
  Milliseconds waited() const { return waited_; }

 private:
  Microseconds now_{0};
  Milliseconds waited_{0};
};

// Two profiles that differ in every group and every macro, shown in turn: each pass writes everything
// without any set-up between the passes.
struct AlternatingProfiles final : SyncModel {
  AlternatingProfiles() {
    second = busy.profile;
    // Button 1 becomes a key and the macros move along buttons 2 to 5, so every key position differs and
    // every macro number gets another macro's events.
    second.keyAssignments[0].value = {0x10, 0x02, 0x00};
    second.keyAssignments[1] = KeyAssignment{};
    second.keyAssignments[1].value = {0x10, 0x08, 0x00};
    const int bound[] = {2, 3, 1, 2};
    for (std::size_t b = 0; b < 4; ++b) {
      KeyAssignment& slot = second.keyAssignments[b + 2];
      const auto index = static_cast<std::uint32_t>(bound[b]);
      CopyMacroKey(slot.macro, *busy.library.Item(*busy.library.FindMacroByIndex(index)).macro);
      slot.macroIndex = index;
    }
    second.XYSetting = {9, 19, 29, 39, 49, 59, 69, 79};
    second.DPILevelIndication.fill(MakeColour(0x12, 0x34, 0x56));
    second.PollingRateValue = {0, 0, 0};
    second.SetValue(kLiftDetectionHeight, u"1");
    second.SetValue(kKeyDebounce, u"8");
    second.Lighting1Speed[6] = 2;
    second.SetValue(kPowerDownTime, u"9");
    second.SetValue(kMotionWakeup, u"0");
  }
  ProfileRecord& ActiveProfile() override { return showSecond ? second : busy.profile; }
  const DpiTable& DpiTableInForce() const override { return busy.table; }
  const MacroLibrary& Library() const override { return busy.library; }
  const LanguageTable& Texts() const override { return busy.language; }

  BusyProfile busy;
  ProfileRecord second;
  bool showSecond = false;
};

// CPU time of a pass that writes everything (every group and all three macros differ from their
// shadows), paced as pelrinctl and the tests pace it (blocking; the pauses cost nothing here). Everything
// is built before the timed loop; "transfers" is what each pass hands to the transport.
void BM_PassOverheadBeyondWaits(benchmark::State& state) {
  AlternatingProfiles profiles;
  NoWaitClock clock;
  CountingTransport transport;
  ReportChannel channel(transport, clock);
  SettingsSync sync(channel, profiles);
  const unsigned everything = kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged;
  sync.MarkChanged(everything);
  benchmark::DoNotOptimize(sync.SyncSettings());  // the shadows now hold the first profile
  const std::uint64_t transfersBefore = transport.transfers;
  const Milliseconds waitedBefore = clock.waited();
  for (auto _ : state) {
    profiles.showSecond = !profiles.showSecond;
    sync.MarkChanged(everything);
    benchmark::DoNotOptimize(sync.SyncSettings());
  }
  const auto passes = static_cast<double>(state.iterations());
  state.counters["transfers"] = static_cast<double>(transport.transfers - transfersBefore) / passes;
  state.counters["paused_ms"] = static_cast<double>((clock.waited() - waitedBefore).count()) / passes;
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
