// The agreement run: its step table, the program's starts and ends, and the three checks.
#include "tests/app/agreement_harness.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QTimer>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <sstream>

#include "app/assignment/assignment_logic.h"
#include "app/assignment/assignment_menu.h"
#include "app/assignment/assignment_page.h"
#include "app/dialogs/dpi_value_dialog.h"
#include "app/macro_manager/macro_manager_dialog.h"
#include "app/macro_manager/macro_popups.h"
#include "app/main_window/main_ids.h"
#include "app/profiles/profile_page.h"
#include "app/profiles/profile_popups.h"
#include "app/program/remote_commands.h"
#include "device/encoding.h"
#include "device/full_profile.h"
#include "device/sim/simulated_mouse.h"
#include "device/sync.h"
#include "macros/library_operations.h"
#include "settings/app_settings.h"
#include "settings/profile_file.h"
#include "settings/text.h"
#include "ui/buttons.h"
#include "ui/popup.h"
#include "ui/skin.h"
#include "ui/ui_scale.h"
#include "ui/value_controls.h"
#include "tests/support/open_session.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;
using hid::SimulatedDevice;

// Deadlines: generous, since two cores are shared with the X server, pelrinctl and other tests.
constexpr int kSettleMs = 15000;
constexpr int kEventMs = 8000;
constexpr int kCtlMs = 30000;
// After writes recover, the connection timer's ticks are given this long to bring the mouse up to date.
constexpr int kRecoveryMs = 5000;

template <class Predicate>
bool WaitUntil(Predicate done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QTest::qSleep(1);
  }
  return true;
}

template <class T>
T* VisibleTopLevel() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* found = dynamic_cast<T*>(top); found != nullptr && found->isVisible()) return found;
  }
  return nullptr;
}

std::string Text(const std::u16string& text) { return ToUtf8(text); }
int Number(const std::u16string& text) { return std::atoi(ToUtf8(text).c_str()); }

// Which parts of two records differ, for a readable failure.
std::string RecordDifferences(const ProfileRecord& want, const ProfileRecord& got) {
  std::ostringstream out;
  for (std::size_t i = 0; i < want.namedSettings.size(); ++i) {
    if (want.namedSettings[i] != got.namedSettings[i]) {
      out << " " << Text(want.namedSettings[i].key) << "=" << Text(want.namedSettings[i].value) << "/"
          << Text(got.namedSettings[i].value);
    }
  }
  for (std::size_t b = 0; b < kButtonCount; ++b) {
    const KeyAssignment& w = want.keyAssignments[b];
    const KeyAssignment& g = got.keyAssignments[b];
    if (w == g) continue;
    out << " button" << b << " " << Text(w.name) << "/" << Text(g.name);
    out << std::hex << " [" << int(w.value[0]) << " " << int(w.value[1]) << " " << int(w.value[2]) << "]/["
        << int(g.value[0]) << " " << int(g.value[1]) << " " << int(g.value[2]) << "]" << std::dec;
    if (w.macroIndex != g.macroIndex) out << " macro index " << w.macroIndex << "/" << g.macroIndex;
    if (!(w.macro == g.macro)) {
      out << " macro copy " << Text(w.macro.name) << "/" << Text(g.macro.name) << " actions " << w.macro.actionCount << "/"
          << g.macro.actionCount << " commands " << int(w.macro.commandCount) << "/" << int(g.macro.commandCount);
      if (w.macro.index != g.macro.index) out << " index " << w.macro.index << "/" << g.macro.index;
      if (w.macro.loopType != g.macro.loopType || w.macro.loopCount != g.macro.loopCount) {
        out << " loop " << int(w.macro.loopType) << "x" << int(w.macro.loopCount) << "/" << int(g.macro.loopType) << "x"
            << int(g.macro.loopCount);
      }
      for (std::size_t a = 0; a < w.macro.actions.size(); ++a) {
        if (w.macro.actions[a] == g.macro.actions[a]) continue;
        out << std::hex << " action " << std::dec << a << std::hex << " " << w.macro.actions[a] << "/"
            << g.macro.actions[a] << std::dec;
        break;
      }
    }
  }
  if (want.PollingRateValue != got.PollingRateValue || want.PollingRateName != got.PollingRateName) {
    out << " polling " << int(want.PollingRateValue[0]) << "/" << int(got.PollingRateValue[0]);
  }
  if (want.DPIOffOnFlagValue != got.DPIOffOnFlagValue) {
    out << " stages " << int(want.DPIOffOnFlagValue) << "/" << int(got.DPIOffOnFlagValue);
  }
  if (want.CurrentDPILevelValue != got.CurrentDPILevelValue) {
    out << " active " << int(want.CurrentDPILevelValue) << "/" << int(got.CurrentDPILevelValue);
  }
  if (want.XYSetting != got.XYSetting) out << " dpi values";
  if (want.DPILevelIndication != got.DPILevelIndication) out << " dpi colours";
  if (want.Lighting1ModeValue != got.Lighting1ModeValue || want.Lighting1Speed != got.Lighting1Speed ||
      want.Lighting1Brightness != got.Lighting1Brightness || want.Lighting1Direction != got.Lighting1Direction ||
      want.Lighting1FixedColor != got.Lighting1FixedColor || want.Lighting1ColorSelected != got.Lighting1ColorSelected) {
    out << " lighting";
  }
  const std::string text = out.str();
  return text.empty() ? " (other fields)" : text;
}

// The absolute stage that the active count names: the count-th enabled stage, or -1.
int ActiveStage(std::uint8_t mask, int count) {
  int seen = 0;
  for (int k = 0; k < 8; ++k) {
    if ((mask & (1u << k)) == 0) continue;
    if (seen++ == count) return k;
  }
  return -1;
}

}  // namespace

std::optional<std::uint64_t> SeedFromEnvironment() {
  const char* text = std::getenv("PELRIN_AGREEMENT_SEED");
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::strtoull(text, nullptr, 10);
}

std::vector<std::string> LeftOutFromEnvironment() {
  std::vector<std::string> names;
  const char* text = std::getenv("PELRIN_AGREEMENT_WITHOUT");
  std::istringstream list(text != nullptr ? text : "");
  for (std::string name; std::getline(list, name, ',');) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

int StepsFromEnvironment(int otherwise) {
  const char* text = std::getenv("PELRIN_AGREEMENT_STEPS");
  if (text == nullptr || *text == '\0') return otherwise;
  const int steps = std::atoi(text);
  return steps > 0 ? steps : otherwise;
}

AgreementHarness::AgreementHarness(std::filesystem::path folder, std::uint64_t seed, int steps,
                                   std::vector<std::string> leftOut)
    : folder_(std::move(folder)), seed_(seed), total_(steps), random_(seed), leftOut_(std::move(leftOut)) {
  configHome_ = folder_ / "config-home";
  runtime_ = folder_ / "runtime";
  std::filesystem::create_directories(configHome_);
  std::filesystem::create_directories(runtime_);
  std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
  BuildSteps();
  // A step that hangs (a modal window nobody answers) would stop the whole test program silently: after
  // four minutes on one step the run says where it was and aborts.
  watchdog_ = std::thread([this] {
    while (!stopWatchdog_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (std::chrono::steady_clock::now() - std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(stepStarted_.load())) >
          std::chrono::minutes(4)) {
        std::fprintf(stderr, "agreement run hangs: seed %llu, step %d (replay with PELRIN_AGREEMENT_SEED=%llu)\n",
                     static_cast<unsigned long long>(seed_), stepNumber_.load(), static_cast<unsigned long long>(seed_));
        std::abort();
      }
    }
  });
}

