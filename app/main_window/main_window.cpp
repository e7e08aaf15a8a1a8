// The main window: controls from the layout rows, the page routines, the handlers and the device events.
#include "app/main_window/main_window.h"

#include <algorithm>
#include <cstring>
#include <QDesktopServices>
#include <QFontInfo>
#include <QFontMetrics>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include "app/assignment/assignment_page.h"
#include "app/dialogs/color_palette_dialog.h"
#include "app/controls/app_controls.h"
#include "app/desktop/desktop_notice.h"
#include "app/dialogs/dpi_value_dialog.h"
#include "app/macro_manager/macro_manager_dialog.h"
#include "app/main_window/main_ids.h"
#include "app/main_window/page_logic.h"
#include "app/dialogs/firmware_reset_dialog.h"
#include "app/desktop/osd_dialog.h"
#include "app/desktop/osd_logic.h"
#include "app/program/own_texts.h"
#include "app/desktop/tray.h"
#include "app/profiles/profile_page.h"
#include "app/dialogs/progress_dialog.h"
#include "macros/library_file.h"
#include "settings/config_lock.h"
#include "settings/language.h"
#include "settings/language_file.h"
#include "settings/text_file.h"
#include "settings/profile_defaults.h"
#include "settings/text.h"
#include "ui/attention_dlg.h"
#include "ui/skin.h"
#include "ui/ui_scale.h"

