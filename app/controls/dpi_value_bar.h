// The bar that shows a DPI stage's value.
#pragma once

#include "ui/value_controls.h"

namespace pelrin::app {

// Shows a DPI value as a bar; pressing and clicking are all it reports.
class CDPIValueShowControl : public CValueBarControl {
 public:
  using CValueBarControl::CValueBarControl;
};

}  // namespace pelrin::app