AgreementHarness::~AgreementHarness() {
  stopWatchdog_ = true;
  watchdog_.join();
  if (watch_) {
    watch_->kill();
    watch_->waitForFinished(5000);
  }
  if (Running()) {
    CancelOpenDialogs();
    program_.window->ExitProgram();
    program_.window->Shutdown();
    program_.window.reset();
    program_.driver.reset();
    program_.session.reset();
    program_.instance.reset();
  }
}

// ---- the run ----

void AgreementHarness::BuildSteps() {
  auto usable = [this](int weight) { return [this, weight] { return WindowUsable() ? weight : 0; }; };
  auto running = [this](int weight) { return [this, weight] { return Running() ? weight : 0; }; };
  // Ending needs a window with no dialog open, and working writes: what a mouse did not get before the end,
  // no later start can know of.
  auto endable = [this](int weight) {
    return [this, weight] { return Running() && !DialogOpen() && !failingWrites_ ? weight : 0; };
  };
  // Most steps change no profile but the current one (and the one they import into); a step that may
  // start the program again is checked against the model it ended with instead, and a dialog's steps
  // check themselves (its result lands only once its loop is left).
  constexpr Step::Kind kSpans = Step::Kind::kSpansSteps;
  constexpr Step::Kind kRestarts = Step::Kind::kMayRestart;
  steps_ = {
      {"polling radio", usable(6), [this] { ClickPolling(); }},
      {"stage check", usable(5), [this] { ClickStageCheck(); }},
      {"lift radio", [this] { return WindowUsable() && LiftShown() ? 3 : 0; }, [this] { ClickLift(); }},
      {"sleep dial", usable(4), [this] { ClickSleepDial(); }},
      {"light only while moving", usable(3), [this] { ClickMoveLighting(); }},
      {"wake on motion", usable(3), [this] { ClickMotionWake(); }},
      {"profile list", usable(4), [this] { ChooseProfileFromList(); }},
      {"open the DPI value dialog", usable(3), [this] { OpenDpiDialog(); }, kSpans},
      {"close the open dialog", [this] { return DialogOpen() ? 6 : 0; }, [this] { CloseDialog(); }, kSpans},
      {"open the macro manager", usable(2), [this] { OpenMacroManager(); }, kSpans},
      {"apply button", [this] { return WindowUsable() && ApplyShown() ? 2 : 0; }, [this] { ClickApply(); }},
      {"assignment menu", usable(3), [this] { AssignMouseFunction(); }},
      {"mouse DPI button", running(4), [this] { PressMouseButton(true); }},
      {"mouse polling button", running(3), [this] { PressMouseButton(false); }},
      {"pelrinctl profile select", running(4), [this] { CtlSelect(); }},
      {"pelrinctl profile import", running(4), [this] { CtlImportProfile(); }},
      {"pelrinctl apply", running(2), [this] { CtlApply(); }},
      {"pelrinctl macros import", running(2), [this] { CtlImportMacro(); }},
      {"unplug", [this] { return Running() && (PluggedCount() == 2 || (!DialogOpen() && !failingWrites_)) ? 2 : 0; },
       [this] { Unplug(); }, kRestarts},
      {"replug", [this] { return Running() && PluggedCount() < 2 ? 4 : 0; }, [this] { Replug(); }},
      {"exit and start again", endable(2), [this] { RestartAfterEnd("exit"); }, kRestarts},
      {"SIGTERM and start again", endable(2), [this] { RestartAfterEnd("SIGTERM"); }, kRestarts},
      {"writes fail", [this] { return Running() && !failingWrites_ ? 2 : 0; }, [this] { FailWrites(true); }},
      {"writes recover", [this] { return failingWrites_ ? 4 : 0; }, [this] { FailWrites(false); }},
      {"pelrinctl watch starts", [this] { return watch_ ? 0 : 2; }, [this] { StartWatch(); }},
      {"pelrinctl watch stops", [this] { return watch_ && watchSteps_ >= 4 ? 4 : 0; }, [this] { StopWatch(); }},
      {"check", running(5), [this] { CheckAll(); }},
  };
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    if (std::string(steps_[i].name) == "close the open dialog") closeDialogStep_ = i;
  }
}

AgreementResult AgreementHarness::Run() {
  std::string without;
  for (const std::string& name : leftOut_) without += (without.empty() ? ", without steps named " : ", ") + name;
  Note("seed " + std::to_string(seed_) + ", " + std::to_string(total_) + " steps" + without);
  StartProgram();
  if (!Failed()) RunFrom(false);
  // The end of every sequence: writes work, no watch runs, and everything is checked once more.
  if (!Failed() && failingWrites_) {
    log_.push_back("after the last step: writes recover");
    FailWrites(false);
  }
  if (!Failed() && watch_) {
    log_.push_back("after the last step: pelrinctl watch stops");
    StopWatch();
  }
  if (!Failed() && Running()) {
    log_.push_back("after the last step: check");
    CheckAll();
  }
  AgreementResult result;
  result.stepsRun = next_;
  result.passed = !Failed();
  if (!result.passed) {
    std::ostringstream out;
    out << "agreement failed: seed " << seed_ << ", step " << next_ << " (replay with PELRIN_AGREEMENT_SEED=" << seed_
        << " PELRIN_AGREEMENT_STEPS=" << total_ << ")\n"
        << *failure_ << "\nsteps so far:\n";
    for (const std::string& line : log_) out << "  " << line << "\n";
    result.report = out.str();
  }
  return result;
}

// Runs steps until the sequence ends or fails; inside an open dialog's own loop, until a step closed it.
void AgreementHarness::RunFrom(bool insideDialog) {
  while (!Failed() && next_ < total_) {
    if (insideDialog && dialog_ == OpenDialog::kNone) return;
    TakeStep();
  }
  if (insideDialog && dialog_ != OpenDialog::kNone) {
    // The sequence ended (or failed) with the dialog open: close it so its click returns.
    if (!Failed()) {
      log_.push_back("after the last step: close the open dialog");
      CloseDialog();
    } else {
      CancelOpenDialogs();
    }
  }
}

