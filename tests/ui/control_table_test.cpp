// The control factory: rows of every kind built at two scales, runs expanded, start states, images and
// captions, and the selections the radio-style buttons and tabs share with their window.
#include <typeinfo>

#include "tests/ui/ui_test_support.h"
#include "ui/buttons.h"
#include "ui/control_table.h"
#include "ui/list_controls.h"
#include "ui/value_controls.h"

namespace pelrin::test {
namespace {

using enum ControlKind;

constexpr int kSerialOffsets[] = {0, 30, 59, 88, 117, 146, 175, 204, 233};

constexpr RadioMember kRates[] = {{3030, 0x10000, 0xF0000}, {3031, 0x20000, 0xF0000}, {3032, 0x40000, 0xF0000},
                                  {3033, 0x80000, 0xF0000}, {3510, 0x100000, 0x300000}};

// Rows as a window declares them, one or more of every kind.
constexpr ControlRow kRows[] = {
    {.id = 2001, .kind = kImageButton, .rect = {1092, 12, 1107, 27}, .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
    {.id = 2062, .kind = kImageButton, .rect = {36, 320, 266, 345}, .images = {"skins/button1_nr.png"}, .lang = 8,
     .flags = kReportsHover, .insetLeft = 10},
    {.id = 3400, .kind = kStaticImage, .rect = {52, 82, 73, 101}, .images = {"skins/mouse/serial_number%1.png"},
     .count = 9, .idStep = 0, .yOffsets = kSerialOffsets, .hiddenFrom = 6},
    {.id = 2013, .kind = kComboButton, .rect = {82, 81, 244, 102}, .images = {"skins/combo2_nr.png", "skins/combo2_ov.png"},
     .resultMessage = 1028, .count = 9, .yOffsets = kSerialOffsets, .hiddenFrom = 6},
    {.id = 3100, .kind = kComboButton, .rect = {42, 450, 204, 471}, .images = {"skins/combo2_nr.png"},
     .text = "Profile 1", .flags = kCreateHidden, .resultMessage = 1124},
    {.id = 3406, .kind = kBattery, .rect = {80, 433, 110, 494},
     .images = {"skins/battery_full.png", "skins/battery_empty.png", "skins/battery_charging.png",
                "skins/battery_lighting.png"}},
    {.id = 3405, .kind = kStaticText, .rect = {115, 480, 155, 498}, .text = "100%", .textColor = Rgb(128, 128, 128),
     .fontHeight = 16, .fontFace = "Tahoma"},
    {.id = 3402, .kind = kStaticText, .rect = {180, 439, 320, 457}, .lang = 16, .count = 3, .idStep = 0, .dy = 21, .langStep = 1},
    {.id = 3500, .kind = kPowerManageButton, .rect = {81, 550, 221, 634}},
    {.id = 3001, .kind = kCheckButton, .rect = {846, 37, 1108, 62}, .images = {"skins/header_nr.png", "skins/header_ov.png"},
     .lang = 11, .flags = kCreateChecked | kRepaintsWindow},
    {.id = 3260, .kind = kCheckButton, .list = 2, .rect = {898, 226, 909, 237},
     .images = {"skins/check_nr.png", "skins/check_ov.png", "skins/check_dn.png"}, .count = 8, .dx = 38,
     .hiddenFrom = 5},
    {.id = 3270, .kind = kColorSelectButton, .list = 2, .rect = {891, 240, 917, 252}},
    {.id = 3280, .kind = kVerticalSlider, .list = 2, .rect = {900, 75, 907, 207},
     .images = {"skins/mouse/dpi_bar_1.png", "skins/mouse/dpi_bar_2.png"}, .flags = kCreateHidden, .steps = 40},
    {.id = 3300, .kind = kDpiValueShow, .list = 2, .rect = {938, 75, 945, 207},
     .images = {"skins/mouse/dpi_bar_1.png", "skins/mouse/dpi_bar_2.png"}, .steps = 40},
    {.id = 3290, .kind = kDpiRadioButton, .list = 2, .rect = {891, 212, 917, 223}, .images = {"skins/dpi_value.png"},
     .textColor = Rgb(1, 2, 3), .fontHeight = 11, .fontFace = "Tahoma", .count = 8, .dx = 38, .hiddenFrom = 5},
    {.id = 3180, .kind = kColorSelectCheckButton, .list = 3, .rect = {42, 134, 63, 154},
     .images = {"skins/color_select_nr.png", "skins/color_select_check.png"}, .flags = kCreateChecked},
    {.id = 3220, .kind = kSlider, .list = 3, .rect = {42, 67, 187, 80}, .images = {"skins/Slider_Circle.png"}, .steps = 4,
     .marginA = 6, .marginB = 7},
    {.id = 3030, .kind = kRadioButton, .list = 5, .rect = {59, 20, 131, 92}, .images = {"skins/125hz_nr.png", nullptr,
     "skins/125hz_dn.png"}},
    {.id = 3031, .kind = kRadioButton, .list = 5, .rect = {59, 92, 131, 164}, .flags = kCreateDisabled},
    {.id = 2049, .kind = kTab, .rect = {300, 480, 462, 501},
     .images = {"skins/profile_slot_nr.png", "skins/profile_slot_ov.png", "skins/profile_slot_nr2.png"},
     .flags = kCreateHidden | kRepaintsWindow, .count = 5, .dy = 25},
    {.id = 3503, .kind = kLinkButton, .rect = {463, 660, 663, 678}, .text = "https://pelrin.example/",
     .flags = kCreateInvisible},
    {.id = 3531, .kind = kValueBar, .list = 7, .rect = {761, 224, 768, 300},
     .images = {"skins/mouse/dpi_bar_1.png", "skins/mouse/dpi_bar_2.png"}, .steps = 10, .marginA = 2, .marginB = 3},
    {.id = 2116, .kind = kVScrollBar, .list = 4, .rect = {500, 40, 512, 200}},
    {.id = 2115, .kind = kTreeList, .list = 4, .rect = {300, 40, 480, 200},
     .images = {"skins/foldr_open.png", "skins/foldr_close.png"}},
    {.id = 2120, .kind = kActionList, .list = 4, .rect = {300, 210, 480, 330},
     .images = {"skins/macro_down.png", "skins/macro_up.png", "skins/macro_time.png"}},
    {.id = 9999, .kind = kImageButton, .list = 8, .rect = {0, 0, 10, 10}},  // no such list: builds nothing
    {.id = 9998, .kind = kStaticText, .list = 0, .rect = {0, 0, 10, 10}},
};

class ControlTableTest : public QtFixture, public ::testing::WithParamInterface<float> {
 protected:
  ControlTableTest() {
    for (const ControlRow& row : kRows) {
      for (int k = 0; k < row.count; ++k) {
        // Normal looks red, hover looks green, the third look blue, the fourth white.
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
        for (std::size_t slot = 0; slot < row.images.size(); ++slot) {
          if (row.images[slot] == nullptr) continue;
          QString file = QString::fromUtf8(row.images[slot]).mid(6);  // without "skins/"
          if (file.contains(QLatin1String("%1"))) file = file.arg(k + 1);
          skins.Add(file, 10, 10, colours[slot]);
        }
      }
    }
    // The dial loads its own images.
    for (int minutes = 3; minutes <= 10; ++minutes) {
      skins.Add(QStringLiteral("power_manage_%1min.png").arg(minutes), 10, 10, Qt::gray);
    }
    ui.missingSkinFiles.clear();
    context.languageText = [](int entry) { return QStringLiteral("entry %1").arg(entry); };
    context.radios = &radios;
    context.stages = &stages;
    context.tabs = &tabs;
  }
  ~ControlTableTest() override { ui.missingSkinFiles.clear(); }

  // The design rectangle in device pixels: every value times the scale, truncated.
  static Rect Device(const Rect& d, float s) {
    return {static_cast<int>(static_cast<float>(d.left) * s), static_cast<int>(static_cast<float>(d.top) * s),
            static_cast<int>(static_cast<float>(d.right) * s), static_cast<int>(static_cast<float>(d.bottom) * s)};
  }
  // The list a control went into and its position there; list 0 when it is in none.
  std::pair<int, CControlBase*> Find(unsigned id, int nth = 0) const {
    for (int list = 1; list <= CDlgBase::kControlListCount; ++list) {
      for (const auto& control : host.Controls(list)) {
        if (control->id == id && nth-- == 0) return {list, control.get()};
      }
    }
    return {0, nullptr};
  }
  static QColor Colour(const SkinImage& image) { return image.IsNull() ? QColor() : QColor(image.Image().pixel(1, 1)); }

  SkinFolder skins{ui};
  TestHost host{ui};
  RadioSelection radios{kRates, 0x80000};
  StageSelection stages{.firstId = 3290, .count = 8, .mask = 0x02};
  TabSelection tabs{.firstId = 2049, .count = 5};
  ControlContext context;
};

TEST_P(ControlTableTest, EveryKindIsBuiltScaledCaptionedAndListed) {
  const float s = GetParam();
  ScaleGuard scale(ui, s);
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
  const Case cases[] = {
      {2001, 0, typeid(CImageButton), 1, {1092, 12, 1107, 27}, none, true, true, false},
      {2062, 0, typeid(CImageButton), 1, {36, 320, 266, 345}, QStringLiteral("entry 8"), true, true, false},
      {3400, 0, typeid(CStaticImage), 1, {52, 82, 73, 101}, none, true, true, true},
      {3400, 5, typeid(CStaticImage), 1, {52, 228, 73, 247}, none, true, true, true},
      {3400, 6, typeid(CStaticImage), 1, {52, 257, 73, 276}, none, true, false, true},
      {3400, 8, typeid(CStaticImage), 1, {52, 315, 73, 334}, none, true, false, true},
      {2013, 0, typeid(CComboButton), 1, {82, 81, 244, 102}, none, true, true, false},
      {2018, 0, typeid(CComboButton), 1, {82, 227, 244, 248}, none, true, true, false},
      {2019, 0, typeid(CComboButton), 1, {82, 256, 244, 277}, none, true, false, false},
      {2021, 0, typeid(CComboButton), 1, {82, 314, 244, 335}, none, true, false, false},
      {3100, 0, typeid(CComboButton), 1, {42, 450, 204, 471}, none, true, false, false},
      {3406, 0, typeid(CBattery), 1, {80, 433, 110, 494}, none, true, true, true},
      {3405, 0, typeid(CStaticText), 1, {115, 480, 155, 498}, none, true, true, true},
      {3402, 2, typeid(CStaticText), 1, {180, 481, 320, 499}, none, true, true, true},
      {3500, 0, typeid(CPowerManageButton), 1, {81, 550, 221, 634}, none, true, true, false},
      {3001, 0, typeid(CCheckButton), 1, {846, 37, 1108, 62}, QStringLiteral("entry 11"), true, true, false},
      {3264, 0, typeid(CCheckButton), 2, {1050, 226, 1061, 237}, none, true, true, false},
      {3265, 0, typeid(CCheckButton), 2, {1088, 226, 1099, 237}, none, true, false, false},
      {3270, 0, typeid(CColorSelectButton), 2, {891, 240, 917, 252}, none, true, true, false},
      {3280, 0, typeid(CVerticalSliderControl), 2, {900, 75, 907, 207}, none, true, false, false},
      {3300, 0, typeid(CDPIValueShowControl), 2, {938, 75, 945, 207}, none, true, true, false},
      {3297, 0, typeid(CDPIRadioButton), 2, {1157, 212, 1183, 223}, none, true, false, false},
      {3180, 0, typeid(CColorSelectCheckButton), 3, {42, 134, 63, 154}, none, true, true, false},
      {3220, 0, typeid(CSliderControl), 3, {42, 67, 187, 80}, none, true, true, false},
      {3030, 0, typeid(CRadioButton), 5, {59, 20, 131, 92}, none, true, true, false},
      {3031, 0, typeid(CRadioButton), 5, {59, 92, 131, 164}, none, true, true, true},
      {2053, 0, typeid(CTabControl), 1, {300, 580, 462, 601}, none, true, false, false},
      {3503, 0, typeid(CLinkButton), 1, {463, 660, 663, 678}, QStringLiteral("https://pelrin.example/"), false, true,
       false},
      {3531, 0, typeid(CValueBarControl), 7, {761, 224, 768, 300}, none, true, true, false},
      {2116, 0, typeid(CVScrollBar), 4, {500, 40, 512, 200}, none, true, true, false},
      {2115, 0, typeid(CEditShowList), 4, {300, 40, 480, 200}, none, true, true, false},
      {2120, 0, typeid(CImageShowList), 4, {300, 210, 480, 330}, none, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " #" << c.nth << " at scale " << s);
    const auto [list, control] = Find(c.id, c.nth);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(typeid(*control) == c.type) << typeid(*control).name();
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(control->rect, Device(c.design, s));
    EXPECT_EQ(control->text, c.caption);
    EXPECT_EQ(control->visible, c.visible);
    EXPECT_EQ(control->shown, c.shown);
    EXPECT_EQ(control->disabled, c.disabled);
  }
  // 2 + 9 + 9 + 1 + 1 + 1 + 3 + 1 + 1 + 8 + 1 + 1 + 1 + 8 + 1 + 1 + 1 + 1 + 5 + 1 + 1 + 1 + 1 + 1, in row order;
  // rows of a list outside 1 to 7 build nothing.
  ASSERT_EQ(built.size(), 61U);
  EXPECT_EQ(built.front()->id, 2001U);
  EXPECT_EQ(built.back()->id, 2120U);
  EXPECT_EQ(Find(9999).second, nullptr);
  EXPECT_EQ(Find(9998).second, nullptr);
}

TEST_P(ControlTableTest, ImagesFontsColoursAndFlagsReachTheControls) {
  const float s = GetParam();
  ScaleGuard scale(ui, s);
  BuildControls(host, kRows, context);
  const QColor red(Qt::red), green(Qt::green), blue(Qt::blue), white(Qt::white);

  auto* close = dynamic_cast<CImageButton*>(host.GetControl(2001));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(Colour(close->normalImage), red);
  EXPECT_EQ(Colour(close->hoverImage), green);
  EXPECT_FALSE(close->reportsHover);
  auto* macro = dynamic_cast<CImageButton*>(host.GetControl(2062));
  ASSERT_NE(macro, nullptr);
  EXPECT_EQ(Colour(macro->hoverImage), red) << "a missing hover image takes the normal one";
  EXPECT_TRUE(macro->reportsHover);
  EXPECT_EQ(macro->leftInset, Scaled(10.0, s));

  // The seventh serial number is its own file.
  auto* seventh = dynamic_cast<CStaticImage*>(Find(3400, 6).second);
  ASSERT_NE(seventh, nullptr);
  EXPECT_FALSE(seventh->image.IsNull());

  auto* combo = dynamic_cast<CComboButton*>(host.GetControl(2015));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetComboText(), QStringLiteral("Disable"));
  EXPECT_EQ(combo->resultMessage, 1028U);
  auto* profiles = dynamic_cast<CComboButton*>(host.GetControl(3100));
  ASSERT_NE(profiles, nullptr);
  EXPECT_EQ(profiles->GetComboText(), QStringLiteral("Profile 1"));
  EXPECT_EQ(profiles->resultMessage, 1124U);

  auto* battery = dynamic_cast<CBattery*>(host.GetControl(3406));
  ASSERT_NE(battery, nullptr);
  EXPECT_EQ(Colour(battery->fullImage), red);
  EXPECT_EQ(Colour(battery->emptyImage), green);
  EXPECT_EQ(Colour(battery->chargingImage), blue);
  EXPECT_EQ(Colour(battery->overlayImage), white);

  auto* percent = dynamic_cast<CStaticText*>(host.GetControl(3405));
  ASSERT_NE(percent, nullptr);
  EXPECT_EQ(percent->displayText, QStringLiteral("100%"));
  EXPECT_EQ(percent->textColor, Rgb(128, 128, 128));
  EXPECT_EQ(percent->font.family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(percent->font, MakeFont(Scaled(16.0, s), QStringLiteral("Tahoma")));
  const QString legends[] = {QStringLiteral("entry 16"), QStringLiteral("entry 17"), QStringLiteral("entry 18")};
  for (int k = 0; k < 3; ++k) {
    auto* legend = dynamic_cast<CStaticText*>(Find(3402, k).second);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->displayText, legends[k]);
    EXPECT_EQ(legend->textColor, Rgb(180, 180, 180)) << "the grey of the labels without a colour";
  }

  auto* dial = dynamic_cast<CPowerManageButton*>(host.GetControl(3500));
  ASSERT_NE(dial, nullptr);
  for (const SkinImage& image : dial->images) EXPECT_FALSE(image.IsNull());

  auto* header = dynamic_cast<CCheckButton*>(host.GetControl(3001));
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->checked);
  EXPECT_TRUE(header->repaintsWindow);
  EXPECT_EQ(Colour(header->checkedImage), green) << "a missing checked image takes the hover one";
  auto* stageSwitch = dynamic_cast<CCheckButton*>(host.GetControl(3260));
  ASSERT_NE(stageSwitch, nullptr);
  EXPECT_FALSE(stageSwitch->checked);
  EXPECT_FALSE(stageSwitch->repaintsWindow);
  EXPECT_EQ(Colour(stageSwitch->checkedImage), blue);

