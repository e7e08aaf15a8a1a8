// The macro manager window.
#include "app/macro_manager/macro_manager_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>

#include "app/macro_manager/key_hook_bridge.h"
#include "app/session/session_driver.h"
#include "device/session/program_session.h"
#include "device/encoding.h"
#include "device/sync.h"
#include "app/macro_manager/macro_dialogs.h"
#include "app/main_window/main_window.h"
#include "macros/key_event.h"
#include "macros/key_tables.h"
#include "macros/library_file.h"
#include "macros/library_operations.h"
#include "settings/config_lock.h"
#include "settings/language_file.h"
#include "settings/text_file.h"
#include "ui/attention_dlg.h"
#include "ui/buttons.h"
#include "ui/control_table.h"
#include "ui/styles.h"
#include "ui/ui_scale.h"
#include "ui/value_controls.h"

namespace pelrin::app {
namespace {

using K = ControlKind;

// Entries of the language file, read through Text(); with no language loaded, every entry reads as
// an empty string.
constexpr int kAttentionTitleEntry = 150;
constexpr int kManagerTitleEntry = 8;
constexpr int kRecordEntry = 198;
constexpr int kStopRecordingEntry = 199;
constexpr int kDeleteQuestionEntry = 232;
constexpr int kNothingToDeleteEntry = 233;
constexpr int kNoMacroToRecordEntry = 234;
constexpr int kNoMacroToInsertEntry = 236;
constexpr int kTooManyEventsEntry = 237;
constexpr int kDigitsOnlyEntry = 175;

// Posted to itself to run a menu's command once the menu has gone.
constexpr unsigned kRunPendingMessage = 1100;

// RunInsertCommand adds the InsertCommand value of a click command to this code, so the enumerator
// values of the three click commands decide which code each writes.
constexpr std::uint8_t kFirstClickCode = 0xE0;  // button 1; buttons 2 and 3 follow
// A new key stroke is inserted with this key first, so the list shows it while the key dialog is
// open; the code the dialog picks then replaces it.
constexpr std::uint8_t kDefaultStrokeKey = 0x41;
// RefreshLoopControls never hides the count field; for a loop that is not counted it shifts the
// field right by this amount, scaled, instead.
constexpr int kCountOutOfView = 1000;  // design pixels the count field moves right when it is not used
// Wheel delta per notch, in angleDelta units. wheelEvent keeps what is left over, so a fine wheel
// that reports 40 per event scrolls one row every third event.
constexpr int kWheelNotch = 120;

// Design coordinates; each is scaled through Ui() before it is used, so the layout follows the
// interface scale.
constexpr Rect kTitleRect{12, 6, 480, 28};
constexpr Rect kCountRect{344, 306, 384, 324};
constexpr ColorRef kLabelColour = Rgb(180, 180, 180);
constexpr ColorRef kNoteColour = Rgb(255, 176, 64);
// Image sets in normal, hover and, for the radios, pressed order, as the control rows hand them to
// BuildControls.
const char* const kButton[] = {"skins/button2_nr.png", "skins/button2_ov.png"};
const char* const kRadio[] = {"skins/radio_nr.png", "skins/radio_ov.png", "skins/radio_dn.png"};
// Text format for the grey labels: label text drawn on a single line.
constexpr unsigned kLabel = kDtLabelText | kDtSingleLine;

// Loop types and the radio that stands for each; the bits are the radios' share of the selection word.
constexpr std::uint32_t kLoopGroup = 0xE000;
// Each radio owns one bit of kLoopGroup in loopRadios_.mask. RefreshLoopControls clears the whole
// group and sets at most one bit, so at most one loop radio shows as selected.
constexpr RadioMember kLoopMembers[] = {
    {CMacroManagerDlg::kLoopOnceRadio, 0x2000, kLoopGroup},
    {CMacroManagerDlg::kLoopOtherRadio, 0x4000, kLoopGroup},
    {CMacroManagerDlg::kLoopCountedRadio, 0x8000, kLoopGroup},
};
// Any id other than the once and other radios maps to the counted loop, including ids that are not
// loop radios at all.
std::uint8_t LoopTypeOf(unsigned radio) {
  switch (radio) {
    case CMacroManagerDlg::kLoopOnceRadio: return kLoopTypeOnce;
    case CMacroManagerDlg::kLoopOtherRadio: return kLoopTypeOther;
    default: return kLoopTypeCounted;
  }
}
// The reverse of kLoopMembers; an unknown loop type gives 0, which leaves all three radios
// unselected.
std::uint32_t LoopBitOf(std::uint8_t loopType) {
  switch (loopType) {
    case kLoopTypeOnce: return 0x2000;
    case kLoopTypeOther: return 0x4000;
    case kLoopTypeCounted: return 0x8000;
    default: return 0;
  }
}

// The controls, as the frame draws their wells. The static texts 2025 to 2030 carry entries 191 to 196;
// a second 2026 with entry 197 follows the count field.
const ControlRow kManagerRows[] = {
    {.id = 2025, .kind = K::kStaticText, .list = 1, .rect = {14, 36, 254, 54}, .lang = 191, .textFormat = kLabel,
     .textColor = kLabelColour},
    {.id = 2026, .kind = K::kStaticText, .list = 1, .rect = {268, 36, 320, 54}, .lang = 192, .textFormat = kLabel,
     .textColor = kLabelColour},
    {.id = 2027, .kind = K::kStaticText, .list = 1, .rect = {425, 208, 526, 229}, .lang = 193, .textFormat = kLabel,
     .textColor = kLabelColour},
    {.id = 2028, .kind = K::kStaticText, .list = 1, .rect = {288, 266, 516, 285}, .lang = 194, .textFormat = kLabel,
     .textColor = kLabelColour},
    {.id = 2029, .kind = K::kStaticText, .list = 1, .rect = {288, 286, 516, 305}, .lang = 195, .textFormat = kLabel,
     .textColor = kLabelColour},
    {.id = 2030, .kind = K::kStaticText, .list = 1, .rect = {288, 306, 340, 325}, .lang = 196, .textFormat = kLabel,
     .textColor = kLabelColour},
    {.id = CMacroManagerDlg::kMouseFitText, .kind = K::kStaticText, .list = 1, .rect = {160, 334, 368, 364},
     .text = "", .flags = kCreateHidden, .textFormat = kDtCenter | kDtVCenter | kDtWordBreak, .textColor = kNoteColour},
    {.id = CMacroManagerDlg::kHookLimitedText, .kind = K::kStaticText, .list = 1, .rect = {320, 36, 516, 54},
     .text = "", .flags = kCreateHidden, .textFormat = kDtRight | kDtVCenter | kDtSingleLine | kDtWordEllipsis,
     .textColor = kNoteColour},
    {.id = CMacroManagerDlg::kCloseButton, .kind = K::kImageButton, .list = 1, .rect = {503, 8, 518, 23},
     .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
    {.id = CMacroManagerDlg::kRecordButton, .kind = K::kCheckButton, .list = 1, .rect = {266, 206, 396, 231},
     .images = {"skins/macro_record_nr.png", "skins/macro_record_nr.png", "skins/macro_record_dn.png"},
     .lang = kRecordEntry, .textFormat = kDtCenter | kDtVCenter | kDtSingleLine, .insetLeft = 18},
    {.id = CMacroManagerDlg::kPauseCheck, .kind = K::kCheckButton, .list = 1, .rect = {406, 211, 421, 226},
     .images = {"skins/check_nr.png", "skins/check_ov.png", "skins/check_dn.png"}},
    {.id = CMacroManagerDlg::kLoopOnceRadio, .kind = K::kRadioButton, .list = 1, .rect = {268, 268, 283, 283},
     .images = {kRadio[0], kRadio[1], kRadio[2]}, .count = 3, .dy = 20},
    {.id = CMacroManagerDlg::kNewMacroButton, .kind = K::kImageButton, .list = 1, .rect = {12, 340, 81, 360},
     .images = {kButton[0], kButton[1]}, .lang = 200, .textFormat = kDtCenter},
    {.id = CMacroManagerDlg::kDeleteItemButton, .kind = K::kImageButton, .list = 1, .rect = {87, 340, 156, 360},
     .images = {kButton[0], kButton[1]}, .lang = 202, .textFormat = kDtCenter},
    {.id = CMacroManagerDlg::kChangeActionButton, .kind = K::kImageButton, .list = 1, .rect = {372, 340, 441, 360},
     .images = {kButton[0], kButton[1]}, .lang = 201, .textFormat = kDtCenter},
    {.id = CMacroManagerDlg::kDeleteActionButton, .kind = K::kImageButton, .list = 1, .rect = {447, 340, 516, 360},
     .images = {kButton[0], kButton[1]}, .lang = 202, .textFormat = kDtCenter},
    {.id = CMacroManagerDlg::kHiddenImportButton, .kind = K::kImageButton, .list = 1, .rect = {162, 340, 231, 360},
     .images = {kButton[0], kButton[1]}, .lang = 203, .flags = kCreateHidden, .textFormat = kDtCenter, .count = 2,
     .dx = 75, .langStep = 1},
    {.id = CMacroManagerDlg::kTreeList, .kind = K::kTreeList, .list = 1, .rect = {16, 60, 234, 326},
     .images = {"skins/foldr_open.png", "skins/foldr_close.png"}},
    {.id = CMacroManagerDlg::kTreeScrollBar, .kind = K::kVScrollBar, .list = 1, .rect = {236, 60, 250, 326}},
    {.id = CMacroManagerDlg::kActionList, .kind = K::kActionList, .list = 1, .rect = {270, 60, 496, 196},
     .images = {"skins/macro_down.png", "skins/macro_up.png", "skins/macro_time.png"}},
    {.id = CMacroManagerDlg::kActionScrollBar, .kind = K::kVScrollBar, .list = 1, .rect = {498, 60, 512, 196}},
    {.id = CMacroManagerDlg::kInsertCombo, .kind = K::kComboButton, .list = 1, .rect = {266, 236, 455, 261},
     .images = {"skins/combo3_nr.png", "skins/combo3_ov.png"}, .text = "",
     .textFormat = kDtCenter | kDtVCenter | kDtSingleLine, .resultMessage = CMacroManagerDlg::kInsertComboMessage},
};
// Created after the count field, as the field's label.
const ControlRow kTimesRow[] = {
    {.id = 2026, .kind = K::kStaticText, .list = 1, .rect = {390, 306, 516, 325}, .lang = 197, .textFormat = kLabel,
     .textColor = kLabelColour},
};

// The leading digits of `text` as a number; stops counting past `limit`.
int LeadingNumber(const QString& text, int limit) {
  // Reads digits until the first non-digit. "12x" gives 12, "" or "abc" gives 0, and with limit
  // 255, "300" stops at 300 > 255 and returns 256.
  int value = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c.unicode() - u'0');
    if (value > limit) return limit + 1;
  }
  return value;
}

}  // namespace

