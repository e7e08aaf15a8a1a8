// The control factory: rows of every kind built at two scales, runs expanded, start states, images and
// captions, the selections the radio-style buttons and tabs share with their window, and rows of the
// window's own controls made by its builder.
#include <typeinfo>

#include "tests/ui/ui_test_support.h"
#include "ui/buttons.h"
#include "ui/control_table.h"
#include "ui/list_controls.h"
#include "ui/value_controls.h"

namespace pelrin::test {
namespace {

using enum ControlKind;

// Per-item vertical offsets for the digit run of row 110: item k sits kDigitOffsets[k] below the
// row's rectangle, so the tops are 60, 80, 101 and 120, and the uneven 41 shows the offsets are
// used as given rather than as a fixed step.
constexpr int kDigitOffsets[] = {0, 20, 41, 60};

// The radio group shared by rows 180 and 181, one member per identifier; the fixture's selection
// starts at 0x1, the value listed for 180, which the image test expects to leave 180 selected.
constexpr RadioMember kSides[] = {{180, 0x1, 0x3}, {181, 0x2, 0x3}};

// A made-up form: one or more rows of every kind, in lists 1 to 7.
constexpr ControlRow kRows[] = {
    {.id = 101, .kind = kImageButton, .rect = {300, 4, 315, 19}, .images = {"skins/close_n.png", "skins/close_h.png"}},
    {.id = 102, .kind = kImageButton, .rect = {10, 30, 110, 50}, .images = {"skins/wide_n.png"}, .lang = 8,
     .flags = kReportsHover, .insetLeft = 10},
    {.id = 110, .kind = kStaticImage, .rect = {10, 60, 20, 70}, .images = {"skins/digit%1.png"}, .count = 4,
     .idStep = 0, .yOffsets = kDigitOffsets, .hiddenFrom = 2},
    {.id = 120, .kind = kComboButton, .rect = {30, 60, 130, 75}, .images = {"skins/combo_n.png", "skins/combo_h.png"},
     .resultMessage = 1500, .count = 3, .dy = 25, .hiddenFrom = 2},
    {.id = 130, .kind = kComboButton, .rect = {140, 60, 240, 75}, .images = {"skins/combo2_n.png"}, .text = "First",
     .flags = kCreateHidden, .resultMessage = 1501},
    {.id = 140, .kind = kStaticText, .rect = {140, 90, 180, 108}, .text = "42%", .textColor = Rgb(128, 128, 128),
     .fontHeight = 16, .fontFace = "Tahoma"},
    {.id = 141, .kind = kStaticText, .rect = {190, 90, 300, 108}, .lang = 16, .count = 3, .idStep = 0, .dy = 21,
     .langStep = 1},
    {.id = 150, .kind = kCheckButton, .rect = {10, 160, 300, 185}, .images = {"skins/head_n.png", "skins/head_h.png"},
     .lang = 11, .flags = kCreateChecked | kRepaintsWindow},
    {.id = 151, .kind = kCheckButton, .list = 2, .rect = {10, 190, 21, 201},
     .images = {"skins/tick_n.png", "skins/tick_h.png", "skins/tick_d.png"}, .count = 4, .dx = 20, .hiddenFrom = 3},
    {.id = 160, .kind = kColorSelectButton, .list = 2, .rect = {100, 190, 126, 202}},
    {.id = 161, .kind = kVerticalSlider, .list = 2, .rect = {130, 190, 137, 300},
     .images = {"skins/bar_fill.png", "skins/bar_track.png"}, .flags = kCreateHidden, .steps = 40},
    {.id = 170, .kind = kColorSelectCheckButton, .list = 3, .rect = {150, 190, 171, 210},
     .images = {"skins/swatch_n.png", "skins/swatch_s.png"}, .flags = kCreateChecked},
    {.id = 171, .kind = kSlider, .list = 3, .rect = {180, 190, 325, 203}, .images = {"skins/knob.png"}, .steps = 4,
     .marginA = 6, .marginB = 7},
    {.id = 180, .kind = kRadioButton, .list = 5, .rect = {10, 310, 40, 340},
     .images = {"skins/side_n.png", nullptr, "skins/side_d.png"}},
    {.id = 181, .kind = kRadioButton, .list = 5, .rect = {50, 310, 80, 340}, .flags = kCreateDisabled},
    {.id = 190, .kind = kTab, .rect = {90, 310, 190, 330},
     .images = {"skins/tab_n.png", "skins/tab_h.png", "skins/tab_s.png"}, .flags = kCreateHidden | kRepaintsWindow,
     .count = 3, .dy = 25},
    {.id = 195, .kind = kLinkButton, .rect = {200, 310, 330, 328}, .text = "https://pelrin.example/",
     .flags = kCreateInvisible},
    {.id = 196, .kind = kValueBar, .list = 7, .rect = {340, 10, 347, 86},
     .images = {"skins/bar2_fill.png", "skins/bar2_track.png"}, .steps = 10, .marginA = 2, .marginB = 3},
    {.id = 197, .kind = kVScrollBar, .list = 4, .rect = {500, 40, 512, 200}},
    {.id = 198, .kind = kTreeList, .list = 4, .rect = {300, 40, 480, 200},
     .images = {"skins/open.png", "skins/closed.png"}},
    {.id = 199, .kind = kActionList, .list = 4, .rect = {300, 210, 480, 330},
     .images = {"skins/key_down.png", "skins/key_up.png", "skins/delay.png"}},
};

// Runs every test at each scale in the instantiation, so each expected rectangle is checked after
// scaling.
class ControlTableTest : public QtFixture, public ::testing::WithParamInterface<float> {
 protected:
  // Writes one single-colour skin file for every image each row names, so the factory can load
  // them from the skin folder.
  ControlTableTest() {
    for (const ControlRow& row : kRows) {
      // One pass per item of a run, so a "%1" name gets a separate file for each item.
      for (int k = 0; k < row.count; ++k) {
        // Normal looks red, hover looks green, the third look blue, the fourth white.
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
        // The slot picks the colour, so a test can tell from the pixel which slot a control's
        // image came from.
        for (std::size_t slot = 0; slot < row.images.size(); ++slot) {
          // A null slot, such as row 180's hover image, gets no file; the control must then fall
          // back to another image.
          if (row.images[slot] == nullptr) continue;
          // Relies on every image path starting with that six-character prefix.
          QString file = QString::fromUtf8(row.images[slot]).mid(6);  // without "skins/"
          // Items count from one in file names: k = 2 writes "digit3.png", the file the third
          // digit loads.
          if (file.contains(QLatin1String("%1"))) file = file.arg(k + 1);
          // Each file is 10 by 10 pixels, large enough for Colour to sample pixel (1, 1).
          skins.Add(file, 10, 10, colours[slot]);
        }
      }
    }
    // Starts the test body with an empty record, so the check after BuildControls sees only the
    // loads the factory attempted.
    ui.missingSkinFiles.clear();
    // Caption lookups return "entry N", so lang = 8 yields the caption "entry 8" in the expected
    // cases.
    context.languageText = [](int entry) { return QStringLiteral("entry %1").arg(entry); };
    // The radio buttons and tabs built from the rows point at these two selections, as the image
    // test checks.
    context.radios = &radios;
    context.tabs = &tabs;
  }
  ~ControlTableTest() override { ui.missingSkinFiles.clear(); }

