// The profiles, the battery, the factory reset and the on-screen display of the real window against the
// simulated mouse.
#include <QFile>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/dialogs/firmware_reset_dialog.h"
#include "app/main_window/main_ids.h"
#include "app/desktop/osd_dialog.h"
#include "app/main_window/page_logic.h"
#include "app/profiles/profile_dialogs.h"
#include "app/profiles/profile_page.h"
#include "app/profiles/profile_popups.h"
#include "app/dialogs/progress_dialog.h"
#include "settings/profile_defaults.h"
#include "settings/text_file.h"
#include "tests/app/dialog_answers.h"
#include "tests/app/window_fixture.h"
#include "ui/attention_dlg.h"
#include "ui/value_controls.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;

// The pointer moves first so the popup can track the hovered item before the click lands at the
// item's centre, in the popup's own coordinates.
void ClickInPopup(CWndPopup* popup, const Rect& item, Qt::MouseButton button = Qt::LeftButton) {
  const QPoint at = item.ToQRect().center();
  QTest::mouseMove(popup, at);
  QTest::mouseClick(popup, button, {}, at);
}

// List and Menu return null while their popup slot is empty or holds another type, so tests wait
// on them to see a popup open or close.
class ProfileWindowTest : public WindowFixture {
 protected:
  SettingsModel& Model() { return session_->model(); }
  // Each slot has its own file in the config folder, e.g. slot 2 → "default2.psf".
  std::filesystem::path SlotFile(int slot) {
    return session_->model().configFolder / ("default" + std::to_string(slot) + ".psf");
  }
  CComboProfilePopup* List() { return dynamic_cast<CComboProfilePopup*>(window_->Popup(kProfileListPopupSlot)); }
  CProfileRKeyPopup* Menu() { return dynamic_cast<CProfileRKeyPopup*>(window_->Popup(kSlotMenuPopupSlot)); }
  // Sent rather than clicked: a click where the last test clicked would read as a double click.
  void OpenList() { window_->SendMessage(kProfileListButton, 0, kNotifyClicked); }
  // Writes the show list and count into the model, then LoadPageSettings so the window shows the
  // new list; without that reload the page keeps its old rows.
  void SetShown(std::initializer_list<int> list, int count) {
    std::size_t p = 0;
    for (const int slot : list) Model().appSettings.SetProfileShowList(p++, slot);
    Model().appSettings.SetProfileShowCount(count);
    window_->LoadPageSettings();
  }
};

