// The part the small dialogs share: OK, cancel and close buttons mapped by identifier, and the keys of the
// dialog and of its edit fields handled in one place.
#pragma once

#include <initializer_list>
#include <vector>

#include "ui/dlg_base.h"

class QLineEdit;

namespace pelrin::app {

class COkCancelDlg : public CDlgBase {
 public:
  using CDlgBase::CDlgBase;

  // What OK and (by default) Enter do; a dialog that checks its input first may refuse and stay open.
  virtual void Accept() { End(kIdOk); }
  // Ends the dialog with kIdOk or kIdCancel and lets go of the control images.
  virtual void End(int result);

 protected:
  // A click on `okId` runs Accept; a click on any of `cancelIds` ends the dialog with cancel.
  void MapOkCancel(unsigned okId, std::initializer_list<unsigned> cancelIds);
  // Key presses in `field` go through HandleKey before the field sees them.
  void HandleKeysOf(QLineEdit* field);
  // A key pressed in `field`, or in the dialog itself when `field` is null; true swallows it. By default
  // Enter runs Accept and Escape is swallowed: the dialog closes only through its buttons.
  virtual bool HandleKey(QKeyEvent* event, QLineEdit* field);

  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QLineEdit*> fields_;  // children of the dialog
};

}  // namespace pelrin::app