namespace pelrin::app {
namespace {

// Set as the window's title in OnInitDialog, where it is read as Latin-1.
constexpr const char* kWindowTitle = "ZORVEL GAMING QX7 WL";
// Colour of the stage buttons' text for every stage but the active one, set by LoadDpiControls.
constexpr ColorRef kStageTextGrey = Rgb(0xB4, 0xB4, 0xB4);
// Colour of the active stage's button text; LoadDpiControls picks the stage through
// AbsoluteActiveStage.
constexpr ColorRef kStageTextActive = Rgb(0xFF, 0, 0);
// Appended to the language's version entry for the version text in CreateControls.
constexpr const char* kVersionSuffix = ":1.1.10";
// Passed to SetFrameBitmap in OnInitDialog as the window's frame.
constexpr int kMainFrameResource = 364;
// The start-up notice fires this long after OnInitDialog, so it normally finds discovery already
// run by the first paint or by the one-second fallback.
constexpr int kStartupNoticeDelayMs = 2000;
// What follows the first paint (discovery, the tray icon) follows this soon in a window that is not painted
// (one the window manager starts minimised).
constexpr int kAfterFirstPaintFallbackMs = 1000;
// Ticks the on-screen display lives after its last update: five counted down, then one more that
// closes it, so 6 × 300 = 1800 ms.
constexpr int kOsdCountdown = 5;
// Interval of kOnScreenDisplayTimer, which OnTimer counts down in osdCountdown_.
constexpr int kOsdTickMs = 300;
// Delay between a pass that asks for progress and ShowProgress, so the pass's first frame goes out
// before the window is built.
constexpr int kProgressAfterPassMs = 60;
// A save that failed is tried again after a second, then twice as long each time, up to a minute.
constexpr int kFirstSaveRetryMs = 1000;
// The retry delays of a failing streak run 1000, 2000, 4000, 8000, 16000, 32000, then 60000 ms
// (64000 capped), and stay at 60000.
constexpr int kLongestSaveRetryMs = 60000;
// How long an ending waits for the saves on the file worker: the lock's own wait, twice (the save under way
// and the one that follows it), and the writes.
constexpr std::chrono::milliseconds kEndingSaveBound = 2 * kConfigLockWait + std::chrono::seconds(5);

// Converts the model's UTF-16 texts to the QString the controls take.
QString FromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

// Moves a design rectangle by (dx, dy); PlaceRightColumn uses it to turn a panel-relative
// rectangle into a window one, e.g. {10, 20, 50, 40} moved by (846, 300) is {856, 320, 896, 340}.
Rect Offset(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

// ---- open dialogs ----

void OpenDialogTable::Enter(CDlgBase* dialog) {
  // Takes the first empty place; with all kPlaces taken the dialog is not entered. Since Remove
  // closes gaps, the entries always sit together at the front.
  for (CDlgBase*& place : places_) {
    if (place == nullptr) {
      place = dialog;
      return;
    }
  }
}

// A dialog not in the table changes nothing; only its first entry is removed.
void OpenDialogTable::Remove(CDlgBase* dialog) {
  for (int i = 0; i < kPlaces; ++i) {
    if (places_[static_cast<std::size_t>(i)] != dialog) continue;
    // Later entries move down one place, keeping their order and leaving no gap, so Enter's first
    // empty place is always just after the last entry.
    for (int j = i; j + 1 < kPlaces; ++j) places_[static_cast<std::size_t>(j)] = places_[static_cast<std::size_t>(j + 1)];
    places_[kPlaces - 1] = nullptr;
    return;
  }
}

// ---- construction ----

CPelrinDlg::CPelrinDlg(AppContext& context, ProgramSession& program, SessionDriver& driver, QWidget* parent)
    : CDlgBase(context.ui, parent),
      context_(context),
      program_(program),
      driver_(driver),
      radios_(MainRadioMembers(), kInitialRadioSelection),
      stages_{kFirstStageButton, kStageCount, kInitialStageSelection},
      tabs_{kFirstProfileTab, kProfileCount} {
  joinsDialogTable = false;
  // The layout's rectangles are all in this design space; Ui() scales them when controls are
  // placed or drawn.
  SetDesignSize(kWindowWidth, kWindowHeight);
  // The profile tab group works on the model's current slot through this pointer; LoadPageSettings
  // and StorePageSettings refresh that slot before they use it.
  tabs_.index = &program_.model().currentSlot;
  // Every dialog made through Ui() enters the table when it opens and leaves it when it ends,
  // which is how ExitProgram finds the open ones.
  Ui().dialogs = {[this](CDlgBase* dialog) { dialogs_.Enter(dialog); },
                  [this](CDlgBase* dialog) { dialogs_.Remove(dialog); }};
  // Handlers are keyed by control id, so they can be mapped before CreateControls builds the
  // controls they look up when clicked.
  MapHandlers();
  // Single-shot: SaveEnded restarts it with the next delay of the streak, and OnSave stops it when
  // a save starts earlier.
  saveRetry_.setSingleShot(true);
  QObject::connect(&saveRetry_, &QTimer::timeout, this, [this] { OnSave(); });
  profiles_ = std::make_unique<ProfilePage>(*this, program_, driver_);
  assignments_ = std::make_unique<AssignmentPage>(*this, program_, driver_);
  // A sensor switch or a factory reset reported by the mouse is saved by the window's own save, on the file
  // worker, like every other change.
  program_.binding().SaveThrough([this] { SaveThen([this](const Status& saved) { ReportSaveFailure(saved); }); });
}

CPelrinDlg::~CPelrinDlg() {
  // The save callback and the dialog hooks capture this window, so both are cleared before it
  // goes.
  program_.binding().SaveThrough({});
  Ui().dialogs = {};
  if (tray_ != nullptr) tray_->Remove();
}

// Looks an entry up in the current language by number.
QString CPelrinDlg::Text(int entry) const { return FromU16(program_.model().language->Entry(entry)); }

// Builds once: later calls, whatever the size they pass, return at once.
void CPelrinDlg::CreateControls(int, int, int, int) {
  if (created_) return;
  created_ = true;
  ControlContext context;
  context.languageText = [this](int entry) { return Text(entry); };
  context.radios = &radios_;
  context.buildCustom = AppControlBuilder(&stages_);
  context.tabs = &tabs_;
  for (const LayoutSection& section : MainWindowSections()) {
    const std::vector<CControlBase*> built = BuildControls(*this, section.rows, context);
    // Controls outside the right-column panels keep the rectangles they were built with; only
    // panel controls are recorded for moving.
    if (section.panel == Panel::kNone) continue;
    std::size_t next = 0;
    for (const ControlRow& row : section.rows) {
      // The built controls are matched to the rows' items in order: a row of three then a row of
      // one take built[0] to built[2] and built[3]; the size check stops a shorter list from being
      // overrun.
      for (int k = 0; k < row.count && next < built.size(); ++k) {
        // Keeps the item's design rectangle relative to its panel; PlaceRightColumn adds the
        // panel's origin at each paint.
        panelControls_.push_back({built[next++], RowItemRect(row, k), section.panel});
      }
    }
  }
  if (auto* version = Control<CStaticText>(kVersionText)) version->SetDisplayText(Text(kVersionEntry) + kVersionSuffix);
  // The caption is the project page's address without its scheme and trailing slashes
  // (LinkCaption).
  if (auto* link = Control<CButtonBase>(kLogoLink)) link->text = LinkCaption(QString::fromLatin1(kProjectPage));
  // Loaded once; DrawWindow stretches its top-left corner into the left panels and into every
  // expanded section's body.
  LoadFrameBitmapFile(Ui(), panelBackground_, QStringLiteral("skins/Frame_Lighting_Setting.bmp"), frameSize);
  // Run after the controls exist and carry their fonts, since it measures the legend's texts.
  FitBatteryLegend();
  // Sets the stage sliders' maxima from the DPI table before anything is shown.
  ApplyDpiRange();
  // Sections shown at start: the DPI and polling-rate panels.
  ApplySectionVisibility();
}

// The legend's texts run past the battery panel in the layout, which leaves room for them only as long
// as the face is as narrow as the one it was drawn for; a wider stand-in, or a longer translation, would
// run into the panel's border. The three lines then shrink together, a pixel at a time and down to three
// quarters of their size, until the widest ends inside the panel.
void CPelrinDlg::FitBatteryLegend() {
  // The panel is scaled to window pixels, like the controls' own rectangles it is compared with.
  const Rect panel = Ui().ScaledRect(kBatteryPanel);
  std::vector<CStaticText*> legend;
  for (int k = 0; k < kBatteryLegendLines; ++k) {
    if (auto* text = Control<CStaticText>(kFirstBatteryLegendText + static_cast<unsigned>(k))) legend.push_back(text);
  }
  // Without any legend control there is nothing to fit.
  if (legend.empty()) return;
  // Room runs from the first line's left edge to the margin inside the panel's right border: with
  // the legend starting at x 180 at scale 1, 266 − 4 − 180 = 82 pixels.
  const int room = panel.right - Ui().Scaled(kLegendMargin) - legend.front()->rect.left;
  auto widest = [&legend](const QFont& font) {
    const QFontMetrics metrics(font);
    int width = 0;
    for (const CStaticText* text : legend) width = std::max(width, metrics.horizontalAdvance(text->displayText));
    return width;
  };
  QFont font = legend.front()->font;
  // A legend that already fits keeps its font untouched.
  if (widest(font) <= room) return;
  // QFontInfo gives the size actually used in pixels, also for a font set in points.
  int pixels = QFontInfo(font).pixelSize();
  // The floor is three quarters of the size, at least 1: a 16-pixel face may go down to 12, tried
  // as 15, 14, 13 and 12.
  const int smallest = std::max(1, pixels * 3 / 4);
  while (pixels > smallest && widest(font) > room) font.setPixelSize(--pixels);
  // Every line gets the same font, so the three stay alike.
  for (CStaticText* text : legend) text->font = font;
}

bool CPelrinDlg::OnInitDialog() {
  CDlgBase::OnInitDialog();
  setWindowTitle(QString::fromLatin1(kWindowTitle));

  // Centre on the screen's work area.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The work area leaves out panels and docks of the desktop.
    const QRect area = screen->availableGeometry();
    const float s = Ui().scale;
    // The offset is computed in floats from the scaled design size: an area 1920 wide at scale 1
    // gives (1920 − 1127) × 0.5 = 396.5, truncated to 396; a window wider than the area starts at
    // its left edge.
    const int x = area.width() > Scaled(kWindowWidth, s)
                      ? static_cast<int>((static_cast<float>(area.width()) - s * kWindowWidth) * 0.5f)
                      : 0;
    const int y = area.height() > Scaled(kWindowHeight, s)
                      ? static_cast<int>((static_cast<float>(area.height()) - s * kWindowHeight) * 0.5f)
                      : 0;
    move(area.left() + x, area.top() + y);
  }

  // The window starts with no open dialogs, no save pending, no support sequence typed and no
  // active stage until LoadPageSettings reads it.
  dialogs_.Clear();
  savePending_ = false;
  keySequenceCounter_ = 0;
  activeCount_ = 0;

  // From here TellUser may show boxes instead of writing to stderr.
  windowShown_ = true;
  // Fills the controls from the model before the first paint.
  LoadPageSettings();
  SetFrameBitmap(kMainFrameResource);
  // Files the start-up load had to rewrite and could not.
  for (const Status& failure : program_.startup().settings.saveFailures) ReportSaveFailure(failure);
  // ShowStartupNotice runs once from this timer; OnTimer kills it first.
  SetTimer(kStartupNoticeTimer, kStartupNoticeDelayMs);
  // Discovery and the tray icon come after the first paint (DrawWindow); a window that is not painted
  // still gets both within a second.
  QTimer::singleShot(kAfterFirstPaintFallbackMs, this, [this] {
    StartDevices();
    Tray();
  });
  return true;
}

void CPelrinDlg::StartDevices() {
  // Runs once, and never after Shutdown has begun.
  if (devicesStarted_ || shutDown_) return;
  devicesStarted_ = true;
  program_.Start();
  driver_.Rearm();
  // Loaded again after the start, so the controls show the model as it stands once the devices are
  // running.
  LoadPageSettings();
}

// ---- message routing ----

void CPelrinDlg::MapHandlers() {
  // Wraps an action so that only the click notification runs it; other notifications of the
  // control are answered with 0 and ignored.
  auto onClick = [this](unsigned id, std::function<void()> action) {
    OnMessage(id, [action = std::move(action)](WPARAM, LPARAM code) -> LRESULT {
      if (code == kNotifyClicked) action();
      return 0;
    });
  };
  // None of the three buttons ends the program: that goes through the tray's exit command, the
  // close request or the last device's removal.
  onClick(kExitButton, [this] { HideToTray(); });
  onClick(kMinimiseButton, [this] { HideToTray(); });
  onClick(kHideButton, [this] { HideToTray(); });
  onClick(kOkButton, [this] {
    // Sends at once what is already marked, without marking anything new, before hiding.
    driver_.SyncNow(0);
    HideToTray();
  });
  // Marks keys and settings as changed and sends them at once.
  onClick(kApplyButton, [this] { driver_.SyncNow(kKeysChanged | kSettingsChanged); });
  onClick(kSystemMouseSettings, [this] { OpenSystemMouseSettings(); });
  onClick(kFactoryResetButton, [this] { FactoryReset(); });
  onClick(kMacroManagerButton, [this] {
    RunMacroManager(*this, context_, program_, driver_);
    // The manager works on the same session, so the page is read again after it returns.
    LoadPageSettings();
  });
  onClick(kLogoLink, [this] { OpenProjectPage(); });
  // Each header's click goes through OnRightHeader, which collapses others and applies the
  // sections' visibility.
  for (const unsigned header : {kHeaderDpi, kHeaderPolling, kHeaderLift, kHeaderSensor}) {
    onClick(header, [this, header] { OnRightHeader(header); });
  }
  // Each stage has three controls whose ids follow their first id by the stage number.
  for (int k = 0; k < kStageCount; ++k) {
    onClick(kFirstStageCheck + static_cast<unsigned>(k), [this, k] { OnStageCheck(k); });
    onClick(kFirstStageColour + static_cast<unsigned>(k), [this, k] { OnStageColour(k); });
    onClick(kFirstStageValue + static_cast<unsigned>(k), [this, k] { OnStageValue(k); });
  }
  // One radio per polling rate, indexes 0 to 3, as OnPollingRadio stores them.
  for (int r = 0; r < 4; ++r) {
    onClick(kFirstPollingRadio + static_cast<unsigned>(r), [this, r] { OnPollingRadio(r); });
  }
  onClick(kLiftFirst, [this] { OnLiftRadio(); });
  onClick(kLiftSecond, [this] { OnLiftRadio(); });
  onClick(kSleepDial, [this] { OnSleepDial(); });
  onClick(kMoveLightingCheck, [this] { OnMoveLighting(); });
  onClick(kMotionWakeCheck, [this] { OnMotionWake(); });
  onClick(kDirectionFirst, [this] {
    // The direction is read back from the radios by StorePageSettings, then sent as a settings
    // change.
    StorePageSettings();
    RequestSync(kSettingsChanged);
  });
  onClick(kDirectionSecond, [this] {
    StorePageSettings();
    RequestSync(kSettingsChanged);
  });
  onClick(kScrollByLines, [this] {
    StorePageSettings();
    // Reloaded because LoadPageSettings disables the scroll-speed slider when scrolling goes by
    // page.
    LoadPageSettings();
    RequestSync(kSystemChanged);
  });
  onClick(kScrollByPage, [this] {
    StorePageSettings();
    LoadPageSettings();
    RequestSync(kSystemChanged);
  });
  // Acceleration is a system setting, so it goes with kSystemChanged.
  onClick(kAccelerationCheck, [this] {
    StorePageSettings();
    RequestSync(kSystemChanged);
  });
  for (const unsigned slider : {kScrollSpeedSlider, kPointerSpeedSlider, kDoubleClickSlider, kLightingSpeedSlider,
                                kLightingBrightnessSlider, kDebounceSlider}) {
    OnMessage(slider, [this, slider](WPARAM, LPARAM code) -> LRESULT {
      // A click on the track counts as a change, like a drag of the thumb.
      if (code == kNotifyValueChanged || code == kNotifyClicked) OnSliderChanged(slider);
      return 0;
    });
  }
}

// Asks the driver for a pass with these change flags.
void CPelrinDlg::RequestSync(unsigned flags) { driver_.RequestSync(flags); }

void CPelrinDlg::OnTimer(unsigned id) {
  if (id == kStartupNoticeTimer) {
    // Killed before the notice is shown, so the notice comes only once.
    KillTimer(kStartupNoticeTimer);
    ShowStartupNotice();
  } else if (id == kOnScreenDisplayTimer) {
    // Six ticks after the last update the display goes.
    if (osdCountdown_ > 0) {
      // Reset to kOsdCountdown by every ShowDpiOnScreen, so the display stays as long as updates
      // keep coming.
      --osdCountdown_;
    } else {
      KillTimer(kOnScreenDisplayTimer);
      // Destroying the display closes it; the next update builds a new one.
      osd_.reset();
    }
  }
}

void CPelrinDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Enter and Escape are swallowed here and never reach the base class; they also break a support
  // sequence.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    keySequenceCounter_ = 0;
    event->accept();  // the window never closes on them
    return;
  }
  // A letter key is looked up as an uppercase character in kSupportLetters; any other key finds
  // nothing.
  const char* letter = key >= Qt::Key_A && key <= Qt::Key_Z ? std::strchr(kSupportLetters, 'A' + (key - Qt::Key_A))
                                                             : nullptr;
  if (letter == nullptr) {
    // Any key outside kSupportLetters starts the sequence over.
    keySequenceCounter_ = 0;
  } else {
    const int position = static_cast<int>(letter - kSupportLetters);
    // The counter moves on only when the letter's place in kSupportLetters equals it or it less
    // five: the letters at places 0 to 4, typed in order and then again, bring it to 10. A letter
    // at another place leaves it as it is.
    if (keySequenceCounter_ == position || keySequenceCounter_ == position + 5) ++keySequenceCounter_;
    if (keySequenceCounter_ == 10) {
      keySequenceCounter_ = 0;
      ShowSupportLine();
    }
  }
  // Letter keys still go to the base class after the count.
  CDlgBase::keyPressEvent(event);
}

