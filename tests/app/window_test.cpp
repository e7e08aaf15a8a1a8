// The main window driven with real mouse and key events against the simulated mouse.
#include <QLineEdit>
#include <QTimer>

#include "app/dialogs/dpi_value_dialog.h"
#include "app/main_window/main_ids.h"
#include "app/program/platform.h"
#include <filesystem>
#include <map>
#include "ui/attention_dlg.h"
#include "tests/app/window_fixture.h"
#include "tests/support/open_session.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;

// Adds nothing to the fixture, so each test starts after Open("wired") has waited for the
// discovery pass to settle and has cleared frames_ and passes_; every count below starts from
// zero.
class MainWindowTest : public WindowFixture {};

TEST_F(MainWindowTest, PollingRateClickSendsOneFrameAfterTheSyncDelayAndArmsTheSave) {
  // Taken from the same clock_ that stamps each received frame, so atMs minus this value is the
  // time from the click to the frame.
  const qint64 clicked = clock_.elapsed();
  Click(kFirstPollingRadio + 2);  // 500 Hz
  ASSERT_TRUE(WaitFor([&] { return !frames_.empty(); }));
  // Keeps the loop running after the first frame so that any second frame would arrive before the
  // count of one is checked.
  Spin(200);
  const auto polling = FramesOf(Command::kSetPollingRate);
  ASSERT_EQ(frames_.size(), 1u);
  ASSERT_EQ(polling.size(), 1u);
  // The rate goes out as its interval in milliseconds: 1000 / 500 Hz gives 2, as 125 Hz gives 8 in
  // the next test.
  EXPECT_EQ(polling[0].report[kPayloadOffset], 2);
  // The frame follows the click by at least 20 ms, the delay before a change is sent.
  EXPECT_GE(polling[0].atMs - clicked, 20);
  EXPECT_EQ(session_->model().CurrentRecord().PollingRateName, u"500HZ");
  EXPECT_TRUE(window_->SavePending());
  EXPECT_EQ(saves_, 0);  // the save waits ten seconds after the pass
}

TEST_F(MainWindowTest, BurstOfClicksGivesOnePass) {
  // Three clicks with no wait between them. Only the last choice, the first radio (125 Hz),
  // reaches the mouse, in a single pass.
  Click(kFirstPollingRadio + 1);
  Click(kFirstPollingRadio + 2);
  Click(kFirstPollingRadio + 0);
  ASSERT_TRUE(WaitFor([&] { return passes_ >= 1; }));
  Spin(200);
  EXPECT_EQ(passes_, 1);
  const auto polling = FramesOf(Command::kSetPollingRate);
  ASSERT_EQ(polling.size(), 1u);
  EXPECT_EQ(polling[0].report[kPayloadOffset], 8) << "125 Hz is sent as its interval, 8 ms";
}

TEST_F(MainWindowTest, DraggingASliderGivesOnePassAfterRelease) {
  // The key-response section is never shown to users; shown here so that its slider can be dragged.
  for (const auto& control : window_->Controls(7)) control->SetVisible(true);
  auto* slider = window_->Control<CSliderControl>(kDebounceSlider);
  ASSERT_NE(slider, nullptr);
  // Presses on the knob's centre, where a press grabs the slider.
  const QPoint start = slider->knobRect.ToQRect().center();
  QTest::mousePress(window_.get(), Qt::LeftButton, {}, start);
  // Twelve moves of 5 px, 60 px in all, with the loop run between them so each move is handled
  // while the button stays down.
  for (int dx = 5; dx <= 60; dx += 5) {
    QTest::mouseMove(window_.get(), start + QPoint(dx, 0));
    Spin(10);
  }
  // Gives a pass time to start from the moves alone before checking that none did.
  Spin(100);
  EXPECT_EQ(passes_, 0) << "nothing is sent while the button is held";
  QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, start + QPoint(60, 0));
  ASSERT_TRUE(WaitFor([&] { return passes_ >= 1; }));
  Spin(150);
  EXPECT_EQ(passes_, 1);
  EXPECT_EQ(FramesOf(Command::kSetDebounce).size(), 1u);
}

