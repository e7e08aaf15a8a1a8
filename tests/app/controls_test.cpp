// The window's own controls: the battery, the sleep dial, the DPI stage buttons and value bars, built from
// their rows and driven by real mouse input on the toolkit.
#include "app/controls/app_controls.h"
#include "app/controls/battery.h"
#include "app/controls/dpi_stage_button.h"
#include "app/controls/dpi_value_bar.h"
#include "app/controls/power_dial.h"
#include "tests/ui/ui_test_support.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;

// Fixture for the window's own controls. Look renders the whole host and samples two pixels in
// from a control's top-left corner, so the sample lands inside the control. Colour reads pixel (1,
// 1) of a skin image, and a null image gives an invalid QColor, which never equals a real colour.
class AppControlTest : public QtFixture {
 protected:
  QColor Look(const CControlBase* c) { return PixelAt(host.RenderToImage(), c->rect.left + 2, c->rect.top + 2); }
  static QColor Colour(const SkinImage& image) { return image.IsNull() ? QColor() : QColor(image.Image().pixel(1, 1)); }

  SkinFolder skins{ui};
  TestHost host{ui};
};

TEST_F(AppControlTest, BatteryFillsFromTheBottomWithAtLeastOneUnit) {
  // Design image 10 x 64: fill rows 7 to 56; full is red, empty is blue.
  const QString full = skins.Add(QStringLiteral("full.png"), 10, 64, Qt::red);
  const QString empty = skins.Add(QStringLiteral("empty.png"), 10, 64, Qt::blue);
  const QString charging = skins.Add(QStringLiteral("charging.png"), 10, 64, Qt::green);
  const QString overlay = skins.Add(QStringLiteral("overlay.png"), 10, 64, QColor(0, 0, 0, 0));
  struct Case { float scale; int level; int firstFilledRow; };
  // The fill rows are 7 to 56, which is 50 units. Level 50 gives 25 units, rows 32 to 56. Level 1
  // still fills one unit, so row 56 is red. Level 255 fills the same as 100. At scale 2 the rows
  // double (56 becomes 112, 7 becomes 14), and at 1.5, 56 becomes 84.
  for (const Case& c : {Case{1.0F, 0, 56}, Case{1.0F, 1, 56}, Case{1.0F, 50, 32}, Case{1.0F, 100, 7},
                        Case{2.0F, 0, 112}, Case{2.0F, 100, 14}, Case{1.5F, 0, 84},
                        Case{1.0F, 255, 7}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " level " << c.level);
    // The scale is set before the window and control are made, so both take this case's scale.
    ScaleGuard scale(ui, c.scale);
    TestHost window(ui, 100, 200);
    auto control = std::make_unique<CBattery>(&window, 40, Rect{0, 0, ui.Scaled(10), ui.Scaled(64)}, QString(), true, true);
    ASSERT_TRUE(control->SetImages(full, empty, charging, overlay));
    // The level is narrowed to uint8_t, and 255 still fits, which is what the over-full case
    // needs.
    control->batteryLevel = static_cast<std::uint8_t>(c.level);
    window.AddControl(1, std::move(control));
    const QImage image = window.RenderToImage();
    // The boundary check: the first filled row shows the full image, and the row above it shows
    // the empty image.
    EXPECT_EQ(PixelAt(image, 2, c.firstFilledRow), QColor(Qt::red));
    EXPECT_EQ(PixelAt(image, 2, c.firstFilledRow - 1), QColor(Qt::blue));
    // The bottom row, below the fill area, always shows the full image.
    EXPECT_EQ(PixelAt(image, 2, ui.Scaled(64) - 1), QColor(Qt::red));
  }
}

TEST_F(AppControlTest, BatteryChargingAndFullModes) {
  const QString full = skins.Add(QStringLiteral("full.png"), 10, 64, Qt::red);
  const QString empty = skins.Add(QStringLiteral("empty.png"), 10, 64, Qt::blue);
  const QString charging = skins.Add(QStringLiteral("charging.png"), 10, 64, Qt::green);
  // The overlay is transparent except for one white pixel at (5, 0), so the checks at that point
  // show the overlay is drawn on top in both modes.
  QImage overlayImage(10, 64, QImage::Format_ARGB32);
  overlayImage.fill(Qt::transparent);
  overlayImage.setPixel(5, 0, qRgb(255, 255, 255));
  const QString overlay = skins.Add(QStringLiteral("overlay.png"), overlayImage);
  auto control = std::make_unique<CBattery>(&host, 40, Rect{0, 0, 10, 64}, QString(), true, true);
  control->SetImages(full, empty, charging, overlay);
  CBattery* battery = host.AddControl(1, std::move(control));
  battery->batteryMode = CBattery::kCharging;  // charging level 25: 12 units, from row 45
  QImage image = host.RenderToImage();
  EXPECT_EQ(PixelAt(image, 2, 45), QColor(Qt::green));
  // In charging mode, the unfilled part above the charge shows the host's fill colour rather than
  // the empty image.
  EXPECT_EQ(PixelAt(image, 2, 44), ToQColor(host.fillColor));
  EXPECT_EQ(PixelAt(image, 5, 0), QColor(Qt::white));
  battery->batteryMode = CBattery::kFull;
  image = host.RenderToImage();
  // In full mode, row 2, which lies above the fill rows, shows the full image.
  EXPECT_EQ(PixelAt(image, 2, 2), QColor(Qt::red));
  EXPECT_EQ(PixelAt(image, 5, 0), QColor(Qt::white));
}

