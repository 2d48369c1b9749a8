#pragma once
// The area average's inner choices, open to tests: the width of its sums and its exact division.

#include <cstddef>
#include <cstdint>

#include "engine/core/bitmap.h"

namespace gr::detail {

// The width of the sums: Narrow keeps every sum in 32 bits and divides them as doubles; Wide keeps the
// rows' sums in 32 bits and the weighed ones in doubles (exact integers below 2^53); Widest keeps the
// rows' sums in 64 bits too.
enum class Sums { Narrow, Wide, Widest };

// The narrowest sums a picture of this size fits in: Narrow while 255 W H + W H / 2 < 2^32 (some 16
// megapixels), Wide while 255 H < 2^32.
Sums narrowestSums(int oldWidth, int oldHeight);

// The route for the narrow sums: Any takes the fastest the processor and the sizes allow (on processors
// with AVX-512 VBMI and VNNI, sizes close to the photo's own are made sixteen values at a time from
// the old rows); Bands always takes the bands of interleaved row sums that every width of sums uses.
enum class Route { Any, Bands };

// downscaleAreaAverage with the width of its sums chosen by the caller; the same bytes with any, by
// either route. Sums narrower than the picture fits in are refused (std::invalid_argument).
Bitmap downscaleAreaAverage(const Bitmap& source, int width, int height, Sums sums, Route route = Route::Any);

// out[i] = (sums[i] + total / 2) / total for sums[i] <= 255 total (the largest a sum can be) and 255 total
// + total / 2 < 2^32: the narrow sums' division, by the multiply where the processor and the total
// allow it, else in doubles, as the downscale itself divides.
void divideSums(const std::uint32_t* sums, std::size_t count, std::uint32_t total, std::uint8_t* out);

}  // namespace gr::detail
