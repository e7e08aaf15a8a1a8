// UiContext: what every toolkit window of one program draws with and loads from: the scale of design
// coordinates, the screen's DPI ratio, the control font, the folder skin files are found in, the list of
// skin files that failed to load, and who hears of its open dialogs. The program's main (or the gallery's,
// or a test) owns it; windows take it by reference at construction, a dialog opened from another window
// gets its parent's, and a control reaches it through its host. Nothing here is process-wide: two contexts
// can live side by side.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "ui/ui_scale.h"
#include "ui/window_types.h"

namespace pelrin {

class CDlgBase;

// Told of the context's dialogs that join the open-dialog bookkeeping (CDlgBase::joinsDialogTable): once a
// dialog has initialised, and when it is destroyed. The program keeps its table of open dialogs with them.
struct DialogHooks {
  std::function<void(CDlgBase*)> opened;
  std::function<void(CDlgBase*)> closed;
};

// The default control font.
struct UiFontSpec {
  QString face;
  int height = 0;
  int charset = 0;
};

// The font for a language whose entry 0 is `languageName`, at `scale`.
UiFontSpec ChooseUiFont(const std::u16string& languageName, float scale);

struct UiContext {
  // Factor applied to design coordinates, sizes and font heights.
  float scale = 1.0F;
  // Horizontal logical pixels per inch of the screen over 96.
  float dpiRatio = 1.0F;
  // The control font; the program chooses it (ChooseUiFont) once its language is loaded.
  UiFontSpec font{QStringView(u"宋体").toString(), 12, 134};
  // Folder that skin paths are relative to, with a trailing slash; empty: the executable's folder.
  QString appFolder;
  // Skin files and embedded images that failed to load, in order.
  QStringList missingSkinFiles;
  // The open dialogs of this context, for whoever keeps track of them; none by default.
  DialogHooks dialogs;

  // A scale of 0 or less counts as 1; so does a DPI ratio.
  void SetScale(float value) { scale = value > 0.0F ? value : 1.0F; }
  void SetDpiRatio(float value) { dpiRatio = value > 0.0F ? value : 1.0F; }
  // Stores `folder` with a trailing slash (an empty folder stands for the executable's).
  void SetAppFolder(const QString& folder);
  // The folder skin paths are relative to, with a trailing slash.
  QString AppFolder() const;
  // AppFolder() + a relative skin name; backslashes in the name are taken as separators.
  QString SkinPath(const QString& relativeName) const;

  // A design value in device pixels: v times the scale, truncated toward zero.
  int Scaled(double v) const { return pelrin::Scaled(v, scale); }
  // A design rectangle in device pixels: every edge times the scale, truncated.
  Rect ScaledRect(const Rect& design) const {
    return {Scaled(design.left), Scaled(design.top), Scaled(design.right), Scaled(design.bottom)};
  }

  // The caption font of a dialog: the font's face, 10 points at the given vertical dots per inch, weight 600.
  QFont MakeCaptionFont(int logicalDpiY) const;
  // The font of embedded edit boxes: 0.1 points times scale * 100 / dpiRatio, "Tahoma".
  QFont MakePointFont() const;
};

}  // namespace pelrin
