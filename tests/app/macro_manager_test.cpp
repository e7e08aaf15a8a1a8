// The macro manager on the real window: recording through key messages with chosen stamps, the tree's
// context menu and the insert menu through their real popups, macro files through the window's handlers,
// and the main window's macro-manager button.
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <fstream>
#include <iterator>

#include "app/macro_manager/key_hook_bridge.h"
#include "app/macro_manager/macro_dialogs.h"
#include "app/macro_manager/macro_manager_dialog.h"
#include "app/main_window/main_ids.h"
#include "macros/key_event.h"
#include "macros/library_file.h"
#include "macros/library_operations.h"
#include "settings/language.h"
#include "settings/text.h"
#include "tests/app/dialog_answers.h"
#include "tests/app/window_fixture.h"
#include "ui/attention_dlg.h"
#include "ui/buttons.h"
#include "ui/popup.h"
#include "ui/value_controls.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;
using M = CMacroManagerDlg;

// A hook that listens to nothing: the tests hand the window its key messages themselves, and no key typed
// on the display by anything else reaches them.
class SilentHook : public KeyboardHook {
 public:
  // Start ignores the callback it is given, so nothing typed on the display can reach a test; it
  // always reports success, and the manager then treats the hook as running until Stop. The tests
  // read that state back through Hook().Running() to check that recording starts and stops the
  // hook.
  bool Start(KeyHookCallback) override { return running_ = true; }
  void Stop() override { running_ = false; }
  bool IsRunning() const override { return running_; }

 private:
  // Starts false and changes only through Start and Stop, so IsRunning reports exactly the last of
  // those two calls.
  bool running_ = false;
};

// The four bytes of an action word, as the tables write them.
MacroAction Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) { return MakeAction(b0, b1, b2, b3); }

// Copies only the first actionCount slots. Slots past the count can hold anything, and leaving
// them out lets a recorded macro be compared with a plain vector of expected words; a macro with
// three used actions gives a three-element vector.
std::vector<MacroAction> ActionsOf(const MacroKey& macro) {
  return {macro.actions.begin(), macro.actions.begin() + macro.actionCount};
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, which the
// export tests catch with their non-empty checks before decoding.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A stored file's text: UTF-16LE after its byte-order mark.
std::u16string DecodeUtf16Le(const std::string& bytes) {
  // An empty result stands for "not a UTF-16LE file": the searches the tests run on it then find
  // nothing, and their expectations fail.
  std::u16string text;
  // Only the byte pair FF FE at the start is accepted; anything shorter or with another start is
  // returned empty without reading further.
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xFE) {
    return text;
  }
  // Each unit is built low byte first. The loop needs both bytes of a pair, so a single trailing
  // byte is dropped: FF FE 41 00 42 decodes to u"A".
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return text;
}

// Alpha, then Bravo with a hexadecimal digit missing, then Charlie: a load reads Alpha only.
std::string DamagedLibrary() { return ReadBytes(std::filesystem::path(MACRO_FIXTURES) / "damaged.mlf"); }
// The first item of stage 0, in the same four-field form as the "stage=…;stage0Index=…" lines of
// the library file. It is where a load of the damaged fixture puts Alpha.
constexpr MacroItemLocation kAlpha{0, 0, 0, 0};

// The manager on the window's own library, selection and current profile, against a hook the test feeds.
class MacroManagerTest : public WindowFixture {
 protected:
  // The hook factory goes into the shared context before the fixture's own SetUp runs, so every
  // manager opened in these tests gets the silent hook unless a test replaces the factory.
  void SetUp() override {
    context_.hookFactory = [] { return KeyboardHookChoice{std::make_unique<SilentHook>(), KeyboardHookKind::kXRecord}; };
    // The display's own pointer stays in a corner, away from the windows: a real move over the manager
    // between a test's move and its click would take the click elsewhere.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) QCursor::setPos(screen->geometry().bottomRight());
    // The selection is cleared only after the fixture's SetUp, so each test starts with nothing
    // selected whatever that setup left in the context.
    WindowFixture::SetUp();
    context_.selection = kNoLocation;
  }
  // The manager is closed and released before the fixture tears the window down, because it was
  // created with the window as its parent. The factory and the selection are then reset so the
  // context holds nothing from this test.
  void TearDown() override {
    if (manager_) manager_->Close();
    manager_.reset();
    context_.hookFactory = {};
    context_.selection = kNoLocation;
    WindowFixture::TearDown();
  }

  // The session's own library, the one the window and the manager share; edits made here before
  // OpenManager are what the manager shows.
  MacroLibrary& Library() { return session_->library(); }
  // The default file the manager saves to and the one the tests read back to see what a save
  // wrote.
  std::filesystem::path LibraryFile() const { return session_->folders().config / kLibraryFileName; }

  // A top-level macro named `name` with `actions` (events counted), made before the manager opens.
  MacroItemLocation AddMacro(std::u16string_view name, std::vector<MacroAction> actions = {},
                             const MacroItemLocation& into = kNoLocation) {
    // NewMacro places the macro at `into`, or at the top level for kNoLocation, and reports the
    // new item's location in `selection`.
    const LibraryEditResult made = pelrin::NewMacro(Library(), into, name);
    EXPECT_TRUE(made.Succeeded());
    MacroKey& macro = *Library().MutableItem(made.selection)->macro;
    // Every word is appended at the current end. commandCount counts only words not shown as
    // pauses, so {press, pause 7, release} gives actionCount 3 and commandCount 2, the same counts
    // recording would give.
    for (MacroAction a : actions) {
      InsertAction(macro, macro.actionCount, a);
      if (!IsShownAsPause(a)) ++macro.commandCount;
    }
    return made.selection;
  }

  // The manager is given a pointer to the current profile's record, so edits to a bound macro can
  // be seen through that profile. The file defaults to LibraryFile(); the damaged-library tests
  // pass `libraryDamaged` true, and one test passes a path that cannot be written.
  void OpenManager(std::optional<std::filesystem::path> libraryFile = std::nullopt, bool libraryDamaged = false) {
    manager_ = std::make_unique<M>(MacroManagerSetup{&Library(), &context_,
                                                     &session_->model().CurrentRecord(),
                                                     libraryFile.value_or(LibraryFile()),
                                                     session_->model().language, libraryDamaged},
                                   window_.get());
    // Shown modeless so the test keeps control and drives the manager with clicks and posted
    // messages; the tests that need a modal run open it through the main window's button instead.
    manager_->ShowModeless();
    ASSERT_TRUE(WaitFor([&] { return manager_->isVisible(); }));
  }

  void ClickControl(unsigned id, Qt::MouseButton button = Qt::LeftButton) {
    // Controls are found by id and hit at the centre of their rect. ASSERT_NE returns from this
    // void helper, so an unknown id ends the click without touching the window.
    const CControlBase* control = manager_->GetControl(id);
    ASSERT_NE(control, nullptr) << id;
    const QPoint at = control->rect.ToQRect().center();
    // The window learns where the pointer is from its moves: come from elsewhere, as a hand would.
    QTest::mouseMove(manager_.get(), QPoint(1, 1));
    QTest::mouseMove(manager_.get(), at);
    QTest::mouseClick(manager_.get(), button, {}, at);
  }
  // A click on row `row` of the tree (right-click: on the tree below the rows when row is -1).
  void ClickTreeRow(int row, Qt::MouseButton button) {
    // Rows are rowHeight apart from the top of the tree's rect. With a row height of 20 and a top
    // at 100, row 2 is clicked at y = 100 + 40 + 10 = 150.
    const CEditShowList* tree = manager_->Tree();
    ASSERT_NE(tree, nullptr);
    const int rowHeight = ListRowHeight(context_.ui);
    // Row -1 clicks 4 pixels above the tree's bottom. That spot is empty only while the rows do
    // not reach that far, as in the tests that pass -1 with only a few items.
    const int y = row >= 0 ? tree->rect.top + row * rowHeight + rowHeight / 2 : tree->rect.bottom - 4;
    const QPoint at(tree->rect.left + tree->rect.Width() / 2, y);
    QTest::mouseMove(manager_.get(), QPoint(1, 1));
    QTest::mouseMove(manager_.get(), at);
    QTest::mouseClick(manager_.get(), button, {}, at);
  }
  // The event is posted, not sent, so the manager handles it on a later turn of the event loop;
  // callers wait for its effect instead of checking right after the call.
  void SendKey(std::uint8_t code, bool released, std::uint32_t stamp) {
    const KeyHookEvent event{code, released, stamp};
    manager_->PostMessage(kKeyHookMessage, KeyEventWParam(event), KeyEventLParam(event));
  }
  // The record button is a check button whose check state follows recording; the cast relies on
  // that control having that type.
  bool RecordChecked() const { return dynamic_cast<CCheckButton*>(manager_->GetControl(M::kRecordButton))->GetCheck(); }