// A modal box; the key handler waits until it is closed.
void CPelrinDlg::ShowSupportLine() {
  CAttentionDlg box(Ui(), QStringLiteral("pelrin support"),
                    QStringLiteral("Report problems with the output of 'pelrinctl list' and 'pelrinctl status'."),
                    this);
  box.DoModal();
}

void CPelrinDlg::RouteMouseMove(unsigned flags, QPoint p) {
  CDlgBase::RouteMouseMove(flags, p);
  // While the left button alone is held a slider drag goes on, and the pass waits for its end.
  if (flags == kMkLButton) return;
  const unsigned pending = program_.session().sync().pending();
  // A drag's changes were only marked by OnSliderChanged; once the button is up, one pass with no
  // new flags sends what is pending, and the flag is cleared so a later move asks for nothing
  // more.
  if (dragChanged_ && (pending & (kSettingsChanged | kSystemChanged)) != 0) {
    dragChanged_ = false;
    RequestSync(0);
  }
}

void CPelrinDlg::RouteLButtonUp(unsigned flags, QPoint p) {
  CDlgBase::RouteLButtonUp(flags, p);
  // Routed as a move with the button bit cleared, so a released drag gets its pass at once instead
  // of at the next mouse move.
  RouteMouseMove(flags & ~kMkLButton, p);
}

void CPelrinDlg::OnSliderChanged(unsigned id) {
  // A slider stores its page at once but asks for the pass only once the button is released.
  StorePageSettings();
  // The reload refreshes the value texts next to the sliders.
  LoadPageSettings();
  // Scroll, pointer and double-click speeds are system settings; the lighting and debounce sliders
  // are mouse settings.
  const bool system = id == kScrollSpeedSlider || id == kPointerSpeedSlider || id == kDoubleClickSlider;
  program_.session().sync().MarkChanged(system ? kSystemChanged : kSettingsChanged);
  // Tells RouteMouseMove that a pass is owed when the drag ends.
  dragChanged_ = true;
}

// ---- visibility and closing ----

CTrayIcon* CPelrinDlg::Tray() {
  // Built on first use and never once Shutdown has begun, when this returns null.
  if (tray_ == nullptr && !shutDown_) {
    // The icon's two commands bring the window back and end the program.
    tray_ = std::make_unique<CTrayIcon>(icon, Text(1), Text(2),
                                        CTrayIcon::Commands{[this] { ShowWindowNormally(); }, [this] { ExitProgram(); }},
                                        this);
  }
  return tray_.get();
}

void CPelrinDlg::HideToTray() {
  // A tray icon that exists but has no tray to sit in would leave a hidden window with no way
  // back.
  if (Tray() != nullptr && tray_->Available()) {
    hiddenToTray_ = true;
    hide();
    return;
  }
  // Without a tray a hidden window could not be brought back: minimise it, and say why once.
  showMinimized();
  if (!trayMissingSaid_) {
    trayMissingSaid_ = true;
    // Deletes itself when closed and runs modelessly, so minimising does not wait on it.
    auto* box = new CAttentionDlg(Ui(), Text(kAttentionTitleEntry),
                                  QStringLiteral("No system tray is running, so the window was minimised "
                                                 "instead of hidden."));
    box->SetDeleteOnEnd(true);
    box->ShowModeless();
  }
}

void CPelrinDlg::ShowWindowNormally() {
  // Cleared first so that TellUser, from now on, shows boxes in the window rather than desktop
  // notices.
  hiddenToTray_ = false;
  showNormal();
  raise();
  activateWindow();
  // A failure told by the desktop while the window was hidden is shown once the window is back,
  // then forgotten.
  if (!unheardFailure_.isEmpty()) {
    ShowFailureBox(unheardFailure_);
    unheardFailure_.clear();
  }
}

void CPelrinDlg::ExitProgram() {
  // Each open dialog of the table is closed, then the window ends with kIdOk.
  const auto places = dialogs_.Places();
  for (CDlgBase* dialog : places) {
    if (dialog != nullptr) dialog->close();
  }
  EndDialog(kIdOk);
}

// A close request ends the window with kIdCancel rather than hiding it.
void CPelrinDlg::OnCloseRequest() { EndDialog(kIdCancel); }

void CPelrinDlg::Shutdown() {
  // Set first: from here Tray, StartDevices and the save retry do nothing more, and TellUser
  // writes to stderr.
  shutDown_ = true;
  saveRetry_.stop();
  device::LinkSession& session = program_.session();
  // Changes marked during a drag that ended with the program still get their pass.
  if (session.sync().pending() != 0 && !session.syncPending()) session.RequestSync(0);
  // What was started is finished: the frames already queued reach the mouse, then the pending save runs.
  // The wait is bounded by the frames' own pauses; with the mouse gone there is nothing to wait for.
  session.Flush();
  // The save under way (waiting on the lock, perhaps) ends first, then what is pending is written; the
  // wait is bounded by the lock's own wait and the writes.
  if (savePending_ || saving_) {
    // A save still pending starts now, or queues behind the running one, which SaveEnded then
    // starts; WaitIdle waits for both.
    if (savePending_) OnSave();
    if (!files_.WaitIdle(kEndingSaveBound)) {
      // The window can no longer show anything, so the failure goes to stderr.
      QTextStream(stderr) << "pelrin: the settings could not be saved before the program ended\n";
    }
  }
  if (tray_ != nullptr) tray_->Remove();
  KillTimer(kOnScreenDisplayTimer);
  // Destroying the on-screen display closes it, as in OnTimer.
  osd_.reset();
}

void CPelrinDlg::ShowStartupNotice() {
  // Discovery is started here too, in case neither the first paint nor the fallback has run it
  // yet.
  StartDevices();
  // An opened wired or receiver handle means a mouse was found, and no notice is shown.
  if (program_.link().wiredFeatureHandle || program_.link().receiverFeatureHandle) return;
  // A mouse that is there but may not be opened is not "no mouse": the notice says how to allow it.
  std::vector<std::pair<std::string, int>> failedOpens;
  for (const auto& node : program_.link().Unopenable()) failedOpens.emplace_back(node.path, node.error);
  // Empty when no device failed to open; the plain no-mouse entry is shown then.
  const std::u16string notPermitted = NotPermittedText(failedOpens, LanguageIsChinese(*program_.model().language));
  auto* box = new CAttentionDlg(Ui(), Text(kAttentionTitleEntry),
                                notPermitted.empty() ? Text(kNoMouseEntry) : QString::fromStdU16String(notPermitted));
  // Stays above the window, which may be hidden to the tray.
  box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box->SetDeleteOnEnd(true);
  box->ShowModeless();
  startupNotice_ = box;
}

