// The main window: the controller that owns the pages, hands every change to the synchronisation and
// takes over what the mouse reports.
#pragma once

#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/controls/battery.h"
#include "app/controls/dpi_stage_button.h"
#include "app/controls/dpi_value_bar.h"
#include "app/controls/power_dial.h"
#include "app/program/app_context.h"
#include "app/program/file_worker.h"
#include "app/main_window/main_layout.h"
#include "app/dialogs/progress_dialog.h"
#include "app/session/session_driver.h"
#include "device/session/program_session.h"
#include "macros/macro_library.h"
#include "settings/dpi_table.h"
#include "settings/settings_model.h"
#include "ui/buttons.h"
#include "ui/control_table.h"
#include "ui/dlg_base.h"
#include "ui/value_controls.h"

namespace pelrin::app {

class ProfilePage;
class AssignmentPage;
class COSDDialog;
class COsdNotifier;
class CTrayIcon;
class CDesktopNotice;
bool WindowsCanPlaceThemselves();  // app/desktop/osd_dialog.h

// The ten places of open skinned dialogs the window closes when the program ends.
class OpenDialogTable {
 public:
  static constexpr int kPlaces = 10;
  void Enter(CDlgBase* dialog);
  void Remove(CDlgBase* dialog);
  void Clear() { places_.fill(nullptr); }
  const std::array<CDlgBase*, kPlaces>& Places() const { return places_; }

 private:
  std::array<CDlgBase*, kPlaces> places_{};
};

class CPelrinDlg : public CDlgBase {
 public:
  // All three outlive the window; the driver runs the program's link session.
  CPelrinDlg(AppContext& context, ProgramSession& program, SessionDriver& driver, QWidget* parent = nullptr);
  ~CPelrinDlg() override;

  // Session events, bound to this window by the program.
  void OnButtonChange();
  void OnStatus(bool sensorSwitched);
  void OnPass(const SyncOutcome& outcome);
  // The deferred save. One that fails is tried again, less often each time, until it goes through; the
  // user hears of it at once.
  void OnSave();
  // A save of the settings and the profiles that starts after this call (it waits for one under way);
  // `done` gets its result on the event loop. A failure stays pending and is tried again like any other.
  void SaveThen(std::function<void(const Status&)> done);
  // The macro library is newer than its file: the next save writes it. `replacesDamaged`: the user agreed to
  // replace a library file that did not load whole, which is kept as ".bad" first.
  void SaveLibraryLater(bool replacesDamaged = false);
  bool LibrarySavePending() const { return libraryPending_; }
  // A big file job (a library import) on the file worker, with the progress window held over the window
  // until it ends. The job returns what to do on the event loop once it ended. False, and nothing is run,
  // while another is under way.
  bool RunBusyJob(std::function<std::function<void()>()> job);
  bool BusyWithFiles() const { return busyJob_; }
  // Imports a profile file into `slot` as a busy job (see ImportProfile): read, written and saved from a copy
  // of the settings on the worker; the slot is replaced in the window once its file holds it, then `done`
  // runs. False, and nothing is run, while another busy job is under way.
  bool ImportProfileFile(int slot, const std::filesystem::path& file,
                         std::function<void(const pelrin::Result<ImportedProfile>&)> done);
  // Lets `garbage` (a big library that was replaced) go on the worker, after the jobs before.
  void DisposeOnWorker(std::shared_ptr<void> garbage);
  // Saves and big file jobs run here, never on the event loop.
  FileWorker& Files() { return files_; }
  // A save is under way on the file worker.
  bool Saving() const { return saving_; }
  // Shows a failed save in an attention box (one at a time); while the window is hidden in the tray as a
  // desktop notification (or in the box once the window is back); on stderr once the window is gone.
  void ReportSaveFailure(const Status& saved);
  // Frames the mouse did not take: the user hears of it the same way (they are sent again on their own).
  void OnSendFailed(const SendReport& report);
  void OnLastDeviceRemoved();
  // Shows the active stage, its DPI and the polling rate on screen for under two seconds.
  void ShowDpiOnScreen();
  COSDDialog* OnScreenDisplay() const { return osd_.get(); }
  // Shows the display as a desktop notification instead, as where the window cannot place itself.
  void ShowDpiAsNotification(bool on) { osdAsNotification_ = on; }
  // The tray icon, made after the window's first paint (or now, when asked for before).
  CTrayIcon* Tray();
  // Starts the link session (discovery, the shadows, the first status query), which the first paint does
  // not need: right after it, or now when something needs the mouse before (a request from outside, the
  // start-up notice), or a second after the window was made when it is not painted. Once; later calls do
  // nothing.
  void StartDevices();
  bool DevicesStarted() const { return devicesStarted_; }
  // Once a second: the battery control's animation, level and mode, and the percentage text.
  void ShowBattery();