  // Chooses the context menu's item `command` (entries 245 to 252); fails when the menu does not offer it.
  void ChooseTreeCommand(int row, TreeCommand command) {
    // The right-click also selects the row it hits, so the command applies to that row's item.
    ClickTreeRow(row, Qt::RightButton);
    ASSERT_TRUE(WaitFor([&] { return manager_->Popup(M::kTreeMenuPopupSlot) != nullptr; }));
    auto* menu = dynamic_cast<CMacroListPopup*>(manager_->Popup(M::kTreeMenuPopupSlot));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    // The commands are numbered in the order of entries 245 to 252, so kRename's text is Entry(245
    // + its value). An item must match both the text and the value before it is clicked.
    const QString text = Entry(245 + static_cast<int>(command));
    for (const PopupItem& item : menu->Items()) {
      if (item.text != text || item.value != static_cast<int>(command)) continue;
      const QPoint at = item.rect.ToQRect().center();
      QTest::mouseMove(menu, at);
      QTest::mouseClick(menu, Qt::LeftButton, {}, at);
      // Only the first matching item is clicked; returning here keeps the FAIL below for a menu
      // that offers no such item.
      return;
    }
    FAIL() << "the menu does not offer " << text.toStdString();
  }
  // Returns the values of the items in the order the menu lists them, for comparison with a vector
  // of TreeCommand numbers.
  std::vector<int> OfferedCommands(int row) {
    ClickTreeRow(row, Qt::RightButton);
    // EXPECT rather than ASSERT, so the popup is still closed below even when it came late and the
    // next right-click starts from a clean state.
    EXPECT_TRUE(WaitFor([&] { return manager_->Popup(M::kTreeMenuPopupSlot) != nullptr; }));
    std::vector<int> offered;
    if (auto* menu = dynamic_cast<CMacroListPopup*>(manager_->Popup(M::kTreeMenuPopupSlot))) {
      for (const PopupItem& item : menu->Items()) offered.push_back(item.value);
    }
    // Closing the popup here means each call opens the menu afresh for its own row.
    manager_->ClosePopup(M::kTreeMenuPopupSlot);
    return offered;
  }
  // Answers the next name dialog of type T with `name` and OK.
  template <class T>
  void AnswerName(const QString& name, int* answered, QString* shownName = nullptr) {
    // The dialog's initial text is kept before it is overwritten, which is how the rename test
    // sees the old name offered.
    AnswerWhenOpen<T>(
        [name, shownName](T* dialog) {
          if (shownName != nullptr) *shownName = dialog->Edit()->text();
          dialog->Edit()->setText(name);
          dialog->SendMessage(CMacroSmallDlg::kOkId, 0, kNotifyClicked);
        },
        answered);
  }

  // Answers the question the manager asks before it replaces a damaged library, keeping its text. The
  // answer's timer belongs to `owner`, so it goes with it when no question came.
  static void AnswerQuestion(QObject* owner, bool ok, QString* question, int* asked) {
    // Parented to `owner`, so the timer dies with it. When no question ever comes, releasing the
    // manager also stops the polling.
    auto* poll = new QTimer(owner);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ok, question, asked] {
      CMacroQuestionDlg* dialog = OpenWindow<CMacroQuestionDlg>();
      // Nothing is open yet: keep polling on the next tick.
      if (dialog == nullptr) return;
      // Stopped but not deleted, and the owner deletes it later. Only the first question is
      // answered, so `asked` stays at 1 per manager.
      poll->stop();
      *question = dialog->Question();
      ++*asked;
      dialog->SendMessage(ok ? CMacroSmallDlg::kOkId : CMacroSmallDlg::kCancelId, 0, kNotifyClicked);
    });
    poll->start();
  }
  // The expected text is built from the same own-text entry and the same language choice the
  // program uses, filled with the number of macros read and the name of the kept copy. The damaged
  // fixture yields one macro, hence u"1".
  QString DamagedQuestion(std::u16string macrosRead) const {
    return QString::fromStdU16String(OwnTextFilled(OwnText::kManagerSaveDamaged, LanguageIsChinese(session_->language()),
                                                   {std::move(macrosRead), u"MacroLibraryFile.mlf.bad"}));
  }
  // The library holds Alpha alone.
  bool AlphaAlone() { return Library().Item(kAlpha).IsMacro() && Library().Item(kAlpha).name == u"Alpha" &&
                             !Library().Item({0, 1, 0, 0}).IsUsed(); }

  // Null until OpenManager; tests that open several managers close and reset it between openings.
  std::unique_ptr<M> manager_;
};


// ---- recording ----

struct KeyMessage {
  // The key code the hook reported.
  std::uint8_t code;
  // True for a key-up, false for a key-down.
  bool released;
  // Milliseconds on the hook's clock. Only the differences matter: 1000 then 1120 make a 120 ms
  // pause.
  std::uint32_t stamp;
};
// One row of the recording table: its name for the trace, whether the pause box should be ticked,
// the keys to send, and the words and event count expected.
struct RecordingCase {
  const char* name;
  bool pauses;
  std::vector<KeyMessage> keys;
  std::vector<MacroAction> expected;
  // The expected commandCount: presses and releases, not pauses.
  int events;
};

// A press is (code, 0, 0, 0) and a release (code, 0x80, 0, 0). A pause of 1120 − 1000 = 120 ms is
// (3, 0, 0, 0x78), and 9000 − 1000 = 8000 ms is held to 0x0FFF = 4095. Repeated presses of a held
// key collapse into one, and code 0x03 is dropped while 0x43 is kept.
TEST_F(MacroManagerTest, RecordingTurnsKeyMessagesIntoActions) {
  const RecordingCase cases[] = {
      {"A typed with pauses", true, {{0x41, false, 1000}, {0x41, true, 1120}},
       {Word(0x41, 0, 0, 0), Word(3, 0x00, 0x00, 0x78), Word(0x41, 0x80, 0, 0)}, 2},
      {"A typed without pauses", false, {{0x41, false, 1000}, {0x41, true, 1120}},
       {Word(0x41, 0, 0, 0), Word(0x41, 0x80, 0, 0)}, 2},
      {"a pause over 4095 ms", true, {{0x41, false, 1000}, {0x41, true, 9000}},
       {Word(0x41, 0, 0, 0), Word(3, 0x00, 0x0F, 0xFF), Word(0x41, 0x80, 0, 0)}, 2},
      {"a held key repeats its press", false,
       {{0x42, false, 1000}, {0x42, false, 1030}, {0x42, false, 1060}, {0x42, true, 1100}},
       {Word(0x42, 0, 0, 0), Word(0x42, 0x80, 0, 0)}, 2},
      {"codes 0 to 7 are no keys", false, {{0x03, false, 1000}, {0x43, false, 1010}}, {Word(0x43, 0, 0, 0)}, 1},
  };
  // The macro had actions before: recording starts it empty.
  const MacroItemLocation macro = AddMacro(u"M", {MakePress(0x30), MakePause(7), MakeRelease(0x30)});
  // The selection must be set before the manager opens, because the manager takes its current
  // macro from it.
  context_.selection = macro;
  OpenManager();
  ASSERT_EQ(manager_->CurrentMacro(), Library().Item(macro).macro.get());
  // Tracks the pause box across cases. The box is clicked only when a case wants the other state,
  // so the ticked, unticked, ticked, unticked, unticked order of the table costs three clicks.
  bool pausesTicked = false;
  for (const RecordingCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pauses != pausesTicked) {
      ClickControl(M::kPauseCheck);
      pausesTicked = c.pauses;
    }
    // Each case starts a new recording on the same macro, which held the previous case's words
    // (and three words at first); the count of 0 shows recording empties it.
    ClickControl(M::kRecordButton);
    ASSERT_TRUE(manager_->Recording());
    EXPECT_EQ(manager_->CurrentMacro()->actionCount, 0u);
    for (const KeyMessage& key : c.keys) SendKey(key.code, key.released, key.stamp);
    // The keys were posted, so the words arrive later; the wait ends once at least the expected
    // number is there.
    ASSERT_TRUE(WaitFor([&] { return manager_->CurrentMacro()->actionCount >= c.expected.size(); }));
    // A short extra spin lets any surplus word from the same keys arrive, so the comparison below
    // would see it.
    Spin(30);
    // Recording stops on this second click of the button.
    ClickControl(M::kRecordButton);
    ASSERT_FALSE(manager_->Recording());
    const MacroKey& recorded = *manager_->CurrentMacro();
    EXPECT_EQ(ActionsOf(recorded), c.expected);
    EXPECT_EQ(recorded.commandCount, c.events);
    // Stopping writes the library file with what was recorded.
    MacroLibrary saved;
    // ReadComplete fails on a partly read file, so a damaged or cut-short save would fail here
    // rather than compare fewer words.
    ASSERT_TRUE(ReadComplete(ReadLibraryFile(LibraryFile(), saved)));
    EXPECT_EQ(ActionsOf(*saved.Item(macro).macro), c.expected);
    // The fit note must stay hidden for a few words; it appears only for the long macro below.
    EXPECT_FALSE(manager_->GetControl(M::kMouseFitText)->shown) << "a short macro fits the mouse";
  }
}