// Ends the dialog a step left open without its answer, so that the click that opened it returns.
void AgreementHarness::CancelOpenDialogs() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* dialog = dynamic_cast<CDlgBase*>(top);
    if (dialog != nullptr && dialog->isVisible() &&
        (dynamic_cast<CDPIValueSettingDlg*>(top) != nullptr || dynamic_cast<CMacroManagerDlg*>(top) != nullptr)) {
      dialog->EndDialog(kIdCancel);
    }
  }
  dialog_ = OpenDialog::kNone;
}

void AgreementHarness::TakeStep() {
  std::vector<int> weights;
  for (const Step& step : steps_) {
    const bool leftOut = std::any_of(leftOut_.begin(), leftOut_.end(), [&](const std::string& part) {
      return std::string(step.name).find(part) != std::string::npos;
    });
    // The step that closes an open dialog is never left out: the dialog's steps could not end otherwise.
    const bool closing = &step == &steps_[closeDialogStep_];
    weights.push_back(leftOut && !closing ? 0 : step.weight());
  }
  std::discrete_distribution<std::size_t> choose(weights.begin(), weights.end());
  const Step& step = steps_[choose(random_)];
  // Half the steps wait for the link to go quiet first, so that what they meet does not depend on how fast
  // the machine is; the others land while the last change may still be on its way. Ending never waits: what
  // is still on its way then is what an ending must not drop.
  const bool quietFirst = random_() % 2 == 0;
  if (quietFirst && Running() && step.kind != Step::Kind::kMayRestart && !Expect(Settled(), "the link did not settle")) return;
  ++next_;
  stepNumber_ = next_;
  stepStarted_ = std::chrono::steady_clock::now().time_since_epoch().count();
  if (watch_) ++watchSteps_;
  Note(std::string(step.name));
  const std::optional<ModelSnapshot> before = Running() ? std::optional(Snapshot()) : std::nullopt;
  const bool wasRunning = Running();
  importTarget_ = -1;
  step.action();
  if (!Failed() && before && wasRunning && Running() && step.kind == Step::Kind::kCurrentOnly) {
    CheckOthersUnchanged(*before, importTarget_, step.name);
  }
}

void AgreementHarness::Note(const std::string& text) {
  if (text.empty()) return;
  if (!log_.empty() && text.front() == ' ') {
    log_.back() += text;
    return;
  }
  log_.push_back(next_ == 0 ? text : "#" + std::to_string(next_) + " " + text);
}

void AgreementHarness::Fail(const std::string& what) {
  if (!failure_) failure_ = what;
}

bool AgreementHarness::Expect(bool condition, const std::string& what) {
  if (!condition) Fail(what);
  return condition;
}

// ---- the program ----

void AgreementHarness::StartProgram() {
  setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
  context_.ui.SetAppFolder(QStringLiteral(PELRIN_BIN_DIR));
  context_.ui.SetScale(1.0F);
  passes_ = saves_ = buttonChanges_ = 0;

  ProgramSessionOptions options;
  options.simulate = "both";
  options.simulatedMouseState = mouseState_;
  device::SessionEvents events;
  events.buttonChange = [this](const ButtonChange&) {
    ++buttonChanges_;
    if (program_.window) program_.window->OnButtonChange();
  };
  events.status = [this](const BatteryStatus&, const StatusEffects& effects) {
    if (program_.window) program_.window->OnStatus(effects.sensorSwitched);
  };
  events.pass = [this](const SyncOutcome& outcome) {
    ++passes_;
    if (program_.window) program_.window->OnPass(outcome);
  };
  events.save = [this] {
    ++saves_;
    if (program_.window) program_.window->OnSave();
  };
  events.showBattery = [this] {
    if (program_.window) program_.window->ShowBattery();
  };
  events.lastDeviceRemoved = [this] {
    if (program_.window) program_.window->OnLastDeviceRemoved();
  };
  events.sendFailed = [this](const SendReport& report) {
    if (program_.window) program_.window->OnSendFailed(report);
  };
  program_.session = OpenSessionForTest(options, std::move(events), &clock_);
  context_.ui.font = ChooseUiFont(program_.session->language().Entry(0), context_.ui.scale);
  program_.driver = std::make_unique<SessionDriver>(program_.session->session());
  program_.window = std::make_unique<CPelrinDlg>(context_, *program_.session, *program_.driver);
  program_.instance = std::make_unique<SingleInstance>(QString::fromStdString((runtime_ / "pelrin").string()));
  if (!Expect(program_.instance->Claim() == SingleInstance::Role::kFirst, "the instance socket could not be claimed")) return;
  program_.instance->onRequest = [this](const QByteArray& request, SingleInstance::Reply reply) {
    AnswerInstanceRequest(*program_.window, *program_.session, request, reply);
  };
  program_.instance->Serve();
  program_.endingSignals = std::make_unique<EndingSignals>([this] {
    if (program_.window) program_.window->ExitProgram();
  });
  program_.window->ShowModeless();
  if (!Expect(WaitUntil([this] { return program_.window->isVisible(); }, kEventMs), "the window was never shown")) return;
  Expect(WaitUntil([this] { return passes_ >= 1; }, kSettleMs) && Settled(), "the discovery pass did not settle");
  failingWrites_ = false;
}

bool AgreementHarness::Settled() {
  return WaitUntil([this] {
    device::LinkSession& link = Session().session();
    return !link.syncPending() && link.channel().Idle();
  }, kSettleMs);
}

// Ends the running program the way `how` says and builds it again over the same data folder and mouse;
// the new program must start with the model the old one ended with.
void AgreementHarness::RestartAfterEnd(const char* how) {
  const std::string way(how);
  if (way == "unplug") {
    // Already ending: the last device went.
  } else if (way == "SIGTERM") {
    std::raise(SIGTERM);
  } else {
    Window().ExitProgram();
  }
  const ModelSnapshot before = Snapshot();
  if (!Expect(WaitUntil([this] { return Window().Result() != 0; }, kEventMs), "the window's run did not end after " + way)) {
    return;
  }
  EndProgram(how);
  StartProgram();
  if (!Failed()) CompareWithSnapshot(before, ("the start after " + way).c_str());
}

// What main does after the window's run: Shutdown, stop answering, then the window, driver and session go.
void AgreementHarness::EndProgram(const char*) {
  Window().Shutdown();
  program_.instance->StopServing();
  program_.endingSignals.reset();
  program_.window.reset();
  program_.driver.reset();
  mouseState_ = Session().simulated()->WithMouse([](SimulatedMouse& mouse) { return mouse.state(); });
  program_.session.reset();
  program_.instance.reset();
  dialog_ = OpenDialog::kNone;
  failingWrites_ = false;
}

// The lift section is shown for sensors with the high range only.
bool AgreementHarness::LiftShown() const {
  auto* header = program_.window->Control<CControlBase>(kHeaderLift);
  return header != nullptr && header->IsDisplayed();
}

