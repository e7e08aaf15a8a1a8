// The add and rename dialogs of a profile.
#include "app/profiles/profile_dialogs.h"

#include <QLineEdit>

#include "app/profiles/profile_logic.h"
#include "ui/control_table.h"
#include "ui/ui_scale.h"

namespace pelrin::app {
namespace {

constexpr int kWidth = 429;
constexpr int kHeight = 140;
constexpr Rect kCaptionRect{12, 6, 380, 26};
constexpr Rect kEditRect{40, 60, 389, 84};
constexpr ColorRef kCaptionColour = Rgb(255, 255, 255);
// Long enough for any name the list can show; the box takes one line, so no line break reaches the file.
constexpr int kNameLimit = 60;


}  // namespace

CProfileNameDlg::CProfileNameDlg(UiContext& ui, QString caption, QString name, QString okText,
                                 std::function<void()> emptyNameNotice, QWidget* parent)
    : COkCancelDlg(ui, parent),
      caption_(std::move(caption)),
      initialName_(std::move(name)),
      okText_(std::move(okText)),
      emptyNameNotice_(std::move(emptyNameNotice)) {
  // The design size is in unscaled units; the OK and close button ids are handed to MapOkCancel
  // for the base class's OK and cancel handling.
  SetDesignSize(kWidth, kHeight);
  MapOkCancel(kOkId, {kCloseId});
}

void CProfileNameDlg::CreateControls(int, int, int, int) {
  // Guarded so that a second call does not build a second set of controls and a second edit box.
  if (created_) return;
  created_ = true;
  SetFrameBitmapFile(QStringLiteral("skins/Frame_common.bmp"));
  // Kept in a local so the row's text pointer stays valid while BuildControls runs.
  const std::string ok = okText_.toStdString();
  const ControlRow rows[] = {
      {.id = kCloseId, .kind = ControlKind::kImageButton, .list = 1, .rect = {405, 4, 420, 19},
       .images = {"skins/exit_nr.png", "skins/exit_ov.png"}},
      {.id = kOkId, .kind = ControlKind::kImageButton, .list = 1, .rect = {350, 110, 419, 130},
       .images = {"skins/button2_nr.png", "skins/button2_ov.png"}, .text = ok.c_str(), .textFormat = kDtCenter},
  };
  BuildControls(*this, rows, ControlContext{});
  edit_ = new QLineEdit(this);
  edit_->setGeometry(Ui().ScaledRect(kEditRect).ToQRect());
  edit_->setFont(Ui().MakePointFont());
  // The limit counts UTF-16 units, like the rest of the name handling.
  edit_->setMaxLength(kNameLimit);
  edit_->setStyleSheet(QStringLiteral("QLineEdit { background: #0A0B0D; color: #FFFFFF; border: 1px solid #363C45; "
                                      "padding: 0 4px; }"));
  edit_->setText(initialName_);
  HandleKeysOf(edit_);
  edit_->show();
  edit_->setFocus();
  // With focus and the whole text selected, typing replaces the initial name, as when renaming.
  edit_->selectAll();
}

void CProfileNameDlg::Accept() {
  // Before CreateControls has made the box, the name counts as empty and is refused.
  const std::optional<std::u16string> name =
      AcceptedProfileName(edit_ != nullptr ? edit_->text().toStdU16String() : std::u16string());
  if (!name) {
    if (emptyNameNotice_) emptyNameNotice_();
    if (edit_ != nullptr) edit_->setFocus();
    return;
  }
  // Stored before End, so Name() holds the trimmed name once DoModal returns kIdOk.
  name_ = *name;
  End(kIdOk);
}

void CProfileNameDlg::DrawDecorations(QPainter& painter) {
  painter.setFont(captionFont);
  painter.setPen(ToQColor(kCaptionColour));
  // The caption is kept to one line, vertically centred, and cut with an ellipsis at a word when
  // it does not fit its rect.
  DrawTextFlags(painter, Ui().ScaledRect(kCaptionRect), caption_, kDtSingleLine | kDtVCenter | kDtWordEllipsis);
}

}  // namespace pelrin::app
