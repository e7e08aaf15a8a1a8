// A window of the toolkit's own, made up here and nowhere else: a button, a check box and a combo whose
// menu tells the window when it loses activation. It is built from its rows, shown on an X server and
// driven through the event loop with nothing but the toolkit linked.
#include <QPointer>

#include "tests/ui/ui_test_support.h"
#include "ui/buttons.h"
#include "ui/control_table.h"
#include "ui/popup.h"

namespace pelrin::test {
namespace {

// A note-taking window: "Done" ends it, "Loud" is a check box and the pitch combo picks from a menu.
class CNoteDlg : public CDlgBase {
 public:
  static constexpr unsigned kDoneButton = 1;
  static constexpr unsigned kLoudCheck = 2;
  static constexpr unsigned kPitchCombo = 3;
  static constexpr unsigned kPitchClicked = 1200;
  static constexpr unsigned kPitchChosen = 1201;
  static constexpr unsigned kPitchMenuLeft = 1202;
  static constexpr int kPitchMenuKind = 5;
  static constexpr int kMenuSlot = 42;  // any number is a slot

  explicit CNoteDlg(UiContext& ui) : CDlgBase(ui) {
    SetDesignSize(240, 120);
    joinsDialogTable = false;
    OnMessage(kDoneButton, [this](WPARAM, LPARAM code) -> LRESULT {
      if (code == kNotifyClicked) EndDialog(kIdOk);
      return 0;
    });
    OnMessage(kPitchClicked, [this](WPARAM, LPARAM code) -> LRESULT {
      if (code == kNotifyClicked) OpenPitchMenu();
      return 0;
    });
    OnMessage(kPitchChosen, [this](WPARAM, LPARAM result) -> LRESULT {
      const auto* chosen = reinterpret_cast<const PopupResult*>(result);
      if (chosen != nullptr) Pitch()->SetComboText(chosen->text);
      ClosePopup(kMenuSlot);
      return 0;
    });
    OnMessage(kPitchMenuLeft, [this](WPARAM wparam, LPARAM lparam) -> LRESULT {
      menuLeft.push_back({kPitchMenuLeft, wparam, lparam});
      ClosePopup(kMenuSlot);
      return 0;
    });
    OnMessage(kPopupClosedMessage, [this](WPARAM, LPARAM) -> LRESULT {
      if (CComboButton* pitch = Pitch()) pitch->holdHover = false;
      return 0;
    });
  }

  CComboButton* Pitch() const { return dynamic_cast<CComboButton*>(GetControl(kPitchCombo)); }
  CCheckButton* Loud() const { return dynamic_cast<CCheckButton*>(GetControl(kLoudCheck)); }
  CListPopup* Menu() const { return dynamic_cast<CListPopup*>(Popup(kMenuSlot)); }

  std::vector<Report> menuLeft;

 protected:
  void CreateControls(int, int, int, int) override {
    using enum ControlKind;
    // Lists 3, 1 and 9: a list number is only a key.
    static constexpr ControlRow kRows[] = {
        {.id = kDoneButton, .kind = kImageButton, .list = 3, .rect = {160, 90, 229, 110},
         .images = {"skins/note_button_n.png", "skins/note_button_h.png"}, .text = "Done", .textFormat = kDtCenter},
        {.id = kLoudCheck, .kind = kCheckButton, .rect = {10, 10, 25, 25},
         .images = {"skins/note_check_n.png", "skins/note_check_h.png", "skins/note_check_d.png"}},
        {.id = kPitchCombo, .kind = kComboButton, .list = 9, .rect = {10, 40, 172, 61},
         .images = {"skins/note_combo_n.png"}, .text = "Low", .textFormat = kDtCenter, .resultMessage = kPitchClicked},
    };
    BuildControls(*this, kRows, ControlContext{});
  }