// The apply button is created hidden in this layout.
bool AgreementHarness::ApplyShown() const {
  auto* apply = program_.window->Control<CControlBase>(kApplyButton);
  return apply != nullptr && apply->IsDisplayed();
}

bool AgreementHarness::WindowUsable() const {
  return Running() && !DialogOpen() && program_.window->isVisible() && program_.window->Result() == 0;
}

int AgreementHarness::PluggedCount() const {
  hid::SimulatedBackend* backend = program_.session->simulatedBackend();
  return (backend->IsPlugged(SimulatedDevice::kWired) ? 1 : 0) + (backend->IsPlugged(SimulatedDevice::kReceiver) ? 1 : 0);
}

AgreementHarness::ModelSnapshot AgreementHarness::Snapshot() {
  SettingsModel& model = Model();
  return {model.profiles, model.CurrentProfileSlot(), model.appSettings.ShownSlots()};
}

void AgreementHarness::CompareWithSnapshot(const ModelSnapshot& before, const char* after) {
  SettingsModel& model = Model();
  Expect(model.CurrentProfileSlot() == before.currentSlot,
         std::string(after) + ": current slot " + std::to_string(model.CurrentProfileSlot()) + ", was " +
             std::to_string(before.currentSlot));
  Expect(model.appSettings.ShownSlots() == before.shown, std::string(after) + ": the shown profiles changed");
  for (int s = 0; s < kProfileCount; ++s) {
    const auto slot = static_cast<std::size_t>(s);
    // The macro numbers a pass gives the buttons are not part of what must survive: both sides numbered.
    ProfileRecord was = before.profiles[slot];
    ProfileRecord now = model.profiles[slot];
    NumberButtonMacros(was, Session().library(), Session().language(), false);
    NumberButtonMacros(now, Session().library(), Session().language(), false);
    // Nor are a copy's library index and loop settings, which the file does not keep (the button's value
    // carries the loop the mouse plays, and is compared).
    for (std::size_t b = 0; b < kButtonCount; ++b) {
      now.keyAssignments[b].macro.index = was.keyAssignments[b].macro.index;
      now.keyAssignments[b].macro.loopType = was.keyAssignments[b].macro.loopType;
      now.keyAssignments[b].macro.loopCount = was.keyAssignments[b].macro.loopCount;
    }
    Expect(now == was, std::string(after) + ": profile " + std::to_string(s) + " is not what the program ended with:" +
                           RecordDifferences(was, now));
  }
}

void AgreementHarness::CheckOthersUnchanged(const ModelSnapshot& before, int targetSlot, const std::string& step) {
  const int now = Model().CurrentProfileSlot();
  for (int s = 0; s < kProfileCount; ++s) {
    if (s == before.currentSlot || s == now || s == targetSlot) continue;
    const auto slot = static_cast<std::size_t>(s);
    Expect(Model().profiles[slot] == before.profiles[slot],
           step + " changed profile " + std::to_string(s) + ", which was not current (current " +
               std::to_string(before.currentSlot) + " then " + std::to_string(now) + "):" +
               RecordDifferences(before.profiles[slot], Model().profiles[slot]));
  }
}

// ---- window input ----

// Makes the control visible by clicking its section's header when it is folded away.
bool AgreementHarness::ShowControl(unsigned id, unsigned header) {
  auto* control = Window().Control<CControlBase>(id);
  if (control == nullptr) return Expect(false, "no control " + std::to_string(id));
  if (!control->IsDisplayed() && header != 0) {
    Click(header);
    Window().repaint();
  }
  return Expect(control->IsDisplayed(), "control " + std::to_string(id) + " cannot be shown");
}

void AgreementHarness::ClickAt(const QPoint& at) {
  // Onto the control first, as a hand would move there.
  QTest::mouseMove(&Window(), at);
  QTest::mouseClick(&Window(), Qt::LeftButton, {}, at);
}

void AgreementHarness::Click(unsigned id) {
  const QPoint at = Window().CentreOf(id);
  if (!Expect(at.x() >= 0, "no control " + std::to_string(id) + " to click")) return;
  ClickAt(at);
}

void AgreementHarness::ClickPolling() {
  const int r = static_cast<int>(random_() % 4);
  Note(" " + std::to_string(125 << r) + " Hz");
  if (ShowControl(kFirstPollingRadio + static_cast<unsigned>(r), kHeaderPolling)) Click(kFirstPollingRadio + static_cast<unsigned>(r));
}

void AgreementHarness::ClickStageCheck() {
  const int k = static_cast<int>(random_() % kShownStageCount);
  Note(" stage " + std::to_string(k + 1));
  if (ShowControl(kFirstStageCheck + static_cast<unsigned>(k), kHeaderDpi)) Click(kFirstStageCheck + static_cast<unsigned>(k));
}

void AgreementHarness::ClickLift() {
  const unsigned id = random_() % 2 == 0 ? kLiftFirst : kLiftSecond;
  Note(id == kLiftFirst ? " first" : " second");
  if (ShowControl(id, kHeaderLift)) Click(id);
}

void AgreementHarness::ClickSleepDial() {
  const int wedge = 2 + static_cast<int>(random_() % 8);
  Note(" " + std::to_string(wedge + 1) + " min");
  auto* dial = Window().Control<CPowerManageButton>(kSleepDial);
  if (!Expect(dial != nullptr && dial->IsDisplayed(), "no sleep dial shown")) return;
  const QRect area = dial->rect.ToQRect();
  for (int y = area.top(); y <= area.bottom(); y += 2) {
    for (int x = area.left(); x <= area.right(); x += 2) {
      if (dial->WedgeAt(x, y) == wedge && dial->WedgeAt(x + 2, y) == wedge && dial->WedgeAt(x, y + 2) == wedge &&
          dial->WedgeAt(x - 2, y) == wedge && dial->WedgeAt(x, y - 2) == wedge) {
        ClickAt(QPoint(x, y));
        return;
      }
    }
  }
  Fail("no point of the sleep dial's wedge " + std::to_string(wedge));
}

void AgreementHarness::ClickMoveLighting() { Click(kMoveLightingCheck); }
void AgreementHarness::ClickMotionWake() { Click(kMotionWakeCheck); }

void AgreementHarness::ChooseProfileFromList() {
  const std::vector<int> shown = Model().appSettings.ShownSlots();
  const std::size_t position = random_() % shown.size();
  const int slot = shown[position];
  Note(" row " + std::to_string(position + 1) + " (slot " + std::to_string(slot) + ")");
  Click(kProfileListButton);
  auto list = [this] { return dynamic_cast<CComboProfilePopup*>(Window().Popup(kProfileListPopupSlot)); };
  if (!Expect(WaitUntil([&] { return list() != nullptr && list()->isVisible(); }, kEventMs), "the profile list did not open")) {
    return;
  }
  CComboProfilePopup* popup = list();
  // Row 0 is the header; rows 1 to 5 are the list positions.
  const QPoint at = popup->Items()[position + 1].rect.ToQRect().center();
  QTest::mouseMove(popup, at);
  QTest::mouseClick(popup, Qt::LeftButton, {}, at);
  Expect(WaitUntil([&] { return list() == nullptr && Model().CurrentProfileSlot() == slot; }, kEventMs),
         "choosing slot " + std::to_string(slot) + " in the profile list did not make it current");
}

