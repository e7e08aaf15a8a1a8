// The key-combination, rapid-fire and macro-select dialogs.
#include "app/assignment/assignment_dialogs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

#include "app/macro_manager/key_hook_bridge.h"
#include "app/macro_manager/macro_tree_model.h"
#include "app/program/own_texts.h"
#include "macros/key_event.h"
#include "macros/key_tables.h"
#include "settings/language_file.h"
#include "ui/attention_dlg.h"
#include "ui/buttons.h"
#include "ui/control_table.h"
#include "ui/list_controls.h"
#include "ui/ui_scale.h"
#include "ui/value_controls.h"

namespace pelrin::app {
namespace {

using K = ControlKind;

// Design size of the shortcut and rapid-fire dialogs. Every Rect constant in this file is in these
// unscaled units and passes through ScaledRect before it is drawn or used for placing a widget.
constexpr int kSmallWidth = 429;
constexpr int kSmallHeight = 140;
// All three dialogs draw their caption in this rect, including the wider macro dialog.
constexpr Rect kCaptionRect{12, 6, 380, 26};
constexpr ColorRef kCaptionColour = Rgb(255, 255, 255);
constexpr ColorRef kGrey = Rgb(0xB4, 0xB4, 0xB4);
constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr ColorRef kWellFill = Rgb(0x0A, 0x0B, 0x0D);
constexpr ColorRef kWellEdge = Rgb(0x36, 0x3C, 0x45);
constexpr const char* kButtonNormal = "skins/button2_nr.png";
constexpr const char* kButtonHover = "skins/button2_ov.png";
constexpr const char* kFieldStyle =
    "QLineEdit { background: #0A0B0D; color: #FFFFFF; border: 1px solid #363C45; }";
// Language entries for the OK and Cancel button labels; BuildControls reads them through each
// row's `.lang` and the ControlContext's languageText.
constexpr int kOkEntry = 4;
constexpr int kCancelEntry = 5;
// Tree rows scrolled per wheel notch: one notch of 120 units scrolls 3 rows.
constexpr int kWheelRows = 3;
// Language entry used as the title of every attention box that ShowAttentionEntry opens.
constexpr int kAttentionTitle = 150;

// Draws on one line, vertically centred, and cuts long captions with an ellipsis at a word
// boundary instead of wrapping.
void DrawCaption(const UiContext& ui, QPainter& painter, const QFont& font, const QString& caption) {
  painter.setFont(font);
  painter.setPen(ToQColor(kCaptionColour));
  DrawTextFlags(painter, ui.ScaledRect(kCaptionRect), caption, kDtSingleLine | kDtVCenter | kDtWordEllipsis);
}

// A dark well with a thin edge, where a dialog shows a value.
void DrawWell(const UiContext& ui, QPainter& painter, const Rect& design) {
  // The whole rect is first filled with the edge colour, then a rect inset by 1 px is filled with
  // the dark colour. The inset is applied after scaling, so the edge stays exactly one pixel wide
  // at any scale.
  const Rect r = ui.ScaledRect(design);
  FillRect(painter, r, kWellEdge);
  FillRect(painter, r.Inset(1, 1, 1, 1), kWellFill);
}

// Enter and Escape never close these dialogs by themselves.
bool IsSwallowedKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; }

}  // namespace

// The lambda keeps a reference to the table and looks up and converts the entry on every call, so
// each text reflects the table at the moment it is asked for.
LanguageText TextsOf(const LanguageTable& language) {
  return [&language](int entry) { return QString::fromStdU16String(language.Entry(entry)); };
}

// `parent` is dereferenced for its UiContext, so it must not be null. The box lives on the stack,
// and DoModal returns only when it is closed, so callers resume after the user dismisses it.
void ShowAttentionEntry(const LanguageText& languageText, int entry, CWindowBase* parent) {
  CAttentionDlg box(parent->Ui(), languageText(kAttentionTitle), languageText(entry), parent);
  box.DoModal();
}