// ---- device events ----

void CPelrinDlg::OnButtonChange() {
  // Taken over into the current profile, which the session's deferred save writes like any other change.
  savePending_ = true;
  // The current DPI level in the record becomes the active stage that the on-screen display shows.
  activeCount_ = program_.model().CurrentRecord().CurrentDPILevelValue;
  ShowDpiOnScreen();
  LoadPageSettings();
}

void CPelrinDlg::ShowDpiOnScreen() {
  // Stage, value and rate texts come from the current record, the active stage and the DPI table.
  const OsdTexts texts = MakeOsdTexts(program_.model().CurrentRecord(), activeCount_, program_.table());
  const QString stage = FromU16(texts.stage), value = FromU16(texts.value), rate = FromU16(texts.rate);
  // As a desktop notification, the notifier is made once and reused; the countdown and timer are
  // not used.
  if (osdAsNotification_) {
    if (osdNotifier_ == nullptr) osdNotifier_ = std::make_unique<COsdNotifier>();
    osdNotifier_->Show(stage, value, rate);
    return;
  }
  // Every update restarts the countdown, so the display stays while stages keep changing.
  osdCountdown_ = kOsdCountdown;
  if (osd_ != nullptr) {
    osd_->SetTexts(stage, value, rate);
    return;
  }
  osd_ = std::make_unique<COSDDialog>(Ui());
  osd_->SetTexts(stage, value, rate);
  osd_->PlaceAndShow();
  // The timer starts only with a new display; updates of an open one only reset the countdown.
  SetTimer(kOnScreenDisplayTimer, kOsdTickMs);
}

void CPelrinDlg::OnStatus(bool sensorSwitched) {
  // Only a sensor switch changes the DPI table, so only then are the sliders' maxima and the page
  // read again.
  if (sensorSwitched) {
    ApplyDpiRange();
    LoadPageSettings();
  }
}

void CPelrinDlg::ShowBattery() {
  auto* battery = Control<CBattery>(kBatteryControl);
  if (battery == nullptr) return;
  const BatteryStatus& status = program_.session().battery();
  // The charging animation climbs in quarters and starts again.
  battery->chargingLevel += 25;
  if (battery->chargingLevel > 100) battery->chargingLevel = 25;
  // The shown level comes from the reported level through ShownBatteryLevel, and the percent text
  // follows it.
  battery->batteryLevel = ShownBatteryLevel(status.level);
  battery->batteryMode = static_cast<int>(status.power);
  InvalidateRect(battery->rect);
  SetStaticText(kBatteryPercentText, FromU16(PercentText(battery->batteryLevel)));
  // The percent is hidden while charging, when the animation stands for the level.
  SetShownOf(kBatteryPercentText, status.power != PowerState::kCharging);
  // Both the battery and its text are repainted, as their rectangles differ.
  if (CControlBase* text = GetControl(kBatteryPercentText)) InvalidateRect(text->rect);
}

void CPelrinDlg::OnPass(const SyncOutcome& outcome) {
  // A pass that changed the model asks for a save, which runs like any other pending save.
  if (outcome.armDeferredSave) savePending_ = true;
  if (outcome.refreshWindow) LoadPageSettings();
  // After the pass's first frame has gone out, as the mouse expects it: building the window takes a moment.
  if (outcome.showProgress) QTimer::singleShot(kProgressAfterPassMs, this, [this] { ShowProgress(); });
}

void CPelrinDlg::ShowProgress() {
  // Modeless and self-closing: a pass reports from inside the session's dispatch, which must not nest.
  if (progress_ != nullptr && progress_->isVisible()) return;
  auto* progress = new CProgressBarDlg(Ui(), Text(kProgressCaptionEntry), QString(), this);
  progress->SetDeleteOnEnd(true);
  progress->ShowModeless();
  // Kept only so the next ShowProgress can see whether it is still visible.
  progress_ = progress;
}

void CPelrinDlg::FactoryReset() {
  CFirmwareResetDlg confirm(Ui(), [this](int entry) { return Text(entry); }, this);
  // Only a confirmed reset runs; any other answer of the modal question leaves everything as it
  // is.
  if (confirm.DoModal() != kIdOk) return;
  RunFactoryReset();
}

void CPelrinDlg::WriteWholeProfile() {
  // The next pass writes every part of the profile, not only what changed, and all four kinds of
  // change are asked for.
  program_.session().sync().WriteEverythingOnNextPass();
  RequestSync(kKeysChanged | kSettingsChanged | kPowerChanged | kMotionWakeChanged);
}

void CPelrinDlg::WhenSent(std::function<void(const SendReport&)> done) {
  // The callback runs once the queued frames are sent, and the driver is armed again so it can
  // deliver that.
  program_.session().WhenSent(std::move(done));
  driver_.Rearm();
}

bool CPelrinDlg::RunFactoryReset() {
  // The reset changes the model; the page is read again and the progress window shown while the
  // reset's frames go out.
  const FactoryResetOutcome outcome = program_.session().FactoryReset(program_.binding());
  driver_.Rearm();
  LoadPageSettings();
  ShowProgress();
  // Reports whether the reset's frame reached the mouse.
  return outcome.frameSent;
}

void CPelrinDlg::OnSave() {
  // The retry is no longer needed: a save starts or queues now.
  saveRetry_.stop();
  // One save at a time: one asked for while another runs follows it, from the data as it is then.
  if (saving_) {
    // A save asked for during another is started by SaveEnded as soon as that one ends, from the
    // data as it is then.
    saveAgain_ = true;
    return;
  }
  StartSave();
}

void CPelrinDlg::SaveThen(std::function<void(const Status&)> done) {
  // The waiter joins the next save to start, not the one running, so its status covers the change
  // it asked for.
  saveWaiters_.push_back(std::move(done));
  savePending_ = true;
  OnSave();
}

void CPelrinDlg::SaveLibraryLater(bool replacesDamaged) {
  libraryPending_ = true;
  // Sticky: once the user has agreed to replace a damaged library, it stays agreed until SaveEnded
  // sees the replacement written.
  if (replacesDamaged) libraryReplacesDamaged_ = true;
  savePending_ = true;
  OnSave();
}

void CPelrinDlg::StartSave() {
  // Everything asked for up to now goes with this save; later requests set the flags again for the
  // next one.
  savePending_ = false;
  saveAgain_ = false;
  saving_ = true;
  // Waiters of this save move aside; the list is cleared, as a moved-from vector's contents are
  // unspecified.
  runningWaiters_ = std::move(saveWaiters_);
  saveWaiters_.clear();
  // The copy is taken here, on the event loop; the worker writes it under the lock, however long the lock
  // takes, while the window goes on answering.
  auto settings = std::make_shared<const SettingsModel>(program_.model());
  std::shared_ptr<MacroLibrary> library;
  // A library that did not load whole is written only with the user's word, which the macro manager asks for.
  LibraryPart part = LibraryPart::kNone;
  // A whole library is written when pending; a damaged one only when the user agreed to replace
  // it; otherwise no library is written by this save.
  if (libraryPending_ && !program_.libraryDamaged()) part = LibraryPart::kLibrary;
  if (libraryPending_ && program_.libraryDamaged() && libraryReplacesDamaged_) part = LibraryPart::kLibraryOverDamaged;
  if (part != LibraryPart::kNone) {
    library = std::make_shared<MacroLibrary>();
    CopyLibrary(program_.library(), *library);
  }
  libraryPending_ = false;
  const std::filesystem::path libraryFile = program_.folders().config / kLibraryFileName;
  // The first function runs on the file worker with copies only; the second receives its outcome
  // and ends the save.
  files_.Run<SaveOutcome>(
      [settings, library, libraryFile, part] {
        SaveOutcome outcome;
        // Settings and library are written only while the configuration lock is held.
        const ConfigLock lock(settings->configFolder);
        if (!lock) {
          outcome.settings = lock.status();  // busy or another user's: the box words each
          // The library, if it was to be written, fails with the same status as the settings.
          if (library) outcome.library = outcome.settings;
          return outcome;
        }
        outcome.settings = SaveSettingsAndProfiles(*settings);
        // The damaged file is kept aside first; the library is written only while outcome.library
        // still reports success, so a failed keeping stops the write.
        if (part == LibraryPart::kLibraryOverDamaged) outcome.library = KeepDamagedFile(libraryFile);
        if (library && outcome.library) outcome.library = WriteLibraryFile(libraryFile, kNoLocation, *library);
        return outcome;
      },
      [this, part](SaveOutcome outcome) { SaveEnded(outcome, part); });
}

