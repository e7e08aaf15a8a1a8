// A dialog holding one of every toolkit control, and a list popup, for looking at and clicking the skin.
#pragma once

#include <QImage>
#include <vector>

#include "ui/dlg_base.h"
#include "ui/list_controls.h"
#include "ui/selections.h"

namespace pelrin {

class CListPopup;

class CGalleryDlg : public CDlgBase {
 public:
  static constexpr int kDesignWidth = 660;
  static constexpr int kDesignHeight = 440;
  static constexpr unsigned kComboResultMessage = 1030;
  static constexpr unsigned kAttentionButtonId = 2047;
  static constexpr unsigned kCloseButtonId = 2001;
  static constexpr unsigned kComboId = 2013;
  static constexpr unsigned kFirstTabId = 2049;
  static constexpr unsigned kTreeListId = 2015;
  static constexpr unsigned kActionListId = 2020;
  static constexpr std::uint32_t kInitialRadios = 0x18;  // 1000 Hz and "down"
  static constexpr unsigned kMenuClosedMessage = 1032;  // the menu lost activation
  static constexpr int kMenuKind = 1;

  // `ui` (the gallery program's or a test's) outlives the dialog.
  explicit CGalleryDlg(UiContext& ui, QWidget* parent = nullptr);
  ~CGalleryDlg() override;

  // Initialises the dialog without showing it, for rendering.
  void Prepare();
  // The dialog with the combo's menu drawn open beside it.
  QImage RenderShowcase();
  // Opens the combo's menu as a real popup.
  void OpenMenu();

 protected:
  void CreateControls(int left, int top, int right, int bottom) override;
  void DrawDecorations(QPainter& painter) override;

 private:
  class TreeModel;
  class ActionModel;
  CListPopup* NewMenu() const;
  std::unique_ptr<TreeModel> tree_;
  std::unique_ptr<ActionModel> actions_;

 public:
  // What the radio buttons and the tabs draw.
  RadioSelection radios;
  TabSelection tabs;

 private:
  bool created_ = false;
};

}  // namespace pelrin