  // The page routines: fill every control from the current profile, and store the page back into it.
  void LoadPageSettings();
  void StorePageSettings();

  // Hides the window; in the tray when there is one, else minimised so the user can get it back.
  void HideToTray();
  void ShowWindowNormally();
  // Asks for confirmation, resets the mouse and the current profile, and shows the progress window.
  void FactoryReset();
  // The reset after confirmation; true when the reset frame went to a mouse.
  bool RunFactoryReset();
  // The next pass writes the whole current profile, whatever the mouse is believed to hold.
  void WriteWholeProfile();
  // Runs `done` once the frames queued or asked for so far were sent, with what the mouse took.
  void WhenSent(std::function<void(const SendReport&)> done);
  // The progress window, unless one is already showing; it closes by itself.
  void ShowProgress();
  CProgressBarDlg* Progress() const { return progress_.data(); }
  ProfilePage& Profiles() { return *profiles_; }
  AssignmentPage& Assignments() { return *assignments_; }
  // Closes the open dialogs and ends the program's run.
  void ExitProgram();
  // After the run, however it ended: lets the frames already queued reach the mouse (at once when it is
  // gone), writes what is pending, and takes the tray icon away.
  void Shutdown();
  // Writes what is pending now, without ending: the desktop session asks before it ends. The frames of a
  // pass already under way keep going out as their time comes.
  void SaveNow();
  // The profile of `slot` was replaced (an import): the page shows it, and when it is the current one,
  // the mouse gets what differs.
  void ProfileReplaced(int slot);
  // A dialog that edits the current profile or the macro library is open: commands from outside that
  // would change either wait until it is closed.
  bool EditingDialogOpen() const;

  // The program's context, which the windows this one opens share.
  AppContext& Context() const { return context_; }

  // State the tests and the program look at.
  int ActiveCount() const { return activeCount_; }
  bool WindowShown() const { return windowShown_; }
  // Changes the files do not hold yet: pending, or being written.
  bool SavePending() const { return savePending_ || saving_; }
  // How long until a failed save is tried again; 0 when no save is failing.
  int SaveRetryDelayMs() const { return saveRetryMs_; }
  const RadioSelection& Radios() const { return radios_; }
  const StageSelection& Stages() const { return stages_; }
  const ColumnPlacement& Column() const { return column_; }
  OpenDialogTable& Dialogs() { return dialogs_; }
  CDlgBase* StartupNotice() const { return startupNotice_.data(); }
  template <class T>
  T* Control(unsigned id) const {
    return dynamic_cast<T*>(GetControl(id));
  }
  // Where the first control with this identifier sits, for tests that click it.
  QPoint CentreOf(unsigned id) const;

 protected:
  bool OnInitDialog() override;
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawWindow(QPainter& painter, const Rect& client) override;
  void OnCloseRequest() override;
  void RouteMouseMove(unsigned flags, QPoint p) override;
  void RouteLButtonUp(unsigned flags, QPoint p) override;
  void keyPressEvent(QKeyEvent* event) override;
  void OnTimer(unsigned id) override;

 private:
  struct PanelControl {
    CControlBase* control;
    Rect design;
    Panel panel;
  };

  void MapHandlers();
  void RequestSync(unsigned flags);
  void PlaceRightColumn();
  void ApplySectionVisibility();
  void FitBatteryLegend();
  void OnRightHeader(unsigned id);
  QString Text(int entry) const;

