// The drawn skin files and compiled-in images: names, pixel sizes, states and the palette's picking areas.
//
// The expected sizes below are written from the control rectangles of the windows (right − left,
// bottom − top at scale 1.0), independently of skins/artwork.table, so the two check each other.
#include "skins/font_setup.h"
#include "skins/run_file.h"
#include "skins/resource_names.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One skin file the windows load, with the pixel size its control rectangle gives at scale 1.0.
struct ExpectedImage {
  std::string path;  // relative to the program folder
  int width;
  int height;
  const char* why;  // the rectangle that fixes the size
};

const std::vector<ExpectedImage>& ExpectedSkinFiles() {
  // Built once on first use and shared by the size test and the name test, generated names
  // included.
  static const std::vector<ExpectedImage> files = [] {
    // Each size is right minus left by bottom minus top of the rectangle in why: the close button
    // (1092,12)-(1107,27) gives 15 x 15.
    std::vector<ExpectedImage> list = {
        {"skins/exit_nr.png", 15, 15, "close button (1092,12)-(1107,27); dialogs (405,4)-(420,19)"},
        {"skins/exit_ov.png", 15, 15, "close button"},
        {"skins/min_nr.png", 15, 15, "minimise button (1072,12)-(1087,27)"},
        {"skins/min_ov.png", 15, 15, "minimise button"},
        {"skins/mouse/mouse_nr.png", 215, 398, "mouse picture (457,171)-(672,569)"},
        {"skins/combo2_nr.png", 162, 21, "button-function combos (82,81)-(244,102)"},
        {"skins/combo2_ov.png", 162, 21, "button-function combos"},
        {"skins/button1_nr.png", 230, 25, "macro manager button (36,320)-(266,345)"},
        {"skins/button1_ov.png", 230, 25, "macro manager button"},
        {"skins/battery_full.png", 30, 61, "battery (80,433)-(110,494)"},
        {"skins/battery_empty.png", 30, 61, "battery"},
        {"skins/battery_charging.png", 30, 61, "battery"},
        {"skins/battery_lighting.png", 30, 61, "battery"},
        {"skins/battery_green.png", 8, 8, "legend dot (165,441)-(173,449)"},
        {"skins/battery_orange.png", 8, 8, "legend dot"},
        {"skins/battery_red.png", 8, 8, "legend dot"},
        {"skins/check_nr.png", 15, 15, "check box (50,658)-(65,673)"},
        {"skins/check_ov.png", 15, 15, "check box"},
        {"skins/check_dn.png", 15, 15, "check box"},
        {"skins/profile_slot_nr.png", 162, 21, "profile tab (300,480)-(462,501)"},
        {"skins/profile_slot_ov.png", 162, 21, "profile tab"},
        {"skins/profile_slot_nr2.png", 162, 21, "profile tab"},
        {"skins/profile_slot_ov2.png", 162, 21, "profile tab"},
        {"skins/add_nr.png", 46, 20, "add profile (300,y)-(346,y+20)"},
        {"skins/add_ov.png", 46, 20, "add profile"},
        {"skins/header2_nr.png", 230, 25, "left headers (36,37)-(266,62); profile list rows 230 x 25"},
        {"skins/header2_ov.png", 230, 25, "left headers"},
        {"skins/header_nr.png", 262, 25, "right headers (846,37)-(1108,62)"},
        {"skins/header_ov.png", 262, 25, "right headers"},
        {"skins/button2_nr.png", 69, 20, "reset button (1040,700)-(1109,720); dialog OK (260,110)-(329,130)"},
        {"skins/button2_ov.png", 69, 20, "reset button"},
        {"skins/check_button_dpi_nr.png", 11, 11, "DPI stage check (898,226)-(909,237)"},
        {"skins/check_button_dpi_ov.png", 11, 11, "DPI stage check"},
        {"skins/check_button_dpi_dn.png", 11, 11, "DPI stage check"},
        {"skins/mouse/dpi_bar_1.png", 7, 132, "DPI value bar (900,75)-(907,207)"},
        {"skins/mouse/dpi_bar_2.png", 7, 132, "DPI value bar"},
        {"skins/dpi_value.png", 26, 11, "DPI stage button (891,212)-(917,223)"},
        {"skins/combo3_nr.png", 189, 25, "lighting mode combo (40,11)-(229,36)"},
        {"skins/combo3_ov.png", 189, 25, "lighting mode combo"},
        {"skins/Slider_bar.png", 145, 3, "slider track (42,72)-(187,75)"},
        {"skins/Slider_Circle.png", 13, 13, "slider knob: height (42,67)-(187,80), width = margins 6 + 7"},
        {"skins/Slider_bar2.png", 185, 3, "pointer slider track (20,36)-(205,39)"},
        {"skins/color_select_nr.png", 21, 20, "colour swatch (42,134)-(63,154)"},
        {"skins/color_select_check.png", 21, 20, "colour swatch"},
        {"skins/up_nr.png", 29, 18, "direction (42,134)-(71,152)"},
        {"skins/up_ov.png", 29, 18, "direction"},
        {"skins/up_check.png", 29, 18, "direction"},
        {"skins/down_nr.png", 29, 18, "direction (81,134)-(110,152)"},
        {"skins/down_ov.png", 29, 18, "direction"},
        {"skins/down_check.png", 29, 18, "direction"},
        {"skins/button4_nr.png", 215, 45, "mouse settings button (20,30)-(235,75)"},
        {"skins/radio_nr.png", 15, 15, "radio (18,121)-(33,136)"},
        {"skins/radio_ov.png", 15, 15, "radio"},
        {"skins/radio_dn.png", 15, 15, "radio"},
        {"skins/125hz_nr.png", 72, 72, "polling 125 (59,20)-(131,92)"},
        {"skins/125hz_dn.png", 72, 72, "polling 125"},
        {"skins/250hz_nr.png", 72, 72, "polling 250 (59,92)-(131,164)"},
        {"skins/250hz_dn.png", 72, 72, "polling 250"},
        {"skins/500hz_nr.png", 72, 72, "polling 500 (131,92)-(203,164)"},
        {"skins/500hz_dn.png", 72, 72, "polling 500"},
        {"skins/1000hz_nr.png", 72, 72, "polling 1000 (131,20)-(203,92)"},
        {"skins/1000hz_dn.png", 72, 72, "polling 1000"},
        {"skins/menu_nr.png", 190, 22, "menu rows: source (0,0) 190 x 22"},
        {"skins/menu_ov.png", 190, 22, "menu rows"},
        {"skins/menusub_nr.png", 190, 22, "menu rows"},
        {"skins/menusub_ov.png", 190, 22, "menu rows"},
        {"skins/Frame_Lighting_Setting.bmp", 230, 82, "panel tile: its 230 x 82 top-left area"},
        {"skins/Frame_common.bmp", 429, 140, "common dialogs 429 x 140"},
        {"skins/Frame_DPI.bmp", 429, 140, "DPI value dialog 429 x 140"},
        {"skins/Frame_warning.bmp", 319, 102, "warning dialogs 319 x 102"},
        {"skins/Frame_progress_nr.bmp", 429, 140, "progress dialog 429 x 140"},
        {"skins/Frame_progress_ov.bmp", 429, 140, "progress bar strip (0,66) up to 429 x 12"},
        {"skins/Frame_Macro_Manager.bmp", 528, 365, "macro manager 528 x 365"},
        // Not fixed by a rectangle; sized to their rows (20 high; the action icon sits 15 px left of the text).
        {"skins/foldr_open.png", 16, 16, "tree row icon"},
        {"skins/foldr_close.png", 16, 16, "tree row icon"},
        {"skins/macro_time.png", 14, 14, "action row icon"},
        {"skins/macro_up.png", 14, 14, "action row icon"},
        {"skins/macro_down.png", 14, 14, "action row icon"},
        {"skins/macro_record_nr.png", 130, 25, "record button, wide enough for its longer caption"},
        {"skins/macro_record_dn.png", 130, 25, "record button"},
    };
    // Nine button numbers and nine callout numbers, 1 to 9, all 21 x 19.
    for (int n = 1; n <= 9; ++n) {
      list.push_back({"skins/mouse/serial_number" + std::to_string(n) + ".png", 21, 19, "button numbers (52,82)-(73,101)"});
      list.push_back({"skins/mouse/number" + std::to_string(n) + ".png", 21, 19, "callout numbers, as the button numbers"});
    }
    // Minutes 3 to 10 inclusive give eight dial images, the same eight the states test compares.
    for (int minutes = 3; minutes <= 10; ++minutes) {
      list.push_back({"skins/power_manage_" + std::to_string(minutes) + "min.png", 140, 84, "sleep dial (81,550)-(221,634)"});
    }
    return list;
  }();
  return files;
}