  // The design rectangle in device pixels: every value times the scale, truncated.
  static Rect Device(const Rect& d, float s) {
    // Each coordinate is scaled and then truncated. At scale 1.5, 471 becomes 706.5 and then 706,
    // as the truncation test expects.
    return {static_cast<int>(static_cast<float>(d.left) * s), static_cast<int>(static_cast<float>(d.top) * s),
            static_cast<int>(static_cast<float>(d.right) * s), static_cast<int>(static_cast<float>(d.bottom) * s)};
  }
  // The list a control went into and the control; list 0 when it is in none.
  std::pair<int, CControlBase*> Find(unsigned id, int nth = 0) const {
    // Lists are searched in order 1 to 7, and nth counts matches across all lists; this lets a run
    // built with idStep 0 be found by position.
    for (int list = 1; list <= 7; ++list) {
      for (const auto& control : host.Controls(list)) {
        // The post-decrement compares before counting down, so nth = 2 passes over two matches and
        // returns the third.
        if (control->id == id && nth-- == 0) return {list, control.get()};
      }
    }
    // Tests assert a non-null control, so an identifier that was not built fails there.
    return {0, nullptr};
  }
  // A null image gives an invalid QColor, which matches none of the fixture's colours.
  static QColor Colour(const SkinImage& image) { return image.IsNull() ? QColor() : QColor(image.Image().pixel(1, 1)); }