TEST_F(AppControlTest, DpiStageSelectsStagesUpToItselfAndKeepsHighBits) {
  const QString normal = skins.Add(QStringLiteral("n.png"), 10, 10, Qt::darkGray);
  const QString hover = skins.Add(QStringLiteral("o.png"), 10, 10, Qt::white);
  const QString down = skins.Add(QStringLiteral("d.png"), 10, 10, Qt::yellow);
  // Bit 1 is preset, and 0x1F00 sets bits 8 to 12, above the eight stage bits. The click must set
  // bits 0 to 2 and leave those high bits as they are, giving 0x1F07.
  StageSelection selection{.firstId = 50, .count = 8, .mask = 0x1F02};
  std::vector<CDPIRadioButton*> stages;
  for (unsigned k = 0; k < 8; ++k) {
    // The buttons are 26 pixels wide with 38 pixels from one left edge to the next.
    const int x = 10 + 38 * static_cast<int>(k);
    auto stage = std::make_unique<CDPIRadioButton>(&host, 50 + k, Rect{x, 20, x + 26, 31}, QString(), true, true,
                                                   false, &selection);
    stage->SetNormalImage(normal);
    stage->SetHoverImage(hover);
    stage->SetDownImage(down);
    stages.push_back(host.AddControl(1, std::move(stage)));
  }
  host.Open();
  Click(&host, stages[2]->rect.left + 3, 25);
  EXPECT_EQ(selection.mask, 0x1F07U);
  EXPECT_EQ(host.CodesOf(52).back(), kNotifyClicked);
  // The pointer is moved off every stage so that no button shows its hover image; only the down or
  // normal look remains.
  MoveTo(&host, 390, 290);
  for (std::size_t k = 0; k < 8; ++k) {
    // The three stages up to and including the clicked one show the down image, and the rest show
    // the normal image.
    EXPECT_EQ(Look(stages[k]), k < 3 ? QColor(Qt::yellow) : QColor(Qt::darkGray)) << "stage " << k + 1;
  }
}

TEST_F(AppControlTest, SleepDialPicksTheWedgeUnderTheReleaseAndTheLowerOneOnASharedEdge) {
  auto dial = std::make_unique<CPowerManageButton>(&host, 60, Rect{10, 10, 150, 94}, QString(), true, true, false);
  CPowerManageButton* power = host.AddControl(1, std::move(dial));
  host.Open();
  // Before each click, value is reset to 6. A wedge whose value equals 6 is still reported as a
  // click. The corner point (5, 10) hits no wedge, so value stays 6 and nothing is reported.
  struct Case { int dx, dy; int value; bool reported; };
  // Points relative to the dial; (80, 52) lies on the edge shared by the 7- and 8-minute wedges.
  for (const Case& c : {Case{20, 65, 3, true}, Case{120, 66, 10, true}, Case{80, 52, 7, true},
                        Case{70, 30, 6, true}, Case{5, 10, 6, false}}) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    power->value = 6;
    // The old reports are cleared so that CodesOf only sees this click.
    host.reports.clear();
    Click(&host, 10 + c.dx, 10 + c.dy);
    EXPECT_EQ(power->value, c.value);
    const std::vector<LPARAM> codes = host.CodesOf(60);
    EXPECT_EQ(!codes.empty() && codes.back() == kNotifyClicked, c.reported);
  }
}

// The builder turns rows of the four kinds into their controls, with the images, colour, font and selection
// each row gives, at two scales; a row naming none of them builds nothing.
class AppControlRowTest : public AppControlTest, public ::testing::WithParamInterface<float> {};