struct StageClick {
  // One bit per DPI stage, bit 0 being the first stage; a set bit means the stage is on.
  std::uint8_t mask;
  // The active stage as its position among the stages that are on. In 0x06 the second stage is
  // position 0; with the first stage back on (0x07) it is position 1.
  int count;
  // Index of the stage whose check box is clicked.
  int k;
  std::uint8_t wantMask;
  int wantCount;
};

TEST_F(MainWindowTest, StageChecksKeepTheActiveStage) {
  const StageClick cases[] = {
      {0x07, 1, 0, 0x06, 0},  // stage below the active one off
      {0x06, 0, 0, 0x07, 1},  // and on again
      {0x07, 1, 1, 0x05, 0},  // the active stage off
      {0x04, 0, 2, 0x04, 0},  // the only stage stays on
      {0x1F, 4, 4, 0x0F, 3},  // the top stage, active, off
      {0x1F, 0, 0, 0x1E, 0},  // the bottom stage, active, off
  };
  for (const StageClick& c : cases) {
    // The record is written directly and loaded into the page before each click, so each case
    // starts from its own mask and active stage, not from the previous case's result.
    ProfileRecord& record = session_->model().CurrentRecord();
    record.DPIOffOnFlagValue = c.mask;
    record.CurrentDPILevelValue = static_cast<std::uint8_t>(c.count);
    window_->LoadPageSettings();
    Click(kFirstStageCheck + static_cast<unsigned>(c.k));
    EXPECT_EQ(record.DPIOffOnFlagValue, c.wantMask) << "mask " << int(c.mask) << " stage " << c.k + 1;
    EXPECT_EQ(record.CurrentDPILevelValue, c.wantCount) << "mask " << int(c.mask) << " stage " << c.k + 1;
    auto* check = window_->Control<CCheckButton>(kFirstStageCheck + static_cast<unsigned>(c.k));
    // The check box must match bit k of the expected mask. For the only stage that is on (0x04, k
    // 2) it stays checked.
    EXPECT_EQ(check->GetCheck(), (c.wantMask & (1u << c.k)) != 0);
  }
}

TEST_F(MainWindowTest, TypedDpiIsRoundedUpToTheNextValueOfTheSensor) {
  // The rounding depends on the values this sensor offers, so the test first pins the sensor.
  ASSERT_EQ(session_->table().sensor, 0x3325);
  // The dialog runs modally from the click; it is answered from inside its own loop.
  bool answered = false;
  // The click below opens the dialog modally and does not return until it closes. This timer fires
  // inside the dialog's loop, types the value, confirms it and presses OK.
  QTimer::singleShot(100, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<CDPIValueSettingDlg*>(top);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      dialog->Edit()->setText(QStringLiteral("1234"));
      QTest::keyClick(dialog->Edit(), Qt::Key_Return);
      // Return makes the dialog round 1234 up to the sensor's value at index 11 before OK is
      // pressed.
      EXPECT_EQ(dialog->Index(), 11);
      QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->GetControl(CDPIValueSettingDlg::kOkId)->rect.ToQRect().center());
      answered = true;
    }
  });
  Click(kFirstStageValue + 0);
  ASSERT_TRUE(WaitFor([&] { return answered; }));
  EXPECT_EQ(session_->model().CurrentRecord().XYSetting[0], 11);
  // The stage button's value counts in steps of 50, so 26 shows as 1300, the value 1234 was raised
  // to.
  EXPECT_EQ(window_->Control<CDPIRadioButton>(kFirstStageButton)->value * 50, 1300);
  ASSERT_TRUE(WaitFor([&] { return !FramesOf(Command::kSetDpiStages).empty(); }));
}

TEST_F(MainWindowTest, MouseButtonChangeShowsTheStageAndWritesNothingBack) {
  const int before = window_->ActiveCount();
  // Stands for the user pressing the DPI button on the mouse itself. The window only learns of it
  // through the session's button-change event.
  ASSERT_TRUE(session_->simulated()->PressDpiButton());
  ASSERT_TRUE(WaitFor([&] { return window_->ActiveCount() != before; }));
  EXPECT_EQ(session_->model().CurrentRecord().CurrentDPILevelValue, window_->ActiveCount());
  auto* active = window_->Control<CDPIRadioButton>(kFirstStageButton + static_cast<unsigned>(window_->ActiveCount()));
  // The active stage is marked by red text.
  EXPECT_EQ(active->textColor, Rgb(0xFF, 0, 0));
  // Waits long enough for any write-back to arrive. A stage the mouse itself chose must not be
  // sent back to it.
  Spin(300);
  EXPECT_TRUE(frames_.empty()) << frames_.size() << " frames written back";
}

