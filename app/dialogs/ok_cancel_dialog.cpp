// The OK, cancel and key handling of the small dialogs.
#include "app/dialogs/ok_cancel_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace pelrin::app {

void COkCancelDlg::End(int result) {
  ReleaseControlImages();
  EndDialog(result);
}

void COkCancelDlg::MapOkCancel(unsigned okId, std::initializer_list<unsigned> cancelIds) {
  OnMessage(okId, [this](WPARAM, LPARAM code) -> LRESULT {
    if (code == kNotifyClicked) Accept();
    return 0;
  });
  for (const unsigned id : cancelIds) {
    OnMessage(id, [this](WPARAM, LPARAM code) -> LRESULT {
      if (code == kNotifyClicked) End(kIdCancel);
      return 0;
    });
  }
}

void COkCancelDlg::HandleKeysOf(QLineEdit* field) {
  fields_.push_back(field);
  field->installEventFilter(this);
}

bool COkCancelDlg::HandleKey(QKeyEvent* event, QLineEdit*) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Accept();
      return true;
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

void COkCancelDlg::keyPressEvent(QKeyEvent* event) {
  if (HandleKey(event, nullptr)) {
    event->accept();
    return;
  }
  CDlgBase::keyPressEvent(event);
}

bool COkCancelDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto field = std::find(fields_.begin(), fields_.end(), watched);
    if (field != fields_.end() && HandleKey(static_cast<QKeyEvent*>(event), *field)) return true;
  }
  return CDlgBase::eventFilter(watched, event);
}

}  // namespace pelrin::app
