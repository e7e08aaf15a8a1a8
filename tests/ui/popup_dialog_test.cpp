// List popups and the dialog base: items, highlight, results, focus loss, closing; frames, modal runs.
#include <QPointer>
#include <algorithm>
#include <QTimer>

#include "tests/ui/ui_test_support.h"
#include "ui/attention_dlg.h"
#include "ui/popup.h"

namespace pelrin::test {
namespace {

// Message number the popups in this fixture report their chosen item with; SetUp routes it into
// `chosen`.
constexpr unsigned kResult = 1600;
// Message number handed to OpenMenu as the focus-loss message when a test wants one; 0 means none
// is sent.
constexpr unsigned kFocusLoss = 1601;
// Value the owner gives with each popup; it comes back as the wparam of both the result and the
// focus-loss reports.
constexpr WPARAM kOwnerValue = 13;

class PopupTest : public QtFixture {
 protected:
  void SetUp() override {
    host.Open();
    // The choice is read while the report is being sent: the record lives only for that call.
    host.OnMessage(kResult, [this](WPARAM w, LPARAM l) -> LRESULT {
      // The lparam is read as a PopupResult pointer and its text copied at once, so nothing keeps
      // the pointer after the handler returns.
      chosen.push_back({w, reinterpret_cast<const PopupResult*>(l)->text});
      return 0;
    });
  }
  // Items: "one" (1), "two" (2), a separator, "three" (3), 117 design pixels wide.
  CListPopup* OpenMenu(int kind = 4, int slot = 0, unsigned focusLoss = 0) {
    // The popup is created with `new` and no parent; after OpenPopup the host's slot holds it, and
    // the closing tests show it is deleted when closed.
    auto* menu = new CListPopup(ui, kind, 117, QRect(30, 0, 116, 22));
    menu->AddItem(QStringLiteral("one"), 1);
    menu->AddItem(QStringLiteral("two"), 2);
    menu->AddSeparator();
    menu->AddItem(QStringLiteral("three"), 3);
    host.OpenPopup(slot, menu, {10, 10, 130, 110}, kResult, kOwnerValue, focusLoss);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Parking the pointer outside the menu starts every test with no highlight, so the test's
    // first real move is an entry.
    QTest::mouseMove(menu, QPoint(-5, -5));
    return menu;
  }