// Only the record button and the insert combo stay usable while recording, so a tree click or an
// edit cannot change the macro being recorded.
TEST_F(MacroManagerTest, RecordingLocksEverythingButRecordAndInsert) {
  context_.selection = AddMacro(u"M");
  OpenManager();
  ClickControl(M::kRecordButton);
  ASSERT_TRUE(manager_->Recording());
  for (const unsigned id : {M::kTreeList, M::kNewMacroButton, M::kDeleteItemButton, M::kChangeActionButton,
                            M::kDeleteActionButton, M::kPauseCheck, M::kLoopOnceRadio, M::kActionList}) {
    EXPECT_TRUE(manager_->GetControl(id)->disabled) << id;
  }
  EXPECT_FALSE(manager_->GetControl(M::kRecordButton)->disabled);
  EXPECT_FALSE(manager_->GetControl(M::kInsertCombo)->disabled);
  // The count field is a Qt line edit, not one of the drawn controls, so it is checked through
  // isEnabled rather than the control's disabled flag.
  EXPECT_FALSE(manager_->CountField()->isEnabled());
  EXPECT_TRUE(manager_->Hook().Running());
  ClickControl(M::kRecordButton);
  EXPECT_FALSE(manager_->Hook().Running()) << "the hook stops with the recording";
  EXPECT_FALSE(manager_->GetControl(M::kTreeList)->disabled);
  EXPECT_TRUE(manager_->CountField()->isEnabled());
}

// Words alternate between a press for even k and a release for odd k, 10 ms apart, with the pause
// box unticked: 168 events make 168 words, with no pause among them.
TEST_F(MacroManagerTest, The169thEventStopsRecordingAndIsNotStored) {
  context_.selection = AddMacro(u"Long");
  OpenManager();
  ClickControl(M::kRecordButton);
  ASSERT_TRUE(manager_->Recording());
  for (int k = 0; k < 168; ++k) SendKey(0x41, k % 2 == 1, 1000 + 10 * k);
  ASSERT_TRUE(WaitFor([&] { return manager_->CurrentMacro()->commandCount == 168; }));
  // Exactly 168 events are still accepted.
  EXPECT_TRUE(manager_->Recording());
  QString message;
  int answered = 0;
  // The notice is modal, so its answer is armed before the 169th key is posted; otherwise nothing
  // would close it.
  AnswerAttention(&message, &answered);
  // A new key, 0x42, is the 169th event: it must end recording and raise entry 235 instead of
  // being stored.
  SendKey(0x42, false, 5000);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
  EXPECT_EQ(message, Entry(235));
  EXPECT_FALSE(manager_->Recording());
  EXPECT_FALSE(RecordChecked());
  EXPECT_FALSE(manager_->Hook().Running());
  const MacroKey& macro = *manager_->CurrentMacro();
  EXPECT_EQ(macro.actionCount, 168u);
  // The last stored word is the release from k = 167; the press of 0x42 never went in.
  EXPECT_EQ(macro.actions[167], Word(0x41, 0x80, 0, 0)) << "the 169th event is dropped";
  MacroLibrary saved;
  ASSERT_TRUE(ReadComplete(ReadLibraryFile(LibraryFile(), saved)));
  // The save made when recording stopped already holds the 168 words.
  EXPECT_EQ(saved.Item(context_.selection).macro->actionCount, 168u);
  // All 168 events stay, but the mouse plays only 125 of them: the window says so.
  const auto* fit = dynamic_cast<CStaticText*>(manager_->GetControl(M::kMouseFitText));
  ASSERT_NE(fit, nullptr);
  EXPECT_TRUE(fit->shown);
  EXPECT_TRUE(fit->displayText.contains(QStringLiteral("125")) && fit->displayText.contains(QStringLiteral("168")))
      << fit->displayText.toStdString();
  // An optional picture of the window, taken only when the environment names a folder for it.
  if (const QByteArray folder = qgetenv("PELRIN_SCREENSHOT_DIR"); !folder.isEmpty()) {
    manager_->grab().toImage().save(QString::fromUtf8(folder) + QStringLiteral("/macro-manager-long-1.0.png"));
  }
}

// Both cases refuse: nothing selected, and a folder selected. Each opens its own manager, because
// the selection is read when the manager opens.
TEST_F(MacroManagerTest, RecordingWithoutAMacroSaysSo) {
  const MacroItemLocation folder = pelrin::NewFolder(Library(), kNoLocation, u"F").selection;
  for (const MacroItemLocation selection : {kNoLocation, folder}) {
    context_.selection = selection;
    OpenManager();
    QString message;
    int answered = 0;
    AnswerAttention(&message, &answered);
    ClickControl(M::kRecordButton);
    ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
    // Entry 234 is the refusal; the record button must also end up unchecked.
    EXPECT_EQ(message, Entry(234));
    EXPECT_FALSE(manager_->Recording());
    EXPECT_FALSE(RecordChecked());
    // Closed and released so the next case opens a new manager with its own selection.
    manager_->Close();
    manager_.reset();
  }
}

// A factory that returns an empty choice leaves the manager with no system-wide hook: recording
// then hears only the window's own keys, and the note says so.
TEST_F(MacroManagerTest, WithoutASystemWideHookTheWindowSaysRecordingIsLimited) {
  context_.hookFactory = [] { return KeyboardHookChoice{}; };
  context_.selection = AddMacro(u"M");
  OpenManager();
  // The note is hidden before recording and appears only while recording is on.
  EXPECT_FALSE(manager_->GetControl(M::kHookLimitedText)->shown);
  ClickControl(M::kRecordButton);
  ASSERT_TRUE(manager_->Hook().LimitedToWindow());
  const auto* note = dynamic_cast<CStaticText*>(manager_->GetControl(M::kHookLimitedText));
  EXPECT_TRUE(note->shown);
  EXPECT_FALSE(note->displayText.isEmpty());
  ClickControl(M::kRecordButton);
  EXPECT_FALSE(note->shown);
}

// ---- play-back mode ----

TEST_F(MacroManagerTest, LoopRadiosSetTheModeAndTheCountFieldKeepsItsRange) {
  // A loopType of 1 is shown as the "once" radio; with no count to show, the count field is placed
  // past the right edge.
  const MacroItemLocation macro = AddMacro(u"M");
  Library().MutableItem(macro)->macro->loopType = 1;
  context_.selection = macro;
  OpenManager();
  MacroKey& key = *manager_->CurrentMacro();
  QLineEdit* count = manager_->CountField();
  ASSERT_NE(count, nullptr);
  EXPECT_TRUE(manager_->LoopRadios().IsSelected(M::kLoopOnceRadio));
  EXPECT_GE(count->x(), manager_->width()) << "without a count the field is out of view";

  // The counted radio sets loopType 2 and brings the field into view with 1 in it.
  ClickControl(M::kLoopCountedRadio);
  EXPECT_EQ(key.loopType, 2);
  EXPECT_LT(count->geometry().right(), manager_->width());
  EXPECT_EQ(count->text(), QStringLiteral("1"));
  const struct {
    const char* typed;
    int loopCount;
    const char* shown;
  } counts[] = {{"300", 255, "255"}, {"0", 1, "1"}, {"42", 42, "42"}};
  // keyClicks types one character at a time and the field is checked after each. "300" passes
  // through 3 and 30 before being held to 255; "0" is raised to the lowest count, 1.
  for (const auto& c : counts) {
    count->clear();
    QTest::keyClicks(count, QString::fromLatin1(c.typed));
    EXPECT_EQ(key.loopCount, c.loopCount) << c.typed;
    EXPECT_EQ(count->text(), QString::fromLatin1(c.shown)) << c.typed;
  }
  QString message;
  int said = 0;
  AnswerAttention(&message, &said);
  // A letter typed after "42" is refused with entry 175, raised as a notice that the armed answer
  // closes.
  QTest::keyClicks(count, QStringLiteral("x"));
  ASSERT_TRUE(WaitFor([&] { return said == 1; }));
  EXPECT_EQ(message, Entry(175));

  // The "other" radio sets loopType 4 but leaves loopCount at 42.
  ClickControl(M::kLoopOtherRadio);
  EXPECT_EQ(key.loopType, 4);
  EXPECT_TRUE(manager_->LoopRadios().IsSelected(M::kLoopOtherRadio));
  EXPECT_EQ(key.loopCount, 42) << "the count stays for when the mode comes back";

  // Without a macro no radio stays selected.
  context_.selection = kNoLocation;
  // A click on the empty part of the tree, with the selection cleared, leaves the manager with no
  // current macro.
  ClickTreeRow(-1, Qt::LeftButton);
  // With no macro the radio click changes nothing: `key` still refers to the former macro, whose
  // loopType stays 4.
  ClickControl(M::kLoopOnceRadio);
  EXPECT_FALSE(manager_->LoopRadios().IsSelected(M::kLoopOnceRadio));
  EXPECT_EQ(key.loopType, 4);
}

