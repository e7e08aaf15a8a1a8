// Button assignment through the real window: the menu a combo opens, its submenus, the three dialogs, and
// what reaches the simulated mouse.
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <functional>
#include <mutex>

#include "app/assignment/assignment_dialogs.h"
#include "app/assignment/assignment_menu.h"
#include "app/assignment/assignment_page.h"
#include "app/macro_manager/key_hook_bridge.h"
#include "app/main_window/main_ids.h"
#include "macros/macro_key.h"
#include "settings/language.h"
#include "tests/app/dialog_answers.h"
#include "tests/app/window_fixture.h"
#include "ui/attention_dlg.h"
#include "ui/buttons.h"
#include "ui/list_controls.h"
#include "ui/value_controls.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;

// Counts only visible top-level widgets that pass the test; hidden or closed ones are ignored.
int OpenCount(const std::function<bool(QWidget*)>& is) {
  int n = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) n += top->isVisible() && is(top) ? 1 : 0;
  return n;
}

// Points at the centre of the item's rectangle in the popup's own coordinates; the index is
// 0-based.
void Hover(CListPopup* popup, int index) {
  QTest::mouseMove(popup, popup->Items()[static_cast<std::size_t>(index)].rect.ToQRect().center());
}
// Moves to the item first, then clicks at the same point.
void Choose(CListPopup* popup, int index) {
  const QPoint at = popup->Items()[static_cast<std::size_t>(index)].rect.ToQRect().center();
  QTest::mouseMove(popup, at);
  QTest::mouseClick(popup, Qt::LeftButton, {}, at);
}

// A keyboard hook the test types into: the events arrive as from the hook's own thread.
class TypedHook : public KeyboardHook {
 public:
  // Keeps the callback under the lock and always reports a start.
  bool Start(KeyHookCallback callback) override {
    const std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
    return true;
  }
  void Stop() override {
    const std::lock_guard lock(mutex_);
    callback_ = nullptr;
  }
  bool IsRunning() const override { return callback_ != nullptr; }
  // Calls back while still holding the lock, so Stop cannot clear the callback mid-event. The
  // event arrives on the test's thread before Type returns.
  void Type(std::uint8_t virtualKey, bool released) {
    const std::lock_guard lock(mutex_);
    if (callback_) callback_(KeyHookEvent{virtualKey, released, 0});
  }

 private:
  std::mutex mutex_;
  KeyHookCallback callback_;
};

// The hook the factory made last; it is owned by the window's hook choice and lives only as long
// as that does.
TypedHook* g_hook = nullptr;
// When false the factory returns an empty choice, so the window has no system-wide hook.
bool g_systemWideHook = true;

class AssignmentWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    // The factory reads g_systemWideHook when called, so a test can clear it after SetUp and
    // before a dialog asks for a hook, as the no-hook test does.
    context_.hookFactory = [] {
      if (!g_systemWideHook) return KeyboardHookChoice{};
      auto hook = std::make_unique<TypedHook>();
      g_hook = hook.get();
      return KeyboardHookChoice{std::move(hook), KeyboardHookKind::kXRecord};
    };
    g_systemWideHook = true;
    g_hook = nullptr;
    WindowFixture::SetUp();
    // The popups follow the pointer's resting place too: keep the display's pointer away from them.
    QCursor::setPos(0, 0);
  }
  void TearDown() override {
    WindowFixture::TearDown();
    // Cleared only after the fixture has torn the window down, so the factory outlives every user.
    context_.hookFactory = {};
  }

  ProfileRecord& Record() { return session_->model().CurrentRecord(); }
  CComboPopup* Menu() { return window_->Assignments().Menu(); }
  CAssignmentSubmenu* Submenu() { return window_->Assignments().OpenSubmenu(); }
  CComboButton* Combo(unsigned id) { return window_->Control<CComboButton>(id); }
  // Sent rather than clicked: a click where the last test clicked would read as a double click.
  void OpenMenu(unsigned combo) {
    window_->SendMessage(kAssignmentResultMessage, combo, kNotifyClicked);
    ASSERT_TRUE(WaitFor([&] { return Menu() != nullptr && Menu()->isVisible(); }));
  }
  // menuItem is 1-based; the wait also requires the visible submenu to be the expected kind, not
  // just any submenu.
  void OpenSubmenu(int menuItem, app::Submenu which) {
    Hover(Menu(), menuItem - 1);
    ASSERT_TRUE(WaitFor([&] { return Submenu() != nullptr && Submenu()->isVisible() && Submenu()->Which() == which; }));
  }
  // The link has sent everything it queued and waits for no pass.
  bool WaitForQuiet() {
    // Quiet means no sync is pending and the channel has nothing left to send; it allows up to 5
    // s.
    return WaitFor([&] {
      device::LinkSession& link = session_->session();
      return !link.syncPending() && link.channel().Idle();
    }, 5000);
  }
  // Waits for the pass a choice asks for and for the quiet after it.
  void ExpectOneKeyPass() {
    // The caller must empty frames_ and passes_ before the choice. After the quiet, exactly one
    // pass and one key-assignment frame must exist, and no frame of another command.
    ASSERT_TRUE(WaitFor([&] { return passes_ >= 1; }));
    // Each of the mouse's button positions takes a pause whether or not it is written.
    ASSERT_TRUE(WaitForQuiet());
    EXPECT_EQ(passes_, 1);
    EXPECT_EQ(FramesOf(Command::kSetKeyAssignment).size(), 1u);
    EXPECT_EQ(frames_.size(), FramesOf(Command::kSetKeyAssignment).size()) << "only the key assignments are written";
  }
};