void CPelrinDlg::SaveEnded(const SaveOutcome& outcome, LibraryPart library) {
  saving_ = false;
  // A library write that failed stays pending for the next save.
  if (library != LibraryPart::kNone && !outcome.library) libraryPending_ = true;
  if (library == LibraryPart::kLibraryOverDamaged && outcome.library) {
    // The damaged file is kept as ".bad" and replaced: later saves lose nothing more.
    program_.MarkLibraryWhole();
    libraryReplacesDamaged_ = false;
  }
  // The settings' failure is reported first; with the settings saved, the library's status
  // decides.
  const Status& saved = !outcome.settings ? outcome.settings : outcome.library;
  const std::vector<std::function<void(const Status&)>> waiters = std::move(runningWaiters_);
  runningWaiters_.clear();
  // Waiters hear the status of the settings only.
  for (const auto& done : waiters) done(outcome.settings);
  if (saved) {
    saveRetryMs_ = 0;
    // What changed while this one ran follows at once.
    if (saveAgain_ || savePending_ || !saveWaiters_.empty()) StartSave();
    return;
  }
  // The files keep the old values while the window and the mouse have the new ones: the save stays
  // pending and is tried again, so a lock held for a while or a disk that was full loses nothing.
  savePending_ = true;
  const bool firstFailure = saveRetryMs_ == 0;
  // The first failure waits 1000 ms; each further one doubles the wait up to 60000 ms.
  saveRetryMs_ = firstFailure ? kFirstSaveRetryMs : std::min(saveRetryMs_ * 2, kLongestSaveRetryMs);
  // During Shutdown no retry is armed: Shutdown waits for the saves itself.
  if (!shutDown_) saveRetry_.start(saveRetryMs_);
  // Said once a failing streak (and again when the user closed the box and it still fails a minute on).
  if (firstFailure || saveRetryMs_ == kLongestSaveRetryMs || shutDown_) ReportSaveFailure(saved);
  // Someone waits for a save that starts after their request: it goes now rather than at the retry.
  if (!saveWaiters_.empty() && !shutDown_) StartSave();
}

void CPelrinDlg::DisposeOnWorker(std::shared_ptr<void> garbage) {
  // The lambda owns the object; the reset on the worker destroys it there if no other owner is
  // left, and the completion does nothing.
  files_.Run<bool>([garbage = std::move(garbage)]() mutable {
    garbage.reset();
    return true;
  }, [](bool) {});
}

bool CPelrinDlg::ImportProfileFile(int slot, const std::filesystem::path& file,
                                   std::function<void(const pelrin::Result<ImportedProfile>&)> done) {
  // The import works on a copy of the whole model, taken on the event loop, so the live model does
  // not change under the worker.
  auto copy = std::make_shared<SettingsModel>(program_.model());
  // Returns false, and never calls done, when another busy job is running.
  return RunBusyJob([this, copy, slot, file, done = std::move(done)]() -> std::function<void()> {
    // Runs on the worker; the function returned runs when the job ends.
    auto imported = std::make_shared<pelrin::Result<ImportedProfile>>(ImportProfile(*copy, slot, file));
    return [this, copy, slot, imported, done] {
      if (*imported) {
        // Only the imported slot is copied back into the live model, and only when the import
        // succeeded.
        program_.model().profiles[static_cast<std::size_t>(slot)] = copy->profiles[static_cast<std::size_t>(slot)];
        // The page is reloaded, and a profile switch is sent when the slot is the current one.
        ProfileReplaced(slot);
      }
      done(*imported);
    };
  });
}

bool CPelrinDlg::RunBusyJob(std::function<std::function<void()>()> job) {
  // One busy job at a time.
  if (busyJob_) return false;
  busyJob_ = true;
  // The window shows that it is busy and takes no input meanwhile: nothing the job reads changes beneath it.
  auto* progress = new CProgressBarDlg(Ui(), Text(kProgressCaptionEntry), QString(), this);
  progress->SetDeleteOnEnd(true);
  // The progress window stays until Finish is called, not closed by the user.
  progress->HoldUntilFinished();
  progress->ShowModeless();
  busyProgress_ = progress;
  setEnabled(false);
  // The job returns the function that finishes it; the window is enabled and the progress finished
  // before that function runs.
  files_.Run<std::function<void()>>(std::move(job), [this](std::function<void()> finish) {
    busyJob_ = false;
    setEnabled(true);
    if (busyProgress_ != nullptr) busyProgress_->Finish();
    if (finish) finish();
  });
  return true;
}

void CPelrinDlg::ReportSaveFailure(const Status& saved) {
  // Only a failing status is told, worded in the program's language.
  if (!saved) TellUser(QString::fromStdU16String(SaveFailureText(saved, LanguageIsChinese(*program_.model().language))));
}

void CPelrinDlg::OnSendFailed(const SendReport& report) {
  // A mouse unplugged midway is not a failure to speak of: the window ends or waits for it.
  if (report.deviceLost || report.failed == 0) return;
  const bool chinese = LanguageIsChinese(*program_.model().language);
  // The message carries two numbers: the frames that failed and all frames, e.g. 3 failed and 7
  // written give 3 and 10.
  TellUser(QString::fromStdU16String(
      OwnTextFilled(OwnText::kMouseMissedFrames, chinese,
                    {FormatDecimal(static_cast<int>(report.failed)),
                     FormatDecimal(static_cast<int>(report.failed + report.written))})));
}

void CPelrinDlg::TellUser(const QString& message) {
  // While ending, or before the window was ever shown, the message goes to stderr.
  if (shutDown_ || !windowShown_) {
    QTextStream(stderr) << "pelrin: " << message << '\n';
    return;
  }
  if (hiddenToTray_) {
    // Nobody looks at the window: the desktop says it, or the box does once the window is back.
    if (notice_ == nullptr) notice_ = std::make_unique<CDesktopNotice>();
    // The notice's callback keeps the message for ShowWindowNormally while the window is still
    // hidden, and shows the box otherwise.
    notice_->Show(Text(kAttentionTitleEntry), message, [this, message] {
      if (hiddenToTray_) {
        unheardFailure_ = message;
      } else {
        ShowFailureBox(message);
      }
    });
    return;
  }
  // A window neither hidden to the tray nor visible has nowhere to show a box.
  if (!isVisible()) {
    QTextStream(stderr) << "pelrin: " << message << '\n';
    return;
  }
  ShowFailureBox(message);
}

void CPelrinDlg::SaveNow() {
  device::LinkSession& session = program_.session();
  // Pending changes are sent at once, then the save starts or queues behind the running one.
  if (session.sync().pending() != 0) driver_.SyncNow(0);
  OnSave();
}

void CPelrinDlg::ShowFailureBox(const QString& message) {
  // While a failure box is open, further messages are not shown.
  if (!saveFailureBox_.isNull()) return;
  auto* box = new CAttentionDlg(Ui(), Text(kAttentionTitleEntry), message, this);
  box->SetDeleteOnEnd(true);
  box->ShowModeless();
  saveFailureBox_ = box;
}

void CPelrinDlg::ProfileReplaced(int slot) {
  LoadPageSettings();
  // A replaced current profile must reach the mouse as a whole profile switch; other slots are
  // only redrawn.
  if (slot == program_.model().CurrentProfileSlot()) RequestSync(kProfileSwitchFlags);
}

bool CPelrinDlg::EditingDialogOpen() const {
  // Every dialog the window opens runs modally over it (the macro manager, the DPI value, colour and
  // assignment dialogs, the profile name and file dialogs, the reset question, attention boxes).
  const QWidgetList windows = QApplication::topLevelWidgets();
  // Any visible top-level window other than this one that blocks input counts as an editing
  // dialog.
  return std::any_of(windows.begin(), windows.end(), [this](QWidget* window) {
    return window != this && window->isVisible() && window->windowModality() != Qt::NonModal;
  });
}

void CPelrinDlg::OnLastDeviceRemoved() {
  // Cleared first, so messages from the ending go to stderr rather than to boxes.
  windowShown_ = false;
  hide();
  ExitProgram();
}

// ---- the page routines ----

void CPelrinDlg::SetStaticText(unsigned id, const QString& text) {
  // Stops at the first control with the id, even one that is not a static text.
  for (CControlBase* control : AllControls()) {
    if (control->id != id) continue;
    if (auto* label = dynamic_cast<CStaticText*>(control)) label->SetDisplayText(text);
    return;
  }
}

void CPelrinDlg::SetShownOf(unsigned id, bool shown) {
  // A missing control is ignored.
  if (CControlBase* control = GetControl(id)) control->SetShown(shown);
}

void CPelrinDlg::ApplyDpiRange() {
  // An empty table still gives the sliders a maximum of 1.
  const int n = std::max<int>(static_cast<int>(program_.table().size()), 1);
  for (int k = 0; k < kStageCount; ++k) {
    for (const unsigned id : {kFirstStageSlider + static_cast<unsigned>(k), kFirstStageValue + static_cast<unsigned>(k)}) {
      if (auto* bar = Control<CValueBarControl>(id)) bar->maxValue = n;
    }
  }
  // The whole window is repainted, as the sliders sit in several sections.
  Invalidate();
}

