// Sliders, value bars, scroll bar and lists: their arithmetic, driven by real mouse input.
#include "tests/ui/ui_test_support.h"
#include "ui/list_controls.h"
#include "ui/value_controls.h"

namespace pelrin::test {
namespace {

// Members are built in order, so the skin folder points the fixture's context at its temporary
// directory before the host is built on that same context. The host is destroyed first, before the
// folder clears the app folder again.
class ValueControlTest : public QtFixture {
 protected:
  SkinFolder skins{ui};
  TestHost host{ui};
};

// Margins 6 and 7 around a usable width of 100: steps at 0, 33, 66 and 100 past the left margin.
constexpr Rect kSliderRect{10, 20, 10 + 6 + 100 + 7, 33};

TEST_F(ValueControlTest, SliderPlacesItsStepsAndTakesTheUpperStepAtAnExactMidpoint) {
  // Four steps across 100 usable pixels, with margins 6 and 7, put the knobs at x 10 + 6 = 16,
  // then 49, 82 and 116.
  auto control = std::make_unique<CSliderControl>(&host, 10, kSliderRect, 4, 6, 7, QString(), true, true, false);
  CSliderControl* slider = host.AddControl(1, std::move(control));
  EXPECT_EQ(slider->StepPositions(), (std::vector<int>{16, 49, 82, 116}));
  slider->SetValue(3);  // the knob is away from where the clicks land
  host.Open();
  struct Case { int x; int step; };
  // Midpoints are 32, 65 and 99.
  for (const Case& c : {Case{10, 0}, Case{31, 0}, Case{32, 1}, Case{64, 1}, Case{65, 2}, Case{98, 2}, Case{99, 3}}) {
    // Each click starts from a step away from the one it should land on, so a click that changed
    // nothing would fail. Clicks left of x 80 start at step 3, the rest at step 0.
    slider->SetValue(c.x < 80 ? 3 : 0);
    Click(&host, c.x, 25);
    EXPECT_EQ(slider->GetValue(), c.step) << "x " << c.x;
  }
  // The host records the slider's notices under the control's id 10; CodesOf collects their
  // lparams in order.
  EXPECT_EQ(host.CodesOf(10).back(), kNotifyClicked);
}

TEST_F(ValueControlTest, SliderDraggedOutsideReportsClampedStepsAndKeepsThemWithoutAClick) {
  auto control = std::make_unique<CSliderControl>(&host, 10, kSliderRect, 4, 6, 7, QString(), true, true, false);
  CSliderControl* slider = host.AddControl(1, std::move(control));
  host.Open();
  MoveTo(&host, 12, 25);
  Press(&host, 12, 25);  // on the knob of step 0
  EXPECT_TRUE(slider->dragging);
  MoveTo(&host, 60, 80);
  MoveTo(&host, 300, 80);
  Release(&host, 300, 80);
  // Each report holds the control id, the step and a code. The press on step 0 carries code 1. The
  // moves to x 60 and x 300 report steps 1 and 3, the second one clamped, both with code 3. The
  // release adds no report, although the pointer left the control at y 80.
  EXPECT_EQ(host.reports, (std::vector<Report>{{10, 0, 1}, {10, 1, 3}, {10, 3, 3}}));
  EXPECT_EQ(slider->GetValue(), 3);
  EXPECT_FALSE(slider->dragging);
  // The knob's hit area followed the kept value: a new drag starts from it.
  MoveTo(&host, kSliderRect.right - 3, 25);
  Press(&host, kSliderRect.right - 3, 25);
  EXPECT_TRUE(slider->dragging);
  Release(&host, kSliderRect.right - 3, 25);
}

TEST_F(ValueControlTest, VerticalSliderValueRunsFromTheBottomUp) {
  auto control = std::make_unique<CVerticalSliderControl>(&host, 20, Rect{20, 0, 27, 100}, 40, 0, 0, QString(),
                                                          true, true, false);
  CVerticalSliderControl* bar = host.AddControl(1, std::move(control));
  struct Case { int y; int value; };
  // Forty values over rows 0 to 99 count up from the bottom, so y 50 gives 19. Rows above the top
  // give 39, and rows at or past the bottom give 0.
  for (const Case& c : {Case{0, 39}, Case{50, 19}, Case{99, 0}, Case{100, 0}, Case{-20, 39}, Case{250, 0}}) {
    EXPECT_EQ(bar->ValueAt(c.y), c.value) << "y " << c.y;
  }
  host.Open();
  MoveTo(&host, 23, 90);
  Press(&host, 23, 90);
  MoveTo(&host, 23, 50);
  MoveTo(&host, 23, -30);
  Release(&host, 23, -30);
  // The press at y 90 reports value 0. The move to y 50 reports 19, and the move to y -30 is
  // clamped to 39.
  EXPECT_EQ(host.reports, (std::vector<Report>{{20, 0, 1}, {20, 19, 3}, {20, 39, 3}}));
}

class ScrollBarTest : public ValueControlTest {
 protected:
  // Each test gets a fresh bar on the fixture's host, and SetArrowImages must accept the strips
  // before any test reads the frame sizes.
  void SetUp() override {
    // Strips of 3 frames, 6 wide and 6 high, with 2 columns to spare that are never drawn.
    QImage strip(20, 6, QImage::Format_ARGB32);
    strip.fill(Qt::gray);
    auto control = std::make_unique<CVScrollBar>(&host, 30, Rect{10, 0, 22, 112}, QString(), true, true, false);
    bar = host.AddControl(1, std::move(control));
    ASSERT_TRUE(bar->SetArrowImages(strip, strip));
  }
  CVScrollBar* bar = nullptr;
};

TEST_F(ScrollBarTest, StripFramesAreAThirdOfTheWidthRoundedDown) {
  // 20 / 3 rounds down to 6, so columns 18 and 19 of the strip belong to no frame.
  EXPECT_EQ(bar->frameWidth, 6);
  EXPECT_EQ(bar->frameHeight, 6);
}

TEST_F(ScrollBarTest, ThumbFollowsPositionPageAndRangeAndFillsTheTrackForRangeZero) {
  // The arrows take 6 rows at each end of the 112-row bar, leaving rows 6 to 105 for the track.
  EXPECT_EQ(bar->TrackTop(), 6);
  EXPECT_EQ(bar->TrackBottom(), 105);  // a 100-row track
  struct Case { int position, page, range; int top, bottom; };
  // With range 100 on a 100-row track, one unit is one row. Position 10 with page 25 gives rows 16
  // to 40, while position 90 is cut off at the track's end instead of being shifted. For range 3,
  // 100 / 3 = 33 rows per unit, so the thumb covers rows 39 to 71. A range of 0 or -1, or a page
  // larger than the range, fills the whole track.
  for (const Case& c : {Case{0, 10, 0, 6, 105}, Case{7, 3, 0, 6, 105}, Case{10, 25, 100, 16, 40},
                        Case{0, 200, 100, 6, 105}, Case{90, 25, 100, 96, 105}, Case{1, 1, 3, 39, 71},
                        Case{-5, 10, 100, 6, 15}, Case{3, 10, -1, 6, 105}}) {
    bar->SetScrollInfo(c.position, c.page, c.range);
    EXPECT_EQ(bar->ThumbTop(), c.top) << c.position << "/" << c.page << "/" << c.range;
    EXPECT_EQ(bar->ThumbBottom(), c.bottom) << c.position << "/" << c.page << "/" << c.range;
  }
}

TEST_F(ScrollBarTest, PressReportsThePartAndAThumbDragReportsPositions) {
  bar->SetScrollInfo(10, 25, 100);
  host.Open();
  struct Case { int y; int part; };
  for (const Case& c : {Case{2, CVScrollBar::kUpArrow}, Case{110, CVScrollBar::kDownArrow},
                        Case{10, CVScrollBar::kAboveThumb}, Case{80, CVScrollBar::kBelowThumb},
                        Case{20, CVScrollBar::kThumb}}) {
    host.reports.clear();
    MoveTo(&host, 15, c.y);
    Press(&host, 15, c.y);
    // Only the first report is checked, because a press may be followed by others. The thumb press
    // at y 20 is left held so that the drag below continues it.
    EXPECT_EQ(host.reports.front(), (Report{30, static_cast<WPARAM>(c.part), kNotifyPressed})) << "y " << c.y;
    if (c.part != CVScrollBar::kThumb) Release(&host, 15, c.y);
  }
  // Still holding the thumb at y 20: drag it 20 rows down, then past the end of the track.
  host.reports.clear();
  // 20 rows at one row per unit moves the position from 10 to 30.
  MoveTo(&host, 15, 40);
  EXPECT_EQ(bar->GetScrollPos(), 30);
  MoveTo(&host, 200, 400);
  // Pointer positions far past the track keep the thumb inside it instead of moving it past the
  // end.
  EXPECT_EQ(bar->ThumbBottom(), bar->TrackBottom());
  Release(&host, 200, 400);
  // Both moves report code 3 with wparam 0, and the release reports code 2.
  EXPECT_EQ(host.reports, (std::vector<Report>{{30, 0, 3}, {30, 0, 3}, {30, 0, 2}}));
  // On track rows 6 to 105, the top of a 25-row thumb can go no lower than row 81. Row 81 minus
  // the track top 6 gives position 75.
  EXPECT_EQ(bar->GetScrollPos(), 75);  // the 25-row thumb stops at row 81
  EXPECT_EQ(bar->ThumbTop(), 81);
}

// The bar is built with a maxValue of 0, so only the background is drawn and the bottom row is
// blue.
TEST_F(ValueControlTest, ValueBarWithoutARangeDrawsItsBackgroundOnly) {
  const QString fill = skins.Add(QStringLiteral("fill.png"), 7, 132, Qt::red);
  const QString back = skins.Add(QStringLiteral("back.png"), 7, 132, Qt::blue);
  auto control = std::make_unique<CValueBarControl>(&host, 70, Rect{0, 0, 7, 132}, 0, 0, 0, QString(), true,
                                                        true, false);
  control->SetFillImage(fill);
  control->SetBackgroundImage(back);
  CValueBarControl* bar = host.AddControl(1, std::move(control));
  EXPECT_EQ(PixelAt(host.RenderToImage(), 3, 131), QColor(Qt::blue));
  bar->maxValue = 4;
  bar->SetValue(1);  // (132 * 2 / 4) = 66 rows filled
  const QImage image = host.RenderToImage();
  EXPECT_EQ(PixelAt(image, 3, 66), QColor(Qt::red));
  EXPECT_EQ(PixelAt(image, 3, 65), QColor(Qt::blue));
  // Out of range: a full bar at most, nothing drawn above the control.
  bar->SetControlRect({0, 20, 7, 152});
  bar->SetValue(9);
  const QImage over = host.RenderToImage();
  EXPECT_EQ(PixelAt(over, 3, 20), QColor(Qt::red));
  EXPECT_NE(PixelAt(over, 3, 10), QColor(Qt::red));
}

TEST_F(ValueControlTest, ValueBarFillsFromTheBottomByValueAtScaleOneAndTwo) {
  // Fill row r of the image is red 100 + r, so the drawn part shows which image rows it came from.
  QImage fillImage(7, 132, QImage::Format_ARGB32);
  for (int r = 0; r < 132; ++r) {
    for (int x = 0; x < 7; ++x) fillImage.setPixel(x, r, qRgb(100 + r, 0, 0));
  }
  const QString fill = skins.Add(QStringLiteral("fill.png"), fillImage);
  const QString back = skins.Add(QStringLiteral("back.png"), 7, 132, Qt::green);
  // c = height * (value + 1) / maxValue rows from the bottom, one more when scaled and c is odd; the top
  // drawn row shows image row 132 - rows / scale.
  struct Case { float scale; int value; int rows; int topImageRow; };
  // Take scale 2 and value 4: 264 * 5 / 40 = 33 rows. 33 is odd, so 34 rows are drawn, and the top
  // row shows image row 132 - 34 / 2 = 115. Value 45 is past the maximum of 40 and still fills
  // only 264 rows.
  for (const Case& c : {Case{1.0F, 0, 3, 129}, Case{1.0F, 19, 66, 66}, Case{1.0F, 39, 132, 0},
                        Case{2.0F, 0, 6, 129}, Case{2.0F, 4, 34, 115}, Case{2.0F, 39, 264, 0},
                        Case{2.0F, 45, 264, 0}}) {
    SCOPED_TRACE(testing::Message() << "value " << c.value << " at scale " << c.scale);
    // The scale is set before the window and the control's rectangle are built from it, and the
    // guard puts back 1.0 after each case.
    ScaleGuard scale(ui, c.scale);
    TestHost window{ui};
    window.resize(100, 300);
    auto control = std::make_unique<CValueBarControl>(&window, 70, Rect{10, 10, 10 + ui.Scaled(7), 10 + ui.Scaled(132)},
                                                          40, 0, 0, QString(), true, true, false);
    control->SetFillImage(fill);
    control->SetBackgroundImage(back);
    control->SetValue(c.value);
    const Rect r = window.AddControl(1, std::move(control))->rect;
    const QImage image = window.RenderToImage();
    int rows = 0;
    while (rows < r.Height() && PixelAt(image, r.left + 3, r.bottom - 1 - rows).green() == 0) ++rows;
    EXPECT_EQ(rows, c.rows);
    // r.bottom - rows is the topmost filled row. Its red value, minus 100, gives the image row
    // that was drawn there.
    EXPECT_EQ(PixelAt(image, r.left + 3, r.bottom - rows).red(), 100 + c.topImageRow);
    EXPECT_EQ(PixelAt(image, r.left + 3, r.bottom - 1).red(), 100 + 131) << "the bottom row is the image's last";
  }
}

// A flat tree: rows are root nodes; node 1 has children (hidden unless expanded).
class FlatTree : public ITreeListModel {
 public:
  // Collapsed, the tree shows roots 0 to 2. Expanded, child 0 of root 1 is placed at row 2 and
  // root 2 moves down to row 3.
  int VisibleRowCount() const override { return expanded ? 4 : 3; }
  TreeAddress RowAddress(int row) const override {
    TreeAddress a;
    if (expanded && row == 2) {
      a.level = 1;
      a.index[0] = 1;
      a.index[1] = 0;
      return a;
    }
    a.level = 0;
    a.index[0] = expanded && row == 3 ? 2 : row;
    return a;
  }
  TreeNodeView Node(const TreeAddress& a) const override {
    // Only root 1 reports itself as a folder. Every node reports the tree's one expanded flag.
    return {QStringLiteral("node"), a.level == 0 && a.index[0] == 1, expanded};
  }
  void SetExpanded(const TreeAddress&, bool on) override { expanded = on; }
  void Select(const TreeAddress& a) override { selected = a; }
  bool expanded = false;
  TreeAddress selected;
};

// Each click reports code 2 under the list's id 40. A click below the last row clears the
// selection in the list and in the model.
TEST_F(ValueControlTest, TreeListSelectsTheRowUnderAPressClearsBelowTheLastAndOpensFolders) {
  const QString icon = skins.Add(QStringLiteral("folder.png"), 12, 12, Qt::yellow);
  FlatTree tree;
  auto control = std::make_unique<CEditShowList>(&host, 40, Rect{10, 10, 170, 170}, QString(), true, true, false);
  control->SetFolderIcons(icon, icon);
  control->SetModel(&tree);
  CEditShowList* list = host.AddControl(1, std::move(control));
  host.Open();
  Click(&host, 100, 15);
  EXPECT_EQ(list->selectedRow, 0);
  EXPECT_EQ(tree.selected.level, 0);
  Click(&host, 100, 150);  // below the last row
  EXPECT_EQ(list->selectedRow, -1);
  EXPECT_EQ(tree.selected.level, -1);
  // x 15 is near the list's left edge at 10, and y 35 falls in row 1, the folder root.
  Click(&host, 15, 35);  // on the folder icon of row 1
  EXPECT_TRUE(tree.expanded);
  EXPECT_EQ(list->selectedRow, 1);
  EXPECT_EQ(host.CodesOf(40), (std::vector<LPARAM>{2, 2, 2})) << "a press alone reports nothing";
}

TEST(ListRows, VisibleRowsCountAHalfRowAsARow) {
  struct Case { float scale; int height; int rows; };
  // 150 rows at scale 1 give 8 visible rows while 149 give 7, which puts the cut between 7.45 and
  // 7.5 rows of 20. At scale 2, 300 rows show the same 8.
  for (const Case& c : {Case{1.0F, 160, 8}, Case{1.0F, 150, 8}, Case{1.0F, 149, 7}, Case{2.0F, 300, 8}}) {
    UiContext ui;
    ui.SetScale(c.scale);
    EXPECT_EQ(VisibleListRows(ui, c.height), c.rows) << c.scale << " " << c.height;
  }
}

class KeyNames : public IActionListModel {
 public:
  int ActionCount() const override { return 0; }
  std::uint32_t Action(int) const override { return 0; }
  QString KeyName(int code) const override { return QStringLiteral("key%1").arg(code); }
};

TEST(ActionText, PausesMovesWheelAndKeys) {
  struct Case { std::uint32_t word; const char* text; };
  // Words are b0 (code) in the low byte, then b1, b2, b3.
  for (const Case& c : {Case{0x64000003, "100ms"}, Case{0x01000000 | 0x00FF0003, "65281ms"}, Case{0x05000006, "5ms"},
                        Case{0x050000E5, "Move Right 5"}, Case{0xFB0000E5, "Move Left 5"},
                        Case{0xFB0000E6, "Move Up 5"}, Case{0x7F0000E6, "Move Down 127"},
                        Case{0x800000E7, "Wheel Up 128"}, Case{0x010000E7, "Wheel Down 1"},
                        Case{0x00008041, "key65"}, Case{0x000000E0, "key224"}}) {
    // A pause's milliseconds read b3 as the low byte and b2 as the high byte. In 0x01FF0003, b3 is
    // 0x01 and b2 is 0xFF, which gives 0xFF01 = 65281. Moves and wheel steps read b3 as a signed
    // byte, so 0xFB is 5 to the left or up.
    EXPECT_EQ(ActionText(c.word, KeyNames()), QString::fromLatin1(c.text)) << std::hex << c.word;
  }
}

class Actions : public IActionListModel {
 public:
  int ActionCount() const override { return static_cast<int>(words.size()); }
  // at() throws on an index past the words instead of reading beyond them.
  std::uint32_t Action(int index) const override { return words.at(static_cast<std::size_t>(index)); }
  QString KeyName(int code) const override { return QStringLiteral("key%1").arg(code); }
  std::vector<std::uint32_t> words;
};

TEST_F(ValueControlTest, ActionListDrawsARowPerActionWithItsIconAndSelectsTheRowUnderAPress) {
  const QString down = skins.Add(QStringLiteral("macro_down.png"), 10, 10, Qt::red);
  const QString up = skins.Add(QStringLiteral("macro_up.png"), 10, 10, Qt::green);
  const QString delay = skins.Add(QStringLiteral("macro_time.png"), 10, 10, Qt::blue);
  // Both scales run in one test; the window is built after the guard so that its rows and icons
  // use that scale.
  for (float s : {1.0F, 2.0F}) {
    SCOPED_TRACE(s);
    ScaleGuard scale(ui, s);
    TestHost window(ui, 400, 400);
    Actions actions;
    // Press A, 50 ms, release A: three rows.
    actions.words = {0x00000041, 0x32000003, 0x00008041};
    auto control = std::make_unique<CImageShowList>(&window, 50, Rect{10, 10, 10 + ui.Scaled(160), 10 + ui.Scaled(150)},
                                                    QString(), true, true, false);
    control->SetIcons(down, up, delay);
    control->SetModel(&actions);
    CImageShowList* list = window.AddControl(1, std::move(control));
    window.Open();
    const int row = ui.Scaled(20);
    // The icon of row k sits at (left + 17s - 15s, top + 20s k + 3s).
    const auto icon = [&](int k) {
      return PixelAt(window.RenderToImage(), 10 + ui.Scaled(2) + 1, 10 + row * k + ui.Scaled(3) + 1);
    };
    EXPECT_EQ(icon(0), QColor(Qt::red)) << "a press";
    EXPECT_EQ(icon(1), QColor(Qt::blue)) << "a pause";
    EXPECT_EQ(icon(2), QColor(Qt::green)) << "a release";
    EXPECT_EQ(icon(3), QColor(75, 75, 75)) << "no fourth row";

    // The click lands halfway down row 1, the pause.
    Click(&window, 100, 10 + row + row / 2);
    EXPECT_EQ(list->selectedRow, 1);
    EXPECT_EQ(PixelAt(window.RenderToImage(), 10 + ui.Scaled(100), 10 + row + 2), QColor(53, 160, 222));
    // Unlike the tree list, a click below the last row keeps the current selection.
    Click(&window, 100, 10 + row * 5);  // below the last action: the selection stays
    EXPECT_EQ(list->selectedRow, 1);
    // Only the two clicks that select a row are reported, each with code 2.
    EXPECT_EQ(window.CodesOf(50), (std::vector<LPARAM>{2, 2}));

    // A macro holds at most 336 actions; more words show as 336 rows.
    actions.words.assign(400, 0x00000041);
    EXPECT_EQ(list->RowCount(), 336);
  }
}

}  // namespace
}  // namespace pelrin::test