// The selected macro's actions as the action list reads them.
class CMacroManagerDlg::ActionModel : public IActionListModel {
 public:
  // The model keeps no copy of the actions. Each call asks the window for CurrentMacro(), so the
  // list always reads the macro now selected. It holds a reference and must not outlive the window
  // that owns it through actionModel_.
  explicit ActionModel(const CMacroManagerDlg& window) : window_(window) {}
  int ActionCount() const override {
    const MacroKey* macro = window_.CurrentMacro();
    // No macro gives an empty list; a count above the array's capacity is capped at
    // kMaxMacroActions.
    return macro == nullptr ? 0 : static_cast<int>(std::min<std::size_t>(macro->actionCount, kMaxMacroActions));
  }
  std::uint32_t Action(int index) const override {
    const MacroKey* macro = window_.CurrentMacro();
    // Gives 0 when there is no macro or when the index falls outside the action array.
    if (macro == nullptr || index < 0 || index >= static_cast<int>(kMaxMacroActions)) return 0;
    return macro->actions[static_cast<std::size_t>(index)];
  }
  QString KeyName(int code) const override {
    // Only single-byte codes have a name; anything else gives an empty string.
    if (code < 0 || code > 0xFF) return {};
    return QString::fromStdU16String(std::u16string(pelrin::KeyName(static_cast<std::uint8_t>(code))));
  }

 private:
  const CMacroManagerDlg& window_;
};

// The setup is moved into setup_ before the tree model is built, so the model binds to the library
// and selection held by setup_.
CMacroManagerDlg::CMacroManagerDlg(MacroManagerSetup setup, QWidget* parent)
    : CDlgBase(setup.context->ui, parent),
      setup_(std::move(setup)),
      treeModel_(*setup_.library, setup_.context->selection),
      actionModel_(std::make_unique<ActionModel>(*this)),
      loopRadios_(kLoopMembers, 0) {
  // The window is laid out at this design size; the rects in the control rows are in the same
  // units.
  SetDesignSize(kWidth, kHeight);
  // Compared with the library at closing: what differs is what a save has to write. A library the program
  // could not save before, or edits kept only in memory, differ from it and are written (or asked about) again.
  if (setup_.saveLater) {
    // The window's save keeps the file as the library in memory is (and writes it when that is newer).
    CopyLibrary(*setup_.library, fileContents_);
  } else if (!setup_.libraryFile.empty()) {
    // Never waited for here: saves replace the file whole, so a read without the lock finds the old or the new.
    const ConfigLock lock(setup_.libraryFile.parent_path(), std::chrono::milliseconds(0));
    // A file that is missing or damaged holds what could be read of it: what differs is written again.
    static_cast<void>(ReadLibraryFile(setup_.libraryFile, fileContents_));
  }
  // Kept as a member so SaveLibrary can clear it once the damaged file has been asked about and
  // kept.
  libraryDamaged_ = setup_.libraryDamaged;
  // Key events from the hook reach the window as kKeyHookMessage, which MapHandlers routes to
  // OnKeyEvent.
  hook_ = new KeyHookBridge(*this, setup_.context->hookFactory);
  // Import and export ask for their file through this member, so the file dialog can be replaced
  // without touching those commands.
  chooseFile = [this](const MacroFileRequest& request) { return ChooseFileWithDialog(request); };
  // Handlers are keyed by control id, so they can be mapped before CreateControls builds the
  // controls themselves.
  MapHandlers();
}

// The hook is stopped here too, for a window that is destroyed without passing through Close.
CMacroManagerDlg::~CMacroManagerDlg() {
  // No key event may arrive for a window that is going.
  if (hook_ != nullptr) hook_->Stop();
}

QString CMacroManagerDlg::Text(int entry) const {
  // Without a language, every entry gives an empty string.
  return setup_.language != nullptr ? QString::fromStdU16String(setup_.language->Entry(entry)) : QString();
}

QString CMacroManagerDlg::Note(OwnText text, std::initializer_list<QString> arguments) const {
  // The window's own texts come in a Chinese and a non-Chinese form; the language in use picks
  // one, and the arguments are converted to UTF-16 to fill it.
  const bool chinese = setup_.language != nullptr && LanguageIsChinese(*setup_.language);
  std::vector<std::u16string> values;
  for (const QString& argument : arguments) values.push_back(argument.toStdU16String());
  return QString::fromStdU16String(OwnTextFilled(text, chinese, values));
}

void CMacroManagerDlg::ShowAttention(int entry) { ShowAttentionText(Text(entry)); }

void CMacroManagerDlg::ShowAttentionText(const QString& text) {
  // Every attention box shares the same title entry and is modal, so the calling code resumes only
  // after the user has dismissed it.
  CAttentionDlg box(Ui(), Text(kAttentionTitleEntry), text, this);
  box.DoModal();
}

