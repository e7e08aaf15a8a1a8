// The battery.
#include "app/controls/battery.h"

#include <algorithm>

#include "ui/ui_scale.h"

namespace pelrin::app {

FillPart BatteryFill(const Rect& rect, int imageWidth, int imageHeight, int level, int fillTop, int fillHeight,
                     float s) {
  // A level byte from the mouse can be anything; more than full must not draw above the battery.
  const int units = std::max(1, std::clamp(level, 0, 100) * fillHeight / 100);
  // The fill keeps its bottom at fillTop + fillHeight and grows upward; with the default style at
  // level 25, units = 25 * 50 / 100 = 12 and the fill starts at design row 57 - 12 = 45. Level 0
  // still gives 1 unit, and a byte of 255 is clamped to 100, which gives all 50.
  int y0 = Scaled(fillTop + fillHeight - units, s) + rect.top;
  // Above scale 1, one row is added to an odd distance from the fill's top to the rect's bottom,
  // so the scaled fill height is always even.
  if (s > 1.0F && (rect.bottom - y0) % 2 != 0) --y0;
  return FillFrom(rect, y0, imageWidth, imageHeight, s);
}

CBattery::CBattery(CWindowBase* host, unsigned controlId, const Rect& controlRect, QString caption, bool isVisible,
                   bool isShown)
    : CButtonBase(host, controlId, controlRect, std::move(caption), isVisible, isShown, true, true),
      fillTop(kBatteryStyle.fillTop),
      fillHeight(kBatteryStyle.fillHeight),
      chargingLevel(kBatteryStyle.chargingLevel) {}

// Each load is called before `&& all`, so a failed image does not skip the ones after it; the
// result is true only when all four loaded.
bool CBattery::SetImages(const QString& full, const QString& empty, const QString& charging,
                         const QString& overlay) {
  bool all = LoadSkinImage(Ui(), fullImage, full, imageWidth, imageHeight);
  all = LoadSkinImage(Ui(), emptyImage, empty, imageWidth, imageHeight) && all;
  all = LoadSkinImage(Ui(), chargingImage, charging, imageWidth, imageHeight) && all;
  return LoadSkinImage(Ui(), overlayImage, overlay, imageWidth, imageHeight) && all;
}

void CBattery::Draw(QPainter& painter, const Rect&) {
  const float s = Ui().scale;
  const QRect whole(0, 0, imageWidth, imageHeight);
  // Modes other than the three below draw nothing.
  switch (batteryMode) {
    case kOnBattery: {
      // The empty battery is drawn whole first, and the full image's fill part is laid over it.
      DrawImage(painter, emptyImage, rect, whole);
      const FillPart fill = BatteryFill(rect, imageWidth, imageHeight, batteryLevel, fillTop, fillHeight, s);
      DrawImage(painter, fullImage, fill.dest, fill.source);
      break;
    }
    case kCharging: {
      // Charging always shows the fixed chargingLevel fill from the charging image, with nothing
      // drawn under it, and then draws the overlay on top.
      const FillPart fill = BatteryFill(rect, imageWidth, imageHeight, chargingLevel, fillTop, fillHeight, s);
      DrawImage(painter, chargingImage, fill.dest, fill.source);
      DrawImage(painter, overlayImage, rect, whole);
      break;
    }
    case kFull:
      DrawImage(painter, fullImage, rect, whole);
      DrawImage(painter, overlayImage, rect, whole);
      break;
    default:
      break;
  }
}

void CBattery::ReleaseImages() {
  fullImage.Reset();
  emptyImage.Reset();
  chargingImage.Reset();
  overlayImage.Reset();
}

// Three of the four images are listed; the charging image is not.
void CBattery::RestingImages(std::vector<const SkinImage*>& images) const {
  images.insert(images.end(), {&fullImage, &emptyImage, &overlayImage});
}

}  // namespace pelrin::app
