// The DPI stage buttons: a run of buttons that select every stage up to the one clicked, each showing its
// stage's DPI value.
#pragma once

#include <cstdint>

#include "ui/buttons.h"

namespace pelrin::app {

// A run of stage buttons firstId, firstId + 1, ...: stage n (from 1) is drawn selected when bit n - 1 of
// the mask is set; clicking stage n selects stages 1 to n and keeps the bits above the run.
struct StageSelection {
  static constexpr int kMaxStages = 32;
  unsigned firstId = 0;
  int count = 0;
  std::uint32_t mask = 0;
  // Stage 1 to count for an identifier of the run, else 0.
  int StageOf(unsigned id) const;
  bool IsSelected(unsigned id) const;
  // Selects stages 1 to the stage of `id`; returns true when the mask changed.
  bool Select(unsigned id);
};

// A stage of a StageSelection run: drawn selected with the stages below it, showing its DPI value.
class CDPIRadioButton : public CButtonBase {
 public:
  // Design height of the band at the top that shows the value.
  static constexpr int kTextBand = 11;

  CDPIRadioButton(CWindowBase* host, unsigned id, const Rect& rect, QString caption, bool visible, bool shown,
                  bool disabled, StageSelection* selection = nullptr);
  bool SetNormalImage(const QString& file);
  bool SetHoverImage(const QString& file);
  bool SetDownImage(const QString& file);
  // Stage 1 to count of its run, else 0.
  int Stage() const;
  bool IsSelected() const;
  void Draw(QPainter& painter, const Rect& update) override;
  void ReleaseImages() override;
  void RestingImages(std::vector<const SkinImage*>& images) const override;

  SkinImage normalImage, hoverImage, selectedImage;
  int imageWidth = 0, imageHeight = 0;
  int value = 0;  // DPI in units of 50
  ColorRef textColor;
  StageSelection* selection;  // owned by the window

 protected:
  bool ApplyClick(int x, int y) override;
};

}  // namespace pelrin::app