  // Page parts of LoadPageSettings.
  void LoadProfileList();
  void LoadAssignmentNames();
  void LoadDpiControls();
  void LoadPollingControls();
  void LoadLightingControls();
  void SetStaticText(unsigned id, const QString& text);
  void SetShownOf(unsigned id, bool shown);
  void ApplyDpiRange();

  // Handlers.
  void OnStageCheck(int k);
  void OnStageColour(int k);
  void OnStageValue(int k);
  void OnPollingRadio(int index);
  void OnLiftRadio();
  void OnSleepDial();
  void OnMoveLighting();
  void OnMotionWake();
  void OnSliderChanged(unsigned id);
  void OpenSystemMouseSettings();
  void OpenProjectPage();
  void ShowStartupNotice();
  void ShowSupportLine();
  void ShowFailureBox(const QString& message);
  void TellUser(const QString& message);
  struct SaveOutcome {
    Status settings;
    Status library;
  };
  void StartSave();
  // What a save took along besides config.ini and the profiles.
  enum class LibraryPart { kNone, kLibrary, kLibraryOverDamaged };
  void SaveEnded(const SaveOutcome& outcome, LibraryPart library);

  AppContext& context_;
  ProgramSession& program_;
  SessionDriver& driver_;
  RadioSelection radios_;
  StageSelection stages_;
  TabSelection tabs_;
  std::vector<PanelControl> panelControls_;
  ColumnPlacement column_;
  SkinImage panelBackground_;
  bool created_ = false;
  bool windowShown_ = false;
  bool savePending_ = false;
  bool dragChanged_ = false;
  int activeCount_ = 0;
  int keySequenceCounter_ = 0;
  OpenDialogTable dialogs_;
  QPointer<CDlgBase> startupNotice_;
  QPointer<CDlgBase> saveFailureBox_;
  QTimer saveRetry_;
  int saveRetryMs_ = 0;
  bool hiddenToTray_ = false;
  // A failure the user has not heard of yet: no notification service took it while the window was hidden.
  QString unheardFailure_;
  std::unique_ptr<CDesktopNotice> notice_;
  std::unique_ptr<CTrayIcon> tray_;
  bool trayMissingSaid_ = false;
  bool afterFirstPaintQueued_ = false;  // the first paint has asked for the discovery and the tray icon
  bool devicesStarted_ = false;
  bool shutDown_ = false;
  std::unique_ptr<COSDDialog> osd_;
  int osdCountdown_ = 0;
  bool osdAsNotification_ = !WindowsCanPlaceThemselves();
  std::unique_ptr<COsdNotifier> osdNotifier_;
  std::unique_ptr<ProfilePage> profiles_;
  std::unique_ptr<AssignmentPage> assignments_;
  QPointer<CProgressBarDlg> progress_;
  QPointer<CProgressBarDlg> busyProgress_;
  // The save path: one save at a time on the worker, from a copy taken on the event loop.
  bool saving_ = false;
  bool saveAgain_ = false;      // asked for while one ran: another follows
  bool libraryPending_ = false;  // the library in memory is newer than its file
  bool libraryReplacesDamaged_ = false;  // and may replace the damaged file, kept as ".bad"
  bool busyJob_ = false;
  std::vector<std::function<void(const Status&)>> saveWaiters_;    // for the next save
  std::vector<std::function<void(const Status&)>> runningWaiters_;  // for the save under way
  // Last, so that it goes first: no job's `done` runs on a window that is going.
  FileWorker files_;
};

// Where the system's mouse settings are: the first panel of the usual desktops that is installed, the
// current desktop's first. Empty when none is.
struct DesktopCommand {
  QString program;
  QStringList arguments;
};
DesktopCommand ChooseMouseSettingsCommand(const QString& currentDesktop,
                                          const std::function<bool(const QString&)>& installed);

// The project's web page, opened by the logo link, which shows it without its scheme.
#ifndef PELRIN_HOMEPAGE
#define PELRIN_HOMEPAGE "https://pelrin.example/"
#endif
inline constexpr const char* kProjectPage = PELRIN_HOMEPAGE;
QString LinkCaption(const QString& address);
// The hidden support sequence: these five letters twice.
inline constexpr char kSupportLetters[] = "PELRN";

}  // namespace pelrin::app
