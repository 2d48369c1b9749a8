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

#include "engine/geometry/area_average.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "engine/core/parallel.h"
#include "engine/core/vector_builds.h"
#include "engine/geometry/area_average_detail.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

namespace gr {

namespace {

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

// The old columns (or rows) under each new one, and the weight of each.
struct Span {
    int first = 0;
    int last = 0;                        // inclusive
    std::vector<std::uint32_t> weights;  // one for each of first..last
};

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
// The same as one array for all new columns (or rows): a vector a span costs more to make, at
// thousands of spans a call, than the fastest route takes to weigh a few hundred thousand values.
struct Runs {
    std::vector<int> first;          // one a new column
    std::vector<std::size_t> begin;  // where a new column's weights begin; one more at the end
    std::vector<std::uint32_t> weights;
    int count(std::size_t c) const { return static_cast<int>(begin[c + 1] - begin[c]); }
};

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

#if GR_AREA_AVX512
bool hasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#endif

#if GR_AREA_AVX512
// The loop above in AVX-512 (BW) by hand, for the narrow sums: the compiler's own vectorization widens
// every byte in two steps and multiplies in 32 bits, twelve widenings and twelve multiplies for a
// band's sixteen values. Here two old rows' bytes are widened to 16 bits, paired value by value and
// weighed with one multiply-add of pairs (vpmaddwd: the weights, at most the new height, below 2^15),
// and the lanes that pairing leaves in 128-bit order are put back in order as the band's rows are
// interleaved. The baseline and AVX2 builds, and the sanitizer builds, run the loop above.
template <int kTaps>
[[gnu::target("avx512f,avx512bw")]] void sumBandRowsAvx512(
    const std::uint8_t* const (&rows)[kBand][kShortSpan], const std::uint32_t (&weights)[kBand][kShortSpan],
    std::size_t n, std::uint32_t* band) {
    static_assert(kBand == 4 && kShortSpan == 3);
    // A row's weighed sums hold, in 128-bit quarter q, its values 8 q .. 8 q + 3 (the low pairing) or
    // 8 q + 4 .. 8 q + 7 (the high one); each output vector is one quarter of all four rows, value by
    // value. Rows 0 and 1 (and 2 and 3) are first gathered two quarters at a time: pairs[k][8 p + 2 v +
    // r] = row r's value v of quarter 2 k + p. Then one quarter of both pairs makes an output vector:
    // out[4 v + 2 s + r] = pair s's row r, value v.
    alignas(64) std::uint32_t pairIndex[2][16];
    alignas(64) std::uint32_t quarterIndex[2][16];
    for (std::uint32_t k = 0; k < 2; ++k) {
        for (std::uint32_t p = 0; p < 2; ++p) {
            for (std::uint32_t v = 0; v < 4; ++v) {
                for (std::uint32_t r = 0; r < 2; ++r) {
                    pairIndex[k][8 * p + 2 * v + r] = 16 * r + 4 * (2 * k + p) + v;
                    quarterIndex[p][4 * v + 2 * k + r] = 16 * k + 8 * p + 2 * v + r;
                }
            }
        }
    }
    const __m512i first0 = _mm512_load_si512(pairIndex[0]);
    const __m512i first1 = _mm512_load_si512(pairIndex[1]);
    const __m512i second0 = _mm512_load_si512(quarterIndex[0]);
    const __m512i second1 = _mm512_load_si512(quarterIndex[1]);
    __m512i pairWeights[kBand], lastWeights[kBand];
    for (std::size_t j = 0; j < kBand; ++j) {
        pairWeights[j] = _mm512_set1_epi32(static_cast<int>(weights[j][0] | weights[j][1] << 16));
        lastWeights[j] = _mm512_set1_epi32(static_cast<int>(weights[j][2]));
    }
    const __m512i zero = _mm512_setzero_si512();
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m512i low[kBand], high[kBand];
        for (std::size_t j = 0; j < kBand; ++j) {
            const __m512i a =
                _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[j][0] + i)));
            const __m512i b =
                _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[j][1] + i)));
            low[j] = _mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), pairWeights[j]);
            high[j] = _mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), pairWeights[j]);
            if constexpr (kTaps == 3) {
                const __m512i c = _mm512_cvtepu8_epi16(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[j][2] + i)));
                low[j] = _mm512_add_epi32(low[j],
                                          _mm512_madd_epi16(_mm512_unpacklo_epi16(c, zero), lastWeights[j]));
                high[j] = _mm512_add_epi32(high[j],
                                           _mm512_madd_epi16(_mm512_unpackhi_epi16(c, zero), lastWeights[j]));
            }
        }
        // Output vector 2 q + h holds values 8 q + 4 h .. 8 q + 4 h + 3: quarter q of half h.
        for (int h = 0; h < 2; ++h) {
            const __m512i* sums = h == 0 ? low : high;
            const __m512i rows01a = _mm512_permutex2var_epi32(sums[0], first0, sums[1]);  // quarters 0, 1
            const __m512i rows01b = _mm512_permutex2var_epi32(sums[0], first1, sums[1]);  // quarters 2, 3
            const __m512i rows23a = _mm512_permutex2var_epi32(sums[2], first0, sums[3]);
            const __m512i rows23b = _mm512_permutex2var_epi32(sums[2], first1, sums[3]);
            std::uint32_t* out = band + kBand * i + 16 * static_cast<std::size_t>(h);
            _mm512_storeu_si512(out, _mm512_permutex2var_epi32(rows01a, second0, rows23a));
            _mm512_storeu_si512(out + 32, _mm512_permutex2var_epi32(rows01a, second1, rows23a));
            _mm512_storeu_si512(out + 64, _mm512_permutex2var_epi32(rows01b, second0, rows23b));
            _mm512_storeu_si512(out + 96, _mm512_permutex2var_epi32(rows01b, second1, rows23b));
        }
    }
    sumBandRows<std::uint32_t, std::uint32_t, kTaps>(rows, weights, i, n, band);
}
#endif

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