TEST_F(MainWindowTest, EnterAndEscapeNeitherCloseNorHideTheWindow) {
  QTest::keyClick(window_.get(), Qt::Key_Return);
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  Spin(50);
  EXPECT_TRUE(window_->isVisible());
  // A result of 0 means the window's run has not ended.
  EXPECT_EQ(window_->Result(), 0);
}

TEST_F(MainWindowTest, ExitButtonHidesTheWindowAndTheProgramGoesOn) {
  Click(kExitButton);
  // The exit button hides or minimises the window; either state is accepted.
  ASSERT_TRUE(WaitFor([&] { return !window_->isVisible() || window_->isMinimized(); }));
  // The program keeps running: the result stays 0, unlike ExitProgram, which sets kIdOk.
  EXPECT_EQ(window_->Result(), 0);
  window_->ShowWindowNormally();
  ASSERT_TRUE(WaitFor([&] { return window_->isVisible() && !window_->isMinimized(); }));
}

TEST_F(MainWindowTest, HeaderClicksReflowTheRightColumn) {
  // 263 with every section open. Collapsing the DPI section below moves the column up by 196, to
  // 67.
  EXPECT_EQ(window_->Column().yC, 263);
  Click(kHeaderDpi);  // collapse the DPI section
  // Forces an immediate paint before the column position is read.
  window_->repaint();
  EXPECT_EQ(window_->Column().yC, 67);
  EXPECT_FALSE(window_->Control<CDPIValueShowControl>(kFirstStageValue)->visible);
  Click(kHeaderDpi);
  window_->repaint();
  EXPECT_EQ(window_->Column().yC, 263);
}

TEST_F(MainWindowTest, StoringThePageRoundsAndLimitsWhatTheControlsCannotHold) {
  ProfileRecord& record = session_->model().CurrentRecord();
  // Each value lies outside what its control can hold. After a load and a store, 13 becomes 12, 5
  // becomes 2, 9 becomes 6, 20 becomes 10 and 1 becomes 3.
  record.SetValue(kKeyDebounce, u"13");
  record.SetValue(kLiftDetectionHeight, u"5");
  record.SetValue(kXDpi, u"9");
  record.SetValue(kPointerSpeed, u"20");
  record.SetValue(kPowerDownTime, u"1");
  window_->LoadPageSettings();
  window_->StorePageSettings();
  EXPECT_EQ(record.Value(kKeyDebounce), u"12");
  EXPECT_EQ(record.Value(kLiftDetectionHeight), u"2");
  EXPECT_EQ(record.Value(kXDpi), u"6");
  EXPECT_EQ(record.Value(kPointerSpeed), u"10");
  EXPECT_EQ(record.Value(kPowerDownTime), u"3");
}

TEST_F(MainWindowTest, LightingValuesOfEveryModePassThroughThePageUnchanged) {
  ProfileRecord& record = session_->model().CurrentRecord();
  // Selects lighting mode 2. The other modes' values must survive the page although their controls
  // are not shown.
  record.Lighting1ModeValue = {2, 0, 0};
  for (std::size_t m = 0; m < kLightingModeCount; ++m) {
    // Gives each mode a different pattern (speed m % 3, brightness (m + 1) % 4, direction m % 2),
    // so a value written into the wrong mode's slot would show up.
    record.Lighting1Speed[m] = static_cast<std::uint8_t>(m % 3);
    record.Lighting1Brightness[m] = static_cast<std::uint8_t>((m + 1) % 4);
    record.Lighting1Direction[m] = static_cast<std::uint8_t>(m % 2);
  }
  // A copy taken before the round trip, to compare against.
  const ProfileRecord before = record;
  window_->LoadPageSettings();
  window_->StorePageSettings();
  EXPECT_EQ(record.Lighting1Speed, before.Lighting1Speed);
  EXPECT_EQ(record.Lighting1Brightness, before.Lighting1Brightness);
  EXPECT_EQ(record.Lighting1Direction, before.Lighting1Direction);
}

