// The gallery dialog: every control of the toolkit with skin images, wired to show what it reports.
#include "ui/gallery/gallery_dialog.h"

#include "ui/attention_dlg.h"
#include "ui/buttons.h"
#include "ui/control_table.h"
#include "ui/list_controls.h"
#include "ui/popup.h"
#include "ui/styles.h"
#include "ui/ui_scale.h"
#include "ui/value_controls.h"

namespace pelrin {
namespace {

// Turns a Latin-1 literal into a QString; every literal text in the file goes through it.
QString S(const char* name) { return QString::fromLatin1(name); }


// The gallery's own texts, by entry.
QString GalleryText(int entry) {
  static const char* const kTexts[] = {"pelrin toolkit gallery", "Profile 1", "Profile 2", "Warn", "Header",
                                       "Check box", "800", "1600", "2400"};
  // Out-of-range entries, negative or 9 and above, yield an empty QString rather than reading past
  // the table. The rows below pick their texts from it through their .lang numbers.
  return entry >= 0 && entry < static_cast<int>(std::size(kTexts)) ? S(kTexts[entry]) : QString();
}

// The four polling-rate buttons carry the single bits 0x1 to 0x8 under the shared 0xF, and the
// up/down pair carries 0x10 and 0x20 under 0x30. The two sets' bits never overlap, so one value
// from kInitialRadios can set both groups.
constexpr RadioMember kGalleryRadios[] = {
    {3030, 0x1, 0xF}, {3031, 0x2, 0xF}, {3032, 0x4, 0xF}, {3033, 0x8, 0xF}, {3240, 0x10, 0x30}, {3250, 0x20, 0x30},
};

using enum ControlKind;
// Text colour of the title row only. Other texts keep their default colour.
constexpr ColorRef kWhite = Rgb(255, 255, 255);
// Shared by the two value bars 3300/3301 and the vertical slider 3282, so all three stage bars use
// the same pair of pictures.
constexpr const char* kDpiBar[] = {"skins/mouse/dpi_bar_1.png", "skins/mouse/dpi_bar_2.png"};

// BuildControls turns these rows into controls. Ids 3401 and 3402 repeat, and GetControl returns
// only the first match, so the code never looks those rows up by id. CreateControls reaches
// repeated rows by consecutive ids (3270 to 3272, 3300 to 3301), which relies on a row with count
// n giving ids id to id+n-1. The dx steps match the layout: 3260 with dx 38 lands at x 347 and
// 385, and the separate 3262 row continues at 423 = 347 + 2×38.
constexpr ControlRow kGalleryRows[] = {
    {.id = 3402, .kind = kStaticText, .rect = {12, 6, 400, 26}, .lang = 0, .textFormat = kDtSingleLine,
     .textColor = kWhite},
    {.id = CGalleryDlg::kCloseButtonId, .kind = kImageButton, .rect = {625, 8, 640, 23},
     .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
    {.id = 2002, .kind = kImageButton, .rect = {605, 8, 620, 23}, .images = {"skins/min_nr.png", "skins/min_ov.png"}},
    {.id = CGalleryDlg::kAttentionButtonId, .kind = kImageButton, .rect = {20, 40, 89, 60},
     .images = {"skins/button2_nr.png", "skins/button2_ov.png"}, .lang = 3, .textFormat = kDtCenter},
    {.id = 3503, .kind = kLinkButton, .rect = {100, 40, 300, 58}, .text = "https://pelrin.example/",
     .textFormat = kDtCenter, .fontHeight = 18, .fontFace = "Tahoma"},
    {.id = 3001, .kind = kCheckButton, .rect = {20, 70, 282, 95},
     .images = {"skins/header_nr.png", "skins/header_ov.png"}, .lang = 4, .flags = kCreateChecked | kRepaintsWindow,
     .textFormat = kDtLeft, .insetLeft = 10},
    {.id = 3501, .kind = kCheckButton, .rect = {300, 75, 315, 90},
     .images = {"skins/check_nr.png", "skins/check_ov.png", "skins/check_dn.png"}},
    {.id = 3402, .kind = kStaticText, .rect = {320, 73, 440, 91}, .lang = 5, .textFormat = kDtSingleLine},
    // Polling rates: the hover look is the normal one.
    {.id = 3030, .kind = kRadioButton, .list = 5, .rect = {20, 105, 92, 177},
     .images = {"skins/125hz_nr.png", nullptr, "skins/125hz_dn.png"}},
    {.id = 3031, .kind = kRadioButton, .list = 5, .rect = {92, 105, 164, 177},
     .images = {"skins/250hz_nr.png", nullptr, "skins/250hz_dn.png"}},
    {.id = 3032, .kind = kRadioButton, .list = 5, .rect = {164, 105, 236, 177},
     .images = {"skins/500hz_nr.png", nullptr, "skins/500hz_dn.png"}},
    {.id = 3033, .kind = kRadioButton, .list = 5, .rect = {236, 105, 308, 177},
     .images = {"skins/1000hz_nr.png", nullptr, "skins/1000hz_dn.png"}},
    {.id = CGalleryDlg::kComboId, .kind = kComboButton, .rect = {20, 190, 182, 211},
     .images = {"skins/combo2_nr.png", "skins/combo2_ov.png"}, .textFormat = kDtCenter,
     .resultMessage = CGalleryDlg::kComboResultMessage},
    {.id = 3191, .kind = kStaticImage, .list = 3, .rect = {20, 225, 165, 228}, .images = {"skins/Slider_bar.png"}},
    {.id = 3200, .kind = kSlider, .list = 3, .rect = {20, 220, 165, 233}, .images = {"skins/Slider_Circle.png"},
     .steps = 4, .marginA = 6, .marginB = 7},
    {.id = 3210, .kind = kStaticText, .list = 3, .rect = {175, 217, 215, 235}, .text = "3",
     .textFormat = kDtSingleLine, .fontHeight = 16, .fontFace = "Tahoma"},
    // A value bar can fill any picture: here a battery, 60 of 100.
    {.id = 3406, .kind = kValueBar, .rect = {20, 245, 50, 306},
     .images = {"skins/battery_full.png", "skins/battery_empty.png"}, .steps = 101},
    {.id = 3405, .kind = kStaticText, .rect = {55, 288, 95, 306}, .text = "60%", .textFormat = kDtSingleLine},
    {.id = 3401, .kind = kStaticImage, .rect = {100, 250, 108, 258}, .images = {"skins/battery_green.png"}},
    {.id = 3401, .kind = kStaticImage, .rect = {100, 270, 108, 278}, .images = {"skins/battery_orange.png"}},
    {.id = 3401, .kind = kStaticImage, .rect = {100, 290, 108, 298}, .images = {"skins/battery_red.png"}},
    {.id = 3500, .kind = kStaticImage, .rect = {20, 315, 160, 399}, .images = {"skins/power_manage_6min.png"}},
    {.id = CGalleryDlg::kFirstTabId, .kind = kTab, .rect = {180, 245, 342, 266},
     .images = {"skins/profile_slot_nr.png", "skins/profile_slot_ov.png", "skins/profile_slot_nr2.png",
                "skins/profile_slot_ov2.png"},
     .lang = 1, .textFormat = kDtLeft, .count = 2, .dy = 25, .langStep = 1},
    {.id = 3180, .kind = kColorSelectCheckButton, .list = 3, .rect = {180, 300, 201, 320},
     .images = {"skins/color_select_nr.png", "skins/color_select_check.png"}, .flags = kCreateChecked},
    {.id = 3278, .kind = kColorSelectButton, .list = 2, .rect = {210, 304, 236, 316}},
    {.id = 3240, .kind = kRadioButton, .list = 3, .rect = {250, 300, 279, 318},
     .images = {"skins/up_nr.png", "skins/up_ov.png", "skins/up_check.png"}},
    {.id = 3250, .kind = kRadioButton, .list = 3, .rect = {289, 300, 318, 318},
     .images = {"skins/down_nr.png", "skins/down_ov.png", "skins/down_check.png"}},
    // A column of stages: switches, colour bars, value bars (the third one a slider), captioned buttons.
    {.id = 3260, .kind = kCheckButton, .list = 2, .rect = {347, 250, 358, 261},
     .images = {"skins/check_button_dpi_nr.png", "skins/check_button_dpi_ov.png", "skins/check_button_dpi_dn.png"},
     .flags = kCreateChecked, .count = 2, .dx = 38},
    {.id = 3262, .kind = kCheckButton, .list = 2, .rect = {423, 250, 434, 261},
     .images = {"skins/check_button_dpi_nr.png", "skins/check_button_dpi_ov.png", "skins/check_button_dpi_dn.png"}},
    {.id = 3270, .kind = kColorSelectButton, .list = 2, .rect = {340, 264, 366, 276}, .count = 3, .dx = 38},
    {.id = 3300, .kind = kValueBar, .list = 2, .rect = {349, 105, 356, 237}, .images = {kDpiBar[0], kDpiBar[1]},
     .steps = 40, .count = 2, .dx = 38},
    {.id = 3282, .kind = kVerticalSlider, .list = 2, .rect = {425, 105, 432, 237},
     .images = {kDpiBar[0], kDpiBar[1]}, .steps = 40},
    {.id = 3290, .kind = kImageButton, .list = 2, .rect = {340, 239, 366, 250}, .images = {"skins/dpi_value.png"},
     .lang = 6, .textFormat = kDtCenter, .fontHeight = 11, .fontFace = "Tahoma", .count = 3, .dx = 38, .langStep = 1},
    {.id = CGalleryDlg::kTreeListId, .kind = kTreeList, .rect = {460, 40, 620, 200},
     .images = {"skins/foldr_open.png", "skins/foldr_close.png"}},
    {.id = 2016, .kind = kVScrollBar, .rect = {622, 40, 634, 200}},
    {.id = CGalleryDlg::kActionListId, .kind = kActionList, .rect = {460, 210, 634, 330},
     .images = {"skins/macro_down.png", "skins/macro_up.png", "skins/macro_time.png"}},
};
}  // namespace

// Backs the tree list with a fixed tree of at most three levels. A row is addressed by its level
// plus one child index per level.
class CGalleryDlg::TreeModel : public ITreeListModel {
 public:
  struct Item {
    QString name;
    std::vector<Item> children;
    bool expanded = false;
  };
  // Games and Shooter start expanded, so the visible rows are Games, Shooter, Burst x3, Reload,
  // Strategy, Office and Quick jump: 7 rows, with Build queue hidden under the collapsed Strategy.
  TreeModel() {
    roots_ = {{S("Games"), {{S("Shooter"), {{S("Burst x3"), {}, false}, {S("Reload"), {}, false}}, true},
                            {S("Strategy"), {{S("Build queue"), {}, false}}, false}}, true},
              {S("Office"), {{S("Copy line"), {}, false}}, false},
              {S("Quick jump"), {}, false}};
  }
  // Rows() is rebuilt on every call, so counting and addressing always reflect the current
  // expanded flags, at the cost of a full walk each time.
  int VisibleRowCount() const override { return static_cast<int>(Rows().size()); }
  TreeAddress RowAddress(int row) const override {
    const auto rows = Rows();
    // A row outside the visible range yields a default-constructed address.
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : TreeAddress{};
  }
  TreeNodeView Node(const TreeAddress& a) const override {
    const Item* n = Find(a);
    // An address that Find cannot resolve yields a default node view.
    if (n == nullptr) return {};
    return {n->name, !n->children.empty(), n->expanded};
  }
  void SetExpanded(const TreeAddress& a, bool expanded) override {
    // An unknown address is ignored. Collapsing a node removes its descendants from the next
    // Rows() walk but keeps their own expanded flags.
    if (auto* n = const_cast<Item*>(Find(a))) n->expanded = expanded;
  }
  void Select(const TreeAddress& a) override { selected_ = a; }