  SkinFolder skins{ui};
  TestHost host{ui};
  RadioSelection radios{kSides, 0x1};
  // Covers the tab run 190, 191 and 192.
  TabSelection tabs{.firstId = 190, .count = 3};
  ControlContext context;
};

TEST_P(ControlTableTest, EveryKindIsBuiltScaledCaptionedAndListed) {
  const float s = GetParam();
  ScaleGuard scale(ui, s);
  // The built controls come back in row order, with each run expanded in place.
  const std::vector<CControlBase*> built = BuildControls(host, kRows, context);
  // Every skin file loads; the scroll bar's arrows are the program's embedded images, not linked here.
  QStringList missing = ui.missingSkinFiles;
  missing.removeIf([](const QString& name) { return name.startsWith(QLatin1String(":/")); });
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();

  struct Case {
    unsigned id;
    int nth;  // among controls with this identifier
    const std::type_info& type;
    int list;
    Rect design;
    QString caption;
    bool visible, shown, disabled;
  };
  const QString none;
  // Runs advance by dx or dy and add idStep to the identifier, which defaults to one: combo 120
  // becomes 120, 121 and 122 at tops 60, 85 and 110, and items from hiddenFrom onward start
  // hidden. Rows without a list go into list 1. kCreateHidden clears shown but keeps visible,
  // while kCreateInvisible does the reverse. Static images and static text start disabled without
  // any flag.
  const Case cases[] = {
      {101, 0, typeid(CImageButton), 1, {300, 4, 315, 19}, none, true, true, false},
      {102, 0, typeid(CImageButton), 1, {10, 30, 110, 50}, QStringLiteral("entry 8"), true, true, false},
      {110, 0, typeid(CStaticImage), 1, {10, 60, 20, 70}, none, true, true, true},
      {110, 1, typeid(CStaticImage), 1, {10, 80, 20, 90}, none, true, true, true},
      {110, 2, typeid(CStaticImage), 1, {10, 101, 20, 111}, none, true, false, true},
      {110, 3, typeid(CStaticImage), 1, {10, 120, 20, 130}, none, true, false, true},
      {120, 0, typeid(CComboButton), 1, {30, 60, 130, 75}, none, true, true, false},
      {121, 0, typeid(CComboButton), 1, {30, 85, 130, 100}, none, true, true, false},
      {122, 0, typeid(CComboButton), 1, {30, 110, 130, 125}, none, true, false, false},
      {130, 0, typeid(CComboButton), 1, {140, 60, 240, 75}, none, true, false, false},
      {140, 0, typeid(CStaticText), 1, {140, 90, 180, 108}, none, true, true, true},
      {141, 2, typeid(CStaticText), 1, {190, 132, 300, 150}, none, true, true, true},
      {150, 0, typeid(CCheckButton), 1, {10, 160, 300, 185}, QStringLiteral("entry 11"), true, true, false},
      {153, 0, typeid(CCheckButton), 2, {50, 190, 61, 201}, none, true, true, false},
      {154, 0, typeid(CCheckButton), 2, {70, 190, 81, 201}, none, true, false, false},
      {160, 0, typeid(CColorSelectButton), 2, {100, 190, 126, 202}, none, true, true, false},
      {161, 0, typeid(CVerticalSliderControl), 2, {130, 190, 137, 300}, none, true, false, false},
      {170, 0, typeid(CColorSelectCheckButton), 3, {150, 190, 171, 210}, none, true, true, false},
      {171, 0, typeid(CSliderControl), 3, {180, 190, 325, 203}, none, true, true, false},
      {180, 0, typeid(CRadioButton), 5, {10, 310, 40, 340}, none, true, true, false},
      {181, 0, typeid(CRadioButton), 5, {50, 310, 80, 340}, none, true, true, true},
      {192, 0, typeid(CTabControl), 1, {90, 360, 190, 380}, none, true, false, false},
      {195, 0, typeid(CLinkButton), 1, {200, 310, 330, 328}, QStringLiteral("https://pelrin.example/"), false, true,
       false},
      {196, 0, typeid(CValueBarControl), 7, {340, 10, 347, 86}, none, true, true, false},
      {197, 0, typeid(CVScrollBar), 4, {500, 40, 512, 200}, none, true, true, false},
      {198, 0, typeid(CEditShowList), 4, {300, 40, 480, 200}, none, true, true, false},
      {199, 0, typeid(CImageShowList), 4, {300, 210, 480, 330}, none, true, true, false},
  };
  // Each case finds its control by identifier and position, then checks its exact class, its list,
  // its scaled rectangle, its caption and its three start states.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " #" << c.nth << " at scale " << s);
    const auto [list, control] = Find(c.id, c.nth);
    ASSERT_NE(control, nullptr);
    // Compares the dynamic type, so a subclass of the expected class fails.
    EXPECT_TRUE(typeid(*control) == c.type) << typeid(*control).name();
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(control->rect, Device(c.design, s));
    EXPECT_EQ(control->text, c.caption);
    EXPECT_EQ(control->visible, c.visible);
    EXPECT_EQ(control->shown, c.shown);
    EXPECT_EQ(control->disabled, c.disabled);
  }
  // 2 + 4 + 3 + 1 + 1 + 3 + 1 + 4 + 1 + 1 + 1 + 1 + 2 + 3 + 1 + 1 + 3, in row order.
  ASSERT_EQ(built.size(), 33U);
  // The first row built comes first and the last row built comes last.
  EXPECT_EQ(built.front()->id, 101U);
  EXPECT_EQ(built.back()->id, 199U);
}

TEST_P(ControlTableTest, ImagesFontsColoursAndFlagsReachTheControls) {
  const float s = GetParam();
  ScaleGuard scale(ui, s);
  BuildControls(host, kRows, context);
  const QColor red(Qt::red), green(Qt::green), blue(Qt::blue);

  // Slots 0 and 1 become the normal and hover images; without kReportsHover, reportsHover stays
  // false.
  auto* close = dynamic_cast<CImageButton*>(host.GetControl(101));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(Colour(close->normalImage), red);
  EXPECT_EQ(Colour(close->hoverImage), green);
  EXPECT_FALSE(close->reportsHover);
  auto* wide = dynamic_cast<CImageButton*>(host.GetControl(102));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(Colour(wide->hoverImage), red) << "a missing hover image takes the normal one";
  EXPECT_TRUE(wide->reportsHover);
  // The row's insetLeft is scaled like the rectangle.
  EXPECT_EQ(wide->leftInset, Scaled(10.0, s));

  // The third digit is its own file.
  auto* third = dynamic_cast<CStaticImage*>(Find(110, 2).second);
  ASSERT_NE(third, nullptr);
  // Confirms that the "%1" name was expanded for this item rather than reused from the first.
  EXPECT_FALSE(third->image.IsNull());

  auto* combo = dynamic_cast<CComboButton*>(host.GetControl(121));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetComboText(), QString()) << "a combo without text shows none";
  // The result message is copied to every item of the run: 121 is the second combo of row 120.
  EXPECT_EQ(combo->resultMessage, 1500U);
  auto* first = dynamic_cast<CComboButton*>(host.GetControl(130));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetComboText(), QStringLiteral("First"));
  EXPECT_EQ(first->resultMessage, 1501U);

  auto* percent = dynamic_cast<CStaticText*>(host.GetControl(140));
  ASSERT_NE(percent, nullptr);
  // Text from a static text row goes to displayText, not to the caption, which is why case 140
  // expects no caption.
  EXPECT_EQ(percent->displayText, QStringLiteral("42%"));
  EXPECT_EQ(percent->textColor, Rgb(128, 128, 128));
  EXPECT_EQ(percent->font.family(), QStringLiteral("Tahoma"));
  // The font height is scaled, and the face is kept as given.
  EXPECT_EQ(percent->font, MakeFont(Scaled(16.0, s), QStringLiteral("Tahoma")));
  // With langStep 1, the run's three items take language entries 16, 17 and 18.
  const QString legends[] = {QStringLiteral("entry 16"), QStringLiteral("entry 17"), QStringLiteral("entry 18")};
  for (int k = 0; k < 3; ++k) {
    auto* legend = dynamic_cast<CStaticText*>(Find(141, k).second);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->displayText, legends[k]);
    EXPECT_EQ(legend->textColor, Rgb(180, 180, 180)) << "the grey of the labels without a colour";
  }

  auto* header = dynamic_cast<CCheckButton*>(host.GetControl(150));
  ASSERT_NE(header, nullptr);
  // kCreateChecked and kRepaintsWindow become the checked and repaintsWindow states.
  EXPECT_TRUE(header->checked);
  EXPECT_TRUE(header->repaintsWindow);
  EXPECT_EQ(Colour(header->checkedImage), green) << "a missing checked image takes the hover one";
  auto* tick = dynamic_cast<CCheckButton*>(host.GetControl(151));
  ASSERT_NE(tick, nullptr);
  EXPECT_FALSE(tick->checked);
  EXPECT_FALSE(tick->repaintsWindow);
  // A third image becomes the checked image, shown blue because it came from slot 2.
  EXPECT_EQ(Colour(tick->checkedImage), blue);

  auto* colourBar = dynamic_cast<CColorSelectButton*>(host.GetControl(160));
  ASSERT_NE(colourBar, nullptr);
  // A colour select button without images uses its whole rectangle as the swatch.
  EXPECT_EQ(colourBar->swatchRect, colourBar->rect);

  auto* level = dynamic_cast<CVerticalSliderControl*>(host.GetControl(161));
  ASSERT_NE(level, nullptr);
  // For a vertical slider, steps becomes maxValue.
  EXPECT_EQ(Colour(level->fillImage), red) << "the first image listed is the fill";
  EXPECT_EQ(Colour(level->backgroundImage), green);
  EXPECT_EQ(level->maxValue, 40);
  auto* valueBar = dynamic_cast<CValueBarControl*>(host.GetControl(196));
  ASSERT_NE(valueBar, nullptr);
  EXPECT_EQ(valueBar->maxValue, 10);
  // On a value bar, marginA and marginB become scaled top and bottom margins; on a horizontal
  // slider, below, the same fields become left and right margins.
  EXPECT_EQ(valueBar->topMargin, Scaled(2.0, s));
  EXPECT_EQ(valueBar->bottomMargin, Scaled(3.0, s));

  auto* swatch = dynamic_cast<CColorSelectCheckButton*>(host.GetControl(170));
  ASSERT_NE(swatch, nullptr);
  // For this kind, kCreateChecked means selected, and the second slot becomes the selected image.
  EXPECT_TRUE(swatch->selected);
  EXPECT_EQ(Colour(swatch->selectedImage), green);

  auto* slider = dynamic_cast<CSliderControl*>(host.GetControl(171));
  ASSERT_NE(slider, nullptr);
  // Four steps give four knob positions.
  EXPECT_EQ(slider->StepPositions().size(), 4U);
  EXPECT_EQ(slider->leftMargin, Scaled(6.0, s));
  EXPECT_EQ(slider->rightMargin, Scaled(7.0, s));
  EXPECT_FALSE(slider->knobImage.IsNull());

  auto* side = dynamic_cast<CRadioButton*>(host.GetControl(180));
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->selection, &radios);
  // The shared selection starts at 180's member value, so this button reports itself selected.
  EXPECT_TRUE(side->IsSelected());
  // Its null hover slot falls back to the normal image, which is red.
  EXPECT_EQ(Colour(side->hoverImage), red);
  EXPECT_EQ(Colour(side->selectedImage), blue);

  // Checks the middle tab of the run, to show that the selection and the flags reach every item.
  auto* tab = dynamic_cast<CTabControl*>(host.GetControl(191));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->selection, &tabs);
  EXPECT_TRUE(tab->repaintsWindow);
  EXPECT_EQ(Colour(tab->selectedHoverImage), blue) << "a missing selected-hover image takes the selected one";

  auto* tree = dynamic_cast<CEditShowList*>(host.GetControl(198));
  ASSERT_NE(tree, nullptr);
  // Tree lists take slots 0 and 1 as the open and closed icons; action lists take slot 2 as the
  // delay icon.
  EXPECT_EQ(Colour(tree->openIcon), red);
  EXPECT_EQ(Colour(tree->closedIcon), green);
  auto* actions = dynamic_cast<CImageShowList*>(host.GetControl(199));
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(Colour(actions->delayIcon), blue);
}