std::filesystem::path Program() { return pelrin::skins::ProgramFolder(); }

// A missing or unreadable file gives a null image, which the tests check with isNull.
QImage Load(const std::string& relative) {
  return QImage(QString::fromStdString((Program() / relative).string()));
}

// Compiled-in images: run files (skins/run_file.h) as they are stored, the rest through Qt's readers.
QImage LoadResource(const char* name) {
  // Names not ending in .runs go straight to QImage. A .runs file is read whole and checked by
  // RunFileView::Read, and a failure at any step yields a null image.
  const QString path = QString::fromLatin1(name);
  if (!path.endsWith(QStringLiteral(".runs"))) return QImage(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const auto view = pelrin::skins::RunFileView::Read(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                     static_cast<std::size_t>(bytes.size()));
  if (!view) return {};
  // DecodeAll takes the row stride in pixels, so bytesPerLine is divided by the four bytes of an
  // RGB32 pixel.
  QImage image(view->Width(), view->Height(), QImage::Format_RGB32);
  view->DecodeAll(reinterpret_cast<std::uint32_t*>(image.bits()),
                  static_cast<std::size_t>(image.bytesPerLine()) / sizeof(std::uint32_t));
  return image;
}

const QColor kDialogGround(0x0F, 0x0F, 0x0F);  // the palette dialog ignores clicks on this colour

TEST(SkinFiles, EveryFileExistsWithTheSizeOfItsRectangle) {
  for (const ExpectedImage& expected : ExpectedSkinFiles()) {
    // SCOPED_TRACE attaches the path and its rectangle to every failure in the loop body, so a
    // wrong size names the control it belongs to.
    SCOPED_TRACE(expected.path + " - " + expected.why);
    const QImage image = Load(expected.path);
    ASSERT_FALSE(image.isNull()) << "missing or unreadable";
    EXPECT_EQ(image.width(), expected.width);
    EXPECT_EQ(image.height(), expected.height);
  }
}

TEST(SkinFiles, NamesAreExactAndFormatsMatchTheirExtensions) {
  // The program looks files up by exact name: a near miss ("slider_circle.png") is a missing image.
  std::set<std::string> expected;
  for (const ExpectedImage& image : ExpectedSkinFiles()) expected.insert(image.path);
  // Every regular file under skins, in any subfolder, must be in the expected list. generic_string
  // gives forward slashes, so the relative path matches the list entries on every platform.
  for (const auto& file : std::filesystem::recursive_directory_iterator(Program() / "skins")) {
    if (!file.is_regular_file()) continue;
    const std::string relative = std::filesystem::relative(file.path(), Program()).generic_string();
    EXPECT_TRUE(expected.count(relative)) << relative << " is not a file the windows load";
    // The format the reader reports must equal the extension without its dot, so a PNG saved under
    // a .bmp name fails.
    QImageReader reader(QString::fromStdString(file.path().string()));
    const std::string extension = file.path().extension().string();
    EXPECT_EQ(reader.format().toStdString(), extension.substr(1)) << relative;
  }
}

// Images of one control: each look must be visibly different, or a state change shows nothing.
TEST(SkinFiles, StatesOfOneControlLookDifferent) {
  // Every pair within a family is compared, so a family of n images makes n(n-1)/2 checks: the
  // eight dials make 28.
  const std::vector<std::vector<std::string>> families = {
      {"exit_nr", "exit_ov"},
      {"min_nr", "min_ov"},
      {"combo2_nr", "combo2_ov"},
      {"combo3_nr", "combo3_ov"},
      {"button1_nr", "button1_ov"},
      {"button2_nr", "button2_ov"},
      {"add_nr", "add_ov"},
      {"header_nr", "header_ov"},
      {"header2_nr", "header2_ov"},
      {"profile_slot_nr", "profile_slot_ov", "profile_slot_nr2", "profile_slot_ov2"},
      {"check_nr", "check_ov", "check_dn"},
      {"check_button_dpi_nr", "check_button_dpi_ov", "check_button_dpi_dn"},
      {"radio_nr", "radio_ov", "radio_dn"},
      {"up_nr", "up_ov", "up_check"},
      {"down_nr", "down_ov", "down_check"},
      {"color_select_nr", "color_select_check"},
      {"125hz_nr", "125hz_dn"},
      {"250hz_nr", "250hz_dn"},
      {"500hz_nr", "500hz_dn"},
      {"1000hz_nr", "1000hz_dn"},
      {"menu_nr", "menu_ov", "menusub_nr", "menusub_ov"},
      {"macro_record_nr", "macro_record_dn"},
      {"foldr_open", "foldr_close"},
      {"macro_time", "macro_up", "macro_down"},
      {"battery_full", "battery_empty", "battery_charging", "battery_lighting"},
      {"power_manage_3min", "power_manage_4min", "power_manage_5min", "power_manage_6min", "power_manage_7min",
       "power_manage_8min", "power_manage_9min", "power_manage_10min"},
  };
  for (const auto& family : families) {
    for (std::size_t a = 0; a < family.size(); ++a) {
      for (std::size_t b = a + 1; b < family.size(); ++b) {
        EXPECT_NE(Load("skins/" + family[a] + ".png"), Load("skins/" + family[b] + ".png"))
            << family[a] << " and " << family[b] << " are identical";
      }
    }
  }
  // These two pairs sit outside the .png loop: the progress frames are bitmaps and the DPI bars
  // live in skins/mouse.
  EXPECT_NE(Load("skins/Frame_progress_nr.bmp"), Load("skins/Frame_progress_ov.bmp"));
  EXPECT_NE(Load("skins/mouse/dpi_bar_1.png"), Load("skins/mouse/dpi_bar_2.png"));
}

TEST(SkinFiles, BatteryFullDiffersFromEmptyOnlyInTheRowsTheControlReveals) {
  // The battery control draws the empty image, then rows 7 .. 56 of the full one from the bottom
  // up; anything of the full image outside those rows would never be seen or would tear.
  const QImage empty = Load("skins/battery_empty.png");
  const QImage full = Load("skins/battery_full.png");
  // Equal sizes are asserted first, so the loop below reads within both images.
  ASSERT_EQ(empty.size(), full.size());
  bool filled = false;
  for (int y = 0; y < full.height(); ++y) {
    for (int x = 0; x < full.width(); ++x) {
      const bool differs = empty.pixel(x, y) != full.pixel(x, y);
      // Rows 0 to 6, and 57 to the last row (60 in a 61-high image), must match the empty image
      // pixel for pixel.
      if (y < 7 || y > 56) {
        EXPECT_FALSE(differs) << "pixel " << x << "," << y;
      } else {
        // filled records whether any revealed pixel differs; if the band is identical to the empty
        // image, the check after the loop fails.
        filled = filled || differs;
      }
    }
  }
  EXPECT_TRUE(filled);
}

TEST(SkinFiles, FramesAreOpaque) {
  for (const char* frame : {"skins/Frame_Lighting_Setting.bmp", "skins/Frame_common.bmp", "skins/Frame_DPI.bmp",
                            "skins/Frame_warning.bmp", "skins/Frame_progress_nr.bmp", "skins/Frame_progress_ov.bmp",
                            "skins/Frame_Macro_Manager.bmp"}) {
    // hasAlphaChannel looks at the image format, so a frame saved with alpha fails even if every
    // pixel is opaque.
    EXPECT_FALSE(Load(frame).hasAlphaChannel()) << frame;
  }
}

// A 4 x 2 image: row 0 is red, red, green, blue; row 1 is white throughout.
constexpr std::uint32_t kRed = 0xFFFF0000U, kGreen = 0xFF00FF00U, kBlue = 0xFF0000FFU, kWhite = 0xFFFFFFFFU;

// The file written out byte by byte from the layout: header, row starts, colours, lengths.
std::vector<unsigned char> SmallRunFile() {
  // Layout, all little-endian: the 8-byte magic; width, height and run count as 32-bit words; one
  // 32-bit start per row plus the total; each colour as its 32-bit pixel, so 00 00 FF FF is
  // 0xFFFF0000, red; then each run length as 16 bits. In all, 8 + 12 + 12 + 16 + 8 = 56 bytes.
  return {'P', 'E', 'L', 'R', 'R', 'U', 'N', '1',
          4, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0,  // width 4, height 2, 4 runs
          0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,  // row 0 starts at run 0, row 1 at run 3, 4 runs in all
          0, 0, 0xFF, 0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // red, green, blue, white
          2, 0, 1, 0, 1, 0, 4, 0};  // lengths 2, 1, 1, 4
}

TEST(RunFile, EncodesAndDecodesRowsAndPartsOfRows) {
  const std::vector<std::uint32_t> pixels = {kRed, kRed, kGreen, kBlue, kWhite, kWhite, kWhite, kWhite};
  // The two reds merge into one run of 2 and the white row becomes one run of 4, so the encoder
  // must yield exactly the hand-written bytes.
  EXPECT_EQ(pelrin::skins::EncodeRunFile(pixels.data(), 4, 2), SmallRunFile());

  const std::vector<unsigned char> bytes = SmallRunFile();
  const auto view = pelrin::skins::RunFileView::Read(bytes.data(), bytes.size());
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(std::make_pair(view->Width(), view->Height()), std::make_pair(4, 2));
  struct Case {
    int y, x, count;
    std::vector<std::uint32_t> expected;  // 0 = left alone
  };
  const std::vector<Case> cases = {
      {0, 0, 4, {kRed, kRed, kGreen, kBlue}},
      {0, 1, 2, {kRed, kGreen}},
      {0, 3, 1, {kBlue}},
      {1, 0, 4, {kWhite, kWhite, kWhite, kWhite}},
      {0, 2, 4, {kGreen, kBlue, 0, 0}},  // past the right edge
      {0, -1, 3, {0, kRed, kRed}},        // before the left edge
      {2, 0, 2, {0, 0}},                  // below the last row
  };
  for (const Case& c : cases) {
    // The buffer starts at 0, so any pixel DecodeRow leaves alone because it lies outside the
    // image still reads 0.
    std::vector<std::uint32_t> out(c.expected.size(), 0);
    view->DecodeRow(c.y, c.x, c.count, out.data());
    EXPECT_EQ(out, c.expected) << "row " << c.y << " from " << c.x;
  }
  int red = 0, green = 0, blue = 0;
  view->AverageColour(red, green, blue);
  // Red (2 x 255 + 4 x 255) / 8, green (255 + 4 x 255) / 8, blue (255 + 4 x 255) / 8, rounded down.
  EXPECT_EQ(std::make_tuple(red, green, blue), std::make_tuple(191, 159, 159));
}

TEST(RunFile, IsTakenOnlyWhenEveryRowAddsUpToTheWidth) {
  // Copies the sound file with one byte replaced. The offsets below follow the layout: 7 is the
  // last magic byte, 8 the low byte of the width, 16 of the run count, 20 and 24 of the two row
  // starts, 48 and 50 of the first two run lengths.
  const auto changed = [](std::size_t at, unsigned char value) {
    std::vector<unsigned char> bytes = SmallRunFile();
    bytes[at] = value;
    return bytes;
  };
  std::vector<unsigned char> over = SmallRunFile();
  over.push_back(0);
  // The file must be exactly as long as its counts say, so one byte more or one byte less is
  // refused.
  std::vector<unsigned char> cut = SmallRunFile();
  cut.pop_back();
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  // Worked through: lengths 2,1,1 turned into 1,1,1 leave row 0 three pixels wide; 2,2,1 make it
  // five; 2,0,1 hold a run of no pixels; row 1 starting at run 0 leaves row 0 with no runs.
  const std::vector<Case> refused = {
      {"another magic", changed(7, '2')},
      {"a byte over", over},
      {"a byte short", cut},
      {"no width", changed(8, 0)},
      {"a row shorter than the width", changed(48, 1)},
      {"a row longer than the width", changed(50, 2)},
      {"a run of no pixels", changed(50, 0)},
      {"a row without runs", changed(24, 0)},
      {"the first row not at run 0", changed(20, 1)},
      {"more runs counted than stored", changed(16, 5)},
      {"header cut short", std::vector<unsigned char>{'P', 'E', 'L', 'R'}},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(pelrin::skins::RunFileView::Read(c.bytes.data(), c.bytes.size()).has_value()) << c.name;
  }
  // The unchanged bytes must still be taken, so each refusal above comes from its single changed
  // byte.
  const std::vector<unsigned char> sound = SmallRunFile();
  EXPECT_TRUE(pelrin::skins::RunFileView::Read(sound.data(), sound.size()).has_value());
}

// The main frame must be 1127 x 740 and opaque; the icon only needs to be square and at least 64
// pixels across.
TEST(SkinResources, MainFrameAndIconAreCompiledIn) {
  const QImage frame = LoadResource(pelrin::skins::kMainFrame);
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.size(), QSize(1127, 740));
  EXPECT_FALSE(frame.hasAlphaChannel());

  const QImage icon = LoadResource(pelrin::skins::kProgramIcon);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.width(), icon.height());
  EXPECT_GE(icon.width(), 64);
}

