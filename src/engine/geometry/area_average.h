#pragma once
// Making a picture smaller by area averaging: each new pixel is the mean of the part of the picture it
// covers, every old pixel weighted by how much of it lies under the new one. Exact integer arithmetic
// (one rounding, at the end), so the bytes do not depend on the number of threads.
// Plain transcription: tests/reference/area_average_reference.cpp.

#include "engine/core/bitmap.h"

namespace gr {

// The picture at width x height, each between 1 and the picture's own side (never larger). Throws
// std::invalid_argument for another size, std::bad_alloc when the new picture does not fit in memory.
Bitmap downscaleAreaAverage(const Bitmap& source, int width, int height);

}  // namespace gr
