// The builder of the window's own controls.
#include "app/controls/app_controls.h"

#include "app/controls/battery.h"
#include "app/controls/dpi_stage_button.h"
#include "app/controls/dpi_value_bar.h"
#include "app/controls/power_dial.h"
#include "ui/dlg_base.h"

namespace pelrin::app {
namespace {

// Build makes the window control that matches the row's custom kind, sets its images and returns
// it. Any other kind gives null.
std::unique_ptr<CControlBase> Build(CDlgBase& host, const ControlItem& item, StageSelection* stages) {
  const ControlRow& row = item.row;
  switch (row.custom) {
    case AppControl::kBattery: {
      auto battery = std::make_unique<CBattery>(&host, item.id, item.rect, item.caption, item.visible, item.shown);
      // The battery takes images 0 to 3, in that order.
      battery->SetImages(item.Image(0), item.Image(1), item.Image(2), item.Image(3));
      return battery;
    }
    case AppControl::kSleepDial: {
      auto dial = std::make_unique<CPowerManageButton>(&host, item.id, item.rect, item.caption, item.visible,
                                                       item.shown, item.disabled);
      dial->LoadImages();
      return dial;
    }
    case AppControl::kDpiStageButton: {
      auto stage = std::make_unique<CDPIRadioButton>(&host, item.id, item.rect, item.caption, item.visible,
                                                     item.shown, item.disabled, stages);
      // A missing hover look takes the normal one, a missing selected look the hover one.
      const QString normal = item.Image(0);
      const QString hover = item.ImageOr(1, 0);
      // If images 1 and 2 are both missing, all three looks fall back to image 0.
      const QString selected = item.Image(2).isEmpty() ? hover : item.Image(2);
      if (!normal.isEmpty()) stage->SetNormalImage(normal);
      if (!hover.isEmpty()) stage->SetHoverImage(hover);
      if (!selected.isEmpty()) stage->SetDownImage(selected);
      // The row's text colour replaces the button's own colour only when it differs from the
      // default.
      if (row.textColor != kDefaultTextColour) stage->textColor = row.textColor;
      return stage;
    }
    case AppControl::kDpiValueBar: {
      // Both margins are scaled to device pixels, but the step count is passed as it is.
      auto bar = std::make_unique<CDPIValueShowControl>(&host, item.id, item.rect, row.steps,
                                                        host.Ui().Scaled(row.marginA), host.Ui().Scaled(row.marginB),
                                                        item.caption, item.visible, item.shown, item.disabled);
      if (const QString fill = item.Image(0); !fill.isEmpty()) bar->SetFillImage(fill);
      if (const QString track = item.Image(1); !track.isEmpty()) bar->SetBackgroundImage(track);
      return bar;
    }
    default:
      return nullptr;
  }
}

}  // namespace

CustomControlBuilder AppControlBuilder(StageSelection* stages) {
  // Every DPI stage button built through this builder gets the same stages pointer. The builder
  // does not own it.
  return [stages](CDlgBase& host, const ControlItem& item) { return Build(host, item, stages); };
}

}  // namespace pelrin::app