TEST_F(MainWindowTest, PollingChoiceStoresIndexAndName) {
  Click(kFirstPollingRadio + 1);
  const ProfileRecord& record = session_->model().CurrentRecord();
  // The second radio stores index 1 in the first byte and the matching name.
  EXPECT_EQ(record.PollingRateValue, (ThreeBytes{1, 0, 0}));
  EXPECT_EQ(record.PollingRateName, u"250HZ");
  EXPECT_TRUE(window_->Radios().IsSelected(kFirstPollingRadio + 1));
  EXPECT_FALSE(window_->Radios().IsSelected(kFirstPollingRadio + 3));
}

TEST_F(MainWindowTest, OpenDialogTableHoldsTenAndClosesThemOnExit) {
  std::vector<std::unique_ptr<CAttentionDlg>> boxes;
  // One more dialog than the table has places.
  for (int i = 0; i < 11; ++i) {
    boxes.push_back(std::make_unique<CAttentionDlg>(context_.ui, QStringLiteral("t"), QStringLiteral("m"), window_.get()));
    boxes.back()->ShowModeless();
  }
  // A reference into the window's table, so it reflects later changes, such as the reset below.
  const auto& places = window_->Dialogs().Places();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(places[static_cast<std::size_t>(i)], boxes[static_cast<std::size_t>(i)].get());
  window_->ExitProgram();
  // ExitProgram closes the dialogs in the table; the tenth is the last of them.
  ASSERT_TRUE(WaitFor([&] { return !boxes[9]->isVisible(); }));
  EXPECT_TRUE(boxes[10]->isVisible()) << "an eleventh dialog is not in the table";
  EXPECT_EQ(window_->Result(), kIdOk);
  // Destroying the fourth dialog shifts the fifth into place 3.
  boxes[3].reset();  // leaving the table moves the places behind it forward
  EXPECT_EQ(places[3], boxes[4].get());
}

TEST_F(MainWindowTest, SupportSequenceOpensTheSupportLine) {
  bool shown = false;
  // Closes the box with OK from inside the loop it runs in. If the box never appears, shown stays
  // false.
  QTimer::singleShot(100, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = dynamic_cast<CAttentionDlg*>(top);
      if (box == nullptr || !box->isVisible()) continue;
      shown = true;
      box->EndDialog(kIdOk);
    }
  });
  // Types the letters twice in a row. Each capital letter becomes its Qt key by its offset from
  // Key_A, since Qt numbers Key_A to Key_Z consecutively.
  for (const char letter : std::string(kSupportLetters) + kSupportLetters) {
    QTest::keyClick(window_.get(), static_cast<Qt::Key>(Qt::Key_A + (letter - 'A')));
  }
  EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, ClosingWithASavePendingWritesTheFilesAtOnce) {
  Click(kFirstPollingRadio + 2);
  ASSERT_TRUE(WaitFor([&] { return window_->SavePending(); }));
  // Used only to name the file in the failure message.
  const std::filesystem::path slot = session_->model().appSettings.SlotPath(session_->model().currentSlot);
  // Shuts the window down with the save still pending; the file must be written then and not after
  // the usual delay.
  Close();
  // A fresh session on the same private folder (XDG_CONFIG_HOME was set by Open) reads back what
  // the closed one wrote.
  const ProfileRecord reread = [&] {
    ProgramSessionOptions options;
    options.simulate = "wired";
    const std::unique_ptr<ProgramSession> againOwned = OpenSessionForTest(options);
    ProgramSession& again = *againOwned;
    return again.model().CurrentRecord();
  }();
  EXPECT_EQ(reread.PollingRateName, u"500HZ") << slot;
}