  SkinFolder skins{ui};
  TestHost host{ui};
  std::vector<std::pair<WPARAM, QString>> chosen;
};

TEST_F(PopupTest, ItemsAndSeparatorsAreLaidOutAtTheItemWidth) {
  // Each layout value should scale linearly: at scale 2 every rectangle and the window size
  // double.
  for (float scale : {1.0F, 2.0F}) {
    ScaleGuard guard(ui, scale);
    CListPopup* menu = OpenMenu();
    const int s = static_cast<int>(scale);
    ASSERT_EQ(menu->Items().size(), 4U);
    // Rows are 22 design pixels tall below a one-pixel margin: "one" spans y 1..23, "two" 23..45,
    // the separator 47..48, "three" 49..71.
    EXPECT_EQ(menu->Items()[0].rect, (Rect{s, s, 117 * s, 23 * s}));
    EXPECT_EQ(menu->Items()[1].rect, (Rect{s, 23 * s, 117 * s, 45 * s}));
    EXPECT_EQ(menu->Items()[2].rect, (Rect{s, 47 * s, 117 * s, 48 * s}));
    EXPECT_EQ(menu->Items()[3].rect, (Rect{s, 49 * s, 117 * s, 71 * s}));
    // The window is one pixel wider and taller than the last item's right and bottom edges, 117+1
    // by 71+1.
    EXPECT_EQ(menu->size(), QSize(118 * s, 72 * s));
    EXPECT_EQ(menu->pos(), host.mapToGlobal(QPoint(10, 10)));
    // The slot is emptied before the next scale opens a new menu, and pending events are flushed
    // so the old window is gone.
    host.ClosePopup(0);
    QCoreApplication::processEvents();
  }
}

TEST_F(PopupTest, HighlightFollowsThePointerButNeverASeparator) {
  CListPopup* menu = OpenMenu();
  struct Case { int y; int highlighted; };
  // y 5 and 10 fall in item 0 (1..23) and y 30 in item 1; y 47 and 48 are in the separator or the
  // gap around it, so nothing is highlighted; y 60 is in item 3; y 200 is below the menu.
  for (const Case& c : {Case{5, 0}, Case{10, 0}, Case{30, 1}, Case{47, -1}, Case{48, -1}, Case{60, 3}, Case{200, -1}}) {
    QTest::mouseMove(menu, QPoint(50, c.y));
    EXPECT_EQ(menu->hoverIndex, c.highlighted) << "y " << c.y;
  }
  // Drawn: the highlighted item white on its image, a separator in the highlight colour.
  const QImage image = menu->RenderToImage();
  // Pixel (50, 47) is on the separator row, so it shows the highlight colour even though the
  // separator itself is never highlighted.
  EXPECT_EQ(PixelAt(image, 50, 47), QColor(53, 160, 222));
  // The top-left pixel lies in the one-pixel margin outside every item rectangle.
  EXPECT_EQ(PixelAt(image, 0, 0), QColor(Qt::black));
}

TEST_F(PopupTest, ReleaseOnTheHighlightedItemReportsItAndTheMenuStaysOpen) {
  CListPopup* menu = OpenMenu();
  QTest::mouseMove(menu, QPoint(50, 30));
  QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(50, 30));
  QTest::mouseRelease(menu, Qt::LeftButton, {}, QPoint(50, 30));
  ASSERT_EQ(chosen.size(), 1U);
  // The report pairs the owner's value with the chosen item's text, not with its numeric value.
  EXPECT_EQ(chosen[0], (std::pair<WPARAM, QString>{kOwnerValue, QStringLiteral("two")}));
  // The item's numeric value, 2 for "two", is kept in the popup's result record.
  EXPECT_EQ(menu->result.code[0], 2);
  // A choice does not close the popup: the host's slot still holds the same menu.
  EXPECT_EQ(host.Popup(0), menu);
}

TEST_F(PopupTest, AClickAfterThePointerLeftAndCameBackWithoutMovingChoosesTheItemUnderIt) {
  CListPopup* menu = OpenMenu();
  QTest::mouseMove(menu, QPoint(50, 30));
  // Leave clears the highlight. The press and release that follow, at the same point, must still
  // find the item by position.
  Leave(menu);  // another window opened over the menu and closed again; the pointer did not move
  ASSERT_EQ(menu->hoverIndex, -1);
  QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(50, 30));
  QTest::mouseRelease(menu, Qt::LeftButton, {}, QPoint(50, 30));
  ASSERT_EQ(chosen.size(), 1U);
  EXPECT_EQ(chosen[0].second, QStringLiteral("two"));
}

TEST_F(PopupTest, ReleaseOutsideTheHighlightedItemClearsItAndReportsNothing) {
  CListPopup* menu = OpenMenu();
  QTest::mouseMove(menu, QPoint(50, 30));
  QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(50, 30));
  QTest::mouseMove(menu, QPoint(50, 60));
  // While the button is held the highlight stays on the pressed item, even though the pointer is
  // now over "three".
  EXPECT_EQ(menu->hoverIndex, 1) << "the highlight stays while the button is held";
  // The release at (300, 300) is outside the menu, so nothing is chosen and the highlight is
  // dropped.
  QTest::mouseRelease(menu, Qt::LeftButton, {}, QPoint(300, 300));
  EXPECT_EQ(menu->hoverIndex, -1);
  EXPECT_TRUE(chosen.empty());
}

// The message is the one its owner gave, whatever the popup's kind; the kind comes back as lparam.
TEST_F(PopupTest, LosingActivationSendsTheMessageItsOwnerGave) {
  struct Case { int kind; unsigned message; std::vector<Report> expected; };
  // Each case is kind, focus-loss message, and the reports expected: {message, owner value, kind}.
  // A message of 0 must produce no report at all.
  for (const Case& c : {Case{7, kFocusLoss, {{kFocusLoss, kOwnerValue, 7}}}, Case{7, 1602, {{1602, kOwnerValue, 7}}},
                        Case{0, kFocusLoss, {{kFocusLoss, kOwnerValue, 0}}}, Case{7, 0, {}}}) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.message);
    CListPopup* menu = OpenMenu(c.kind, 0, c.message);
    menu->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return menu->isActiveWindow(); }));
    // Reports made while the menu was opening and activating are dropped, so only the
    // deactivation's report is compared.
    host.reports.clear();
    host.activateWindow();  // a click elsewhere activates another window
    ASSERT_TRUE(WaitFor([&] { return !menu->isActiveWindow(); }));
    EXPECT_EQ(host.reports, c.expected);
    EXPECT_TRUE(menu->isVisible()) << "the owner decides when to close it";
    host.ClosePopup(0);
    QCoreApplication::processEvents();
  }
}