MacroKey* CMacroManagerDlg::CurrentMacro() const {
  // The pointer points into the library's own item, so writes through it change the library
  // directly. A folder, an unused slot or a selection with no item gives null.
  MacroItem* item = setup_.library->MutableItem(setup_.context->selection);
  return item != nullptr && item->IsMacro() ? item->macro.get() : nullptr;
}

// Null before the controls exist or when the id holds another kind of control; every caller checks
// for this.
CEditShowList* CMacroManagerDlg::Tree() const { return dynamic_cast<CEditShowList*>(GetControl(kTreeList)); }
CImageShowList* CMacroManagerDlg::Actions() const { return dynamic_cast<CImageShowList*>(GetControl(kActionList)); }

int CMacroManagerDlg::SelectedAction() const {
  const CImageShowList* list = Actions();
  const MacroKey* macro = CurrentMacro();
  if (list == nullptr || macro == nullptr) return -1;
  // Gives -1 when there is no list or no macro, or when the list's row lies past the macro's
  // actions, for example after deletions.
  return list->selectedRow >= 0 && list->selectedRow < static_cast<int>(macro->actionCount) ? list->selectedRow : -1;
}

// ---- building ----

bool CMacroManagerDlg::OnInitDialog() {
  // The tree starts with every folder closed.
  setup_.library->CollapseAllFolders();
  // The folders are collapsed before the base class starts, so the tree is first built with them
  // closed.
  const bool result = CDlgBase::OnInitDialog();
  setWindowTitle(Text(kManagerTitleEntry));
  return result;
}

void CMacroManagerDlg::CreateControls(int, int, int, int) {
  // Controls are built only once; later calls return at once.
  if (created_) return;
  created_ = true;
  SetFrameBitmapFile(QStringLiteral("skins/Frame_Macro_Manager.bmp"));
  ControlContext context;
  context.languageText = [this](int entry) { return Text(entry); };
  context.radios = &loopRadios_;
  // The loop radios get loopRadios_ through the context, so their look follows the bits
  // RefreshLoopControls writes.
  BuildControls(*this, kManagerRows, context);

  countFieldRect_ = kCountRect;
  // The count field is a real line edit, not a frame control. A maximum length of 3 keeps typed
  // values at 999 or below, and OnCountChanged narrows them to 1 to 255.
  countField_ = new QLineEdit(this);
  countField_->setObjectName(QStringLiteral("count"));
  countField_->setFont(Ui().MakePointFont());
  countField_->setAlignment(Qt::AlignCenter);
  countField_->setMaxLength(3);
  countField_->setStyleSheet(QStringLiteral("QLineEdit { background: #0A0B0D; color: #FFFFFF; border: 1px solid #363C45; }"));
  // The window filters the field's keys: see eventFilter, which swallows Enter and Escape and
  // warns about non-digits.
  countField_->installEventFilter(this);
  QObject::connect(countField_, &QLineEdit::textChanged, this, [this] { OnCountChanged(); });
  // Built after the field, so this second 2026 label exists alongside the first one, which has the
  // same id.
  BuildControls(*this, kTimesRow, context);

  if (auto* record = dynamic_cast<CCheckButton*>(GetControl(kRecordButton))) {
    // The record button shows one text while unchecked and the other while checked (recording).
    record->SetLookTexts(Text(kRecordEntry), Text(kStopRecordingEntry));
    record->SetCheckedTextWhite();
  }
  if (auto* combo = dynamic_cast<CComboButton*>(GetControl(kInsertCombo))) {
    combo->SetComboText(Note(OwnText::kManagerInsert));
  }
  // The action list reads rows from the model from now on.
  if (auto* actions = Actions()) actions->SetModel(actionModel_.get());
  if (auto* tree = Tree()) ShowTree(*tree, treeModel_);
  for (const unsigned id : {kTreeScrollBar, kActionScrollBar}) {
    if (auto* bar = dynamic_cast<CVScrollBar*>(GetControl(id))) bar->LoadArrows();
  }
  // Set before AfterSelectionChange, so that first call sees no change of macro and leaves the
  // list's rows as they were created.
  shownMacro_ = CurrentMacro();
  AfterSelectionChange();
}

void CMacroManagerDlg::DrawDecorations(QPainter& painter) {
  // The title follows the interface scale, as the rest of the window does.
  painter.setFont(MakeFont(Ui().font.height, Ui().font.face, 600));
  painter.setPen(ToQColor(Rgb(255, 255, 255)));
  DrawTextFlags(painter, Ui().ScaledRect(kTitleRect), Text(kManagerTitleEntry), kDtSingleLine | kDtVCenter | kDtWordEllipsis);
}

void CMacroManagerDlg::MapHandlers() {
  // Wraps a command so it runs only on kNotifyClicked; every other notification from that control
  // is ignored.
  auto onClick = [this](unsigned id, std::function<void()> action) {
    OnMessage(id, [action = std::move(action)](WPARAM, LPARAM code) -> LRESULT {
      if (code == kNotifyClicked) action();
      return 0;
    });
  };
  onClick(kCloseButton, [this] { Close(); });
  onClick(kRecordButton, [this] { OnRecordButton(); });
  onClick(kNewMacroButton, [this] { NewMacro(); });
  onClick(kDeleteItemButton, [this] { DeleteItem(); });
  onClick(kChangeActionButton, [this] { ChangeAction(); });
  onClick(kDeleteActionButton, [this] { DeleteAction(); });
  // Each radio's handler captures its own id, which OnLoopRadio turns into a loop type.
  for (const RadioMember& member : kLoopMembers) {
    const unsigned id = member.id;
    onClick(id, [this, id] { OnLoopRadio(id); });
  }
  OnMessage(kTreeList, [this](WPARAM wparam, LPARAM code) -> LRESULT {
    if (code == kNotifyClicked || code == kNotifyDoubleClicked) OnTreeClicked();
    // wparam carries the click position; a null one makes OnTreeRightClicked fall back to the
    // cursor.
    if (code == kNotifyRightClicked) OnTreeRightClicked(reinterpret_cast<const ClickPosition*>(wparam));
    return 0;
  });
  OnMessage(kActionList, [this](WPARAM, LPARAM code) -> LRESULT {
    // A single click only selects a row, so the window just repaints; a double click edits the
    // action.
    if (code == kNotifyClicked) Invalidate();
    if (code == kNotifyDoubleClicked) ChangeAction();
    return 0;
  });
  for (const unsigned bar : {kTreeScrollBar, kActionScrollBar}) {
    OnMessage(bar, [this, bar](WPARAM part, LPARAM code) -> LRESULT {
      // kNotifyPressed carries the part that was hit and steps or pages the list; a value change
      // or click jumps to the thumb's position.
      if (code == kNotifyPressed) ScrollList(bar, static_cast<int>(part));
      if (code == kNotifyValueChanged || code == kNotifyClicked) {
        if (auto* scroll = dynamic_cast<CVScrollBar*>(GetControl(bar))) {
          if (bar == kTreeScrollBar) ScrollTreeTo(scroll->GetScrollPos());
          else ScrollActionsTo(scroll->GetScrollPos());
        }
      }
      return 0;
    });
  }
  OnMessage(kInsertComboMessage, [this](WPARAM, LPARAM code) -> LRESULT {
    if (code == kNotifyClicked) OpenInsertMenu();
    return 0;
  });
  OnMessage(kInsertResultMessage, [this](WPARAM, LPARAM result) -> LRESULT {
    const auto* chosen = reinterpret_cast<const PopupResult*>(result);
    // Only codes 0 to 4 are cast to InsertCommand; a missing result or any other code is dropped.
    if (chosen == nullptr || chosen->codeCount < 1 || chosen->code[0] > 4) return 0;
    insertCommand_ = static_cast<InsertCommand>(chosen->code[0]);
    // The command is only stored here and flagged; RunPending picks it up when the posted message
    // arrives.
    pendingInsert_ = true;
    ClosePopup(kInsertPopupSlot);
    PostMessage(kRunPendingMessage, 0, 0);
    return 0;
  });
  OnMessage(kTreeMenuResultMessage, [this](WPARAM, LPARAM result) -> LRESULT {
    const auto* chosen = reinterpret_cast<const PopupResult*>(result);
    // Only codes 0 to 7, the eight tree commands, are cast to TreeCommand.
    if (chosen == nullptr || chosen->codeCount < 1 || chosen->code[0] > 7) return 0;
    listCommand_ = static_cast<TreeCommand>(chosen->code[0]);
    pendingListCommand_ = true;
    ClosePopup(kTreeMenuPopupSlot);
    PostMessage(kRunPendingMessage, 0, 0);
    return 0;
  });
  OnMessage(kInsertMenuClosedMessage, [this](WPARAM, LPARAM) -> LRESULT {
    ClosePopup(kInsertPopupSlot);
    return 0;
  });
  OnMessage(kTreeMenuClosedMessage, [this](WPARAM, LPARAM) -> LRESULT {
    ClosePopup(kTreeMenuPopupSlot);
    return 0;
  });
  OnMessage(kRunPendingMessage, [this](WPARAM, LPARAM) -> LRESULT {
    RunPending();
    return 0;
  });
  OnMessage(kKeyHookMessage, [this](WPARAM wparam, LPARAM lparam) -> LRESULT {
    // A recording does not write into the library while a copy of it is imported into on the worker.
    if (!fileJob_) OnKeyEvent(static_cast<std::uint32_t>(wparam), static_cast<std::uint32_t>(lparam));
    return 0;
  });
}