// ---- key combination ----

constexpr Rect kKeyWell{40, 70, 389, 98};

// Hook messages arriving as kKeyHookMessage are routed to OnKeyEvent. OK maps to kOkId, and both
// the Cancel and close buttons act as cancel. The hook bridge is built here but started only in
// OnInitDialog, and it is stopped in End and in the destructor.
CShortcutDlg::CShortcutDlg(AppContext& context, const LanguageTable& language, CWindowBase* owner)
    : COkCancelDlg(context.ui, owner), language_(language), languageText_(TextsOf(language)), owner_(owner) {
  SetDesignSize(kSmallWidth, kSmallHeight);
  OnMessage(kKeyHookMessage, [this](WPARAM wparam, LPARAM lparam) -> LRESULT {
    OnKeyEvent(wparam, lparam);
    return 0;
  });
  MapOkCancel(kOkId, {kCancelId, kCloseId});
  hook_ = new KeyHookBridge(*this, context.hookFactory);
}

CShortcutDlg::~CShortcutDlg() {
  if (hook_ != nullptr) hook_->Stop();
}

// The base initialisation runs first, then the hook starts listening. The note is filled only when
// the hook reports LimitedToWindow and is otherwise set empty, which is exactly what
// ShowsWindowOnlyNote reads back.
bool CShortcutDlg::OnInitDialog() {
  COkCancelDlg::OnInitDialog();
  // The hook listens exactly while the dialog is open.
  hook_->Start();
  if (auto* note = dynamic_cast<CStaticText*>(GetControl(kNoteId))) {
    // The Chinese flag selects which language variant of the built-in text is used.
    const std::u16string windowOnly = OwnTextFilled(OwnText::kWindowOnlyKeys, LanguageIsChinese(language_));
    note->SetDisplayText(hook_->LimitedToWindow() ? QString::fromStdU16String(windowOnly) : QString());
  }
  return true;
}