// ---- the insert menu ----

TEST_F(MacroManagerTest, InsertMenuAddsClicksAndKeyStrokesAfterThePopupHasGone) {
  // The macro starts with one press selected, so inserts go after it.
  context_.selection = AddMacro(u"M", {MakePress(0x41)});
  OpenManager();
  ClickControl(M::kInsertCombo);
  ASSERT_TRUE(WaitFor([&] { return manager_->Popup(M::kInsertPopupSlot) != nullptr; }));
  auto* menu = dynamic_cast<CComboActionInsertPopup*>(manager_->Popup(M::kInsertPopupSlot));
  ASSERT_NE(menu, nullptr);
  // Five entries, in this order: 20, 21, 22, 205, 206.
  ASSERT_EQ(menu->Items().size(), 5u);
  const std::vector<int> entries = {20, 21, 22, 205, 206};
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(menu->Items()[i].text, Entry(entries[i]));
  ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
  // The second item inserts a click. It is clicked through the real popup, and the insert lands
  // only once the popup has gone.
  const QPoint rightClick = menu->Items()[1].rect.ToQRect().center();
  QTest::mouseMove(menu, rightClick);
  QTest::mouseClick(menu, Qt::LeftButton, {}, rightClick);
  const MacroKey& macro = *manager_->CurrentMacro();
  // A click makes three words after the selected press: a press, a 50 ms pause (0x32) and a
  // release. The events go from 1 to 3, and the last inserted word is selected.
  ASSERT_TRUE(WaitFor([&] { return macro.actionCount == 4; }));
  EXPECT_EQ(ActionsOf(macro), (std::vector<MacroAction>{MakePress(0x41), Word(0xE1, 0, 0, 0), Word(3, 0, 0, 0x32),
                                                         Word(0xE1, 0x80, 0, 0)}));
  EXPECT_EQ(macro.commandCount, 3);
  EXPECT_EQ(manager_->SelectedAction(), 3);
  EXPECT_EQ(manager_->Popup(M::kInsertPopupSlot), nullptr);

  // A key stroke: the key dialog hears the next key; cancelling it leaves the macro as it was.
  for (const bool confirm : {false, true}) {
    // The key dialog runs modally inside RunInsertCommand, and the timer answers it from that
    // loop, so `answered` is already 1 when the call returns.
    int answered = 0;
    AnswerWhenOpen<CActionKeyModifyDlg>(
        [confirm](CActionKeyModifyDlg* dialog) {
          const KeyHookEvent key{0x5A, false, 10};
          // The dialog hears the key through the same message the hook posts to the manager.
          dialog->SendMessage(kKeyHookMessage, KeyEventWParam(key), KeyEventLParam(key));
          dialog->SendMessage(confirm ? CMacroSmallDlg::kOkId : CMacroSmallDlg::kCancelId, 0, kNotifyClicked);
        },
        &answered);
    manager_->RunInsertCommand(InsertCommand::kKeyStroke);
    ASSERT_EQ(answered, 1);
  }
  // Only the confirmed pass added anything: 0x5A pressed, the 50 ms pause and the release, taking
  // the events to 5 and the selection to index 6.
  EXPECT_EQ(ActionsOf(macro), (std::vector<MacroAction>{MakePress(0x41), Word(0xE1, 0, 0, 0), Word(3, 0, 0, 0x32),
                                                         Word(0xE1, 0x80, 0, 0), Word(0x5A, 0, 0, 0),
                                                         Word(3, 0, 0, 0x32), Word(0x5A, 0x80, 0, 0)}));
  EXPECT_EQ(macro.commandCount, 5);
  EXPECT_EQ(manager_->SelectedAction(), 6);

  // A pause goes in after the selection; right after a pause, that pause is changed instead.
  const auto answerPause = [](const char* typed, QString* shown, int* answered) {
    AnswerWhenOpen<CActionTimeModifyDlg>(
        [typed, shown](CActionTimeModifyDlg* dialog) {
          *shown = dialog->Edit()->text();
          dialog->Edit()->setText(QString::fromLatin1(typed));
          dialog->SendMessage(CMacroSmallDlg::kOkId, 0, kNotifyClicked);
        },
        answered);
  };
  QString shown;
  int paused = 0;
  answerPause("250", &shown, &paused);
  // The first pause goes in after the release selected at index 6. The dialog offers 100, and 250
  // ms is stored as (3, 0, 0, 0xFA).
  manager_->RunInsertCommand(InsertCommand::kPause);
  ASSERT_EQ(paused, 1);
  EXPECT_EQ(shown, QStringLiteral("100"));
  ASSERT_EQ(macro.actionCount, 8u);
  EXPECT_EQ(macro.actions[7], Word(3, 0x00, 0x00, 0xFA));
  EXPECT_EQ(manager_->SelectedAction(), 7);
  answerPause("300", &shown, &paused);
  // The selection is now on that pause, so this call edits it in place: the dialog offers 250, and
  // 300 ms becomes (3, 0, 0x01, 0x2C).
  manager_->RunInsertCommand(InsertCommand::kPause);
  ASSERT_EQ(paused, 2);
  EXPECT_EQ(shown, QStringLiteral("250"));
  EXPECT_EQ(macro.actionCount, 8u) << "no second pause";
  EXPECT_EQ(macro.actions[7], Word(3, 0x00, 0x01, 0x2C));
  // Pauses are not events, so the count stays at 5 through both.
  EXPECT_EQ(macro.commandCount, 5);
}

TEST_F(MacroManagerTest, InsertWithoutAMacroAndIntoAFullMacroIsRefused) {
  // 167 presses make a macro too full for a click's three words.
  std::vector<MacroAction> many;
  for (int k = 0; k < 167; ++k) many.push_back(MakePress(0x41));
  const MacroItemLocation full = AddMacro(u"Full", many);
  // No macro gives entry 236 and the full macro entry 237. Each case gets its own manager because
  // the selection is read on opening.
  for (const auto& [selection, entry] : {std::pair{kNoLocation, 236}, std::pair{full, 237}}) {
    context_.selection = selection;
    OpenManager();
    QString message;
    int answered = 0;
    AnswerAttention(&message, &answered);
    // The notice is modal inside this call, so the answer is counted by the time it returns.
    manager_->RunInsertCommand(InsertCommand::kLeftClick);
    ASSERT_EQ(answered, 1);
    EXPECT_EQ(message, Entry(entry));
    manager_->Close();
    manager_.reset();
  }
  // The refused insert left the full macro untouched.
  EXPECT_EQ(Library().Item(full).macro->actionCount, 167u);
}

// ---- changing and deleting actions, scrolling ----