// ---- the tree, the lists and the loop controls ----

void CMacroManagerDlg::OnTreeClicked() {
  // The model is refreshed first, so the row it reports for the selection matches the tree as it
  // stands now.
  treeModel_.Refresh();
  AfterSelectionChange();
}

void CMacroManagerDlg::OnTreeRightClicked(const ClickPosition* position) {
  treeModel_.Refresh();
  AfterSelectionChange();
  // Item() is read after the refresh, so the menu matches whatever the right click selected.
  const MacroItem& item = setup_.library->Item(setup_.context->selection);
  const TreeHit hit = item.IsMacro() ? TreeHit::kMacro : item.IsFolder() ? TreeHit::kFolder : TreeHit::kNothing;
  // Without a position, the cursor's screen position is mapped into the window's coordinates.
  const QPoint at = position != nullptr ? QPoint(position->x, position->y) : mapFromGlobal(QCursor::pos());
  OpenTreeMenu(at.x(), at.y(), hit);
}

void CMacroManagerDlg::AfterSelectionChange() {
  const MacroKey* macro = CurrentMacro();
  // The action list goes back to the top with no selection only when a different macro is shown;
  // edits inside the same macro keep the list where it was.
  if (macro != shownMacro_) {
    shownMacro_ = macro;
    if (auto* actions = Actions()) {
      actions->selectedRow = -1;
      actions->topRow = 0;
    }
  }
  // The remaining steps always run, so the tree row, scroll bars, loop controls and notes all
  // follow the current selection.
  if (auto* tree = Tree()) tree->selectedRow = treeModel_.SelectedRow();
  UpdateScrollBars();
  RefreshLoopControls();
  RefreshNotes();
  Invalidate();
}

void CMacroManagerDlg::AfterLibraryChange(const MacroItemLocation& selection) {
  // The selection is written before the refresh, so the tree model reports the row of the new or
  // changed item.
  setup_.context->selection = selection;
  treeModel_.Refresh();
  if (auto* tree = Tree()) {
    tree->selectedRow = treeModel_.SelectedRow();
    const int visible = VisibleListRows(Ui(), tree->rect.Height());
    // The top row is kept within range for the new row count. With 30 rows and 12 visible it is at
    // most 18; with fewer rows than visible it is 0.
    tree->topRow = std::clamp(tree->topRow, 0, std::max(0, tree->RowCount() - visible));
    tree->MakeSelectionVisible();
  }
  AfterSelectionChange();
}

void CMacroManagerDlg::UpdateScrollBars() {
  if (auto* tree = Tree()) {
    if (auto* bar = dynamic_cast<CVScrollBar*>(GetControl(kTreeScrollBar))) {
      // Each bar gets its list's top row, the number of rows that fit, and the total row count.
      bar->SetScrollInfo(tree->topRow, VisibleListRows(Ui(), tree->rect.Height()), tree->RowCount());
    }
  }
  if (auto* actions = Actions()) {
    if (auto* bar = dynamic_cast<CVScrollBar*>(GetControl(kActionScrollBar))) {
      bar->SetScrollInfo(actions->topRow, VisibleListRows(Ui(), actions->rect.Height()), actions->RowCount());
    }
  }
}

void CMacroManagerDlg::ScrollList(unsigned scrollBar, int part) {
  const bool tree = scrollBar == kTreeScrollBar;
  CControlBase* list = GetControl(tree ? kTreeList : kActionList);
  if (list == nullptr) return;
  const int top = tree ? Tree()->topRow : Actions()->topRow;
  // A page is one row less than fits, and at least one: 12 visible rows page by 11, and a single
  // visible row pages by 1.
  const int page = std::max(1, VisibleListRows(Ui(), list->rect.Height()) - 1);
  int next = top;
  switch (part) {
    case CVScrollBar::kUpArrow: next = top - 1; break;
    case CVScrollBar::kDownArrow: next = top + 1; break;
    case CVScrollBar::kAboveThumb: next = top - page; break;
    case CVScrollBar::kBelowThumb: next = top + page; break;
    // Returning here leaves the list alone, since a drag is handled through kNotifyValueChanged.
    default: return;  // the thumb reports as it is dragged
  }
  if (tree) ScrollTreeTo(next);
  else ScrollActionsTo(next);
}

void CMacroManagerDlg::ScrollTreeTo(int topRow) {
  CEditShowList* tree = Tree();
  if (tree == nullptr) return;
  // The last possible top row: 30 rows with 12 visible gives 18, so a request for 25 lands on 18
  // and one for -3 lands on 0.
  const int last = std::max(0, tree->RowCount() - VisibleListRows(Ui(), tree->rect.Height()));
  tree->topRow = std::clamp(topRow, 0, last);
  UpdateScrollBars();
  Invalidate();
}

void CMacroManagerDlg::ScrollActionsTo(int topRow) {
  CImageShowList* actions = Actions();
  if (actions == nullptr) return;
  // Clamped the same way as the tree: the top row stays between 0 and the row count minus the
  // visible rows.
  const int last = std::max(0, actions->RowCount() - VisibleListRows(Ui(), actions->rect.Height()));
  actions->topRow = std::clamp(topRow, 0, last);
  UpdateScrollBars();
  Invalidate();
}

// Scrolls as little as needed. With top 0, 8 visible rows and row 10, the top becomes 3 so that
// row 10 is the last visible one. A negative row, meaning no selection, changes nothing.
void CMacroManagerDlg::ShowActionRow(int row) {
  CImageShowList* actions = Actions();
  if (actions == nullptr || row < 0) return;
  const int visible = VisibleListRows(Ui(), actions->rect.Height());
  if (row < actions->topRow) {
    ScrollActionsTo(row);
  } else if (row >= actions->topRow + visible) {
    ScrollActionsTo(row - visible + 1);
  } else {
    UpdateScrollBars();
  }
}

void CMacroManagerDlg::RefreshLoopControls() {
  const MacroKey* macro = CurrentMacro();
  // Only the loop group's bits are replaced; with no macro, no loop radio is set.
  loopRadios_.mask = (loopRadios_.mask & ~kLoopGroup) | (macro != nullptr ? LoopBitOf(macro->loopType) : 0);
  if (countField_ == nullptr) return;
  const bool counted = macro != nullptr && macro->loopType == kLoopTypeCounted;
  Rect place = Ui().ScaledRect(countFieldRect_);
  if (!counted) {
    const int away = Ui().Scaled(kCountOutOfView);
    place = {place.left + away, place.top, place.right + away, place.bottom};
  }
  countField_->setGeometry(place.ToQRect());
  // The field always stays visible; a loop that is not counted only moves it out of view.
  countField_->setVisible(true);
  if (counted) {
    // fillingCount_ keeps OnCountChanged from treating this programmatic text as typing.
    fillingCount_ = true;
    countField_->setText(QString::number(macro->loopCount));
    // All of the text is selected, so a typed digit replaces the shown count.
    countField_->selectAll();
    fillingCount_ = false;
  }
}

