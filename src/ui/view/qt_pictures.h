#pragma once
// Crossing between the engine's pictures and Qt's. The engine keeps packed blue-green-red rows; the
// screen wants 32-bit pixels (Qt draws those without converting on every paint, which matters for a
// 12-megapixel photo shown scaled), and pictures arriving from Qt (clipboard, PNG, TIFF, WebP) come in
// whatever format their source chose.

#include <QImage>

#include "engine/core/bitmap.h"

namespace gr {

// The picture as an opaque 32-bit image, ready to be painted.
QImage toDisplayImage(const Bitmap& picture);

// Any QImage as a 24-bit picture. Transparent areas are laid over white, the colour new picture area
// has everywhere else in the program. A null image gives an empty picture.
Bitmap fromQImage(const QImage& image);

}  // namespace gr