// Opens the DPI value dialog of a stage and leaves it open.
void AgreementHarness::OpenDpiDialog() {
  const int k = static_cast<int>(random_() % kShownStageCount);
  Note(" stage " + std::to_string(k + 1));
  if (!ShowControl(kFirstStageValue + static_cast<unsigned>(k), kHeaderDpi)) return;
  RunWithDialogOpen(OpenDialog::kDpiValue, kFirstStageValue + static_cast<unsigned>(k));
  // The dialog's result has landed now: only the current profile may have taken it.
  if (beforeDialogClose_ && !Failed() && Running()) CheckOthersUnchanged(*beforeDialogClose_, -1, "the DPI value dialog's result");
  beforeDialogClose_.reset();
}

// Opens the macro manager and leaves it open; when it closes, the buttons of the current profile that play
// a macro it changed must carry the changed macro (the mouse is given the button's copy).
void AgreementHarness::OpenMacroManager() {
  RunWithDialogOpen(OpenDialog::kMacroManager, kMacroManagerButton);
  if (Failed() || !Running() || !Expect(Settled(), "the link did not settle after the macro manager closed")) return;
  const MacroLibrary& library = Session().library();
  const ProfileRecord& record = Model().CurrentRecord();
  for (std::size_t b = 0; b < kButtonCount; ++b) {
    const KeyAssignment& key = record.keyAssignments[b];
    if (key.value[0] != kMacroCategory) continue;
    const std::optional<MacroItemLocation> location = library.FindMacroByIndex(key.macroIndex);
    if (!location || !library.Item(*location).IsMacro()) continue;
    const MacroKey& held = *library.Item(*location).macro;
    const bool same = key.macro.actionCount == held.actionCount && key.macro.actions == held.actions &&
                      key.macro.loopType == held.loopType && key.macro.loopCount == held.loopCount;
    Expect(same, "button " + std::to_string(b + 1) + " plays macro " + Text(held.name) + " as it was before the macro manager changed it (" +
                     std::to_string(key.macro.actionCount) + " actions, the library " + std::to_string(held.actionCount) + ")");
  }
}

// Clicks `button`, which opens a dialog in a loop of its own; the steps that follow run inside that loop
// until one of them closes the dialog, and only then does the click return.
void AgreementHarness::RunWithDialogOpen(OpenDialog kind, unsigned button) {
  dialog_ = kind;
  beforeDialogClose_.reset();
  auto shown = [kind] {
    return kind == OpenDialog::kDpiValue ? VisibleTopLevel<CDPIValueSettingDlg>() != nullptr
                                         : VisibleTopLevel<CMacroManagerDlg>() != nullptr;
  };
  // A timer in the dialog's loop waits for it to show, then goes on with the sequence from inside.
  bool ran = false;
  QElapsedTimer since;
  since.start();
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &poll, [this, &poll, &ran, &since, shown] {
    const bool open = shown();
    if (ran || (!open && since.elapsed() < kEventMs)) return;
    poll.stop();
    ran = true;
    if (!Expect(open, "the dialog did not open")) {
      dialog_ = OpenDialog::kNone;
      return;
    }
    RunFrom(true);
  });
  poll.start();
  Click(button);
  Expect(WaitUntil([&] { return ran; }, 2 * kEventMs), "the dialog's steps never ran");
  dialog_ = OpenDialog::kNone;
}

void AgreementHarness::CloseDialog() {
  if (dialog_ == OpenDialog::kDpiValue) {
    CloseDpiDialog();
  } else {
    CloseMacroManager();
  }
}

// Changes a macro of the library in the manager (one bound to a button of the current profile when there
// is one) and closes it.
void AgreementHarness::CloseMacroManager() {
  auto* manager = VisibleTopLevel<CMacroManagerDlg>();
  if (!Expect(manager != nullptr, "the open macro manager is gone")) {
    dialog_ = OpenDialog::kNone;
    return;
  }
  beforeDialogClose_ = Snapshot();
  const MacroLibrary& library = Session().library();
  std::optional<MacroItemLocation> chosen;
  for (const KeyAssignment& key : Model().CurrentRecord().keyAssignments) {
    if (key.value[0] == kMacroCategory && !chosen) chosen = library.FindMacroByIndex(key.macroIndex);
  }
  if (!chosen) {
    library.ForEachItem([&](const MacroItemLocation& location, const MacroItem& item) {
      if (item.IsMacro() && !chosen) chosen = location;
    });
  }
  if (chosen && library.Item(*chosen).IsMacro() && library.Item(*chosen).macro->actionCount + 2 < kMaxMacroActions) {
    Note(" after a middle click added to " + Text(library.Item(*chosen).macro->name));
    context_.selection = *chosen;
    manager->RunInsertCommand(InsertCommand::kMiddleClick);
  } else {
    Note(" (no macro to change)");
  }
  manager->SendMessage(CMacroManagerDlg::kCloseButton, 0, kNotifyClicked);
  dialog_ = OpenDialog::kNone;
}

void AgreementHarness::CloseDpiDialog() {
  auto* dialog = VisibleTopLevel<CDPIValueSettingDlg>();
  if (!Expect(dialog != nullptr, "the open DPI value dialog is gone")) {
    dialog_ = OpenDialog::kNone;
    return;
  }
  beforeDialogClose_ = Snapshot();
  const bool confirm = random_() % 4 != 0;
  if (confirm) {
    const DpiTable& table = Session().table();
    const std::size_t index = random_() % std::max<std::size_t>(table.size(), 1);
    const int dpi = table.DpiAt(index);
    Note(" " + std::to_string(dpi) + " DPI, OK");
    dialog->Edit()->setText(QString::number(dpi));
    QTest::keyClick(dialog->Edit(), Qt::Key_Return);
    const QPoint ok = dialog->GetControl(CDPIValueSettingDlg::kOkId)->rect.ToQRect().center();
    QTest::mouseClick(dialog, Qt::LeftButton, {}, ok);
  } else {
    Note(" cancelled");
    const QPoint close = dialog->GetControl(CDPIValueSettingDlg::kCloseId)->rect.ToQRect().center();
    QTest::mouseClick(dialog, Qt::LeftButton, {}, close);
  }
  dialog_ = OpenDialog::kNone;
}

void AgreementHarness::ClickApply() { Click(kApplyButton); }