void CMacroManagerDlg::RefreshNotes() {
  if (auto* fit = dynamic_cast<CStaticText*>(GetControl(kMouseFitText))) {
    const MacroKey* macro = CurrentMacro();
    // With no macro, a default MouseMacroFit is used instead of a measurement.
    const MouseMacroFit measured = macro != nullptr ? MacroMouseFit(*macro) : MouseMacroFit{};
    fit->SetShown(!measured.fits);
    fit->SetDisplayText(measured.fits ? QString()
                                      : Note(OwnText::kManagerMouseFit, {QString::number(measured.capacity),
                                                                    QString::number(measured.events)}));
  }
  if (auto* limited = dynamic_cast<CStaticText*>(GetControl(kHookLimitedText))) {
    // Shown only while the hook reports that it is limited to this window.
    const bool shown = hook_ != nullptr && hook_->LimitedToWindow();
    limited->SetShown(shown);
    limited->SetDisplayText(shown ? Note(OwnText::kManagerHookLimited) : QString());
  }
}

void CMacroManagerDlg::OnLoopRadio(unsigned id) {
  if (MacroKey* macro = CurrentMacro()) {
    // The loop type is written straight into the macro in the library; RefreshLoopControls then
    // sets the radio bits from it.
    macro->loopType = LoopTypeOf(id);
  } else {
    // With no macro, the click leaves no loop radio selected.
    loopRadios_.mask &= ~kLoopGroup;
  }
  RefreshLoopControls();
  // Choosing the counted loop moves the keyboard focus to the count field.
  if (id == kLoopCountedRadio && countField_ != nullptr && CurrentMacro() != nullptr) countField_->setFocus();
  Invalidate();
}

void CMacroManagerDlg::OnCountChanged() {
  MacroKey* macro = CurrentMacro();
  // Ignored while the field is being filled by the program, and when the macro does not use a
  // counted loop.
  if (fillingCount_ || countField_ == nullptr || macro == nullptr || macro->loopType != kLoopTypeCounted) return;
  int value = LeadingNumber(countField_->text(), 255);
  QString replaced;
  // "300" reads as 256 and is shown as 255. "0", an empty field or text with no leading digit
  // reads as 0 and is shown as 1, so emptying the field puts 1 back right away.
  if (value > 255) {
    value = 255;
    replaced = QStringLiteral("255");
  } else if (value == 0) {
    value = 1;
    replaced = QStringLiteral("1");
  }
  // Text such as "12x" stores 12 and is left as typed, since only the cases above rewrite the
  // field.
  macro->loopCount = static_cast<std::uint8_t>(value);
  if (!replaced.isEmpty()) {
    fillingCount_ = true;
    countField_->setText(replaced);
    countField_->selectAll();
    fillingCount_ = false;
  }
}

bool CMacroManagerDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == countField_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        // Enter and Escape in the count field never reach the window's own key handling.
        return true;  // swallowed by the window
      default:
        break;
    }
    const MacroKey* macro = CurrentMacro();
    const QString typed = key->text();
    // Keys that type nothing printable, such as Backspace or the arrows, produce no warning.
    const bool typesCharacter = !typed.isEmpty() && typed[0].isPrint();
    const bool digit = typed.size() == 1 && typed[0] >= u'0' && typed[0] <= u'9';
    if (macro != nullptr && macro->loopType == kLoopTypeCounted && typesCharacter && !digit) {
      // Said after the key has gone through; the field's number is read from its leading digits.
      QPointer<CMacroManagerDlg> self(this);
      // The warning is queued, so it appears after the key event has finished. The QPointer skips
      // it if the window is gone by then. The key itself is not blocked.
      QMetaObject::invokeMethod(
          this, [self] { if (!self.isNull()) self->ShowAttention(kDigitsOnlyEntry); }, Qt::QueuedConnection);
    }
  }
  return CDlgBase::eventFilter(watched, event);
}

void CMacroManagerDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      // Enter and Escape are accepted here and never reach CDlgBase, so the window ends only
      // through Close.
      event->accept();
      return;
    default:
      CDlgBase::keyPressEvent(event);
  }
}

void CMacroManagerDlg::wheelEvent(QWheelEvent* event) {
  const QPoint at = event->position().toPoint();
  CEditShowList* tree = Tree();
  CImageShowList* actions = Actions();
  // The event's position is compared with the lists' rects; a disabled list, as during recording,
  // does not scroll.
  const bool overTree = tree != nullptr && !tree->disabled && tree->rect.Contains(at.x(), at.y());
  const bool overActions = actions != nullptr && !actions->disabled && actions->rect.Contains(at.x(), at.y());
  if (!overTree && !overActions) {
    // Ignored, the wheel event goes on to the parent.
    event->ignore();
    return;
  }
  // Toward the user (a negative delta) scrolls down, one row per notch.
  wheelRemainder_ += event->angleDelta().y();
  // Integer division truncates toward zero and the remainder keeps its sign: a delta of -200 gives
  // -1 notch and keeps -80 for the next event.
  const int notches = wheelRemainder_ / kWheelNotch;
  wheelRemainder_ -= notches * kWheelNotch;
  if (notches != 0) {
    // A negative notch count raises the top row: -1 scrolls down by one row.
    if (overTree) ScrollTreeTo(tree->topRow - notches);
    else ScrollActionsTo(actions->topRow - notches);
  }
  event->accept();
}

// ---- recording ----

void CMacroManagerDlg::OnRecordButton() {
  auto* record = dynamic_cast<CCheckButton*>(GetControl(kRecordButton));
  if (record == nullptr) return;
  // The check button has already changed its state when it reports the click, so an unchecked
  // state means the user stopped recording.
  if (!record->GetCheck()) {
    StopRecording(false);
    return;
  }
  if (MacroKey* macro = CurrentMacro()) {
    StartRecording(*macro);
    return;
  }
  // With no macro selected, the check is taken back before the warning is shown.
  record->SetCheck(false);
  Invalidate();
  ShowAttention(kNoMacroToRecordEntry);
}

void CMacroManagerDlg::StartRecording(MacroKey& macro) {
  auto* pauses = dynamic_cast<CCheckButton*>(GetControl(kPauseCheck));
  // The pause check decides whether the recorder keeps the time between keys.
  recorder_.Start(macro, pauses != nullptr && pauses->GetCheck());
  hook_->Start();
  if (auto* actions = Actions()) {
    actions->selectedRow = -1;
    actions->topRow = 0;
  }
  // Only the record button and the insert combo stay usable while recording.
  SetControlsForRecording(true);
  UpdateScrollBars();
  RefreshNotes();
  Invalidate();
}

void CMacroManagerDlg::StopRecording(bool limitReached) {
  // The hook is stopped before the recorder, so no key event arrives for a recorder that has
  // already stopped.
  hook_->Stop();
  recorder_.Stop();
  if (auto* record = dynamic_cast<CCheckButton*>(GetControl(kRecordButton))) record->SetCheck(false);
  SetControlsForRecording(false);
  RefreshNotes();
  Invalidate();
  // A save that is not at closing: a damaged library file is never replaced from here.
  SaveLibrary(false);
  if (limitReached) ShowAttention(kRecordingLimitEntry);
}

void CMacroManagerDlg::SetControlsForRecording(bool recording) {
  for (CControlBase* control : AllControls()) {
    // The insert menu stays usable during a recording; RunInsertCommand pauses the hook while it
    // runs.
    if (control->id == kRecordButton || control->id == kInsertCombo) continue;
    control->disabled = recording;
  }
  // The count field is not one of the frame controls, so it is enabled and disabled separately.
  if (countField_ != nullptr) countField_->setEnabled(!recording);
}

