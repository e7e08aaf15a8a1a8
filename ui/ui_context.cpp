// The per-program values of the toolkit.
#include "ui/ui_context.h"

#include <QCoreApplication>

#include "ui/skin.h"

namespace pelrin {

UiFontSpec ChooseUiFont(const std::u16string& languageName, float scale) {
  if (languageName == u"中文") return {QStringView(u"宋体").toString(), Scaled(12.0, scale), 134};
  return {QStringLiteral("Tahoma"), Scaled(16.0, scale), 1};
}

void UiContext::SetAppFolder(const QString& folder) {
  // An empty folder stays empty so AppFolder() falls back to the executable's folder; "skins"
  // becomes "skins/", while "skins/" is kept as is.
  appFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString UiContext::AppFolder() const {
  if (!appFolder.isEmpty()) return appFolder;
  return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString UiContext::SkinPath(const QString& relativeName) const {
  QString name = relativeName;
  // Names such as "skins\a.bmp" become "skins/a.bmp" before the folder is prefixed.
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return AppFolder() + name;
}

// The negative height makes MakeFont take it as the em size: at 96 dpi, -(960 / 72) truncates to
// -13, a 13-pixel em.
QFont UiContext::MakeCaptionFont(int logicalDpiY) const { return MakeFont(-(10 * logicalDpiY / 72), font.face, 600); }

QFont UiContext::MakePointFont() const {
  // Truncated to whole tenths: scale 1.5 at ratio 1 gives 150, so 15.0 points.
  const int tenths = static_cast<int>(scale * 100.0F / dpiRatio);
  QFont pointFont(QStringLiteral("Tahoma"));
  pointFont.setPointSizeF(tenths / 10.0);
  return pointFont;
}

}  // namespace pelrin
