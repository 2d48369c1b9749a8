#include "reference/area_average_reference.h"

#include <algorithm>
#include <cstdint>

namespace gr::reference {

// New pixel (c, r) covers [c W, (c + 1) W) x [r H, (r + 1) H) in units where an old pixel (x, y) is
// [x w, (x + 1) w) x [y h, (y + 1) h). Its value: the overlap-weighted sum over all old pixels divided
// by W H, rounded half up.
Bitmap downscaleAreaAverage(const Bitmap& source, int width, int height) {
    const std::int64_t W = source.width();
    const std::int64_t H = source.height();
    Bitmap out(width, height);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            for (int k = 0; k < 3; ++k) {
                std::uint64_t sum = 0;
                // Only the old rows and columns under the new pixel overlap it; the others add nothing.
                const std::int64_t firstY = r * H / height, endY = ((r + 1) * H + height - 1) / height;
                const std::int64_t firstX = c * W / width, endX = ((c + 1) * W + width - 1) / width;
                for (std::int64_t y = firstY; y < std::min(endY, H); ++y) {
                    const std::int64_t overlapY =
                        std::min<std::int64_t>((r + 1) * H, (y + 1) * std::int64_t{height}) -
                        std::max<std::int64_t>(r * H, y * std::int64_t{height});
                    if (overlapY <= 0) continue;
                    for (std::int64_t x = firstX; x < std::min(endX, W); ++x) {
                        const std::int64_t overlapX =
                            std::min<std::int64_t>((c + 1) * W, (x + 1) * std::int64_t{width}) -
                            std::max<std::int64_t>(c * W, x * std::int64_t{width});
                        if (overlapX <= 0) continue;
                        sum += static_cast<std::uint64_t>(overlapX * overlapY) *
                               source.row(static_cast<int>(y))[3 * x + k];
                    }
                }
                const auto total = static_cast<std::uint64_t>(W * H);
                out.row(r)[3 * c + k] = static_cast<std::uint8_t>((sum + total / 2) / total);
            }
        }
    }
    return out;
}

}  // namespace gr::reference