void AgreementHarness::AssignMouseFunction() {
  // The direct items among the first menu entries: the mouse's own functions.
  std::vector<int> direct;
  const auto items = AssignmentMenuItems();
  for (int i = 0; i < 6 && i < static_cast<int>(items.size()); ++i) {
    if (items[static_cast<std::size_t>(i)].submenu == app::Submenu::kNone &&
        items[static_cast<std::size_t>(i)].dialog == AssignmentDialog::kNone) {
      direct.push_back(i);
    }
  }
  if (!Expect(!direct.empty(), "no direct item in the assignment menu")) return;
  // Not the first button: taking the last left button away is refused with a warning box.
  const unsigned combo = kFirstAssignmentCombo + 1 + static_cast<unsigned>(random_() % (kButtonCount - 1));
  const int item = direct[random_() % direct.size()];
  Note(" button " + std::to_string(combo - kFirstAssignmentCombo + 1) + ", item " + std::to_string(item + 1));
  Click(combo);
  auto menu = [this] { return Window().Assignments().Menu(); };
  if (!Expect(WaitUntil([&] { return menu() != nullptr && menu()->isVisible(); }, kEventMs), "the assignment menu did not open")) {
    return;
  }
  CComboPopup* popup = menu();
  const QPoint at = popup->Items()[static_cast<std::size_t>(item)].rect.ToQRect().center();
  QTest::mouseMove(popup, at);
  QTest::mouseClick(popup, Qt::LeftButton, {}, at);
  Expect(WaitUntil([&] { return menu() == nullptr; }, kEventMs), "the assignment menu did not close");
}

// ---- the mouse, the devices, pelrinctl ----

void AgreementHarness::PressMouseButton(bool dpi) {
  const int before = buttonChanges_;
  hid::SimulatedMouseFirmware& firmware = *Session().simulated();
  if (!Expect(dpi ? firmware.PressDpiButton() : firmware.PressPollingButton(), "the mouse's button press reached no device")) {
    return;
  }
  // Taken in before anything else happens: a change still on its way when the program ends is lost by
  // any program, so the harness does not race it.
  Expect(WaitUntil([&] { return buttonChanges_ > before; }, kEventMs), "the window never took the mouse's change in");
}

void AgreementHarness::FailWrites(bool fail) {
  Session().simulated()->FailFeatureWrites(fail);
  failingWrites_ = fail;
  // The connection timer's ticks bring the mouse up to date again: what failed was not sent.
  if (!fail && Expect(Settled(), "the link did not settle after writes recovered")) CheckMouse();
}

void AgreementHarness::Unplug() {
  hid::SimulatedBackend& backend = *Session().simulatedBackend();
  std::vector<SimulatedDevice> plugged;
  for (const SimulatedDevice device : {SimulatedDevice::kWired, SimulatedDevice::kReceiver}) {
    if (backend.IsPlugged(device)) plugged.push_back(device);
  }
  const SimulatedDevice device = plugged[random_() % plugged.size()];
  Note(device == SimulatedDevice::kWired ? " cable" : " receiver");
  if (plugged.size() == 1) {
    // The last device: the program ends. What it had not sent yet no mouse could get, so it goes quiet first.
    if (!Expect(Settled(), "the link did not settle before the last device went")) return;
    backend.Unplug(device);
    RestartAfterEnd("unplug");
    return;
  }
  backend.Unplug(device);
  device::DeviceLink& link = Session().link();
  Expect(WaitUntil([&] { return device == SimulatedDevice::kWired ? !link.wiredFeatureHandle : !link.receiverFeatureHandle; },
                   kEventMs),
         "the link did not notice the unplugged device");
}

void AgreementHarness::Replug() {
  hid::SimulatedBackend& backend = *Session().simulatedBackend();
  const SimulatedDevice device =
      backend.IsPlugged(SimulatedDevice::kWired) ? SimulatedDevice::kReceiver : SimulatedDevice::kWired;
  Note(device == SimulatedDevice::kWired ? " cable" : " receiver");
  backend.Plug(device);
  device::DeviceLink& link = Session().link();
  Expect(WaitUntil([&] { return device == SimulatedDevice::kWired ? !!link.wiredFeatureHandle : !!link.receiverFeatureHandle; },
                   kEventMs),
         "the link did not open the plugged device");
  // A press reaches only an input interface that a reader has open, as with hidraw: the next step may press
  // the mouse's buttons only once every plugged device's reader waits for reports.
  Expect(WaitUntil([&] { return backend.BlockedReaders() >= PluggedCount(); }, kEventMs),
         "the link's readers did not start on the plugged device");
}

AgreementHarness::CtlRun AgreementHarness::Pelrinctl(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime_.string()));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(configHome_.string()));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(PELRIN_BIN_DIR "/pelrinctl"), arguments);
  // The window answers from this event loop, so it keeps running while pelrinctl waits.
  if (!WaitUntil([&] { return process.state() == QProcess::NotRunning; }, kCtlMs)) {
    process.kill();
    process.waitForFinished(5000);
    Fail("pelrinctl " + arguments.join(' ').toStdString() + " did not end");
    return {};
  }
  CtlRun run{process.exitCode(), process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
  Note(" -> " + std::to_string(run.exitCode));
  return run;
}

void AgreementHarness::CtlSelect() {
  // Mostly a shown slot; now and then one that is not, which must be refused and change nothing.
  const std::vector<int> shown = Model().appSettings.ShownSlots();
  const int slot = random_() % 5 != 0 ? shown[random_() % shown.size()] : static_cast<int>(random_() % kProfileCount);
  Note(" " + std::to_string(slot));
  Pelrinctl({QStringLiteral("profile"), QStringLiteral("select"), QString::number(slot)});
}

