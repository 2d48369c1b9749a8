#pragma once
// What the area average's routes share: the spans of old columns and rows under each new one, the
// lanes the loops weigh in, the exact division by a multiply, and each route's entry. Only the area
// average's own files include this; see area_average.cpp for how the routes divide the work.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/geometry/area_average_detail.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

// The inner loops are built for wider vector lanes too (GR_VECTOR_BUILDS): integer arithmetic and an
// exact division, so all give the same bytes. The hand-written AVX-512 loops exist where those builds do.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define GR_AREA_AVX512 1
#else
#define GR_AREA_AVX512 0
#endif
// The loops are written once, as templates, and built into each of those functions: inlined there,
// never called, or the wider versions would run the baseline's loops.
#define GR_AREA_LOOP [[gnu::always_inline]] inline

namespace gr::area_average {

// The old columns (or rows) under each new one, and the weight of each.
struct Span {
    int first = 0;
    int last = 0;                        // inclusive
    std::vector<std::uint32_t> weights;  // one for each of first..last
};
std::vector<Span> spans(int oldSize, int newSize);

#if GR_AREA_AVX512
// The same as one array for all new columns (or rows): a vector a span costs more to make, at
// thousands of spans a call, than the fastest route takes to weigh a few hundred thousand values.
struct Runs {
    std::vector<int> first;          // one a new column
    std::vector<std::size_t> begin;  // where a new column's weights begin; one more at the end
    std::vector<std::uint32_t> weights;
    int count(std::size_t c) const { return static_cast<int>(begin[c + 1] - begin[c]); }
};
Runs runs(int oldSize, int newSize);
#endif

// Every new column as `taps` old pixels from `first` on, each with its weight (zero past the column's
// own span). A span near the right edge starts earlier instead, with leading zero weights, so that no
// tap lies outside the row.
template <typename Weighed>
struct ColumnTaps {
    int taps = 0;
    std::vector<int> first;        // one a new column
    std::vector<Weighed> weights;  // taps a new column
};

template <typename Weighed>
ColumnTaps<Weighed> columnTaps(const std::vector<Span>& columns, int oldWidth) {
    ColumnTaps<Weighed> out;
    for (const Span& span : columns)
        out.taps = std::max(out.taps, span.last - span.first + 1);
    out.first.reserve(columns.size());
    out.weights.assign(columns.size() * static_cast<std::size_t>(out.taps), 0);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const Span& span = columns[c];
        const int first = std::min(span.first, oldWidth - out.taps);
        out.first.push_back(first);
        Weighed* weights = out.weights.data() + c * static_cast<std::size_t>(out.taps);
        for (std::size_t k = 0; k < span.weights.size(); ++k)
            weights[static_cast<std::size_t>(span.first - first) + k] = span.weights[k];
    }
    return out;
}

// New rows are weighed by column kBand at a time. Their row sums are interleaved first, value by value
// (band[kBand i + j] = row j's value i), so that one old pixel's three values in every row of the band
// lie side by side: a tap then weighs them all at once, in vector lanes.
constexpr std::size_t kBand = 4;

// Sixteen sums in vector lanes: one old pixel's kBand x 3 interleaved values, and four that are carried
// along and never used.
template <typename Weighed>
struct LanesOf;
template <>
struct LanesOf<std::uint32_t> {
    typedef std::uint32_t type __attribute__((vector_size(64)));
};
template <>
struct LanesOf<double> {
    typedef double type __attribute__((vector_size(128)));
};
template <typename Weighed>
using Lanes = typename LanesOf<Weighed>::type;
constexpr std::size_t kLanes = 16;
// The division's lanes: the sums converted to doubles, their quotients, and those as bytes.
typedef double DoubleLanes __attribute__((vector_size(128)));
typedef std::int32_t Int32Lanes __attribute__((vector_size(64)));
typedef std::uint8_t Bytes __attribute__((vector_size(16)));
constexpr std::size_t kPixelValues = 3 * kBand;  // the lanes used
static_assert(kPixelValues <= kLanes);