TEST_F(MacroManagerTest, ActionsAreChangedAndDeletedInPlace) {
  // Starts with a press, a 100 ms pause, a release and a press of 0xE0, which is not a keyboard
  // key: three events.
  context_.selection = AddMacro(u"M", {MakePress(0x41), MakePause(100), MakeRelease(0x41), MakePress(0xE0)});
  OpenManager();
  const MacroKey& macro = *manager_->CurrentMacro();
  CImageShowList* list = manager_->Actions();
  ASSERT_NE(list, nullptr);
  // Rows are hit 20 pixels in from the left of the action list, at the middle of their height,
  // after a move from elsewhere as in ClickControl.
  const auto clickRow = [&](int row) {
    const int rowHeight = ListRowHeight(context_.ui);
    const QPoint at(list->rect.left + 20, list->rect.top + row * rowHeight + rowHeight / 2);
    QTest::mouseMove(manager_.get(), QPoint(1, 1));
    QTest::mouseMove(manager_.get(), at);
    QTest::mouseClick(manager_.get(), Qt::LeftButton, {}, at);
  };

  // A pause takes the typed milliseconds; a key takes the next key heard; a mouse action stays.
  int answered = 0;
  clickRow(1);
  ASSERT_EQ(manager_->SelectedAction(), 1);
  AnswerWhenOpen<CActionTimeModifyDlg>(
      [](CActionTimeModifyDlg* dialog) {
        EXPECT_EQ(dialog->Edit()->text(), QStringLiteral("100"));
        // 99999999 is far past the largest pause allowed.
        dialog->Edit()->setText(QStringLiteral("99999999"));
        dialog->SendMessage(CMacroSmallDlg::kOkId, 0, kNotifyClicked);
      },
      &answered);
  ClickControl(M::kChangeActionButton);
  ASSERT_EQ(answered, 1);
  // The pause word holds the value clamped to 15300000.
  EXPECT_EQ(macro.actions[1], MakePause(15300000)) << "a typed pause is held to 15300000 ms";
  clickRow(0);
  AnswerWhenOpen<CActionKeyModifyDlg>(
      [](CActionKeyModifyDlg* dialog) {
        // The key dialog replaces the selected press with the first key it hears, 0x42.
        const KeyHookEvent key{0x42, false, 5};
        dialog->SendMessage(kKeyHookMessage, KeyEventWParam(key), KeyEventLParam(key));
        dialog->SendMessage(CMacroSmallDlg::kOkId, 0, kNotifyClicked);
      },
      &answered);
  ClickControl(M::kChangeActionButton);
  ASSERT_EQ(answered, 2);
  EXPECT_EQ(macro.actions[0], Word(0x42, 0, 0, 0));
  clickRow(3);
  ClickControl(M::kChangeActionButton);
  // Time for a dialog to appear if one were going to; the counter must not move.
  Spin(100);
  EXPECT_EQ(answered, 2) << "no dialog for a mouse action";
  EXPECT_EQ(macro.actions[3], Word(0xE0, 0, 0, 0));

  // Deleting the last row selects the one above; an event lowers the count of events.
  ClickControl(M::kDeleteActionButton);
  EXPECT_EQ(macro.actionCount, 3u);
  // Removing the 0xE0 press lowers the events from 3 to 2, and the selection moves up to row 2.
  EXPECT_EQ(macro.commandCount, 2);
  EXPECT_EQ(manager_->SelectedAction(), 2);
  clickRow(1);
  // Row 1 holds the clamped pause. Removing it leaves the event count alone.
  ClickControl(M::kDeleteActionButton);
  EXPECT_EQ(ActionsOf(macro), (std::vector<MacroAction>{Word(0x42, 0, 0, 0), Word(0x41, 0x80, 0, 0)}));
  EXPECT_EQ(macro.commandCount, 2) << "a pause is no event";
  EXPECT_EQ(manager_->SelectedAction(), 1);
}