 private:
  // Walks index[0] to index[level], each step picking a child of the node chosen one level above.
  // Any index out of range returns null. For example, level 2 with indices 0, 0, 1 reaches Games,
  // then Shooter, then Reload.
  const Item* Find(const TreeAddress& a) const {
    if (a.level < 0) return nullptr;
    const std::vector<Item>* level = &roots_;
    const Item* node = nullptr;
    for (int l = 0; l <= a.level; ++l) {
      const int i = a.index[l];
      if (i < 0 || i >= static_cast<int>(level->size())) return nullptr;
      node = &(*level)[static_cast<std::size_t>(i)];
      level = &node->children;
    }
    return node;
  }
  // Lists the visible nodes depth-first, each parent before its children, which is the order the
  // tree list shows its rows in.
  std::vector<TreeAddress> Rows() const {
    std::vector<TreeAddress> rows;
    Collect(roots_, TreeAddress{}, 0, rows);
    return rows;
  }
  // base is taken by value, so each sibling starts from its parent's index prefix and only
  // overwrites its own level's slot.
  static void Collect(const std::vector<Item>& nodes, TreeAddress base, int level,
                      std::vector<TreeAddress>& rows) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      TreeAddress a = base;
      a.level = level;
      a.index[level] = static_cast<int>(i);
      rows.push_back(a);
      // The level < 2 test stops at the third level, so children of a level-2 node are never
      // listed even if it is expanded, and index[level] never goes past slot 2.
      if (nodes[i].expanded && level < 2) Collect(nodes[i].children, a, level + 1, rows);
    }
  }
  std::vector<Item> roots_;
  TreeAddress selected_;
};