TEST_F(PopupTest, ClosingTellsTheOwnerAndTheMenuDeletesItself) {
  QPointer<CListPopup> first = OpenMenu();
  host.reports.clear();
  // Opening into a slot that already holds a popup replaces it. The old one is closed and reports
  // kPopupClosedMessage once.
  QPointer<CListPopup> second = OpenMenu();  // same slot: the first one closes
  EXPECT_EQ(host.Popup(0), second.data());
  QCoreApplication::processEvents();
  // processEvents alone does not run deferred deletions outside an event loop; sending them
  // explicitly lets the QPointer checks see the menu deleted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(host.CodesOf(kPopupClosedMessage).size(), 1U);
  host.ClosePopup(0);
  EXPECT_EQ(host.Popup(0), nullptr);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(host.CodesOf(kPopupClosedMessage).size(), 2U);
}

// Slots are only keys: any number holds a popup of its own, and ClosePopups closes every one.
TEST_F(PopupTest, AnySlotHoldsAPopupAndClosePopupsClosesThemAll) {
  std::vector<QPointer<CListPopup>> menus;
  // Negative, zero and large slot numbers are all plain keys; slot 3 was never used and stays
  // empty.
  for (int slot : {-4, 0, 25}) menus.emplace_back(OpenMenu(4, slot));
  EXPECT_EQ(host.Popup(-4), menus[0].data());
  EXPECT_EQ(host.Popup(25), menus[2].data());
  EXPECT_EQ(host.Popup(3), nullptr);
  host.ClosePopups();
  for (int slot : {-4, 0, 25}) EXPECT_EQ(host.Popup(slot), nullptr) << slot;
  // Deletion is deferred, so the test waits until every QPointer has gone null.
  ASSERT_TRUE(WaitFor([&] { return std::all_of(menus.begin(), menus.end(), [](const auto& m) { return m.isNull(); }); }));
  EXPECT_EQ(host.CodesOf(kPopupClosedMessage).size(), 3U);
}

TEST_F(PopupTest, AnOwnerDestroyedWithItsMenuOpenHearsNothingFromIt) {
  auto owner = std::make_unique<TestHost>(ui);
  owner->Open();
  // Kind 7 with a focus-loss message, so deactivation would send a report if the owner still
  // existed.
  auto* menu = new CListPopup(ui, 7, 117, QRect(30, 0, 116, 22));
  menu->AddItem(QStringLiteral("one"), 1);
  owner->OpenPopup(0, menu, {10, 10, 130, 110}, kResult, kOwnerValue, kFocusLoss);
  QPointer<CListPopup> watch = menu;
  menu->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return menu->isActiveWindow(); }));
  // Destroying the owner deletes the menu at once; the QPointer is null with no event processing
  // in between.
  owner.reset();
  EXPECT_TRUE(watch.isNull());
  // Any events still queued for the destroyed owner and menu are delivered here, while the test is
  // still running.
  QCoreApplication::processEvents();
}

class DialogTest : public QtFixture {
 protected:
  SkinFolder skins{ui};
};

TEST_F(DialogTest, FrameBitmapSetsTheFillToItsAverageColourAndAMissingOneChangesNothing) {
  QImage frame(4, 2, QImage::Format_ARGB32);
  frame.fill(QColor(200, 100, 0));
  // The top row stays (200, 100, 0) and the bottom row becomes (100, 0, 51), so the channel
  // averages are 150, 50 and 25.5.
  for (int x = 0; x < 4; ++x) frame.setPixel(x, 1, qRgb(100, 0, 51));
  const QString name = skins.Add(QStringLiteral("Frame_test.bmp"), frame);
  TestHost dialog{ui};
  const ColorRef before = dialog.fillColor;
  // A path that does not load returns false and leaves both the fill colour and the 100×100 frame
  // size as they were.
  EXPECT_FALSE(dialog.SetFrameBitmapFile(QStringLiteral("skins/missing.bmp")));
  EXPECT_EQ(dialog.fillColor, before);
  EXPECT_EQ(dialog.frameSize, QSize(100, 100));
  ASSERT_TRUE(dialog.SetFrameBitmapFile(name));
  // 25.5 becomes 25, so the average is truncated, not rounded.
  EXPECT_EQ(dialog.fillColor, Rgb(150, 50, 25));
  // After a successful load the frame size is the bitmap's own pixel size.
  EXPECT_EQ(dialog.frameSize, QSize(4, 2));
}