TEST_P(AppControlRowTest, RowsBuildTheirControlsWithImagesFontAndSelection) {
  const float s = GetParam();
  ScaleGuard scale(ui, s);
  // The colours are red, green, blue and white, one for each battery image in the order full,
  // empty, charging, overlay.
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
  const char* const batteryImages[] = {"bat_full.png", "bat_empty.png", "bat_charging.png", "bat_overlay.png"};
  for (std::size_t k = 0; k < 4; ++k) skins.Add(QString::fromLatin1(batteryImages[k]), 10, 10, colours[k]);
  skins.Add(QStringLiteral("fill.png"), 10, 10, Qt::red);
  skins.Add(QStringLiteral("track.png"), 10, 10, Qt::green);
  skins.Add(QStringLiteral("stage.png"), 10, 10, Qt::red);
  // These are the eight dial images, one for each minute value from 3 to 10.
  for (int minutes = 3; minutes <= 10; ++minutes) {
    skins.Add(QStringLiteral("power_manage_%1min.png").arg(minutes), 10, 10, Qt::gray);
  }
  // The list is cleared so that the check after BuildControls only counts files that the rows
  // failed to find.
  ui.missingSkinFiles.clear();
  using enum ControlKind;
  // The value bar row gives count 2 and dx 20, so a second bar is built 20 units to the right.
  // With hiddenFrom 1, that second bar is hidden. The stage row gives count 3 and dx 38, which
  // builds ids 50 to 52. The last row has custom 0.
  const ControlRow rows[] = {
      {.id = 40, .kind = kCustom, .rect = {10, 10, 40, 71},
       .images = {"skins/bat_full.png", "skins/bat_empty.png", "skins/bat_charging.png", "skins/bat_overlay.png"},
       .custom = AppControl::kBattery},
      {.id = 60, .kind = kCustom, .rect = {50, 10, 190, 94}, .custom = AppControl::kSleepDial},
      {.id = 70, .kind = kCustom, .list = 2, .rect = {200, 10, 207, 142}, .images = {"skins/fill.png", "skins/track.png"},
       .steps = 40, .marginA = 2, .marginB = 3, .count = 2, .dx = 20, .hiddenFrom = 1,
       .custom = AppControl::kDpiValueBar},
      {.id = 50, .kind = kCustom, .list = 2, .rect = {195, 150, 221, 161}, .images = {"skins/stage.png"},
       .textColor = Rgb(1, 2, 3), .fontHeight = 11, .fontFace = "Tahoma", .count = 3, .dx = 38,
       .custom = AppControl::kDpiStageButton},
      {.id = 99, .kind = kCustom, .rect = {0, 0, 10, 10}, .custom = 0},
  };
  // Mask 0x02 selects the second stage, id 51. The builder keeps a pointer to this selection, so
  // it must outlive the built controls.
  StageSelection stages{.firstId = 50, .count = 3, .mask = 0x02};
  ControlContext context;
  context.buildCustom = AppControlBuilder(&stages);
  const std::vector<CControlBase*> built = BuildControls(host, rows, context);
  EXPECT_TRUE(ui.missingSkinFiles.isEmpty()) << ui.missingSkinFiles.join(QStringLiteral(", ")).toStdString();
  // The count is 7: one battery, one dial, two bars and three stages. The row with custom 0 adds
  // nothing.
  ASSERT_EQ(built.size(), 7U);
  EXPECT_EQ(host.GetControl(99), nullptr);

  auto* battery = dynamic_cast<CBattery*>(host.GetControl(40));
  ASSERT_NE(battery, nullptr);
  EXPECT_EQ(battery->rect, ui.ScaledRect({10, 10, 40, 71}));
  EXPECT_EQ(Colour(battery->fullImage), QColor(Qt::red));
  EXPECT_EQ(Colour(battery->emptyImage), QColor(Qt::green));
  EXPECT_EQ(Colour(battery->chargingImage), QColor(Qt::blue));
  EXPECT_EQ(Colour(battery->overlayImage), QColor(Qt::white));

  auto* dial = dynamic_cast<CPowerManageButton*>(host.GetControl(60));
  ASSERT_NE(dial, nullptr);
  for (const SkinImage& image : dial->images) EXPECT_FALSE(image.IsNull());

  auto* bar = dynamic_cast<CDPIValueShowControl*>(host.GetControl(70));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(Colour(bar->fillImage), QColor(Qt::red)) << "the first image listed is the fill";
  EXPECT_EQ(Colour(bar->backgroundImage), QColor(Qt::green));
  EXPECT_EQ(bar->maxValue, 40);
  // The margins from the row are scaled like the rect.
  EXPECT_EQ(bar->topMargin, Scaled(2.0, s));
  EXPECT_EQ(bar->bottomMargin, Scaled(3.0, s));
  EXPECT_TRUE(bar->shown);
  auto* secondBar = dynamic_cast<CDPIValueShowControl*>(host.GetControl(71));
  ASSERT_NE(secondBar, nullptr);
  EXPECT_FALSE(secondBar->shown);
  EXPECT_EQ(secondBar->rect, ui.ScaledRect({220, 10, 227, 142}));
  // The bars go into list 2, as their row's list says.
  EXPECT_EQ(host.Controls(2).front().get(), bar) << "the row's list";

  auto* stage = dynamic_cast<CDPIRadioButton*>(host.GetControl(51));
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->textColor, Rgb(1, 2, 3));
  EXPECT_EQ(stage->font, MakeFont(Scaled(11.0, s), QStringLiteral("Tahoma")));
  EXPECT_EQ(stage->selection, &stages);
  // Id 51 is firstId plus one, so it is stage 2, and bit 1 of the mask selects it.
  EXPECT_EQ(stage->Stage(), 2);
  EXPECT_TRUE(stage->IsSelected());
  EXPECT_EQ(Colour(stage->hoverImage), QColor(Qt::red));
  EXPECT_EQ(Colour(stage->selectedImage), QColor(Qt::red)) << "one image for all three looks";
}

// Every row is built at both scale 1 and scale 2.
INSTANTIATE_TEST_SUITE_P(Scales, AppControlRowTest, ::testing::Values(1.0F, 2.0F));

}  // namespace
}  // namespace pelrin::test
