// The main window's layout: its controls as rows (one per control or run of alike controls, in list
// order), the panels of the right column, and the placement rules applied at every paint.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "ui/control_table.h"

namespace pelrin::app {

inline constexpr int kWindowWidth = 1127;
inline constexpr int kWindowHeight = 740;

// Rows whose rectangles are relative to a right-column panel's origin, and which panel.
enum class Panel { kNone, kLighting, kPolling, kLift, kSensor };

struct LayoutSection {
  std::span<const ControlRow> rows;
  Panel panel = Panel::kNone;
};

// Every row of the window in creation order: list 1, then lists 2 to 7.
std::span<const LayoutSection> MainWindowSections();

// The design rectangle of item k of a row.
Rect RowItemRect(const ControlRow& row, int k);

// Radio groups of the window: their members and the selection word's start value.
std::span<const RadioMember> MainRadioMembers();
inline constexpr std::uint32_t kInitialRadioSelection = 0x00280282;
inline constexpr std::uint32_t kInitialStageSelection = 0x02;

// Placement of the profile tabs and the add button for the shown slots, in design pixels.
struct ProfilePlacement {
  std::vector<std::pair<int, Rect>> tabs;  // slot, rectangle
  Rect addButton;
};
ProfilePlacement PlaceProfileTabs(std::span<const int> shownSlots);

// The right column for the headers' expanded flags and the high-range flag, in design pixels.
struct HeaderState {
  bool a = true, b = false, c = true, d = false, e = false, f = false;
};

struct ColumnPlacement {
  int yB = 0, yC = 0, yD = 0, yF = 0;          // header tops
  std::array<std::pair<int, int>, 5> origins{};  // panel origins for kLighting, kPolling, kLift, kSensor
  bool liftShown = false;
};
ColumnPlacement PlaceRightColumn(const HeaderState& headers, bool highRange);
// The origin of a panel in a placement.
std::pair<int, int> PanelOrigin(const ColumnPlacement& placement, Panel panel);

// Body heights of the expanded sections, in design pixels.
inline constexpr int kBodyA = 196, kBodyB = 180, kBodyC = 180, kBodyD = 85, kBodyE = 85, kBodyF = 110;
inline constexpr int kColumnLeft = 846, kColumnRight = 1108, kHeaderHeight = 25;

// Left panel backgrounds (design pixels): the top-left 230 x 82 of the panel bitmap stretched into each.
std::span<const Rect> LeftPanelBackgrounds();
// The battery's panel among them, and the space its legend's texts keep from the panel's right border.
inline constexpr Rect kBatteryPanel = {36, 423, 266, 505};
inline constexpr int kLegendMargin = 4;

}  // namespace pelrin::app