// A stage and a rate changed with the mouse's own buttons are changes of the profile like any other:
// saved, at the latest when the program ends.
TEST_F(MainWindowTest, ChangesMadeOnTheMouseAreSaved) {
  // Kept so that the waits below can see the mouse's own buttons change the record.
  const std::uint8_t stage = session_->model().CurrentRecord().CurrentDPILevelValue;
  const std::uint8_t rate = session_->model().CurrentRecord().PollingRateValue[0];
  ASSERT_TRUE(session_->simulated()->PressDpiButton());
  ASSERT_TRUE(WaitFor([&] { return session_->model().CurrentRecord().CurrentDPILevelValue != stage; }));
  ASSERT_TRUE(session_->simulated()->PressPollingButton());
  ASSERT_TRUE(WaitFor([&] { return session_->model().CurrentRecord().PollingRateValue[0] != rate; }));
  const ProfileRecord changed = session_->model().CurrentRecord();
  // A change made on the mouse arms the save just as a change made in the window does.
  EXPECT_TRUE(window_->SavePending());
  Close();
  ProgramSessionOptions options;
  options.simulate = "wired";
  const std::unique_ptr<ProgramSession> againOwned = OpenSessionForTest(options);
  ProgramSession& again = *againOwned;
  EXPECT_EQ(again.model().CurrentRecord().CurrentDPILevelValue, changed.CurrentDPILevelValue);
  EXPECT_EQ(again.model().CurrentRecord().PollingRateValue, changed.PollingRateValue);
}

TEST_F(MainWindowTest, UnpluggingTheLastDeviceEndsTheProgram) {
  ASSERT_NE(session_->simulatedBackend(), nullptr);
  // Removes the only device. The session's last-device-removed event must end the window's run.
  session_->simulatedBackend()->Unplug(hid::SimulatedDevice::kWired);
  ASSERT_TRUE(WaitFor([&] { return window_->Result() != 0; }));
  EXPECT_FALSE(window_->isVisible());
  // The window counts itself as not shown, besides being invisible.
  EXPECT_FALSE(window_->WindowShown());
}

// What the window had done by its first paint: the paint needs no mouse, so discovery comes after it.
class FirstPaintWindowTest : public WindowFixture {
 protected:
  // An event filter that records, at the main window's first paint, whether devices had been
  // started, whether the session was connected and how many frames the mouse had received.
  struct FirstPaint : QObject {
    FirstPaintWindowTest* test;
    bool seen = false, devicesStarted = false, connected = false;
    std::size_t frames = 0;
    explicit FirstPaint(FirstPaintWindowTest* owner) : test(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      auto* window = dynamic_cast<CPelrinDlg*>(watched);
      // Only the first paint counts; later paints would overwrite the snapshot.
      if (event->type() == QEvent::Paint && window != nullptr && !seen) {
        seen = true;
        devicesStarted = window->DevicesStarted();
        // Open assigns session_ before it creates the window, so the session exists at the
        // window's first paint.
        connected = test->session_->Connected();
        frames = test->frames_.size();
      }
      // Returning false lets the paint proceed; the filter only observes.
      return false;
    }
  };
  void SetUp() override {
    // Installed on the application before Open, so it sees the window's first paint. Open itself
    // waits for the discovery pass, which comes later.
    WindowApp().installEventFilter(&firstPaint_);
    Open("wired");
  }
  void TearDown() override {
    // Removed before the base class closes the window, so the filter sees no events during the
    // teardown.
    WindowApp().removeEventFilter(&firstPaint_);
    WindowFixture::TearDown();
  }
  FirstPaint firstPaint_{this};
};

// The mouse plugged in at start is still found and its status asked for with no action of the user's
// (Open waits for the discovery pass).
TEST_F(FirstPaintWindowTest, TheFirstPaintComesBeforeDiscoveryWhichFollowsByItself) {
  ASSERT_TRUE(firstPaint_.seen);
  EXPECT_FALSE(firstPaint_.devicesStarted);
  EXPECT_FALSE(firstPaint_.connected);
  EXPECT_EQ(firstPaint_.frames, 0u) << "nothing reached the mouse before the first paint";
  EXPECT_TRUE(window_->DevicesStarted());
  EXPECT_TRUE(session_->Connected());
  // The battery is shown on the connection timer's tick, which follows discovery without any
  // input.
  ASSERT_TRUE(WaitFor([&] { return batteryShows_ > 0; })) << "the connection timer runs";
}

class UnwritableSlotWindowTest : public WindowFixture {
 protected:
  // A folder where the first profile file belongs: the start-up cannot rewrite it and must say so.
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    // A directory where the first profile file belongs, under the folder Open sets as
    // XDG_CONFIG_HOME, so writing the file at start-up fails.
    std::filesystem::create_directories(std::filesystem::path(config_.path().toStdString()) /
                                        "KorvexData20240419A" / "config" / "default0.psf");
    Open("wired");
  }
};