// Each strip holds normal, hover and pressed side by side, each frame as wide as the strip is
// high. All three must differ, and the up and down strips share a size but not their pixels.
TEST(SkinResources, ScrollArrowsAreStripsOfThreeDistinctSquareStates) {
  for (const char* name : {pelrin::skins::kScrollDownArrowStrip, pelrin::skins::kScrollUpArrowStrip}) {
    SCOPED_TRACE(name);
    const QImage strip = LoadResource(name);
    ASSERT_FALSE(strip.isNull());
    ASSERT_EQ(strip.width() % 3, 0) << "the loader takes width / 3 per state";
    const int frame = strip.width() / 3;
    EXPECT_EQ(frame, strip.height());
    const QImage normal = strip.copy(0, 0, frame, strip.height());
    const QImage hover = strip.copy(frame, 0, frame, strip.height());
    const QImage pressed = strip.copy(2 * frame, 0, frame, strip.height());
    EXPECT_NE(normal, hover);
    EXPECT_NE(hover, pressed);
    EXPECT_NE(normal, pressed);
  }
  EXPECT_EQ(LoadResource(pelrin::skins::kScrollDownArrowStrip).size(),
            LoadResource(pelrin::skins::kScrollUpArrowStrip).size());
  EXPECT_NE(LoadResource(pelrin::skins::kScrollDownArrowStrip), LoadResource(pelrin::skins::kScrollUpArrowStrip));
}