// A control of the window's own, made by its builder from the item the factory expanded.
class Marker : public CControlBase {
 public:
  // Copies from the expanded item: the item's position in its run, the first image name, the
  // second image name or the first if the second is missing, and the row's custom value.
  Marker(CWindowBase* host, const ControlItem& item)
      : CControlBase(host, item.id, item.rect, item.caption, item.visible, item.shown, item.disabled, true),
        index(item.index),
        picture(item.Image(0)),
        hoverPicture(item.ImageOr(1, 0)),
        custom(item.row.custom) {}
  // Paints a solid colour so the control draws something.
  void Draw(QPainter& painter, const Rect&) override { painter.fillRect(rect.ToQRect(), Qt::magenta); }
  // These fields record what the builder received, so the test can compare them item by item.
  int index;
  QString picture, hoverPicture;
  int custom;
};

TEST_P(ControlTableTest, CustomRowsAreMadeByTheWindowsBuilderAndTreatedAsAnyOther) {
  const float s = GetParam();
  ScaleGuard scale(ui, s);
  // Row 300 is a three-item run of the window's own kind. Row 310 is refused by the builder. Row
  // 320 is an ordinary row, included to show that building continues after both.
  const ControlRow rows[] = {
      {.id = 300, .kind = kCustom, .list = 6, .rect = {10, 10, 30, 20}, .images = {"skins/mark%1.png"}, .lang = 40,
       .flags = kCreateDisabled | kRepaintsWindow, .fontHeight = 11, .fontFace = "Tahoma", .count = 3, .dx = 30,
       .hiddenFrom = 2, .langStep = 1, .custom = 7},
      {.id = 310, .kind = kCustom, .rect = {0, 0, 5, 5}, .custom = 8},  // the builder makes nothing of it
      {.id = 320, .kind = kStaticText, .list = 6, .rect = {0, 30, 50, 48}, .text = "after"},
  };
  // The custom value of each row the builder is asked to build, in the order the calls are made.
  std::vector<int> asked;
  // Called once per item of a custom run; a null result means no control is made.
  context.buildCustom = [&](CDlgBase& into, const ControlItem& item) -> std::unique_ptr<CControlBase> {
    EXPECT_EQ(&into, &host);
    asked.push_back(item.row.custom);
    if (item.row.custom != 7) return nullptr;
    return std::make_unique<Marker>(&into, item);
  };
  const std::vector<CControlBase*> built = BuildControls(host, rows, context);
  // Three calls for row 300's run and one for row 310, in row order.
  EXPECT_EQ(asked, (std::vector<int>{7, 7, 7, 8}));
  ASSERT_EQ(built.size(), 4U);
  // The builder returned null for row 310, so no control has that identifier and built[3] is row
  // 320.
  EXPECT_EQ(host.GetControl(310), nullptr);
  EXPECT_EQ(built[3]->id, 320U);
  // The three markers and the static text all went into list 6.
  ASSERT_EQ(host.Controls(6).size(), 4U);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    auto* marker = dynamic_cast<Marker*>(built[static_cast<std::size_t>(k)]);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(host.Controls(6)[static_cast<std::size_t>(k)].get(), marker);
    EXPECT_EQ(marker->id, 300U + static_cast<unsigned>(k));
    EXPECT_EQ(marker->index, k);
    // Each marker moves right by dx: item 1 spans 40 to 60 at design scale.
    EXPECT_EQ(marker->rect, Device({10 + 30 * k, 10, 30 + 30 * k, 20}, s));
    EXPECT_EQ(marker->text, QStringLiteral("entry %1").arg(40 + k));
    // Image names reach the builder with "%1" expanded and the "skins/" prefix kept.
    EXPECT_EQ(marker->picture, QStringLiteral("skins/mark%1.png").arg(k + 1));
    EXPECT_EQ(marker->hoverPicture, marker->picture) << "a missing image takes its fallback";
    EXPECT_EQ(marker->custom, 7);
    EXPECT_TRUE(marker->disabled);
    // The kCreateDisabled, hiddenFrom and kRepaintsWindow values, and the font below, are checked
    // even though Marker's constructor never sets a font or repaintsWindow.
    EXPECT_EQ(marker->shown, k < 2);
    EXPECT_TRUE(marker->repaintsWindow);
    EXPECT_EQ(marker->font, MakeFont(Scaled(11.0, s), QStringLiteral("Tahoma")));
  }
  // Without a builder the window's own rows build nothing, and the rest still does.
  TestHost plain{ui};
  // An empty context has no builder, so only row 320 is built.
  EXPECT_EQ(BuildControls(plain, rows, ControlContext{}).size(), 1U);
}