// The created_ guard makes the layout run once, however often this is called; the rectangle
// arguments are ignored. Each `check` row is a 15 px square box at `left`, and each `label` sits
// 21 px to its right and is 65 px wide. For example, left = 130 gives a box from 130 to 145 and a
// label from 151 to 216. The four pairs are spaced 90 units apart. All labels share id 3000 and
// are not read back here; only the boxes are, through Ticked.
void CShortcutDlg::CreateControls(int, int, int, int) {
  if (created_) return;
  created_ = true;
  SetFrameBitmapFile(QStringLiteral("skins/Frame_common.bmp"));
  const char* checkImages[] = {"skins/check_nr.png", "skins/check_ov.png", "skins/check_dn.png"};
  auto check = [&](unsigned id, int left) {
    return ControlRow{.id = id, .kind = K::kCheckButton, .list = 1, .rect = {left, 46, left + 15, 61},
                      .images = {checkImages[0], checkImages[1], checkImages[2]}};
  };
  auto label = [](const char* text, int left) {
    return ControlRow{.id = 3000, .kind = K::kStaticText, .list = 1, .rect = {left + 21, 44, left + 86, 63},
                      .text = text, .textFormat = kDtLeft | kDtVCenter | kDtSingleLine, .textColor = kGrey};
  };
  const ControlRow rows[] = {
      {.id = kCloseId, .kind = K::kImageButton, .list = 1, .rect = {405, 4, 420, 19},
       .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
      check(kShiftId, 40), label("Shift", 40),
      check(kCtrlId, 130), label("Ctrl", 130),
      check(kAltId, 220), label("Alt", 220),
      check(kWinId, 310), label("Win", 310),
      {.id = kKeyNameId, .kind = K::kStaticText, .list = 1, .rect = kKeyWell,
       .textFormat = kDtCenter | kDtVCenter | kDtSingleLine, .textColor = kWhite},
      {.id = kNoteId, .kind = K::kStaticText, .list = 1, .rect = {14, 110, 250, 130},
       .textFormat = kDtLeft | kDtVCenter | kDtSingleLine | kDtWordEllipsis, .textColor = kGrey},
      {.id = kOkId, .kind = K::kImageButton, .list = 1, .rect = {260, 110, 329, 130},
       .images = {kButtonNormal, kButtonHover}, .lang = kOkEntry, .textFormat = kDtCenter},
      {.id = kCancelId, .kind = K::kImageButton, .list = 1, .rect = {350, 110, 419, 130},
       .images = {kButtonNormal, kButtonHover}, .lang = kCancelEntry, .textFormat = kDtCenter},
  };
  // Passing languageText lets rows with a `.lang` entry, such as the OK and Cancel buttons,
  // receive their texts.
  ControlContext context;
  context.languageText = languageText_;
  BuildControls(*this, rows, context);
}

// True only when the note control exists and carries text. OnInitDialog sets text only when the
// hook is limited to this window.
bool CShortcutDlg::ShowsWindowOnlyNote() const {
  auto* note = dynamic_cast<CStaticText*>(GetControl(kNoteId));
  return note != nullptr && !note->displayText.isEmpty();
}

// The 32-bit message parameters are decoded into a virtual key. A non-modifier key replaces both
// the stored name and the stored usage, and only the key well is repainted.
void CShortcutDlg::OnKeyEvent(WPARAM wparam, LPARAM lparam) {
  const KeyHookEvent event = KeyEventFromMessage(static_cast<std::uint32_t>(wparam), static_cast<std::uint32_t>(lparam));
  // The modifier keys are the check boxes' business; presses and releases count alike, the last key wins.
  if (IsModifierKey(event.virtualKey)) return;
  keyName_ = QString::fromStdU16String(std::u16string(pelrin::KeyName(event.virtualKey)));
  // This usage becomes the third byte of the shortcut's value in ShortcutChoice.
  keyUsage_ = DeviceCode(event.virtualKey);
  if (auto* text = dynamic_cast<CStaticText*>(GetControl(kKeyNameId))) {
    text->SetDisplayText(keyName_);
    InvalidateRect(text->rect);
  }
}

// A missing control, or one that is not a check box, counts as unticked.
bool CShortcutDlg::Ticked(unsigned id) const {
  auto* box = dynamic_cast<CCheckButton*>(GetControl(id));
  return box != nullptr && box->GetCheck();
}

// result_ is a member, so the pointer sent in lparam stays valid during SendMessage and
// afterwards. The dialog ends with OK even when ShortcutChoice gives nothing. For example, with no
// key caught and Ctrl ticked, the name "Ctrl+" is trimmed to "Ctrl" and still sent. With no key
// and no box ticked, the dialog closes without sending anything.
void CShortcutDlg::Accept() {
  const ShortcutModifiers modifiers{Ticked(kCtrlId), Ticked(kShiftId), Ticked(kAltId), Ticked(kWinId)};
  if (const auto choice = ShortcutChoice(keyName_.toStdU16String(), keyUsage_, modifiers); choice && owner_ != nullptr) {
    result_ = PopupResult{QString::fromStdU16String(choice->name), choice->value, 3};
    owner_->SendMessage(kKeyCombinationResultMessage, kOkId, reinterpret_cast<LPARAM>(&result_));
  }
  End(kIdOk);
}

// Stopping the hook here means the dialog stops catching keys as soon as it closes through End,
// not only when it is destroyed.
void CShortcutDlg::End(int result) {
  hook_->Stop();
  COkCancelDlg::End(result);
}

void CShortcutDlg::DrawDecorations(QPainter& painter) {
  // Caption text is language entry 180. The well is drawn at kKeyWell, the same rect as the
  // key-name text control.
  DrawCaption(Ui(), painter, captionFont, languageText_(180));
  DrawWell(Ui(), painter, kKeyWell);
}

bool CShortcutDlg::HandleKey(QKeyEvent*, QLineEdit*) {
  // Keys typed here are caught through the hook; none of them acts on the dialog.
  return true;
}

// ---- rapid fire ----

constexpr Rect kFirstLabel{30, 34, 200, 52};
constexpr Rect kSecondLabel{229, 34, 399, 52};
// Each field is 120 units wide and centred under its 170-unit label: 30 + 25 = 55 and 200 − 25 =
// 175. The second field follows the same pattern.
constexpr Rect kFirstField{55, 54, 175, 76};
constexpr Rect kSecondField{254, 54, 374, 76};
constexpr Rect kNoteRect{12, 78, 417, 98};

// The check timer's callback is registered here; the timer itself is started in CreateControls and
// killed in End.
CFireKeyDlg::CFireKeyDlg(UiContext& ui, const LanguageTable& language, CWindowBase* owner)
    : COkCancelDlg(ui, owner), language_(language), languageText_(TextsOf(language)), owner_(owner) {
  SetDesignSize(kSmallWidth, kSmallHeight);
  MapOkCancel(kOkId, {kCancelId, kCloseId});
  OnTimerFired(kCheckTimer, [this] { CheckFields(); });
}

// The field is a Qt child of the dialog, so it is deleted with the dialog. Its geometry and
// 14-point font are scaled by the current UiContext. HandleKeysOf makes this dialog's HandleKey
// see the field's key presses.
QLineEdit* CFireKeyDlg::MakeField(const Rect& design, const QString& text) {
  auto* field = new QLineEdit(this);
  field->setGeometry(Ui().ScaledRect(design).ToQRect());
  field->setFont(MakeFont(Ui().Scaled(14), QStringLiteral("Tahoma")));
  field->setAlignment(Qt::AlignCenter);
  field->setStyleSheet(QString::fromLatin1(kFieldStyle));
  field->setText(text);
  HandleKeysOf(field);
  field->show();
  return field;
}

// Labels use language entries 171, 172 and 173. The fields start at 50 and 0, and the first field
// is focused with its text selected, so typing replaces the default. The 100 ms check timer starts
// only after both fields exist.
void CFireKeyDlg::CreateControls(int, int, int, int) {
  if (created_) return;
  created_ = true;
  SetFrameBitmapFile(QStringLiteral("skins/Frame_common.bmp"));
  const unsigned centred = kDtCenter | kDtVCenter | kDtSingleLine | kDtWordEllipsis;
  const ControlRow rows[] = {
      {.id = kCloseId, .kind = K::kImageButton, .list = 1, .rect = {405, 4, 420, 19},
       .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
      {.id = 3000, .kind = K::kStaticText, .list = 1, .rect = kFirstLabel, .lang = 171, .textFormat = centred,
       .textColor = kGrey},
      {.id = 3001, .kind = K::kStaticText, .list = 1, .rect = kSecondLabel, .lang = 172, .textFormat = centred,
       .textColor = kGrey},
      {.id = 3002, .kind = K::kStaticText, .list = 1, .rect = kNoteRect, .lang = 173, .textFormat = centred,
       .textColor = kGrey},
      {.id = kOkId, .kind = K::kImageButton, .list = 1, .rect = {260, 110, 329, 130},
       .images = {kButtonNormal, kButtonHover}, .lang = kOkEntry, .textFormat = kDtCenter},
      {.id = kCancelId, .kind = K::kImageButton, .list = 1, .rect = {350, 110, 419, 130},
       .images = {kButtonNormal, kButtonHover}, .lang = kCancelEntry, .textFormat = kDtCenter},
  };
  ControlContext context;
  context.languageText = languageText_;
  BuildControls(*this, rows, context);
  first_ = MakeField(kFirstField, QStringLiteral("50"));
  second_ = MakeField(kSecondField, QStringLiteral("0"));
  first_->setFocus();
  first_->selectAll();
  SetTimer(kCheckTimer, 100);
}

// The null guard covers timer ticks before CreateControls has made the fields. Only the upper
// bound is enforced while typing; negative values and a first value below its minimum are left for
// Accept to refuse. Typing "300" resets the text to "255" before the notice opens, so the next
// check finds the field in range.
void CFireKeyDlg::CheckFields() {
  if (first_ == nullptr || second_ == nullptr) return;
  if (FireKeyFieldValue(first_->text().toStdU16String()) > kFireKeyFieldMax) {
    first_->setText(QStringLiteral("255"));
    ShowAttentionEntry(languageText_, kFireKeyFirstEntry, this);
  }
  if (FireKeyFieldValue(second_->text().toStdU16String()) > kFireKeyFieldMax) {
    second_->setText(QStringLiteral("255"));
    ShowAttentionEntry(languageText_, kFireKeySecondEntry, this);
  }
}

// FireKeyChoice does the range checks. On a refusal, its entry is shown and the dialog stays open
// with the typed values. Only an accepted pair is sent to the owner and ends the dialog.
void CFireKeyDlg::Accept() {
  if (first_ == nullptr || second_ == nullptr) return;
  const FireKeyOutcome outcome = FireKeyChoice(FireKeyFieldValue(first_->text().toStdU16String()),
                                               FireKeyFieldValue(second_->text().toStdU16String()), language_);
  if (!outcome.choice) {
    ShowAttentionEntry(languageText_, outcome.refusalEntry, this);
    return;
  }
  if (owner_ != nullptr) {
    result_ = PopupResult{QString::fromStdU16String(outcome.choice->name), outcome.choice->value, 3};
    owner_->SendMessage(kFireKeyResultMessage, kOkId, reinterpret_cast<LPARAM>(&result_));
  }
  End(kIdOk);
}

// Killing the timer first stops CheckFields from running on a dialog that is closing.
void CFireKeyDlg::End(int result) {
  KillTimer(kCheckTimer);
  COkCancelDlg::End(result);
}

void CFireKeyDlg::DrawDecorations(QPainter& painter) { DrawCaption(Ui(), painter, captionFont, languageText_(170)); }

// Enter and Escape are consumed here. For any printable non-digit character, including a sign, the
// timer is paused while the modal notice is up, so a check cannot open a second box on top of it.
// Returning false still lets the field receive the character.
bool CFireKeyDlg::HandleKey(QKeyEvent* event, QLineEdit* field) {
  if (IsSwallowedKey(event->key())) return true;
  // A typed character that is no digit is named, and still reaches the field.
  const QString text = event->text();
  if (field != nullptr && !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit()) {
    KillTimer(kCheckTimer);
    ShowAttentionEntry(languageText_, kFireKeyDigitsEntry, this);
    SetTimer(kCheckTimer, 100);
  }
  return false;
}

// ---- macro select ----

// The actions of the selected macro, as the macro manager lists them.
class CMacroSelectDlg::ActionPreview : public IActionListModel {
 public:
  // Set by ShowSelectedActions; null when the selection is a folder or nothing, which makes the
  // list empty.
  const MacroKey* macro = nullptr;
  // The count is capped at kMaxMacroActions even if actionCount claims more.
  int ActionCount() const override {
    return macro != nullptr ? static_cast<int>(std::min<std::size_t>(macro->actionCount, kMaxMacroActions)) : 0;
  }
  // Indexes outside 0 to ActionCount() − 1, or no macro, give 0 instead of reading the array.
  std::uint32_t Action(int index) const override {
    return macro != nullptr && index >= 0 && index < ActionCount() ? macro->actions[static_cast<std::size_t>(index)] : 0;
  }
  // The code is narrowed to 8 bits before the key-name lookup.
  QString KeyName(int code) const override {
    return QString::fromStdU16String(std::u16string(pelrin::KeyName(static_cast<std::uint8_t>(code))));
  }
};

constexpr int kMacroWidth = 528;
constexpr int kMacroHeight = 365;
constexpr Rect kHeadingRect{14, 36, 254, 54};
constexpr Rect kActionsHeadingRect{268, 36, 516, 54};

// model_ works on the library and on the selection passed in by reference, so a selection made
// here is the one the caller holds. Only OK and the close button are mapped; there is no Cancel
// button.
CMacroSelectDlg::CMacroSelectDlg(UiContext& ui, MacroLibrary& library, MacroItemLocation& selection,
                                 LanguageText languageText, CWindowBase* owner)
    : COkCancelDlg(ui, owner),
      library_(library),
      languageText_(std::move(languageText)),
      owner_(owner),
      model_(std::make_unique<LibraryTreeModel>(library, selection)),
      preview_(std::make_unique<ActionPreview>()) {
  SetDesignSize(kMacroWidth, kMacroHeight);
  MapOkCancel(kOkId, {kCloseId});
  auto treeChanged = [this](WPARAM, LPARAM code) -> LRESULT {
    // On a click, press, double click or right click in the tree, the model is refreshed first.
    // The scroll bar and the action preview are then recomputed from the new row count and
    // selection, and the dialog is repainted.
    if (code == kNotifyClicked || code == kNotifyPressed || code == kNotifyDoubleClicked || code == kNotifyRightClicked) {
      model_->Refresh();
      UpdateScrollBar();
      ShowSelectedActions();
      Invalidate();
    }
    return 0;
  };
  OnMessage(kTreeId, treeChanged);
  OnMessage(kScrollId, [this](WPARAM part, LPARAM code) -> LRESULT {
    auto* scroll = dynamic_cast<CVScrollBar*>(GetControl(kScrollId));
    auto* tree = dynamic_cast<CEditShowList*>(GetControl(kTreeId));
    if (scroll == nullptr || tree == nullptr) return 0;
    // The arrows scroll one row. Clicks above or below the thumb scroll one page, measured as the
    // number of rows visible in the tree's height. A value change, such as dragging the thumb,
    // sets topRow straight from the bar.
    if (code == kNotifyPressed && static_cast<int>(part) == CVScrollBar::kUpArrow) {
      ScrollTree(-1);
    } else if (code == kNotifyPressed && static_cast<int>(part) == CVScrollBar::kDownArrow) {
      ScrollTree(1);
    } else if (code == kNotifyPressed && static_cast<int>(part) == CVScrollBar::kAboveThumb) {
      ScrollTree(-VisibleListRows(Ui(), tree->rect.Height()));
    } else if (code == kNotifyPressed && static_cast<int>(part) == CVScrollBar::kBelowThumb) {
      ScrollTree(VisibleListRows(Ui(), tree->rect.Height()));
    } else if (code == kNotifyValueChanged) {
      tree->topRow = scroll->GetScrollPos();
      Invalidate();
    }
    return 0;
  });
}

// Defined here because ActionPreview and LibraryTreeModel are only declared in the header, and
// std::unique_ptr needs complete types where it is destroyed.
CMacroSelectDlg::~CMacroSelectDlg() = default;

// The action list is created disabled, so it only displays the selected macro's actions.
void CMacroSelectDlg::CreateControls(int, int, int, int) {
  if (created_) return;
  created_ = true;
  SetFrameBitmapFile(QStringLiteral("skins/Frame_Macro_Manager.bmp"));
  const ControlRow rows[] = {
      {.id = kCloseId, .kind = K::kImageButton, .list = 1, .rect = {503, 8, 518, 23},
       .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
      {.id = kTreeId, .kind = K::kTreeList, .list = 1, .rect = {16, 60, 234, 326},
       .images = {"skins/foldr_open.png", "skins/foldr_close.png"}},
      {.id = kScrollId, .kind = K::kVScrollBar, .list = 1, .rect = {236, 60, 250, 326}},
      {.id = kActionsId, .kind = K::kActionList, .list = 1, .rect = {270, 60, 512, 196},
       .images = {"skins/macro_down.png", "skins/macro_up.png", "skins/macro_time.png"}, .flags = kCreateDisabled},
      {.id = kOkId, .kind = K::kImageButton, .list = 1, .rect = {447, 340, 516, 360},
       .images = {kButtonNormal, kButtonHover}, .lang = kOkEntry, .textFormat = kDtCenter},
  };
  ControlContext context;
  context.languageText = languageText_;
  BuildControls(*this, rows, context);
  // The tree opens with every folder closed and the shared selection in view.
  library_.CollapseAllFolders();
  if (auto* tree = dynamic_cast<CEditShowList*>(GetControl(kTreeId))) ShowTree(*tree, *model_);
  // This must follow ShowTree, because it clamps and sizes the bar from the tree's row count.
  UpdateScrollBar();
  ShowSelectedActions();
}

// The list is reset to its top with no selected row each time, so a shorter macro is never shown
// scrolled past its end.
void CMacroSelectDlg::ShowSelectedActions() {
  const MacroItem& item = library_.Item(model_->Selection());
  preview_->macro = item.IsMacro() ? item.macro.get() : nullptr;
  if (auto* actions = dynamic_cast<CImageShowList*>(GetControl(kActionsId))) {
    actions->SetModel(preview_.get());
    actions->topRow = 0;
    actions->selectedRow = -1;
    InvalidateRect(actions->rect);
  }
}

// topRow is clamped to the range 0 to max(0, rows − page). For example, 30 rows with 12 visible
// allow a topRow of at most 18, while 5 rows with 12 visible force 0. The bar then gets the same
// position, page and total.
void CMacroSelectDlg::UpdateScrollBar() {
  auto* scroll = dynamic_cast<CVScrollBar*>(GetControl(kScrollId));
  auto* tree = dynamic_cast<CEditShowList*>(GetControl(kTreeId));
  if (scroll == nullptr || tree == nullptr) return;
  const int rows = tree->RowCount();
  const int page = VisibleListRows(Ui(), tree->rect.Height());
  tree->topRow = std::clamp(tree->topRow, 0, std::max(0, rows - page));
  scroll->SetScrollInfo(tree->topRow, page, rows);
}

// The raw sum may go out of range; UpdateScrollBar clamps it. For example, ScrollTree(-1) at row 0
// stays at 0.
void CMacroSelectDlg::ScrollTree(int rows) {
  if (auto* tree = dynamic_cast<CEditShowList*>(GetControl(kTreeId))) {
    tree->topRow += rows;
    UpdateScrollBar();
    Invalidate();
  }
}

// Unlike the other two dialogs, the message carries no result record (lparam is 0).
void CMacroSelectDlg::Accept() {
  if (!library_.Item(model_->Selection()).IsMacro()) {
    ShowAttentionEntry(languageText_, kNoMacroEntry, this);
    return;
  }
  if (owner_ != nullptr) owner_->SendMessage(kMacroSelectResultMessage, kOkId, 0);
  End(kIdOk);
}

void CMacroSelectDlg::DrawDecorations(QPainter& painter) {
  // Caption entry 28, with headings 191 over the tree and 192 over the action list, both in grey.
  DrawCaption(Ui(), painter, captionFont, languageText_(28));
  painter.setFont(captionFont);
  painter.setPen(ToQColor(kGrey));
  DrawTextFlags(painter, Ui().ScaledRect(kHeadingRect), languageText_(191), kDtSingleLine | kDtVCenter | kDtWordEllipsis);
  DrawTextFlags(painter, Ui().ScaledRect(kActionsHeadingRect), languageText_(192),
                kDtSingleLine | kDtVCenter | kDtWordEllipsis);
}

// Only Enter and Escape are consumed; every other key passes on.
bool CMacroSelectDlg::HandleKey(QKeyEvent* event, QLineEdit*) { return IsSwallowedKey(event->key()); }

// Integer division by 120 ignores any delta smaller than one full notch. One notch up (+120) gives
// ScrollTree(-3). The event is always accepted, so it never reaches the parent widget.
void CMacroSelectDlg::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y() / 120;
  if (notches != 0) ScrollTree(-notches * kWheelRows);
  event->accept();
}

}  // namespace pelrin::app
