// The host's routing of real mouse input to its controls, its painting, and its messages and timers.
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QFile>
#include <QScreen>

#include "tests/ui/ui_test_support.h"
#include "ui/buttons.h"
#include "ui/value_controls.h"

namespace pelrin::test {
namespace {

class RoutingTest : public QtFixture {
 protected:
  void SetUp() override {
    // Each Add writes a solid 10×10 image into the skin folder and returns the relative path that
    // controls load from.
    red = skins.Add(QStringLiteral("red.png"), 10, 10, Qt::red);
    blue = skins.Add(QStringLiteral("blue.png"), 10, 10, Qt::blue);
  }
  // An image button drawn in `colour` in both looks.
  CImageButton* AddButton(int list, unsigned id, Rect rect, const QString& image) {
    // The button is owned by the host once AddControl takes it; the returned raw pointer stays
    // valid while the host lives.
    auto button = std::make_unique<CImageButton>(&host, id, rect, QString(), 0, true, true, false);
    button->SetNormalImage(image);
    // Both looks use the same image, so the colour at a point does not depend on hover state.
    button->SetHoverImage(image);
    return host.AddControl(list, std::move(button));
  }

  SkinFolder skins{ui};
  QString red, blue;
  TestHost host{ui};
};

TEST_F(RoutingTest, HiddenControlIsNeitherDrawnNorHitAndTheOneBelowTakesThePointer) {
  CImageButton* below = AddButton(1, 2100, {20, 20, 120, 120}, blue);
  // List 2 is drawn after list 1, so the red button sits on top of the blue one where they
  // overlap.
  CImageButton* above = AddButton(2, 2101, {40, 40, 100, 100}, red);
  host.Open();

  QImage shown = host.RenderToImage();
  EXPECT_EQ(PixelAt(shown, 50, 50), QColor(Qt::red));
  MoveTo(&host, 50, 50);
  EXPECT_EQ(host.HoverControl(), above);

  for (bool useShown : {false, true}) {
    SCOPED_TRACE(useShown ? "SetShown(false)" : "SetVisible(false)");
    // SetShown and SetVisible are each checked alone; either one hides the control from drawing
    // and from hit tests.
    if (useShown) above->SetShown(false); else above->SetVisible(false);
    EXPECT_EQ(PixelAt(host.RenderToImage(), 50, 50), QColor(Qt::blue));
    MoveTo(&host, 51, 51);
    EXPECT_EQ(host.HoverControl(), below);
    Click(&host, 52, 52);
    // The hidden button must report nothing at all, while the click passes through to the blue one
    // below.
    EXPECT_EQ(host.CodesOf(2101), std::vector<LPARAM>{});
    EXPECT_EQ(host.CodesOf(2100).back(), kNotifyClicked);
    // Both flags are restored, so the next pass starts with the red button fully shown again.
    above->SetVisible(true);
    above->SetShown(true);
  }
}

TEST_F(RoutingTest, LaterOfTwoOverlappingControlsWinsAcrossAndWithinLists) {
  CImageButton* first = AddButton(1, 2100, {20, 20, 120, 120}, blue);
  CImageButton* sameList = AddButton(1, 2101, {60, 60, 160, 160}, red);
  CImageButton* laterList = AddButton(3, 2102, {100, 100, 200, 200}, blue);
  host.Open();
  struct Case { int x, y; CControlBase* expected; };
  // (30, 30) is only inside the first button; (70, 70) is also inside the later button of the same
  // list; (110, 110) and (150, 150) are inside list 3's button; (300, 250) is inside none.
  for (const Case& c : {Case{30, 30, first}, Case{70, 70, sameList}, Case{110, 110, laterList},
                        Case{150, 150, laterList}, Case{300, 250, nullptr}}) {
    MoveTo(&host, 300, 280);  // come in from the background each time
    MoveTo(&host, c.x, c.y);
    EXPECT_EQ(host.HoverControl(), c.expected) << c.x << "," << c.y;
  }
  // Only the control on top hears the click.
  MoveTo(&host, 300, 280);
  // The click lands where the first two buttons overlap; only 2101 reports, with a press followed
  // by a click.
  Click(&host, 70, 70);
  EXPECT_EQ(host.CodesOf(2100), std::vector<LPARAM>{});
  EXPECT_EQ(host.CodesOf(2101), (std::vector<LPARAM>{kNotifyPressed, kNotifyClicked}));
}

TEST_F(RoutingTest, PressOnBackgroundDraggedPastTheDragDistanceMovesTheWindow) {
  AddButton(1, 2100, {20, 20, 60, 60}, red);
  host.Open();
  const QPoint start = host.pos();
  const int distance = QApplication::startDragDistance();
  MoveTo(&host, 200, 200);
  Press(&host, 200, 200);
  // A press on the background does not start a drag at once. It arms a pending drag and gives no
  // control the press.
  EXPECT_TRUE(host.IsWindowDragPending());
  EXPECT_FALSE(host.IsDraggingWindow());
  EXPECT_EQ(host.PressedControl(), nullptr);
  // One pixel short of the platform's start-drag distance, the window does not move.
  MoveTo(&host, 200 + distance - 1, 200);
  EXPECT_FALSE(host.IsDraggingWindow()) << "a tremble of the pointer is still a click";
  EXPECT_EQ(host.pos(), start);
  // The pointer moves on screen; the window follows from the press, so the pointer keeps its window point.
  MoveTo(&host, 230, 215);
  EXPECT_TRUE(host.IsDraggingWindow());
  // The window moves by the pointer's offset from the press point, (30, 15), so the pointer keeps
  // the window point it was pressed at.
  EXPECT_EQ(host.pos(), start + QPoint(30, 15));
  // The release is given at (200, 200) in window coordinates, which is where the pointer now sits
  // in the moved window.
  Release(&host, 200, 200);
  EXPECT_FALSE(host.IsDraggingWindow());
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(RoutingTest, QuickClickOnBackgroundLeavesTheWindowInPlace) {
  AddButton(1, 2100, {20, 20, 60, 60}, red);
  host.Open();
  const QPoint start = host.pos();
  // A full click clears the pending drag, so later moves without a button held leave the window
  // where it was.
  Click(&host, 200, 200);
  EXPECT_FALSE(host.IsWindowDragPending());
  for (const QPoint p : {QPoint(260, 240), QPoint(100, 120), QPoint(300, 10)}) {
    MoveTo(&host, p.x(), p.y());
    EXPECT_EQ(host.pos(), start);
  }
  EXPECT_FALSE(host.IsDraggingWindow());
}

TEST_F(RoutingTest, PressOnControlCapturesUntilReleaseAndFreezesHover) {
  CImageButton* pressed = AddButton(1, 2100, {20, 20, 60, 60}, red);
  CImageButton* other = AddButton(1, 2101, {100, 20, 140, 60}, blue);
  host.Open();
  MoveTo(&host, 30, 30);
  Press(&host, 30, 30);
  EXPECT_TRUE(host.HasCapture());
  EXPECT_FALSE(host.IsDraggingWindow());
  EXPECT_EQ(host.PressedControl(), pressed);
  EXPECT_EQ(pressed->state, kStatePressed);

  // Held and moved over another control and beyond the window: nothing else lights up.
  MoveTo(&host, 110, 30);
  // Once a control is pressed, the host keeps it as the hover control, and the other button stays
  // normal even with the pointer over it.
  MoveTo(&host, 500, 400);
  EXPECT_EQ(host.HoverControl(), pressed);
  EXPECT_EQ(other->state, kStateNormal);
  EXPECT_EQ(pressed->state, kStatePressed);

  // The release outside the window still reaches the pressed control, which does not click.
  Release(&host, 500, 400);
  EXPECT_FALSE(host.HasCapture());
  EXPECT_EQ(pressed->state, kStateNormal);
  EXPECT_EQ(host.HoverControl(), nullptr);
  // Releasing away from the button reports only the press, with no click after it.
  EXPECT_EQ(host.CodesOf(2100), std::vector<LPARAM>{kNotifyPressed});
}

TEST_F(RoutingTest, AControlHiddenUnderThePointerTakesNoPress) {
  CImageButton* below = AddButton(1, 2100, {20, 20, 120, 120}, blue);
  CImageButton* above = AddButton(1, 2101, {40, 40, 100, 100}, red);
  host.Open();
  MoveTo(&host, 50, 50);
  ASSERT_EQ(host.HoverControl(), above);
  // The host still holds the hidden button as its hover control; the press must look at the point
  // again, not reuse that hover control.
  above->SetShown(false);  // a handler hid it while the pointer rests on it
  Press(&host, 50, 50);
  Release(&host, 50, 50);
  EXPECT_EQ(host.CodesOf(2101), std::vector<LPARAM>{});
  MoveTo(&host, 51, 51);
  // The next move finds the button underneath.
  EXPECT_EQ(host.HoverControl(), below);
}

TEST_F(RoutingTest, TheWindowShowsWhatItsOffScreenRenderingHolds) {
  AddButton(1, 2100, {20, 20, 120, 120}, blue);
  AddButton(3, 2101, {40, 40, 100, 100}, red);
  host.Open();
  // Both images are converted to RGB32 so the comparison checks pixels, not format.
  const QImage onScreen = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(onScreen, host.RenderToImage());
}

TEST_F(RoutingTest, ImageSizeIsTheLastLoadedAndReleasedImagesDrawNothing) {
  const QString wide = skins.Add(QStringLiteral("wide.png"), 20, 5, Qt::red);
  auto control = std::make_unique<CImageButton>(&host, 2100, Rect{0, 0, 40, 40}, QString(), 0, true, true, false);
  EXPECT_TRUE(control->SetNormalImage(red));
  // The control's image size follows the last image that loaded: 10×10 from red, then 20×5 from
  // wide.
  EXPECT_TRUE(control->SetHoverImage(wide));
  EXPECT_EQ(std::make_pair(control->imageWidth, control->imageHeight), std::make_pair(20, 5));
  // A load that fails returns false, keeps the previous size and records the path in
  // ui.missingSkinFiles.
  EXPECT_FALSE(control->SetHoverImage(QStringLiteral("skins/none.png")));
  EXPECT_EQ(std::make_pair(control->imageWidth, control->imageHeight), std::make_pair(20, 5));
  EXPECT_TRUE(ui.missingSkinFiles.contains(QStringLiteral("skins/none.png")));
  host.AddControl(1, std::move(control));
  EXPECT_EQ(PixelAt(host.RenderToImage(), 5, 5), QColor(Qt::red));
  // With the images released, the control's area shows the window's fill colour.
  host.ReleaseControlImages();
  EXPECT_EQ(PixelAt(host.RenderToImage(), 5, 5), ToQColor(host.fillColor));
}

// A control that fills its rectangle and counts how often it is drawn.
class CountingControl : public CControlBase {
 public:
  // The control takes no image; it fills its whole rectangle with `colour` and counts each draw in
  // `draws`.
  CountingControl(CWindowBase* host, unsigned controlId, Rect r, QColor fill)
      : CControlBase(host, controlId, r, QString(), true, true, false, false), colour(fill) {}
  // The clip rectangle is ignored: the whole rectangle is filled each time, and the painter's own
  // clip limits what reaches the window.
  void Draw(QPainter& painter, const Rect&) override {
    ++draws;
    painter.fillRect(rect.ToQRect(), colour);
  }
  int draws = 0;
  QColor colour;
};

TEST_F(RoutingTest, ARepaintDrawsOnlyWhatWasInvalidatedAndKeepsTheRest) {
  auto* changing = host.AddControl(1, std::make_unique<CountingControl>(&host, 2100, Rect{10, 10, 50, 50}, Qt::red));
  auto* still = host.AddControl(1, std::make_unique<CountingControl>(&host, 2101, Rect{100, 10, 140, 50}, Qt::blue));
  host.Open();
  // The first full paint is done and the counters reset, so the counts below come only from the
  // targeted repaint.
  host.repaint();  // nothing waits to be painted
  changing->draws = still->draws = 0;

  changing->colour = Qt::green;
  // Repainting only the changed control's rectangle must not draw the control beside it.
  host.repaint(changing->rect.ToQRect());
  EXPECT_EQ(changing->draws, 1);
  EXPECT_EQ(still->draws, 0);

  // What the window shows (read back from the screen, not painted again) is its whole rendering.
  const QImage inParts = host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(PixelAt(inParts, 20, 20), QColor(Qt::green));
  EXPECT_EQ(PixelAt(inParts, 110, 20), QColor(Qt::blue));
  EXPECT_EQ(inParts, host.RenderToImage());
}

TEST_F(RoutingTest, ASkinFileDamagedPastItsHeaderLoadsItsSizeAndDrawsNothing) {
  QFile file(skins.Path() + QStringLiteral("/skins/blue.png"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Dropping the last 20 bytes keeps the size in the header but leaves the pixel data incomplete.
  const QByteArray cut = file.read(file.size() - 20);  // the header whole, the pixels cut off
  file.close();
  QFile damaged(skins.Path() + QStringLiteral("/skins/damaged.png"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(cut);
  damaged.close();

  auto control = std::make_unique<CImageButton>(&host, 2100, Rect{0, 0, 40, 40}, QString(), 0, true, true, false);
  EXPECT_TRUE(control->SetNormalImage(QStringLiteral("skins/damaged.png")));
  // The size comes from the header even though the pixels cannot be decoded.
  EXPECT_EQ(std::make_pair(control->imageWidth, control->imageHeight), std::make_pair(10, 10));
  host.AddControl(1, std::move(control));
  // A file whose pixels do not decode draws nothing, leaving the fill colour showing.
  EXPECT_EQ(PixelAt(host.RenderToImage(), 5, 5), ToQColor(host.fillColor));
}

TEST_F(RoutingTest, FilesDecodedAheadDrawAsDecodedOnDemandAndADamagedOneDrawsNothing) {
  QFile file(skins.Path() + QStringLiteral("/skins/red.png"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  file.close();
  QFile damaged(skins.Path() + QStringLiteral("/skins/cut-ahead.png"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(whole.left(whole.size() - 20));
  damaged.close();
  // A fresh copy under a new name keeps this image separate from the red.png the fixture loaded.
  ASSERT_TRUE(QFile::copy(file.fileName(), skins.Path() + QStringLiteral("/skins/red-ahead.png")));

  CImageButton* shown = AddButton(1, 2100, Rect{0, 0, 20, 20}, QStringLiteral("skins/red-ahead.png"));
  CImageButton* cut = AddButton(1, 2101, Rect{30, 0, 50, 20}, QStringLiteral("skins/cut-ahead.png"));
  std::vector<const SkinImage*> images;
  // RestingImages appends a control's images to the vector; for an image button that is the normal
  // image only.
  shown->RestingImages(images);
  cut->RestingImages(images);
  ASSERT_EQ(images.size(), 2U) << "an image button rests on its normal image only";
  {
    SkinDecoder decoder;
    decoder.Start(images);
    // Rendering while the decoder runs must give the same pixels as decoding on demand: red for
    // the whole file, the fill colour for the cut one.
    const QImage drawn = host.RenderToImage();  // may wait for a file still being decoded
    EXPECT_EQ(PixelAt(drawn, 5, 5), QColor(Qt::red));
    EXPECT_EQ(PixelAt(drawn, 35, 5), ToQColor(host.fillColor));
  }
}

// What Qt's own readers make of a file, as a skin load asks them: by the format its name gives, then by
// looking at it; a size the header cannot give (a top-down bitmap's) is the decoded image's.
QSize SizeQtReads(const QString& path) {
  // With auto-detection off, this reader tries only the format named by the file's suffix.
  QImageReader named(path, QFileInfo(path).suffix().toLatin1());
  named.setAutoDetectImageFormat(false);
  QImageReader guessed(path);
  // If the suffix's format cannot read the file, the reader that detects the format from the
  // content is used instead.
  QImageReader& reader = named.canRead() ? named : guessed;
  // An empty size means neither reader accepts the file; the header test expects the load to fail
  // in that case.
  if (!reader.canRead()) return {};
  const QSize size = reader.size();
  // When the header gives no valid size, the image is decoded and the decoded size used instead.
  return size.isValid() ? size : reader.read().size();
}

TEST_F(RoutingTest, ASkinFileSizeIsWhatQtsReaderWouldReadForEveryKindOfHeader) {
  // Sizes are read from headers directly; every header must come out as Qt's reader sees it.
  QImage opaque(13, 7, QImage::Format_RGB32);
  opaque.fill(Qt::green);
  QImage alpha(9, 21, QImage::Format_ARGB32);
  alpha.fill(QColor(10, 20, 30, 40));
  QImage grey(6, 4, QImage::Format_Grayscale16);
  grey.fill(Qt::gray);
  // Converting to Indexed8 gives a palette image, so the PNG encoder writes a palette file.
  QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8);
  auto encode = [](const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
  };
  // The bytes are taken by value and overwritten from offset `at`, one value per byte, so the
  // source encoding is left unchanged for the other cases.
  auto patched = [](QByteArray bytes, int at, std::initializer_list<unsigned char> values) {
    for (const unsigned char value : values) bytes[at++] = static_cast<char>(value);
    return bytes;
  };
  const QByteArray png = encode(alpha, "PNG"), bmp = encode(opaque, "BMP");
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"rgb.png", encode(opaque, "PNG")},
      {"alpha.png", png},
      {"grey16.png", encode(grey, "PNG")},
      {"palette.png", encode(indexed, "PNG")},
      {"header-crc.png", patched(png, 29, {0, 0, 0, 0})},
      {"depth-3.png", patched(png, 24, {3})},
      {"zero-width.png", patched(png, 16, {0, 0, 0, 0})},
      {"short.png", png.left(20)},
      {"png-named.bmp", png},
      {"rgb.bmp", bmp},
      {"alpha.bmp", encode(alpha, "BMP")},
      {"top-down.bmp", patched(bmp, 22, {0xF9, 0xFF, 0xFF, 0xFF})},
      {"two-planes.bmp", patched(bmp, 26, {2})},
      {"bmp-named.png", bmp},
      {"short.bmp", bmp.left(30)},
  };
  // Each case is written under a "header-" name in the skin folder; the loader's result is then
  // compared with what Qt's readers report for the same file.
  for (const auto& [name, bytes] : cases) {
    const QString relative = QStringLiteral("skins/header-") + QLatin1String(name);
    QFile file(skins.Path() + QLatin1Char('/') + relative);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const QSize expected = SizeQtReads(file.fileName());
    SkinImage image;
    const bool loaded = image.LoadFile(file.fileName());
    // The load must succeed exactly when Qt reads a non-empty size, and the sizes must then agree.
    EXPECT_EQ(loaded, !expected.isEmpty()) << name;
    if (loaded) {
      EXPECT_EQ(QSize(image.Width(), image.Height()), expected) << name;
    }
  }
}

TEST(StretchedImage, APartDrawnAloneMatchesTheSamePartOfTheWholeDrawing) {
  // A repaint draws a stretched image only inside its clip: every part must sample the same source pixels
  // as the whole drawing, or partial repaints would leave seams at fractional scales.
  QImage source(10, 7, QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) source.setPixelColor(x, y, QColor(25 * x, 36 * y, (x * 7 + y * 11) % 256));
  }
  SkinImage image;
  image.SetImage(source);
  // The 10×7 source is stretched to 23×17, a factor of 2.3 across and about 2.43 down.
  const Rect dest{3, 2, 3 + 23, 2 + 17};  // 2.3 x 2.43 times the source
  QImage whole(40, 30, QImage::Format_RGB32);
  whole.fill(Qt::black);
  {
    QPainter painter(&whole);
    DrawImage(painter, image, dest, source.rect());
  }
  // The destination's first pixel (3, 2) and last pixel (25, 18) take the source's first and last
  // pixels, (0, 0) and (9, 6).
  EXPECT_EQ(whole.pixelColor(3, 2), source.pixelColor(0, 0));
  EXPECT_EQ(whole.pixelColor(25, 18), source.pixelColor(9, 6));
  // The parts are inside the image, a single pixel, one crossing the destination's edge, and a
  // full-width strip.
  for (const QRect part : {QRect(4, 3, 5, 4), QRect(10, 9, 1, 1), QRect(17, 11, 9, 8), QRect(0, 0, 40, 6)}) {
    QImage drawn(whole.size(), QImage::Format_RGB32);
    drawn.fill(Qt::black);
    {
      QPainter painter(&drawn);
      painter.setClipRect(part);
      DrawImage(painter, image, dest, source.rect());
    }
    // Only the clipped part is compared; outside it the partial drawing stays black.
    EXPECT_EQ(drawn.copy(part), whole.copy(part)) << part.x() << "," << part.y();
  }
}

TEST_F(RoutingTest, ASkinFileNamedForAnotherFormatIsStillRead) {
  // Files are read by the format their names give first; one that is not what its name says is still read.
  ASSERT_TRUE(QFile::copy(skins.Path() + QStringLiteral("/skins/blue.png"), skins.Path() + QStringLiteral("/skins/misnamed.bmp")));
  auto control = std::make_unique<CImageButton>(&host, 2100, Rect{0, 0, 40, 40}, QString(), 0, true, true, false);
  EXPECT_TRUE(control->SetNormalImage(QStringLiteral("skins/misnamed.bmp")));
  EXPECT_EQ(std::make_pair(control->imageWidth, control->imageHeight), std::make_pair(10, 10));
  host.AddControl(1, std::move(control));
  // The read falls back from BMP to detecting the format, so the button draws blue.
  EXPECT_EQ(PixelAt(host.RenderToImage(), 5, 5), QColor(Qt::blue));
}

TEST_F(RoutingTest, LeavingTheWindowDropsTheHoverLook) {
  CImageButton* button = AddButton(1, 2100, {20, 20, 60, 60}, red);
  host.Open();
  MoveTo(&host, 30, 30);
  // Moving onto the button gives it the hover state.
  EXPECT_EQ(button->state, kStateHover);
  Leave(&host);
  // Leave drops both the hover look and the host's hover control.
  EXPECT_EQ(button->state, kStateNormal);
  EXPECT_EQ(host.HoverControl(), nullptr);
}

TEST_F(RoutingTest, APressAfterThePointerLeftAndCameBackWithoutMovingReachesTheControl) {
  CImageButton* button = AddButton(1, 2100, {20, 20, 60, 60}, red);
  host.Open();
  // The first click leaves the button as the hover control; Leave then clears it with no move
  // before the next press.
  Click(&host, 30, 30);
  Leave(&host);  // another window opened over this one and closed again; the pointer did not move
  Press(&host, 30, 30);
  EXPECT_EQ(host.PressedControl(), button);
  Release(&host, 30, 30);
  EXPECT_EQ(host.CodesOf(2100),
            (std::vector<LPARAM>{kNotifyPressed, kNotifyClicked, kNotifyPressed, kNotifyClicked}));
  // The press reached the button, so no background drag was armed.
  EXPECT_FALSE(host.IsWindowDragPending());
}

TEST_F(RoutingTest, RightClickReachesOnlyListOne) {
  auto inList = [&](int list, unsigned id, Rect rect) {
    // Tab controls are used because their right clicks send reports.
    auto tab = std::make_unique<CTabControl>(&host, id, rect, QString(), 0, true, true, false);
    return host.AddControl(list, std::move(tab));
  };
  inList(1, 20, {20, 20, 100, 40});
  inList(2, 21, {20, 60, 100, 80});
  host.Open();
  for (int y : {30, 70}) {
    MoveTo(&host, 50, y);
    QTest::mouseClick(&host, Qt::RightButton, {}, QPoint(50, y));
  }
  // The right click in list 2 at y 70 produces nothing; only the tab in list 1 reports.
  EXPECT_EQ(host.reports, (std::vector<Report>{{20, 20, kNotifyRightClicked}}));
}

TEST_F(RoutingTest, GetControlFindsTheFirstInListOrder) {
  CImageButton* early = AddButton(2, 30, {0, 0, 10, 10}, red);
  // Identifier 30 appears twice in list 2 and once in list 5. The search returns the one added
  // first to the lowest list that has it.
  AddButton(2, 30, {20, 0, 30, 10}, red);
  AddButton(5, 30, {40, 0, 50, 10}, red);
  CImageButton* listOne = AddButton(1, 31, {60, 0, 70, 10}, red);
  EXPECT_EQ(host.GetControl(30), early);
  EXPECT_EQ(host.GetControl(31), listOne);
  EXPECT_EQ(host.GetControl(9999), nullptr);
}

// A list number is only a key: any number takes controls, and lists are drawn, searched and listed in
// increasing number whatever order they were filled in. A missing control is not kept.
TEST_F(RoutingTest, ListsAreKeysTakenInIncreasingNumber) {
  CImageButton* top = AddButton(40, 2100, {0, 0, 20, 20}, red);
  // A negative list number and zero are accepted as keys like any other.
  CImageButton* bottom = AddButton(-3, 2101, {0, 0, 20, 20}, blue);
  CImageButton* middle = AddButton(0, 2102, {30, 0, 50, 20}, red);
  CImageButton* sameId = AddButton(7, 2100, {60, 0, 80, 20}, blue);
  // AllControls lists by increasing list number, -3, 0, 7, 40, whatever order they were added in.
  EXPECT_EQ(host.AllControls(), (std::vector<CControlBase*>{bottom, middle, sameId, top}));
  EXPECT_EQ(host.GetControl(2100), sameId) << "list 7 comes before list 40";
  EXPECT_EQ(host.Controls(-3).size(), 1U);
  EXPECT_TRUE(host.Controls(1).empty());
  // list 40's red button and list -3's blue one share a rectangle, and the higher list is drawn
  // last.
  EXPECT_EQ(PixelAt(host.RenderToImage(), 10, 10), QColor(Qt::red)) << "list 40 is drawn over list -3";
  // An empty pointer is refused: the call returns null and adds nothing to list 2.
  EXPECT_EQ(host.AddControl(2, std::unique_ptr<CImageButton>()), nullptr);
  EXPECT_TRUE(host.Controls(2).empty());
}

TEST_F(RoutingTest, DisabledControlIgnoresTheMouseAndReportsNothing) {
  CImageButton* button = AddButton(1, 2100, {20, 20, 60, 60}, red);
  // The button is disabled after it is added, before the window opens.
  button->disabled = true;
  host.Open();
  Click(&host, 30, 30);
  // A disabled control neither takes the hover or pressed look nor reports anything.
  EXPECT_EQ(button->state, kStateNormal);
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(RoutingTest, ReleaseOfAControlThatRepaintsTheWindowRepaintsAllOthersOnlyThemselves) {
  // A header click re-flows the window: its handler may move anything before the repaint.
  // The flag, not the identifier, decides: the toolkit knows no window's identifiers.
  struct Case { unsigned id; bool whole; };
  // Identifiers 3001 and 2100 are each tried with the flag on and off, so only repaintsWindow can
  // make the difference.
  for (const Case& c : {Case{3001, true}, Case{2100, true}, Case{3001, false}, Case{2100, false}}) {
    SCOPED_TRACE(testing::Message() << c.id << (c.whole ? " repaints the window" : " repaints itself"));
    TestHost window{ui};
    auto check = std::make_unique<CCheckButton>(&window, c.id, Rect{20, 20, 200, 45}, QString(), 0, true, true, false);
    check->SetNormalImage(red);
    check->repaintsWindow = c.whole;
    CCheckButton* button = window.AddControl(1, std::move(check));
    window.Open();
    // The opening paints are flushed first, so they are not in `painted`.
    QCoreApplication::processEvents();
    MoveTo(&window, 30, 30);
    Press(&window, 30, 30);
    QCoreApplication::processEvents();
    // Cleared after the press has been processed, so only the paint caused by the release remains.
    window.painted.clear();
    Release(&window, 30, 30);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->checked);
    ASSERT_FALSE(window.painted.empty());
    const QRect expected = c.whole ? window.rect() : button->rect.ToQRect();
    // The last painted rectangle is the whole window when the flag is set, and only the button's
    // rectangle when it is not.
    EXPECT_EQ(window.painted.back(), expected);
  }
}

TEST_F(RoutingTest, PostedMessagesArriveLaterInOrderAndTimersRestart) {
  host.Open();
  host.PostMessage(1067, 1, 0);
  host.PostMessage(2999, 0, 0);
  // PostMessage only queues the message; nothing is reported until events are processed.
  EXPECT_TRUE(host.reports.empty());
  QCoreApplication::processEvents();
  // Both posted messages arrive in the order they were posted, with their wparam and lparam.
  EXPECT_EQ(host.reports, (std::vector<Report>{{1067, 1, 0}, {2999, 0, 0}}));

  int fired = 0;
  host.OnTimerFired(30, [&] {
    ++fired;
    // Killing the timer in its own handler makes it fire exactly once.
    host.KillTimer(30);
  });
  QElapsedTimer clock;
  clock.start();
  host.SetTimer(30, 40);
  QTest::qWait(25);
  // First set at 0 ms, then reset at about 25 ms for another 40 ms, so the deadline moves to about
  // 65 ms; the check allows 60 for timer slack.
  host.SetTimer(30, 40);  // restarting pushes the deadline out
  EXPECT_EQ(fired, 0);
  ASSERT_TRUE(WaitFor([&] { return fired == 1; }, 2000));
  EXPECT_GE(clock.elapsed(), 60);
  EXPECT_FALSE(host.IsTimerRunning(30));
}

}  // namespace
}  // namespace pelrin::test