TEST_F(AssignmentWindowTest, AClickedComboOpensTheMenuBesideItAndEachSubmenuOnHover) {
  // Combo 2015 is slot 2, since slots count from combo 2013.
  CComboButton* combo = Combo(2015);
  ASSERT_NE(combo, nullptr);
  Click(2015);
  ASSERT_TRUE(WaitFor([&] { return Menu() != nullptr && Menu()->isVisible(); }));
  EXPECT_TRUE(combo->holdHover) << "the combo looks pressed while its menu is open";
  CComboPopup* menu = Menu();
  // The menu opens 161 right of the combo's left and 20 above its bottom, in window coordinates
  // mapped to the screen.
  EXPECT_EQ(menu->pos(), window_->mapToGlobal(QPoint(combo->rect.left + 161, combo->rect.bottom - 20)));
  // 162 wide and 2 + 16 × 22 high: 22 for each of the sixteen items plus 2.
  EXPECT_EQ(menu->size(), QSize(162, 2 + 16 * 22));
  const int entries[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 36, 34};
  ASSERT_EQ(menu->Items().size(), std::size(entries));
  for (std::size_t i = 0; i < std::size(entries); ++i) EXPECT_EQ(menu->Items()[i].text, Entry(entries[i])) << i + 1;

  struct Expected {
    int menuItem;
    app::Submenu which;
    std::vector<QString> texts;
  };
  auto entryTexts = [this](int first, int last) {
    std::vector<QString> texts;
    for (int n = first; n <= last; ++n) texts.push_back(Entry(n));
    return texts;
  };
  const Expected submenus[] = {
      {6, app::Submenu::kDpi, {Entry(40), Entry(41), Entry(42)}},
      {11, app::Submenu::kMultimedia, entryTexts(45, 54)},
      {12, app::Submenu::kOffice, entryTexts(60, 68)},
      {13, app::Submenu::kWindowManagement, entryTexts(75, 80)},
      {15, app::Submenu::kDpiLock,
       {"200", "300", "400", "500", "600", "700", "800", "900", "1000", "1100", "1200"}},
  };
  for (const Expected& expected : submenus) {
    SCOPED_TRACE(expected.menuItem);
    OpenSubmenu(expected.menuItem, expected.which);
    CAssignmentSubmenu* submenu = Submenu();
    const Rect& item = menu->Items()[static_cast<std::size_t>(expected.menuItem - 1)].rect;
    // Each submenu opens at the menu's right edge, one pixel above the top of the item that opened
    // it.
    EXPECT_EQ(submenu->pos(), QPoint(menu->x() + menu->width(), menu->y() + item.top - 1)) << "beside its item";
    ASSERT_EQ(submenu->Items().size(), expected.texts.size());
    for (std::size_t i = 0; i < expected.texts.size(); ++i) EXPECT_EQ(submenu->Items()[i].text, expected.texts[i]) << i + 1;
    EXPECT_EQ(window_->Assignments().Menu(), menu) << "the menu stays open beside its submenu";
  }
  // An item without submenu closes the open one; a click on an item with a submenu chooses nothing.
  Hover(menu, 0);
  ASSERT_TRUE(WaitFor([&] { return Submenu() == nullptr; }));
  // Index 5 is item 6, the one with the DPI submenu.
  Choose(menu, 5);
  Spin(50);
  // Slot 2 still holds its default value and no pass ran.
  EXPECT_EQ(Record().keyAssignments[2].value, (AssignmentValue{0x10, 0x04, 0x00}));
  EXPECT_EQ(passes_, 0);
}