  auto* colourBar = dynamic_cast<CColorSelectButton*>(host.GetControl(3270));
  ASSERT_NE(colourBar, nullptr);
  EXPECT_EQ(colourBar->swatchRect, colourBar->rect);

  auto* valueShow = dynamic_cast<CDPIValueShowControl*>(host.GetControl(3300));
  ASSERT_NE(valueShow, nullptr);
  EXPECT_EQ(Colour(valueShow->fillImage), red) << "the first image listed is the fill";
  EXPECT_EQ(Colour(valueShow->backgroundImage), green);
  EXPECT_EQ(valueShow->maxValue, 40);
  auto* valueBar = dynamic_cast<CValueBarControl*>(host.GetControl(3531));
  ASSERT_NE(valueBar, nullptr);
  EXPECT_EQ(valueBar->maxValue, 10);
  EXPECT_EQ(valueBar->topMargin, Scaled(2.0, s));
  EXPECT_EQ(valueBar->bottomMargin, Scaled(3.0, s));

  auto* stage = dynamic_cast<CDPIRadioButton*>(host.GetControl(3291));
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->textColor, Rgb(1, 2, 3));
  EXPECT_EQ(stage->font, MakeFont(Scaled(11.0, s), QStringLiteral("Tahoma")));
  EXPECT_EQ(stage->selection, &stages);
  EXPECT_EQ(stage->Stage(), 2);
  EXPECT_EQ(Colour(stage->hoverImage), red);
  EXPECT_EQ(Colour(stage->selectedImage), red) << "one image for all three looks";