void CPelrinDlg::LoadProfileList() {
  SettingsModel& model = program_.model();
  const std::vector<int> shown = model.appSettings.ShownSlots();
  for (int slot = 0; slot < kProfileCount; ++slot) {
    auto* tab = Control<CTabControl>(kFirstProfileTab + static_cast<unsigned>(slot));
    if (tab == nullptr) continue;
    // Tabs of slots not shown are hidden but still get their names.
    tab->SetVisible(std::find(shown.begin(), shown.end(), slot) != shown.end());
    tab->SetText(FromU16(model.profiles[static_cast<std::size_t>(slot)].Value(kProfileName)));
  }
  if (auto* combo = Control<CComboButton>(kProfileCombo)) {
    // The combo shows the name of the current profile.
    combo->SetComboText(FromU16(model.CurrentRecord().Value(kProfileName)));
  }
}

void CPelrinDlg::LoadAssignmentNames() {
  const ProfileRecord& record = program_.model().CurrentRecord();
  for (std::size_t button = 0; button < kButtonCount; ++button) {
    if (auto* combo = Control<CComboButton>(kFirstAssignmentCombo + static_cast<unsigned>(button))) {
      // Each button's combo shows the name of its assignment in the current profile.
      combo->SetComboText(FromU16(record.keyAssignments[button].name));
    }
  }
}

void CPelrinDlg::LoadDpiControls() {
  const ProfileRecord& record = program_.model().CurrentRecord();
  // The active stage count is read back from the record on every load, overwriting what
  // OnStageCheck or OnButtonChange set.
  activeCount_ = record.CurrentDPILevelValue;
  const int active = AbsoluteActiveStage(record.DPIOffOnFlagValue, activeCount_);
  for (int k = 0; k < kStageCount; ++k) {
    const auto ku = static_cast<unsigned>(k);
    // Bit k of DPIOffOnFlagValue turns stage k on.
    const bool on = (record.DPIOffOnFlagValue & (1u << k)) != 0;
    // A stored index out of the table's range is clamped before the slider, value bar and button
    // use it.
    const std::size_t index = program_.table().ClampIndex(record.XYSetting[static_cast<std::size_t>(k)]);
    if (auto* check = Control<CCheckButton>(kFirstStageCheck + ku)) check->SetCheck(on);
    if (auto* button = Control<CDPIRadioButton>(kFirstStageButton + ku)) {
      button->textColor = k == active ? kStageTextActive : kStageTextGrey;
      button->value = program_.table().EntryAt(index);
      // A stage that is off is greyed out but still shows its value.
      button->disabled = !on;
    }
    if (auto* swatch = Control<CColorSelectButton>(kFirstStageColour + ku)) {
      swatch->color = record.DPILevelIndication[static_cast<std::size_t>(k)];
    }
    for (const unsigned id : {kFirstStageSlider + ku, kFirstStageValue + ku}) {
      if (auto* bar = Control<CValueBarControl>(id)) bar->SetValue(static_cast<int>(index));
    }
  }
  // The lift header exists only in the table's high range.
  if (CControlBase* lift = GetControl(kHeaderLift)) lift->SetShown(program_.table().highRange);
}

void CPelrinDlg::LoadPollingControls() {
  const ProfileRecord& record = program_.model().CurrentRecord();
  // The polling radio and its label follow the index PollingIndex takes from the record.
  const int r = PollingIndex(record);
  radios_.Select(kFirstPollingRadio + static_cast<unsigned>(r));
  // Only the chosen rate's label is shown.
  for (int k = 0; k < 4; ++k) SetShownOf(kFirstPollingLabel + static_cast<unsigned>(k), k == r);
  if (auto* combo = Control<CComboButton>(kPollingCombo)) combo->SetComboText(FromU16(record.PollingRateName));
}

void CPelrinDlg::LoadLightingControls() {
  const ProfileRecord& record = program_.model().CurrentRecord();
  // The mode indexes the lighting arrays; a stored mode beyond the last is read as the last.
  const std::size_t mode = std::min<std::size_t>(record.Lighting1ModeValue[0], kLightingModeCount - 1);
  if (auto* combo = Control<CComboButton>(kLightingModeCombo)) combo->SetComboText(FromU16(record.Lighting1Name));
  // Eight colour swatches, each with its colour and whether it is selected in this mode.
  for (std::size_t c = 0; c < 8; ++c) {
    if (auto* swatch = Control<CColorSelectCheckButton>(kFirstLightingSwatch + static_cast<unsigned>(c))) {
      swatch->color = record.Lighting1FixedColor[mode][c];
      swatch->selected = record.Lighting1ColorSelected[mode][c] != 0;
    }
  }
  if (auto* speed = Control<CSliderControl>(kLightingSpeedSlider)) {
    speed->SetValue(LimitPosition(record.Lighting1Speed[mode], 3));
    // The speed is shown one higher than the slider's position, so position 0 reads 1.
    SetStaticText(kLightingSpeedText, QString::number(speed->GetValue() + 1));
  }
  if (auto* brightness = Control<CSliderControl>(kLightingBrightnessSlider)) {
    brightness->SetValue(LimitPosition(record.Lighting1Brightness[mode], 4));
    SetStaticText(kLightingBrightnessText, FromU16(BrightnessText(brightness->GetValue())));
  }
  // A non-zero direction selects the first direction radio, zero the second; StorePageSettings
  // writes it back the same way.
  radios_.Select(record.Lighting1Direction[mode] != 0 ? kDirectionFirst : kDirectionSecond);
}

void CPelrinDlg::LoadPageSettings() {
  SettingsModel& model = program_.model();
  // The current slot is refreshed first, so the tab group and every loader below see the same
  // profile.
  model.currentSlot = model.CurrentProfileSlot();
  ProfileRecord& record = model.CurrentRecord();
  // The record is limited before it is shown, so every value below is one the controls can hold.
  LimitForDisplay(record);

  LoadProfileList();
  LoadAssignmentNames();
  LoadDpiControls();
  LoadPollingControls();
  LoadLightingControls();

  // A lift height of 1 selects the first radio; any other value the second, which
  // StorePageSettings stores as 2.
  radios_.Select(NamedSettingNumber(record, kLiftDetectionHeight) == 1 ? kLiftFirst : kLiftSecond);

  // DebouncePosition maps the stored debounce to a slider position; StorePageSettings stores
  // position × 2.
  const int debounce = DebouncePosition(NamedSettingNumber(record, kKeyDebounce));
  if (auto* slider = Control<CSliderControl>(kDebounceSlider)) slider->SetValue(debounce);
  SetStaticText(kDebounceText, FromU16(DebounceText(debounce)));

  const bool byPage = NamedSettingNumber(record, kScrollWheelPageEnable) == 1;
  radios_.Select(byPage ? kScrollByPage : kScrollByLines);
  // Scrolling by page disables the scroll-speed slider; its position is still stored.
  if (auto* scroll = Control<CSliderControl>(kScrollSpeedSlider)) scroll->disabled = byPage;

  if (auto* check = Control<CCheckButton>(kMoveLightingCheck)) {
    check->SetCheck(NamedSettingNumber(record, kMoveLightingOnOffMode) == 1);
  }
  if (auto* check = Control<CCheckButton>(kMotionWakeCheck)) check->SetCheck(NamedSettingNumber(record, kMotionWakeup) == 1);

  const int minutes = SleepMinutes(NamedSettingNumber(record, kPowerDownTime));
  if (auto* dial = Control<CPowerManageButton>(kSleepDial)) dial->value = minutes;
  SetStaticText(kSleepText, Text(kSleepTextBeforeEntry) + QString::number(minutes) + Text(kSleepTextAfterEntry));

  // Each row: slider id, its setting, and the text id beside it with the limit passed to
  // LimitPosition.
  const std::pair<unsigned, std::pair<NamedSetting, std::pair<unsigned, int>>> sliders[] = {
      {kScrollSpeedSlider, {kScrollWheelSpeed, {kScrollSpeedText, 10}}},
      {kPointerSpeedSlider, {kPointerSpeed, {kPointerSpeedText, 11}}},
      {kDoubleClickSlider, {kDoubleClickSpeed, {kDoubleClickText, 11}}},
  };
  for (const auto& [id, setting] : sliders) {
    if (auto* slider = Control<CSliderControl>(id)) {
      slider->SetValue(LimitPosition(NamedSettingNumber(record, setting.first), setting.second.second));
      // As with the lighting speed, the text shows position + 1.
      SetStaticText(setting.second.first, QString::number(slider->GetValue() + 1));
    }
  }
  if (auto* check = Control<CCheckButton>(kAccelerationCheck)) {
    check->SetCheck(NamedSettingNumber(record, kAccelerationEnable) == 1);
  }
  Invalidate();
}

