// Skin images, drawing helpers and the shared fonts.
#include "ui/skin.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <QtEndian>
#include <array>
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <tuple>

#include "ui/ui_scale.h"

namespace pelrin {
namespace {

// The caches below hold immutable data keyed by path or id (decoded pixels, sizes, embedded images,
// fonts), so they are shared by the whole process; what differs between two programs or two tests (the
// folder, the scale, the font, the missing list) lives in each UiContext.

// A window loads the same few skin files for dozens of controls: each file's size is read once and
// its pixels are decoded once and shared (QImage copies share their data until one is changed).
// Never destroyed: images must not outlive the application object at exit.
std::map<QString, QImage>& DecodedFiles() {
  static auto& decoded = *new std::map<QString, QImage>;
  return decoded;
}
std::map<QString, QSize>& FileSizes() {
  static auto& sizes = *new std::map<QString, QSize>;
  return sizes;
}

// Qt lets every image plugin it finds look at a file before its own readers get a turn, which loads them
// all (an SVG library among them) at the first image. Skin files are named for their format: a reader
// for that format alone is tried first, and only a file it cannot read gets Qt's whole search.
void ReadByName(QImageReader& reader, const QString& path) {
  reader.setFileName(path);
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return;
  reader.setFormat(path.mid(dot + 1).toLower().toLatin1());
  reader.setAutoDetectImageFormat(false);
}

std::uint32_t Crc32(const unsigned char* data, std::size_t size) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The size in the header of a PNG or BMP file named for its format, read straight from the file: a
// window reads the sizes of a hundred skin files as it builds its controls, and an image reader costs
// many times more per file. Only headers that Qt's readers would take as they stand are answered here;
// anything else (a misnamed file, a palette, an unusual header) gets none and goes to Qt's reader.
std::optional<QSize> HeaderSize(const QString& path) {
  const bool png = path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
  const bool bmp = path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
  if (!png && !bmp) return std::nullopt;
  std::array<unsigned char, 34> h{};
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  ssize_t got = 0;
  while (got < static_cast<ssize_t>(h.size())) {
    const ssize_t n = ::read(fd, h.data() + got, h.size() - static_cast<std::size_t>(got));
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  if (png) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got < 33 || std::memcmp(h.data(), kSignature, 8) != 0 || qFromBigEndian<quint32>(&h[8]) != 13 ||
        std::memcmp(&h[12], "IHDR", 4) != 0 || Crc32(&h[12], 17) != qFromBigEndian<quint32>(&h[29])) {
      return std::nullopt;
    }
    const std::uint32_t width = qFromBigEndian<quint32>(&h[16]), height = qFromBigEndian<quint32>(&h[20]);
    const int depth = h[24], colour = h[25];
    const bool depthFits = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                           ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
    // Qt's reader refuses images beyond its own limits: those go to it to be refused.
    if (!depthFits || h[26] != 0 || h[27] != 0 || h[28] > 1 || width == 0 || height == 0 || width > 16384 ||
        height > 16384) {
      return std::nullopt;
    }
    return QSize(static_cast<int>(width), static_cast<int>(height));
  }
  if (got < 34 || h[0] != 'B' || h[1] != 'M') return std::nullopt;
  const std::uint32_t info = skins::ReadLittleEndian32(&h[14]);
  const auto width = static_cast<std::int32_t>(skins::ReadLittleEndian32(&h[18]));
  const auto height = static_cast<std::int32_t>(skins::ReadLittleEndian32(&h[22]));
  const std::uint32_t planes = skins::ReadLittleEndian16(&h[26]), bits = skins::ReadLittleEndian16(&h[28]);
  const std::uint32_t compression = skins::ReadLittleEndian32(&h[30]);  // 0 plain, 3 with channel masks
  if ((info != 40 && info != 108 && info != 124) || planes != 1 || (bits != 24 && bits != 32) ||
      (compression != 0 && !(compression == 3 && bits == 32)) || width <= 0 ||
      width > 16384 || height == 0 || height < -16384 || height > 16384) {
    return std::nullopt;
  }
  return QSize(width, height < 0 ? -height : height);
}

QImage ReadImage(const QString& path) {
  QImageReader reader;
  ReadByName(reader, path);
  QImage image = reader.read();
  return image.isNull() ? QImage(path) : image;
}

QImage ForDrawing(QImage image) {
  if (image.isNull()) return {};
  // Opaque pixels are drawn as they are; everything else is blended from premultiplied pixels. A
  // decoded 32-bit image is converted in its own buffer, not copied into a second one.
  if (image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  return image;
}

// Files handed to a SkinDecoder: those still being decoded, and those it has finished, which the GUI
// thread moves into DecodedFiles when it first draws them.
struct DecodingAhead {
  std::mutex mutex;
  std::condition_variable finished;
  std::set<QString> pending;
  std::map<QString, QImage> done;
};
DecodingAhead& Ahead() {
  static auto& ahead = *new DecodingAhead;
  return ahead;
}

// The decoded pixels of `path`: decoded ahead, or decoded now.
QImage TakeDecoded(const QString& path) {
  DecodingAhead& ahead = Ahead();
  {
    std::unique_lock lock(ahead.mutex);
    ahead.finished.wait(lock, [&] { return ahead.pending.count(path) == 0; });
    if (auto found = ahead.done.find(path); found != ahead.done.end()) {
      QImage image = std::move(found->second);
      ahead.done.erase(found);
      return image;
    }
  }
  return ForDrawing(ReadImage(path));
}

}  // namespace

bool SkinImage::LoadFile(const QString& path) {
  Reset();
  if (auto found = DecodedFiles().find(path); found != DecodedFiles().end()) {
    image_ = found->second;
    size_ = image_.size();
    return true;
  }
  auto known = FileSizes().find(path);
  if (known == FileSizes().end()) {
    if (const std::optional<QSize> header = HeaderSize(path)) known = FileSizes().emplace(path, *header).first;
  }
  if (known == FileSizes().end()) {
    QImageReader named;
    ReadByName(named, path);
    QImageReader guessed;
    QImageReader& reader = named.canRead() ? named : guessed;
    if (&reader == &guessed) guessed.setFileName(path);  // misnamed: let Qt find the format
    QSize size = reader.canRead() ? reader.size() : QSize();
    if (!size.isValid() && reader.canRead()) {
      // A format that cannot tell its size without decoding: decode now.
      const QImage decoded = ForDrawing(reader.read());
      if (decoded.isNull()) return false;
      DecodedFiles().emplace(path, decoded);
      image_ = decoded;
      size_ = decoded.size();
      return true;
    }
    if (size.isEmpty()) return false;
    known = FileSizes().emplace(path, size).first;
  }
  size_ = known->second;
  pendingPath_ = path;
  return true;
}

const QImage& SkinImage::Image() const {
  if (runs_ && image_.isNull()) {
    QImage decoded(runs_->Width(), runs_->Height(), QImage::Format_RGB32);
    runs_->DecodeAll(reinterpret_cast<std::uint32_t*>(decoded.bits()),
                     static_cast<std::size_t>(decoded.bytesPerLine()) / sizeof(std::uint32_t));
    image_ = decoded;
  }
  if (!pendingPath_.isEmpty()) {
    auto found = DecodedFiles().find(pendingPath_);
    if (found == DecodedFiles().end()) {
      // A file that is damaged past its header draws nothing.
      found = DecodedFiles().emplace(pendingPath_, TakeDecoded(pendingPath_)).first;
    }
    image_ = found->second.size() == size_ ? found->second : QImage();
    pendingPath_.clear();
  }
  return image_;
}

void SkinImage::SetImage(QImage image) {
  image_ = ForDrawing(std::move(image));
  runBytes_.clear();
  runs_.reset();
  pendingPath_.clear();
  size_ = image_.size();
}

bool SkinImage::SetRuns(QByteArray bytes) {
  Reset();
  runs_ = skins::RunFileView::Read(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()));
  if (!runs_) return false;
  runBytes_ = std::move(bytes);  // the view points into these bytes, which a move keeps in place
  size_ = QSize(runs_->Width(), runs_->Height());
  return true;
}