// Serves the action list a fixed sequence of packed 32-bit actions.
class CGalleryDlg::ActionModel : public IActionListModel {
 public:
  int ActionCount() const override { return static_cast<int>(actions_.size()); }
  std::uint32_t Action(int index) const override {
    // An index out of range reports the action 0.
    return index >= 0 && index < static_cast<int>(actions_.size()) ? actions_[static_cast<std::size_t>(index)] : 0;
  }
  // Codes 'A' to 'Z' show as the letter and 0xE0 gets its own name. Anything else is printed in
  // decimal: 0x41 gives "A", 0xE5 gives "Key 229".
  QString KeyName(int code) const override {
    if (code >= 'A' && code <= 'Z') return QString(QChar(code));
    if (code == 0xE0) return S("Left Button");
    return QStringLiteral("Key %1").arg(code);
  }

 private:
  // Low byte first: code, then b1, b2, b3.
  std::vector<std::uint32_t> actions_{0x00000041, 0x32000003, 0x00008041, 0x000000E0, 0x64000003,
                                      0x000080E0, 0x050000E5, 0xFB0000E6, 0x030000E7, 0x0F270003};
};

// radios is built from the table and the initial value here. tabs is set up before any control
// exists, because CreateControls hands both to BuildControls by address.
CGalleryDlg::CGalleryDlg(UiContext& ui, QWidget* parent)
    : CDlgBase(ui, parent),
      tree_(std::make_unique<TreeModel>()),
      actions_(std::make_unique<ActionModel>()),
      radios(kGalleryRadios, kInitialRadios) {
  SetDesignSize(kDesignWidth, kDesignHeight);
  setWindowTitle(GalleryText(0));
  tabs.firstId = kFirstTabId;
  tabs.count = 2;
  OnMessage(kCloseButtonId, [this](WPARAM, LPARAM code) -> LRESULT {
    // Only a click notification ends the dialog; other notifications from the close button are
    // ignored.
    if (code == kNotifyClicked) EndDialog(kIdCancel);
    return 0;
  });
  OnMessage(kAttentionButtonId, [this](WPARAM, LPARAM code) -> LRESULT {
    if (code != kNotifyClicked) return 0;
    // Runs a nested modal box with this dialog as parent. The handler returns only after the box
    // has ended.
    CAttentionDlg box(Ui(), S("Attention"), S("This is the warning box of the toolkit."), this);
    box.DoModal();
    return 0;
  });
  OnMessage(kComboResultMessage, [this](WPARAM, LPARAM code) -> LRESULT {
    if (code == kNotifyClicked) OpenMenu();
    return 0;
  });
  // The menu's choice, its focus loss and its closing.
  OnMessage(kComboResultMessage + 1, [this](WPARAM, LPARAM lparam) -> LRESULT {
    // lparam is read as a pointer to the popup's result. A null result skips the text update but
    // still closes the menu.
    const auto* result = reinterpret_cast<const PopupResult*>(lparam);
    if (auto* combo = dynamic_cast<CComboButton*>(GetControl(kComboId)); combo != nullptr && result != nullptr) {
      combo->SetComboText(result->text);
    }
    // Slot 0 is the menu's slot from OpenMenu. Every outcome closes it, so a later open starts
    // empty.
    ClosePopup(0);
    return 0;
  });
  OnMessage(kMenuClosedMessage, [this](WPARAM, LPARAM) -> LRESULT {
    // Registered in OpenMenu as the focus-loss message, so clicking elsewhere dismisses the menu.
    ClosePopup(0);
    return 0;
  });
  OnMessage(kPopupClosedMessage, [this](WPARAM, LPARAM) -> LRESULT {
    // Drops the held hover look set in OpenMenu, then repaints so the combo redraws unhovered.
    if (auto* combo = dynamic_cast<CComboButton*>(GetControl(kComboId))) combo->holdHover = false;
    Invalidate();
    return 0;
  });
}