TEST_F(AssignmentWindowTest, NearTheBottomOfTheScreenTheWholeMenuMovesUpOntoIt) {
  const QRect area = window_->screen()->availableGeometry();
  // Puts the window 200 above the available area's bottom; the wait allows 60 more for the window
  // system's own placing.
  window_->move(window_->x(), area.bottom() - 200);
  ASSERT_TRUE(WaitFor([&] { return window_->mapToGlobal(QPoint(0, 0)).y() >= area.bottom() - 260; }));
  OpenMenu(2018);
  CComboPopup* menu = Menu();
  // The whole menu is pushed up so its bottom edge meets the area's bottom, while x stays beside
  // the combo.
  EXPECT_EQ(menu->geometry().bottom(), area.bottom()) << "its last item stays on the screen";
  EXPECT_EQ(menu->x(), window_->mapToGlobal(QPoint(Combo(2018)->rect.left + 161, 0)).x());
  // A submenu near the bottom moves up as well.
  OpenSubmenu(11, app::Submenu::kMultimedia);
  EXPECT_LE(Submenu()->geometry().bottom(), area.bottom());
}

TEST_F(AssignmentWindowTest, AChosenItemIsStoredShownAndSentInOnePass) {
  struct Case {
    unsigned combo;
    int menuItem;
    int submenuItem;  // 0: the menu item itself
    AssignmentValue value;
    QString name;
  };
  const Case cases[] = {
      {2014, 11, 7, {0x80, 0xE9, 0x00}, Entry(51)},                       // Volume Increment
      {2015, 11, 10, {0x80, 0x92, 0x01}, Entry(54)},                      // AL Calculator
      {2016, 15, 1, {0x50, 0x01, 0x00}, Entry(36) + QStringLiteral("-200")},  // DPI lock 200
      {2017, 8, 0, {0x30, 0x32, 0x03}, Entry(27)},                        // rapid-fire preset, no dialog
      {2018, 13, 2, {0x70, 0x04, 0x3D}, Entry(76)},                       // Alt+F4
      {2014, 6, 1, {0x40, 0x02, 0x00}, Entry(40)},                        // the same button once more
      {2018, 2, 0, {0x10, 0x02, 0x00}, Entry(21)},
  };
  // Each case starts from empty frames and passes, so ExpectOneKeyPass counts only that choice.
  // The slot is the combo id minus 2013.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    frames_.clear();
    passes_ = 0;
    OpenMenu(c.combo);
    if (c.submenuItem == 0) {
      Choose(Menu(), c.menuItem - 1);
    } else {
      OpenSubmenu(c.menuItem, AssignmentMenuItems()[static_cast<std::size_t>(c.menuItem - 1)].submenu);
      Choose(Submenu(), c.submenuItem - 1);
    }
    const KeyAssignment& key = Record().keyAssignments[c.combo - 2013];
    // Waits for the value because the choice may be stored after Choose returns.
    ASSERT_TRUE(WaitFor([&] { return key.value == c.value; }));
    EXPECT_EQ(QString::fromStdU16String(key.name), c.name);
    EXPECT_EQ(Combo(c.combo)->GetComboText(), c.name);
    EXPECT_TRUE(WaitFor([&] { return Menu() == nullptr && Submenu() == nullptr; }));
    EXPECT_FALSE(Combo(c.combo)->holdHover);
    // Item 8 carries its own value, so even that choice opens no rapid-fire dialog.
    EXPECT_EQ(OpenWindow<CFireKeyDlg>(), nullptr);
    ExpectOneKeyPass();
  }
}