void SkinImage::Reset() { SetImage(QImage()); }

SkinDecoder::~SkinDecoder() {
  if (worker_.joinable()) worker_.join();
}

void SkinDecoder::Start(const std::vector<const SkinImage*>& images) {
  if (worker_.joinable()) worker_.join();
  std::vector<QString> files;
  DecodingAhead& ahead = Ahead();
  {
    std::lock_guard lock(ahead.mutex);
    for (const SkinImage* image : images) {
      if (image == nullptr) continue;
      const QString& file = image->PendingFile();
      if (file.isEmpty() || DecodedFiles().count(file) != 0 || ahead.done.count(file) != 0) continue;
      if (ahead.pending.insert(file).second) files.push_back(file);
    }
  }
  if (files.empty()) return;
  worker_ = std::thread([files = std::move(files)] {
    DecodingAhead& shared = Ahead();
    for (const QString& file : files) {
      QImage decoded = ForDrawing(ReadImage(file));
      std::lock_guard lock(shared.mutex);
      shared.done.emplace(file, std::move(decoded));
      shared.pending.erase(file);
      shared.finished.notify_all();
    }
  });
}

bool LoadSkinImage(UiContext& ui, SkinImage& slot, const QString& relativeName, int& width, int& height) {
  if (!slot.LoadFile(ui.SkinPath(relativeName))) {
    ui.missingSkinFiles.append(relativeName);
    return false;
  }
  width = slot.Width();
  height = slot.Height();
  return true;
}

