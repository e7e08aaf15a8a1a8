// The small dialogs of the macro manager.
#include "app/macro_manager/macro_dialogs.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include "app/macro_manager/key_hook_bridge.h"
#include "macros/key_event.h"
#include "macros/key_tables.h"
#include "ui/attention_dlg.h"
#include "ui/control_table.h"
#include "ui/styles.h"
#include "ui/ui_scale.h"
#include "ui/value_controls.h"

namespace pelrin::app {
namespace {

constexpr int kWidth = 319;
constexpr int kHeight = 102;
constexpr Rect kTitleRect{12, 6, 290, 26};
constexpr Rect kEditRect{20, 38, 299, 62};
constexpr Rect kQuestionRect{20, 34, 299, 68};
constexpr int kAttentionTitleEntry = 150;
constexpr int kOkEntry = 4;
constexpr int kCancelEntry = 5;
constexpr int kDigitsOnlyEntry = 175;
// Long enough for any name the tree can show; the field takes one line, so no line break reaches the file.
constexpr int kNameLimit = 60;
constexpr int kPauseDigits = 8;  // 15300000

const char* const kButton[] = {"skins/button2_nr.png", "skins/button2_ov.png"};

bool IsDigitOrEditingKey(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
      return true;
    default:
      break;
  }
  const QString text = key.text();
  if (text.isEmpty()) return true;  // modifiers and other keys that type nothing
  return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
}

// The digits of `text` as a number, limited to `limit` (so no length of digits overflows).
std::uint32_t DigitsValue(const QString& text, std::uint32_t limit) {
  std::uint64_t value = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
    if (value > limit) return limit;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

bool IsChoosableKey(std::uint8_t code) {
  if (code < 8 || (code >= 0xE0 && code <= 0xE7)) return false;
  return !KeyName(code).empty();
}

// ---- the common frame ----

CMacroSmallDlg::CMacroSmallDlg(UiContext& ui, LanguageText languageText, int titleEntry, bool withEdit, QWidget* parent)
    : COkCancelDlg(ui, parent), languageText_(std::move(languageText)), withEdit_(withEdit) {
  title_ = Text(titleEntry);
  SetDesignSize(kWidth, kHeight);
  MapOkCancel(kOkId, {kCancelId, kCloseId});
}

void CMacroSmallDlg::CreateControls(int, int, int, int) {
  if (created_) return;
  created_ = true;
  SetFrameBitmapFile(QStringLiteral("skins/Frame_warning.bmp"));
  const ControlRow rows[] = {
      {.id = kCloseId, .kind = ControlKind::kImageButton, .list = 1, .rect = {297, 8, 312, 23},
       .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
      {.id = kOkId, .kind = ControlKind::kImageButton, .list = 1, .rect = {150, 72 + textRoom_, 219, 92 + textRoom_},
       .images = {kButton[0], kButton[1]}, .lang = kOkEntry, .textFormat = kDtCenter},
      {.id = kCancelId, .kind = ControlKind::kImageButton, .list = 1, .rect = {230, 72 + textRoom_, 299, 92 + textRoom_},
       .images = {kButton[0], kButton[1]}, .lang = kCancelEntry, .textFormat = kDtCenter},
  };
  ControlContext context;
  context.languageText = languageText_;
  BuildControls(*this, rows, context);
  if (withEdit_) {
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edit%1").arg(kEditId));
    edit_->setGeometry(Ui().ScaledRect(kEditRect).ToQRect());
    edit_->setFont(Ui().MakePointFont());
    edit_->setMaxLength(kNameLimit);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFFFF; color: #000000; border: 1px solid #363C45; "
                                        "padding: 0 4px; }"));
    HandleKeysOf(edit_);
  }
  CreateContent();
  if (edit_ != nullptr) {
    edit_->show();
    edit_->setFocus();
    edit_->selectAll();
  }
}

void CMacroSmallDlg::End(int result) {
  ClosePopups();
  COkCancelDlg::End(result);
}

void CMacroSmallDlg::ShowAttention(int entry) {
  // Shown from the event loop: the key that caused it is still being delivered.
  QPointer<CMacroSmallDlg> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, entry] {
        if (self.isNull()) return;
        CAttentionDlg box(self->Ui(), self->Text(kAttentionTitleEntry), self->Text(entry), self);
        box.DoModal();
        if (!self.isNull() && self->edit_ != nullptr) self->edit_->setFocus();
      },
      Qt::QueuedConnection);
}

void CMacroSmallDlg::AddTextRoom(int rows) {
  textRoom_ += rows;
  SetDesignSize(kWidth, kHeight + textRoom_);
}

void CMacroSmallDlg::DrawDecorations(QPainter& painter) {
  painter.setFont(MakeFont(Ui().font.height, Ui().font.face, 600));
  painter.setPen(ToQColor(kAttentionStyle.titleText));
  DrawTextFlags(painter, Ui().ScaledRect(kTitleRect), title_, kDtSingleLine | kDtVCenter | kDtWordEllipsis);
}

// ---- names ----

CMacroKeyOrFolderNameDlg::CMacroKeyOrFolderNameDlg(UiContext& ui, LanguageText languageText, Kind kind, QWidget* parent)
    : CMacroSmallDlg(ui, std::move(languageText), kind == Kind::kMacro ? 239 : 243, true, parent) {}

void CMacroKeyOrFolderNameDlg::CreateContent() {}

void CMacroKeyOrFolderNameDlg::Accept() {
  name_ = Edit() != nullptr ? Edit()->text().toStdU16String() : std::u16string();
  End(kIdOk);
}

