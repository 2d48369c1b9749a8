#pragma once
// The EXIF orientation rule, transcribed as the standard words it: the oracle for every reader that
// turns a picture upright (JPEG, PNG, TIFF, WebP, HEIF, JPEG XL).

#include "engine/core/bitmap.h"

namespace gr::reference {

// The stored picture turned upright by an EXIF orientation 1..8.
Bitmap uprightByExif(const Bitmap& stored, int orientation);

}  // namespace gr::reference