// The band's rows summed and interleaved in one pass, when each spans at most kShortSpan old rows (any
// new row at least half as tall as the old picture's): band[kBand i + j] = sum over k of weights[j][k] x
// rows[j][k][i]. Shorter spans are padded with a weight of zero on a row they already have, so that
// the loop has one shape; one pass then replaces a row pass a new row and the interleaving after it.
// Bands whose rows all span two old rows or fewer (most, when the picture shrinks by little) skip the
// third.
constexpr int kShortSpan = 3;

template <typename RowSum, typename Weighed, int kTaps>
GR_AREA_LOOP void sumBandRows(const std::uint8_t* const (&rows)[kBand][kShortSpan],
                              const std::uint32_t (&weights)[kBand][kShortSpan], std::size_t begin,
                              std::size_t n, Weighed* __restrict band) {
    static_assert(kBand == 4 && kShortSpan == 3);
    const std::uint8_t* __restrict a0 = rows[0][0];
    const std::uint8_t* __restrict b0 = rows[0][1];
    const std::uint8_t* __restrict c0 = rows[0][2];
    const std::uint8_t* __restrict a1 = rows[1][0];
    const std::uint8_t* __restrict b1 = rows[1][1];
    const std::uint8_t* __restrict c1 = rows[1][2];
    const std::uint8_t* __restrict a2 = rows[2][0];
    const std::uint8_t* __restrict b2 = rows[2][1];
    const std::uint8_t* __restrict c2 = rows[2][2];
    const std::uint8_t* __restrict a3 = rows[3][0];
    const std::uint8_t* __restrict b3 = rows[3][1];
    const std::uint8_t* __restrict c3 = rows[3][2];
    const RowSum wa0 = weights[0][0], wb0 = weights[0][1], wc0 = weights[0][2];
    const RowSum wa1 = weights[1][0], wb1 = weights[1][1], wc1 = weights[1][2];
    const RowSum wa2 = weights[2][0], wb2 = weights[2][1], wc2 = weights[2][2];
    const RowSum wa3 = weights[3][0], wb3 = weights[3][1], wc3 = weights[3][2];
    for (std::size_t i = begin; i < n; ++i) {
        band[4 * i] = static_cast<Weighed>(wa0 * a0[i] + wb0 * b0[i] + (kTaps == 3 ? wc0 * c0[i] : 0));
        band[4 * i + 1] = static_cast<Weighed>(wa1 * a1[i] + wb1 * b1[i] + (kTaps == 3 ? wc1 * c1[i] : 0));
        band[4 * i + 2] = static_cast<Weighed>(wa2 * a2[i] + wb2 * b2[i] + (kTaps == 3 ? wc2 * c2[i] : 0));
        band[4 * i + 3] = static_cast<Weighed>(wa3 * a3[i] + wb3 * b3[i] + (kTaps == 3 ? wc3 * c3[i] : 0));
    }
}

// A sum below 2^32 - total / 2 divided by total, rounded half up, exactly (see the top of the file).
//
// Where the processor has AVX-512 and the total allows, the hand-written loops divide by a multiply
// instead: with n' = n + total / 2 <= N = 255 total + total / 2 < 2^32, M = ceil(2^s / total) < 2^32
// and e = M total - 2^s, n' M / 2^s = n' / total + n' e / (total 2^s), so floor(n' M / 2^s) is the
// quotient while N e < 2^s (the excess stays below 1 / total). The largest such shift of 32 or more
// is taken; a total that has none (1, and perhaps a few near the largest) keeps the doubles.
struct MultiplyDivision {
    std::uint32_t half = 0;
    std::uint32_t multiplier = 0;  // 0: none
    int shift = 0;
};

MultiplyDivision multiplyDivision(std::uint64_t total);

