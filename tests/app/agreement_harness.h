// A model-based agreement run: a seeded random sequence of steps against the real window in-process
// (real input events on its controls), the simulated mouse's own buttons, pelrinctl processes talking to
// the window's instance socket, unplugging, failing writes, ending and starting the program again over the
// same mouse and data folder. At quiet points the mouse, the files and the window's controls are checked
// against the window's model, and between steps the profiles no step aimed at must stay as they were.
//
// The harness needs the window test program's environment: a QApplication (WindowApp), the skins beside
// the programs, an X server or the offscreen platform. Nothing here uses a test framework: a run returns
// its verdict, so the soak program runs it too.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/program/app_context.h"
#include "app/main_window/main_window.h"
#include "app/session/session_driver.h"
#include "app/program/single_instance.h"
#include "device/clock.h"
#include "device/session/program_session.h"

#include "app/program/ending_signals.h"

namespace pelrin::test {

// Real time that the harness can move forward: a steady clock plus an offset, so a ten-second deferred
// save is reached at once. Waits sleep for real.
class OffsetClock final : public Clock {
 public:
  Microseconds Now() const override { return steady_.Now() + Microseconds(offset_.load()); }
  void Wait(Milliseconds duration) override { steady_.Wait(duration); }
  void Jump(Microseconds by) { offset_ += by.count(); }

 private:
  mutable SteadyClock steady_;
  std::atomic<long long> offset_{0};
};

struct AgreementResult {
  bool passed = true;
  int stepsRun = 0;
  // On failure: the seed, the step, what disagreed and the steps so far.
  std::string report;
};

// The seed and length a test run uses: PELRIN_AGREEMENT_SEED and PELRIN_AGREEMENT_STEPS when set.
std::optional<std::uint64_t> SeedFromEnvironment();
int StepsFromEnvironment(int otherwise);
// PELRIN_AGREEMENT_WITHOUT: comma-separated parts of step names to leave out (for example "mouse,SIGTERM"),
// to look at one kind of fault while others are still there.
std::vector<std::string> LeftOutFromEnvironment();

class AgreementHarness {
 public:
  // `folder`: an empty folder the run owns (the data folder, the instance socket, the files of the steps).
  // `leftOut`: steps whose names contain one of these are never taken.
  AgreementHarness(std::filesystem::path folder, std::uint64_t seed, int steps, std::vector<std::string> leftOut = {});
  ~AgreementHarness();
  AgreementHarness(const AgreementHarness&) = delete;
  AgreementHarness& operator=(const AgreementHarness&) = delete;

  AgreementResult Run();

 private:
  struct Step {
    enum class Kind { kCurrentOnly, kSpansSteps, kMayRestart };
    const char* name;
    std::function<int()> weight;  // 0: cannot be taken now
    std::function<void()> action;
    Kind kind = Kind::kCurrentOnly;
  };
  // One start of the program, as main builds it.
  struct Program {
    std::unique_ptr<ProgramSession> session;
    std::unique_ptr<SessionDriver> driver;
    std::unique_ptr<app::CPelrinDlg> window;
    std::unique_ptr<app::SingleInstance> instance;
    std::unique_ptr<app::EndingSignals> endingSignals;
  };
  struct ModelSnapshot {
    std::array<ProfileRecord, kProfileCount> profiles;
    int currentSlot = 0;
    std::vector<int> shown;
  };
  struct CtlRun {
    int exitCode = -1;
    std::string out, err;
  };

  void BuildSteps();
  void RunFrom(bool insideDialog);
  void TakeStep();
  void Note(const std::string& text);
  void Fail(const std::string& what);
  bool Failed() const { return failure_.has_value(); }
  bool Expect(bool condition, const std::string& what);

  // The program.
  void StartProgram();
  void EndProgram(const char* how);
  void RestartAfterEnd(const char* how);
  bool Running() const { return program_.window != nullptr; }
  bool WindowUsable() const;
  bool LiftShown() const;
  bool ApplyShown() const;
  ProgramSession& Session() { return *program_.session; }
  app::CPelrinDlg& Window() { return *program_.window; }
  SettingsModel& Model() { return program_.session->model(); }
  int PluggedCount() const;
  bool Settled();
  ModelSnapshot Snapshot();
  void CompareWithSnapshot(const ModelSnapshot& before, const char* after);
  void CheckOthersUnchanged(const ModelSnapshot& before, int targetSlot, const std::string& step);

  // Window input.
  bool ShowControl(unsigned id, unsigned header);
  void Click(unsigned id);
  void ClickAt(const QPoint& at);
  void ClickStageCheck();
  void ClickPolling();
  void ClickLift();
  void ClickSleepDial();
  void ClickMoveLighting();
  void ClickMotionWake();
  void ChooseProfileFromList();
  enum class OpenDialog { kNone, kDpiValue, kMacroManager };
  void RunWithDialogOpen(OpenDialog kind, unsigned button);
  void CloseDialog();
  void CancelOpenDialogs();
  bool DialogOpen() const { return dialog_ != OpenDialog::kNone; }
  void OpenDpiDialog();
  void CloseDpiDialog();
  void OpenMacroManager();
  void CloseMacroManager();
  void ClickApply();
  void AssignMouseFunction();

  // The mouse, the devices, pelrinctl.
  void PressMouseButton(bool dpi);
  void FailWrites(bool fail);
  void Unplug();
  void Replug();
  CtlRun Pelrinctl(const QStringList& arguments);
  void CtlSelect();
  void CtlImportProfile();
  void CtlApply();
  void CtlImportMacro();
  void StartWatch();
  void StopWatch();

  // The three checks.
  void CheckAll();
  void CheckControls();
  void CheckMouse();
  void CheckFiles();

  std::filesystem::path folder_;
  std::filesystem::path configHome_;
  std::filesystem::path runtime_;
  std::uint64_t seed_;
  int total_;
  std::mt19937_64 random_;
  std::vector<std::string> leftOut_;
  OffsetClock clock_;
  app::AppContext context_;
  Program program_;
  std::optional<SimulatedMouseState> mouseState_;  // what the mouse held when the last program ended
  std::vector<Step> steps_;
  std::size_t closeDialogStep_ = 0;
  std::vector<std::string> log_;
  std::optional<std::string> failure_;
  int next_ = 0;
  int importTarget_ = 0;

  // Counted from the session's events of the running program.
  int passes_ = 0;
  int saves_ = 0;
  int buttonChanges_ = 0;

  bool failingWrites_ = false;
  OpenDialog dialog_ = OpenDialog::kNone;
  std::optional<ModelSnapshot> beforeDialogClose_;
  std::unique_ptr<QProcess> watch_;
  int watchSteps_ = 0;

  std::atomic<long long> stepStarted_{std::chrono::steady_clock::now().time_since_epoch().count()};
  std::atomic<int> stepNumber_{0};
  std::atomic<bool> stopWatchdog_{false};
  std::thread watchdog_;
};

}  // namespace pelrin::test