TEST_F(MacroManagerTest, TheWheelAndTheScrollBarMoveTheListUnderThem) {
  // Thirty top-level macros, more than the tree shows at once, so it can scroll.
  for (int k = 0; k < 30; ++k) AddMacro(u"Macro " + FromUtf8(std::to_string(k)));
  OpenManager();
  CEditShowList* tree = manager_->Tree();
  ASSERT_NE(tree, nullptr);
  const int visible = VisibleListRows(context_.ui, tree->rect.Height());
  ASSERT_LT(visible, 30);
  // The wheel event is sent straight to the manager at a point in its coordinates; the manager
  // picks the list under that point.
  const auto wheel = [&](const QPoint& at, int delta) {
    QWheelEvent event(at, manager_->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(manager_.get(), &event);
  };
  const QPoint overTree = tree->rect.ToQRect().center();
  // Each 120-unit notch moves one row, and a negative delta scrolls down: −240 moves the top row
  // from 0 to 2.
  wheel(overTree, -2 * 120);
  EXPECT_EQ(tree->topRow, 2) << "toward the user scrolls down, a row a notch";
  wheel(overTree, 120);
  EXPECT_EQ(tree->topRow, 1);
  wheel(manager_->Actions()->rect.ToQRect().center(), -120);
  EXPECT_EQ(tree->topRow, 1) << "the wheel moves the list under the pointer only";
  // A huge upward scroll is clamped at row 0.
  wheel(overTree, 100 * 120);
  EXPECT_EQ(tree->topRow, 0);

  auto* bar = dynamic_cast<CVScrollBar*>(manager_->GetControl(M::kTreeScrollBar));
  ASSERT_NE(bar, nullptr);
  const auto clickBar = [&](int y) {
    const QPoint at(bar->rect.left + bar->rect.Width() / 2, y);
    QTest::mouseMove(manager_.get(), QPoint(1, 1));
    QTest::mouseMove(manager_.get(), at);
    QTest::mouseClick(manager_.get(), Qt::LeftButton, {}, at);
  };
  // Three pixels below the track is the down arrow: one row.
  clickBar(bar->TrackBottom() + 3);
  EXPECT_EQ(tree->topRow, 1) << "the down arrow";
  // Two pixels above the track's bottom is track below the thumb: a page of visible − 1 rows, from
  // 1 to visible.
  clickBar(bar->TrackBottom() - 2);
  EXPECT_EQ(tree->topRow, 1 + visible - 1) << "the track below the thumb: a page less a row";
  // Two more page clicks would overshoot, and are clamped at 30 − visible, the top row of the last
  // page.
  clickBar(bar->TrackBottom() - 2);
  clickBar(bar->TrackBottom() - 2);
  EXPECT_EQ(tree->topRow, 30 - visible) << "not past the last page";
  EXPECT_EQ(bar->GetScrollPos(), tree->topRow);
  // Above the track is the up arrow, one row back from the last page.
  clickBar(bar->TrackTop() - 3);
  EXPECT_EQ(tree->topRow, 29 - visible) << "the up arrow";
}

// ---- the tree's context menu ----

TEST_F(MacroManagerTest, ContextMenuOffersWhatTheRightClickHit) {
  // The folder is row 0 and the macro row 1.
  ASSERT_TRUE(pelrin::NewFolder(Library(), kNoLocation, u"F").Succeeded());
  AddMacro(u"A");
  OpenManager();
  // Empty space offers 0, 1, 3, 6 and 7. A folder adds 4 and 5, and only a macro also offers 2.
  EXPECT_EQ(OfferedCommands(-1), (std::vector<int>{0, 1, 3, 6, 7}));
  EXPECT_EQ(OfferedCommands(0), (std::vector<int>{0, 1, 3, 4, 5, 6, 7})) << "a folder";
  EXPECT_EQ(OfferedCommands(1), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << "a macro";
  EXPECT_EQ(context_.selection, (MacroItemLocation{0, 1, 0, 0})) << "the right-click selects the row";
}

// With nothing selected, a new macro goes to the top level at {0, 0, 0, 0} and becomes the current
// macro.
TEST_F(MacroManagerTest, ContextMenuCreatesRenamesAndDeletesItems) {
  OpenManager();
  int answered = 0;
  AnswerName<CMacroKeyOrFolderNameDlg>(QStringLiteral("Alpha"), &answered);
  ChooseTreeCommand(-1, TreeCommand::kNewMacro);
  ASSERT_TRUE(WaitFor([&] { return answered == 1; }));
  ASSERT_TRUE(WaitFor([&] { return Library().Item({0, 0, 0, 0}).IsMacro(); }));
  EXPECT_EQ(Library().Item({0, 0, 0, 0}).name, u"Alpha");
  EXPECT_EQ(context_.selection, (MacroItemLocation{0, 0, 0, 0}));
  EXPECT_EQ(manager_->CurrentMacro(), Library().Item({0, 0, 0, 0}).macro.get());

  // A new folder with a macro selected goes to the top level.
  AnswerName<CMacroKeyOrFolderNameDlg>(QStringLiteral("Folder"), &answered);
  ChooseTreeCommand(0, TreeCommand::kNewFolder);
  ASSERT_TRUE(WaitFor([&] { return Library().Item({0, 1, 0, 0}).IsFolder(); }));
  EXPECT_EQ(Library().Item({0, 1, 0, 0}).name, u"Folder");

  // The same name again among the same siblings is refused with entry 241.
  QString message;
  int said = 0;
  // Both answers are armed: the name dialog comes first, then the refusal notice it triggers.
  AnswerName<CMacroKeyOrFolderNameDlg>(QStringLiteral("Alpha"), &answered);
  AnswerAttention(&message, &said);
  ChooseTreeCommand(0, TreeCommand::kNewMacro);
  ASSERT_TRUE(WaitFor([&] { return said == 1; }));
  EXPECT_EQ(message, Entry(241));
  // No third item was made.
  EXPECT_FALSE(Library().Item({0, 2, 0, 0}).IsUsed());

  QString shown;
  AnswerName<CMacroKeyRenameDlg>(QStringLiteral("Beta"), &answered, &shown);
  ChooseTreeCommand(0, TreeCommand::kRename);
  ASSERT_TRUE(WaitFor([&] { return Library().Item({0, 0, 0, 0}).name == u"Beta"; }));
  EXPECT_EQ(shown, QStringLiteral("Alpha")) << "the rename dialog opens with the old name";

  // Bound to a button of the current profile, the macro is kept; the folder goes.
  KeyAssignment& button = session_->model().CurrentRecord().keyAssignments[2];
  button.value = {0x90, 0x00, 0x00};
  button.macroIndex = Library().Item({0, 0, 0, 0}).macro->index;
  // Row 0 is the bound macro: the delete is confirmed, then refused with a notice. Row 1 is the
  // folder, which goes after the confirmation.
  for (const int row : {0, 1}) {
    int confirmed = 0;
    QString question;
    AnswerWhenOpen<CMacroQuestionDlg>(
        [&question](CMacroQuestionDlg* dialog) {
          question = dialog->Question();
          dialog->SendMessage(CMacroSmallDlg::kOkId, 0, kNotifyClicked);
        },
        &confirmed);
    if (row == 0) AnswerAttention(&message, &said);
    ChooseTreeCommand(row, TreeCommand::kDelete);
    ASSERT_TRUE(WaitFor([&] { return confirmed == 1; }));
    EXPECT_EQ(question, Entry(232));
    if (row == 0) {
      // `said` was already 1 from the refusal above, so this notice makes it 2.
      ASSERT_TRUE(WaitFor([&] { return said == 2; }));
      EXPECT_EQ(message, Entry(257));
    }
  }
  // The folder is gone and the bound macro kept under its new name; the selection is cleared after
  // the deletes.
  ASSERT_TRUE(WaitFor([&] { return !Library().Item({0, 1, 0, 0}).IsUsed(); }));
  EXPECT_EQ(Library().Item({0, 0, 0, 0}).name, u"Beta");
  EXPECT_EQ(context_.selection, kNoLocation);
}

// ---- macro files ----

TEST_F(MacroManagerTest, MacroFilesRoundTripThroughTheWindowsHandlers) {
  // A is the first item inside F, with loop mode 4 and a count of 9; G is an empty top-level
  // folder made for the import below.
  const MacroItemLocation folder = pelrin::NewFolder(Library(), kNoLocation, u"F").selection;
  const MacroItemLocation a = AddMacro(u"A", {MakePress(0x41), MakePause(120), MakeRelease(0x41)}, folder);
  Library().MutableItem(a)->macro->loopType = 4;
  Library().MutableItem(a)->macro->loopCount = 9;
  const MacroItemLocation empty = pelrin::NewFolder(Library(), kNoLocation, u"G").selection;
  context_.selection = a;
  OpenManager();
  QTemporaryDir files;
  const QString mkf = files.filePath(QStringLiteral("a.mkf"));
  const QString mbf = files.filePath(QStringLiteral("all.mbf"));
  std::vector<MacroFileRequest> asked;
  QString answer;
  // The window's file dialog is replaced by one that records each request and returns `answer`; an
  // empty answer stands for a cancelled dialog.
  manager_->chooseFile = [&](const MacroFileRequest& request) {
    asked.push_back(request);
    return answer;
  };

  // Cancelling the dialog does nothing.
  answer.clear();
  manager_->RunTreeCommand(TreeCommand::kExportMacro);
  manager_->RunTreeCommand(TreeCommand::kImportMacro);
  // Both requests were made, but neither wrote a file or added an item.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_FALSE(QFile::exists(mkf));
  EXPECT_FALSE(Library().Item({0, 2, 0, 0}).IsUsed());

  answer = mkf;
  manager_->RunTreeCommand(TreeCommand::kExportMacro);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_TRUE(asked[2].save);
  EXPECT_EQ(asked[2].title, Entry(253));
  EXPECT_EQ(asked[2].filter, QStringLiteral("mkf file(*.mkf)"));
  EXPECT_EQ(asked[2].defaultSuffix, QStringLiteral("mkf"));
  EXPECT_EQ(asked[2].initialName, QStringLiteral("A.mkf"));
  const std::string exported = ReadBytes(files.filePath(QStringLiteral("a.mkf")).toStdString());
  ASSERT_FALSE(exported.empty());
  const std::u16string text = DecodeUtf16Le(exported);
  // A sits at stage 1, first in F, which is first at the top level, hence the zeros.
  EXPECT_NE(text.find(u"\nSelect Locaton:stage=1;stage0Index=0;stage1Index=0;stage2Index=0;\n"), std::u16string::npos)
      << "line 3 records the exported macro";

  // Imported with nothing selected: a new top-level macro with the same actions and loop and a new index.
  context_.selection = kNoLocation;
  // Nothing is selected, so the copy lands at the top level after F and G, at {0, 2, 0, 0}. It
  // gets a new index, and it becomes the selection.
  manager_->RunTreeCommand(TreeCommand::kImportMacro);
  EXPECT_FALSE(asked.back().save);
  EXPECT_EQ(asked.back().title, Entry(254));
  EXPECT_EQ(asked.back().initialName, QStringLiteral(".mkf"));
  const MacroItem& imported = Library().Item({0, 2, 0, 0});
  ASSERT_TRUE(imported.IsMacro());
  EXPECT_EQ(imported.name, u"A");
  const MacroKey& original = *Library().Item(a).macro;
  EXPECT_EQ(ActionsOf(*imported.macro), ActionsOf(original));
  EXPECT_EQ(imported.macro->loopType, 4);
  EXPECT_EQ(imported.macro->loopCount, 9);
  EXPECT_NE(imported.macro->index, original.index);
  EXPECT_EQ(context_.selection, (MacroItemLocation{0, 2, 0, 0}));
  // Exported again, the imported macro's file carries the same action words, byte for byte.
  answer = files.filePath(QStringLiteral("again.mkf"));
  manager_->RunTreeCommand(TreeCommand::kExportMacro);
  const std::u16string again = DecodeUtf16Le(ReadBytes(answer.toStdString()));
  // Takes "AllAction=" (10 characters) and the 2688 characters after it. A file without the key
  // gives an empty string.
  const auto actionsLine = [](const std::u16string& file, std::size_t from) {
    const std::size_t at = file.find(u"AllAction=", from);
    return at == std::u16string::npos ? std::u16string() : file.substr(at, 10 + 2688);
  };
  // In the first file the macro is the only one; in the second the copy comes after the original.
  EXPECT_EQ(actionsLine(text, 0), actionsLine(again, again.rfind(u"++++++++MacroItemName=A")));

  // The same file at the same place again: entry 241, nothing created.
  context_.selection = kNoLocation;
  QString message;
  int said = 0;
  answer = mkf;
  AnswerAttention(&message, &said);
  // A already exists at the top level, so the same file again is refused with entry 241.
  manager_->RunTreeCommand(TreeCommand::kImportMacro);
  ASSERT_EQ(said, 1);
  EXPECT_EQ(message, Entry(241));
  EXPECT_FALSE(Library().Item({0, 3, 0, 0}).IsUsed());

  // Export all with nothing selected offers AllMacroKey.mbf and records stage -1; imported into the empty
  // folder G, the top-level items arrive there, F with its macro.
  manager_->RunTreeCommand(TreeCommand::kRename);  // nothing selected: nothing to rename, nothing asked
  answer = mbf;
  manager_->RunTreeCommand(TreeCommand::kExportAll);
  EXPECT_EQ(asked.back().initialName, QStringLiteral("AllMacroKey.mbf"));
  EXPECT_EQ(asked.back().title, Entry(255));
  EXPECT_EQ(asked.back().filter, QStringLiteral("mbf file(*.mbf)"));
  // The stage −1 line shows the export was taken with nothing selected.
  EXPECT_NE(DecodeUtf16Le(ReadBytes(mbf.toStdString())).find(u"\nSelect Locaton:stage=-1;"), std::u16string::npos);
  context_.selection = empty;
  // G is selected, so every top-level item arrives one level deeper: F at stage 1 inside G, and
  // F's macro A at stage 2.
  manager_->RunTreeCommand(TreeCommand::kImportAll);
  EXPECT_EQ(asked.back().title, Entry(256));
  EXPECT_EQ(asked.back().initialName, QStringLiteral(".mbf"));
  const MacroItem& copiedFolder = Library().Item({1, empty.stage0Index, 0, 0});
  EXPECT_EQ(copiedFolder.name, u"F");
  EXPECT_TRUE(copiedFolder.IsFolder());
  const MacroItem& copiedMacro = Library().Item({2, empty.stage0Index, 0, 0});
  ASSERT_TRUE(copiedMacro.IsMacro());
  EXPECT_EQ(copiedMacro.name, u"A");
  EXPECT_EQ(ActionsOf(*copiedMacro.macro), ActionsOf(original));
  EXPECT_TRUE(Library().Item(empty).isOpen) << "the destination folder is opened";
}

// Two macros, one inside a folder and one at the top level, so the file covers both nesting
// levels.
TEST_F(MacroManagerTest, AllMacrosExportedAndImportedIntoAnotherInstallationAreByteExact) {
  const MacroItemLocation folder = pelrin::NewFolder(Library(), kNoLocation, u"F").selection;
  AddMacro(u"A", {MakePress(0x41), MakePause(120), MakeRelease(0x41)}, folder);
  AddMacro(u"B", {MakePress(0x42), MakeRelease(0x42)});
  context_.selection = kNoLocation;
  OpenManager();
  QTemporaryDir files;
  QString answer = files.filePath(QStringLiteral("all.mbf"));
  manager_->chooseFile = [&](const MacroFileRequest&) { return answer; };
  manager_->RunTreeCommand(TreeCommand::kExportAll);
  const std::string exported = ReadBytes(answer.toStdString());
  ASSERT_FALSE(exported.empty());

  // Another installation: an empty library whose numbering starts where a new one does.
  Library().Clear();
  Library().SetNextMacroIndex(0);
  context_.selection = kNoLocation;
  manager_->RunTreeCommand(TreeCommand::kImportAll);
  context_.selection = kNoLocation;
  answer = files.filePath(QStringLiteral("again.mbf"));
  manager_->RunTreeCommand(TreeCommand::kExportAll);
  EXPECT_EQ(ReadBytes(answer.toStdString()), exported);
}

// ---- closing, and the main window's button ----

TEST_F(MacroManagerTest, ClosingSavesTheLibraryWithNoSelection) {
  // Closing must both save and clear the selection, which the stage −1 line in the file shows.
  context_.selection = AddMacro(u"Kept", {MakePress(0x41)});
  OpenManager();
  ClickControl(M::kCloseButton);
  ASSERT_TRUE(WaitFor([&] { return !manager_->isVisible(); }));
  EXPECT_EQ(context_.selection, kNoLocation);
  const std::u16string file = DecodeUtf16Le(ReadBytes(LibraryFile()));
  // rfind(…, 0) can match only at position 0, so this checks that the file starts with the header.
  EXPECT_EQ(file.rfind(u"[MacroLibrary]\nMacroKeyIndex=", 0), 0u);
  EXPECT_NE(file.find(u"\nSelect Locaton:stage=-1;stage0Index=0;stage1Index=0;stage2Index=0;\n"), std::u16string::npos);
  EXPECT_NE(file.find(u"++++++++MacroItemName=Kept\n"), std::u16string::npos);
}

TEST_F(MacroManagerTest, ALibraryThatCannotBeWrittenIsReported) {
  AddMacro(u"Kept");
  // A folder where the file should be: no save can replace it.
  const std::filesystem::path blocked = session_->folders().config / "blocked.mlf";
  std::filesystem::create_directory(blocked);
  OpenManager(blocked);
  QString message;
  int said = 0;
  AnswerAttention(&message, &said);
  ClickControl(M::kCloseButton);
  ASSERT_TRUE(WaitFor([&] { return said == 1; }));
  // The notice names the path that could not be written.
  EXPECT_TRUE(message.contains(QString::fromStdString(blocked.string()))) << message.toStdString();
  ASSERT_TRUE(manager_->SaveFailure().has_value());
  // The manager still closes after the failure, and the failure stays readable from it.
  EXPECT_FALSE(manager_->isVisible());
  EXPECT_TRUE(Library().Item({0, 0, 0, 0}).IsMacro()) << "the library in memory is kept";
}

TEST_F(MacroManagerTest, ADamagedLibraryIsReplacedOnlyWhenTheUserSaysSo) {
  // Each case starts from the same bytes: the damaged file is rewritten, any .bad copy removed,
  // and the library loaded again.
  const std::string damaged = DamagedLibrary();
  const std::filesystem::path file = LibraryFile();
  const std::filesystem::path bad = file.string() + ".bad";
  struct Case {
    const char* what;
    bool edit;      // record into Alpha before closing
    bool answerOk;  // the answer to the question, when one comes
    bool asked;
    bool replaced;
  };
  const Case cases[] = {
      {"closed without an edit", false, true, false, false},
      {"edited, the question cancelled", true, false, true, false},
      {"edited, the question answered OK", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(file, std::ios::binary) << damaged; }
    std::filesystem::remove(bad);
    // The load reads Alpha and then stops, so ReadComplete is false while Alpha is in memory.
    ASSERT_FALSE(ReadComplete(ReadLibraryFile(file, Library())));
    ASSERT_TRUE(AlphaAlone());
    context_.selection = kAlpha;
    // The manager is told the library is damaged, which keeps it from writing over the file
    // without asking.
    OpenManager(std::nullopt, true);
    if (c.edit) {
      ClickControl(M::kRecordButton);
      ASSERT_TRUE(manager_->Recording());
      SendKey(0x5A, false, 1000);
      SendKey(0x5A, true, 1100);
      ASSERT_TRUE(WaitFor([&] { return Library().Item(kAlpha).macro->actionCount == 2; }));
      ClickControl(M::kRecordButton);
      ASSERT_FALSE(manager_->Recording());
      // Stopping a recording would normally save; here the damaged bytes must be left as they are.
      EXPECT_EQ(ReadBytes(file), damaged) << "a recording that stops writes nothing over the damaged file";
    }
    QString question;
    int asked = 0;
    // The question's timer belongs to the manager. In the case without a question it keeps polling
    // until the manager is released at the end of the case.
    AnswerQuestion(manager_.get(), c.answerOk, &question, &asked);
    manager_->Close();
    ASSERT_TRUE(WaitFor([&] { return !manager_->isVisible(); }));
    // Only an edit leads to the question; closing without one neither asks nor writes.
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(question, DamagedQuestion(u"1"));
    }
    // Only an OK replaces the file and clears the damaged flag. A cancelled question keeps the
    // edit in memory only.
    EXPECT_EQ(manager_->LibraryDamaged(), !c.replaced);
    EXPECT_EQ(manager_->EditsKeptInMemory(), c.edit && !c.replaced);
    if (c.edit) {
      EXPECT_EQ(ActionsOf(*Library().Item(kAlpha).macro), (std::vector<MacroAction>{MakePress(0x5A), MakeRelease(0x5A)}))
          << "the edit stays in memory";
    }
    if (c.replaced) {
      EXPECT_EQ(ReadBytes(bad), damaged) << "the damaged file is kept as .bad";
      MacroLibrary saved;
      ASSERT_TRUE(ReadComplete(ReadLibraryFile(file, saved)));
      // The new file holds only what was loaded, Alpha, with no Bravo or Charlie.
      EXPECT_FALSE(saved.Item({0, 1, 0, 0}).IsUsed());
      EXPECT_EQ(ActionsOf(*saved.Item(kAlpha).macro), ActionsOf(*Library().Item(kAlpha).macro));
    } else {
      EXPECT_EQ(ReadBytes(file), damaged) << "the file is left as it was";
      EXPECT_FALSE(std::filesystem::exists(bad));
    }
    manager_.reset();
  }
}

TEST_F(MacroManagerTest, TheMacroManagerButtonNeverWritesADamagedLibraryUnasked) {
  const std::string damaged = DamagedLibrary();
  const std::filesystem::path file = LibraryFile();
  { std::ofstream(file, std::ios::binary) << damaged; }
  // The program starts again over the damaged library: it loads Alpha and knows the file is damaged.
  Close();
  Open("wired");
  ASSERT_TRUE(session_->libraryDamaged());
  ASSERT_TRUE(AlphaAlone());
  QString question;
  int asked = 0;
  const auto openAndClose = [&](bool edit) {
    int answered = 0;
    // Clicking the main window's button runs the manager modally, so this answer acts inside that
    // run and has finished when Click returns.
    AnswerWhenOpen<M>(
        [&, edit](M* manager) {
          if (edit) {
            context_.selection = kAlpha;
            // A click inserted into Alpha is the edit; the question answer is armed before the
            // close that asks it.
            manager->RunInsertCommand(InsertCommand::kRightClick);
            AnswerQuestion(manager, true, &question, &asked);
          }
          manager->SendMessage(M::kCloseButton, 0, kNotifyClicked);
        },
        &answered);
    QTest::mouseMove(window_.get(), QPoint(1, 1));
    QTest::mouseMove(window_.get(), window_->CentreOf(kMacroManagerButton));
    Click(kMacroManagerButton);
    return answered;
  };

  // Opening and closing without an edit leaves the file, the missing .bad copy and the damaged
  // flag as they were.
  ASSERT_EQ(openAndClose(false), 1);
  EXPECT_EQ(ReadBytes(file), damaged);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".bad"));
  EXPECT_TRUE(session_->libraryDamaged());

  // An edit saved with the user's word: the damaged file is kept, and the library is whole from then on.
  ASSERT_EQ(openAndClose(true), 1);
  EXPECT_EQ(asked, 1);
  // Written by the window's save on its worker.
  ASSERT_TRUE(WaitFor([&] { return !session_->libraryDamaged(); }, 8000));
  EXPECT_FALSE(window_->LibrarySavePending());
  EXPECT_EQ(ReadBytes(file.string() + ".bad"), damaged);
  MacroLibrary saved;
  ASSERT_TRUE(ReadComplete(ReadLibraryFile(file, saved)));
  ASSERT_TRUE(saved.Item(kAlpha).IsMacro());
  // The click added three words, so Alpha was read with three and is saved with six.
  EXPECT_EQ(saved.Item(kAlpha).macro->actionCount, 6u);
}