// The palette dialog takes the colour under the pointer inside (18,26)-(222,270) and
// (244,26)-(473,190), except its own ground colour.
class PaletteAreas : public ::testing::Test {
 protected:
  // A fatal ASSERT in SetUp stops the test before its body runs, so no pixels are read from a
  // wrong-sized palette.
  void SetUp() override {
    palette = LoadResource(pelrin::skins::kPaletteFrame);
    ASSERT_EQ(palette.size(), QSize(500, 291));
  }
  QColor At(int x, int y) const { return palette.pixelColor(x, y); }
  // Saturation and value are on Qt's 0 to 255 scale; above 60 on both keeps greys and near-blacks
  // out.
  static bool Colourful(const QColor& c) { return c.hsvSaturation() > 60 && c.value() > 60; }
  QImage palette;
};

TEST_F(PaletteAreas, HueFieldFillsItsWholeAreaWithPickableColours) {
  std::set<int> hues;
  // Bounds are half-open, so the area (18,26)-(222,270) covers x 18 to 221 and y 26 to 269.
  for (int y = 26; y < 270; ++y) {
    for (int x = 18; x < 222; ++x) {
      ASSERT_NE(At(x, y), kDialogGround) << "unpickable pixel " << x << "," << y;
      // Hues are grouped in tens of degrees, 0 to 35, so 36 groups present means no hue band is
      // missing. Achromatic pixels, whose hue is -1, are kept out by Colourful.
      if (Colourful(At(x, y))) hues.insert(At(x, y).hsvHue() / 10);
    }
  }
  EXPECT_EQ(hues.size(), 36U) << "every hue should be on offer";
  // black and white are reachable too
  EXPECT_EQ(At(120, 269).value(), 0);
  // (120,269) lies on the last row of the area, and (18,26) is its first pixel.
  EXPECT_GT(At(18, 26).lightness(), 240);
}