TEST_F(DialogTest, WindowPaintsFillThenScaledFrameThenControls) {
  ScaleGuard scale(ui, 2.0F);
  QImage halves(10, 10, QImage::Format_RGB32);
  halves.fill(Qt::red);
  for (int y = 0; y < 10; ++y) {
    // The left five columns are red and the right five blue, so the average colour is (127.5, 0,
    // 127.5), truncated to (127, 0, 127).
    for (int x = 5; x < 10; ++x) halves.setPixel(x, y, qRgb(0, 0, 255));
  }
  const QString frame = skins.Add(QStringLiteral("frame.bmp"), halves);
  const QString green = skins.Add(QStringLiteral("green.png"), 4, 4, Qt::green);
  TestHost dialog{ui};
  dialog.SetDesignSize(10, 10);
  dialog.setFixedSize(60, 40);
  ASSERT_TRUE(dialog.SetFrameBitmapFile(frame));
  auto button = std::make_unique<CImageButton>(&dialog, 2100, Rect{8, 0, 12, 4}, QString(), 0, true, true, false);
  button->SetNormalImage(green);
  dialog.AddControl(1, std::move(button));
  const QImage image = dialog.RenderToImage();
  // The 10-pixel design width at scale 2 gives a window width of 20.
  EXPECT_EQ(dialog.windowWidth, 20);
  // Stretched to 20 pixels, the frame's red half covers x 0..9 and its blue half x 10..19.
  EXPECT_EQ(PixelAt(image, 9, 19), QColor(Qt::red)) << "the 10-pixel frame covers 20 pixels";
  EXPECT_EQ(PixelAt(image, 19, 19), QColor(Qt::blue));
  EXPECT_EQ(PixelAt(image, 30, 5), QColor(127, 0, 127)) << "outside the frame: its average colour";
  EXPECT_EQ(PixelAt(image, 10, 2), QColor(Qt::green)) << "controls over the frame";
}

TEST(DialogSize, DesignSizesScaleByTruncation) {
  struct Case { float scale; int w, h; int scaledW, scaledH; };
  // Each product is truncated: 429×1.5 = 643.5 → 643, 319×1.5 = 478.5 → 478, 471×1.5 = 706.5 →
  // 706; 2.0 gives exact doubles.
  for (const Case& c : {Case{1.5F, 429, 140, 643, 210}, Case{1.5F, 319, 102, 478, 153}, Case{2.0F, 1127, 740, 2254, 1480},
                        Case{1.5F, 42, 471, 63, 706}}) {
    EXPECT_EQ(Scaled(c.w, c.scale), c.scaledW);
    EXPECT_EQ(Scaled(c.h, c.scale), c.scaledH);
  }
}

TEST(UiFontChoice, ChineseLanguageUsesSongTiOthersTahoma) {
  const UiFontSpec chinese = ChooseUiFont(u"中文", 1.5F);
  EXPECT_EQ(chinese.face, QStringView(u"宋体").toString());
  // The font height scales with the factor: 18 at 1.5 for the Chinese face, 24 at 1.5 for Tahoma.
  EXPECT_EQ(chinese.height, 18);
  EXPECT_EQ(chinese.charset, 134);
  const UiFontSpec english = ChooseUiFont(u"English", 1.5F);
  EXPECT_EQ(english.face, QStringLiteral("Tahoma"));
  EXPECT_EQ(english.height, 24);
  EXPECT_EQ(english.charset, 1);
  // An empty language name gets height 16 at scale 1, the same ratio as the Tahoma case (24 at
  // 1.5).
  EXPECT_EQ(ChooseUiFont(u"", 1.0F).height, 16);
}

