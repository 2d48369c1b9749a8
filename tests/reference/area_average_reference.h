#pragma once
// Plain transcription of area averaging: every new pixel from every old pixel it covers, directly
// from the definition (src/engine/geometry/area_average.h).

#include "engine/core/bitmap.h"

namespace gr::reference {

Bitmap downscaleAreaAverage(const Bitmap& source, int width, int height);

}  // namespace gr::reference