// Scales 1 and 2 give whole-pixel results; the half-pixel case is checked separately below.
INSTANTIATE_TEST_SUITE_P(Scales, ControlTableTest, ::testing::Values(1.0F, 2.0F));

TEST(ControlTableScale, HalfPixelsAreTruncated) {
  App();
  UiContext ui;
  ui.SetScale(1.5F);
  TestHost host{ui};
  const ControlRow rows[] = {{.id = 1, .kind = kComboButton, .rect = {42, 450, 204, 471}}};
  const std::vector<CControlBase*> built = BuildControls(host, rows, {});
  ASSERT_EQ(built.size(), 1U);
  // At scale 1.5, 42, 450, 204 and 471 give 63, 675, 306 and 706.5; the last is truncated to 706.
  EXPECT_EQ(built[0]->rect, (Rect{63, 675, 306, 706}));
}

TEST(ControlTableRun, AnItemBeyondItsOffsetsMovesByTheStep) {
  App();
  UiContext ui;
  TestHost host{ui};
  // Only two offsets for a run of three items.
  constexpr int kTwo[] = {0, 100};
  const ControlRow rows[] = {
      {.id = 10, .kind = kStaticText, .rect = {0, 0, 10, 10}, .count = 3, .dy = 7, .yOffsets = kTwo}};
  const std::vector<CControlBase*> built = BuildControls(host, rows, {});
  ASSERT_EQ(built.size(), 3U);
  // Item 1 uses its offset of 100, not the step of 7.
  EXPECT_EQ(built[1]->rect, (Rect{0, 100, 10, 110}));
  // Item 2 has no offset, so it moves by the step: 2 × 7 = 14.
  EXPECT_EQ(built[2]->rect, (Rect{0, 14, 10, 24}));
  // The identifier advances by the default step of one: 10 + 2.
  EXPECT_EQ(built[2]->id, 12U);
}

}  // namespace
}  // namespace pelrin::test
