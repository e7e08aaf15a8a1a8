// Identifiers of the main window's controls, its messages and its timers.
#pragma once

namespace pelrin::app {

// Frame-level controls.
inline constexpr unsigned kExitButton = 2001;
inline constexpr unsigned kMinimiseButton = 2002;
inline constexpr unsigned kHideButton = 2048;
inline constexpr unsigned kFirstAssignmentCombo = 2013;  // 2013 to 2021, six shown
inline constexpr unsigned kMacroManagerButton = 2062;
inline constexpr unsigned kFactoryResetButton = 2045;
inline constexpr unsigned kOkButton = 2046;
inline constexpr unsigned kApplyButton = 2047;
inline constexpr unsigned kFirstProfileTab = 2049;  // 2049 to 2053, slots 0 to 4
inline constexpr unsigned kRenameProfileButton = 2068;
inline constexpr unsigned kExportProfileButton = 2069;
inline constexpr unsigned kImportProfileButton = 2070;
inline constexpr unsigned kAddProfileButton = 2071;
inline constexpr unsigned kProfileCombo = 3100;
inline constexpr unsigned kBatteryPercentText = 3405;
// The battery legend's three texts (full, half, low), and the labels of the two power check boxes.
inline constexpr unsigned kFirstBatteryLegendText = 3402;  // 3402 to 3404
inline constexpr int kBatteryLegendLines = 3;
inline constexpr unsigned kFirstPowerLabel = 3408;  // 3408, 3409
inline constexpr unsigned kBatteryControl = 3406;
inline constexpr unsigned kSleepText = 3407;
inline constexpr unsigned kVersionText = 3021;
inline constexpr unsigned kSleepDial = 3500;
inline constexpr unsigned kMoveLightingCheck = 3501;
inline constexpr unsigned kProfileListButton = 3502;
inline constexpr unsigned kLogoLink = 3503;
inline constexpr unsigned kMotionWakeCheck = 3504;

// Headers: left column, and the right column's panels A to F.
inline constexpr unsigned kLeftHeaderKeys = 3008;
inline constexpr unsigned kLeftHeaderBattery = 3007;
inline constexpr unsigned kLeftHeaderProfile = 3009;
inline constexpr unsigned kLeftHeaderPower = 3010;
inline constexpr unsigned kHeaderDpi = 3001;       // A
inline constexpr unsigned kHeaderLighting = 3002;  // B
inline constexpr unsigned kHeaderPolling = 3004;   // C
inline constexpr unsigned kHeaderLift = 3011;      // D
inline constexpr unsigned kHeaderDebounce = 3012;  // E
inline constexpr unsigned kHeaderSensor = 3003;    // F

// DPI panel, stage k = 0 to 7.
inline constexpr unsigned kFirstStageCheck = 3260;
inline constexpr unsigned kFirstStageColour = 3270;
inline constexpr unsigned kFirstStageSlider = 3280;
inline constexpr unsigned kFirstStageButton = 3290;
inline constexpr unsigned kFirstStageValue = 3300;
inline constexpr int kStageCount = 8;
inline constexpr int kShownStageCount = 5;

// Lighting panel.
inline constexpr unsigned kLightingModeCombo = 3120;
inline constexpr unsigned kFirstLightingSwatch = 3180;
inline constexpr unsigned kLightingSpeedSlider = 3200;
inline constexpr unsigned kLightingSpeedText = 3210;
inline constexpr unsigned kLightingBrightnessSlider = 3220;
inline constexpr unsigned kLightingBrightnessText = 3230;
inline constexpr unsigned kDirectionFirst = 3240;
inline constexpr unsigned kDirectionSecond = 3250;

// Sensor panel (pointer settings) and the system mouse settings button.
inline constexpr unsigned kSystemMouseSettings = 3330;
inline constexpr unsigned kPointerSpeedSlider = 2043;
inline constexpr unsigned kScrollSpeedSlider = 2041;
inline constexpr unsigned kDoubleClickSlider = 2044;
inline constexpr unsigned kPointerSpeedText = 3130;
inline constexpr unsigned kScrollSpeedText = 3131;
inline constexpr unsigned kDoubleClickText = 3132;
inline constexpr unsigned kAccelerationCheck = 2030;
inline constexpr unsigned kScrollByLines = 2009;
inline constexpr unsigned kScrollByPage = 2010;

// Polling rate, lift-off, debounce.
inline constexpr unsigned kPollingCombo = 3110;
inline constexpr unsigned kFirstPollingRadio = 3030;  // 125, 250, 500, 1000 Hz
inline constexpr unsigned kFirstPollingLabel = 3142;
inline constexpr unsigned kLiftFirst = 3510;
inline constexpr unsigned kLiftSecond = 3511;
inline constexpr unsigned kDebounceSlider = 3530;
inline constexpr unsigned kDebounceText = 3532;

// Messages.
inline constexpr unsigned kAssignmentResultMessage = 1028;
inline constexpr unsigned kProfileComboResultMessage = 1124;
inline constexpr unsigned kPollingComboResultMessage = 1134;
inline constexpr unsigned kLightingComboResultMessage = 1144;
inline constexpr unsigned kProfileListResultMessage = 1125;
inline constexpr unsigned kSlotMenuResultMessage = 1164;
inline constexpr unsigned kProfileListClosedMessage = 1126;  // the profile list lost activation
inline constexpr unsigned kSlotMenuClosedMessage = 1165;     // the slot menu lost activation

// Popup slots of the main window.
inline constexpr int kProfileListPopupSlot = 7;
inline constexpr int kSlotMenuPopupSlot = 8;

// Timers.
inline constexpr unsigned kAssignmentWarningTimer = 20;
inline constexpr unsigned kSyncTimer = 30;
inline constexpr unsigned kOnScreenDisplayTimer = 50;
inline constexpr unsigned kProfileActionTimer = 60;
inline constexpr unsigned kStartupNoticeTimer = 80;
inline constexpr unsigned kConnectionTimer = 110;

// Language entries the window shows itself.
inline constexpr int kAttentionTitleEntry = 150;
inline constexpr int kAssignmentWarningEntry = 151;
inline constexpr int kNoMouseEntry = 155;
inline constexpr int kVersionEntry = 3;
inline constexpr int kSleepTextBeforeEntry = 266;
inline constexpr int kSleepTextAfterEntry = 267;
inline constexpr int kDpiValueCaptionEntry = 273;
inline constexpr int kProgressCaptionEntry = 146;

}  // namespace pelrin::app