namespace {

// An embedded run file (skins/run_file.h). Stored uncompressed, its runs lie in the executable's read-only
// pages and are read in place; a compressed one is inflated into memory first.
QByteArray RunResourceBytes(int id) {
  const QResource resource(QStringLiteral(":/pelrin/res/%1.runs").arg(id));
  if (!resource.isValid()) return {};
  return resource.compressionAlgorithm() == QResource::NoCompression
             ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                       static_cast<qsizetype>(resource.size()))
             : resource.uncompressedData();
}

QImage LoadEmbeddedImageOnce(UiContext& ui, int id) {
  if (QByteArray runs = RunResourceBytes(id); !runs.isEmpty()) {
    SkinImage decoded;
    if (decoded.SetRuns(std::move(runs))) return decoded.Image();  // shares the pixels it decoded
  }
  for (const char* suffix : {".png", ".bmp"}) {
    const QString path = QStringLiteral(":/pelrin/res/%1%2").arg(id).arg(QLatin1String(suffix));
    if (QFile::exists(path)) {
      QImage image = ReadImage(path);
      if (!image.isNull()) return image;
    }
  }
  ui.missingSkinFiles.append(QStringLiteral(":/pelrin/res/%1").arg(id));
  return {};
}

}  // namespace

QImage LoadEmbeddedImage(UiContext& ui, int id) {
  // Every window asks for the program icon: small images are decoded once and kept; large ones (a
  // dialog's picture) are freed with the dialog. Never destroyed: images must not outlive the
  // application object at exit.
  constexpr qsizetype kKeptBytes = 256 * 256 * 4;
  static auto& kept = *new std::map<int, QImage>;
  if (auto found = kept.find(id); found != kept.end()) return found->second;
  QImage image = LoadEmbeddedImageOnce(ui, id);
  if (!image.isNull() && image.sizeInBytes() <= kKeptBytes) kept.emplace(id, image);
  return image;
}

