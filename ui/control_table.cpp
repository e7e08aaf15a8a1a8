// The factory that turns a window's control rows into controls.
#include "ui/control_table.h"

#include <memory>

#include "ui/buttons.h"
#include "ui/dlg_base.h"
#include "ui/list_controls.h"
#include "ui/skin.h"
#include "ui/styles.h"
#include "ui/ui_scale.h"
#include "ui/value_controls.h"

namespace pelrin {
namespace {

// What one item of a row is built from, with the window it goes to.
struct Item : ControlItem {
  // Item holds references to the row, context and UI context, so it must not outlive them;
  // BuildControls keeps each one for a single loop iteration.
  const ControlContext& context;
  const UiContext& ui;  // the host's

  // Turns a design-pixel inset into device pixels with the host's scale.
  int Inset(int design) const { return ui.Scaled(design); }
  bool Flag(unsigned flag) const { return (row.flags & flag) != 0; }
};

// With lang >= 0 and a language function, item k reads entry lang + k * langStep: lang 40,
// langStep 2, k 3 gives entry 46. Without the function, a row with lang >= 0 still falls back to
// its literal text, and a null text gives an empty caption.
QString LanguageOrText(const ControlRow& row, int index, const ControlContext& context) {
  if (row.lang >= 0 && context.languageText) return context.languageText(row.lang + index * row.langStep);
  return row.text != nullptr ? QString::fromUtf8(row.text) : QString();
}

// Three-look images: a missing hover takes the normal one, a missing third look takes the hover one.
template <class T>
void LoadThreeLooks(T& control, const Item& item) {
  // With images {"b.png", "", ""}, normal is b.png, hover falls back to b.png, and the third look
  // takes the hover, so all three looks use b.png; with no images at all, no setter is called.
  const QString normal = item.Image(0);
  const QString hover = item.ImageOr(1, 0);
  QString third = item.Image(2);
  if (third.isEmpty()) third = hover;
  if (!normal.isEmpty()) control.SetNormalImage(normal);
  if (!hover.isEmpty()) control.SetHoverImage(hover);
  if (!third.isEmpty()) control.SetDownImage(third);
}

// Slot 1 falls back to slot 0; any third slot is ignored.
template <class T>
void LoadTwoLooks(T& control, const Item& item) {
  const QString normal = item.Image(0);
  const QString hover = item.ImageOr(1, 0);
  if (!normal.isEmpty()) control.SetNormalImage(normal);
  if (!hover.isEmpty()) control.SetHoverImage(hover);
}

// Neither slot falls back to the other, so a row giving only the fill leaves the track unset.
template <class T>
void LoadValueBar(T& bar, const Item& item) {
  // Listed fill first, then the track it fills.
  if (const QString fill = item.Image(0); !fill.isEmpty()) bar.SetFillImage(fill);
  if (const QString track = item.Image(1); !track.isEmpty()) bar.SetBackgroundImage(track);
}

// Each kind builds its control from the item's device rectangle, caption and start state, then
// applies images and insets; a kCustom row with no builder returns null.
std::unique_ptr<CControlBase> Make(CDlgBase& host, const Item& item) {
  const ControlRow& row = item.row;
  const ControlContext& context = item.context;
  // Only static text consults this: the sentinel means the kind's default colour is used.
  const bool hasColour = row.textColor != kDefaultTextColour;
  switch (row.kind) {
    case ControlKind::kImageButton: {
      auto button = std::make_unique<CImageButton>(&host, item.id, item.rect, item.caption, row.textFormat,
                                                   item.visible, item.shown, item.disabled);
      LoadTwoLooks(*button, item);
      button->leftInset = item.Inset(row.insetLeft);
      button->rightInset = item.Inset(row.insetRight);
      button->reportsHover = item.Flag(kReportsHover);
      return button;
    }
    case ControlKind::kCheckButton: {
      auto check = std::make_unique<CCheckButton>(&host, item.id, item.rect, item.caption, row.textFormat,
                                                  item.visible, item.shown, item.disabled);
      LoadThreeLooks(*check, item);
      check->SetTextInset(item.Inset(row.insetLeft), item.Inset(row.insetRight));
      // The kCreateChecked flag sets the starting tick.
      check->SetCheck(item.Flag(kCreateChecked));
      return check;
    }
    case ControlKind::kRadioButton: {
      auto radio = std::make_unique<CRadioButton>(&host, item.id, item.rect, item.caption, item.visible, item.shown,
                                                  item.disabled, context.radios);
      LoadThreeLooks(*radio, item);
      return radio;
    }
    case ControlKind::kColorSelectButton:
      return std::make_unique<CColorSelectButton>(&host, item.id, item.rect, item.rect, item.caption, item.visible,
                                                  item.shown, item.disabled);
    case ControlKind::kColorSelectCheckButton: {
      auto swatch = std::make_unique<CColorSelectCheckButton>(&host, item.id, item.rect, item.caption, item.visible,
                                                              item.shown, item.disabled);
      LoadTwoLooks(*swatch, item);
      // For swatches, kCreateChecked sets `selected` directly, not through a setter.
      swatch->selected = item.Flag(kCreateChecked);
      return swatch;
    }
    case ControlKind::kComboButton: {
      // The combo starts with an empty displayed text; resultMessage is the message number its
      // popup reports its result with.
      auto combo = std::make_unique<CComboButton>(&host, item.id, item.rect, row.resultMessage, item.caption, QString(),
                                                  row.textFormat, item.visible, item.shown, item.disabled);
      LoadTwoLooks(*combo, item);
      combo->SetTextInset(item.Inset(row.insetLeft), item.Inset(row.insetRight));
      return combo;
    }
    case ControlKind::kLinkButton:
      return std::make_unique<CLinkButton>(&host, item.id, item.rect, item.caption, row.textFormat, item.visible,
                                           item.shown, item.disabled);
    case ControlKind::kStaticText: {
      // The row colour is used unless it is the sentinel; the text argument is empty and the
      // caption is set just after through SetDisplayText.
      auto label = std::make_unique<CStaticText>(&host, item.id, item.rect,
                                                 hasColour ? row.textColor : kStaticTextStyle.defaultText,
                                                 row.textFormat, QString(), item.visible, item.shown);
      label->SetDisplayText(item.caption);
      return label;
    }
    case ControlKind::kStaticImage: {
      auto image = std::make_unique<CStaticImage>(&host, item.id, item.rect, item.caption, item.visible, item.shown);
      if (const QString file = item.Image(0); !file.isEmpty()) image->SetImage(file);
      return image;
    }
    case ControlKind::kSlider: {
      // The margins are in design pixels and are scaled here; steps is a count and stays unscaled.
      auto slider = std::make_unique<CSliderControl>(&host, item.id, item.rect, row.steps, host.Ui().Scaled(row.marginA),
                                                     host.Ui().Scaled(row.marginB), item.caption, item.visible, item.shown,
                                                     item.disabled);
      if (const QString knob = item.Image(0); !knob.isEmpty()) slider->SetKnobImage(knob);
      return slider;
    }
    case ControlKind::kVerticalSlider: {
      auto bar = std::make_unique<CVerticalSliderControl>(&host, item.id, item.rect, row.steps, host.Ui().Scaled(row.marginA),
                                                          host.Ui().Scaled(row.marginB), item.caption, item.visible,
                                                          item.shown, item.disabled);
      LoadValueBar(*bar, item);
      return bar;
    }
    case ControlKind::kValueBar: {
      auto bar = std::make_unique<CValueBarControl>(&host, item.id, item.rect, row.steps, host.Ui().Scaled(row.marginA),
                                                    host.Ui().Scaled(row.marginB), item.caption, item.visible, item.shown,
                                                    item.disabled);
      LoadValueBar(*bar, item);
      return bar;
    }
    case ControlKind::kTab: {
      auto tab = std::make_unique<CTabControl>(&host, item.id, item.rect, item.caption, row.textFormat, item.visible,
                                               item.shown, item.disabled, context.tabs);
      const QString normal = item.Image(0);
      const QString hover = item.ImageOr(1, 0);
      const QString selected = item.Image(2);
      // The selected-hover look falls back to the selected look, not to hover, so an unselected
      // and a selected tab keep distinct hover looks.
      const QString selectedHover = item.Image(3).isEmpty() ? selected : item.Image(3);
      if (!normal.isEmpty()) tab->SetNormalImage(normal);
      if (!hover.isEmpty()) tab->SetHoverImage(hover);
      if (!selected.isEmpty()) tab->SetSelectedImage(selected);
      if (!selectedHover.isEmpty()) tab->SetSelectedHoverImage(selectedHover);
      // With both insets 0 the setter isn't called, so the tab keeps whatever inset its
      // constructor gave.
      if (row.insetLeft != 0 || row.insetRight != 0) {
        tab->SetTextInset(item.Inset(row.insetLeft), item.Inset(row.insetRight));
      }
      return tab;
    }
    case ControlKind::kVScrollBar: {
      auto bar = std::make_unique<CVScrollBar>(&host, item.id, item.rect, item.caption, item.visible, item.shown,
                                               item.disabled);
      // The arrows come from LoadArrows; the row's image slots are not read for this kind.
      bar->LoadArrows();
      return bar;
    }
    case ControlKind::kTreeList: {
      auto list = std::make_unique<CEditShowList>(&host, item.id, item.rect, item.caption, item.visible, item.shown,
                                                  item.disabled);
      // When only one folder icon is given, the other is passed as an empty string.
      if (!item.Image(0).isEmpty() || !item.Image(1).isEmpty()) list->SetFolderIcons(item.Image(0), item.Image(1));
      return list;
    }
    case ControlKind::kActionList: {
      auto list = std::make_unique<CImageShowList>(&host, item.id, item.rect, item.caption, item.visible,
                                                   item.shown, item.disabled);
      // Slot 0 alone decides whether icons are set; slots 1 and 2 are passed even when empty.
      if (!item.Image(0).isEmpty()) list->SetIcons(item.Image(0), item.Image(1), item.Image(2));
      return list;
    }
    case ControlKind::kCustom:
      return context.buildCustom ? context.buildCustom(host, item) : nullptr;
  }
  // Reached only for a kind value outside the listed enumerators.
  return nullptr;
}

}  // namespace

// A slot past the array, or a null or empty name, gives an empty string.
QString ControlItem::Image(std::size_t slot) const {
  const char* name = slot < row.images.size() ? row.images[slot] : nullptr;
  if (name == nullptr || *name == '\0') return {};
  QString path = QString::fromUtf8(name);
  // Only "%1" is looked for; for item k = 2, "key%1.png" becomes "key3.png".
  if (path.contains(QLatin1String("%1"))) path = path.arg(index + 1);
  return path;
}

QString ControlItem::ImageOr(std::size_t slot, std::size_t fallback) const {
  const QString own = Image(slot);
  return own.isEmpty() ? Image(fallback) : own;
}

std::vector<CControlBase*> BuildControls(CDlgBase& host, std::span<const ControlRow> rows,
                                         const ControlContext& context) {
  std::vector<CControlBase*> built;
  for (const ControlRow& row : rows) {
    for (int k = 0; k < row.count; ++k) {
      Rect design = row.rect;
      // yOffsets replace k * dy per item: with dy 20 and yOffsets {0, 30}, items 0, 1 and 2 move
      // down 0, 30 and 40. dx applies either way.
      const bool hasOffset = static_cast<std::size_t>(k) < row.yOffsets.size();
      const int dx = k * row.dx;
      const int dy = hasOffset ? row.yOffsets[static_cast<std::size_t>(k)] : k * row.dy;
      // The rectangle is moved in design pixels and only scaled afterwards, so the offsets scale
      // with it.
      design = {design.left + dx, design.top + dy, design.right + dx, design.bottom + dy};
      // With count 5 and hiddenFrom 3, items 3 and 4 start with `shown` clear but stay visible.
      const bool hiddenByRun = row.hiddenFrom >= 0 && k >= row.hiddenFrom;
      // Item k gets id + k * idStep: with id 100, idStep 2 and k 3, the id is 106.
      const Item item{{row,
                       k,
                       row.id + static_cast<unsigned>(k) * row.idStep,
                       host.Ui().ScaledRect(design),
                       (row.flags & kCreateInvisible) == 0,
                       (row.flags & kCreateHidden) == 0 && !hiddenByRun,
                       (row.flags & kCreateDisabled) != 0,
                       LanguageOrText(row, k, context)},
                      context,
                      host.Ui()};
      std::unique_ptr<CControlBase> control = Make(host, item);
      // A null control is skipped and leaves no gap in the result.
      if (!control) continue;
      // A font is applied only when fontHeight > 0; a null face keeps the toolkit's face at the
      // new height.
      if (row.fontHeight > 0) {
        control->SetFont(host.Ui().Scaled(row.fontHeight),
                         row.fontFace != nullptr ? QString::fromUtf8(row.fontFace) : host.Ui().font.face);
      }
      // The host reads this on button release to repaint the whole window instead of just the
      // control.
      control->repaintsWindow = (row.flags & kRepaintsWindow) != 0;
      // Ownership moves into AddControl; only the non-null pointers it returns are listed.
      if (CControlBase* added = host.AddControl(row.list, std::move(control))) built.push_back(added);
    }
  }
  // The pointers don't own their controls; the host's lists do.
  return built;
}

}  // namespace pelrin