  auto* swatch = dynamic_cast<CColorSelectCheckButton*>(host.GetControl(3180));
  ASSERT_NE(swatch, nullptr);
  EXPECT_TRUE(swatch->selected);
  EXPECT_EQ(Colour(swatch->selectedImage), green);

  auto* slider = dynamic_cast<CSliderControl*>(host.GetControl(3220));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->StepPositions().size(), 4U);
  EXPECT_EQ(slider->leftMargin, Scaled(6.0, s));
  EXPECT_EQ(slider->rightMargin, Scaled(7.0, s));
  EXPECT_FALSE(slider->knobImage.IsNull());

  auto* rate = dynamic_cast<CRadioButton*>(host.GetControl(3030));
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->selection, &radios);
  EXPECT_EQ(Colour(rate->hoverImage), red);
  EXPECT_EQ(Colour(rate->selectedImage), blue);

  auto* tab = dynamic_cast<CTabControl*>(host.GetControl(2050));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->selection, &tabs);
  EXPECT_TRUE(tab->repaintsWindow);
  EXPECT_EQ(Colour(tab->selectedHoverImage), blue) << "a missing selected-hover image takes the selected one";

  auto* tree = dynamic_cast<CEditShowList*>(host.GetControl(2115));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Colour(tree->openIcon), red);
  EXPECT_EQ(Colour(tree->closedIcon), green);
  auto* actions = dynamic_cast<CImageShowList*>(host.GetControl(2120));
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(Colour(actions->delayIcon), blue);
}

