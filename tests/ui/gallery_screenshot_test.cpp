// The gallery rendered with the real skins at two scales: every control paints its rectangle and every
// skin file loads. Needs the generated skins beside the programs; skipped while they are not built.
#include <QDir>
#include <QProcess>

#include "tests/ui/ui_test_support.h"
#include "ui/buttons.h"
#include "ui/control_table.h"
#include "ui/value_controls.h"
#include "ui/gallery/gallery_dialog.h"
#include "ui/popup.h"

namespace pelrin::test {
namespace {

// An unset or empty PELRIN_SKINS_ROOT falls back to the build directory given at compile time.
QString SkinRoot() {
  const QString overridden = qEnvironmentVariable("PELRIN_SKINS_ROOT");
  return overridden.isEmpty() ? QStringLiteral(PELRIN_BIN_DIR) : overridden;
}

class GalleryScreenshotTest : public QtFixture, public ::testing::WithParamInterface<float> {
 protected:
  void SetUp() override {
    // Skipping in SetUp also skips the test body, so no test runs without artwork.
    if (!QDir(SkinRoot() + QStringLiteral("/skins")).exists()) {
      GTEST_SKIP() << "no skins/ in " << SkinRoot().toStdString() << " (build the skin artwork first)";
    }
    // Skin paths are resolved under the chosen root, and the record of missing files starts empty.
    ui.SetAppFolder(SkinRoot());
    ui.missingSkinFiles.clear();
  }
  // Undoes SetUp's app folder so other tests do not load skins from this root.
  void TearDown() override { ui.SetAppFolder(QString()); }
  QTemporaryDir out;
};

TEST_P(GalleryScreenshotTest, EveryControlPaintsItsRectangleAndEverySkinLoads) {
  ScaleGuard scale(ui, GetParam());
  CGalleryDlg gallery(ui);
  const QImage shot = gallery.RenderShowcase();
  EXPECT_TRUE(ui.missingSkinFiles.isEmpty()) << "missing: " << ui.missingSkinFiles.join(QStringLiteral(", ")).toStdString();
  const QString file = out.filePath(QStringLiteral("gallery.png"));
  ASSERT_TRUE(shot.save(file, "PNG"));
  // Optionally keeps a copy named after the scale, such as gallery_2.png.
  if (const QString keep = qEnvironmentVariable("PELRIN_SCREENSHOT_DIR"); !keep.isEmpty()) {
    shot.save(QStringLiteral("%1/gallery_%2.png").arg(keep).arg(GetParam()), "PNG");
  }
  // Reads the PNG back, so the comparison uses what was written to disk.
  const QImage saved(file);
  ASSERT_EQ(saved.size(), QSize(ui.Scaled(CGalleryDlg::kDesignWidth), ui.Scaled(CGalleryDlg::kDesignHeight)));

  // A control counts as painted when taking it away changes its rectangle.
  int checked = 0;
  // Hides each displayed control in turn, renders again and then restores it. Only the control's
  // own rectangle is compared, so a control whose pixels are covered or identical to the
  // background fails.
  for (CControlBase* control : gallery.AllControls()) {
    if (!control->IsDisplayed()) continue;
    control->SetShown(false);
    const QImage without = gallery.RenderShowcase();
    control->SetShown(true);
    // Clipping to the image keeps the pixel reads in bounds.
    const QRect area = control->rect.ToQRect().intersected(saved.rect());
    bool differs = false;
    for (int y = area.top(); y <= area.bottom() && !differs; ++y) {
      for (int x = area.left(); x <= area.right() && !differs; ++x) differs = saved.pixel(x, y) != without.pixel(x, y);
    }
    EXPECT_TRUE(differs) << "control " << control->id << " paints nothing at scale " << GetParam();
    ++checked;
  }
  // A lower bound, so an empty or short control list cannot pass.
  EXPECT_GE(checked, 40);
}

INSTANTIATE_TEST_SUITE_P(Scales, GalleryScreenshotTest, ::testing::Values(1.0F, 2.0F));

// A value bar with the skin's bar pictures, "dpi_bar_1" as the fill and "dpi_bar_2" as the track. A higher
// value shows more fill: counted from the bottom, the rows of the bar's middle column that show the fill's
// blue accent.
TEST_P(GalleryScreenshotTest, ValueBarShowsMoreFillForAHigherValue) {
  const float s = GetParam();
  ScaleGuard scale(ui, s);
  TestHost host{ui};
  // Large enough for the bar at scale 2, whose bottom edge is at 304.
  host.resize(200, 400);
  constexpr int kSteps = 40;
  const ControlRow rows[] = {{.id = 70, .kind = ControlKind::kValueBar, .list = 2, .rect = {20, 20, 27, 152},
                              .images = {"skins/mouse/dpi_bar_1.png", "skins/mouse/dpi_bar_2.png"},
                              .steps = kSteps}};
  const std::vector<CControlBase*> built = BuildControls(host, rows, {});
  ASSERT_EQ(built.size(), 1U);
  auto* bar = dynamic_cast<CValueBarControl*>(built[0]);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(ui.missingSkinFiles.isEmpty());
  const Rect r = bar->rect;
  // Counts from the bar's bottom row upward in its middle column, stopping at the first pixel
  // whose blue is 100 or less.
  const auto filledRows = [&] {
    const QImage image = host.RenderToImage();
    int filled = 0;
    for (int y = r.bottom - 1; y >= r.top && QColor(image.pixel((r.left + r.right) / 2, y)).blue() > 100; --y) {
      ++filled;
    }
    return filled;
  };
  int previous = -1;
  // Values from 0 up to steps − 1, each higher than the last.
  for (int value : {0, 9, 19, 30, 39}) {
    SCOPED_TRACE(testing::Message() << "value " << value << " at scale " << s);
    bar->SetValue(value);
    const int rowsShown = filledRows();
    // The fill reaches (height * (value + 1) / steps) rows up, a row more when scaled and odd.
    const int expected = r.Height() * (value + 1) / kSteps;
    EXPECT_NEAR(rowsShown, expected, 2);
    // Starting previous at −1 lets value 0 pass with no rows filled.
    EXPECT_GT(rowsShown, previous);
    previous = rowsShown;
  }
}

TEST(EmbeddedImages, MainFrameAndScrollArrowStripsLoadByIdentifier) {
  App();
  UiContext ui;
  // The rest of the test is skipped when embedded image 364 cannot be loaded.
  if (LoadEmbeddedImage(ui, 364).isNull()) GTEST_SKIP() << "the program's embedded images are not built";
  // The smallest dialog: CreateControls must be overridden and builds nothing.
  struct Frame : CDlgBase {
    using CDlgBase::CDlgBase;
    void CreateControls(int, int, int, int) override {}
  } dialog{ui};
  const ColorRef before = dialog.fillColor;
  ASSERT_TRUE(dialog.SetFrameBitmap(364));
  EXPECT_EQ(dialog.frameSize, QSize(1127, 740));
  EXPECT_NE(dialog.fillColor, before);
  // The frame is drawn from its stored runs: its fill is the mean of its pixels, and any part drawn alone,
  // at any offset, shows the same pixels as the whole image.
  const QImage whole = LoadEmbeddedImage(ui, 364).convertToFormat(QImage::Format_RGB32);
  ColorRef mean{};
  ASSERT_TRUE(AverageColour(whole, mean));
  // The fill colour is the average of all the frame's pixels.
  EXPECT_EQ(dialog.fillColor, mean);
  // The whole frame, an interior block, the bottom-right corner, a single column and a single row.
  for (const QRect part : {QRect(0, 0, 1127, 740), QRect(3, 5, 101, 37), QRect(1000, 700, 127, 40),
                           QRect(517, 0, 1, 740), QRect(0, 369, 1127, 1)}) {
    QImage drawn(whole.size(), QImage::Format_RGB32);
    // Magenta marks every pixel the frame did not draw.
    drawn.fill(Qt::magenta);
    {
      QPainter painter(&drawn);
      painter.setClipRect(part);
      dialog.DrawFrame(painter);
    }
    EXPECT_EQ(drawn.copy(part), whole.copy(part)) << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
    if (part != whole.rect()) {
      // Probes a pixel outside the part: the right or bottom edge when the part touches the left
      // or top edge, otherwise 0. For the column at x 517, this probes (0, 739).
      EXPECT_EQ(PixelAt(drawn, part.left() == 0 ? 1126 : 0, part.top() == 0 ? 739 : 0), QColor(Qt::magenta))
          << "drawn outside the clip";
    }
  }
  // An identifier with no image fails and returns false.
  EXPECT_FALSE(dialog.SetFrameBitmap(9999));
  for (int id : {187, 188}) {
    SkinImage strip;
    int width = 0, height = 0;
    ASSERT_TRUE(LoadStripImage(ui, strip, id, width, height)) << id;
    // The reported frame width is one third of the strip's width.
    EXPECT_EQ(width, strip.Width() / 3);
    EXPECT_EQ(height, strip.Height());
  }
}

TEST(GalleryMenu, ComboOpensItsMenuAChoiceFillsItAndTheMenuCloses) {
  App();
  UiContext ui;
  CGalleryDlg gallery(ui);
  gallery.ShowModeless();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));
  // Moves the pointer off the window so that no hover state is left from earlier events.
  QTest::mouseMove(&gallery, QPoint(-5, -5));
  auto* combo = dynamic_cast<CComboButton*>(gallery.GetControl(CGalleryDlg::kComboId));
  ASSERT_NE(combo, nullptr);
  Click(&gallery, combo->rect.left + 5, combo->rect.top + 5);
  QPointer<CWndPopup> menu = gallery.Popup(0);
  ASSERT_FALSE(menu.isNull());
  // The combo keeps its hover look while its menu is open.
  EXPECT_TRUE(combo->holdHover);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.data()));
  auto* list = static_cast<CListPopup*>(menu.data());
  const Rect second = list->Items()[1].rect;
  QTest::mouseMove(menu.data(), QPoint(-5, -5));
  Click(menu.data(), second.left + 5, second.top + 5);
  EXPECT_EQ(combo->GetComboText(), QStringLiteral("Right Button"));
  // The menu closes through the event loop, so the test waits until the QPointer becomes null.
  ASSERT_TRUE(WaitFor([&] { return menu.isNull(); }));
  EXPECT_FALSE(combo->holdHover);
  EXPECT_EQ(gallery.Popup(0), nullptr);
}

TEST(GalleryProgram, ScreenshotOptionWritesAScaledPngAndExits) {
  QTemporaryDir out;
  const QString file = out.filePath(QStringLiteral("shot.png"));
  QProcess gallery;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  gallery.setProcessEnvironment(env);
  gallery.start(QStringLiteral(PELRIN_GALLERY_PROGRAM),
                {QStringLiteral("--scale"), QStringLiteral("2.0"), QStringLiteral("--screenshot"), file});
  // Waits up to 30 seconds for the program to finish.
  ASSERT_TRUE(gallery.waitForFinished(30000));
  EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
  EXPECT_EQ(QImage(file).size(), QSize(1320, 880));

  // A scale that is not a number must make the program exit with a non-zero code.
  gallery.start(QStringLiteral(PELRIN_GALLERY_PROGRAM), {QStringLiteral("--scale"), QStringLiteral("zero")});
  ASSERT_TRUE(gallery.waitForFinished(30000));
  EXPECT_NE(gallery.exitCode(), 0);
}

}  // namespace
}  // namespace pelrin::test