TEST_F(ProfileWindowTest, TheListOpensAboveItsButtonSelectsARowAndClosesOnASecondClick) {
  // Positions 0 to 2 are shown: slots 0, 3 and 1.
  SetShown({0, 3, 1, 2, 4}, 3);
  // Slot 3 differs from slot 0 in its polling rate only.
  const std::uint8_t otherRate = static_cast<std::uint8_t>((Model().profiles[0].PollingRateValue[0] + 1) % 4);
  Model().profiles[3].PollingRateValue = {otherRate, 0, 0};
  Click(kProfileListButton);
  ASSERT_TRUE(WaitFor([&] { return List() != nullptr && List()->isVisible(); }));
  CComboProfilePopup* list = List();
  const Rect button = window_->GetControl(kProfileListButton)->rect;
  // The list opens with its left edge on the button's left and its top 201 pixels above the
  // button's bottom.
  EXPECT_EQ(list->geometry().topLeft(), window_->mapToGlobal(QPoint(button.left, button.bottom - 201)));
  EXPECT_EQ(list->width(), 231);
  // Seven items: the header (entry 10), the five list positions, then the add row (entry 200);
  // item i for i from 1 to 5 is position i − 1.
  ASSERT_EQ(list->Items().size(), 7u);
  EXPECT_EQ(list->Items()[0].text, Entry(10));
  EXPECT_EQ(list->Items()[2].text, QString::fromStdU16String(Model().profiles[3].Value(kProfileName)));
  EXPECT_EQ(list->Items()[6].text, Entry(200));
  // The empty fifth row cannot be chosen.
  QTest::mouseMove(list, list->Items()[4].rect.ToQRect().center());
  // Item 4 is position 3, past count 3, so hovering it selects nothing and hoverIndex stays −1.
  EXPECT_EQ(list->hoverIndex, -1);

  // Row 3 is list position 1: slot 3.
  ClickInPopup(list, list->Items()[2].rect);
  ASSERT_TRUE(WaitFor([&] { return Model().CurrentProfileSlot() == 3; }));
  EXPECT_TRUE(WaitFor([&] { return List() == nullptr; }));
  // The wait followed by a further spin checks that exactly one pass ran, not merely at least one.
  ASSERT_TRUE(WaitFor([&] { return passes_ >= 1; }));
  Spin(150);
  EXPECT_EQ(passes_, 1);
  ASSERT_TRUE(WaitFor([&] { return !frames_.empty(); }));
  Spin(150);
  // The records differ only in their polling rate, so switching writes that one group.
  ASSERT_EQ(frames_.size(), 1u) << "only the group that differs is written";
  EXPECT_EQ(frames_[0].command(), static_cast<std::uint8_t>(Command::kSetPollingRate));
  // The current profile is stored in the settings as text, here "3".
  EXPECT_EQ(Model().appSettings.Value(kCurrentProfile), u"3");

  // A second click on the button closes an open list instead of opening it again.
  Click(kProfileListButton);
  ASSERT_TRUE(WaitFor([&] { return List() != nullptr; }));
  Click(kProfileListButton);
  EXPECT_TRUE(WaitFor([&] { return List() == nullptr; }));
}

// Item 6 is the add row; with all five positions shown, the window answers with entry 145 instead
// of opening the name dialog.
TEST_F(ProfileWindowTest, AddingWhenAllFiveAreUsedSaysSoAndChangesNothing) {
  SetShown({0, 1, 2, 3, 4}, 5);
  const auto before = Model().profiles;
  OpenList();
  ASSERT_TRUE(WaitFor([&] { return List() != nullptr; }));
  QString message;
  int answered = 0;
  AnswerAttention(&message, &answered);
  ClickInPopup(List(), List()->Items()[6].rect);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
  EXPECT_EQ(message, Entry(145));
  EXPECT_EQ(Model().appSettings.ProfileShowCount(), 5);
  EXPECT_EQ(Model().profiles, before);
}

// The notice and the dialog both add to answered, so 2 means each ran once.
TEST_F(ProfileWindowTest, AddingRefusesAnEmptyNameThenTakesTheFirstFreeSlotWithDefaults) {
  SetShown({0, 1, 2, 3, 4}, 2);
  // A rate other than the default in slot 2 lets the check below prove that the add reset the
  // slot.
  Model().profiles[2].PollingRateValue = {0, 0, 0};
  int answered = 0;
  QString message;
  AnswerWhenOpen<CAddProfileDlg>(
      [&](CAddProfileDlg* dialog) {
        dialog->Edit()->setText(QStringLiteral("   "));
        AnswerAttention(&message, &answered);
        QTest::keyClick(dialog->Edit(), Qt::Key_Return);  // the notice runs modally from here
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open after the notice";
        dialog->Edit()->setText(QStringLiteral("Games"));
        QTest::keyClick(dialog->Edit(), Qt::Key_Return);
      },
      &answered);
  // answered is checked right after Add returns, so the dialog has run and closed within the call.
  window_->Profiles().Add();
  ASSERT_EQ(answered, 2);
  EXPECT_EQ(message, Entry(147));
  EXPECT_EQ(Model().appSettings.ProfileShowCount(), 3);
  EXPECT_EQ(Model().profiles[2].Value(kProfileName), u"Games");
  EXPECT_EQ(Model().profiles[2].PollingRateValue[0], DefaultProfileRecord(0, Model().sensorCode, *Model().language).PollingRateValue[0]);
  EXPECT_EQ(Model().CurrentProfileSlot(), 0) << "the new profile does not become current";
  // Saved at once: the profile file and the shown count.
  ASSERT_TRUE(WaitFor([&] { return !window_->SavePending(); }, 15000));
  ProfileRecord stored;
  ASSERT_TRUE(LoadProfileFile(SlotFile(2), stored));
  EXPECT_EQ(stored.Value(kProfileName), u"Games");
  // A fresh model reading the same data folder proves the new count reached the settings file, not
  // only memory.
  SettingsModel reread = MakeSettingsModel(Model().dataFolder, *Model().language);
  ASSERT_TRUE(LoadSettingsAndProfiles(reread).settingsFileValid);
  EXPECT_EQ(reread.appSettings.ProfileShowCount(), 3);
}