struct NarrowDivision {
    explicit NarrowDivision(std::uint64_t total)
        // A sum as an int32 biased by -2^31 converts to a double in vector lanes; the bias, the half
        // for rounding and the half that keeps the quotient off integers come back in one exact
        // constant.
        : inverse(1.0 / static_cast<double>(total)),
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
        : inverse(1.0 / static_cast<double>(total)), offset(static_cast<double>(total / 2) + 0.5) {}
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
        if (taps == 3) return sumBandRowsAvx512<3>(rows, weights, n, band);
        return sumBandRowsAvx512<2>(rows, weights, n, band);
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

#if GR_AREA_AVX512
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

// weighColumns and finishBand for the narrow sums, with the division by a multiply. (The divisor's
// constants are taken by value, so that they stay in registers while the quotients are stored.)
template <std::size_t kTaps>
[[gnu::target("avx512f,avx512bw")]] void finishBandAvx512(const std::uint32_t* band,
                                                          const ColumnTaps<std::uint32_t>& columns,
                                                          std::size_t newWidth, MultiplyDivision by,
                                                          std::uint8_t* quotients,
                                                          std::uint8_t* const* rows) {
    const std::size_t taps = kTaps != 0 ? kTaps : static_cast<std::size_t>(columns.taps);
    const int* first = columns.first.data();
    for (std::size_t begin = 0; begin < newWidth; begin += kColumnChunk) {
        const std::size_t end = std::min(newWidth, begin + kColumnChunk);
        const std::uint32_t* weights = columns.weights.data() + begin * taps;
        for (std::size_t c = begin; c < end; ++c) {
            const std::uint32_t* p = band + kPixelValues * static_cast<std::size_t>(first[c]);
            __m512i sum =
                _mm512_mullo_epi32(_mm512_loadu_si512(p), _mm512_set1_epi32(static_cast<int>(weights[0])));
            for (std::size_t k = 1; k < taps; ++k) {
                sum = _mm512_add_epi32(sum,
                                       _mm512_mullo_epi32(_mm512_loadu_si512(p + kPixelValues * k),
                                                          _mm512_set1_epi32(static_cast<int>(weights[k]))));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(quotients + kPixelValues * (c - begin)),
                             divideAvx512(sum, by));
            weights += taps;
        }
        std::uint8_t* chunkRows[kBand];
        for (std::size_t j = 0; j < kBand; ++j)
            chunkRows[j] = rows[j] + 3 * begin;
        deinterleave(quotients, 3 * (end - begin), chunkRows);
    }
}

void finishBandAvx512(const std::uint32_t* band, const ColumnTaps<std::uint32_t>& columns,
                      std::size_t newWidth, MultiplyDivision by, std::uint8_t* quotients,
                      std::uint8_t* const* rows) {
    switch (columns.taps) {
        case 1:
            return finishBandAvx512<1>(band, columns, newWidth, by, quotients, rows);
        case 2:
            return finishBandAvx512<2>(band, columns, newWidth, by, quotients, rows);
        case 3:
            return finishBandAvx512<3>(band, columns, newWidth, by, quotients, rows);
        case 4:
            return finishBandAvx512<4>(band, columns, newWidth, by, quotients, rows);
        case 5:
            return finishBandAvx512<5>(band, columns, newWidth, by, quotients, rows);
        case 6:
            return finishBandAvx512<6>(band, columns, newWidth, by, quotients, rows);
        default:
            return finishBandAvx512<0>(band, columns, newWidth, by, quotients, rows);
    }
}
#endif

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

#if GR_AREA_AVX512
[[gnu::target("avx512f,avx512bw")]] void divideSumsAvx512(const std::uint32_t* sums, std::size_t count,
                                                          MultiplyDivision by, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; i += kLanes) {
        const std::size_t n = std::min(kLanes, count - i);
        alignas(64) std::uint32_t lanes[kLanes] = {};
        std::memcpy(lanes, sums + i, n * sizeof *sums);
        alignas(16) std::uint8_t q[kLanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(q), divideAvx512(_mm512_load_si512(lanes), by));
        std::memcpy(out + i, q, n);
    }
}
#endif

