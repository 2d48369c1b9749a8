// The old picture's W columns and the new one's w are laid over one axis of W x w units: old column x
// spans [x w, (x + 1) w), new column c spans [c W, (c + 1) W), and a weight is the length of an
// overlap. Rows likewise. A new pixel is sum(weight_x weight_y value) / (W H), rounded half up.
//
// Rows of the new picture are independent and run in parallel, in bands of four. The band's rows are
// first summed by row weight, byte by byte across the whole row, and interleaved value by value, so
// that one old pixel's twelve values (three in each row) lie side by side; then weighed by column: the
// column weights are applied once a band instead of once an old row, and a tap is one multiply of
// sixteen vector lanes. Every new column has the same number of taps (the longest span, shorter ones
// padded with zero weights), so the column loop has a fixed length and no branch that depends on the
// column. Each column's sums are divided while still in registers, and a chunk of columns' quotients
// is spread over the band's four rows as bytes.
//
// Why the row sums take two routes: a picture shrunk by little (each new row at most two old rows
// tall, the sizes close to the photo's own) has nearly as many new values as old ones, and there the
// column weighing and the division dominate, so the row pass must not add a pass of its own. Its new
// rows span at most three old rows, so the band's four rows are summed and interleaved in one pass
// (padded to three rows with zero weights). A picture shrunk by more spends its time reading old rows:
// each new row sums its own, up to five in one pass and the rows wholly under the new row (which all
// weigh the same) added unweighted in 16 bits and weighed once, and the band's rows are interleaved
// after. On processors with AVX-512, the short-span pass and the column weighing are written by hand:
// the compiler's loops widen each byte in two steps and multiply in 32 bits, where one multiply-add of
// 16-bit pairs weighs two rows, and divide in doubles, where a 32-bit multiply and shift is exact for
// most totals. Elsewhere (and in the sanitizer builds) the portable loops run, giving the same bytes.
// Where the processor also has AVX-512 VBMI and VNNI, a picture whose every sixteen new values draw on
// at most 64 old bytes of a row (a shrink to some 30 % of the width or more) takes a route of
// its own instead of the bands: each old row's bytes are weighed by column straight into vector lanes
// by a byte permute and a multiply-add of 16-bit pairs, then by row, divided and written, with no sums
// in memory and nothing to interleave (see shrinkNear); detail::Route lets the tests run both.
//
// The sums are at most 255 W H. When that (plus the half added for rounding) is below 2^32, as for any
// photo up to some 16 megapixels, they are kept in 32 bits and divided by W H as doubles: with
// n' = n + W H / 2 the quotient wanted is floor(n' / (W H)) = floor((n' + 1/2) / (W H)), and that
// value lies at least 1 / (2 W H) > 2^-26 from every integer while the double product errs by less
// than 2^-43, so truncating it gives the exact quotient (with AVX-512, most totals divide by a multiply
// instead: see MultiplyDivision). Larger pictures weigh their row sums (still 32 bits while
// 255 H < 2^32, 64 past that) in doubles, which hold every integer below 2^53 exactly, and divide them
// the same way. detail::downscaleAreaAverage chooses the width, so that tests run every one on small
// pictures.
//
// Plain transcription: tests/reference/area_average_reference.cpp.
//
// The files: this one chooses the route and holds what the routes share (area_average_loops.h);
// area_average_bands.cpp is the bands route as portable loops built for every processor,
// area_average_bands_avx512.cpp its hand-written AVX-512 loops, area_average_near.cpp the route for
// sizes close to the photo's own.

#include "engine/geometry/area_average.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/geometry/area_average_detail.h"
#include "engine/geometry/area_average_loops.h"