void CMacroManagerDlg::OnKeyEvent(std::uint32_t wparam, std::uint32_t lparam) {
  MacroKey* macro = CurrentMacro();
  if (macro == nullptr || !recorder_.IsRecording()) return;
  // The recorder writes the event into the macro itself and reports what it did.
  switch (recorder_.Feed(*macro, KeyEventFromMessage(wparam, lparam))) {
    case RecordOutcome::kAppended:
      // The newest action is the last row; the list scrolls so that row is visible.
      ShowActionRow(static_cast<int>(macro->actionCount) - 1);
      RefreshNotes();
      Invalidate();
      break;
    case RecordOutcome::kLimitReached:
      // Reaching the limit ends the recording in the same way as the button does, and then warns.
      StopRecording(true);
      break;
    case RecordOutcome::kIgnored:
    case RecordOutcome::kNotRecording:
      break;
  }
}

// ---- menus and their deferred commands ----

void CMacroManagerDlg::OpenInsertMenu() {
  const CControlBase* combo = GetControl(kInsertCombo);
  if (combo == nullptr) return;
  auto* menu = new CComboActionInsertPopup(Ui(), [this](int entry) { return Text(entry); });
  const int left = combo->rect.left;
  const int top = combo->rect.bottom;
  // The menu opens under the combo, one scaled pixel wider than the popup's own width and 120
  // scaled pixels high; its result comes back as kInsertResultMessage.
  OpenPopup(kInsertPopupSlot, menu, {left, top, left + Ui().Scaled(CComboActionInsertPopup::kWidth + 1), top + Ui().Scaled(120)},
            kInsertResultMessage, kInsertCombo, kInsertMenuClosedMessage);
}

void CMacroManagerDlg::OpenTreeMenu(int x, int y, TreeHit hit) {
  auto* menu = new CMacroListPopup(Ui(), [this](int entry) { return Text(entry); }, hit);
  // The tree menu opens at the click point; its result comes back as kTreeMenuResultMessage.
  OpenPopup(kTreeMenuPopupSlot, menu, {x, y, x + Ui().Scaled(CMacroListPopup::kWidth + 1), y + Ui().Scaled(180)},
            kTreeMenuResultMessage, kTreeList, kTreeMenuClosedMessage);
}

void CMacroManagerDlg::RunPending() {
  if (pendingInsert_) {
    // Each flag is cleared before its command runs, so a second posted message while a command's
    // modal dialog is open does not run the command again.
    pendingInsert_ = false;
    RunInsertCommand(insertCommand_);
  }
  if (pendingListCommand_) {
    pendingListCommand_ = false;
    RunTreeCommand(listCommand_);
  }
}

void CMacroManagerDlg::RunTreeCommand(TreeCommand command) {
  // Tree commands are ignored while recording, so no tree edit happens during a recording.
  if (Recording()) return;  // the tree is locked while recording
  switch (command) {
    case TreeCommand::kNewMacro: NewMacro(); break;
    case TreeCommand::kNewFolder: NewFolder(); break;
    case TreeCommand::kExportMacro: ExportMacro(); break;
    case TreeCommand::kImportMacro: ImportMacro(); break;
    case TreeCommand::kRename: RenameItem(); break;
    case TreeCommand::kDelete: DeleteItem(); break;
    case TreeCommand::kImportAll: ImportAll(); break;
    case TreeCommand::kExportAll: ExportAll(); break;
  }
}

void CMacroManagerDlg::RunInsertCommand(InsertCommand command) {
  MacroKey* macro = CurrentMacro();
  if (macro == nullptr) {
    ShowAttention(kNoMacroToInsertEntry);
    return;
  }
  // The hook is paused for the command, so no key typed into its dialogs is recorded.
  const bool recording = Recording();
  if (recording) hook_->Stop();
  const int selected = SelectedAction();
  // New actions go after the selected row, or at the end when none is selected: selected row 2
  // gives position 3, and no selection in a 5-action macro gives 5.
  const std::size_t position = selected >= 0 ? static_cast<std::size_t>(selected) + 1 : macro->actionCount;
  switch (command) {
    case InsertCommand::kLeftClick:
    case InsertCommand::kRightClick:
    case InsertCommand::kMiddleClick: {
      // The command's value is added to the first click code, so the three click commands write
      // three consecutive codes.
      const auto code = static_cast<std::uint8_t>(kFirstClickCode + static_cast<int>(command));
      const ActionEditResult result = InsertStroke(*macro, position, code);
      if (result.outcome == ActionEditOutcome::kDone) {
        // On success, the list selects the row that InsertStroke reports.
        if (auto* actions = Actions()) actions->selectedRow = result.selected;
      } else {
        // A full action array says the same as a full count of events: nothing more fits.
        ShowAttention(kTooManyEventsEntry);
      }
      break;
    }
    case InsertCommand::kPause: InsertPause(*macro, position); break;
    case InsertCommand::kKeyStroke: InsertKeyStroke(*macro, position); break;
  }
  // The hook is restarted only if it was running before and the recording is still on.
  if (recording && Recording()) hook_->Start();
  treeModel_.Refresh();
  UpdateScrollBars();
  // Scrolls so the selected row, if any, is visible after the insert.
  ShowActionRow(SelectedAction());
  RefreshNotes();
  Invalidate();
}

void CMacroManagerDlg::InsertPause(MacroKey& macro, std::size_t position) {
  CImageShowList* actions = Actions();
  // A position past the end is moved to the end.
  position = std::min<std::size_t>(position, macro.actionCount);
  if (macro.actionCount > 0 && position > 0 && IsShownAsPause(macro.actions[position - 1])) {
    // Right after a pause: that pause is changed instead of a second one added.
    CActionTimeModifyDlg dialog(Ui(), [this](int entry) { return Text(entry); },
                                PauseMilliseconds(macro.actions[position - 1]), this);
    // Only OK writes the new time into the existing pause; cancelling leaves it as it was.
    if (dialog.DoModal() == kIdOk) SetAction(macro, position - 1, dialog.Action());
    return;
  }
  if (macro.actionCount == 0) position = 0;
  // A pause with the default time is inserted first, so it is visible while the time dialog is
  // open.
  if (!InsertAction(macro, position, MakePause(kDefaultPauseMs))) {
    ShowAttention(kTooManyEventsEntry);
    return;
  }
  CActionTimeModifyDlg dialog(Ui(), [this](int entry) { return Text(entry); }, kDefaultPauseMs, this);
  if (dialog.DoModal() == kIdOk) {
    SetAction(macro, position, dialog.Action());
    if (actions != nullptr) actions->selectedRow = static_cast<int>(position);
  } else {
    // Cancelling removes the inserted pause, leaving the macro as it was.
    RemoveAction(macro, position);
  }
}

void CMacroManagerDlg::InsertKeyStroke(MacroKey& macro, std::size_t position) {
  // A stroke needs three actions (press, pause, release) and two more events; if either does not
  // fit, nothing is inserted.
  if (macro.commandCount > kMaxMacroEvents - 2 || kMaxMacroActions - macro.actionCount < 3) {
    ShowAttention(kTooManyEventsEntry);
    return;
  }
  position = std::min<std::size_t>(position, macro.actionCount);
  InsertAction(macro, position, MakePress(kDefaultStrokeKey));
  InsertAction(macro, position + 1, MakePause(kStrokePauseMs));
  InsertAction(macro, position + 2, MakeRelease(kDefaultStrokeKey));
  // The placeholder stroke is repainted behind the modal key dialog.
  Invalidate();
  CActionKeyModifyDlg dialog(*setup_.context, [this](int entry) { return Text(entry); }, kDefaultStrokeKey, this);
  if (dialog.DoModal() == kIdOk) {
    // Only a confirmed stroke counts its press and release as events.
    macro.commandCount = static_cast<std::uint8_t>(macro.commandCount + 2);
    SetAction(macro, position, MakePress(dialog.PendingCode()));
    SetAction(macro, position + 2, MakeRelease(dialog.PendingCode()));
    // The release row, the last of the three, is selected.
    if (auto* actions = Actions()) actions->selectedRow = static_cast<int>(position + 2);
  } else {
    // Each removal at the same position pulls the next action into it, so three removals take out
    // the press, the pause and the release.
    for (int k = 0; k < 3; ++k) RemoveAction(macro, position);
  }
}

