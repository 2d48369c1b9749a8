#pragma once
// The area average's inner choices, open to tests: the width of its sums and its exact division.

#include <cstddef>
#include <cstdint>

#include "engine/core/bitmap.h"

namespace gr::detail {

// Whether every sum of a picture of this size (at most 255 W H, plus W H / 2 for rounding) fits in
// 32 bits.
bool fitsNarrowSums(int oldWidth, int oldHeight);

enum class Sums { Narrow, Wide };

// downscaleAreaAverage with the width of its sums chosen by the caller; the same bytes either way.
// Narrow sums are refused (std::invalid_argument) for a picture they do not fit.
Bitmap downscaleAreaAverage(const Bitmap& source, int width, int height, Sums sums);

// out[i] = (sums[i] + total / 2) / total for sums[i] <= 255 total + (total - 1) and 255 total +
// total / 2 < 2^32: the narrow sums' division.
void divideSums(const std::uint32_t* sums, std::size_t count, std::uint32_t total, std::uint8_t* out);

}  // namespace gr::detail