// A profile file the harness writes from one of the window's records with changes of its own: valid values
// mostly, and now and then values outside what the controls can show, and a button that plays a macro of
// the window's library.
void AgreementHarness::CtlImportProfile() {
  SettingsModel& model = Model();
  const int slot = random_() % 2 == 0 ? model.CurrentProfileSlot() : static_cast<int>(random_() % kProfileCount);
  ProfileRecord record = model.profiles[random_() % kProfileCount];
  const bool wild = random_() % 4 == 0;
  const int polling = static_cast<int>(random_() % 4);
  record.PollingRateValue = {static_cast<std::uint8_t>(polling), 0, 0};
  static const char16_t* const kRates[] = {u"125HZ", u"250HZ", u"500HZ", u"1000HZ"};
  record.PollingRateName = kRates[polling];
  record.DPIOffOnFlagValue = static_cast<std::uint8_t>(1 + random_() % 31);
  int enabled = 0;
  for (int k = 0; k < 5; ++k) enabled += (record.DPIOffOnFlagValue >> k) & 1;
  record.CurrentDPILevelValue = static_cast<std::uint8_t>(random_() % static_cast<unsigned>(enabled));
  record.SetValue(kPowerDownTime, FromUtf8(std::to_string(wild ? (random_() % 2 == 0 ? 1 : 15) : 3 + random_() % 8)));
  record.SetValue(kMoveLightingOnOffMode, FromUtf8(std::to_string(random_() % 2)));
  record.SetValue(kMotionWakeup, FromUtf8(std::to_string(random_() % 2)));
  record.SetValue(kLiftDetectionHeight, FromUtf8(std::to_string(1 + random_() % 2)));
  record.SetValue(kProfileName, FromUtf8("Imported " + std::to_string(next_)));
  // A macro of the library on one button.
  const MacroLibrary& library = Session().library();
  std::vector<std::uint32_t> macros;
  library.ForEachItem([&](const MacroItemLocation&, const MacroItem& item) {
    if (item.IsMacro()) macros.push_back(item.macro->index);
  });
  std::string what = wild ? " (sleep out of range)" : "";
  if (!macros.empty() && random_() % 2 == 0) {
    const std::uint32_t index = macros[random_() % macros.size()];
    const MacroItem& item = library.Item(*library.FindMacroByIndex(index));
    KeyAssignment& key = record.keyAssignments[1 + random_() % (kButtonCount - 1)];
    key.name = item.macro->name;
    key.value = {kMacroCategory, 0, 0};
    key.macroIndex = index;
    key.macro = *item.macro;
    what += " with macro " + Text(item.macro->name);
  }
  const std::filesystem::path file = folder_ / ("import" + std::to_string(next_) + ".psf");
  if (!Expect(static_cast<bool>(SaveProfileFile(record, file)), "cannot write " + file.string())) return;
  Note(" slot " + std::to_string(slot) + what);
  importTarget_ = slot;
  Pelrinctl({QStringLiteral("profile"), QStringLiteral("import"), QString::number(slot), QString::fromStdString(file.string())});
}

void AgreementHarness::CtlApply() { Pelrinctl({QStringLiteral("apply")}); }

void AgreementHarness::CtlImportMacro() {
  MacroLibrary source;
  const std::u16string name = FromUtf8("Macro " + std::to_string(seed_ % 1000) + "-" + std::to_string(next_));
  const LibraryEditResult made = NewMacro(source, kNoLocation, name);
  if (!Expect(made.Succeeded(), "cannot make a macro to import")) return;
  MacroKey& macro = *source.MutableItem(made.selection)->macro;
  // A few key strokes with pauses: key codes 4 to 29 are letters on the mouse's side.
  const int strokes = 1 + static_cast<int>(random_() % 4);
  std::uint32_t n = 0;
  for (int s = 0; s < strokes; ++s) {
    const auto code = static_cast<std::uint8_t>(4 + random_() % 26);
    macro.actions[n++] = MakePress(code);
    macro.actions[n++] = MakePause(50);
    macro.actions[n++] = MakeRelease(code);
  }
  macro.actionCount = n;
  macro.commandCount = CountMacroCommands(macro);
  macro.loopType = kLoopTypeCounted;
  macro.loopCount = static_cast<std::uint8_t>(1 + random_() % 5);
  const std::filesystem::path file = folder_ / ("macro" + std::to_string(next_) + ".mkf");
  if (!Expect(ExportMacro(source, made.selection, file.string()).Succeeded(), "cannot export " + file.string())) return;
  Note(" " + Text(name));
  Pelrinctl({QStringLiteral("macros"), QStringLiteral("import"), QString::fromStdString(file.string())});
}

void AgreementHarness::StartWatch() {
  watch_ = std::make_unique<QProcess>();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime_.string()));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(configHome_.string()));
  watch_->setProcessEnvironment(environment);
  watch_->start(QStringLiteral(PELRIN_BIN_DIR "/pelrinctl"),
                {QStringLiteral("--simulate"), QStringLiteral("wired"), QStringLiteral("watch"), QStringLiteral("--press-every"),
                 QStringLiteral("1")});
  watchSteps_ = 0;
  Expect(watch_->waitForStarted(kEventMs), "pelrinctl watch did not start");
}

void AgreementHarness::StopWatch() {
  ::kill(static_cast<pid_t>(watch_->processId()), SIGINT);
  if (!WaitUntil([this] { return watch_->state() == QProcess::NotRunning; }, kCtlMs)) {
    watch_->kill();
    watch_->waitForFinished(5000);
    Fail("pelrinctl watch did not end on SIGINT");
  } else {
    Note(" -> " + std::to_string(watch_->exitCode()));
  }
  watch_.reset();
}

// ---- the three checks ----

void AgreementHarness::CheckAll() {
  if (!Expect(Settled(), "the link did not settle for a check")) return;
  CheckControls();
  CheckMouse();
  CheckFiles();
}

// The window's controls show the current profile as the mouse is given it.
void AgreementHarness::CheckControls() {
  const ProfileRecord& record = Model().CurrentRecord();
  auto say = [](const char* what, const std::string& shown, const std::string& held) {
    return std::string("the window shows ") + what + " " + shown + " where the current profile holds " + held;
  };
  if (auto* combo = Window().Control<CComboButton>(kProfileCombo)) {
    Expect(combo->GetComboText().toStdString() == Text(record.Value(kProfileName)),
           say("the profile name", combo->GetComboText().toStdString(), Text(record.Value(kProfileName))));
  }
  for (std::size_t b = 0; b < kButtonCount; ++b) {
    auto* combo = Window().Control<CComboButton>(kFirstAssignmentCombo + static_cast<unsigned>(b));
    if (combo == nullptr) continue;
    Expect(combo->GetComboText().toStdString() == Text(record.keyAssignments[b].name),
           say(("button " + std::to_string(b + 1)).c_str(), combo->GetComboText().toStdString(),
               Text(record.keyAssignments[b].name)));
  }
  for (int k = 0; k < kShownStageCount; ++k) {
    auto* check = Window().Control<CCheckButton>(kFirstStageCheck + static_cast<unsigned>(k));
    const bool on = (record.DPIOffOnFlagValue & (1u << k)) != 0;
    Expect(check != nullptr && check->GetCheck() == on,
           say(("stage " + std::to_string(k + 1)).c_str(), check != nullptr && check->GetCheck() ? "on" : "off", on ? "on" : "off"));
    auto* button = Window().Control<CDPIRadioButton>(kFirstStageButton + static_cast<unsigned>(k));
    const std::size_t index = record.XYSetting[static_cast<std::size_t>(k)];
    const DpiTable& table = Session().table();
    Expect(button != nullptr && index < table.size() && button->value == table.EntryAt(index),
           say(("stage " + std::to_string(k + 1) + " value").c_str(), std::to_string(button != nullptr ? button->value * 50 : -1),
               "index " + std::to_string(index)));
  }
  int shownActive = -1;
  for (int k = 0; k < kStageCount; ++k) {
    auto* button = Window().Control<CDPIRadioButton>(kFirstStageButton + static_cast<unsigned>(k));
    if (button != nullptr && button->textColor == Rgb(0xFF, 0, 0)) shownActive = k;
  }
  const int heldActive = ActiveStage(record.DPIOffOnFlagValue, record.CurrentDPILevelValue);
  Expect(shownActive == heldActive, say("active stage", std::to_string(shownActive), std::to_string(heldActive)));
  int shownPolling = -1;
  for (int r = 0; r < 4; ++r) {
    if (Window().Radios().IsSelected(kFirstPollingRadio + static_cast<unsigned>(r))) shownPolling = r;
  }
  Expect(shownPolling == record.PollingRateValue[0],
         say("polling choice", std::to_string(shownPolling), std::to_string(record.PollingRateValue[0])));
  // Lift: the first choice for 1, the second for anything else, which is what the mouse is given.
  const bool liftFirst = Window().Radios().IsSelected(kLiftFirst);
  Expect(liftFirst == (Number(record.Value(kLiftDetectionHeight)) == 1) && liftFirst != Window().Radios().IsSelected(kLiftSecond),
         say("lift choice", liftFirst ? "1" : "2", Text(record.Value(kLiftDetectionHeight))));
  // The sleep time, the two check boxes: the mouse is given these numbers as they are held.
  const int sleep = Number(record.Value(kPowerDownTime));
  auto* dial = Window().Control<CPowerManageButton>(kSleepDial);
  Expect(dial != nullptr && dial->value == sleep, say("sleep minutes", std::to_string(dial != nullptr ? dial->value : -1), std::to_string(sleep)));
  auto* sleepText = Window().Control<CStaticText>(kSleepText);
  const LanguageTable& language = Session().language();
  const std::string wantText = Text(language.Entry(kSleepTextBeforeEntry)) + std::to_string(sleep) + Text(language.Entry(kSleepTextAfterEntry));
  Expect(sleepText != nullptr && sleepText->displayText.toStdString() == wantText,
         say("sleep text", sleepText != nullptr ? sleepText->displayText.toStdString() : "none", wantText));
  for (const auto& [id, setting, what] : {std::tuple{kMoveLightingCheck, kMoveLightingOnOffMode, "light only while moving"},
                                          std::tuple{kMotionWakeCheck, kMotionWakeup, "wake on motion"}}) {
    auto* check = Window().Control<CCheckButton>(id);
    const int held = Number(record.Value(setting));
    Expect(check != nullptr && (check->GetCheck() ? 1 : 0) == held,
           say(what, check != nullptr && check->GetCheck() ? "1" : "0", std::to_string(held)));
  }
}