QIcon EmbeddedIcon(UiContext& ui, int id) {
  // Never destroyed: pixmaps must not outlive the application object at exit.
  static auto& made = *new std::map<int, QIcon>;
  if (auto found = made.find(id); found != made.end()) return found->second;
  const QImage image = LoadEmbeddedImage(ui, id);
  return made.emplace(id, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image))).first->second;
}

bool SetStripImage(SkinImage& slot, QImage image, int& frameWidth, int& frameHeight) {
  slot.SetImage(std::move(image));
  if (slot.IsNull()) return false;
  frameWidth = slot.Width() / 3;
  frameHeight = slot.Height();
  return true;
}

bool LoadStripImage(UiContext& ui, SkinImage& slot, int id, int& frameWidth, int& frameHeight) {
  return SetStripImage(slot, LoadEmbeddedImage(ui, id), frameWidth, frameHeight);
}

QImage ToFrameBitmap(const QImage& image) {
  if (image.isNull()) return {};
  if (image.format() == QImage::Format_RGB32) return image;  // opaque already
  QImage opaque(image.size(), QImage::Format_RGB32);
  opaque.fill(Qt::black);
  QPainter painter(&opaque);
  painter.drawImage(0, 0, image);
  return opaque;
}

namespace {
bool SetFrame(SkinImage& frame, const QImage& loaded, QSize& size) {
  if (loaded.isNull()) return false;
  frame.SetImage(ToFrameBitmap(loaded));
  size = frame.Image().size();
  return true;
}
}  // namespace

bool LoadFrameBitmapFile(UiContext& ui, SkinImage& frame, const QString& relativeName, QSize& size) {
  if (SetFrame(frame, ReadImage(ui.SkinPath(relativeName)), size)) return true;
  ui.missingSkinFiles.append(relativeName);
  return false;
}

bool LoadFrameBitmapResource(UiContext& ui, SkinImage& frame, int id, QSize& size) {
  // A frame stored as runs is drawn from them; only the rows a repaint covers are ever decoded.
  if (QByteArray runs = RunResourceBytes(id); !runs.isEmpty() && frame.SetRuns(std::move(runs))) {
    size = QSize(frame.Width(), frame.Height());
    return true;
  }
  return SetFrame(frame, LoadEmbeddedImage(ui, id), size);
}

bool AverageColour(const QImage& image, ColorRef& colour) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  std::uint64_t red = 0;
  std::uint64_t green = 0;
  std::uint64_t blue = 0;
  const int width = pixels.width();
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    // Red and blue are summed side by side in one word: 256 pixels of at most 255 each fill 16 bits.
    for (int start = 0; start < width; start += 256) {
      const int end = std::min(width, start + 256);
      std::uint32_t redAndBlue = 0;
      std::uint32_t greens = 0;
      for (int x = start; x < end; ++x) {
        redAndBlue += row[x] & 0x00FF00FFU;
        greens += (row[x] >> 8) & 0xFFU;
      }
      red += redAndBlue >> 16;
      blue += redAndBlue & 0xFFFFU;
      green += greens;
    }
  }
  const auto count = static_cast<std::uint64_t>(pixels.width()) * static_cast<std::uint64_t>(pixels.height());
  colour = Rgb(static_cast<int>(red / count), static_cast<int>(green / count), static_cast<int>(blue / count));
  return true;
}

bool AverageColour(const SkinImage& image, ColorRef& colour) {
  if (const skins::RunFileView* runs = image.Runs()) {
    int red = 0;
    int green = 0;
    int blue = 0;
    runs->AverageColour(red, green, blue);
    colour = Rgb(red, green, blue);
    return true;
  }
  return AverageColour(image.Image(), colour);
}

