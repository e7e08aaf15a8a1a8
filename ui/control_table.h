// Windows declared as data: one row per control (or per run of alike controls), built, scaled, captioned
// and listed by one factory. The toolkit knows no identifier of any window; windows hand it their rows and
// the selection groups their radio-style buttons and tabs draw from.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "ui/window_types.h"

namespace pelrin {

class CControlBase;
class CDlgBase;

enum class ControlKind {
  kImageButton,             // images: normal, hover
  kCheckButton,             // images: normal, hover, checked
  kRadioButton,             // images: normal, hover, selected (a missing hover image takes the normal one)
  kDpiRadioButton,          // images: normal, hover, selected
  kColorSelectButton,       // no images; the swatch is the rectangle inset by the button style's inset
  kColorSelectCheckButton,  // images: normal, selected
  kComboButton,             // images: normal, hover; resultMessage; text = the combo's displayed text
  kLinkButton,              // no images; the caption is the address it shows
  kPowerManageButton,       // loads its own dial images
  kStaticText,              // no images; lang or text is the displayed text
  kStaticImage,             // images: the picture
  kBattery,                 // images: full, empty, charging, overlay
  kSlider,                  // images: knob; steps, marginA left, marginB right
  kVerticalSlider,          // images: as listed for the window (fill and track); steps = maxValue + 1
  kDpiValueShow,            // as kVerticalSlider
  kValueBar,                // as kVerticalSlider
  kTab,                     // images: normal, hover, selected, selected hover
  kVScrollBar,              // arrows from the executable's images
};

// Start state and behaviour of the controls of a row.
enum ControlFlag : unsigned {
  kCreateHidden = 1u << 0,    // created with `shown` clear
  kCreateDisabled = 1u << 1,  // created with `disabled` set
  kCreateChecked = 1u << 2,   // check buttons start ticked
  kRepaintsWindow = 1u << 3,  // a change of the control's look repaints the whole window
  kReportsHover = 1u << 4,    // an image button reports pointer moves inside it (code 12)
  kCreateInvisible = 1u << 5, // created with `visible` clear
};

// Sentinel for "the kind's default colour".
inline constexpr ColorRef kDefaultTextColour = 0xFF000000u;

// One control, or `count` controls: item k has identifier id + k * idStep and the design rectangle moved
// by (k * dx, k * dy), or vertically by yOffsets[k] when given; items from hiddenFrom on are created hidden.
struct ControlRow {
  unsigned id = 0;
  ControlKind kind = ControlKind::kStaticText;
  int list = 1;                          // control list 1 to 7
  Rect rect{};                           // design pixels, client coordinates
  std::array<const char*, 4> images{};   // skin files relative to the program folder, in the kind's order
  int lang = -1;                         // language entry of the caption (of the displayed text for static text)
  const char* text = nullptr;            // literal caption or displayed text, when lang < 0
  unsigned flags = 0;                    // ControlFlag bits
  unsigned textFormat = 0;               // kDt... layout flags of the caption
  ColorRef textColor = kDefaultTextColour;
  int fontHeight = 0;                    // design pixels; 0 keeps the toolkit font
  const char* fontFace = nullptr;        // with fontHeight; null takes the toolkit font's face
  unsigned resultMessage = 0;            // combo buttons: message number of their popup's result
  int steps = 0;                         // sliders and value bars: number of positions (maximum value + 1)
  int marginA = 0;                       // sliders: left margin; value bars: top margin (design pixels)
  int marginB = 0;                       // sliders: right margin; value bars: bottom margin (design pixels)
  int insetLeft = 0;                     // caption insets, design pixels
  int insetRight = 0;
  int count = 1;
  unsigned idStep = 1;
  int dx = 0;
  int dy = 0;
  std::span<const int> yOffsets{};
  int hiddenFrom = -1;
};

// A selection word shared by radio-style buttons: every member owns a bit, and selecting a member clears
// the other bits of its group. The window owns it and reads it when it stores its settings.
struct RadioMember {
  unsigned id;
  std::uint32_t bit;
  std::uint32_t group;
};
class RadioSelection {
 public:
  RadioSelection(std::span<const RadioMember> members, std::uint32_t initialMask)
      : members_(members), mask(initialMask) {}
  const RadioMember* Find(unsigned id) const;
  bool IsSelected(unsigned id) const;
  // Selects the member; returns true when the word changed.
  bool Select(unsigned id);

 private:
  std::span<const RadioMember> members_;

 public:
  std::uint32_t mask;
};

// A run of stage buttons firstId, firstId + 1, ...: stage n (from 1) is drawn selected when bit n - 1 of
// the mask is set; clicking stage n selects stages 1 to n.
struct StageSelection {
  unsigned firstId = 0;
  int count = 0;
  std::uint32_t mask = 0;
  // Stage 1 to count for an identifier of the run, else 0.
  int StageOf(unsigned id) const;
};

// A run of tabs firstId, firstId + 1, ...: the tab firstId + index is the selected one. `index` may be
// bound to the window's own variable.
struct TabSelection {
  unsigned firstId = 0;
  int count = 0;
  int ownIndex = 0;
  int* index = &ownIndex;
};

// What the factory needs from the window beyond the rows.
struct ControlContext {
  std::function<QString(int entry)> languageText;  // text of a language entry
  RadioSelection* radios = nullptr;
  StageSelection* stages = nullptr;
  TabSelection* tabs = nullptr;
};

// Builds every control of the rows in order, scaled by UiScale, captioned, with its images, font and start
// state, and appends each to its list of `host`. Returns the controls in row order (runs expanded).
std::vector<CControlBase*> BuildControls(CDlgBase& host, std::span<const ControlRow> rows,
                                         const ControlContext& context);

}  // namespace pelrin