// Deleting the current slot is refused with entry 152 and leaves the count at 3.
TEST_F(ProfileWindowTest, DeletingTheCurrentProfileIsRefusedAndRenamingToEmptyKeepsTheName) {
  SetShown({0, 1, 2, 3, 4}, 3);
  QString message;
  int answered = 0;
  AnswerAttention(&message, &answered);
  window_->Profiles().Delete(0);
  ASSERT_EQ(answered, 1);
  EXPECT_EQ(message, Entry(152));
  EXPECT_EQ(Model().appSettings.ProfileShowCount(), 3);

  const std::u16string name = Model().profiles[0].Value(kProfileName);
  answered = 0;
  AnswerWhenOpen<CEditProfileDlg>(
      [&](CEditProfileDlg* dialog) {
        EXPECT_EQ(dialog->Edit()->text(), QString::fromStdU16String(name)) << "it opens with the current name";
        dialog->Edit()->clear();
        AnswerAttention(&message, &answered);
        // Accepting an empty name shows entry 147 and leaves the dialog open, so the close button
        // is then sent to end it.
        dialog->Accept();
        dialog->SendMessage(CProfileNameDlg::kCloseId, 0, kNotifyClicked);
      },
      &answered);
  window_->Profiles().Rename(0);
  ASSERT_EQ(answered, 2);
  EXPECT_EQ(message, Entry(147));
  // The refused rename keeps the old name.
  EXPECT_EQ(Model().profiles[0].Value(kProfileName), name);
}

// A right click on item 2 (position 1, slot 1) opens the slot menu, whose fourth item (entry 93)
// deletes. The deletion runs only once both popups have closed.
TEST_F(ProfileWindowTest, TheSlotMenuDeletesAnotherProfileAfterThePopupsClose) {
  SetShown({0, 1, 2, 3, 4}, 3);
  OpenList();
  ASSERT_TRUE(WaitFor([&] { return List() != nullptr; }));
  ClickInPopup(List(), List()->Items()[2].rect, Qt::RightButton);  // slot 1
  ASSERT_TRUE(WaitFor([&] { return Menu() != nullptr && Menu()->isVisible(); }));
  ASSERT_EQ(Menu()->Items().size(), 4u);
  EXPECT_EQ(Menu()->Items()[3].text, Entry(93));
  ClickInPopup(Menu(), Menu()->Items()[3].rect);
  EXPECT_TRUE(WaitFor([&] { return Menu() == nullptr && List() == nullptr; }));
  ASSERT_TRUE(WaitFor([&] { return Model().appSettings.ProfileShowCount() == 2; }));
  std::vector<int> list;
  for (std::size_t p = 0; p < 5; ++p) list.push_back(Model().appSettings.ProfileShowList(p));
  EXPECT_EQ(list, (std::vector<int>{0, 2, 3, 4, 1}));
}