namespace {

// Draws `source` of a run file unscaled at `topLeft`, decoding only the rows and columns inside the
// painter's clip, a band of rows at a time.
void DrawRuns(QPainter& painter, const skins::RunFileView& runs, QPoint topLeft, const QRect& source) {
  QRect target(topLeft, source.size());
  if (painter.hasClipping()) target &= painter.clipBoundingRect().toAlignedRect();
  if (target.isEmpty()) return;
  constexpr int kBandRows = 32;
  QImage band(target.width(), std::min(kBandRows, target.height()), QImage::Format_RGB32);
  const QPoint offset = source.topLeft() - topLeft;  // destination to source coordinates
  for (int y = target.top(); y <= target.bottom(); y += band.height()) {
    const int rows = std::min(band.height(), target.bottom() + 1 - y);
    for (int i = 0; i < rows; ++i) {
      runs.DecodeRow(y + i + offset.y(), target.left() + offset.x(), target.width(),
                     reinterpret_cast<std::uint32_t*>(band.scanLine(i)));
    }
    painter.drawImage(QPoint(target.left(), y), band, QRect(0, 0, target.width(), rows));
  }
}

}  // namespace

void DrawImage(QPainter& painter, const SkinImage& image, const Rect& dest, const QRect& source) {
  if (image.IsNull() || dest.IsEmpty() || source.width() <= 0 || source.height() <= 0) return;
  const QSize size(dest.Width(), dest.Height());
  if (source.size() == size) {
    if (const skins::RunFileView* runs = image.Runs()) {
      DrawRuns(painter, *runs, QPoint(dest.left, dest.top), source);
      return;
    }
    painter.drawImage(QPoint(dest.left, dest.top), image.Image(), source);
  } else {
    // Nearest-neighbour sampling (the painter does not smooth), computed only inside the clip.
    painter.drawImage(QRect(QPoint(dest.left, dest.top), size), image.Image(), source);
  }
}

void FillRect(QPainter& painter, const Rect& rect, ColorRef colour) {
  if (!rect.IsEmpty()) painter.fillRect(rect.ToQRect(), ToQColor(colour));
}

void DrawTextFlags(QPainter& painter, const Rect& rect, const QString& text, unsigned format) {
  if (text.isEmpty() || rect.IsEmpty()) return;
  int align = Qt::AlignLeft;
  if (format & kDtCenter) align = Qt::AlignHCenter;
  if (format & kDtRight) align = Qt::AlignRight;
  const bool singleLine = (format & kDtSingleLine) != 0;
  const bool wrapped = !singleLine && (format & kDtWordBreak) != 0;
  if ((singleLine || wrapped) && (format & kDtVCenter)) {
    align |= Qt::AlignVCenter;
  } else if (singleLine && (format & kDtBottom)) {
    align |= Qt::AlignBottom;
  } else {
    align |= Qt::AlignTop;
  }
  QString shown = text;
  if (singleLine) {
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    shown.remove(QLatin1Char('\r'));
  }
  if ((format & (kDtWordEllipsis | kDtEndEllipsis)) != 0 && !wrapped) {
    shown = painter.fontMetrics().elidedText(shown, Qt::ElideRight, rect.Width());
  }
  if (!singleLine) align |= Qt::TextWordWrap;
  painter.drawText(rect.ToQRect(), align, shown);
}

QFont MakeFont(int height, const QString& face, int weight) {
  // Controls are created in the hundreds with a handful of fonts; measuring each face once is enough.
  // Never destroyed: fonts must not outlive the application object at exit.
  static auto& made = *new std::map<std::tuple<int, QString, int>, QFont>;
  const auto key = std::make_tuple(height, face, weight);
  if (auto found = made.find(key); found != made.end()) return found->second;
  QFont font(face);
  font.setFamilies({face});
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(static_cast<QFont::Weight>(weight));
  if (height < 0) {
    font.setPixelSize(-height);
  } else if (height > 0) {
    // A positive height is the whole line; shrink the em until a line fits in it.
    font.setPixelSize(height);
    const int line = QFontMetrics(font).height();
    if (line > height) font.setPixelSize(std::max(1, height * height / line));
  }
  made.emplace(key, font);
  return font;
}

}  // namespace pelrin