TEST_F(DialogTest, AttentionBoxRunsModallyAndEndsWithOkFromItsButton) {
  skins.Add(QStringLiteral("button2_nr.png"), 69, 20, Qt::darkGray);
  skins.Add(QStringLiteral("button2_ov.png"), 69, 20, Qt::gray);
  std::vector<CDlgBase*> opened, closed;
  // The opened hook records every dialog of this context as it is shown; the closed hook records
  // each one as it is destroyed.
  ui.dialogs = {[&](CDlgBase* d) { opened.push_back(d); }, [&](CDlgBase* d) { closed.push_back(d); }};
  {
    CAttentionDlg box(ui, QStringLiteral("Warning"), QStringLiteral("Nothing selected."));
    // The box is 319 design pixels wide, one of the sizes checked in DesignSizesScaleByTruncation.
    EXPECT_EQ(box.windowWidth, 319);
    // The zero-delay timer runs inside DoModal's event loop. A failed ASSERT there only leaves the
    // lambda, and DoModal then never ends.
    QTimer::singleShot(0, &box, [&] {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
      const Rect ok = box.GetControl(CAttentionDlg::kOkButtonId)->rect;
      // The pointer starts outside the box, so the click's move is an entry onto the button.
      QTest::mouseMove(&box, QPoint(-5, -5));
      Click(&box, ok.left + 5, ok.top + 5);
    });
    EXPECT_EQ(box.DoModal(), kIdOk);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(opened, std::vector<CDlgBase*>{&box});
    // Ending the modal run hides the box but does not yet count as closed; the closed hook fires
    // at destruction.
    EXPECT_TRUE(closed.empty());
    CAttentionDlg second(ui, QStringLiteral("Warning"), QStringLiteral("Closed by the system."));
    // Closing the window, rather than pressing its button, ends the run with kIdCancel.
    QTimer::singleShot(0, &second, [&] { second.close(); });
    EXPECT_EQ(second.DoModal(), kIdCancel);
  }
  // Both boxes left scope at the closing brace, which accounts for the two closed entries.
  EXPECT_EQ(closed.size(), 2U);
  // The dialogs of another context (another program's windows) go to that context alone.
  UiContext other;
  other.SetAppFolder(skins.Path());
  std::vector<CDlgBase*> otherOpened;
  // Only the opened hook is set on the other context; its closed hook is left empty.
  other.dialogs.opened = [&](CDlgBase* d) { otherOpened.push_back(d); };
  {
    CAttentionDlg elsewhere(other, QStringLiteral("Warning"), QStringLiteral("Another program."));
    elsewhere.ShowModeless();
    EXPECT_EQ(otherOpened, std::vector<CDlgBase*>{&elsewhere});
  }
  // ui's hooks still hold only the two boxes of the first block: the other context's dialog
  // reached neither of them.
  EXPECT_EQ(opened.size(), 2U);
  EXPECT_EQ(closed.size(), 2U);
  // The hooks capture locals of this test by reference, so they are cleared before those locals go
  // out of scope.
  ui.dialogs = {};
}

// A message longer than the box's two lines (a save's whole reason, with a long path in it) is never cut
// off: the box grows by the lines it needs and its button moves below them; a short one keeps the box as
// designed.
TEST_F(DialogTest, AttentionBoxGrowsToShowAWholeLongMessage) {
  // The 300 'x' characters form one unbroken word, so it cannot wrap at a space.
  const QString path = QStringLiteral("/home/someone/") + QString(300, QLatin1Char('x')) + QStringLiteral("/pelrin.lock");
  struct Case {
    QString message;
    bool grows;
  } cases[] = {
      {QStringLiteral("Nothing selected."), false},
      {QStringLiteral("cannot write the settings: ") + QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word ")), true},
      {QStringLiteral("cannot lock ") + path, true},
  };
  int previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    CAttentionDlg box(ui, QStringLiteral("Warning"), c.message);
    box.ShowModeless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.extraHeight() > 0, c.grows);
    // 102 is the box's designed height and 72 is its OK button's designed top; both move down by
    // the same extra height.
    EXPECT_EQ(box.height(), 102 + box.extraHeight());
    const Rect ok = box.GetControl(CAttentionDlg::kOkButtonId)->rect;
    EXPECT_EQ(ok.top, 72 + box.extraHeight());
    EXPECT_LE(ok.bottom, box.height());
    // The unbroken path is broken across lines too, so it needs more of them than the words.
    if (c.grows) {
      // Cases run in order, so the path case must need more extra height than the word case before
      // it.
      EXPECT_GT(box.extraHeight(), previous);
    }
    previous = box.extraHeight();
    // Ending each box before the next iteration keeps only one box shown at a time.
    box.EndDialog(kIdOk);
  }
}

}  // namespace
}  // namespace pelrin::test