TEST_F(AssignmentWindowTest, TakingTheLastLeftButtonAwayIsRefusedWithAWarningAndNothingSent) {
  // Slot 0 starts as the only left button, so choosing DPI lock 200 for combo 2013 must be
  // refused.
  ASSERT_EQ(Record().keyAssignments[0].value, (AssignmentValue{0x10, 0x01, 0x00}));
  OpenMenu(2013);
  OpenSubmenu(15, app::Submenu::kDpiLock);
  Choose(Submenu(), 0);
  EXPECT_EQ(Record().keyAssignments[0].value, (AssignmentValue{0x10, 0x01, 0x00}));
  EXPECT_EQ(QString::fromStdU16String(Record().keyAssignments[0].name), Entry(20));
  EXPECT_EQ(Combo(2013)->GetComboText(), Entry(20));
  // No box yet: the warning is held on a timer until the menu has gone.
  EXPECT_TRUE(window_->IsTimerRunning(kAssignmentWarningTimer)) << "the warning waits for the menu to go";
  EXPECT_EQ(OpenWindow<CAttentionDlg>(), nullptr);
  QString title, message;
  int answered = 0;
  // Answers the next attention box and keeps its title and message; entry 150 is the title, 151
  // the message.
  AnswerAttention(&message, &answered, &title);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
  EXPECT_EQ(title, Entry(150));
  EXPECT_EQ(message, Entry(151));
  Spin(150);
  EXPECT_EQ(passes_, 0);
  EXPECT_TRUE(frames_.empty());
}

TEST_F(AssignmentWindowTest, TheKeyCombinationDialogJoinsTickedModifiersWithTheCaughtKey) {
  OpenMenu(2016);
  int answered = 0;
  bool keptBeforeKey = false;
  QString shownName;
  // The answer is set up before the menu choice, so it runs as soon as the dialog opens.
  AnswerWhenOpen<CShortcutDlg>(
      [&](CShortcutDlg* dialog) {
        EXPECT_FALSE(dialog->ShowsWindowOnlyNote());
        EXPECT_TRUE(Combo(2016)->holdHover) << "the combo stays pressed while its dialog is open";
        ASSERT_NE(g_hook, nullptr);
        // Ticks Ctrl and Shift by clicking each box at its centre.
        for (const unsigned box : {CShortcutDlg::kCtrlId, CShortcutDlg::kShiftId}) {
          const Rect r = dialog->GetControl(box)->rect;
          QTest::mouseClick(dialog, Qt::LeftButton, {}, r.ToQRect().center());
        }
        // Left Shift (160, a modifier above) is typed first and must leave the key name empty;
        // only then does A (0x41) set it.
        g_hook->Type(160, false);  // left Shift alone catches nothing
        Spin(30);
        keptBeforeKey = dialog->KeyName().isEmpty();
        g_hook->Type(0x41, false);
        g_hook->Type(0x41, true);
        g_hook->Type(160, true);
        EXPECT_TRUE(WaitFor([&] { return dialog->KeyName() == QStringLiteral("A"); }));
        Spin(30);
        shownName = dynamic_cast<CStaticText*>(dialog->GetControl(CShortcutDlg::kKeyNameId))->displayText;
        dialog->SendMessage(CShortcutDlg::kOkId, CShortcutDlg::kOkId, kNotifyClicked);
      },
      &answered);
  Choose(Menu(), 9);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
  EXPECT_TRUE(keptBeforeKey);
  EXPECT_EQ(shownName, QStringLiteral("A"));
  const KeyAssignment& key = Record().keyAssignments[3];
  // 0x03 is Ctrl+Shift and 0x04 A's usage, matching ShortcutChoice's Ctrl+Shift+A case.
  ASSERT_TRUE(WaitFor([&] { return key.value == AssignmentValue{0x70, 0x03, 0x04}; }));
  EXPECT_EQ(key.name, u"Ctrl+Shift+A");
  EXPECT_EQ(Combo(2016)->GetComboText(), QStringLiteral("Ctrl+Shift+A"));
  EXPECT_TRUE(WaitFor([&] { return !Combo(2016)->holdHover; }));
  ExpectOneKeyPass();
}