// What the mouse's firmware model holds equals what the current profile encodes, group by group; the
// expectation is the whole profile's frames fed into a fresh mouse.
void AgreementHarness::CheckMouse() {
  if (PluggedCount() == 0 || failingWrites_) return;
  const auto expected = [this] {
    ProfileRecord record = Model().CurrentRecord();
    SequenceCounter sequence;
    const FullProfileFrames frames =
        BuildFullProfileFrames(record, Session().table(), Session().library(), Session().language(), sequence);
    ManualClock clock;
    SimulatedMouse fresh(clock);
    for (const Report& frame : frames.frames) fresh.ReceiveFeature(DeviceKind::kWired, frame);
    return fresh.state();
  };
  auto differences = [&](const SimulatedMouseState& want) {
    const SimulatedMouseState held = Session().simulated()->WithMouse([](SimulatedMouse& mouse) { return mouse.state(); });
    std::string out;
    if (held.keys != want.keys) out += " key assignments";
    if (held.dpiStages != want.dpiStages) out += " DPI stages";
    if (held.dpiColours != want.dpiColours) out += " DPI colours";
    if (held.pollingInterval != want.pollingInterval) {
      out += " polling " + std::to_string(held.pollingInterval) + "/" + std::to_string(want.pollingInterval);
    }
    if (held.liftHeight != want.liftHeight) out += " lift " + std::to_string(held.liftHeight) + "/" + std::to_string(want.liftHeight);
    if (held.debounce != want.debounce) out += " debounce";
    if (held.lighting != want.lighting) out += " lighting";
    if (held.powerSaving != want.powerSaving) {
      out += " power saving " + std::to_string(held.powerSaving[0]) + "," + std::to_string(held.powerSaving[1]) + "/" +
             std::to_string(want.powerSaving[0]) + "," + std::to_string(want.powerSaving[1]);
    }
    if (held.motionWake != want.motionWake) out += " motion wake";
    for (const auto& [number, events] : want.macros) {
      const auto found = held.macros.find(number);
      if (found == held.macros.end() || found->second != events) out += " macro " + std::to_string(number);
    }
    return out;
  };
  // At a quiet point the mouse agrees at once; after writes failed the connection timer's ticks have a
  // moment to send again, hurried along by moving the clock a second at a time.
  std::string last;
  QElapsedTimer waited;
  waited.start();
  while (!(last = differences(expected())).empty() && waited.elapsed() < kRecoveryMs) {
    clock_.Jump(Milliseconds(1000));
    program_.driver->Rearm();
    WaitUntil([] { return false; }, 200);
    Settled();
  }
  Expect(last.empty(), "the mouse holds what the current profile (slot " + std::to_string(Model().CurrentProfileSlot()) +
                           ") does not encode; mouse/profile:" + last);
}

// After the deferred save, config.ini and the five profile files read back to the window's model.
void AgreementHarness::CheckFiles() {
  clock_.Jump(Milliseconds(11000));
  program_.driver->Rearm();
  if (!Expect(WaitUntil([this] { return !Window().SavePending(); }, kSettleMs), "the deferred save did not run")) return;
  SettingsModel& model = Model();
  const std::optional<AppSettings> settings = LoadAppSettings(model.SettingsFile());
  if (!Expect(settings.has_value(), "config.ini does not read back")) return;
  Expect(*settings == model.appSettings,
         "config.ini is not the window's: current " + Text(settings->Value(kCurrentProfile)) + "/" +
             Text(model.appSettings.Value(kCurrentProfile)) + ", shown " + std::to_string(settings->ProfileShowCount()) + "/" +
             std::to_string(model.appSettings.ProfileShowCount()));
  for (int s = 0; s < kProfileCount; ++s) {
    ProfileRecord stored;
    const std::filesystem::path file = model.appSettings.SlotPath(s);
    if (!Expect(static_cast<bool>(LoadProfileFile(file, stored)), file.filename().string() + " does not read back")) continue;
    // A button's copy of its macro is kept in the file by name and actions only: its library index and loop
    // settings come from the library at the next numbering, so they are not compared.
    ProfileRecord shown = model.profiles[static_cast<std::size_t>(s)];
    for (std::size_t b = 0; b < kButtonCount; ++b) {
      MacroKey& copy = shown.keyAssignments[b].macro;
      const MacroKey& kept = stored.keyAssignments[b].macro;
      copy.index = kept.index;
      copy.loopType = kept.loopType;
      copy.loopCount = kept.loopCount;
    }
    Expect(stored == shown, file.filename().string() + " is not the window's profile " + std::to_string(s) +
                                "; window/file:" + RecordDifferences(shown, stored));
  }
}

}  // namespace pelrin::test