INSTANTIATE_TEST_SUITE_P(Scales, ControlTableTest, ::testing::Values(1.0F, 2.0F));

TEST(ControlTableScale, HalfPixelsAreTruncated) {
  App();
  UiContext ui;
  ui.SetScale(1.5F);
  TestHost host{ui};
  const ControlRow rows[] = {{.id = 3100, .kind = kComboButton, .rect = {42, 450, 204, 471}}};
  const std::vector<CControlBase*> built = BuildControls(host, rows, {});
  ASSERT_EQ(built.size(), 1U);
  EXPECT_EQ(built[0]->rect, (Rect{63, 675, 306, 706}));
}

TEST(ControlTableRun, AnItemBeyondItsOffsetsMovesByTheStep) {
  App();
  UiContext ui;
  TestHost host{ui};
  constexpr int kTwo[] = {0, 100};
  const ControlRow rows[] = {
      {.id = 10, .kind = kStaticText, .rect = {0, 0, 10, 10}, .count = 3, .dy = 7, .yOffsets = kTwo}};
  const std::vector<CControlBase*> built = BuildControls(host, rows, {});
  ASSERT_EQ(built.size(), 3U);
  EXPECT_EQ(built[1]->rect, (Rect{0, 100, 10, 110}));
  EXPECT_EQ(built[2]->rect, (Rect{0, 14, 10, 24}));
  EXPECT_EQ(built[2]->id, 12U);
}

}  // namespace
}  // namespace pelrin::test