CGalleryDlg::~CGalleryDlg() = default;

// Builds the window at its fixed scaled size without showing it, so it can be rendered off-screen.
// Both created_ guards make repeat calls, from here or from CreateControls, build nothing twice.
void CGalleryDlg::Prepare() {
  if (created_) return;
  setFixedSize(windowWidth, windowHeight);
  CreateControls(0, 0, width(), height());
}

// The bounds are ignored; every position comes from the rows.
void CGalleryDlg::CreateControls(int, int, int, int) {
  if (created_) return;
  created_ = true;
  // Loaded before the controls, so fillColor already holds the frame's average colour when
  // anything is drawn.
  SetFrameBitmapFile(S("skins/Frame_Macro_Manager.bmp"));
  ControlContext context;
  context.languageText = [](int entry) { return GalleryText(entry); };
  context.radios = &radios;
  context.tabs = &tabs;
  BuildControls(*this, kGalleryRows, context);

  // Each cast guard skips a control that is missing or of another kind instead of failing.
  if (auto* slider = dynamic_cast<CSliderControl*>(GetControl(3200))) slider->SetValue(2);
  if (auto* battery = dynamic_cast<CValueBarControl*>(GetControl(3406))) battery->SetValue(60);
  if (auto* swatch = dynamic_cast<CColorSelectCheckButton*>(GetControl(3180))) swatch->color = Rgb(255, 64, 0);
  const ColorRef stageColours[] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};
  const int barValues[] = {15, 24, 30};
  // k = 0 gives bar 3270 red and value bar 3300 15. k = 1 gives 3271 green and 3301 24. k = 2
  // gives 3272 blue and the vertical slider 3282 30, which is set only if it casts to
  // CValueBarControl.
  for (unsigned k = 0; k < 3; ++k) {
    if (auto* bar = dynamic_cast<CColorSelectButton*>(GetControl(3270 + k))) bar->color = stageColours[k];
    if (auto* value = dynamic_cast<CValueBarControl*>(GetControl(k < 2 ? 3300 + k : 3282))) value->SetValue(barValues[k]);
  }
  if (auto* list = dynamic_cast<CEditShowList*>(GetControl(kTreeListId))) {
    list->SetModel(tree_.get());
    // Row 1 of the initial tree is Shooter.
    list->selectedRow = 1;
  }
  if (auto* scroll = dynamic_cast<CVScrollBar*>(GetControl(2016))) scroll->SetScrollInfo(2, 8, 20);
  if (auto* actionList = dynamic_cast<CImageShowList*>(GetControl(kActionListId))) {
    actionList->SetModel(actions_.get());
    actionList->selectedRow = 2;
  }
}