 private:
  void OpenPitchMenu() {
    auto* menu = new CListPopup(Ui(), kPitchMenuKind, 100, QRect(0, 0, 100, 22));
    menu->AddItem(QStringLiteral("Low"), 1);
    menu->AddItem(QStringLiteral("High"), 2);
    CComboButton* pitch = Pitch();
    pitch->holdHover = true;
    const Rect r = pitch->rect;
    OpenPopup(kMenuSlot, menu, {r.left, r.bottom, r.left + Ui().Scaled(101), r.bottom + Ui().Scaled(46)},
              kPitchChosen, kPitchCombo, kPitchMenuLeft);
  }
};

class MadeUpWindowTest : public ::testing::Test {
 protected:
  MadeUpWindowTest() {
    // The X server with-x-server started for this program.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "xcb");
    }
    App();
    skins.Add(QStringLiteral("note_button_n.png"), 69, 20, Qt::darkGray);
    skins.Add(QStringLiteral("note_button_h.png"), 69, 20, Qt::gray);
    skins.Add(QStringLiteral("note_check_n.png"), 15, 15, Qt::darkGray);
    skins.Add(QStringLiteral("note_check_h.png"), 15, 15, Qt::gray);
    skins.Add(QStringLiteral("note_check_d.png"), 15, 15, Qt::yellow);
    skins.Add(QStringLiteral("note_combo_n.png"), 162, 21, Qt::darkGray);
    ui.missingSkinFiles.clear();
  }
  static void ClickAt(QWidget* w, const Rect& r) { Click(w, r.left + r.Width() / 2, r.top + r.Height() / 2); }

  UiContext ui;
  SkinFolder skins{ui};
};

TEST_F(MadeUpWindowTest, RunsOnTheToolkitAlone) {
  CNoteDlg note(ui);
  note.ShowModeless();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&note));
  // Every skin file loads; the window icon is the program's embedded image, not linked here.
  QStringList missing = ui.missingSkinFiles;
  missing.removeIf([](const QString& name) { return name.startsWith(QLatin1String(":/")); });
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(note.size(), QSize(240, 120));
  QTest::mouseMove(&note, QPoint(-5, -5));
  ASSERT_EQ(note.AllControls().size(), 3U);
  EXPECT_EQ(note.AllControls().front()->id, CNoteDlg::kLoudCheck) << "list 1 first";
  EXPECT_EQ(note.AllControls().back()->id, CNoteDlg::kPitchCombo) << "list 9 last";

  // The check box ticks.
  CCheckButton* loud = note.Loud();
  ASSERT_NE(loud, nullptr);
  ClickAt(&note, loud->rect);
  EXPECT_TRUE(loud->GetCheck());

  // The combo opens its menu in the window's slot; a choice fills the combo and the menu goes.
  CComboButton* pitch = note.Pitch();
  ASSERT_NE(pitch, nullptr);
  EXPECT_EQ(pitch->GetComboText(), QStringLiteral("Low"));
  ClickAt(&note, pitch->rect);
  QPointer<CListPopup> menu = note.Menu();
  ASSERT_FALSE(menu.isNull());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.data()));
  QTest::mouseMove(menu.data(), QPoint(-5, -5));
  ClickAt(menu.data(), menu->Items()[1].rect);
  EXPECT_EQ(pitch->GetComboText(), QStringLiteral("High"));
  ASSERT_TRUE(WaitFor([&] { return menu.isNull(); }));
  EXPECT_FALSE(pitch->holdHover);
  note.menuLeft.clear();  // a menu that goes may report losing activation on its way out

  // Opened again and left for the window, the menu reports the message the window gave it, with the combo
  // and the menu's kind; the window closes it.
  ClickAt(&note, pitch->rect);
  menu = note.Menu();
  ASSERT_FALSE(menu.isNull());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.data()));
  menu->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return menu->isActiveWindow(); }, 10000));
  note.activateWindow();
  ASSERT_TRUE(WaitFor([&] { return menu.isNull(); }, 10000));
  ASSERT_FALSE(note.menuLeft.empty());
  EXPECT_EQ(note.menuLeft.front(), (Report{CNoteDlg::kPitchMenuLeft, CNoteDlg::kPitchCombo, CNoteDlg::kPitchMenuKind}));
  EXPECT_EQ(note.Popup(CNoteDlg::kMenuSlot), nullptr);
  EXPECT_EQ(pitch->GetComboText(), QStringLiteral("High"));

  // "Done" ends the window.
  const CControlBase* done = note.GetControl(CNoteDlg::kDoneButton);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->text, QStringLiteral("Done"));
  ClickAt(&note, done->rect);
  EXPECT_EQ(note.Result(), kIdOk);
  EXPECT_FALSE(note.isVisible());
}

}  // namespace
}  // namespace pelrin::test