// ---- buttons ----

void CMacroManagerDlg::ChangeAction() {
  MacroKey* macro = CurrentMacro();
  const int selected = SelectedAction();
  // Nothing is edited while recording or without a selected action.
  if (macro == nullptr || selected < 0 || Recording()) return;
  const auto position = static_cast<std::size_t>(selected);
  const MacroAction action = macro->actions[position];
  if (IsShownAsPause(action)) {
    CActionTimeModifyDlg dialog(Ui(), [this](int entry) { return Text(entry); }, PauseMilliseconds(action), this);
    if (dialog.DoModal() == kIdOk) SetAction(*macro, position, dialog.Action());
  } else if (!IsMouseAction(action)) {
    CActionKeyModifyDlg dialog(*setup_.context, [this](int entry) { return Text(entry); }, ActionCode(action), this);
    // Only the lowest byte, the key code, is replaced; every higher bit of the action is kept.
    if (dialog.DoModal() == kIdOk) SetAction(*macro, position, (action & ~MacroAction{0xFF}) | dialog.PendingCode());
  }
  Invalidate();
}

void CMacroManagerDlg::DeleteAction() {
  MacroKey* macro = CurrentMacro();
  const int selected = SelectedAction();
  if (macro == nullptr || selected < 0) return;
  // Qualified, so the call reaches the library function rather than this member of the same name.
  const ActionEditResult result = pelrin::DeleteAction(*macro, static_cast<std::size_t>(selected));
  if (auto* actions = Actions()) {
    actions->selectedRow = macro->actionCount == 0 ? -1 : result.selected;
    // Scrolling to the current top row re-clamps it to the shorter list.
    ScrollActionsTo(actions->topRow);
  }
  RefreshNotes();
  Invalidate();
}

void CMacroManagerDlg::ReportEdit(int languageEntry) {
  // Entry 0 means the edit has nothing to report.
  if (languageEntry != 0) ShowAttention(languageEntry);
}

void CMacroManagerDlg::NewMacro() {
  CMacroKeyOrFolderNameDlg dialog(Ui(), [this](int entry) { return Text(entry); }, CMacroKeyOrFolderNameDlg::Kind::kMacro,
                                  this);
  if (dialog.DoModal() != kIdOk) return;
  const LibraryEditResult result = pelrin::NewMacro(*setup_.library, setup_.context->selection, dialog.Name());
  // On success the new item becomes the selection; the entry is reported whether or not the edit
  // succeeded.
  if (result.Succeeded()) AfterLibraryChange(result.selection);
  ReportEdit(result.LanguageEntry());
}

void CMacroManagerDlg::NewFolder() {
  CMacroKeyOrFolderNameDlg dialog(Ui(), [this](int entry) { return Text(entry); }, CMacroKeyOrFolderNameDlg::Kind::kFolder,
                                  this);
  if (dialog.DoModal() != kIdOk) return;
  const LibraryEditResult result = pelrin::NewFolder(*setup_.library, setup_.context->selection, dialog.Name());
  if (result.Succeeded()) AfterLibraryChange(result.selection);
  ReportEdit(result.LanguageEntry());
}

void CMacroManagerDlg::RenameItem() {
  const MacroItem& item = setup_.library->Item(setup_.context->selection);
  // An unused slot has nothing to rename.
  if (!item.IsUsed()) return;
  CMacroKeyRenameDlg dialog(Ui(), [this](int entry) { return Text(entry); }, item.name, this);
  if (dialog.DoModal() != kIdOk) return;
  const LibraryEditResult result = pelrin::RenameItem(*setup_.library, setup_.context->selection, dialog.Name());
  // A rename keeps the item where it is, so the current selection is passed on.
  if (result.Succeeded()) AfterLibraryChange(setup_.context->selection);
  ReportEdit(result.LanguageEntry());
}

void CMacroManagerDlg::DeleteItem() {
  if (!setup_.library->Item(setup_.context->selection).IsUsed()) {
    ShowAttention(kNothingToDeleteEntry);
    return;
  }
  CMacroQuestionDlg question(Ui(), [this](int entry) { return Text(entry); }, kDeleteQuestionEntry, this);
  if (question.DoModal() != kIdOk) return;
  static const ProfileRecord kNoProfile{};
  // An empty record is used when there is no current profile.
  const ProfileRecord& profile = setup_.currentProfile != nullptr ? *setup_.currentProfile : kNoProfile;
  const LibraryEditResult result = pelrin::DeleteItem(*setup_.library, setup_.context->selection, profile);
  // After a deletion nothing is selected.
  if (result.Succeeded()) AfterLibraryChange(kNoLocation);
  ReportEdit(result.LanguageEntry());
}

// ---- macro files ----

