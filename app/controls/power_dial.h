// The sleep dial: eight wedges of 3 to 10 minutes, one picture per choice.
#pragma once

#include <QString>
#include <array>

#include "ui/buttons.h"

namespace pelrin::app {

struct PowerDialStyle {
  static constexpr int kFirstMinutes = 3;
  static constexpr int kLastMinutes = 10;
  static constexpr int kInitialValue = 6;
  static constexpr int kCentreX = 70, kCentreY = 71;
  // Arc points P2 to P10 in design pixels, from the 3-minute end to the 10-minute end.
  static constexpr int kArc[9][2] = {{3, 71},   {7, 51},   {17, 32},  {40, 13}, {70, 5},
                                     {100, 14}, {121, 31}, {131, 51}, {134, 71}};
  static QString ImageName(int minutes) { return QStringLiteral("skins/power_manage_%1min.png").arg(minutes); }
};

class CPowerManageButton : public CButtonBase {
 public:
  CPowerManageButton(CWindowBase* host, unsigned id, const Rect& rect, QString caption, bool visible, bool shown,
                     bool disabled);
  bool LoadImages();  // the eight dial images of 3 to 10 minutes
  void SetControlRect(const Rect& newRect) override;
  bool OnLButtonUp(unsigned flags, int x, int y) override;
  void Draw(QPainter& painter, const Rect& update) override;
  void ReleaseImages() override;
  void RestingImages(std::vector<const SkinImage*>& resting) const override;
  // The wedge (2 to 9) that holds the point, the lower one on a shared edge; -1 for none.
  int WedgeAt(int x, int y) const;

  std::array<SkinImage, 8> images;
  int imageWidth = 0, imageHeight = 0;
  int value = 6;  // sleep minutes, 1 to 10

 private:
  void BuildWedges();
  struct Triangle {
    QPoint a, b, c;
  };
  std::array<Triangle, 8> wedges_{};  // wedges 2 to 9
};

}  // namespace pelrin::app