// chooseFile stands in for the file dialog: it must be asked to open, not save, with caption entry
// 142.
TEST_F(ProfileWindowTest, ImportingABadFileChangesNothingAndSaysWhy) {
  const std::filesystem::path bad = std::filesystem::path(config_.path().toStdString()) / "broken.psf";
  std::ofstream(bad, std::ios::binary) << "not a profile";
  const auto before = Model().profiles;
  const auto fileBefore = ReadFileBytes(SlotFile(1));
  ASSERT_TRUE(fileBefore);
  window_->Profiles().chooseFile = [&](bool save, const QString& caption) {
    EXPECT_FALSE(save);
    EXPECT_EQ(caption, Entry(142));
    return QString::fromStdString(bad.string());
  };
  QString message;
  int answered = 0;
  AnswerAttention(&message, &answered);
  window_->Profiles().Import(1);
  // The import runs on the file worker, so the message comes later and the wait is long.
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }, 15000)) << "the import runs on the file worker";
  EXPECT_TRUE(message.contains(QStringLiteral("broken.psf"))) << message.toStdString();
  EXPECT_EQ(Model().profiles, before);
  // The slot's file on disk is also unchanged, byte for byte.
  EXPECT_EQ(ReadFileBytes(SlotFile(1)), fileBefore);
}

// Export writes at once, so the file exists as soon as the call returns; the import then runs on
// the file worker.
TEST_F(ProfileWindowTest, AnExportedProfileImportsIntoAnotherSlot) {
  const std::filesystem::path file = std::filesystem::path(config_.path().toStdString()) / "out.psf";
  Model().profiles[2].PollingRateValue = {1, 0, 0};
  Model().profiles[2].SetValue(kProfileName, u"Travel");
  window_->Profiles().chooseFile = [&](bool, const QString&) { return QString::fromStdString(file.string()); };
  window_->Profiles().Export(2);
  ASSERT_TRUE(std::filesystem::exists(file));
  window_->Profiles().Import(4);
  ASSERT_TRUE(WaitFor([&] { return !window_->BusyWithFiles(); }, 15000)) << "the import runs on the file worker";
  EXPECT_EQ(Model().profiles[4], Model().profiles[2]);
  // Slot 4 is not current, so the import changes only the model and nothing is sent.
  EXPECT_EQ(frames_.size(), 0u) << "importing a slot that is not current sends nothing";
  // A cancelled dialog does nothing.
  window_->Profiles().chooseFile = [](bool, const QString&) { return QString(); };
  window_->Profiles().Import(0);
  // An empty path from chooseFile leaves slot 0 as it was.
  EXPECT_NE(Model().profiles[0], Model().profiles[2]);
}

// What a profile holds beyond the key and settings groups (its sleep time, lighting only while moving and
// wake on motion) goes to the mouse with a switch, and an import into the current profile goes at once.
TEST_F(ProfileWindowTest, ASwitchWritesThePowerGroupsAndAnImportIntoTheCurrentProfileGoesOutAtOnce) {
  // Slot 1 is set to differ from current slot 0 in three power settings: sleep minutes, lighting
  // only while moving, and wake on motion.
  SetShown({0, 1, 2, 3, 4}, 3);
  const ProfileRecord& current = Model().profiles[0];
  const int moveLighting = 1 - NamedSettingNumber(current, kMoveLightingOnOffMode);
  const int wake = 1 - NamedSettingNumber(current, kMotionWakeup);
  ProfileRecord& other = Model().profiles[1];
  // Picks 6 when the current sleep time is 4 and 4 otherwise, so the two slots always differ.
  SetPowerDownTime(other, NamedSettingNumber(current, kPowerDownTime) == 4 ? 6 : 4);
  SetMoveLightingOnOffMode(other, moveLighting);
  SetMotionWakeup(other, wake);
  const auto minutes = static_cast<std::uint8_t>(NamedSettingNumber(other, kPowerDownTime));
  window_->Profiles().Select(1);
  ASSERT_TRUE(WaitFor([&] { return frames_.size() >= 2; })) << frames_.size() << " frames";
  Spin(200);
  ASSERT_EQ(frames_.size(), 2u) << "only the two groups that differ";
  // The power-saving frame comes first, with the minutes and then the moving-lighting flag in its
  // payload; the motion-wake frame follows.
  EXPECT_EQ(frames_[0].command(), static_cast<std::uint8_t>(Command::kSetPowerSaving));
  EXPECT_EQ(frames_[0].report[kPayloadOffset], minutes);
  EXPECT_EQ(frames_[0].report[kPayloadOffset + 1], moveLighting);
  EXPECT_EQ(frames_[1].command(), static_cast<std::uint8_t>(Command::kSetMotionWake));
  EXPECT_EQ(frames_[1].report[kPayloadOffset], wake);

  // A profile of another rate imported into the current slot: the mouse gets the rate, not later.
  frames_.clear();
  const std::filesystem::path file = std::filesystem::path(config_.path().toStdString()) / "rate.psf";
  Model().profiles[2] = Model().profiles[1];
  // A rate other than slot 1's, so importing it into current slot 1 must change the mouse.
  const std::uint8_t rate = static_cast<std::uint8_t>((Model().profiles[1].PollingRateValue[0] + 1) % 4);
  Model().profiles[2].PollingRateValue = {rate, 0, 0};
  window_->Profiles().chooseFile = [&](bool, const QString&) { return QString::fromStdString(file.string()); };
  window_->Profiles().Export(2);
  // Slot 1 is now current, so the imported rate goes out as one polling-rate frame right away.
  window_->Profiles().Import(1);
  ASSERT_TRUE(WaitFor([&] { return !frames_.empty(); })) << "the import reached the mouse";
  Spin(200);
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(frames_[0].command(), static_cast<std::uint8_t>(Command::kSetPollingRate));
}