// rows[j][k] = quotients[kBand k + j]: the band's interleaved quotients, as bytes, into its kBand rows.
GR_AREA_LOOP void deinterleave(const std::uint8_t* __restrict quotients, std::size_t n,
                               std::uint8_t* const* rows) {
    static_assert(kBand == 4);
    std::uint8_t* __restrict r0 = rows[0];
    std::uint8_t* __restrict r1 = rows[1];
    std::uint8_t* __restrict r2 = rows[2];
    std::uint8_t* __restrict r3 = rows[3];
    for (std::size_t k = 0; k < n; ++k) {
        r0[k] = quotients[4 * k];
        r1[k] = quotients[4 * k + 1];
        r2[k] = quotients[4 * k + 2];
        r3[k] = quotients[4 * k + 3];
    }
}

// New columns are weighed, divided and spread over the band's rows this many at a time, so that their
// quotients are still in the first-level cache when they are spread.
constexpr std::size_t kColumnChunk = 512;

#if GR_AREA_AVX512
// The processor has AVX-512 F and BW, which the hand-written loops need.
bool hasAvx512();

// Sixteen sums below 2^32 - total / 2 divided by total, rounded half up, by the multiply (see
// MultiplyDivision): the 64-bit products of the even lanes and of the odd ones, each shifted so that
// its quotient lands in its own lane; as 32-bit quotients.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i quotientsAvx512(__m512i sums,
                                                                                       MultiplyDivision by) {
    // (The masked forms, all lanes kept: GCC 12's unmasked ones start from an undefined vector its
    // own warnings object to.)
    constexpr __mmask8 all = 0xFF;
    const __m512i n = _mm512_add_epi32(sums, _mm512_set1_epi32(static_cast<int>(by.half)));
    const __m512i multiplier = _mm512_set1_epi64(by.multiplier);
    const __m512i even = _mm512_maskz_mul_epu32(all, n, multiplier);
    const __m512i odd = _mm512_maskz_mul_epu32(all, _mm512_maskz_srli_epi64(all, n, 32), multiplier);
    return _mm512_mask_blend_epi32(0xAAAA, _mm512_maskz_srl_epi64(all, even, _mm_cvtsi32_si128(by.shift)),
                                   _mm512_maskz_srl_epi64(all, odd, _mm_cvtsi32_si128(by.shift - 32)));
}

// The same quotients as sixteen bytes.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m128i divideAvx512(__m512i sums,
                                                                                    MultiplyDivision by) {
    __m128i bytes = _mm512_maskz_cvtepi32_epi8(0xFFFF, quotientsAvx512(sums, by));
    asm("" : "+x"(bytes));  // narrowed in a register and stored whole (see keepInRegister)
    return bytes;
}

// The hand-written AVX-512 loops of the bands route (area_average_bands_avx512.cpp), for the narrow
// sums: a band's rows summed and interleaved (taps 2 or 3), its columns weighed and divided by the
// multiply, and the division alone.
void sumBandRowsAvx512(const std::uint8_t* const (&rows)[kBand][kShortSpan],
                       const std::uint32_t (&weights)[kBand][kShortSpan], int taps, std::size_t n,
                       std::uint32_t* band);
void finishBandAvx512(const std::uint32_t* band, const ColumnTaps<std::uint32_t>& columns,
                      std::size_t newWidth, MultiplyDivision by, std::uint8_t* quotients,
                      std::uint8_t* const* rows);
void divideSumsAvx512(const std::uint32_t* sums, std::size_t count, MultiplyDivision by, std::uint8_t* out);

// The route for sizes close to the photo's own (area_average_near.cpp): the picture shrunk, or false
// (out untouched) where the processor, the total or the columns do not allow it.
bool shrinkNear(const Bitmap& source, int width, int height, Bitmap& out);
#endif

// The bands route (area_average_bands.cpp), with sums of the given width.
Bitmap downscaleByBands(const Bitmap& source, int width, int height, detail::Sums sums);

}  // namespace gr::area_average