TEST_F(UnwritableSlotWindowTest, AFileTheStartCouldNotWriteIsShownInAnAttentionBox) {
  // The start-up records the failure before the window shows it.
  ASSERT_FALSE(session_->startup().settings.saveFailures.empty());
  CAttentionDlg* shown = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = dynamic_cast<CAttentionDlg*>(top);
      // Keeps the last visible box found, so the wait ends once any box is shown.
      if (box != nullptr && box->isVisible()) shown = box;
    }
    return shown != nullptr;
  }));
  EXPECT_TRUE(shown->message.contains(QStringLiteral("default0.psf"))) << shown->message.toStdString();
  shown->EndDialog(kIdOk);
}

class NoMouseWindowTest : public WindowFixture {
 protected:
  // An empty name opens the session without a simulated mouse.
  void SetUp() override { Open(""); }
};

TEST_F(NoMouseWindowTest, StartupNoticeAfterTwoSecondsWithoutAMouse) {
  // At 1.5 s the notice must not be up yet. The wait below allows up to 2 s more for it to appear.
  Spin(1500);
  EXPECT_EQ(window_->StartupNotice(), nullptr) << "not before two seconds";
  ASSERT_TRUE(WaitFor([&] { return window_->StartupNotice() != nullptr; }, 2000));
  CDlgBase* notice = window_->StartupNotice();
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(notice->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window_->isVisible()) << "the window stays; the notice is modeless";
  notice->EndDialog(kIdOk);
}

TEST(MouseSettingsPanel, TheCurrentDesktopsPanelFirstThenAnyInstalledOne) {
  // Builds a test for installed programs: only the names listed count as installed.
  auto only = [](std::initializer_list<const char*> names) {
    return [names](const QString& program) {
      for (const char* name : names) {
        if (program == QLatin1String(name)) return true;
      }
      return false;
    };
  };
  // The desktop value can hold several names separated by a colon. GNOME's panel is chosen, with
  // the "mouse" argument, although the XFCE panel is installed too.
  DesktopCommand gnome = ChooseMouseSettingsCommand(QStringLiteral("ubuntu:GNOME"), only({"gnome-control-center", "xfce4-mouse-settings"}));
  EXPECT_EQ(gnome.program, QStringLiteral("gnome-control-center"));
  EXPECT_EQ(gnome.arguments, QStringList{QStringLiteral("mouse")});
  EXPECT_EQ(ChooseMouseSettingsCommand(QStringLiteral("XFCE"), only({"gnome-control-center", "xfce4-mouse-settings"})).program,
            QStringLiteral("xfce4-mouse-settings"));
  // With no desktop named, any installed panel is used.
  EXPECT_EQ(ChooseMouseSettingsCommand(QString(), only({"kcmshell6"})).program, QStringLiteral("kcmshell6"));
  // With no panel installed the program is empty.
  EXPECT_TRUE(ChooseMouseSettingsCommand(QStringLiteral("GNOME"), only({})).program.isEmpty());
}

class WindowScreenshotTest : public WindowFixture, public testing::WithParamInterface<float> {
 protected:
  void SetUp() override {
    // Cleared before Open, so only skin files this window fails to load are counted.
    context_.ui.missingSkinFiles.clear();
    Open("wired", GetParam());
    // The picture shows the mouse's battery, which the connection timer's first tick brings.
    ASSERT_TRUE(WaitFor([this] { return batteryShows_ >= 1; }, 3000)) << "the battery was never shown";
  }
};

