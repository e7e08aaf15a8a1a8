// The main window's controls as rows, and its placement rules.
#include "app/main_window/main_layout.h"

#include <algorithm>

#include "app/controls/app_controls.h"
#include "app/main_window/main_ids.h"

namespace pelrin::app {
namespace {

using K = ControlKind;

// Colours, text formats and the font face that several rows below share; kGrey is the battery
// percentage's text colour.
constexpr ColorRef kGrey = Rgb(180, 180, 180);
constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr unsigned kCentre = kDtCenter;
constexpr unsigned kLeft = kDtLeft;
constexpr const char* kTahoma = "Tahoma";

// Per-item y offsets for the nine numbered assignment rows: steps of 30 and then 29 pixels.
// RowItemRect uses them in place of dy while the item index is inside the table. For example,
// combo item 3 gets a top of 81 + 88 = 169, and its number picture gets 82 + 88 = 170. Both rows
// set hiddenFrom to 6, which matches the six shown combos noted in main_ids.
constexpr int kNumberOffsets[] = {0, 30, 59, 88, 117, 146, 175, 204, 233};
// Offsets for the three battery legend texts. They put the text tops at 439, 460 and 482, each two
// pixels above the matching coloured dot at 441, 462 and 484.
constexpr int kLegendOffsets[] = {0, 21, 43};
// Three images for each right-column header check button. The second and third paths are the same,
// so the header looks the same in those two image slots.
constexpr const char* kHeader[] = {"skins/header_nr.png", "skins/header_ov.png", "skins/header_ov.png"};
// The same three-image pattern for the four left-column headers, which are narrower (36 to 266)
// than the right-column headers (846 to 1108).
constexpr const char* kLeftHeader[] = {"skins/header2_nr.png", "skins/header2_ov.png", "skins/header2_ov.png"};

// List 1: the frame, the left column, the centre and the bottom bar.
constexpr ControlRow kFrameRows[] = {
    {.id = kExitButton, .kind = K::kImageButton, .list = 1, .rect = {1092, 12, 1107, 27},
     .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
    {.id = kMinimiseButton, .kind = K::kImageButton, .list = 1, .rect = {1072, 12, 1087, 27},
     .images = {"skins/min_nr.png", "skins/min_ov.png"}},
    // Pictures and the buttons' numbers, which nothing looks up: no identifier.
    {.kind = K::kStaticImage, .list = 1, .rect = {457, 171, 672, 569}, .images = {"skins/mouse/mouse_nr.png"}},
    {.kind = K::kStaticImage, .list = 1, .rect = {52, 82, 73, 101}, .images = {"skins/mouse/serial_number%1.png"},
     .count = 9, .idStep = 0, .yOffsets = kNumberOffsets, .hiddenFrom = 6},
    {.id = kFirstAssignmentCombo, .kind = K::kComboButton, .list = 1, .rect = {82, 81, 244, 102},
     .images = {"skins/combo2_nr.png", "skins/combo2_ov.png"}, .text = "Disable", .textFormat = kCentre,
     .resultMessage = kAssignmentResultMessage, .count = 9, .yOffsets = kNumberOffsets, .hiddenFrom = 6},
    {.id = kMacroManagerButton, .kind = K::kImageButton, .list = 1, .rect = {36, 320, 266, 345},
     .images = {"skins/button1_nr.png", "skins/button1_ov.png"}, .lang = 8, .textFormat = kCentre},
    {.id = kBatteryControl, .kind = K::kCustom, .list = 1, .rect = {80, 433, 110, 494},
     .images = {"skins/battery_full.png", "skins/battery_empty.png", "skins/battery_charging.png",
                "skins/battery_lighting.png"},
     .custom = AppControl::kBattery},
    {.id = kBatteryPercentText, .kind = K::kStaticText, .list = 1, .rect = {115, 480, 155, 498}, .text = "100%",
     .textFormat = kLeft, .textColor = kGrey, .fontHeight = 16, .fontFace = kTahoma},
    {.kind = K::kStaticImage, .list = 1, .rect = {165, 441, 173, 449},
     .images = {"skins/battery_green.png"}},
    {.kind = K::kStaticImage, .list = 1, .rect = {165, 462, 173, 470},
     .images = {"skins/battery_orange.png"}},
    {.kind = K::kStaticImage, .list = 1, .rect = {165, 484, 173, 492},
     .images = {"skins/battery_red.png"}},
    {.id = kFirstBatteryLegendText, .kind = K::kStaticText, .list = 1, .rect = {180, 439, 320, 457}, .lang = 16,
     .count = kBatteryLegendLines, .yOffsets = kLegendOffsets, .langStep = 1},
    {.id = kSleepDial, .kind = K::kCustom, .list = 1, .rect = {81, 550, 221, 634}, .custom = AppControl::kSleepDial},
    {.id = kSleepText, .kind = K::kStaticText, .list = 1, .rect = {36, 640, 266, 658}, .textFormat = kCentre},
    {.id = kMoveLightingCheck, .kind = K::kCheckButton, .list = 1, .rect = {50, 658, 65, 673},
     .images = {"skins/check_nr.png", "skins/check_ov.png", "skins/check_dn.png"}, .flags = kCreateChecked,
     .count = 2, .idStep = kMotionWakeCheck - kMoveLightingCheck, .dy = 20},
    {.id = kFirstPowerLabel, .kind = K::kStaticText, .list = 1, .rect = {70, 658, 270, 676}, .lang = 268, .count = 2,
     .dy = 20, .langStep = 274 - 268},
    {.id = kProfileCombo, .kind = K::kComboButton, .list = 1, .rect = {42, 450, 204, 471},
     .images = {"skins/combo2_nr.png", "skins/combo2_ov.png"}, .text = "Disable", .flags = kCreateHidden,
     .textFormat = kCentre, .resultMessage = kProfileComboResultMessage},
    {.id = kFirstProfileTab, .kind = K::kTab, .list = 1, .rect = {300, 480, 462, 501},
     .images = {"skins/profile_slot_nr.png", "skins/profile_slot_ov.png", "skins/profile_slot_nr2.png",
                "skins/profile_slot_ov2.png"},
     .flags = kCreateHidden | kRepaintsWindow, .count = 5},
    {.id = kAddProfileButton, .kind = K::kImageButton, .list = 1, .rect = {300, 558, 346, 578},
     .images = {"skins/add_nr.png", "skins/add_ov.png"}, .flags = kCreateHidden},
    {.id = kRenameProfileButton, .kind = K::kImageButton, .list = 1, .rect = {182, 634, 228, 654},
     .images = {"skins/add_nr.png", "skins/add_ov.png"}, .flags = kCreateHidden, .count = 3, .dx = -70},
    {.id = kLeftHeaderKeys, .kind = K::kCheckButton, .list = 1, .rect = {36, 37, 266, 62},
     .images = {kLeftHeader[0], kLeftHeader[1], kLeftHeader[2]}, .lang = 9, .flags = kRepaintsWindow,
     .textFormat = kLeft, .insetLeft = 10},
    {.id = kLeftHeaderBattery, .kind = K::kCheckButton, .list = 1, .rect = {36, 398, 266, 423},
     .images = {kLeftHeader[0], kLeftHeader[1], kLeftHeader[2]}, .lang = 15, .flags = kRepaintsWindow,
     .textFormat = kLeft, .insetLeft = 10},
    {.id = kLeftHeaderProfile, .kind = K::kCheckButton, .list = 1, .rect = {36, 448, 266, 473},
     .images = {kLeftHeader[0], kLeftHeader[1], kLeftHeader[2]}, .lang = 10,
     .flags = kCreateHidden | kRepaintsWindow, .textFormat = kLeft, .insetLeft = 10},
    {.id = kLeftHeaderPower, .kind = K::kCheckButton, .list = 1, .rect = {36, 525, 266, 550},
     .images = {kLeftHeader[0], kLeftHeader[1], kLeftHeader[2]}, .lang = 265, .textFormat = kLeft,
     .insetLeft = 10},
    {.id = kHeaderDpi, .kind = K::kCheckButton, .list = 1, .rect = {846, 37, 1108, 62},
     .images = {kHeader[0], kHeader[1], kHeader[2]}, .lang = 11, .flags = kCreateChecked | kRepaintsWindow,
     .textFormat = kLeft, .insetLeft = 10},
    {.id = kHeaderLighting, .kind = K::kCheckButton, .list = 1, .rect = {846, 67, 1108, 92},
     .images = {kHeader[0], kHeader[1], kHeader[2]}, .lang = 12, .flags = kCreateHidden | kRepaintsWindow,
     .textFormat = kLeft, .insetLeft = 10},
    {.id = kHeaderPolling, .kind = K::kCheckButton, .list = 1, .rect = {846, 263, 1108, 288},
     .images = {kHeader[0], kHeader[1], kHeader[2]}, .lang = 13, .flags = kCreateChecked | kRepaintsWindow,
     .textFormat = kLeft, .insetLeft = 10},
    {.id = kHeaderLift, .kind = K::kCheckButton, .list = 1, .rect = {846, 473, 1108, 498},
     .images = {kHeader[0], kHeader[1], kHeader[2]}, .lang = 19, .flags = kRepaintsWindow, .textFormat = kLeft,
     .insetLeft = 10},
    {.id = kHeaderDebounce, .kind = K::kCheckButton, .list = 1, .rect = {846, 473, 1108, 498},
     .images = {kHeader[0], kHeader[1], kHeader[2]}, .lang = 272, .flags = kCreateHidden, .textFormat = kLeft,
     .insetLeft = 10},
    {.id = kHeaderSensor, .kind = K::kCheckButton, .list = 1, .rect = {846, 473, 1108, 498},
     .images = {kHeader[0], kHeader[1], kHeader[2]}, .lang = 14, .flags = kRepaintsWindow, .textFormat = kLeft,
     .insetLeft = 10},
    {.id = kApplyButton, .kind = K::kImageButton, .list = 1, .rect = {913, 611, 982, 631},
     .images = {"skins/button2_nr.png", "skins/button2_ov.png"}, .lang = 6, .flags = kCreateHidden,
     .textFormat = kCentre},
    {.id = kFactoryResetButton, .kind = K::kImageButton, .list = 1, .rect = {1040, 700, 1109, 720},
     .images = {"skins/button2_nr.png", "skins/button2_ov.png"}, .lang = 7, .textFormat = kCentre},
    {.id = kProfileListButton, .kind = K::kImageButton, .list = 1, .rect = {36, 700, 105, 720},
     .images = {"skins/button2_nr.png", "skins/button2_ov.png"}, .lang = 1, .flags = kReportsHover,
     .textFormat = kCentre},
    {.id = kVersionText, .kind = K::kStaticText, .list = 1, .rect = {150, 702, 360, 720}, .textFormat = kLeft},
    {.id = kLogoLink, .kind = K::kLinkButton, .list = 1, .rect = {463, 660, 663, 678}, .textFormat = kCentre,
     .fontHeight = 18, .fontFace = kTahoma},
};

// List 2: the DPI panel.
constexpr ControlRow kDpiRows[] = {
    {.id = kFirstStageCheck, .kind = K::kCheckButton, .list = 2, .rect = {898, 226, 909, 237},
     .images = {"skins/check_button_dpi_nr.png", "skins/check_button_dpi_ov.png", "skins/check_button_dpi_dn.png"},
     .count = kStageCount, .dx = 38, .hiddenFrom = kShownStageCount},
    {.id = kFirstStageColour, .kind = K::kColorSelectButton, .list = 2, .rect = {891, 240, 917, 252},
     .count = kStageCount, .dx = 38, .hiddenFrom = kShownStageCount},
    {.id = kFirstStageSlider, .kind = K::kVerticalSlider, .list = 2, .rect = {900, 75, 907, 207},
     .images = {"skins/mouse/dpi_bar_1.png", "skins/mouse/dpi_bar_2.png"}, .flags = kCreateHidden, .steps = 59,
     .count = kStageCount, .dx = 38},
    {.id = kFirstStageValue, .kind = K::kCustom, .list = 2, .rect = {900, 75, 907, 207},
     .images = {"skins/mouse/dpi_bar_1.png", "skins/mouse/dpi_bar_2.png"}, .steps = 59, .count = kStageCount,
     .dx = 38, .hiddenFrom = kShownStageCount, .custom = AppControl::kDpiValueBar},
    {.id = kFirstStageButton, .kind = K::kCustom, .list = 2, .rect = {891, 212, 917, 223},
     .images = {"skins/dpi_value.png", "skins/dpi_value.png", "skins/dpi_value.png"}, .fontHeight = 11,
     .fontFace = kTahoma, .count = kStageCount, .dx = 38, .hiddenFrom = kShownStageCount,
     .custom = AppControl::kDpiStageButton},
};

// List 3: the lighting panel (panel B), relative to its origin.
constexpr ControlRow kLightingRows[] = {
    {.id = kLightingModeCombo, .kind = K::kComboButton, .list = 3, .rect = {40, 11, 229, 36},
     .images = {"skins/combo3_nr.png", "skins/combo3_ov.png"}, .text = "Disable", .textFormat = kCentre,
     .resultMessage = kLightingComboResultMessage},
    {.id = 3162, .kind = K::kStaticText, .list = 3, .rect = {42, 42, 132, 60}, .lang = 120},
    {.id = 3163, .kind = K::kStaticText, .list = 3, .rect = {42, 42, 132, 60}, .lang = 121},
    {.id = 3191, .kind = K::kStaticImage, .list = 3, .rect = {42, 72, 187, 75}, .images = {"skins/Slider_bar.png"}},
    {.id = 3190, .kind = K::kStaticImage, .list = 3, .rect = {42, 72, 187, 75}, .images = {"skins/Slider_bar.png"}},
    {.id = kLightingBrightnessSlider, .kind = K::kSlider, .list = 3, .rect = {42, 67, 187, 80},
     .images = {"skins/Slider_Circle.png"}, .steps = 4, .marginA = 6, .marginB = 7},
    {.id = kLightingSpeedSlider, .kind = K::kSlider, .list = 3, .rect = {42, 67, 187, 80},
     .images = {"skins/Slider_Circle.png"}, .steps = 3, .marginA = 6, .marginB = 7},
    {.id = kLightingBrightnessText, .kind = K::kStaticText, .list = 3, .rect = {195, 64, 235, 82}, .text = "6"},
    {.id = kLightingSpeedText, .kind = K::kStaticText, .list = 3, .rect = {195, 64, 226, 82}, .text = "6"},
    {.id = 3161, .kind = K::kStaticText, .list = 3, .rect = {42, 107, 252, 125}, .lang = 122},
    {.id = 3164, .kind = K::kStaticText, .list = 3, .rect = {42, 107, 132, 125}, .lang = 123},
    {.id = kFirstLightingSwatch, .kind = K::kColorSelectCheckButton, .list = 3, .rect = {42, 134, 63, 154},
     .images = {"skins/color_select_nr.png", "skins/color_select_check.png"}, .count = 8, .dx = 26},
    {.id = kDirectionFirst, .kind = K::kRadioButton, .list = 3, .rect = {42, 134, 71, 152},
     .images = {"skins/up_nr.png", "skins/up_ov.png", "skins/up_check.png"}},
    {.id = kDirectionSecond, .kind = K::kRadioButton, .list = 3, .rect = {81, 134, 110, 152},
     .images = {"skins/down_nr.png", "skins/down_ov.png", "skins/down_check.png"}},
};

// List 4: the sensor panel (panel F), relative to its origin. Only 3330 is ever displayed.
constexpr ControlRow kSensorRows[] = {
    {.id = kSystemMouseSettings, .kind = K::kImageButton, .list = 4, .rect = {20, 30, 235, 75},
     .images = {"skins/button4_nr.png"}, .lang = 260, .textFormat = kCentre},
    {.id = 3133, .kind = K::kStaticText, .list = 4, .rect = {20, 7, 220, 25}, .lang = 130, .flags = kCreateHidden},
    {.id = 3134, .kind = K::kStaticText, .list = 4, .rect = {36, 54, 236, 72}, .lang = 131, .flags = kCreateHidden},
    {.id = 3135, .kind = K::kStaticText, .list = 4, .rect = {20, 90, 220, 108}, .lang = 132, .flags = kCreateHidden},
    {.id = 3137, .kind = K::kStaticText, .list = 4, .rect = {40, 119, 240, 137}, .lang = 133, .flags = kCreateHidden},
    {.id = 3136, .kind = K::kStaticText, .list = 4, .rect = {40, 166, 240, 184}, .lang = 134, .flags = kCreateHidden},
    {.id = 3138, .kind = K::kStaticText, .list = 4, .rect = {20, 200, 220, 218}, .lang = 135, .flags = kCreateHidden},
    {.id = 3139, .kind = K::kStaticImage, .list = 4, .rect = {20, 36, 205, 39}, .images = {"skins/Slider_bar2.png"},
     .flags = kCreateHidden},
    {.id = 3140, .kind = K::kStaticImage, .list = 4, .rect = {20, 150, 205, 153}, .images = {"skins/Slider_bar2.png"},
     .flags = kCreateHidden},
    {.id = 3141, .kind = K::kStaticImage, .list = 4, .rect = {20, 234, 205, 237}, .images = {"skins/Slider_bar2.png"},
     .flags = kCreateHidden},
    {.id = kPointerSpeedSlider, .kind = K::kSlider, .list = 4, .rect = {20, 31, 205, 44},
     .images = {"skins/Slider_Circle.png"}, .flags = kCreateHidden, .steps = 11, .marginA = 6, .marginB = 7},
    {.id = kScrollSpeedSlider, .kind = K::kSlider, .list = 4, .rect = {20, 145, 205, 158},
     .images = {"skins/Slider_Circle.png"}, .flags = kCreateHidden, .steps = 10, .marginA = 6, .marginB = 7},
    {.id = kDoubleClickSlider, .kind = K::kSlider, .list = 4, .rect = {20, 229, 205, 242},
     .images = {"skins/Slider_Circle.png"}, .flags = kCreateHidden, .steps = 11, .marginA = 6, .marginB = 7},
    {.id = kPointerSpeedText, .kind = K::kStaticText, .list = 4, .rect = {215, 29, 246, 46}, .text = "6",
     .flags = kCreateHidden},
    {.id = kScrollSpeedText, .kind = K::kStaticText, .list = 4, .rect = {215, 143, 246, 160}, .text = "5",
     .flags = kCreateHidden},
    {.id = kDoubleClickText, .kind = K::kStaticText, .list = 4, .rect = {215, 225, 246, 242}, .text = "6",
     .flags = kCreateHidden},
    {.id = kAccelerationCheck, .kind = K::kCheckButton, .list = 4, .rect = {20, 57, 31, 68},
     .images = {"skins/check_nr.png", "skins/check_ov.png", "skins/check_dn.png"}, .flags = kCreateHidden},
    {.id = kScrollByLines, .kind = K::kRadioButton, .list = 4, .rect = {18, 121, 33, 136},
     .images = {"skins/radio_nr.png", "skins/radio_ov.png", "skins/radio_dn.png"}, .flags = kCreateHidden},
    {.id = kScrollByPage, .kind = K::kRadioButton, .list = 4, .rect = {18, 168, 33, 183},
     .images = {"skins/radio_nr.png", "skins/radio_ov.png", "skins/radio_dn.png"}, .flags = kCreateHidden},
};

// List 5: the polling-rate panel (panel C). The hidden combo keeps window coordinates.
constexpr ControlRow kPollingFixedRows[] = {
    {.id = kPollingCombo, .kind = K::kComboButton, .list = 5, .rect = {749, 182, 938, 207},
     .images = {"skins/combo2_nr.png", "skins/combo2_ov.png"}, .text = "Disable", .flags = kCreateHidden,
     .textFormat = kCentre, .resultMessage = kPollingComboResultMessage},
};
// Four rate buttons in a two-by-two grid of 72-pixel squares: 125 at top left, 250 at bottom left,
// 500 at bottom right and 1000 at top right. The middle image of each is null. These rows sit in a
// kPolling section, so the rects are relative to the polling panel's origin, unlike the combo
// above. Their ids 3030 to 3033 are the four entries of kRadioMembers that share the 0xF0000
// group.
constexpr ControlRow kPollingPanelRows[] = {
    {.id = kFirstPollingRadio, .kind = K::kRadioButton, .list = 5, .rect = {59, 20, 131, 92},
     .images = {"skins/125hz_nr.png", nullptr, "skins/125hz_dn.png"}},
    {.id = kFirstPollingRadio + 1, .kind = K::kRadioButton, .list = 5, .rect = {59, 92, 131, 164},
     .images = {"skins/250hz_nr.png", nullptr, "skins/250hz_dn.png"}},
    {.id = kFirstPollingRadio + 2, .kind = K::kRadioButton, .list = 5, .rect = {131, 92, 203, 164},
     .images = {"skins/500hz_nr.png", nullptr, "skins/500hz_dn.png"}},
    {.id = kFirstPollingRadio + 3, .kind = K::kRadioButton, .list = 5, .rect = {131, 20, 203, 92},
     .images = {"skins/1000hz_nr.png", nullptr, "skins/1000hz_dn.png"}},
};
// The polling interval under the ring of rate buttons; only the selected rate's is shown. Placed in the
// panel, centred under the ring, where the rate buttons are.
constexpr ControlRow kPollingLabelRows[] = {
    {.id = kFirstPollingLabel, .kind = K::kStaticText, .list = 5, .rect = {59, 163, 203, 180}, .lang = 261,
     .flags = kCreateHidden, .textFormat = kCentre},
    {.id = kFirstPollingLabel + 1, .kind = K::kStaticText, .list = 5, .rect = {59, 163, 203, 180}, .lang = 262,
     .flags = kCreateHidden, .textFormat = kCentre},
    {.id = kFirstPollingLabel + 2, .kind = K::kStaticText, .list = 5, .rect = {59, 163, 203, 180}, .lang = 263,
     .flags = kCreateHidden, .textFormat = kCentre},
    {.id = kFirstPollingLabel + 3, .kind = K::kStaticText, .list = 5, .rect = {59, 163, 203, 180}, .lang = 264,
     .flags = kCreateHidden, .textFormat = kCentre},
};

// List 6: the lift-off panel (panel D).
constexpr ControlRow kLiftRows[] = {
    {.id = kLiftFirst, .kind = K::kRadioButton, .list = 6, .rect = {80, 27, 95, 42},
     .images = {"skins/radio_nr.png", "skins/radio_ov.png", "skins/radio_dn.png"}},
    {.id = kLiftSecond, .kind = K::kRadioButton, .list = 6, .rect = {160, 27, 175, 42},
     .images = {"skins/radio_nr.png", "skins/radio_ov.png", "skins/radio_dn.png"}},
    {.id = 3520, .kind = K::kStaticText, .list = 6, .rect = {64, 47, 111, 65}, .lang = 270, .textFormat = kCentre},
    {.id = 3521, .kind = K::kStaticText, .list = 6, .rect = {144, 47, 191, 65}, .lang = 271, .textFormat = kCentre},
};

// List 7: the key-response slider (panel E, never displayed).
constexpr ControlRow kDebounceRows[] = {
    {.id = 3531, .kind = K::kStaticImage, .list = 7, .rect = {761, 224, 906, 227}, .images = {"skins/Slider_bar.png"}},
    {.id = kDebounceSlider, .kind = K::kSlider, .list = 7, .rect = {888, 219, 1033, 232},
     .images = {"skins/Slider_Circle.png"}, .steps = 16, .marginA = 6, .marginB = 7},
    {.id = kDebounceText, .kind = K::kStaticText, .list = 7, .rect = {914, 216, 945, 234}, .text = "12ms"},
};

// Pairs each row table with the panel whose origin its rects are measured from. kNone tables, such
// as the frame, the DPI stages, the hidden polling combo and the debounce slider, keep window
// coordinates. The polling panel is split into three tables so that only its hidden combo stays
// outside the panel's coordinates. The tables follow list numbers 1 to 7.
constexpr LayoutSection kSections[] = {
    {kFrameRows, Panel::kNone},          {kDpiRows, Panel::kNone},
    {kLightingRows, Panel::kLighting},   {kSensorRows, Panel::kSensor},
    {kPollingFixedRows, Panel::kNone},   {kPollingPanelRows, Panel::kPolling},
    {kPollingLabelRows, Panel::kPolling},   {kLiftRows, Panel::kLift},
    {kDebounceRows, Panel::kNone},
};

// Bits 0 to 6 belong to no control of this window: the X-DPI setting they once carried stays in the record.
constexpr RadioMember kRadioMembers[] = {
    {2009, 0x80, 0x180},
    {2010, 0x100, 0x180},       {3501, 0x200, 0x600},       {3502, 0x400, 0x600},      {3240, 0x800, 0x1800},
    {3250, 0x1000, 0x1800},     {2031, 0x2000, 0xE000},     {2032, 0x4000, 0xE000},    {2033, 0x8000, 0xE000},
    {3030, 0x10000, 0xF0000},   {3031, 0x20000, 0xF0000},   {3032, 0x40000, 0xF0000},  {3033, 0x80000, 0xF0000},
    {3510, 0x100000, 0x300000}, {3511, 0x200000, 0x300000},
};

// Background rects of the left column, all from x 36 to 266. The first starts at 62, where the
// keys header ends, and runs to 267. The second, 311 to 354, surrounds the macro manager button at
// 320 to 345. The last starts at 550, the power header's bottom, and ends at 696, just above the
// bottom-bar buttons at 700.
constexpr Rect kLeftBackgrounds[] = {
    {36, 62, 266, 267}, {36, 311, 266, 354}, kBatteryPanel, {36, 550, 266, 696}};

}  // namespace

// Each of these three accessors returns a span over a namespace-scope constexpr array. That array
// has static storage duration, so the span stays valid for the whole run of the program.
std::span<const LayoutSection> MainWindowSections() { return kSections; }
// Each radio entry carries a control id, a single bit and a mask. The mask is the union of the
// bits of every entry that shares it: 0x80 and 0x100 make 0x180, and 0x10000 to 0x80000 make
// 0xF0000. Entries with the same mask therefore form one group, and their bits run one after
// another from 0x80 up to 0x200000.
std::span<const RadioMember> MainRadioMembers() { return kRadioMembers; }
// The four rects of kLeftBackgrounds, in top-to-bottom order.
std::span<const Rect> LeftPanelBackgrounds() { return kLeftBackgrounds; }

// Gives the rect of item k of a repeated row, with k counting from 0. The vertical shift comes
// from yOffsets[k] when the table covers k, and otherwise from dy times k. The horizontal shift is
// always dx times k. Items past a short table fall back to dy·k and do not continue from the
// table's last value.
Rect RowItemRect(const ControlRow& row, int k) {
  // For example, the second power label (dy 20, no offset table) with k = 1 moves from a top of
  // 658 to 678. The assignment combo with k = 8 uses the table's 233.
  const int dy = k < static_cast<int>(row.yOffsets.size()) ? row.yOffsets[static_cast<std::size_t>(k)] : row.dy * k;
  // A negative dx places items to the left. The rename row (dx -70, count 3) at k = 2 gets a left
  // of 182 - 140 = 42 and a right of 228 - 140 = 88.
  const int dx = row.dx * k;
  return {row.rect.left + dx, row.rect.top + dy, row.rect.right + dx, row.rect.bottom + dy};
}

// Stacks one tab per shown slot, in the order given, and places the add button below them. The
// position in the stack comes from the loop counter, not from the slot number, so slots 0 and 3
// alone take the first two places.
ProfilePlacement PlaceProfileTabs(std::span<const int> shownSlots) {
  ProfilePlacement placement;
  int k = 0;
  for (const int slot : shownSlots) {
    // Each tab is 21 pixels tall and starts 25 pixels below the one before, leaving a 4-pixel gap.
    // The first tab matches the kFirstProfileTab row's own rect.
    placement.tabs.emplace_back(slot, Rect{300, 480 + 25 * k, 462, 501 + 25 * k});
    ++k;
  }
  // The button sits 483 pixels plus 25 per tab below the top, counting at least three tabs. With
  // zero, one, two or three tabs it stays at 558, the add button row's own top. With five tabs it
  // moves to 608, which is 7 pixels under the last tab's bottom at 601.
  const int y = 25 * std::max(static_cast<int>(shownSlots.size()), 3) + 483;
  placement.addButton = {300, y, 346, y + 20};
  return placement;
}

// Stacks the right column's headers. Each header's top is a base plus the body heights of the open
// panels above it, and a closed panel adds nothing. highRange both shows the lift-off panel and,
// through the larger base of 127, makes room for it before the sensor header.
ColumnPlacement PlaceRightColumn(const HeaderState& h, bool highRange) {
  ColumnPlacement p;
  const int a = h.a ? kBodyA : 0, b = h.b ? kBodyB : 0, c = h.c ? kBodyC : 0, d = h.d ? kBodyD : 0,
            e = h.e ? kBodyE : 0;
  // The base of 67 is the lighting header's top in the layout rows, five pixels below the DPI
  // header's bottom at 62. Only an open DPI body pushes it down.
  p.yB = 67 + a;
  p.yC = 67 + a + b;
  // The base of 97 is 30 pixels more than the one above, one header's step. So with every body
  // closed, yB and yC are both 67 and yD is 97.
  p.yD = 97 + a + b + c;
  // No separate top is computed for panel E, but an open E body still pushes the sensor header
  // down. With everything closed, yF is 97, or 127 when highRange is set. With only the DPI body
  // open and highRange set, yF is 127 + kBodyA.
  p.yF = (highRange ? 127 : 97) + a + b + c + d + e;
  p.liftShown = highRange;
  // Only the lighting, polling, lift and sensor panels get an origin here. Each origin is one
  // header height below its header's top, at the column's left edge. These are the origins that
  // kSections attaches to the panel-relative row tables.
  p.origins[static_cast<std::size_t>(Panel::kLighting)] = {kColumnLeft, p.yB + kHeaderHeight};
  p.origins[static_cast<std::size_t>(Panel::kPolling)] = {kColumnLeft, p.yC + kHeaderHeight};
  p.origins[static_cast<std::size_t>(Panel::kLift)] = {kColumnLeft, p.yD + kHeaderHeight};
  p.origins[static_cast<std::size_t>(Panel::kSensor)] = {kColumnLeft, p.yF + kHeaderHeight};
  return p;
}

// Reads the origin that PlaceRightColumn stored for the panel. For a panel that function does not
// set, the result is whatever the placement's origins array held by default.
std::pair<int, int> PanelOrigin(const ColumnPlacement& placement, Panel panel) {
  return placement.origins[static_cast<std::size_t>(panel)];
}

}  // namespace pelrin::app
