// The bands route's hand-written AVX-512 loops, for the narrow sums: a band's short spans summed
// and interleaved in one pass, its columns weighed and divided by the multiply, and the division alone.
// The portable loops of area_average_bands.cpp give the same bytes; they run everywhere else, the
// sanitizer builds included.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/geometry/area_average_loops.h"

#if GR_AREA_AVX512

namespace gr::area_average {

namespace {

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

}  // namespace

void sumBandRowsAvx512(const std::uint8_t* const (&rows)[kBand][kShortSpan],
                       const std::uint32_t (&weights)[kBand][kShortSpan], int taps, std::size_t n,
                       std::uint32_t* band) {
    if (taps == 3) return sumBandRowsAvx512<3>(rows, weights, n, band);
    sumBandRowsAvx512<2>(rows, weights, n, band);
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

}  // namespace gr::area_average

#endif