// The button-change handling of the window, the simulated mouse's DPI button and the pass after closing
// all run for real here.
TEST_F(MacroManagerTest, ClosingTheManagerSendsTheEditedBoundMacroWhateverTheMouseReportedMeanwhile) {
  // The macro presses and releases 0xE0 with a 50 ms pause, and button 3 plays it. The button
  // keeps its own copy, which must follow the library after the edit.
  const MacroItemLocation macro = AddMacro(u"M", {MakePress(0xE0), MakePause(50), MakeRelease(0xE0)});
  ProfileRecord& profile = session_->model().CurrentRecord();
  KeyAssignment& button = profile.keyAssignments[3];
  button.value = {0x90, 0x00, 0x00};
  button.macroIndex = Library().Item(macro).macro->index;
  CopyMacroKey(button.macro, *Library().Item(macro).macro);
  // Settled means at least one pass has run since the counter was reset, no sync is pending and
  // the channel is idle.
  const auto settled = [&] {
    device::LinkSession& link = session_->session();
    return passes_ >= 1 && !link.syncPending() && link.channel().Idle();
  };
  // The mouse plays the one-click macro as number 1: a button-1 press with its 50 ms pause, and the release.
  driver_->SyncNow(kKeysChanged);
  ASSERT_TRUE(WaitFor(settled));
  const std::vector<std::uint8_t> oneClick{0x10, 0x32, 0x01, 0x90, 0x00, 0x01};
  const auto mouseMacro = [&] {
    return session_->simulated()->WithMouse([](const auto& mouse) {
      const auto found = mouse.state().macros.find(1);
      return found == mouse.state().macros.end() ? std::vector<std::uint8_t>{} : found->second;
    });
  };
  ASSERT_EQ(mouseMacro(), oneClick);
  // Frames and passes are reset, so the checks below see only what the window sends after this
  // point.
  frames_.clear();
  passes_ = 0;

  // In the manager: a right click added, the mouse's DPI button pressed, a middle click added.
  const std::uint8_t stageBefore = profile.CurrentDPILevelValue;
  bool mouseChangeArrived = false;
  int answered = 0;
  AnswerWhenOpen<M>(
      [&](M* manager) {
        context_.selection = macro;
        manager->RunInsertCommand(InsertCommand::kRightClick);
        // The DPI button is pressed on the simulated mouse while the manager is open. The wait
        // confirms the mouse's change reached the profile before the second click is added.
        ASSERT_TRUE(session_->simulated()->PressDpiButton());
        mouseChangeArrived = WaitFor([&] { return profile.CurrentDPILevelValue != stageBefore; });
        manager->RunInsertCommand(InsertCommand::kMiddleClick);
        manager->SendMessage(M::kCloseButton, 0, kNotifyClicked);
      },
      &answered);
  QTest::mouseMove(window_.get(), QPoint(1, 1));
  QTest::mouseMove(window_.get(), window_->CentreOf(kMacroManagerButton));
  Click(kMacroManagerButton);
  ASSERT_EQ(answered, 1);
  ASSERT_TRUE(mouseChangeArrived) << "the mouse's DPI change reached the window while the manager was open";
  ASSERT_TRUE(WaitFor(settled));

  // The WriteMacro packets for number 1 after closing carry all three clicks (buttons 1, 2, 3).
  std::vector<std::uint8_t> sent;
  // Packets for every macro are written; only those whose first payload byte is 1 belong to number
  // 1.
  for (const ReceivedFrame& frame : FramesOf(Command::kWriteMacro)) {
    if (frame.report[kPayloadOffset] != 1) continue;
    // A packet whose high nibble is 0 starts the bytes over, so only the last full write of number
    // 1 is kept.
    if ((frame.report[kPacketByte] >> 4) == 0) sent.clear();
    // The length counts the macro-number byte, so the bytes after it run to length − 1: a length
    // of 7 yields 6.
    for (std::size_t i = 1; i < frame.report[kLengthByte]; ++i) sent.push_back(frame.report[kPayloadOffset + i]);
  }
  // Three clicks of six bytes each. The third byte of each is 0x01, 0x02 or 0x04 for buttons 1, 2
  // and 3.
  EXPECT_EQ(sent, (std::vector<std::uint8_t>{0x10, 0x32, 0x01, 0x90, 0x00, 0x01, 0x10, 0x32, 0x02, 0x90, 0x00, 0x02,
                                             0x10, 0x32, 0x04, 0x90, 0x00, 0x04}));
  const MacroKey& edited = *Library().Item(macro).macro;
  // Three clicks of three words each make 9.
  EXPECT_EQ(edited.actionCount, 9u);
  EXPECT_EQ(ActionsOf(button.macro), ActionsOf(edited)) << "the button's copy is the library's macro";
  EXPECT_EQ(button.macro.commandCount, edited.commandCount);
}

