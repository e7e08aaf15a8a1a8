// pelrin_skin_generator: draws every image of the artwork table.
//
//   pelrin_skin_generator <artwork.table> <folder for skins/...> <folder for res/...> [<folder for icons/...>]
//
// Paths ending in .svg are written as scalable vector drawings, .runs as runs of stored pixels, everything else
// as bitmaps.
//
// Runs without a display (offscreen platform). Fails, naming the line, on any fault in the table.
#include "skins/generator/artwork_table.h"
#include "skins/generator/painters.h"
#include "skins/run_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw pelrin::skins::ArtworkError(std::string("cannot read ") + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct OutputRoots {
  QString skins;
  QString res;
  QString icons;
};

QString OutputPath(const std::string& tablePath, const OutputRoots& roots) {
  const QString path = QString::fromStdString(tablePath);
  if (path.startsWith(QStringLiteral("res/"))) return QDir(roots.res).filePath(path.mid(4));
  if (path.startsWith(QStringLiteral("icons/"))) {
    if (roots.icons.isEmpty()) throw pelrin::skins::ArtworkError(tablePath + ": no folder given for icons/");
    return QDir(roots.icons).filePath(path.mid(6));
  }
  return QDir(roots.skins).filePath(path);
}

bool WriteSvg(const pelrin::skins::ArtworkEntry& entry, const pelrin::skins::Theme& theme, const QString& out) {
  QSvgGenerator svg;
  svg.setFileName(out);
  svg.setSize(QSize(entry.width, entry.height));
  svg.setViewBox(QRect(0, 0, entry.width, entry.height));
  svg.setTitle(QStringLiteral("pelrin"));
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  pelrin::skins::PaintEntryOn(entry, theme, painter);
  return painter.end();
}

// An opaque image as a run file (skins/run_file.h), which the program draws without decoding it whole.
bool WriteRunFile(const QImage& painted, const QString& out) {
  const QImage image = painted.convertToFormat(QImage::Format_RGB32);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    pixels.insert(pixels.end(), row, row + image.width());
  }
  const std::vector<unsigned char> encoded = pelrin::skins::EncodeRunFile(
      pixels.data(), static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()));
  const QByteArray bytes(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()));
  QFile file(out);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// Qt's offscreen platform asks for a runtime folder it never uses; keep the build log to real news.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.startsWith(QStringLiteral("QStandardPaths:"))) return;
  std::cerr << (type == QtDebugMsg ? "" : "pelrin_skin_generator: ") << message.toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: pelrin_skin_generator <artwork.table> <skins root> <resource folder> [<icon folder>]\n";
    return 2;
  }
  // The build machine may have no display; images need none.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(QuietMessages);
  QGuiApplication app(argc, argv);

  try {
    const pelrin::skins::ArtworkTable table = pelrin::skins::ParseArtworkTable(ReadWholeFile(argv[1]));
    // Baked-in texts use DejaVu Sans; drawing them with some other face would go unnoticed.
    QFont probe(QStringLiteral("DejaVu Sans"));
    if (!QFontInfo(probe).family().startsWith(QStringLiteral("DejaVu Sans"))) {
      std::cerr << "pelrin_skin_generator: the font DejaVu Sans is missing (Debian package fonts-dejavu-core)\n";
      return 1;
    }
    const OutputRoots roots{QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            argc == 5 ? QString::fromLocal8Bit(argv[4]) : QString()};
    for (const auto& entry : table.entries) {
      const QString out = OutputPath(entry.path, roots);
      if (!QDir().mkpath(QFileInfo(out).absolutePath())) {
        std::cerr << "pelrin_skin_generator: cannot create the folder of " << out.toStdString() << "\n";
        return 1;
      }
      bool written = false;
      if (out.endsWith(QStringLiteral(".svg"))) {
        written = WriteSvg(entry, table.theme, out);
      } else if (out.endsWith(QStringLiteral(".runs"))) {
        written = WriteRunFile(pelrin::skins::PaintEntry(entry, table.theme), out);
      } else {
        // Stored without compression: the window decodes dozens of these at start-up, and inflating
        // them cost more than reading the larger files.
        constexpr int kUncompressed = 100;
        written = pelrin::skins::PaintEntry(entry, table.theme).save(out, nullptr, kUncompressed);
      }
      if (!written) {
        std::cerr << "pelrin_skin_generator: cannot write " << out.toStdString() << "\n";
        return 1;
      }
    }
    std::cout << "pelrin_skin_generator: " << table.entries.size() << " images\n";
  } catch (const std::exception& error) {
    std::cerr << "pelrin_skin_generator: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