#if GR_AREA_AVX512
// The route for sizes close to the photo's own, on processors with AVX-512 VBMI and VNNI: each new
// row's values are made straight from the old rows' bytes, with no sums in memory and no interleaving.
// Sixteen consecutive new values (five or six new pixels) need old bytes from one window of at most 64;
// a byte permute (vpermb) lays two of each value's column taps side by side as 16-bit pairs, and one
// multiply-add of pairs (vpmaddwd, vpdpwssd) weighs them (the column weights are at most the new
// width, kept below 2^15). Each old row under the new row is weighed so, those sums are weighed by row
// in 32 bits and divided by the multiply. Every step adds and multiplies modulo 2^32, and the total,
// at most 255 W H, is below 2^32 for the narrow sums, so it comes out exact. The windows, permutes and
// weights depend only on the columns: they are made once a call, for chunks of sixteen new values, and
// a band of new rows is walked four chunks (64 new values) at a time, so that their tables stay in
// registers over the band's rows, and a new row's first old row, usually the row before's last, is
// weighed once for both. The quotients are written to the new rows as they stand.
//
// The byte permutes are the dearest step, so three or four taps (a shrink to between a half and
// three quarters or so) are laid out as a quad of bytes instead, one permute for all four: each weight,
// below 2^14, is split into its high and low seven bits, and the quad is weighed by each with one
// multiply-add of unsigned bytes by signed ones (vpdpbusd): 128 x high + low.
//
// A chunk's layout: kPairs pairs of 16-bit values, or the quad.
constexpr int kMostPairs = 3;  // at most six column taps
constexpr int kQuad = 4;
constexpr int permutesOf(int layout) {
    return layout == kQuad ? 1 : layout;
}
constexpr int weightsOf(int layout) {
    return layout == kQuad ? 2 : layout;
}
constexpr int kNearBand = 16;        // new rows walked together
constexpr std::size_t kGroup = 4;    // chunks of sixteen values made at once
constexpr std::size_t kWindow = 64;  // old bytes a chunk may draw on

struct NearTaps {
    int layout = 0;
    std::size_t groups = 0;
    std::vector<std::size_t> start;  // a chunk's window, from its row's start
    // A chunk's byte permutes, then its weights: one vector each a pair of taps (16-bit weights), or
    // for the quad one permute and the weights' high and low seven bits as bytes.
    struct alignas(64) Vector {
        std::uint8_t bytes[kWindow];
    };
    std::vector<Vector> vectors;
    std::uint64_t loadMask = ~std::uint64_t{0};  // the window's bytes that lie in a row shorter than it
    std::uint64_t lastMask = ~std::uint64_t{0};  // the last group's values that lie in the new row
};

