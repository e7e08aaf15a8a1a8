// The battery: its level filled from the bottom, a charging and a full look.
#pragma once

#include <cstdint>

#include "ui/value_controls.h"

namespace pelrin::app {

struct BatteryStyle {
  int fillTop = 7;        // design rows above the fill of the full image
  int fillHeight = 50;    // design rows of the fill
  int chargingLevel = 25; // first step of the charging animation
};
inline constexpr BatteryStyle kBatteryStyle{};

// The battery's fill for `level` percent (at least one unit of fill).
FillPart BatteryFill(const Rect& rect, int imageWidth, int imageHeight, int level, int fillTop, int fillHeight,
                     float scale);

class CBattery : public CButtonBase {
 public:
  enum Mode : int { kOnBattery = 0, kCharging = 1, kFull = 2 };

  CBattery(CWindowBase* host, unsigned id, const Rect& rect, QString caption, bool visible, bool shown);
  bool SetImages(const QString& full, const QString& empty, const QString& charging, const QString& overlay);
  void Draw(QPainter& painter, const Rect& update) override;
  void ReleaseImages() override;
  void RestingImages(std::vector<const SkinImage*>& images) const override;

  SkinImage fullImage, emptyImage, chargingImage, overlayImage;
  int imageWidth = 0, imageHeight = 0;
  int batteryMode = kOnBattery;
  std::uint8_t batteryLevel = 100;
  int fillTop, fillHeight, chargingLevel;
};

}  // namespace pelrin::app
