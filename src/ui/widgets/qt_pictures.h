#pragma once
// Crossing between the engine's pictures and Qt's. The engine keeps packed blue-green-red rows; the
// screen wants 32-bit pixels (Qt draws those without converting on every paint, which matters for a
// 12-megapixel photo shown scaled), and pictures arriving from Qt (clipboard, PNG, TIFF, WebP) come in
// whatever format their source chose.

#include <QImage>
#include <memory>

#include "engine/core/bitmap.h"

namespace gr {

// The picture as an opaque 32-bit image, ready to be painted.
QImage toDisplayImage(const Bitmap& picture);

// The picture itself, shown without a copy: a read-only image over its rows (the engine's
// blue-green-red bytes are Qt's BGR888), which keeps the picture alive as long as any copy of the
// image lives. Painting converts only the pixels it draws, so a 12-megapixel photo or drawing costs
// no 32-bit conversion and no second picture's memory. Whoever still writes into the picture (the
// text window into the drawing) has the screen follow on its next repaint. A null image for an
// empty picture.
QImage sharedDisplayImage(std::shared_ptr<const Bitmap> picture);

// Any QImage as a 24-bit picture. Transparent areas are laid over white, the colour new picture area
// has everywhere else in the program. A null image gives an empty picture.
Bitmap fromQImage(const QImage& image);

}  // namespace gr