// The tables for these columns, or false when some chunk needs more than kWindow old bytes or more
// than 2 kMostPairs taps. The last group is padded with chunks of zero weights.
bool nearTaps(const Runs& columns, std::size_t oldValues, std::size_t newValues, NearTaps& out) {
    int taps = 0;
    for (std::size_t c = 0; c < columns.first.size(); ++c)
        taps = std::max(taps, columns.count(c));
    const std::size_t newWidth = columns.first.size();
    const bool quad = (taps == 3 || taps == 4) && newWidth < (std::size_t{1} << 14);
    out.layout = quad ? kQuad : (taps + 1) / 2;
    if (out.layout > kMostPairs && !quad) return false;
    if (newWidth >= (std::size_t{1} << 15)) return false;
    const auto vectorsOf = static_cast<std::size_t>(permutesOf(out.layout) + weightsOf(out.layout));
    const std::size_t values = 16 * kGroup;
    out.groups = (newValues + values - 1) / values;
    const std::size_t chunks = kGroup * out.groups;
    out.start.assign(chunks, 0);
    out.vectors.assign(chunks * vectorsOf, NearTaps::Vector{});
    out.loadMask = oldValues < kWindow ? (std::uint64_t{1} << oldValues) - 1 : ~std::uint64_t{0};
    out.lastMask =
        newValues % values != 0 ? (std::uint64_t{1} << (newValues % values)) - 1 : ~std::uint64_t{0};
    for (std::size_t k = 0; k < chunks; ++k) {
        const std::size_t begin = 16 * k;
        const std::size_t end = std::min(newValues, begin + 16);
        if (begin >= newValues) {
            out.start[k] = out.start[k - 1];
            continue;
        }
        std::size_t start = 3 * static_cast<std::size_t>(columns.first[begin / 3]);
        const std::size_t lastColumn = (end - 1) / 3;
        const std::size_t last =
            3 * static_cast<std::size_t>(columns.first[lastColumn] + columns.count(lastColumn) - 1) + 2;
        if (last - start >= kWindow) return false;
        // Within the row: the last row's window must not reach past the picture.
        start = oldValues < kWindow ? 0 : std::min(start, oldValues - kWindow);
        out.start[k] = start;
        NearTaps::Vector* vectors = out.vectors.data() + k * vectorsOf;
        for (std::size_t v = begin; v < end; ++v) {
            const std::size_t c = v / 3;
            const std::size_t lane = v - begin;
            for (std::size_t t = 0; t < static_cast<std::size_t>(columns.count(c)); ++t) {
                const auto offset = static_cast<std::uint8_t>(
                    3 * (static_cast<std::size_t>(columns.first[c]) + t) + v % 3 - start);
                const std::uint32_t weight = columns.weights[columns.begin[c] + t];
                if (quad) {
                    vectors[0].bytes[4 * lane + t] = offset;
                    vectors[1].bytes[4 * lane + t] = static_cast<std::uint8_t>(weight >> 7);
                    vectors[2].bytes[4 * lane + t] = static_cast<std::uint8_t>(weight & 127);
                } else {
                    const std::size_t pair = t / 2;
                    const std::size_t word = 2 * lane + t % 2;
                    vectors[pair].bytes[2 * word] = offset;
                    const auto weight16 = static_cast<std::uint16_t>(weight);
                    std::memcpy(vectors[static_cast<std::size_t>(out.layout) + pair].bytes + 2 * word,
                                &weight16, sizeof weight16);
                }
            }
        }
    }
    return true;
}

// One old row's window weighed by column: sixteen new values' column sums.
template <int kLayout, bool kShortRows>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni"), gnu::always_inline]] inline __m512i
weighWindowAvx512(const std::uint8_t* window, __mmask64 loadMask, const __m512i* permutes,
                  const __m512i* weights) {
    constexpr __mmask64 lowBytes = 0x5555555555555555;  // a permute's bytes that start a 16-bit value
    const __m512i bytes = kShortRows ? _mm512_maskz_loadu_epi8(loadMask, window) : _mm512_loadu_si512(window);
    if constexpr (kLayout == kQuad) {
        const __m512i quads = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, permutes[0], bytes);
        const __m512i high = _mm512_dpbusd_epi32(_mm512_setzero_si512(), quads, weights[0]);
        return _mm512_dpbusd_epi32(_mm512_maskz_slli_epi32(0xFFFF, high, 7), quads, weights[1]);
    }
    __m512i sum = _mm512_madd_epi16(_mm512_maskz_permutexvar_epi8(lowBytes, permutes[0], bytes), weights[0]);
    for (int q = 1; q < kLayout; ++q)
        sum =
            _mm512_dpwssd_epi32(sum, _mm512_maskz_permutexvar_epi8(lowBytes, permutes[q], bytes), weights[q]);
    return sum;
}

