// Plain transcription: reference::EllipseCovers in tests/reference/styles_reference_painting.cpp.

#include "engine/styles/ellipse.h"

#include <algorithm>
#include <cstdlib>

namespace gr {

EllipseSpan EllipseRowSpan(int width, int height, int row) {
    if (width <= 0 || height <= 0 || width > kMaxEllipseSide || height > kMaxEllipseSide || row < 0 ||
        row >= height) {
        return {};
    }
    const std::int64_t w = width, h = height;
    const std::int64_t dy = 2 * static_cast<std::int64_t>(row) + 1 - h;
    // Reach: the largest |dx| painted in this row. |dx| runs over w - 1, w - 3, ... down to 0 or 1.
    std::int64_t reach = w - 1;
    if (std::llabs(dy) > 1) {  // not a middle row: the centre test decides, down to the middle column
        const std::int64_t room = w * w * (h * h - dy * dy);  // dx^2 h^2 may not exceed this
        while (reach > 1 && reach * reach * h * h > room)
            reach -= 2;
    }
    const int left = static_cast<int>((w - 1 - reach) / 2);
    return {left, left + static_cast<int>(reach) + 1};
}

void FillEllipse(Bitmap& picture, int left, int top, int right, int bottom, std::uint8_t blue,
                 std::uint8_t green, std::uint8_t red) {
    const int w = right - left;
    const int h = bottom - top;
    if (w <= 0 || h <= 0 || w > kMaxEllipseSide || h > kMaxEllipseSide) return;
    const int firstRow = std::max(0, top);
    const int lastRow = std::min(picture.height(), bottom);  // exclusive
    for (int y = firstRow; y < lastRow; ++y) {
        const EllipseSpan span = EllipseRowSpan(w, h, y - top);
        const int x0 = std::max(0, left + span.left);
        const int x1 = std::min(picture.width(), left + span.right);  // exclusive
        std::uint8_t* p = picture.row(y) + 3 * static_cast<std::size_t>(std::max(x0, 0));
        for (int x = x0; x < x1; ++x, p += 3) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
}

}  // namespace gr