QString CMacroManagerDlg::ChooseFileWithDialog(const MacroFileRequest& request) {
  // Opens in the process's current directory, with the request's title and filter.
  QFileDialog dialog(this, request.title, QDir::currentPath(), request.filter);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving accepts any name; opening accepts only an existing file.
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(request.defaultSuffix);
  dialog.selectFile(request.initialName);
  // A cancelled dialog gives an empty string, which every caller treats as "do nothing".
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

std::filesystem::path CMacroManagerDlg::ToPath(const QString& path) const {
  // The name is converted through Qt's file-name encoding before it becomes a filesystem path.
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void CMacroManagerDlg::ExportMacro() {
  // Only a selected macro can be exported; the export runs at once, on this thread.
  if (!setup_.library->Item(setup_.context->selection).IsMacro()) return;
  const QString path = chooseFile({true, Text(253), QStringLiteral("mkf file(*.mkf)"), QStringLiteral("mkf"),
                                   QString::fromStdU16String(ExportMacroFileName(*setup_.library, setup_.context->selection))});
  if (path.isEmpty()) return;
  const LibraryEditResult result = pelrin::ExportMacro(*setup_.library, setup_.context->selection, ToPath(path));
  if (result.outcome == LibraryOutcome::kWriteFailed) ShowAttentionText(Note(OwnText::kManagerNotWritten, {path}));
}

void CMacroManagerDlg::ExportAll() {
  const QString path = chooseFile({true, Text(255), QStringLiteral("mbf file(*.mbf)"), QStringLiteral("mbf"),
                                   QString::fromStdU16String(ExportAllFileName(*setup_.library, setup_.context->selection))});
  if (path.isEmpty()) return;
  // Passed as a job that does not change the library, so its copy is never swapped back.
  RunFileJob(false,
             [selection = setup_.context->selection, file = ToPath(path)](MacroLibrary& library) {
               return pelrin::ExportAll(library, selection, file);
             },
             [this, path](const LibraryEditResult& result) {
               if (result.outcome == LibraryOutcome::kWriteFailed) ShowAttentionText(Note(OwnText::kManagerNotWritten, {path}));
             });
}

void CMacroManagerDlg::ImportMacro() {
  const QString path = chooseFile({false, Text(254), QStringLiteral("mkf file(*.mkf)"), QStringLiteral("mkf"),
                                   QStringLiteral(".mkf")});
  if (path.isEmpty()) return;
  // The destination is fixed when the command starts, not when the job runs.
  const MacroItemLocation destination = setup_.context->selection;
  RunFileJob(true,
             [destination, file = ToPath(path)](MacroLibrary& library) { return ImportMacroFile(library, destination, file); },
             [this, path](const LibraryEditResult& result) {
               if (result.Succeeded()) AfterLibraryChange(result.selection);
               ReportImport(result, path);
             });
}

void CMacroManagerDlg::ImportAll() {
  const QString path = chooseFile({false, Text(256), QStringLiteral("mbf file(*.mbf)"), QStringLiteral("mbf"),
                                   QStringLiteral(".mbf")});
  if (path.isEmpty()) return;
  const MacroItemLocation destination = setup_.context->selection;
  RunFileJob(true,
             [destination, file = ToPath(path)](MacroLibrary& library) { return ImportAllFile(library, destination, file); },
             [this, path, destination](const LibraryEditResult& result) {
               // When the result names no stage, the tree goes back to where the import was aimed.
               if (result.Succeeded()) AfterLibraryChange(result.selection.stage >= 0 ? result.selection : destination);
               ReportImport(result, path);
             });
}

void CMacroManagerDlg::ReportImport(const LibraryEditResult& result, const QString& path) {
  // Nothing to import gets its own note with the file's name; every other outcome goes through its
  // language entry.
  if (result.outcome == LibraryOutcome::kNothingToImport) {
    ShowAttentionText(Note(OwnText::kManagerNothingImported, {QFileInfo(path).fileName()}));
  } else {
    ReportEdit(result.LanguageEntry());
  }
}

void CMacroManagerDlg::RunFileJob(bool changes, std::function<LibraryEditResult(MacroLibrary&)> job,
                                  std::function<void(const LibraryEditResult&)> done) {
  // The worker path is used only when a runner exists and accepts the job; otherwise the job runs
  // here, directly on the library.
  if (setup_.runBusy) {
    MacroLibrary* library = setup_.library;
    QPointer<CMacroManagerDlg> self(this);
    // The copy is taken on the worker: nothing changes the library meanwhile, as the manager takes no input
    // and the window refuses every other job.
    const bool started = setup_.runBusy([library, self, changes, job, done]() -> std::function<void()> {
      // The job works on a copy, so the library the window shows does not change while it runs.
      auto copy = std::make_shared<MacroLibrary>();
      CopyLibrary(*library, *copy);
      auto result = std::make_shared<LibraryEditResult>(job(*copy));
      return [library, self, changes, copy, result, done] {
        // The copy is swapped in even when the window is gone by then, so a finished import is not
        // lost. A failed import or an export leaves the library as it was.
        if (changes && result->Succeeded()) library->Swap(*copy);
        if (self.isNull()) return;
        self->fileJob_ = false;
        // Turned back on before done runs, so the result's dialogs appear on an enabled window.
        self->setEnabled(true);
        done(*result);
      };
    });
    if (started) {
      // While set, key events are dropped and Close is refused, and the disabled window takes no
      // input.
      fileJob_ = true;
      setEnabled(false);
      return;
    }
  }
  // With no runner, or a runner that declines, the job runs on the library itself and done follows
  // at once.
  done(job(*setup_.library));
}

// ---- closing ----

void CMacroManagerDlg::SaveLibrary(bool closing) {
  // Without a library file there is nowhere to save.
  if (setup_.libraryFile.empty()) return;
  if (SameContents(*setup_.library, fileContents_)) return;  // the file holds this already
  if (libraryDamaged_) {
    // Written now, the file would lose every macro that could not be read: the user decides, once, at closing.
    if (!closing) return;
    // Refusing keeps the edits in memory only; the damaged file is left untouched.
    if (!AgreeToReplaceDamagedFile()) {
      editsKeptInMemory_ = true;
      return;
    }
  }
  if (setup_.saveLater) {
    // The main window writes the file from now on; the snapshot is updated so later calls see
    // nothing more to save.
    handedOver_ = true;
    setup_.saveLater(libraryDamaged_);
    libraryDamaged_ = false;  // asked once: the window's save keeps the damaged file and replaces it
    editsKeptInMemory_ = false;
    CopyLibrary(*setup_.library, fileContents_);
    return;
  }
  // Tried, never waited for on the event loop: nothing is written without the lock.
  const ConfigLock lock(setup_.libraryFile.parent_path(), std::chrono::milliseconds(0));
  // Without the lock nothing is written, and the reason is kept and shown.
  if (!lock) {
    editsKeptInMemory_ = true;
    saveFailure_ = lock.status().error;
    ShowAttentionText(QString::fromStdString(*saveFailure_));
    return;
  }
  std::optional<std::string> failure;
  if (libraryDamaged_) {
    // The damaged file is kept first; if that fails, the library is not written over it.
    if (const Status kept = KeepDamagedFile(setup_.libraryFile); !kept) failure = kept.Message("keep");
  }
  if (!failure) {
    if (const Status written = WriteLibraryFile(setup_.libraryFile, kNoLocation, *setup_.library); !written) {
      failure = written.Message();
    }
  }
  if (!failure) {
    // Only a complete save clears the failure, the damage flag and the kept-in-memory flag, and
    // takes a new snapshot.
    saveFailure_.reset();
    libraryDamaged_ = false;
    editsKeptInMemory_ = false;
    CopyLibrary(*setup_.library, fileContents_);
    return;
  }
  saveFailure_ = failure;
  ShowAttentionText(QString::fromStdString(*saveFailure_));
}

bool CMacroManagerDlg::AgreeToReplaceDamagedFile() {
  // The kept copy's name is the library file's name with ".bad" added.
  const QString kept = QString::fromStdString(setup_.libraryFile.filename().string() + ".bad");
  CMacroQuestionDlg question(Ui(), [this](int entry) { return Text(entry); },
                             Note(OwnText::kManagerSaveDamaged, {QString::number(CountMacros(fileContents_)), kept}),
                             this);
  return question.DoModal() == kIdOk;
}

void CMacroManagerDlg::Close() {
  // An import or export on the worker lands in the library first.
  if (closing_ || fileJob_) return;
  closing_ = true;
  if (Recording()) {
    hook_->Stop();
    recorder_.Stop();
  }
  hook_->Stop();
  ClosePopups();
  // The selection is cleared before the save, so the manager leaves no macro selected behind it.
  setup_.context->selection = kNoLocation;
  // The save at closing is the one that may ask about a damaged library file.
  SaveLibrary(true);
  ReleaseControlImages();
  EndDialog(kIdOk);
}

// A close request from outside takes the same path, with the same guards, as the close button.
void CMacroManagerDlg::OnCloseRequest() { Close(); }

// ---- the main window's button ----

void RunMacroManager(CPelrinDlg& window, AppContext& context, ProgramSession& program, SessionDriver& driver) {
  {
    // The setup's members are, in order: the library, the context, the current profile, the
    // library file's path, the language, the damage flag, the deferred save and the worker runner.
    CMacroManagerDlg manager({&program.library(), &context, &program.model().CurrentRecord(),
                              program.folders().config / kLibraryFileName, program.model().language,
                              program.libraryDamaged(),
                              [&window](bool replacesDamaged) { window.SaveLibraryLater(replacesDamaged); },
                              [&window](std::function<std::function<void()>()> job) { return window.RunBusyJob(std::move(job)); }},
                             &window);
    // The manager lives in its own block, so it is destroyed and its hook stopped before the
    // macros are synced.
    manager.DoModal();
  }
  // Only now are the buttons' copies taken from the library: a change reported by the mouse while the
  // manager was open re-primed the shadows from the copies the mouse still plays, so this pass finds the
  // edited macros different and sends them.
  device::LinkSession& session = program.session();
  // The copies are taken on the next numbering pass.
  session.sync().RefreshMacroCopiesOnNextNumbering();
  const ProfileRecord& profile = program.model().CurrentRecord();
  // Only a profile that has a key assigned to a macro needs the macros sent at once.
  const bool playsMacro = std::any_of(profile.keyAssignments.begin(), profile.keyAssignments.end(),
                                      [](const KeyAssignment& slot) { return slot.value[0] == kMacroCategory; });
  // Without such a key, nothing is sent from here; the copies are refreshed on the next numbering
  // pass.
  if (playsMacro) driver.SyncNow(kKeysChanged);
}

}  // namespace pelrin::app