TEST_F(AssignmentWindowTest, WithoutASystemWideHookTheKeyDialogSaysSoAndCancelSendsNothing) {
  // Cleared after SetUp; the factory reads it when the dialog asks for a hook.
  g_systemWideHook = false;
  const KeyAssignment before = Record().keyAssignments[3];
  int answered = 0;
  AnswerWhenOpen<CShortcutDlg>(
      [&](CShortcutDlg* dialog) {
        EXPECT_TRUE(dialog->ShowsWindowOnlyNote());
        // Typed into the dialog itself: X keycode 56, keysym b.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, 56, 0x62, 0, QStringLiteral("b"));
        QApplication::sendEvent(dialog, &press);
        EXPECT_TRUE(WaitFor([&] { return dialog->KeyName() == QStringLiteral("B"); }));
        dialog->SendMessage(CShortcutDlg::kCancelId, 0, kNotifyClicked);
      },
      &answered);
  // Opens the key-combination dialog for combo 2016 directly, without the menu.
  window_->SendMessage(kKeyCombinationItemMessage, 2016, 0);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
  Spin(100);
  // Cancel leaves slot 3 exactly as it was and sends nothing.
  EXPECT_EQ(Record().keyAssignments[3], before);
  EXPECT_EQ(passes_, 0);
}

TEST_F(AssignmentWindowTest, TheRapidFireDialogRefusesBadNumbersAndStoresGoodOnes) {
  int answered = 0;
  std::vector<QString> notices;
  bool stayedOpen = false;
  QString typed;
  AnswerWhenOpen<CFireKeyDlg>(
      [&](CFireKeyDlg* dialog) {
        // The dialog opens with 50 and 0 in its two fields.
        EXPECT_EQ(dialog->First()->text(), QStringLiteral("50"));
        EXPECT_EQ(dialog->Second()->text(), QStringLiteral("0"));
        int boxes = 0;
        QString message;
        // A letter is named and still typed.
        dialog->First()->setFocus();
        dialog->First()->setCursorPosition(2);
        AnswerAttention(&message, &boxes);
        QTest::keyClick(dialog->First(), Qt::Key_X);
        EXPECT_TRUE(WaitFor([&] { return boxes == 1; }));
        notices.push_back(message);
        typed = dialog->First()->text();
        // Too large: the check puts 255 back.
        dialog->First()->setText(QStringLiteral("300"));
        AnswerAttention(&message, &boxes);
        EXPECT_TRUE(WaitFor([&] { return boxes == 2; }));
        notices.push_back(message);
        EXPECT_EQ(dialog->First()->text(), QStringLiteral("255"));
        // Four or less is refused on OK.
        dialog->First()->setText(QStringLiteral("4"));
        AnswerAttention(&message, &boxes);
        // A refused OK leaves the dialog open; stayedOpen records that for the check below.
        dialog->Accept();
        EXPECT_TRUE(WaitFor([&] { return boxes == 3; }));
        notices.push_back(message);
        stayedOpen = dialog->isVisible();
        dialog->First()->setText(QStringLiteral("50"));
        dialog->Second()->setText(QStringLiteral("3"));
        dialog->SendMessage(CFireKeyDlg::kOkId, CFireKeyDlg::kOkId, kNotifyClicked);
      },
      &answered);
  OpenMenu(2017);
  // Index 6 is item 7, entry 26, which opens the rapid-fire dialog.
  Choose(Menu(), 6);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }, 8000));
  // In order: the letter (175), then 300 (174) and then 4 (174).
  EXPECT_EQ(notices, (std::vector<QString>{Entry(175), Entry(174), Entry(174)}));
  EXPECT_EQ(typed, QStringLiteral("50x"));
  EXPECT_TRUE(stayedOpen);
  const KeyAssignment& key = Record().keyAssignments[4];
  // 0x32 is the 50 typed in the first field, 0x03 the 3 in the second.
  ASSERT_TRUE(WaitFor([&] { return key.value == AssignmentValue{0x30, 0x32, 0x03}; }));
  QString expectedName = Entry(26);
  if (expectedName.endsWith(QLatin1Char('+'))) expectedName.chop(1);
  EXPECT_EQ(QString::fromStdU16String(key.name), expectedName);
  ExpectOneKeyPass();
}