void CPelrinDlg::StorePageSettings() {
  SettingsModel& model = program_.model();
  // Same slot refresh as LoadPageSettings, so values are stored into the profile the controls were
  // loaded from.
  model.currentSlot = model.CurrentProfileSlot();
  ProfileRecord& record = model.CurrentRecord();
  auto checked = [this](unsigned id) {
    auto* check = Control<CCheckButton>(id);
    return check != nullptr && check->GetCheck();
  };
  auto position = [this](unsigned id) {
    auto* slider = Control<CSliderControl>(id);
    return slider != nullptr ? slider->GetValue() : 0;
  };
  // The X DPI is rewritten through HeldXDpi from its own stored value, not from a control.
  record.SetValue(kXDpi, FormatDecimal(HeldXDpi(NamedSettingNumber(record, kXDpi))));
  record.SetValue(kScrollWheelPageEnable, FormatDecimal(radios_.IsSelected(kScrollByPage) ? 1 : 0));
  SetMoveLightingOnOffMode(record, checked(kMoveLightingCheck) ? 1 : 0);
  SetMotionWakeup(record, checked(kMotionWakeCheck) ? 1 : 0);
  if (auto* dial = Control<CPowerManageButton>(kSleepDial)) SetPowerDownTime(record, dial->value);
  record.SetValue(kScrollWheelSpeed, FormatDecimal(position(kScrollSpeedSlider)));
  // The tilt speed is stored from the same slider as the wheel speed.
  record.SetValue(kTiltSpeed, FormatDecimal(position(kScrollSpeedSlider)));
  record.SetValue(kPointerSpeed, FormatDecimal(position(kPointerSpeedSlider)));
  record.SetValue(kDoubleClickSpeed, FormatDecimal(position(kDoubleClickSlider)));

  std::uint8_t mask = 0;
  for (int k = 0; k < kStageCount; ++k) {
    // Stages whose check is on set their bit: stages 0, 1 and 3 checked give 0b1011 = 11.
    if (checked(kFirstStageCheck + static_cast<unsigned>(k))) mask = static_cast<std::uint8_t>(mask | (1u << k));
  }
  record.DPIOffOnFlagValue = mask;
  // A negative active count is stored as 0.
  record.CurrentDPILevelValue = static_cast<std::uint8_t>(std::max(activeCount_, 0));

  // Same mode clamp as LoadLightingControls, so speed, brightness and direction go to the mode
  // that was shown.
  const std::size_t mode = std::min<std::size_t>(record.Lighting1ModeValue[0], kLightingModeCount - 1);
  record.Lighting1Speed[mode] = static_cast<std::uint8_t>(position(kLightingSpeedSlider));
  record.Lighting1Brightness[mode] = static_cast<std::uint8_t>(position(kLightingBrightnessSlider));
  record.Lighting1Direction[mode] = radios_.IsSelected(kDirectionFirst) ? 1 : 0;

  record.SetValue(kAccelerationEnable, FormatDecimal(checked(kAccelerationCheck) ? 1 : 0));
  record.SetValue(kLiftDetectionHeight, FormatDecimal(radios_.IsSelected(kLiftFirst) ? 1 : 2));
  // Position 3 is stored as 6.
  record.SetValue(kKeyDebounce, FormatDecimal(position(kDebounceSlider) * 2));
}

// ---- handlers of the pages ----

void CPelrinDlg::OnStageCheck(int k) {
  auto* check = Control<CCheckButton>(kFirstStageCheck + static_cast<unsigned>(k));
  if (check == nullptr) return;
  const ProfileRecord& record = program_.model().CurrentRecord();
  // SwitchStage decides whether the stage may change and what the active count becomes.
  const StageSwitch change = SwitchStage(record.DPIOffOnFlagValue, activeCount_, k, check->GetCheck());
  if (!change.accepted) {
    // A refused change is put back to checked and only the check is repainted; nothing is stored
    // or sent.
    check->SetCheck(true);
    InvalidateRect(check->rect);
    return;
  }
  activeCount_ = change.activeCount;
  // Stored from the checks, with the new active count, then read back so every stage control
  // agrees.
  StorePageSettings();
  LoadPageSettings();
  RequestSync(kSettingsChanged);
}

void CPelrinDlg::OnStageColour(int k) {
  ProfileRecord& record = program_.model().CurrentRecord();
  // The palette opens on the stage's current colour and runs modally.
  CColorPaletteDlg palette(Ui(), record.DPILevelIndication[static_cast<std::size_t>(k)], this);
  if (palette.DoModal() != kIdOk) return;
  // The picked colour goes straight into the record and the swatch; no reload is needed.
  record.DPILevelIndication[static_cast<std::size_t>(k)] = palette.Picked();
  if (auto* swatch = Control<CColorSelectButton>(kFirstStageColour + static_cast<unsigned>(k))) {
    swatch->color = palette.Picked();
    InvalidateRect(swatch->rect);
  }
  RequestSync(kSettingsChanged);
}