// Without a tray, hiding minimises the window and shows one notice; a second hide later must stay
// silent.
TEST_F(ProfileWindowTest, WithoutATrayHidingMinimisesAndSaysSoOnce) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a tray runs on this display";
  window_->HideToTray();
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CAttentionDlg>() != nullptr; }));
  EXPECT_TRUE(window_->isMinimized() || window_->windowState().testFlag(Qt::WindowMinimized));
  EXPECT_TRUE(window_->isVisible()) << "still reachable from the task bar";
  OpenWindow<CAttentionDlg>()->SendMessage(CAttentionDlg::kOkButtonId, 0, kNotifyClicked);
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CAttentionDlg>() == nullptr; }));
  // The window is restored first so that the second hide is a real hide again.
  window_->ShowWindowNormally();
  window_->HideToTray();
  Spin(100);
  EXPECT_EQ(OpenWindow<CAttentionDlg>(), nullptr) << "said once";
}

// ---- battery ----

TEST_F(ProfileWindowTest, BatteryShowsChargingFullAndOutOfRangeLevels) {
  // level and power are the bytes the simulated mouse reports; wantMode and wantText are what the
  // battery control and its text must show.
  struct Case {
    std::uint8_t level, power;
    int wantMode;
    const char* wantText;
    bool textShown;
  };
  const Case cases[] = {
      {40, 1, CBattery::kCharging, "40%", false},  // charging hides the percentage
      {30, 2, CBattery::kFull, "100%", true},      // fully charged reads 100 whatever the level byte says
      {120, 0, CBattery::kOnBattery, "0%", true},  // a level above 100 shows as 0
  };
  auto* battery = window_->Control<CBattery>(kBatteryControl);
  auto* text = window_->Control<CStaticText>(kBatteryPercentText);
  ASSERT_NE(battery, nullptr);
  ASSERT_NE(text, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantText);
    session_->simulated()->WithMouse([&](SimulatedMouse& mouse) { mouse.SetBattery(c.level, c.power); });
    session_->link().pollCounter = 20;  // the next connection tick asks for the status
    // The mouse reports asynchronously, so each case waits up to 3.5 s for both the mode and the
    // text.
    ASSERT_TRUE(WaitFor([&] { return battery->batteryMode == c.wantMode && text->displayText == c.wantText; }, 3500));
    EXPECT_EQ(text->IsDisplayed(), c.textShown);
  }
  // While charging, the animation climbs a quarter each second.
  session_->simulated()->WithMouse([](SimulatedMouse& mouse) { mouse.SetBattery(50, 1); });
  session_->link().pollCounter = 20;
  ASSERT_TRUE(WaitFor([&] { return battery->batteryMode == CBattery::kCharging; }, 3500));
  const int step = battery->chargingLevel;
  ASSERT_TRUE(WaitFor([&] { return battery->chargingLevel != step; }, 1500));
  // The charging level steps by 25 and wraps from 100 back to 25, e.g. 75 → 100, then 100 → 25.
  EXPECT_EQ(battery->chargingLevel, step == 100 ? 25 : step + 25);
}