namespace gr {

namespace area_average {

std::vector<Span> spans(int oldSize, int newSize) {
    std::vector<Span> out(static_cast<std::size_t>(newSize));
    const auto from = static_cast<std::int64_t>(oldSize);
    const auto to = static_cast<std::int64_t>(newSize);
    for (int c = 0; c < newSize; ++c) {
        const std::int64_t begin = c * from;  // in units: a new pixel is oldSize long
        const std::int64_t end = begin + from;
        Span& span = out[static_cast<std::size_t>(c)];
        span.first = static_cast<int>(begin / to);
        span.last = static_cast<int>((end - 1) / to);
        for (int x = span.first; x <= span.last; ++x) {
            const std::int64_t overlap = std::min(end, (x + 1) * to) - std::max(begin, x * to);
            span.weights.push_back(static_cast<std::uint32_t>(overlap));
        }
    }
    return out;
}

#if GR_AREA_AVX512
Runs runs(int oldSize, int newSize) {
    Runs out;
    const auto from = static_cast<std::int64_t>(oldSize);
    const auto to = static_cast<std::int64_t>(newSize);
    out.first.reserve(static_cast<std::size_t>(newSize));
    out.begin.reserve(static_cast<std::size_t>(newSize) + 1);
    out.weights.reserve(static_cast<std::size_t>(oldSize + newSize));
    for (std::int64_t c = 0; c < to; ++c) {
        const std::int64_t begin = c * from;
        const std::int64_t end = begin + from;
        const std::int64_t first = begin / to;
        const std::int64_t last = (end - 1) / to;
        out.first.push_back(static_cast<int>(first));
        out.begin.push_back(out.weights.size());
        for (std::int64_t x = first; x <= last; ++x)
            out.weights.push_back(
                static_cast<std::uint32_t>(std::min(end, (x + 1) * to) - std::max(begin, x * to)));
    }
    out.begin.push_back(out.weights.size());
    return out;
}
#endif

MultiplyDivision multiplyDivision(std::uint64_t total) {
    MultiplyDivision out;
    const std::uint64_t largest = 255 * total + total / 2;
    if (total < 2 || largest >= (std::uint64_t{1} << 32)) return out;
    for (int shift = 63; shift >= 32; --shift) {
        const std::uint64_t power = std::uint64_t{1} << shift;
        const std::uint64_t multiplier = power / total + (power % total != 0 ? 1 : 0);
        if (multiplier >= (std::uint64_t{1} << 32)) continue;
        const std::uint64_t excess = multiplier * total - power;  // < total < 2^25: no overflow below
        if (largest * excess < power) {
            out.half = static_cast<std::uint32_t>(total / 2);
            out.multiplier = static_cast<std::uint32_t>(multiplier);
            out.shift = shift;
            return out;
        }
    }
    return out;
}

#if GR_AREA_AVX512
bool hasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#endif

}  // namespace area_average

namespace detail {

Sums narrowestSums(int oldWidth, int oldHeight) {
    const std::uint64_t total =
        std::uint64_t{static_cast<std::uint32_t>(oldWidth)} * static_cast<std::uint32_t>(oldHeight);
    if (255 * total + total / 2 < (std::uint64_t{1} << 32)) return Sums::Narrow;
    if (255 * std::uint64_t{static_cast<std::uint32_t>(oldHeight)} < (std::uint64_t{1} << 32))
        return Sums::Wide;
    return Sums::Widest;
}

Bitmap downscaleAreaAverage(const Bitmap& source, int width, int height, Sums sums, Route route) {
    if (width < 1 || height < 1 || width > source.width() || height > source.height())
        throw std::invalid_argument("area averaging only makes a picture smaller");
    if (sums < narrowestSums(source.width(), source.height()))
        throw std::invalid_argument("the picture is too large for sums this narrow");
    // Far beyond any picture that fits in memory; past it the weighed sums are no longer exact.
    if (std::uint64_t{static_cast<std::uint32_t>(source.width())} *
            static_cast<std::uint32_t>(source.height()) >=
        (std::uint64_t{1} << 43))
        throw std::invalid_argument("the picture is too large to average");
    switch (sums) {
        case Sums::Narrow: {
#if GR_AREA_AVX512
            Bitmap out;
            if (route == Route::Any && area_average::shrinkNear(source, width, height, out)) return out;
#else
            static_cast<void>(route);
#endif
            return area_average::downscaleByBands(source, width, height, sums);
        }
        case Sums::Wide:
        case Sums::Widest:
            break;
    }
    return area_average::downscaleByBands(source, width, height, sums);
}

}  // namespace detail

Bitmap downscaleAreaAverage(const Bitmap& source, int width, int height) {
    return detail::downscaleAreaAverage(source, width, height,
                                        detail::narrowestSums(source.width(), source.height()));
}

}  // namespace gr