// Draws nothing in place of the base class's decorations.
void CGalleryDlg::DrawDecorations(QPainter&) {}

// Returns a fresh heap popup on each call. OpenMenu hands it to OpenPopup, and RenderShowcase
// keeps it in a unique_ptr.
CListPopup* CGalleryDlg::NewMenu() const {
  auto* menu = new CListPopup(Ui(), kMenuKind, 117, QRect(30, 0, 116, 22));
  menu->SetItemImages(S("skins/menu_nr.png"), S("skins/menu_ov.png"), S("skins/menusub_nr.png"),
                      S("skins/menusub_ov.png"));
  menu->AddItem(S("Left Button"), 1);
  menu->AddItem(S("Right Button"), 2);
  menu->AddSeparator();
  menu->AddItem(S("Key Combination"), 3, false, true);
  menu->AddItem(S("Disable"), 4);
  return menu;
}

void CGalleryDlg::OpenMenu() {
  auto* combo = dynamic_cast<CComboButton*>(GetControl(kComboId));
  if (combo == nullptr) return;
  // Keeps the combo looking hovered while its menu is open, until the closed message clears it.
  combo->holdHover = true;
  const Rect r = combo->rect;
  // Places the menu 2 px right of the combo, top-aligned, scaled 118 wide and 100 tall. Opening
  // into slot 0 again closes the previous menu first. Results arrive with the combo's id as
  // wparam.
  OpenPopup(0, NewMenu(), {r.right + 2, r.top, r.right + 2 + Ui().Scaled(118), r.top + Ui().Scaled(100)},
            kComboResultMessage + 1, kComboId, kMenuClosedMessage);
}

// Composes a still image of the dialog with its menu drawn open beside it, without showing either
// window.
QImage CGalleryDlg::RenderShowcase() {
  Prepare();
  QImage image = RenderToImage();
  // The menu as it looks open, with its second item under the pointer.
  std::unique_ptr<CListPopup> menu(NewMenu());
  // The unique_ptr is the menu's only owner here, so closing must not delete it as well.
  menu->setAttribute(Qt::WA_DeleteOnClose, false);
  menu->resize(1, 1);
  menu->AddItem(QString(), 0, true);  // lays the list out; the trailing separator shows the end of the list
  menu->hoverIndex = 1;
  QPainter painter(&image);
  // The menu is drawn at a scaled design offset of 190, 330 on top of the dialog's image.
  painter.drawImage(QPoint(Ui().Scaled(190), Ui().Scaled(330)), menu->RenderToImage());
  return image;
}

}  // namespace pelrin