// ---- factory reset ----

TEST_F(ProfileWindowTest, CancellingTheResetSendsNothingAndKeepsTheProfile) {
  // A rate other than the default would show whether a reset had been applied anyway.
  Model().CurrentRecord().PollingRateValue = {1, 0, 0};
  const ProfileRecord before = Model().CurrentRecord();
  int answered = 0;
  AnswerWhenOpen<CFirmwareResetDlg>(
      [](CFirmwareResetDlg* dialog) { dialog->SendMessage(CFirmwareResetDlg::kCancelId, 0, kNotifyClicked); },
      &answered);
  Click(kFactoryResetButton);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
  Spin(100);
  EXPECT_TRUE(frames_.empty());
  EXPECT_EQ(Model().CurrentRecord(), before);
  // A cancelled reset also opens no progress window.
  EXPECT_EQ(window_->Progress(), nullptr);
}

// The dialog is built directly and shown modeless, so its keys can be tested without the reset
// button.
TEST_F(ProfileWindowTest, TheResetDialogSwallowsEscapeAndTakesEnterAsOk) {
  CFirmwareResetDlg dialog(context_.ui, [this](int entry) { return Entry(entry); }, window_.get());
  dialog.ShowModeless();
  ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.Result(), kIdOk);
}

class ReceiverWindowTest : public ProfileWindowTest {
 protected:
  // Opens on the receiver link instead of the fixture's default one.
  void SetUp() override { Open("receiver"); }
};

// The profile is given values other than the defaults and a custom name, so the reset has
// something to undo.
TEST_F(ReceiverWindowTest, ConfirmedResetSendsOneFrameKeepsTheNameAndTheNextPassSendsNothing) {
  ProfileRecord& record = Model().CurrentRecord();
  record.SetValue(kProfileName, u"Mine");
  record.PollingRateValue = {0, 0, 0};
  record.DPIOffOnFlagValue = 0x03;
  int answered = 0;
  AnswerWhenOpen<CFirmwareResetDlg>(
      [](CFirmwareResetDlg* dialog) { dialog->SendMessage(CFirmwareResetDlg::kOkId, 0, kNotifyClicked); }, &answered);
  QElapsedTimer shown;
  shown.start();
  // Sent rather than clicked: a click where the last test clicked would read as a double click.
  window_->SendMessage(kFactoryResetButton, 0, kNotifyClicked);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
  // Waiting for the reset frame itself, then spinning, checks that it is the only frame sent.
  ASSERT_TRUE(WaitFor([&] { return !FramesOf(Command::kFactoryReset).empty(); }));
  Spin(100);
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(frames_[0].report[2], 0x0F);
  // After the reset, the current record must equal its slot's defaults with the name kept as
  // "Mine", both in memory and in the slot file.
  ProfileRecord expected = DefaultProfileRecord(Model().CurrentProfileSlot(), Model().sensorCode, *Model().language);
  expected.SetValue(kProfileName, u"Mine");
  EXPECT_EQ(Model().CurrentRecord(), expected);
  ProfileRecord stored;
  ASSERT_TRUE(LoadProfileFile(SlotFile(Model().CurrentProfileSlot()), stored));
  EXPECT_EQ(stored, expected);

  // The progress window fills and closes by itself, about half a second later.
  ASSERT_NE(window_->Progress(), nullptr);
  // The progress window is flagged never to take focus.
  EXPECT_TRUE(window_->Progress()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    EXPECT_FALSE(window_->Progress()->isActiveWindow()) << "it never takes the keyboard";
  }
  // The progress window may already be gone, or only hidden, once it has finished.
  ASSERT_TRUE(WaitFor([&] { return window_->Progress() == nullptr || !window_->Progress()->isVisible(); }, 3000));
  // Fifty steps of 10 ms come to at least 500 ms before it closes.
  EXPECT_GE(shown.elapsed(), 500) << "fifty steps of 10 ms, then 20 ms";

  frames_.clear();
  // After the reset, the model matches what the mouse is taken to hold, so Apply finds nothing to
  // send.
  window_->SendMessage(kApplyButton, 0, kNotifyClicked);
  ASSERT_TRUE(WaitFor([&] { return passes_ >= 1; }));
  Spin(150);
  EXPECT_TRUE(frames_.empty()) << "the mouse is taken to hold the defaults";
}

