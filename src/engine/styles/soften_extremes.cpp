// Softening the extreme pixels of the pencil sketch (see soften_extremes.h for what it computes).
//
// In a row everything but the left neighbour's new value is known beforehand: byte loops, which
// vectorize, form each byte's sum of the rest (the row above already softened) and whether its pixel
// is extreme. What is left is a chain from pixel to pixel, one addition and division per channel. Where
// the sums and extremeness repeat from pixel to pixel (large even areas, such as the white corners of
// the turned drawing) and a pixel comes out as its left neighbour did, the chain has settled and the
// rest of such a run takes the same value.
//
// Plain transcription: reference::SoftenExtremes in tests/reference/styles_reference_pencil_ink.cpp.

#include "engine/styles/soften_extremes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/vector_builds.h"

namespace gr {

namespace {

// x div 10 for x up to 2550 (ten bytes) as a multiply and shift, which vectorizes.
constexpr std::uint32_t kDivide10 = 6554;
constexpr bool dividesBy10Exactly() {
    for (std::uint32_t x = 0; x <= 2550; ++x)
        if ((x * kDivide10) >> 16 != x / 10) return false;
    return true;
}
static_assert(dividesBy10Exactly());

// The first byte index in [from, to) holding 0, or to.
std::size_t firstZero(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    while (from + 8 <= to) {
        std::uint64_t word;
        std::memcpy(&word, bytes + from, 8);
        if (((word - kOnes) & ~word & kHighs) != 0) break;  // some byte is 0
        from += 8;
    }
    while (from < to && bytes[from] != 0)
        ++from;
    return from;
}

// Built for AVX2 and AVX-512 too: the byte loops that prepare each row are half its time.
GR_VECTOR_BUILDS void softenExtremes(Bitmap& picture, const JobContext* job) {
    const int width = picture.width();
    const int height = picture.height();
    if (width < 3 || height < 3) return;
    const std::size_t stride = picture.stride();
    const std::size_t from = 3, to = stride - 3;  // the bytes of columns 1 .. W - 2
    std::vector<std::uint16_t> column(stride), rest(stride);
    std::vector<std::uint8_t> extreme(stride), settled(stride + 8, 0);
    // Byte masks by channel: the pixel sum at a byte of channel c is the sum of bytes i - c .. i - c + 2.
    std::array<std::vector<std::uint8_t>, 4> reach;  // takes byte i - 2, i - 1, i + 1, i + 2
    for (auto& r : reach)
        r.resize(stride);
    for (std::size_t i = 0; i < stride; ++i) {
        const std::size_t c = i % 3;
        reach[0][i] = c == 2 ? 0xFF : 0;
        reach[1][i] = c >= 1 ? 0xFF : 0;
        reach[2][i] = c <= 1 ? 0xFF : 0;
        reach[3][i] = c == 0 ? 0xFF : 0;
    }
    const std::uint8_t* back2 = reach[0].data();
    const std::uint8_t* back1 = reach[1].data();
    const std::uint8_t* on1 = reach[2].data();
    const std::uint8_t* on2 = reach[3].data();
    std::uint16_t* col = column.data();
    std::uint16_t* others = rest.data();
    std::uint8_t* ext = extreme.data();
    std::uint8_t* same = settled.data();

    for (int y = 1; y <= height - 2; ++y) {
        // Each row needs the one above softened, so the rows go one after another on this thread,
        // and the cancel flag is polled before each.
        if (job && job->cancelRequested()) return;
        const std::uint8_t* __restrict up = picture.row(y - 1);
        std::uint8_t* mid = picture.row(y);
        const std::uint8_t* __restrict down = picture.row(y + 1);
        for (std::size_t i = 0; i < stride; ++i)
            col[i] = static_cast<std::uint16_t>(up[i] + mid[i] + down[i]);
        for (std::size_t i = from; i < to; ++i) {
            const auto sum =
                static_cast<std::uint16_t>((mid[i - 2] & back2[i]) + (mid[i - 1] & back1[i]) + mid[i] +
                                           (mid[i + 1] & on1[i]) + (mid[i + 2] & on2[i]));
            ext[i] = ((sum >= 3 && sum <= 5) || sum >= 762) ? 0xFF : 0;
            // 2 x P + the eight neighbours, less the left neighbour: P + the 3 x 3 window - left.
            others[i] = static_cast<std::uint16_t>(mid[i] + col[i - 3] + col[i] + col[i + 3] - mid[i - 3]);
        }
        for (std::size_t i = from + 3; i < to; ++i)
            same[i] = (ext[i] & ext[i - 3]) != 0 && others[i] == others[i - 3] ? 0xFF : 0;
        same[to] = 0;

        std::size_t i = from;
        while (i < to) {
            if (!ext[i]) {
                i += 3;  // not extreme: keeps its value
                continue;
            }
            for (std::size_t k = i; k < i + 3; ++k) {
                const auto nine = static_cast<std::uint32_t>(others[k] + mid[k - 3]);  // at most 2550
                mid[k] = static_cast<std::uint8_t>((nine * kDivide10) >> 16);
            }
            i += 3;
            // Settled: this pixel came out as its left neighbour did, so the chain stands still for as
            // long as the pixels on the right are extreme and repeat its sums.
            if (mid[i - 3] == mid[i - 6] && mid[i - 2] == mid[i - 5] && mid[i - 1] == mid[i - 4]) {
                const std::size_t end = firstZero(same, i, to + 1);
                const std::size_t stop = end - end % 3;  // the first pixel that does not repeat
                for (; i < stop; i += 3) {
                    mid[i] = mid[i - 3];
                    mid[i + 1] = mid[i - 2];
                    mid[i + 2] = mid[i - 1];
                }
            }
        }
    }
}

}  // namespace

void SoftenExtremes(Bitmap& picture) {
    softenExtremes(picture, nullptr);
}

void SoftenExtremes(Bitmap& picture, const JobContext* job) {
    softenExtremes(picture, job);
}

}  // namespace gr
