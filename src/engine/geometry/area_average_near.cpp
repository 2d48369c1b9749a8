// The area average's route for sizes close to the photo's own, on processors with AVX-512 VBMI and
// VNNI (see area_average.cpp for the whole scheme and the tests that run both routes).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/core/parallel.h"
#include "engine/geometry/area_average_loops.h"

#if GR_AREA_AVX512

namespace gr::area_average {

namespace {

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

}  // namespace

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

}  // namespace gr::area_average

#endif