TEST_F(PaletteAreas, SwatchGridLiesInsideItsAreaWithOnlyGroundBetween) {
  std::set<QRgb> colours;
  int pickable = 0;
  for (int y = 26; y < 190; ++y) {
    for (int x = 244; x < 473; ++x) {
      if (At(x, y) != kDialogGround) {
        ++pickable;
        colours.insert(At(x, y).rgb());
      }
    }
  }
  EXPECT_GE(colours.size(), 40U);
  // More than three quarters of the 229 x 164 area must be pickable: 229 x 164 x 3 / 4 = 28167
  // pixels.
  EXPECT_GT(pickable, 229 * 164 * 3 / 4);
  // the four corners of the area are swatches
  for (auto [x, y] : {std::pair{244, 26}, std::pair{472, 26}, std::pair{244, 189}, std::pair{472, 189}}) {
    // 472 and 189 are the last column and row inside the area, because the right and bottom bounds
    // are exclusive.
    EXPECT_NE(At(x, y), kDialogGround) << x << "," << y;
  }
}

TEST_F(PaletteAreas, ColoursStopAtTheEdgesOfTheAreas) {
  // A colourful pixel just outside an area would look pickable and not be: check a 2 px ring.
  struct Area {
    int left, top, right, bottom;
  };
  // Because right and bottom are exclusive, area.bottom - 1 + d is the d-th row below the area:
  // for the hue field, rows 270 and 271 below it and 25 and 24 above it.
  for (const Area& area : {Area{18, 26, 222, 270}, Area{244, 26, 473, 190}}) {
    for (int d = 1; d <= 2; ++d) {
      // The row loops run from left - d to right + d - 1, so the corners of the ring are covered
      // too.
      for (int x = area.left - d; x < area.right + d; ++x) {
        EXPECT_FALSE(Colourful(At(x, area.top - d))) << x << "," << area.top - d;
        EXPECT_FALSE(Colourful(At(x, area.bottom - 1 + d))) << x << "," << area.bottom - 1 + d;
      }
      for (int y = area.top - d; y < area.bottom + d; ++y) {
        EXPECT_FALSE(Colourful(At(area.left - d, y))) << area.left - d << "," << y;
        EXPECT_FALSE(Colourful(At(area.right - 1 + d, y))) << area.right - 1 + d << "," << y;
      }
    }
  }
}

}  // namespace