TEST_P(WindowScreenshotTest, EveryDisplayedControlHasItsSkinAndStaysInsideTheWindow) {
  const QImage image = window_->RenderToImage();
  // The window is 1127 by 740 at scale 1. At 1.5 the image is 1690 by 1110, as the cast drops the
  // half pixel.
  EXPECT_EQ(image.width(), static_cast<int>(1127 * GetParam()));
  EXPECT_EQ(image.height(), static_cast<int>(740 * GetParam()));
  EXPECT_TRUE(context_.ui.missingSkinFiles.isEmpty()) << context_.ui.missingSkinFiles.join(QStringLiteral(", ")).toStdString();
  const Rect client{0, 0, image.width(), image.height()};
  int displayed = 0;
  for (const CControlBase* control : window_->AllControls()) {
    if (!control->IsDisplayed()) continue;
    ++displayed;
    // A rect equal to its intersection with the client area lies wholly inside the window.
    EXPECT_EQ(control->rect.Intersected(client), control->rect) << "control " << control->id << " is cut";
  }
  // Ensures the loop checked a real page and did not pass with almost nothing displayed.
  EXPECT_GT(displayed, 40);
  const QByteArray folder = qgetenv("PELRIN_SCREENSHOT_DIR");
  if (!folder.isEmpty()) {
    // Writes e.g. window-1.5.png when PELRIN_SCREENSHOT_DIR names a folder.
    image.save(QString::fromUtf8(folder) + QStringLiteral("/window-%1.png").arg(GetParam(), 0, 'f', 1));
  }
}

TEST_P(WindowScreenshotTest, TheBatteryLegendEndsInsideItsPanel) {
  // The legend's text drawn and not drawn: they may differ left of the panel's right border, less a
  // few pixels of margin, and nowhere right of that.
  const float s = GetParam();
  const QImage with = window_->RenderToImage();
  std::vector<std::pair<CStaticText*, QString>> legend;
  for (unsigned id = kFirstBatteryLegendText; id < kFirstBatteryLegendText + kBatteryLegendLines; ++id) {
    auto* text = window_->Control<CStaticText>(id);
    ASSERT_NE(text, nullptr);
    legend.emplace_back(text, text->displayText);
    // Blanks each legend line for the second render, after keeping its text for the restore below.
    text->SetDisplayText({});
  }
  ASSERT_EQ(legend.size(), 3u);
  const QImage without = window_->RenderToImage();
  for (auto& [text, saved] : legend) text->SetDisplayText(saved);
  // Pixels left of the panel's border at 266, less a 3-pixel margin, count as inside; pixels from
  // there to the right of the scanned box count as beyond.
  const int margin = Scaled(266 - 3, s);
  int inside = 0, beyond = 0;
  // Scans the box from 176 to 330 across and 436 to 503 down, scaled like the window, which holds
  // the legend and the panel's right border.
  for (int y = Scaled(436, s); y < Scaled(503, s); ++y) {
    for (int x = Scaled(176, s); x < Scaled(330, s); ++x) {
      if (with.pixel(x, y) != without.pixel(x, y)) ++(x < margin ? inside : beyond);
    }
  }
  EXPECT_GT(inside, 100) << "the legend was not drawn";
  EXPECT_EQ(beyond, 0) << "the legend reaches the panel's border";
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowScreenshotTest, testing::Values(1.0F, 1.5F, 2.0F),
                         [](const testing::TestParamInfo<float>& param) {
                           // Test names cannot hold a dot, so the scale is written times ten:
                           // scale_10, scale_15, scale_20.
                           return std::string("scale_") + std::to_string(static_cast<int>(param.param * 10));
                         });

TEST(WindowPlatform, WaylandSessionsWithXWaylandRunOnX11) {
  // Builds an environment lookup that returns an empty string for any variable not listed.
  auto env = [](std::map<std::string, QString> values) {
    return [values](const char* name) {
      const auto it = values.find(name);
      return it == values.end() ? QString() : it->second;
    };
  };
  // A Wayland session with DISPLAY set has XWayland, and the window is put on xcb.
  EXPECT_EQ(ChooseWindowPlatform(env({{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}})), QStringLiteral("xcb"));
  EXPECT_EQ(ChooseWindowPlatform(env({{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}})), QStringLiteral("xcb"));
  EXPECT_TRUE(ChooseWindowPlatform(env({{"WAYLAND_DISPLAY", "wayland-0"}})).isEmpty()) << "no XWayland";
  EXPECT_TRUE(ChooseWindowPlatform(env({{"DISPLAY", ":0"}})).isEmpty()) << "X11 session";
  // A platform chosen explicitly through QT_QPA_PLATFORM is left alone, and nothing is chosen.
  EXPECT_TRUE(ChooseWindowPlatform(env({{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}))
                  .isEmpty());
}

}  // namespace
}  // namespace pelrin::test
