/*
 * Builds reproducible pictures from a seeded generator, compares pictures pixel by pixel, and sets
 * the engine's thread count for a scope. The random pictures depend on the order in which numbers
 * are drawn, so an added or moved draw changes the pictures that existing seeds give.
 */
#include "support/test_pictures.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/core/parallel.h"

namespace gr::test {

namespace {
// A small generator of our own so that test pictures never depend on the library's distributions.
struct SplitMix {
    std::uint64_t state;
    std::uint32_t next() {
        // Each call adds an odd constant to the 64-bit state, which wraps, then mixes a copy of
        // it; the upper 32 bits are returned.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }
};
}  // namespace

Bitmap randomPicture(int width, int height, std::uint32_t seed) {
    Bitmap picture(width, height);
    SplitMix rng{seed * 7919ull + 1};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        // Runs over the whole stride, so any padding is filled too and takes its share of the
        // numbers.
        for (std::size_t i = 0; i < picture.stride(); ++i)
            row[i] = static_cast<std::uint8_t>(rng.next());
    }
    return picture;
}

Bitmap photoLikePicture(int width, int height, std::uint32_t seed) {
    Bitmap picture(width, height);
    SplitMix rng{seed * 104729ull + 3};
    // The remainder is 0 to 39, so the blob's centre lies at 30% to 69% of the width, and likewise
    // of the height.
    const double cx = width * (0.3 + (rng.next() % 40) / 100.0);
    const double cy = height * (0.3 + (rng.next() % 40) / 100.0);
    // The floor of 2 keeps the division by the radius below sound for tiny pictures.
    const double radius = std::max(2.0, std::min(width, height) * 0.3);
    // A width of 0 would make the remainder undefined. When the edge falls on the last column, no
    // pixel lies beyond it.
    const int edgeX = width > 0 ? static_cast<int>(rng.next() % static_cast<std::uint32_t>(width)) : 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double blob = std::exp(-(dx * dx + dy * dy) / (2 * radius * radius));
            // A single row would divide 0 by 0.
            const double sky = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
            // On the bottom row, right of the edge and far from the blob, blue is 60 - 70 = -10
            // before the noise, which is why the sums are kept as int and clamped at the end.
            int b = static_cast<int>(60 + 150 * (1 - sky) + 40 * blob);
            int g = static_cast<int>(80 + 90 * sky + 60 * blob);
            int r = static_cast<int>(50 + 60 * sky + 140 * blob);
            if (x > edgeX) {  // a hard edge, like a wall against the sky
                b -= 70;
                g -= 40;
            }
            // One draw from -4 to 4 serves all three channels, so the noise changes brightness
            // rather than hue.
            const int noise = static_cast<int>(rng.next() % 9) - 4;
            row[3 * x] = clampByte(b + noise);
            row[3 * x + 1] = clampByte(g + noise);
            row[3 * x + 2] = clampByte(r + noise);
        }
    }
    return picture;
}

Bitmap uniformPicture(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    Bitmap picture(width, height);
    picture.fill(blue, green, red);
    return picture;
}

const std::vector<Size>& awkwardSizes() {
    static const std::vector<Size> sizes = {{1, 1}, {1, 7},  {7, 1},  {2, 2},   {2, 9},   {3, 3},
                                            {4, 4}, {5, 17}, {13, 6}, {31, 29}, {64, 33}, {211, 157}};
    return sizes;
}

Bitmap gatheredRows(PictureRows& rows) {
    Bitmap picture(rows.width(), rows.height());
    // Asks for each row once, from the top down; every row handed over must hold at least stride()
    // bytes.
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(picture.row(y), rows.row(y), picture.stride());
    return picture;
}

std::string firstDifference(const Bitmap& expected, const Bitmap& actual) {
    std::ostringstream out;
    if (expected.width() != actual.width() || expected.height() != actual.height()) {
        out << "size " << actual.width() << "x" << actual.height() << ", expected " << expected.width() << "x"
            << expected.height();
        return out.str();
    }
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            // Only the three channels of each pixel count, not row padding. The values are int so
            // that the message shows numbers, not characters.
            for (int c = 0; c < 3; ++c) {
                const int e = expected.row(y)[3 * x + c];
                const int a = actual.row(y)[3 * x + c];
                if (e != a) {
                    out << "pixel (" << x << ", " << y << ") channel " << c << " is " << a << ", expected "
                        << e << " (picture " << expected.width() << "x" << expected.height() << ")";
                    return out.str();
                }
            }
        }
    }
    return {};
}

// The old count is saved before the body sets the new one, so nested objects restore theirs in
// reverse order.
EngineThreads::EngineThreads(int threads) : previous_(engineThreads()) {
    setEngineThreads(threads);
}
EngineThreads::~EngineThreads() {
    setEngineThreads(previous_);
}

}  // namespace gr::test
