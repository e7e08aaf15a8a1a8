// pelrin-gallery: one of every skinned control, to look at, click and screenshot.
#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include "settings/app_folder.h"
#include "ui/gallery/gallery_dialog.h"
#include "ui/skin.h"
#include "ui/ui_scale.h"
#ifdef PELRIN_HAVE_FONT_SETUP
#include "skins/font_setup.h"
#endif

// Parses the gallery's command line, builds a UiContext from it, and then either renders the
// showcase into a PNG file or runs the dialog modally. The order matters: the bundled font
// configuration and the high-DPI variable are set before QApplication exists, and the context gets
// its scale before the font is chosen at that scale. The program exits with 2 for a bad --scale,
// with 1 when no skin folder is known or the PNG cannot be written, and otherwise with 0.
int main(int argc, char** argv) {
  // skins/ and fonts.conf: beside the program in the build tree, under share/pelrin when installed.
  const std::optional<std::filesystem::path> appFolder = pelrin::FindAppFolder();
#ifdef PELRIN_HAVE_FONT_SETUP
  if (appFolder) pelrin::skins::UseBundledFontConfig(*appFolder);
#endif
  // The toolkit scales by UiScale itself; Qt must not scale again.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // The scaling variable is set above this line because Qt reads it while QApplication starts up.
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Shows every control of the pelrin skinned toolkit."));
  parser.addHelpOption();
  QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("UI scale: 1.0, 1.5 or 2.0."),
                           QStringLiteral("factor"), QStringLiteral("1.0"));
  QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Render to a PNG file and exit."),
                                QStringLiteral("file"));
  QCommandLineOption skins(QStringLiteral("skins"),
                           QStringLiteral("Folder holding skins/ (default: beside the program, or share/pelrin "
                                          "when installed)."),
                           QStringLiteral("folder"));
  parser.addOptions({scale, screenshot, skins});
  // QCommandLineParser::process ends the program itself on --help or on an unknown option.
  parser.process(app);

  bool ok = false;
  const float factor = parser.value(scale).toFloat(&ok);
  // Rejects text that is not a number, zero, negatives and anything above 4: for example, "--scale
  // abc" leaves ok false and exits with 2.
  if (!ok || factor <= 0.0F || factor > 4.0F) {
    QTextStream(stderr) << "pelrin-gallery: --scale wants a number between 0 and 4\n";
    return 2;
  }
  // The gallery's own context: its scale, the English font and the skin folder.
  pelrin::UiContext ui;
  ui.SetScale(factor);
  ui.font = pelrin::ChooseUiFont(u"English", ui.scale);
  // An explicit --skins folder takes precedence over the folder found beside the program; with
  // neither, the program cannot load a skin and stops.
  if (parser.isSet(skins)) {
    ui.SetAppFolder(parser.value(skins));
  } else if (appFolder) {
    ui.SetAppFolder(QString::fromStdString(appFolder->string()));
  } else {
    QTextStream(stderr) << QString::fromStdString(pelrin::MissingAppFolderMessage("pelrin-gallery")) << '\n';
    return 1;
  }

  pelrin::CGalleryDlg gallery(ui);
  // The dialog is rendered without being shown; missing skin files are only reported, and the PNG
  // is still written.
  if (parser.isSet(screenshot)) {
    const QImage image = gallery.RenderShowcase();
    for (const QString& missing : ui.missingSkinFiles) {
      QTextStream(stderr) << "pelrin-gallery: missing skin " << missing << '\n';
    }
    if (!image.save(parser.value(screenshot), "PNG")) {
      QTextStream(stderr) << "pelrin-gallery: cannot write " << parser.value(screenshot) << '\n';
      return 1;
    }
    return 0;
  }
  gallery.DoModal();
  return 0;
}
