// The button family under real mouse input: the shared state machine and what each button adds.
#include "tests/ui/ui_test_support.h"
#include "ui/buttons.h"
#include "ui/value_controls.h"

namespace pelrin::test {
namespace {

// The three skin images are solid colors, so one sampled pixel shows which image a control drew:
// dark gray for normal, white for hover and yellow for down.
class ButtonTest : public QtFixture {
 protected:
  void SetUp() override {
    normal = skins.Add(QStringLiteral("n.png"), 10, 10, Qt::darkGray);
    hover = skins.Add(QStringLiteral("o.png"), 10, 10, Qt::white);
    down = skins.Add(QStringLiteral("d.png"), 10, 10, Qt::yellow);
  }
  // This sets the normal and hover images, and the down image only on types that have
  // SetDownImage, as the requires expression checks. It then hands the button to the host under
  // parent 1 and returns the pointer AddControl gives back.
  template <class T>
  T* WithImages(std::unique_ptr<T> button) {
    button->SetNormalImage(normal);
    button->SetHoverImage(hover);
    if constexpr (requires { button->SetDownImage(down); }) button->SetDownImage(down);
    return host.AddControl(1, std::move(button));
  }
  // The pixel sampled is two pixels inside the control's top-left corner, so it falls within its
  // image and not on a neighbor.
  QColor Look(const CControlBase* c) { return PixelAt(host.RenderToImage(), c->rect.left + 2, c->rect.top + 2); }

