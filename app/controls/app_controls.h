// The window's own controls in control rows: a kCustom row names one of them in `custom`, and the
// builder made here turns its items into controls.
#pragma once

#include "ui/control_table.h"

namespace pelrin::app {

struct StageSelection;

// What a kCustom row makes, and what the row gives it.
struct AppControl {
  enum Kind : int {
    kBattery = 1,     // CBattery; images: full, empty, charging, overlay
    kSleepDial,       // CPowerManageButton; loads its own dial images
    kDpiStageButton,  // CDPIRadioButton; images: normal, hover, selected (as a radio button); textColor
    kDpiValueBar,     // CDPIValueShowControl; as a value bar: images fill, track; steps, marginA, marginB
  };
};

// Builds the controls above for kCustom rows (nothing for another `custom`); stage buttons draw from
// `stages`, which the window keeps.
CustomControlBuilder AppControlBuilder(StageSelection* stages);

}  // namespace pelrin::app