// A group moves less than two cache lines along an old row; the two lines this far ahead are asked
// for early: the row is walked a group at a time, between walks over the band's other rows, too
// irregularly for the processor to see.
constexpr std::size_t kAhead = 1024;
template <bool kShortRows>
[[gnu::always_inline]] inline void prefetchAhead(const std::uint8_t* window) {
    if constexpr (!kShortRows) {
        _mm_prefetch(reinterpret_cast<const char*>(window) + kAhead, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(window) + kAhead + 64, _MM_HINT_T0);
    }
}

template <int kLayout, bool kShortRows>
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni")]] void shrinkNearAvx512(
    const Bitmap& source, const Runs& rows, const NearTaps& taps, MultiplyDivision by, Bitmap& out, int begin,
    int end) {
    static_assert(kGroup == 4);
    // Everything the loops read, in locals: the stores of bytes could alias any of it otherwise, and
    // it would be loaded again after every one.
    const std::size_t oldValues = source.stride();
    const std::uint8_t* const oldPixels = source.data();
    std::uint8_t* const newPixels = out.row(0);
    const std::size_t newValues = out.stride();
    const __mmask64 loadMask = taps.loadMask;
    const std::size_t groups = taps.groups;
    const __mmask64 lastMask = taps.lastMask;
    const NearTaps::Vector* const tables = taps.vectors.data();
    const std::size_t* const starts = taps.start.data();
    const int* const firstRows = rows.first.data();
    const std::size_t* const rowBegins = rows.begin.data();
    const std::uint32_t* const rowWeightsAll = rows.weights.data();
    // Packing four chunks' quotients (32 to 16 to 8 bits) leaves, in each 128-bit lane L, four values
    // of each chunk m in turn (dword 4 L + m); they belong at dword 4 m + L.
    alignas(64) std::uint32_t order[16];
    for (std::uint32_t m = 0; m < 4; ++m) {
        for (std::uint32_t lane = 0; lane < 4; ++lane)
            order[4 * m + lane] = 4 * lane + m;
    }
    const __m512i packed = _mm512_load_si512(order);
    for (int bandBegin = begin; bandBegin < end; bandBegin += kNearBand) {
        const int bandEnd = std::min(end, bandBegin + kNearBand);
        for (std::size_t g = 0; g < groups; ++g) {
            constexpr int kPermutes = permutesOf(kLayout);
            constexpr int kWeights = weightsOf(kLayout);
            __m512i permutes[kGroup][kPermutes], weights[kGroup][kWeights];
            const std::uint8_t* windows[kGroup];
            for (std::size_t m = 0; m < kGroup; ++m) {
                const std::size_t k = kGroup * g + m;
                const NearTaps::Vector* vectors = tables + k * (kPermutes + kWeights);
                for (int p = 0; p < kPermutes; ++p)
                    permutes[m][p] = _mm512_load_si512(vectors[p].bytes);
                for (int p = 0; p < kWeights; ++p)
                    weights[m][p] = _mm512_load_si512(vectors[kPermutes + p].bytes);
                windows[m] = oldPixels + starts[k];
            }
            const __mmask64 storeMask = g + 1 < groups ? ~__mmask64{0} : lastMask;
            int weighedRow = -1;  // the last old row weighed, and its sums
            __m512i weighed[kGroup];
            for (std::size_t m = 0; m < kGroup; ++m)
                weighed[m] = _mm512_setzero_si512();
            for (int r = bandBegin; r < bandEnd; ++r) {
                const auto row = static_cast<std::size_t>(r);
                const int firstRow = firstRows[row];
                const int lastRow = firstRow + static_cast<int>(rowBegins[row + 1] - rowBegins[row]) - 1;
                const std::uint32_t* rowWeights = rowWeightsAll + rowBegins[row];
                __m512i sums[kGroup];
                if (firstRow != weighedRow) {
                    const std::size_t from = static_cast<std::size_t>(firstRow) * oldValues;
                    prefetchAhead<kShortRows>(windows[0] + from);
                    for (std::size_t m = 0; m < kGroup; ++m)
                        weighed[m] = weighWindowAvx512<kLayout, kShortRows>(windows[m] + from, loadMask,
                                                                            permutes[m], weights[m]);
                }
                const __m512i first = _mm512_set1_epi32(static_cast<int>(rowWeights[0]));
                for (std::size_t m = 0; m < kGroup; ++m)
                    sums[m] = _mm512_mullo_epi32(weighed[m], first);
                for (int y = firstRow + 1; y <= lastRow; ++y) {
                    const std::size_t from = static_cast<std::size_t>(y) * oldValues;
                    prefetchAhead<kShortRows>(windows[0] + from);
                    const __m512i weight = _mm512_set1_epi32(static_cast<int>(rowWeights[y - firstRow]));
                    for (std::size_t m = 0; m < kGroup; ++m) {
                        weighed[m] = weighWindowAvx512<kLayout, kShortRows>(windows[m] + from, loadMask,
                                                                            permutes[m], weights[m]);
                        sums[m] = _mm512_add_epi32(sums[m], _mm512_mullo_epi32(weighed[m], weight));
                    }
                }
                weighedRow = lastRow;
                const __m512i words0 =
                    _mm512_packus_epi32(quotientsAvx512(sums[0], by), quotientsAvx512(sums[1], by));
                const __m512i words1 =
                    _mm512_packus_epi32(quotientsAvx512(sums[2], by), quotientsAvx512(sums[3], by));
                const __m512i bytes =
                    _mm512_maskz_permutexvar_epi32(0xFFFF, packed, _mm512_packus_epi16(words0, words1));
                std::uint8_t* to = newPixels + row * newValues + 16 * kGroup * g;
                if (storeMask == ~__mmask64{0})
                    _mm512_storeu_si512(to, bytes);
                else
                    _mm512_mask_storeu_epi8(to, storeMask, bytes);
            }
        }
    }
}