  SkinFolder skins{ui};
  QString normal, hover, down;
  TestHost host{ui};
};

// The box spans x 20 to 60. A release at 30 falls inside, so the box toggles and reports pressed
// then clicked. A release at 90 falls outside, so it stays unchecked and reports only pressed.
TEST_F(ButtonTest, CheckTogglesOnlyOnReleaseInside) {
  struct Case { int releaseX; bool checked; std::vector<LPARAM> codes; };
  for (const Case& c : {Case{30, true, {kNotifyPressed, kNotifyClicked}}, Case{90, false, {kNotifyPressed}}}) {
    SCOPED_TRACE(c.releaseX);
    TestHost window{ui};
    auto box = std::make_unique<CCheckButton>(&window, 11, Rect{20, 20, 60, 60}, QString(), 0, true, true, false);
    box->SetNormalImage(normal);
    CCheckButton* check = window.AddControl(1, std::move(box));
    window.Open();
    MoveTo(&window, 30, 30);
    Press(&window, 30, 30);
    MoveTo(&window, c.releaseX, 30);
    EXPECT_EQ(check->state, kStatePressed) << "a held button ignores moves";
    Release(&window, c.releaseX, 30);
    EXPECT_EQ(check->checked, c.checked);
    EXPECT_EQ(window.CodesOf(11), c.codes);
  }
}

TEST_F(ButtonTest, CheckedLookAndTextFollowTheFlag) {
  auto box = std::make_unique<CCheckButton>(&host, 12, Rect{20, 20, 200, 45}, QString(), 0, true, true, false);
  box->SetLookTexts(QStringLiteral("closed"), QStringLiteral("open"));
  CCheckButton* header = WithImages(std::move(box));
  host.Open();
  EXPECT_EQ(Look(header), QColor(Qt::darkGray));
  EXPECT_EQ(header->text, QStringLiteral("closed"));
  Click(&host, 30, 30);
  // The pointer leaves the control so the hover image cannot hide the checked look.
  MoveTo(&host, 300, 200);
  EXPECT_EQ(Look(header), QColor(Qt::yellow));
  EXPECT_EQ(header->text, QStringLiteral("open"));
}

// Two groups of the test's own: sizes 60 to 62 (bits 0x1 to 0x4) and sides 70 and 71 (0x8, 0x10); bit 0x100
// belongs to no member and stays as it is.
constexpr RadioMember kGroups[] = {
    {60, 0x1, 0x7}, {61, 0x2, 0x7}, {62, 0x4, 0x7}, {70, 0x8, 0x18}, {71, 0x10, 0x18},
};

// Starting from 0x104, clicking 61 clears its group mask 0x7 and sets 0x2, giving 0x102. Clicking
// 71 adds 0x10, giving 0x112. Clicking 70 swaps 0x10 for 0x8, giving 0x10A. Clicking 61 again
// leaves 0x10A. Through all of this the stray bit 0x100 is kept.
TEST_F(ButtonTest, RadioSelectsItselfAndClearsOnlyItsOwnGroup) {
  RadioSelection selection(kGroups, 0x104);  // size 62 and no side
  const unsigned ids[] = {60, 61, 62, 70, 71, 72};
  std::map<unsigned, CRadioButton*> radios;
  int x = 10;
  for (unsigned id : ids) {
    radios[id] = WithImages(
        std::make_unique<CRadioButton>(&host, id, Rect{x, 20, x + 20, 40}, QString(), true, true, false, &selection));
    // Buttons are 20 wide and 30 apart, so a click at left plus 5 hits exactly one of them.
    x += 30;
  }
  // A button without a selection is never drawn selected and a click on it selects nothing.
  CRadioButton* loose = WithImages(std::make_unique<CRadioButton>(&host, 60, Rect{300, 20, 320, 40}, QString(),
                                                                  true, true, false));
  host.Open();
  struct Case { unsigned click; std::uint32_t mask; };
  // 72 is no member: its click reports but selects nothing.
  for (const Case& c : {Case{61, 0x102}, Case{71, 0x112}, Case{70, 0x10A}, Case{61, 0x10A}, Case{72, 0x10A}}) {
    SCOPED_TRACE(c.click);
    const Rect r = radios[c.click]->rect;
    host.reports.clear();
    Click(&host, r.left + 5, r.top + 5);
    EXPECT_EQ(selection.mask, c.mask);
    EXPECT_EQ(host.CodesOf(c.click).back(), kNotifyClicked);
  }
  // The pointer moves to empty space before sampling, so selected radios show the down image and
  // the others show normal.
  MoveTo(&host, 390, 290);
  EXPECT_EQ(Look(radios[61]), QColor(Qt::yellow));
  EXPECT_EQ(Look(radios[62]), QColor(Qt::darkGray));
  EXPECT_EQ(Look(radios[70]), QColor(Qt::yellow));
  EXPECT_EQ(Look(radios[71]), QColor(Qt::darkGray));
  // The loose button spans x 300 to 320 and shares id 60, but it has no selection, so the mask is
  // unchanged.
  Click(&host, 305, 25);
  EXPECT_EQ(selection.mask, 0x10AU);
  MoveTo(&host, 390, 290);
  EXPECT_EQ(Look(loose), QColor(Qt::darkGray));
}

TEST_F(ButtonTest, ComboCountsItsEntryReportsAndHoldsItsLookWhileItsPopupIsOpen) {
  CComboButton* combo = WithImages(std::make_unique<CComboButton>(&host, 13, Rect{20, 20, 182, 41}, 1500,
                                                                  QStringLiteral("Pick one"), QString(), 0, true, true,
                                                                  false));
  host.Open();
  // The moves run from x 30 to 90, all inside the combo's 20 to 182 span.
  for (int x = 30; x < 100; x += 10) MoveTo(&host, x, 30);  // seven moves inside
  MoveTo(&host, 300, 200);
  MoveTo(&host, 310, 200);
  // The seven inside moves give five code-4 reports. The first move outside gives one code-5
  // report, and the second outside move adds nothing.
  EXPECT_EQ(host.reports, (std::vector<Report>{{1500, 13, 4}, {1500, 13, 4}, {1500, 13, 4}, {1500, 13, 4},
                                               {1500, 13, 4}, {1500, 13, 5}}));

  host.reports.clear();
  Click(&host, 30, 30);
  // A click adds a code-4 report under 1500, then {13, 0, 1}, then a code-2 report under 1500.
  EXPECT_EQ(host.reports, (std::vector<Report>{{1500, 13, 4}, {13, 0, 1}, {1500, 13, 2}}));

  // With holdHover set, leaving sends no leave report and the state turns normal, yet the hover
  // image stays until holdHover is cleared.
  combo->holdHover = true;
  host.reports.clear();
  MoveTo(&host, 300, 200);
  EXPECT_EQ(host.CodesOf(1500), std::vector<LPARAM>{}) << "no leave report while held";
  EXPECT_EQ(combo->state, kStateNormal);
  EXPECT_EQ(Look(combo), QColor(Qt::white));
  combo->holdHover = false;
  EXPECT_EQ(Look(combo), QColor(Qt::darkGray));
}

TEST_F(ButtonTest, ImageButtonClickCarriesItsIdAndOnlyAHoverReportingButtonReportsEveryMove) {
  WithImages(std::make_unique<CImageButton>(&host, 14, Rect{20, 20, 89, 40}, QString(), 0, true, true, false))
      ->reportsHover = true;
  WithImages(std::make_unique<CImageButton>(&host, 15, Rect{120, 20, 189, 40}, QString(), 0, true, true, false));
  host.Open();
  for (int x : {25, 30, 35}) MoveTo(&host, x, 30);
  for (int x : {125, 130, 135}) MoveTo(&host, x, 30);
  Press(&host, 135, 30);
  Release(&host, 135, 30);
  // Only button 14 sets reportsHover, so each of its three moves reports code 12. Button 15
  // reports nothing on hover, only a press report and then a click whose second field is its own
  // id.
  EXPECT_EQ(host.reports, (std::vector<Report>{{14, 0, 12}, {14, 0, 12}, {14, 0, 12}, {15, 0, 1},
                                               {15, 15, 2}}));
}

// Tabs sit 25 pixels apart, covering y 20 to 41, 45 to 66 and 70 to 91. A click at y 72 hits the
// third tab, id 22, and current becomes 2, which is 22 less firstId 20.
TEST_F(ButtonTest, TabClickMakesItsProfileCurrentAndDrawsSelected) {
  int current = 0;
  TabSelection selection{.firstId = 20, .count = 5, .index = &current};
  std::vector<CTabControl*> tabs;
  for (unsigned k = 0; k < 3; ++k) {
    const int y = 20 + 25 * static_cast<int>(k);
    auto tab = std::make_unique<CTabControl>(&host, 20 + k, Rect{20, y, 182, y + 21}, QString(), 0, true, true, false,
                                             &selection);
    tab->SetNormalImage(normal);
    tab->SetHoverImage(hover);
    tab->SetSelectedImage(down);
    tab->SetSelectedHoverImage(skins.Add(QStringLiteral("sel_ov.png"), 10, 10, Qt::cyan));
    tabs.push_back(host.AddControl(1, std::move(tab)));
  }
  host.Open();
  Click(&host, 30, 72);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(Look(tabs[2]), QColor(Qt::cyan)) << "selected and under the pointer";
  MoveTo(&host, 300, 200);
  EXPECT_EQ(Look(tabs[2]), QColor(Qt::yellow));
  EXPECT_EQ(Look(tabs[0]), QColor(Qt::darkGray));
  // The first right click lands on empty space. The pointer then enters tab 21 at y 47, whose
  // right click is the last report.
  QTest::mouseClick(&host, Qt::RightButton, {}, QPoint(300, 200));
  MoveTo(&host, 30, 47);
  QTest::mouseClick(&host, Qt::RightButton, {}, QPoint(30, 47));
  EXPECT_EQ(host.reports.back(), (Report{21, 21, kNotifyRightClicked}));
  EXPECT_EQ(current, 2) << "a right click selects nothing";
}

TEST_F(ButtonTest, LinkReportsEachEntryAndLeaveOnce) {
  host.AddControl(1, std::make_unique<CLinkButton>(&host, 16, Rect{20, 20, 220, 38}, QStringLiteral("https://x/"), 0,
                                                   true, true, false));
  host.Open();
  // The moves at 30 and 40 give one entry, 300 and 310 one leave, 50 and 60 one entry, and the
  // final 300 one leave.
  for (int x : {30, 40, 300, 310, 50, 60, 300}) MoveTo(&host, x, 25);
  EXPECT_EQ(host.CodesOf(16), (std::vector<LPARAM>{4, 5, 4, 5}));
}

TEST_F(ButtonTest, SetTextRepaintsOnlyWhenTheTextChanges) {
  CImageButton* button = WithImages(std::make_unique<CImageButton>(&host, 15, Rect{20, 20, 89, 40}, QStringLiteral("A"),
                                                                   0, true, true, false));
  host.Open();
  // Processing events here flushes the paint from Open before the record is cleared.
  QCoreApplication::processEvents();
  host.painted.clear();
  button->SetText(QStringLiteral("A"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(host.painted.empty());
  button->SetText(QStringLiteral("a"));
  QCoreApplication::processEvents();
  // The changed text repaints exactly the button's own rectangle and nothing else.
  EXPECT_EQ(host.painted, std::vector<QRect>{button->rect.ToQRect()});
}

TEST_F(ButtonTest, DoubleClickReachesTheSwatchUnderThePointerOnly) {
  CColorSelectCheckButton* swatch = WithImages(std::make_unique<CColorSelectCheckButton>(
      &host, 17, Rect{20, 20, 41, 40}, QString(), true, true, false));
  host.Open();
  MoveTo(&host, 25, 25);
  QTest::mouseDClick(&host, Qt::LeftButton, {}, QPoint(25, 25));
  const std::vector<LPARAM> codes = host.CodesOf(17);
  // One double click yields a single double-click report, and the last code from it is a plain
  // click.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kNotifyDoubleClicked), 1);
  EXPECT_EQ(codes.back(), kNotifyClicked);
  EXPECT_FALSE(swatch->selected) << "the owner marks the selection, not the swatch";
  host.reports.clear();
  MoveTo(&host, 200, 200);
  // This double click lands on no control, so no report arrives at all.
  QTest::mouseDClick(&host, Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_TRUE(host.reports.empty());
}

}  // namespace
}  // namespace pelrin::test