// ---- on-screen display ----

TEST_F(ProfileWindowTest, ThreeDpiPressesShowOneDisplayThatClosesAfterTheLast) {
  // Skipped where windows cannot be placed, since the display's position is checked.
  if (!WindowsCanPlaceThemselves()) GTEST_SKIP() << "this platform shows a notification instead";
  COSDDialog* first = nullptr;
  QElapsedTimer clock;
  clock.start();
  qint64 lastPress = 0;
  // Each press waits until the level has changed and the display is present, so each later check
  // sees that press.
  for (int press = 0; press < 3; ++press) {
    const int level = Model().CurrentRecord().CurrentDPILevelValue;
    ASSERT_TRUE(session_->simulated()->PressDpiButton());
    lastPress = clock.elapsed();
    ASSERT_TRUE(WaitFor([&] {
      return window_->OnScreenDisplay() != nullptr && Model().CurrentRecord().CurrentDPILevelValue != level;
    }));
    if (first == nullptr) first = window_->OnScreenDisplay();
    EXPECT_EQ(window_->OnScreenDisplay(), first) << "one display, updated";
    // The text shows the absolute stage counted from 1, e.g. absolute stage 1 → "DPI-2".
    const int stage = AbsoluteActiveStage(Model().CurrentRecord().DPIOffOnFlagValue, window_->ActiveCount());
    EXPECT_EQ(first->StageText(), QStringLiteral("DPI-%1").arg(stage + 1));
    // 250 ms between presses is well short of the display's lifetime, so one display stays open
    // and is updated.
    Spin(250);
  }
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The display sits in the bottom-right corner of the primary screen's available area, at 180 ×
  // 140.
  EXPECT_EQ(first->geometry().bottomRight(), area.bottomRight());
  EXPECT_EQ(first->size(), QSize(180, 140));
  EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // An opacity of 128/255 is about 0.502.
  EXPECT_NEAR(first->windowOpacity(), 128 / 255.0, 0.01);
  // The offscreen platform activates every window it shows; an X server honours the flags.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    EXPECT_FALSE(first->isActiveWindow());
  }
  // Closing is measured from the last press, not the first: each press restarts the display's
  // time.
  ASSERT_TRUE(WaitFor([&] { return window_->OnScreenDisplay() == nullptr; }, 3000));
  const qint64 closedAfter = clock.elapsed() - lastPress;
  EXPECT_GE(closedAfter, 1500);
  EXPECT_LE(closedAfter, 2300);
}

}  // namespace
}  // namespace pelrin::test