// A macro of `strokes` key strokes (two events each).
MacroKey StrokeMacro(const char16_t* name, std::uint32_t index, int strokes) {
  // Each stroke is two events, so 65 strokes make the 130 events that MacroTooLongNotice reports
  // as too many.
  MacroKey macro = CreateMacroKey(name);
  macro.index = index;
  for (int i = 0; i < strokes; ++i) InsertStroke(macro, macro.actionCount, 0x41);
  return macro;
}

class MacroSelectTest : public AssignmentWindowTest {
 protected:
  // Adds an open folder at {0,0,0,0}, then "Short" (index 1, 3 strokes) at {0,1,0,0} and "Long"
  // (index 2, 65 strokes) at {0,2,0,0}. The shared selection starts on the folder.
  void SetUp() override {
    AssignmentWindowTest::SetUp();
    MacroLibrary& library = session_->library();
    MacroItem folder;
    folder.name = u"Games";
    folder.isFolder = true;
    folder.isOpen = true;
    ASSERT_TRUE(library.Store({0, 0, 0, 0}, std::move(folder)));
    MacroItem shortOne;
    shortOne.name = u"Short";
    shortOne.macro = std::make_unique<MacroKey>(StrokeMacro(u"Short", 1, 3));
    ASSERT_TRUE(library.Store({0, 1, 0, 0}, std::move(shortOne)));
    MacroItem longOne;
    longOne.name = u"Long";
    longOne.macro = std::make_unique<MacroKey>(StrokeMacro(u"Long", 2, 65));
    ASSERT_TRUE(library.Store({0, 2, 0, 0}, std::move(longOne)));
    context_.selection = {0, 0, 0, 0};  // the folder
  }
  void TearDown() override {
    // The selection lives in the shared context, so it is reset for the tests that follow.
    context_.selection = kNoLocation;
    AssignmentWindowTest::TearDown();
  }
  // Picks the tree row that shows `row` and confirms.
  void PickRow(CMacroSelectDlg* dialog, int row) {
    auto* tree = dynamic_cast<CEditShowList*>(dialog->GetControl(CMacroSelectDlg::kTreeId));
    ASSERT_NE(tree, nullptr);
    const int rowHeight = ListRowHeight(context_.ui);
    // Clicks the middle of row `row`, counted from the tree's top in row heights, then confirms
    // with OK.
    const QPoint at(tree->rect.left + tree->rect.Width() / 2, tree->rect.top + rowHeight * row + rowHeight / 2);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, at);
    dialog->SendMessage(CMacroSelectDlg::kOkId, CMacroSelectDlg::kOkId, kNotifyClicked);
  }
};

TEST_F(MacroSelectTest, AFolderIsRefusedAndAMacroIsBoundWithItsCopy) {
  int answered = 0;
  QString message;
  bool collapsed = false;
  AnswerWhenOpen<CMacroSelectDlg>(
      [&](CMacroSelectDlg* dialog) {
        collapsed = !session_->library().Item({0, 0, 0, 0}).isOpen;
        int boxes = 0;
        AnswerAttention(&message, &boxes);
        // OK with the folder selected brings notice 234 and leaves the dialog open.
        dialog->Accept();
        EXPECT_TRUE(WaitFor([&] { return boxes == 1; }));
        EXPECT_TRUE(dialog->isVisible());
        PickRow(dialog, 1);  // "Short"
      },
      &answered);
  OpenMenu(2014);
  Choose(Menu(), 8);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
  EXPECT_TRUE(collapsed) << "the tree opens with its folders closed";
  EXPECT_EQ(message, Entry(234));
  const KeyAssignment& key = Record().keyAssignments[1];
  ASSERT_TRUE(WaitFor([&] { return key.value == AssignmentValue{0x90, 0x00, 0x00}; }));
  EXPECT_EQ(QString::fromStdU16String(key.name), Entry(190) + QStringLiteral("Short"));
  // The binding carries a copy equal to the library's macro and its index 1, and the shared
  // selection moves to it.
  EXPECT_EQ(key.macro, *session_->library().Item({0, 1, 0, 0}).macro);
  EXPECT_EQ(key.macroIndex, 1u);
  EXPECT_EQ(context_.selection, (MacroItemLocation{0, 1, 0, 0})) << "the selection is shared";
  EXPECT_EQ(window_->Assignments().MacroNotice(), nullptr) << "a macro that fits says nothing";
  ASSERT_TRUE(WaitFor([&] { return passes_ >= 1; }));
  ASSERT_TRUE(WaitForQuiet());
  EXPECT_EQ(FramesOf(Command::kSetKeyAssignment).size(), 1u);
  // The pass writes the macro as well as the one key assignment.
  EXPECT_FALSE(FramesOf(Command::kWriteMacro).empty());
}

