// Painting one artwork entry into an image of exactly the entry's size.
#pragma once

#include "skins/generator/artwork_table.h"

#include <QImage>
#include <QPainter>

namespace pelrin::skins {

// Paints `entry` with the colours of `theme`. Bitmaps (".bmp") come back opaque, PNGs with alpha.
// Throws ArtworkError for an unknown kind or a missing or bad parameter.
QImage PaintEntry(const ArtworkEntry& entry, const Theme& theme);

// Paints `entry` through `painter` onto any device of the entry's size, such as an SVG generator.
void PaintEntryOn(const ArtworkEntry& entry, const Theme& theme, QPainter& painter);

}  // namespace pelrin::skins