TEST_F(MacroManagerTest, TheMacroManagerButtonRefreshesBoundMacrosInOnePass) {
  // The same open-and-close runs twice: once with button 3 playing the macro, and once with it set
  // to a plain value and an empty copy.
  for (const bool bound : {true, false}) {
    SCOPED_TRACE(bound ? "a button plays the macro" : "no button plays a macro");
    context_.selection = kNoLocation;
    Library().Clear();
    const MacroItemLocation macro = AddMacro(u"M", {MakePress(0x41), MakeRelease(0x41)});
    KeyAssignment& button = session_->model().CurrentRecord().keyAssignments[3];
    if (bound) {
      button.value = {0x90, 0x00, 0x00};
      button.macroIndex = Library().Item(macro).macro->index;
      CopyMacroKey(button.macro, *Library().Item(macro).macro);
    } else {
      button.value = {0x10, 0x10, 0x00};
      button.macro.actionCount = 0;
    }
    passes_ = 0;
    int answered = 0;
    bool inTable = false;
    AnswerWhenOpen<M>(
        [&](M* manager) {
          // The check runs inside the modal run, while the manager is still listed among the
          // window's open dialogs.
          const auto& places = window_->Dialogs().Places();
          inTable = std::find(places.begin(), places.end(), manager) != places.end();
          context_.selection = macro;
          manager->RunInsertCommand(InsertCommand::kMiddleClick);
          manager->SendMessage(M::kCloseButton, 0, kNotifyClicked);
        },
        &answered);
    QTest::mouseMove(window_.get(), QPoint(1, 1));
    QTest::mouseMove(window_.get(), window_->CentreOf(kMacroManagerButton));
    Click(kMacroManagerButton);
    ASSERT_EQ(answered, 1);
    EXPECT_TRUE(inTable) << "the manager is in the table of open dialogs while it runs";
    // The library was read back from the file the manager wrote.
    ASSERT_TRUE(Library().Item(macro).IsMacro());
    const std::vector<MacroAction> edited = ActionsOf(*Library().Item(macro).macro);
    // Two words plus a middle click's three make five.
    ASSERT_EQ(edited.size(), 5u);
    // Time for any pass to run. One pass follows when a button plays the macro, and none when no
    // button does.
    Spin(300);
    if (bound) {
      EXPECT_EQ(passes_, 1);
      EXPECT_EQ(ActionsOf(session_->model().CurrentRecord().keyAssignments[3].macro), edited)
          << "the button's copy follows the library";
    } else {
      EXPECT_EQ(passes_, 0);
    }
  }
}

}  // namespace
}  // namespace pelrin::test
