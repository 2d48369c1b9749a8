#pragma once
// The pictures the drawing engine carries, each made from nothing but code (and, for the sample
// photo, one of the free photographs).

#include <string>
#include <vector>

#include "engine/core/bitmap.h"

namespace gr::tools {

// 512 x 166 grey pencil hatching: column 2g serves grey level g.
Bitmap makeHatchingStrip();
// Nine 100 x 200 grey ink tiles, darkest first, seamless in both directions.
std::vector<Bitmap> makeInkTiles();
// Ten 256 x 256 grey paper textures around 128, seamless with a 256 period.
std::vector<Bitmap> makePaperTextures();
// Frame picture 1..5, 4800 x 3600, with a pure white opening.
Bitmap makeFramePicture(int number);
// The 462 x 600 sample photograph, cut from the named PNG photo.
Bitmap makeSamplePhoto(const std::string& photoPath);

}  // namespace gr::tools