CMacroKeyRenameDlg::CMacroKeyRenameDlg(UiContext& ui, LanguageText languageText, std::u16string oldName,
                                       QWidget* parent)
    : CMacroSmallDlg(ui, std::move(languageText), 238, true, parent), oldName_(std::move(oldName)) {}

void CMacroKeyRenameDlg::CreateContent() { Edit()->setText(QString::fromStdU16String(oldName_)); }

void CMacroKeyRenameDlg::Accept() {
  name_ = Edit() != nullptr ? Edit()->text().toStdU16String() : std::u16string();
  End(name_ == oldName_ ? kIdCancel : kIdOk);
}

// ---- pause ----

CActionTimeModifyDlg::CActionTimeModifyDlg(UiContext& ui, LanguageText languageText, std::uint32_t milliseconds,
                                           QWidget* parent)
    : CMacroSmallDlg(ui, std::move(languageText), 220, true, parent), milliseconds_(milliseconds) {}

void CActionTimeModifyDlg::CreateContent() {
  Edit()->setMaxLength(kPauseDigits);
  Edit()->setAlignment(Qt::AlignCenter);
  Edit()->setText(QString::number(milliseconds_));
}

bool CActionTimeModifyDlg::HandleKey(QKeyEvent* event, QLineEdit* field) {
  if (CMacroSmallDlg::HandleKey(event, field)) return true;
  if (field == nullptr) return false;
  if (IsDigitOrEditingKey(*event) || event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Copy)) {
    return false;
  }
  ShowAttention(kDigitsOnlyEntry);
  return true;  // the field holds digits only
}

void CActionTimeModifyDlg::Accept() {
  milliseconds_ = DigitsValue(Edit() != nullptr ? Edit()->text() : QString(), kMaxEnteredPauseMs);
  End(kIdOk);
}

// ---- key ----

CActionKeyModifyDlg::CActionKeyModifyDlg(AppContext& context, LanguageText languageText, std::uint8_t pendingCode,
                                         QWidget* parent)
    : CMacroSmallDlg(context.ui, std::move(languageText), 221, false, parent), pendingCode_(pendingCode) {
  hook_ = new KeyHookBridge(*this, context.hookFactory);
  OnMessage(kKeyHookMessage, [this](WPARAM wparam, LPARAM lparam) -> LRESULT {
    const KeyHookEvent event =
        KeyEventFromMessage(static_cast<std::uint32_t>(wparam), static_cast<std::uint32_t>(lparam));
    if (hook_ == nullptr || !hook_->Running() || !IsChoosableKey(event.virtualKey)) return 0;
    pendingCode_ = event.virtualKey;
    ShowPendingName();
    return 0;
  });
}

CActionKeyModifyDlg::~CActionKeyModifyDlg() {
  if (hook_ != nullptr) hook_->Stop();
}

bool CActionKeyModifyDlg::OnInitDialog() {
  const bool result = CMacroSmallDlg::OnInitDialog();
  hook_->Start();
  return result;
}

void CActionKeyModifyDlg::CreateContent() {
  const ControlRow rows[] = {
      {.id = kKeyNameId, .kind = ControlKind::kStaticText, .list = 1, .rect = {20, 38, 299, 62}, .text = "",
       .textFormat = kDtCenter | kDtVCenter | kDtSingleLine, .textColor = Rgb(255, 255, 255)},
  };
  BuildControls(*this, rows, ControlContext{});
  ShowPendingName();
}

void CActionKeyModifyDlg::ShowPendingName() {
  if (auto* name = dynamic_cast<CStaticText*>(GetControl(kKeyNameId))) {
    name->SetDisplayText(QString::fromStdU16String(std::u16string(KeyName(pendingCode_))));
  }
  Invalidate();
}

// Every key is a candidate for the action, Enter and Escape included: the dialog ends only by its buttons.
bool CActionKeyModifyDlg::HandleKey(QKeyEvent*, QLineEdit*) { return true; }
void CActionKeyModifyDlg::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

// ---- question ----

CMacroQuestionDlg::CMacroQuestionDlg(UiContext& ui, LanguageText languageText, int questionEntry, QWidget* parent)
    : CMacroSmallDlg(ui, std::move(languageText), kAttentionTitleEntry, false, parent) {
  question_ = Text(questionEntry);
}

CMacroQuestionDlg::CMacroQuestionDlg(UiContext& ui, LanguageText languageText, QString question, QWidget* parent)
    : CMacroSmallDlg(ui, std::move(languageText), kAttentionTitleEntry, false, parent), question_(std::move(question)) {
  // The lines the text takes at the question's width, measured in design pixels with the dialog's font.
  const QFontMetrics metrics(MakeFont(Ui().font.height, Ui().font.face));
  const double scale = Ui().scale;  // never 0: SetScale keeps it positive
  const QRect needed = metrics.boundingRect(QRect(0, 0, Ui().Scaled(kQuestionRect.Width()), 100000),
                                            Qt::TextWordWrap | Qt::AlignHCenter, question_);
  const int designHeight = static_cast<int>(needed.height() / scale) + 1;
  if (designHeight > kQuestionRect.Height()) AddTextRoom(designHeight - kQuestionRect.Height());
}

void CMacroQuestionDlg::DrawDecorations(QPainter& painter) {
  CMacroSmallDlg::DrawDecorations(painter);
  painter.setFont(MakeFont(Ui().font.height, Ui().font.face));
  painter.setPen(ToQColor(kAttentionStyle.messageText));
  const Rect area{kQuestionRect.left, kQuestionRect.top, kQuestionRect.right, kQuestionRect.bottom + TextRoom()};
  DrawTextFlags(painter, Ui().ScaledRect(area), question_, kDtCenter | kDtVCenter | kDtWordBreak);
}

}  // namespace pelrin::app
