// The area average's bands route: the rows of a band of new rows summed (by rows, or all four in one
// pass while each spans at most three old rows), interleaved and weighed by column, divided while in
// registers, as portable loops built for each instruction set (GR_VECTOR_BUILDS). Where the processor
// has AVX-512, the narrow sums' pass and column weighing go to the hand-written loops of
// area_average_bands_avx512.cpp. See area_average.cpp for the whole scheme.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/parallel.h"
#include "engine/core/vector_builds.h"
#include "engine/geometry/area_average_detail.h"
#include "engine/geometry/area_average_loops.h"

namespace gr {

namespace area_average {

namespace {

// Rows wholly under a new row added in 16 bits before they are weighted: 257 x 255 < 2^16.
constexpr int kInnerRows = 257;

// inner[i] = sum of the count rows' bytes i, two rows a pass so that inner is read and written half as
// often.
GR_AREA_LOOP void addRows(const std::uint8_t* const* rows, int count, std::size_t n,
                          std::uint16_t* __restrict inner) {
    int y = 0;
    if (count == 1) {
        const std::uint8_t* __restrict a = rows[0];
        for (std::size_t i = 0; i < n; ++i)
            inner[i] = a[i];
        return;
    }
    {
        const std::uint8_t* __restrict a = rows[0];
        const std::uint8_t* __restrict b = rows[1];
        for (std::size_t i = 0; i < n; ++i)
            inner[i] = static_cast<std::uint16_t>(a[i] + b[i]);
        y = 2;
    }
    for (; y + 1 < count; y += 2) {
        const std::uint8_t* __restrict a = rows[y];
        const std::uint8_t* __restrict b = rows[y + 1];
        for (std::size_t i = 0; i < n; ++i)
            inner[i] = static_cast<std::uint16_t>(inner[i] + a[i] + b[i]);
    }
    if (y < count) {
        const std::uint8_t* __restrict a = rows[y];
        for (std::size_t i = 0; i < n; ++i)
            inner[i] = static_cast<std::uint16_t>(inner[i] + a[i]);
    }
}

// sums[i] = sum over the span's rows of weight x row[i]. The rows between the span's first and last lie
// wholly under the new row and so share one weight (a whole old row's length): they are added
// unweighted in 16 bits and weighted once. The first and the last row carry their own weights.
template <typename Sum>
GR_AREA_LOOP void sumRows(const std::uint8_t* const* rows, const std::uint32_t* weights, int count,
                          std::size_t n, Sum* __restrict sums, std::uint16_t* __restrict inner) {
    const std::uint8_t* __restrict a = rows[0];
    const Sum wa = weights[0];
    if (count == 1) {
        for (std::size_t i = 0; i < n; ++i)
            sums[i] = wa * a[i];
        return;
    }
    const std::uint8_t* __restrict z = rows[count - 1];
    const Sum wz = weights[count - 1];
    if (count == 2) {
        for (std::size_t i = 0; i < n; ++i)
            sums[i] = wa * a[i] + wz * z[i];
        return;
    }
    const Sum wInner = weights[1];
    const std::uint8_t* __restrict b = rows[1];
    if (count == 3) {
        for (std::size_t i = 0; i < n; ++i)
            sums[i] = wa * a[i] + wInner * b[i] + wz * z[i];
        return;
    }
    // Up to five rows, the common spans, in one pass over them.
    const std::uint8_t* __restrict c = rows[2];
    if (count == 4) {
        for (std::size_t i = 0; i < n; ++i)
            sums[i] = wa * a[i] + wInner * static_cast<std::uint16_t>(b[i] + c[i]) + wz * z[i];
        return;
    }
    if (count == 5) {
        const std::uint8_t* __restrict d = rows[3];
        for (std::size_t i = 0; i < n; ++i)
            sums[i] = wa * a[i] + wInner * static_cast<std::uint16_t>(b[i] + c[i] + d[i]) + wz * z[i];
        return;
    }
    for (int y = 1; y < count - 1; y += kInnerRows) {
        addRows(rows + y, std::min(kInnerRows, count - 1 - y), n, inner);
        if (y == 1) {
            for (std::size_t i = 0; i < n; ++i)
                sums[i] = wa * a[i] + wz * z[i] + wInner * inner[i];
        } else {
            for (std::size_t i = 0; i < n; ++i)
                sums[i] += wInner * inner[i];
        }
    }
}

// band[kBand i + j] = sums[j n + i]: the band's rows of n sums each, interleaved.
template <typename RowSum, typename Weighed>
GR_AREA_LOOP void interleave(const RowSum* __restrict sums, std::size_t n, Weighed* __restrict band) {
    const RowSum* __restrict s0 = sums;
    const RowSum* __restrict s1 = sums + n;
    const RowSum* __restrict s2 = sums + 2 * n;
    const RowSum* __restrict s3 = sums + 3 * n;
    static_assert(kBand == 4);
    for (std::size_t i = 0; i < n; ++i) {
        band[4 * i] = static_cast<Weighed>(s0[i]);
        band[4 * i + 1] = static_cast<Weighed>(s1[i]);
        band[4 * i + 2] = static_cast<Weighed>(s2[i]);
        band[4 * i + 3] = static_cast<Weighed>(s3[i]);
    }
}

struct NarrowDivision {
    explicit NarrowDivision(std::uint64_t total)
        // A sum as an int32 biased by -2^31 converts to a double in vector lanes; the bias, the half
        // for rounding and the half that keeps the quotient off integers come back in one exact
        // constant.
        : inverse(1.0 / static_cast<double>(total)),
          // NOLINTNEXTLINE(bugprone-integer-division): the integer half that rounding adds, exactly
          offset(2147483648.0 + static_cast<double>(total / 2) + 0.5),
          multiply(multiplyDivision(total)) {}
    // Sixteen sums at once, each below 2^32 - total / 2 (also the lanes that are not used, so that
    // every conversion stays in range).
    GR_AREA_LOOP Bytes operator()(const Lanes<std::uint32_t>& sums) const {
        const auto biased = reinterpret_cast<Int32Lanes>(sums ^ 0x80000000u);
        const DoubleLanes quotients = (__builtin_convertvector(biased, DoubleLanes) + offset) * inverse;
        return __builtin_convertvector(__builtin_convertvector(quotients, Int32Lanes), Bytes);
    }
    double inverse;
    double offset;
    MultiplyDivision multiply;
};

// A weighed sum (a double holding an integer below 2^52) divided by total < 2^43, rounded half up,
// exactly, as the narrow division: the sum and the offset add exactly below 2^52, the quotient
// (n + total / 2 + 1/2) / total lies at least 1 / (2 total) > 2^-44 from every integer, and the
// double product errs by less than 256 x 2^-52 = 2^-44.
struct WideDivision {
    explicit WideDivision(std::uint64_t total)
        : inverse(1.0 / static_cast<double>(total)),
          // NOLINTNEXTLINE(bugprone-integer-division): the integer half that rounding adds, exactly
          offset(static_cast<double>(total / 2) + 0.5) {}
    GR_AREA_LOOP Bytes operator()(const Lanes<double>& sums) const {
        return __builtin_convertvector(__builtin_convertvector((sums + offset) * inverse, Int32Lanes), Bytes);
    }
    double inverse;
    double offset;
};

// Narrowing lanes straight into memory is slow on some processors (a microcoded store on AMD's
// AVX-512): the narrowed bytes are kept in a register and stored as one.
GR_AREA_LOOP void keepInRegister([[maybe_unused]] Bytes& bytes) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("" : "+x"(bytes));
#endif
}

// quotients[kPixelValues (c - begin) + v] = (sum over column c's taps of weight x band[kPixelValues x +
// v]) / total, for the new columns [begin, end) and the band's interleaved row sums: each column's sums
// are divided while they are still in registers. band holds kLanes - kPixelValues values more than the
// rows (the unused lanes of the last pixel); quotients likewise. Taps is a constant for the common
// counts, so that the loop over them unrolls.
template <typename Weighed, typename Division, std::size_t kTaps>
GR_AREA_LOOP void weighColumns(const Weighed* band, const ColumnTaps<Weighed>& columns, std::size_t begin,
                               std::size_t end, Division divide, std::uint8_t* quotients) {
    const std::size_t taps = kTaps != 0 ? kTaps : static_cast<std::size_t>(columns.taps);
    const Weighed* weights = columns.weights.data() + begin * taps;
    const int* first = columns.first.data();
    for (std::size_t c = begin; c < end; ++c) {
        const Weighed* p = band + kPixelValues * static_cast<std::size_t>(first[c]);
        Lanes<Weighed> sum = {};
        for (std::size_t k = 0; k < taps; ++k) {
            Lanes<Weighed> pixel;
            std::memcpy(&pixel, p + kPixelValues * k, sizeof pixel);
            sum += weights[k] * pixel;
        }
        Bytes q = divide(sum);
        keepInRegister(q);
        std::memcpy(quotients + kPixelValues * (c - begin), &q, sizeof q);
        weights += taps;
    }
}

template <typename Weighed, typename Division>
GR_AREA_LOOP void weighColumns(const Weighed* band, const ColumnTaps<Weighed>& columns, std::size_t begin,
                               std::size_t end, Division divide, std::uint8_t* quotients) {
    switch (columns.taps) {
        case 1:
            return weighColumns<Weighed, Division, 1>(band, columns, begin, end, divide, quotients);
        case 2:
            return weighColumns<Weighed, Division, 2>(band, columns, begin, end, divide, quotients);
        case 3:
            return weighColumns<Weighed, Division, 3>(band, columns, begin, end, divide, quotients);
        case 4:
            return weighColumns<Weighed, Division, 4>(band, columns, begin, end, divide, quotients);
        case 5:
            return weighColumns<Weighed, Division, 5>(band, columns, begin, end, divide, quotients);
        case 6:
            return weighColumns<Weighed, Division, 6>(band, columns, begin, end, divide, quotients);
        default:
            return weighColumns<Weighed, Division, 0>(band, columns, begin, end, divide, quotients);
    }
}

// The loops' builds for each instruction set, one for each width of the sums.
GR_VECTOR_BUILDS
void sumRowsOf(const std::uint8_t* const* rows, const std::uint32_t* weights, int count, std::size_t n,
               std::uint32_t* sums, std::uint16_t* inner) {
    sumRows(rows, weights, count, n, sums, inner);
}

GR_VECTOR_BUILDS
void sumRowsOf(const std::uint8_t* const* rows, const std::uint32_t* weights, int count, std::size_t n,
               std::uint64_t* sums, std::uint16_t* inner) {
    sumRows(rows, weights, count, n, sums, inner);
}

// The weights of a band's rows are at most the new height.
GR_VECTOR_BUILDS
void sumBandRowsOf(const std::uint8_t* const (&rows)[kBand][kShortSpan],
                   const std::uint32_t (&weights)[kBand][kShortSpan], int taps, int newHeight, std::size_t n,
                   std::uint32_t* band) {
#if GR_AREA_AVX512
    static const bool avx512 = hasAvx512();
    if (avx512 && newHeight < (1 << 15)) {
        return sumBandRowsAvx512(rows, weights, taps, n, band);
    }
#else
    static_cast<void>(newHeight);
#endif
    if (taps == 3) return sumBandRows<std::uint32_t, std::uint32_t, 3>(rows, weights, 0, n, band);
    sumBandRows<std::uint32_t, std::uint32_t, 2>(rows, weights, 0, n, band);
}

GR_VECTOR_BUILDS
void sumBandRowsOf(const std::uint8_t* const (&rows)[kBand][kShortSpan],
                   const std::uint32_t (&weights)[kBand][kShortSpan], int taps, int /*newHeight*/,
                   std::size_t n, double* band) {
    if (taps == 3) return sumBandRows<std::uint64_t, double, 3>(rows, weights, 0, n, band);
    sumBandRows<std::uint64_t, double, 2>(rows, weights, 0, n, band);
}

GR_VECTOR_BUILDS
void interleaveOf(const std::uint32_t* sums, std::size_t n, std::uint32_t* band) {
    interleave(sums, n, band);
}

GR_VECTOR_BUILDS
void interleaveOf(const std::uint32_t* sums, std::size_t n, double* band) {
    interleave(sums, n, band);
}

GR_VECTOR_BUILDS
void interleaveOf(const std::uint64_t* sums, std::size_t n, double* band) {
    interleave(sums, n, band);
}

// Weighs the band's columns, divides them and writes the quotients to its rows, a chunk at a time.
template <typename Weighed, typename Division>
GR_AREA_LOOP void finishBand(const Weighed* band, const ColumnTaps<Weighed>& columns, std::size_t newWidth,
                             Division divide, std::uint8_t* quotients, std::uint8_t* const* rows) {
    for (std::size_t begin = 0; begin < newWidth; begin += kColumnChunk) {
        const std::size_t end = std::min(newWidth, begin + kColumnChunk);
        weighColumns(band, columns, begin, end, divide, quotients);
        std::uint8_t* chunkRows[kBand];
        for (std::size_t j = 0; j < kBand; ++j)
            chunkRows[j] = rows[j] + 3 * begin;
        deinterleave(quotients, 3 * (end - begin), chunkRows);
    }
}

GR_VECTOR_BUILDS
void finishBandOf(const std::uint32_t* band, const ColumnTaps<std::uint32_t>& columns, std::size_t newWidth,
                  NarrowDivision divide, std::uint8_t* quotients, std::uint8_t* const* rows) {
#if GR_AREA_AVX512
    static const bool avx512 = hasAvx512();
    if (avx512 && divide.multiply.multiplier != 0)
        return finishBandAvx512(band, columns, newWidth, divide.multiply, quotients, rows);
#endif
    finishBand(band, columns, newWidth, divide, quotients, rows);
}

GR_VECTOR_BUILDS
void finishBandOf(const double* band, const ColumnTaps<double>& columns, std::size_t newWidth,
                  WideDivision divide, std::uint8_t* quotients, std::uint8_t* const* rows) {
    finishBand(band, columns, newWidth, divide, quotients, rows);
}

// A thread's work arrays, kept from one call to the next: at this size they are memory fresh from the
// system each time, whose pages cost more to fault in than the weighing takes. Nothing is read before
// it is written, except the unused lanes at the ends.
template <typename RowSum, typename Weighed>
struct BandWork {
    std::vector<RowSum> rowSums;
    std::vector<Weighed> band;
    std::vector<std::uint8_t> quotients;  // a chunk of columns
    std::vector<std::uint8_t> spare;      // a row for each row of a band
    std::vector<std::uint16_t> inner;
    std::vector<const std::uint8_t*> oldRows;
};

template <typename RowSum, typename Weighed>
BandWork<RowSum, Weighed>& bandWork(std::size_t oldValues, std::size_t newValues) {
    thread_local BandWork<RowSum, Weighed> work;
    work.rowSums.resize(kBand * oldValues);
    work.band.resize(kBand * oldValues + kLanes - kPixelValues);
    // The last pixel's unused lanes: zeros, not sums of a larger picture too large to divide.
    std::fill(work.band.end() - (kLanes - kPixelValues), work.band.end(), Weighed{0});
    work.quotients.resize(kPixelValues * kColumnChunk + kLanes - kPixelValues);
    work.spare.resize(kBand * newValues);
    work.inner.resize(oldValues);
    return work;
}

// RowSum holds a row's sums (at most 255 H), Weighed the weighed ones (at most 255 W H) exactly; Division
// divides those by W H.
template <typename RowSum, typename Weighed, typename Division>
Bitmap downscale(const Bitmap& source, int width, int height) {
    const std::vector<Span> rows = spans(source.height(), height);
    const ColumnTaps<Weighed> columns = columnTaps<Weighed>(spans(source.width(), width), source.width());
    const std::uint64_t total = std::uint64_t{static_cast<std::uint32_t>(source.width())} *
                                static_cast<std::uint32_t>(source.height());
    const Division divide(total);
    Bitmap out(width, height, Bitmap::Uninitialized{});
    const std::size_t oldValues = source.stride();
    const std::size_t newValues = out.stride();
    const auto newWidth = static_cast<std::size_t>(width);
    parallelFor(height, [&](int begin, int end) {
        BandWork<RowSum, Weighed>& work = bandWork<RowSum, Weighed>(oldValues, newValues);
        for (int bandBegin = begin; bandBegin < end; bandBegin += static_cast<int>(kBand)) {
            // A band cut short by the end of the range weighs zeros (or whatever sums its missing rows
            // held before) and divides them into spare rows.
            std::uint8_t* newRows[kBand];
            int longest = 1;  // the most old rows a new row of the band spans
            for (std::size_t j = 0; j < kBand; ++j) {
                const int r = bandBegin + static_cast<int>(j);
                newRows[j] = r < end ? out.row(r) : work.spare.data() + j * newValues;
                if (r < end) {
                    const Span& span = rows[static_cast<std::size_t>(r)];
                    longest = std::max(longest, span.last - span.first + 1);
                }
            }
            if (longest <= kShortSpan) {
                const std::uint8_t* oldRows[kBand][kShortSpan];
                std::uint32_t weights[kBand][kShortSpan] = {};
                for (std::size_t j = 0; j < kBand; ++j) {
                    const int r = std::min(bandBegin + static_cast<int>(j), end - 1);
                    const Span& span = rows[static_cast<std::size_t>(r)];
                    for (int k = 0; k < kShortSpan; ++k) {
                        oldRows[j][k] = source.row(std::min(span.first + k, span.last));
                        if (span.first + k <= span.last && bandBegin + static_cast<int>(j) < end)
                            weights[j][k] = span.weights[static_cast<std::size_t>(k)];
                    }
                }
                sumBandRowsOf(oldRows, weights, std::max(longest, 2), height, oldValues, work.band.data());
            } else {
                for (std::size_t j = 0; j < kBand; ++j) {
                    const int r = bandBegin + static_cast<int>(j);
                    if (r >= end) continue;
                    const Span& span = rows[static_cast<std::size_t>(r)];
                    work.oldRows.clear();
                    for (int y = span.first; y <= span.last; ++y)
                        work.oldRows.push_back(source.row(y));
                    sumRowsOf(work.oldRows.data(), span.weights.data(), span.last - span.first + 1, oldValues,
                              work.rowSums.data() + j * oldValues, work.inner.data());
                }
                interleaveOf(work.rowSums.data(), oldValues, work.band.data());
            }
            finishBandOf(work.band.data(), columns, newWidth, divide, work.quotients.data(), newRows);
        }
    });
    return out;
}

}  // namespace

Bitmap downscaleByBands(const Bitmap& source, int width, int height, detail::Sums sums) {
    switch (sums) {
        case detail::Sums::Narrow:
            return downscale<std::uint32_t, std::uint32_t, NarrowDivision>(source, width, height);
        case detail::Sums::Wide:
            return downscale<std::uint32_t, double, WideDivision>(source, width, height);
        case detail::Sums::Widest:
            break;
    }
    return downscale<std::uint64_t, double, WideDivision>(source, width, height);
}

}  // namespace area_average

namespace detail {

using area_average::Bytes;
using area_average::kLanes;
using area_average::Lanes;
using area_average::NarrowDivision;

GR_VECTOR_BUILDS
void divideSums(const std::uint32_t* sums, std::size_t count, std::uint32_t total, std::uint8_t* out) {
    const NarrowDivision divide(total);
#if GR_AREA_AVX512
    static const bool avx512 = area_average::hasAvx512();
    if (avx512 && divide.multiply.multiplier != 0)
        return area_average::divideSumsAvx512(sums, count, divide.multiply, out);
#endif
    for (std::size_t i = 0; i < count; i += kLanes) {
        const std::size_t n = std::min(kLanes, count - i);
        Lanes<std::uint32_t> lanes = {};
        std::memcpy(&lanes, sums + i, n * sizeof *sums);
        const Bytes q = divide(lanes);
        std::memcpy(out + i, &q, n);
    }
}

}  // namespace detail

}  // namespace gr
