#pragma once
// Pictures for tests: random ones of awkward sizes, photo-like ones, and helpers to compare them.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/core/picture_rows.h"

namespace gr::test {

// Uniformly random bytes, reproducible from the seed.
Bitmap randomPicture(int width, int height, std::uint32_t seed);
// Smooth gradients, soft blobs and a few hard edges: what a photo offers a filter, reproducible.
Bitmap photoLikePicture(int width, int height, std::uint32_t seed);
Bitmap uniformPicture(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red);

// One pixel's blue, green and red, for comparing with a literal.
inline std::array<int, 3> pixelAt(const Bitmap& picture, int x, int y) {
    const std::uint8_t* p = picture.row(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

struct Size {
    int width;
    int height;
};
inline std::ostream& operator<<(std::ostream& out, const Size& size) {
    return out << size.width << "x" << size.height;
}
// The awkward sizes every optimized filter is compared on: 1x1, 1xN, Nx1, 2x2, 3x3, odd widths, a
// few hundred pixels.
const std::vector<Size>& awkwardSizes();

// Empty when equal; otherwise the size difference or the first differing pixel, for a test message.
std::string firstDifference(const Bitmap& expected, const Bitmap& actual);
// The rows a writer would be handed, asked for in order, gathered into one picture.
Bitmap gatheredRows(PictureRows& rows);

// A scoped thread count for the engine.
class EngineThreads {
  public:
    explicit EngineThreads(int threads);
    ~EngineThreads();
    EngineThreads(const EngineThreads&) = delete;
    EngineThreads& operator=(const EngineThreads&) = delete;

  private:
    int previous_;
};

// Thread counts the comparisons run at: 1, and several (more than the machine's cores, so ranges
// really interleave).
inline const int kThreadCounts[] = {1, 4};

}  // namespace gr::test