bool hasNearInstructions() {
    __builtin_cpu_init();
    return hasAvx512() && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vnni");
}

// The picture shrunk by the route above, or false (out untouched) where the processor, the total or
// the columns do not allow it.
bool shrinkNear(const Bitmap& source, int width, int height, Bitmap& out) {
    static const bool instructions = hasNearInstructions();
    if (!instructions) return false;
    const std::uint64_t total = std::uint64_t{static_cast<std::uint32_t>(source.width())} *
                                static_cast<std::uint32_t>(source.height());
    const MultiplyDivision by = multiplyDivision(total);
    if (by.multiplier == 0) return false;
    // Kept from one call to the next on this thread: a few hundred kilobytes, fresh pages each time.
    // (Named through a reference: in the workers' lambda the variable itself would be theirs.)
    thread_local NearTaps kept;
    NearTaps& taps = kept;
    const std::size_t newValues = 3 * static_cast<std::size_t>(width);
    if (!nearTaps(runs(source.width(), width), source.stride(), newValues, taps)) return false;
    const Runs rows = runs(source.height(), height);
    out = Bitmap(width, height, Bitmap::Uninitialized{});
    const bool shortRows = source.stride() < kWindow;
    parallelFor(height, [&](int begin, int end) {
        const auto run = [&](auto layout) {
            constexpr int kLayout = decltype(layout)::value;
            if (shortRows)
                shrinkNearAvx512<kLayout, true>(source, rows, taps, by, out, begin, end);
            else
                shrinkNearAvx512<kLayout, false>(source, rows, taps, by, out, begin, end);
        };
        switch (taps.layout) {
            case 1:
                return run(std::integral_constant<int, 1>{});
            case 2:
                return run(std::integral_constant<int, 2>{});
            case 3:
                return run(std::integral_constant<int, 3>{});
            default:
                return run(std::integral_constant<int, kQuad>{});
        }
    });
    return true;
}
#endif

}  // namespace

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
            if (route == Route::Any && shrinkNear(source, width, height, out)) return out;
#else
            static_cast<void>(route);
#endif
            return downscale<std::uint32_t, std::uint32_t, NarrowDivision>(source, width, height);
        }
        case Sums::Wide:
            return downscale<std::uint32_t, double, WideDivision>(source, width, height);
        case Sums::Widest:
            break;
    }
    return downscale<std::uint64_t, double, WideDivision>(source, width, height);
}

GR_VECTOR_BUILDS
void divideSums(const std::uint32_t* sums, std::size_t count, std::uint32_t total, std::uint8_t* out) {
    const NarrowDivision divide(total);
#if GR_AREA_AVX512
    static const bool avx512 = hasAvx512();
    if (avx512 && divide.multiply.multiplier != 0) return divideSumsAvx512(sums, count, divide.multiply, out);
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

Bitmap downscaleAreaAverage(const Bitmap& source, int width, int height) {
    return detail::downscaleAreaAverage(source, width, height,
                                        detail::narrowestSums(source.width(), source.height()));
}

}  // namespace gr
