// Skin images and fonts: how images are loaded (from the folder and into the missing list of a UiContext),
// cached and drawn, and the fonts.
#pragma once

#include <QFont>
#include <QIcon>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "skins/run_file.h"
#include "ui/ui_context.h"
#include "ui/window_types.h"

namespace pelrin {

// One loaded image. A skin file is decoded when it is first drawn: loading reads only its size, so the
// hover and pressed looks of a button, and the controls of a page that is not shown, cost nothing until
// they appear. Stretched parts are scaled as they are drawn, only inside the painter's clip; no scaled
// copy is kept (at scale 2 the copies held four times the window's pixels).
class SkinImage {
 public:
  // Reads the file's size; false (and an empty slot) when it cannot be read as an image.
  bool LoadFile(const QString& path);
  void SetImage(QImage image);
  // A compiled-in run file (skins/run_file.h) kept in `bytes`: drawn at its own size row by row from the
  // runs; decoded whole only when scaled or asked for its pixels.
  bool SetRuns(QByteArray bytes);
  const skins::RunFileView* Runs() const { return runs_ ? &*runs_ : nullptr; }
  void Reset();
  bool IsNull() const { return size_.isEmpty(); }
  int Width() const { return size_.width(); }
  int Height() const { return size_.height(); }
  // The pixels, decoded on first use; opaque images stay RGB32, the rest are premultiplied ARGB32.
  const QImage& Image() const;
  // The file whose pixels are still to be decoded; empty when there is none.
  const QString& PendingFile() const { return pendingPath_; }

 private:
  mutable QImage image_;
  QByteArray runBytes_;
  std::optional<skins::RunFileView> runs_;
  mutable QString pendingPath_;  // a file whose pixels are not decoded yet
  QSize size_;
};

// Decodes skin files ahead of their first drawing on a thread of its own, while the window waits for the
// display to show it; drawing an image whose file is still being decoded waits for that file only. A
// file decoded ahead is shared like any other decoded file. The thread is joined on destruction.
class SkinDecoder {
 public:
  SkinDecoder() = default;
  ~SkinDecoder();
  SkinDecoder(const SkinDecoder&) = delete;
  SkinDecoder& operator=(const SkinDecoder&) = delete;
  // Starts decoding the files of `images` that are not decoded yet (after a previous batch has ended).
  void Start(const std::vector<const SkinImage*>& images);

 private:
  std::thread worker_;
};

// Loads a skin file of `ui`'s folder into `slot`. On success records the image size in width/height and
// returns true; on failure the slot is left empty, the sizes unchanged and the name added to `ui`'s
// missing list.
bool LoadSkinImage(UiContext& ui, SkinImage& slot, const QString& relativeName, int& width, int& height);

// The executable's embedded image `id` (":/pelrin/res/<id>.runs", ".png" or ".bmp"); null when missing,
// and then added to `ui`'s missing list.
QImage LoadEmbeddedImage(UiContext& ui, int id);
// Embedded image `id` as an icon, made once and shared by every window; a null icon when missing.
QIcon EmbeddedIcon(UiContext& ui, int id);
// A three-state strip from embedded image `id`: per-state width = image width / 3 (rounded down).
bool LoadStripImage(UiContext& ui, SkinImage& slot, int id, int& frameWidth, int& frameHeight);
// Splits a loaded strip image; false for a null image.
bool SetStripImage(SkinImage& slot, QImage image, int& frameWidth, int& frameHeight);

// Frame bitmaps are opaque: transparent pixels become black.
QImage ToFrameBitmap(const QImage& image);
bool LoadFrameBitmapFile(UiContext& ui, SkinImage& frame, const QString& relativeName, QSize& size);
bool LoadFrameBitmapResource(UiContext& ui, SkinImage& frame, int id, QSize& size);
// Integer mean of red, green and blue over every pixel; false for an empty image.
bool AverageColour(const QImage& image, ColorRef& colour);
bool AverageColour(const SkinImage& image, ColorRef& colour);

// Draws `source` of the image stretched to `dest` (nearest neighbour); a null image draws nothing.
void DrawImage(QPainter& painter, const SkinImage& image, const Rect& dest, const QRect& source);
inline void DrawWholeImage(QPainter& painter, const SkinImage& image, const Rect& dest) {
  DrawImage(painter, image, dest, QRect(0, 0, image.Width(), image.Height()));
}
void FillRect(QPainter& painter, const Rect& rect, ColorRef colour);
// Draws text in `rect` with the given layout flags (kDt...), in the painter's font and pen.
void DrawTextFlags(QPainter& painter, const Rect& rect, const QString& text, unsigned format);

// A font whose line (cell) height is `height` pixels, in `face`; a negative height is the em size.
QFont MakeFont(int height, const QString& face, int weight = 400);

}  // namespace pelrin