void CPelrinDlg::OnStageValue(int k) {
  ProfileRecord& record = program_.model().CurrentRecord();
  const std::size_t index = program_.table().ClampIndex(record.XYSetting[static_cast<std::size_t>(k)]);
  // The dialog opens at the stage's clamped index in the DPI table.
  CDPIValueSettingDlg dialog(Ui(), program_.table(), static_cast<int>(index), Text(kDpiValueCaptionEntry), this);
  if (dialog.DoModal() != kIdOk) return;
  // The chosen table index is stored for the stage; the reload shows its value.
  record.XYSetting[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(dialog.Index());
  LoadPageSettings();
  RequestSync(kSettingsChanged);
}

void CPelrinDlg::OnPollingRadio(int index) {
  ProfileRecord& record = program_.model().CurrentRecord();
  // The rate index goes in the first byte of the value, the other two cleared.
  record.PollingRateValue = {static_cast<std::uint8_t>(index), 0, 0};
  record.PollingRateName = PollingRateNameOf(index);
  RequestSync(kSettingsChanged);
  LoadPageSettings();
}

void CPelrinDlg::OnLiftRadio() {
  // Both radios are repainted, as the selection moves from one to the other.
  if (CControlBase* first = GetControl(kLiftFirst)) InvalidateRect(first->rect);
  if (CControlBase* second = GetControl(kLiftSecond)) InvalidateRect(second->rect);
  StorePageSettings();
  RequestSync(kSettingsChanged);
}

void CPelrinDlg::OnSleepDial() {
  // The dial's minutes go into the record directly; the reload updates the sleep text.
  if (auto* dial = Control<CPowerManageButton>(kSleepDial)) SetPowerDownTime(program_.model().CurrentRecord(), dial->value);
  RequestSync(kPowerChanged);
  LoadPageSettings();
}

void CPelrinDlg::OnMoveLighting() {
  auto* check = Control<CCheckButton>(kMoveLightingCheck);
  // Sent as a power change, like the sleep time.
  SetMoveLightingOnOffMode(program_.model().CurrentRecord(), check != nullptr && check->GetCheck() ? 1 : 0);
  RequestSync(kPowerChanged);
  LoadPageSettings();
}

void CPelrinDlg::OnMotionWake() {
  auto* check = Control<CCheckButton>(kMotionWakeCheck);
  // Motion wake-up has its own change flag.
  SetMotionWakeup(program_.model().CurrentRecord(), check != nullptr && check->GetCheck() ? 1 : 0);
  RequestSync(kMotionWakeChanged);
  LoadPageSettings();
}

// ---- right column ----

void CPelrinDlg::OnRightHeader(unsigned id) {
  auto header = [this](unsigned headerId) { return Control<CCheckButton>(headerId); };
  auto* clicked = header(id);
  // Only expanding a header collapses others; collapsing one changes nothing else.
  if (clicked != nullptr && clicked->GetCheck()) {
    // At most one other section stays open: the first expanded one in the clicked header's order.
    std::vector<unsigned> order;
    // Each header has its own order of the sections it may leave open; other headers, such as the
    // sensor's, use the last order.
    switch (id) {
      case kHeaderDpi: order = {kHeaderLighting, kHeaderPolling, kHeaderLift}; break;
      case kHeaderPolling: order = {kHeaderDpi, kHeaderLighting, kHeaderLift}; break;
      case kHeaderLift: order = {kHeaderDpi, kHeaderLighting, kHeaderPolling}; break;
      default: order = {kHeaderDpi, kHeaderLighting, kHeaderPolling}; break;
    }
    unsigned keep = 0;
    for (const unsigned other : order) {
      if (auto* h = header(other); h != nullptr && h->GetCheck()) {
        keep = other;
        break;
      }
    }
    // Without another expanded section nothing is collapsed. Opening polling with DPI and lift
    // open keeps DPI, the first open in its order, and collapses lift.
    if (keep != 0) {
      for (const unsigned other : {kHeaderDpi, kHeaderLighting, kHeaderPolling, kHeaderLift, kHeaderDebounce,
                                   kHeaderSensor}) {
        if (other == id || other == keep) continue;
        if (auto* h = header(other)) h->SetCheck(false);
      }
    }
  }
  // Visibility is applied, then the page read again for the sections now shown.
  ApplySectionVisibility();
  LoadPageSettings();
}

void CPelrinDlg::ApplySectionVisibility() {
  auto expanded = [this](unsigned id) {
    auto* h = Control<CCheckButton>(id);
    return h != nullptr && h->GetCheck();
  };
  // Each header with the number of the control list its section shows.
  const std::pair<unsigned, int> sections[] = {{kHeaderDpi, 2},     {kHeaderLighting, 3}, {kHeaderPolling, 5},
                                               {kHeaderLift, 6},    {kHeaderDebounce, 7}, {kHeaderSensor, 4}};
  for (const auto& [headerId, list] : sections) {
    const bool visible = expanded(headerId);
    // A list's controls are shown exactly while its header is expanded.
    for (const auto& control : Controls(list)) control->SetVisible(visible);
  }
  Invalidate();
}

void CPelrinDlg::PlaceRightColumn() {
  auto expanded = [this](unsigned id) {
    auto* h = Control<CCheckButton>(id);
    return h != nullptr && h->GetCheck();
  };
  // The six flags fill HeaderState's fields a to f in this order.
  HeaderState state{expanded(kHeaderDpi),  expanded(kHeaderLighting), expanded(kHeaderPolling),
                    expanded(kHeaderLift), expanded(kHeaderDebounce), expanded(kHeaderSensor)};
  const bool highRange = program_.table().highRange;
  // Kept in column_ for the panel origins of this paint.
  column_ = app::PlaceRightColumn(state, highRange);
  auto place = [this](unsigned id, int y) {
    // Headers span the column's width at the given top, kHeaderHeight high, scaled to the window.
    if (CControlBase* h = GetControl(id)) h->SetControlRect(Ui().ScaledRect({kColumnLeft, y, kColumnRight, y + kHeaderHeight}));
  };
  // The DPI header is not moved: its rectangle stays as built.
  place(kHeaderLighting, column_.yB);
  place(kHeaderPolling, column_.yC);
  if (CControlBase* lift = GetControl(kHeaderLift)) {
    // Outside the high range the lift header is hidden and not placed.
    lift->SetShown(highRange);
    if (highRange) place(kHeaderLift, column_.yD);
  }
  place(kHeaderSensor, column_.yF);
  for (const PanelControl& item : panelControls_) {
    const auto [x, y] = PanelOrigin(column_, item.panel);
    // Each panel control is moved by its panel's origin, then scaled.
    item.control->SetControlRect(Ui().ScaledRect(Offset(item.design, x, y)));
  }
}

// ---- painting ----

void CPelrinDlg::DrawWindow(QPainter& painter, const Rect& client) {
  // Only the first paint queues the start.
  if (!afterFirstPaintQueued_) {
    // Discovery and the tray icon come once the window is on screen: the first paint needs neither and
    // does not wait for them. Discovery goes first, so that a mouse plugged in is shown at once.
    afterFirstPaintQueued_ = true;
    // Queued with no delay, so it runs after this paint returns.
    QTimer::singleShot(0, this, [this] {
      StartDevices();
      Tray();
    });
  }
  FillRect(painter, client, fillColor);
  // Profile tabs and the add button, in list order.
  const std::vector<int> shown = program_.model().appSettings.ShownSlots();
  const ProfilePlacement tabs = PlaceProfileTabs(shown);
  // Tabs are placed at every paint from the shown slots, so added or hidden profiles move the
  // others and the add button.
  for (const auto& [slot, rect] : tabs.tabs) {
    if (CControlBase* tab = GetControl(kFirstProfileTab + static_cast<unsigned>(slot))) tab->SetControlRect(Ui().ScaledRect(rect));
  }
  if (CControlBase* add = GetControl(kAddProfileButton)) add->SetControlRect(Ui().ScaledRect(tabs.addButton));

  DrawFrame(painter);
  // The top-left 230 × 82 of the bitmap, or less if the bitmap is smaller.
  const QRect panelSource(0, 0, std::min(230, panelBackground_.Width()), std::min(82, panelBackground_.Height()));
  for (const Rect& background : LeftPanelBackgrounds()) {
    DrawImage(painter, panelBackground_, Ui().ScaledRect(background), panelSource);
  }

  // Placed before the bodies, which are drawn under the headers' current rectangles.
  PlaceRightColumn();
  auto body = [&](unsigned headerId, int bodyHeight) {
    CControlBase* h = GetControl(headerId);
    auto* check = dynamic_cast<CCheckButton*>(h);
    // A body is drawn only under a header that is expanded and displayed.
    if (check == nullptr || !check->GetCheck() || !check->IsDisplayed()) return;
    const Rect r = check->rect;
    // The body starts at the header's bottom and is its section's height, scaled.
    DrawImage(painter, panelBackground_, {r.left, r.bottom, r.right, r.bottom + Ui().Scaled(bodyHeight)}, panelSource);
  };
  body(kHeaderDpi, kBodyA);
  body(kHeaderLighting, kBodyB);
  body(kHeaderPolling, kBodyC);
  body(kHeaderLift, kBodyD);
  body(kHeaderSensor, kBodyF);
  // Controls are drawn last, over the backgrounds.
  DrawControls(painter, client);
}

QPoint CPelrinDlg::CentreOf(unsigned id) const {
  CControlBase* control = GetControl(id);
  // A missing control gives (-1, -1).
  if (control == nullptr) return {-1, -1};
  // Integer halves: a rectangle from 10 to 21 has its centre at 15.
  return {(control->rect.left + control->rect.right) / 2, (control->rect.top + control->rect.bottom) / 2};
}

// ---- the desktop ----

QString LinkCaption(const QString& address) {
  QString caption = address;
  // A caption starts with only one of the two schemes, so at most one is removed.
  for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
    if (caption.startsWith(scheme)) caption.remove(0, scheme.size());
  }
  while (caption.endsWith(QLatin1Char('/'))) caption.chop(1);
  return caption;
}

DesktopCommand ChooseMouseSettingsCommand(const QString& currentDesktop,
                                          const std::function<bool(const QString&)>& installed) {
  struct SettingsPanel {
    const char* desktop;
    const char* program;
    QStringList arguments;
  };
  const SettingsPanel panels[] = {
      {"GNOME", "gnome-control-center", {QStringLiteral("mouse")}},
      {"KDE", "systemsettings", {QStringLiteral("kcm_mouse")}},
      {"KDE", "systemsettings5", {QStringLiteral("kcm_mouse")}},
      {"KDE", "kcmshell6", {QStringLiteral("kcm_mouse")}},
      {"KDE", "kcmshell5", {QStringLiteral("kcm_mouse")}},
      {"XFCE", "xfce4-mouse-settings", {}},
      {"X-Cinnamon", "cinnamon-settings", {QStringLiteral("mouse")}},
      {"MATE", "mate-mouse-properties", {}},
      {"Budgie", "budgie-control-center", {QStringLiteral("mouse")}},
      {"LXQt", "lxqt-config-input", {}},
      {"LXDE", "lxinput", {}},
  };
  // The variable may name several desktops, separated by colons: a value "A:B" tries A's panels
  // first, then B's.
  const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  for (const QString& desktop : desktops) {
    for (const SettingsPanel& panel : panels) {
      // Desktop names compare without case; a panel counts only when its program is installed, the
      // desktop's candidates taken in list order.
      if (desktop.compare(QLatin1String(panel.desktop), Qt::CaseInsensitive) == 0 &&
          installed(QString::fromLatin1(panel.program))) {
        return {QString::fromLatin1(panel.program), panel.arguments};
      }
    }
  }
  // With no desktop match, the first installed panel of the list is used, whatever its desktop.
  for (const SettingsPanel& panel : panels) {
    if (installed(QString::fromLatin1(panel.program))) return {QString::fromLatin1(panel.program), panel.arguments};
  }
  // An empty program means no settings panel was found.
  return {};
}

void CPelrinDlg::OpenSystemMouseSettings() {
  const DesktopCommand command = ChooseMouseSettingsCommand(
      qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
      [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
  // Nothing happens when no panel is installed.
  if (command.program.isEmpty()) return;
  // Started detached, so the panel runs on its own beside the window.
  QProcess::startDetached(QStandardPaths::findExecutable(command.program), command.arguments);
}

// Opened with the desktop's default handler for the address.
void CPelrinDlg::OpenProjectPage() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProjectPage))); }

}  // namespace pelrin::app