TEST_F(MacroSelectTest, BindingAMacroLongerThanTheMouseHoldsSaysSoOnce) {
  int answered = 0;
  AnswerWhenOpen<CMacroSelectDlg>([&](CMacroSelectDlg* dialog) { PickRow(dialog, 2); }, &answered);
  // Binds "Long", 65 strokes or 130 events, to combo 2015 (slot 2) straight from the item message.
  window_->SendMessage(kMacroItemMessage, 2015, 0);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
  ASSERT_TRUE(WaitFor([&] { return Record().keyAssignments[2].value == AssignmentValue{0x90, 0x00, 0x00}; }));
  ASSERT_NE(window_->Assignments().MacroNotice(), nullptr);
  auto* box = dynamic_cast<CAttentionDlg*>(window_->Assignments().MacroNotice());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title, Entry(150));
  EXPECT_TRUE(box->message.contains(QStringLiteral("130"))) << box->message.toStdString();
  EXPECT_TRUE(box->message.contains(QStringLiteral("125"))) << box->message.toStdString();
  // The pass that sends the macro adds no second box.
  ASSERT_TRUE(WaitFor([&] { return passes_ >= 1; }));
  Spin(200);
  // Still exactly one attention box after the pass; the last line closes it.
  EXPECT_EQ(OpenCount([](QWidget* w) { return dynamic_cast<CAttentionDlg*>(w) != nullptr; }), 1);
  box->SendMessage(CAttentionDlg::kOkButtonId, 0, kNotifyClicked);
}

}  // namespace
}  // namespace pelrin::test

namespace pelrin::test {
namespace {

using namespace pelrin::app;

// The assignment menu with a submenu open and the three dialogs at two scales; written as pictures when
// PELRIN_SCREENSHOT_DIR is set.
class AssignmentScreenshotTest : public WindowFixture, public testing::WithParamInterface<float> {
 protected:
  void SetUp() override {
    // Every scale gets a hook, so the key-combination dialog shows no window-only note.
    context_.hookFactory = [] { return KeyboardHookChoice{std::make_unique<TypedHook>(), KeyboardHookKind::kXRecord}; };
    Open("wired", GetParam());
  }
  void TearDown() override {
    Close();
    context_.hookFactory = {};
  }
  void Save(const QImage& image, const char* name) {
    const QByteArray folder = qgetenv("PELRIN_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    // Writes "<name>-<scale>.png" with one decimal, e.g. "assignment-menu-2.0.png", and nothing
    // when the variable is unset.
    image.save(QString::fromUtf8(folder) + QStringLiteral("/%1-%2.png").arg(QLatin1String(name)).arg(GetParam(), 0, 'f', 1));
  }
  void ExpectDialogSize(CDlgBase& dialog, int width, int height) {
    const float s = GetParam();
    // Expects the base size times the scale, truncated: 429 × 140 at 2.0 gives 858 × 280.
    EXPECT_EQ(dialog.RenderToImage().size(), QSize(static_cast<int>(width * s), static_cast<int>(height * s)));
  }
};

TEST_P(AssignmentScreenshotTest, TheMenuAndTheDialogsRenderWhole) {
  const float s = GetParam();
  // Emptied first, so the check at the end counts only skin files these renders asked for.
  context_.ui.missingSkinFiles.clear();
  window_->SendMessage(kAssignmentResultMessage, 2014, kNotifyClicked);
  CComboPopup* menu = window_->Assignments().Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->width(), static_cast<int>(162 * s));
  // Index 10 is item 11, the multimedia one; its hover message opens the submenu without moving
  // the pointer.
  menu->hoverIndex = 10;
  window_->SendMessage(TraitsOf(app::Submenu::kMultimedia).hoverMessage, 2014, 10);
  CAssignmentSubmenu* submenu = window_->Assignments().OpenSubmenu();
  ASSERT_NE(submenu, nullptr);
  submenu->hoverIndex = 6;
  // The two as they stand on the screen, side by side.
  const QImage menuImage = menu->RenderToImage();
  const QImage subImage = submenu->RenderToImage();
  const QPoint offset = submenu->pos() - menu->pos();
  // Spans from the menu's origin to the submenu's right edge and covers whichever reaches lower;
  // the fill colours what neither covers.
  QImage both(offset.x() + subImage.width(), std::max(menuImage.height(), offset.y() + subImage.height()),
              QImage::Format_RGB32);
  both.fill(QColor(0x20, 0x22, 0x26));
  {
    QPainter painter(&both);
    painter.drawImage(0, 0, menuImage);
    painter.drawImage(offset, subImage);
  }
  Save(both, "assignment-menu");
  window_->Assignments().CloseMenus();

