// Windows declared as data: one row per control (or per run of alike controls), built, scaled, captioned
// and listed by one factory. The toolkit knows no identifier of any window; windows hand it their rows, the
// selection groups their radio-style buttons and tabs draw from, and a builder for controls of their own.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "ui/selections.h"
#include "ui/window_types.h"

namespace pelrin {

class CControlBase;
class CDlgBase;

// A missing hover image takes the normal one; a missing checked or selected image takes the hover one.
enum class ControlKind {
  kImageButton,             // images: normal, hover
  kCheckButton,             // images: normal, hover, checked
  kRadioButton,             // images: normal, hover, selected
  kColorSelectButton,       // no images; the swatch is the control rectangle
  kColorSelectCheckButton,  // images: normal, selected
  kComboButton,             // images: normal, hover; resultMessage; text = the combo's displayed text (none: empty)
  kLinkButton,              // no images; the caption is the address it shows
  kStaticText,              // no images; lang or text is the displayed text
  kStaticImage,             // images: the picture
  kSlider,                  // images: knob; steps, marginA left, marginB right
  kVerticalSlider,          // images: fill, track (background); steps = number of values (0 to steps - 1)
  kValueBar,                // as kVerticalSlider
  kTab,                     // images: normal, hover, selected, selected hover (missing: selected)
  kVScrollBar,              // arrows from the executable's images
  kTreeList,                // CEditShowList; images: open folder, closed folder
  kActionList,              // CImageShowList; images: key down, key up, delay
  kCustom,                  // the window's own control: made by ControlContext::buildCustom; `custom` says which
};

// Start state and behaviour of the controls of a row.
enum ControlFlag : unsigned {
  kCreateHidden = 1u << 0,    // created with `shown` clear
  kCreateDisabled = 1u << 1,  // created with `disabled` set
  kCreateChecked = 1u << 2,   // check buttons start ticked, colour swatches selected
  kRepaintsWindow = 1u << 3,  // a change of the control's look repaints the whole window
  kReportsHover = 1u << 4,    // an image button reports pointer moves inside it (code 12)
  kCreateInvisible = 1u << 5, // created with `visible` clear
};

// Sentinel for "the kind's default colour".
inline constexpr ColorRef kDefaultTextColour = 0xFF000000u;

// One control, or `count` controls: item k has identifier id + k * idStep and the design rectangle moved
// by (k * dx, k * dy), or vertically by yOffsets[k] when given; items from hiddenFrom on are created hidden.
// Item k captions with language entry lang + k * langStep, and "%1" in an image name becomes k + 1.
struct ControlRow {
  unsigned id = 0;
  ControlKind kind = ControlKind::kStaticText;
  int list = 1;                          // control list: lists are drawn in increasing number
  Rect rect{};                           // design pixels, client coordinates
  std::array<const char*, 4> images{};   // skin files relative to the program folder, in the kind's order
  int lang = -1;                         // language entry of the caption (of the displayed text for static text)
  const char* text = nullptr;            // literal caption or displayed text, when lang < 0
  unsigned flags = 0;                    // ControlFlag bits
  unsigned textFormat = 0;               // kDt... layout flags of the caption
  ColorRef textColor = kDefaultTextColour;  // static texts and custom rows; other kinds colour by state
  int fontHeight = 0;                    // design pixels; 0 keeps the toolkit font
  const char* fontFace = nullptr;        // with fontHeight; null takes the toolkit font's face
  unsigned resultMessage = 0;            // combo buttons: message number of their popup's result
  int steps = 0;                         // sliders and value bars: number of positions (largest value + 1)
  int marginA = 0;                       // sliders: left margin; value bars: top margin (design pixels)
  int marginB = 0;                       // sliders: right margin; value bars: bottom margin (design pixels)
  int insetLeft = 0;                     // caption insets, design pixels
  int insetRight = 0;
  int count = 1;
  unsigned idStep = 1;
  int dx = 0;
  int dy = 0;
  std::span<const int> yOffsets{};      // design pixels; an item beyond the offsets moves by k * dy
  int hiddenFrom = -1;
  int langStep = 0;
  int custom = 0;                        // kCustom rows: which of the window's own controls (its own numbers)
};

// One item of a row once its run is expanded: what a control is built from.
struct ControlItem {
  const ControlRow& row;
  int index;  // k within the run
  unsigned id;
  Rect rect;  // device pixels
  bool visible;
  bool shown;
  bool disabled;
  QString caption;

  // The row's image `slot` for this item ("%1" becomes k + 1); empty when the row gives none.
  QString Image(std::size_t slot) const;
  // Image `slot`, else image `fallback`.
  QString ImageOr(std::size_t slot, std::size_t fallback) const;
};

// Makes the control of a kCustom item for `host`, or null for none.
using CustomControlBuilder = std::function<std::unique_ptr<CControlBase>(CDlgBase& host, const ControlItem& item)>;

// What the factory needs from the window beyond the rows.
struct ControlContext {
  std::function<QString(int entry)> languageText;  // text of a language entry
  RadioSelection* radios = nullptr;
  TabSelection* tabs = nullptr;
  CustomControlBuilder buildCustom;  // kCustom rows; without it they build nothing
};

// Builds every control of the rows in order, scaled by UiScale, captioned, with its images, font and start
// state, and appends each to its list of `host`. Returns the controls in row order (runs expanded). A
// kCustom item the context's builder makes nothing for is left out.
std::vector<CControlBase*> BuildControls(CDlgBase& host, std::span<const ControlRow> rows,
                                         const ControlContext& context);

}  // namespace pelrin