namespace pelrin::test {
namespace {

using namespace pelrin::app;

// The profile list, the slot menu, the reset dialog, the progress window and the on-screen display at two
// scales; written as pictures when PELRIN_SCREENSHOT_DIR is set.
class ProfileScreenshotTest : public WindowFixture, public testing::WithParamInterface<float> {
 protected:
  // Each parameter opens the window at that scale on the wired link.
  void SetUp() override { Open("wired", GetParam()); }
  // Writes only when PELRIN_SCREENSHOT_DIR is set; the file name joins the picture's name and the
  // scale with one decimal, e.g. "profile-list-2.0.png".
  void Save(const QImage& image, const char* name) {
    const QByteArray folder = qgetenv("PELRIN_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    image.save(QString::fromUtf8(folder) + QStringLiteral("/%1-%2.png").arg(QLatin1String(name)).arg(GetParam(), 0, 'f', 1));
  }
};

TEST_P(ProfileScreenshotTest, WindowsOfTheProfilesResetAndDisplayRenderWhole) {
  const float s = GetParam();
  window_->SendMessage(kProfileListButton, 0, kNotifyClicked);
  ASSERT_TRUE(WaitFor([&] { return window_->Popup(kProfileListPopupSlot) != nullptr; }));
  auto* list = dynamic_cast<CComboProfilePopup*>(window_->Popup(kProfileListPopupSlot));
  ASSERT_NE(list, nullptr);
  // At scale 2: width 462, height 2·2 + 7·50 = 354; at scale 1: 231 wide and 177 high.
  EXPECT_EQ(list->width(), static_cast<int>(231 * s));
  EXPECT_EQ(list->height(), 2 * static_cast<int>(s) + 7 * static_cast<int>(25 * s));
  // The slot menu is opened at item 1's top right, as a right click there would.
  window_->Profiles().OpenSlotMenu(0, list->Items()[1].rect.right, list->Items()[1].rect.top);
  auto* menu = dynamic_cast<CProfileRKeyPopup*>(window_->Popup(kSlotMenuPopupSlot));
  ASSERT_NE(menu, nullptr);
  Save(list->RenderToImage(), "profile-list");
  Save(menu->RenderToImage(), "profile-menu");
  // The menu closes before the list it was opened from.
  window_->ClosePopup(kSlotMenuPopupSlot);
  window_->ClosePopup(kProfileListPopupSlot);

  // The dialog takes its texts from the session's language table.
  CFirmwareResetDlg reset(context_.ui, [this](int entry) { return QString::fromStdU16String(session_->language().Entry(entry)); },
                          window_.get());
  reset.ShowModeless();
  const QImage resetImage = reset.RenderToImage();
  // The dialog's picture is 429 × 140 scaled, e.g. 858 × 280 at scale 2.
  EXPECT_EQ(resetImage.size(), QSize(static_cast<int>(429 * s), static_cast<int>(140 * s)));
  // Any skin file the dialog could not load is named in the failure.
  EXPECT_TRUE(context_.ui.missingSkinFiles.isEmpty()) << context_.ui.missingSkinFiles.join(QStringLiteral(", ")).toStdString();
  Save(resetImage, "reset-dialog");
  reset.EndDialog(kIdCancel);

  window_->ShowProgress();
  ASSERT_NE(window_->Progress(), nullptr);
  // The progress window may finish and close before reaching 60, so a missing window also ends the
  // wait.
  ASSERT_TRUE(WaitFor([&] { return window_->Progress() == nullptr || window_->Progress()->Progress() >= 60; }));
  if (window_->Progress() != nullptr) Save(window_->Progress()->RenderToImage(), "progress");

  window_->ShowDpiOnScreen();
  ASSERT_NE(window_->OnScreenDisplay(), nullptr);
  // The display keeps its 180 × 140 size, scaled.
  EXPECT_EQ(window_->OnScreenDisplay()->size(), QSize(static_cast<int>(180 * s), static_cast<int>(140 * s)));
  Save(window_->OnScreenDisplay()->RenderToImage(), "on-screen-display");
}

INSTANTIATE_TEST_SUITE_P(Scales, ProfileScreenshotTest, testing::Values(1.0F, 2.0F),
                         [](const testing::TestParamInfo<float>& param) {
                           // The scale times ten gives names without a dot: "scale_10" and
                           // "scale_20".
                           return std::string("scale_") + std::to_string(static_cast<int>(param.param * 10));
                         });

}  // namespace
}  // namespace pelrin::test