  const LanguageText text = TextsOf(session_->language());
  {
    CShortcutDlg dialog(context_, session_->language(), window_.get());
    dialog.ShowModeless();
    for (const unsigned box : {CShortcutDlg::kCtrlId, CShortcutDlg::kShiftId}) {
      dynamic_cast<CCheckButton*>(dialog.GetControl(box))->SetCheck(true);
    }
    // Delivers A as if from the hook, so the dialog shows a key name without any typing.
    dialog.SendMessage(kKeyHookMessage, 0x41, 0);
    EXPECT_EQ(dialog.KeyName(), QStringLiteral("A"));
    ExpectDialogSize(dialog, 429, 140);
    Save(dialog.RenderToImage(), "key-combination-dialog");
    dialog.EndDialog(kIdCancel);
  }
  {
    CFireKeyDlg dialog(context_.ui, session_->language(), window_.get());
    dialog.ShowModeless();
    ExpectDialogSize(dialog, 429, 140);
    Save(dialog.grab().toImage(), "rapid-fire-dialog");
    dialog.EndDialog(kIdCancel);
  }
  {
    MacroLibrary& library = session_->library();
    const char16_t* names[] = {u"Games", u"Build order", u"Burst", u"Chat macro"};
    for (int i = 0; i < 4; ++i) {
      MacroItem item;
      item.name = names[i];
      item.isFolder = i == 0;
      if (i > 0) item.macro = std::make_unique<MacroKey>(CreateMacroKey(names[i]));
      // Only the third item gets strokes, so "Burst" is not empty.
      if (i == 2) {
        for (const std::uint8_t key : {0xE0, 0x51, 0x57}) InsertStroke(*item.macro, item.macro->actionCount, key);
      }
      ASSERT_TRUE(library.Store({0, i, 0, 0}, std::move(item)));
    }
    context_.selection = {0, 2, 0, 0};
    CMacroSelectDlg dialog(context_.ui, library, context_.selection, text, window_.get());
    dialog.ShowModeless();
    ExpectDialogSize(dialog, 528, 365);
    Save(dialog.RenderToImage(), "macro-select-dialog");
    dialog.EndDialog(kIdCancel);
    context_.selection = kNoLocation;
  }
  EXPECT_TRUE(context_.ui.missingSkinFiles.isEmpty()) << context_.ui.missingSkinFiles.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scales, AssignmentScreenshotTest, testing::Values(1.0F, 2.0F),
                         [](const testing::TestParamInfo<float>& param) {
                           // Names the two runs scale_10 and scale_20.
                           return std::string("scale_") + std::to_string(static_cast<int>(param.param * 10));
                         });

}  // namespace
}  // namespace pelrin::test
