#include "ui/parameters/preview_area.h"

#include <algorithm>
#include <cstring>

namespace gr {

int centredCropOffset(int sourceExtent) {
    return sourceExtent > kPreviewSize ? sourceExtent / 2 - kPreviewSize / 2 : 0;
}

PreviewCrop dragCrop(PreviewCrop crop, int dx, int dy, int sourceWidth, int sourceHeight) {
    crop.left -= dx;
    crop.top -= dy;
    if (crop.left < 0) crop.left = 0;
    if (crop.top < 0) crop.top = 0;
    if (crop.left > sourceWidth - kPreviewSize) crop.left = sourceWidth - kPreviewSize;
    if (crop.top > sourceHeight - kPreviewSize) crop.top = sourceHeight - kPreviewSize;
    // The right-edge clamp turns negative for a narrow source; such a source is shown from its edge.
    if (sourceWidth < kPreviewSize) crop.left = 0;
    if (sourceHeight < kPreviewSize) crop.top = 0;
    return crop;
}

void copyPreviewArea(const Bitmap& source, PreviewCrop crop, Bitmap& preview) {
    preview.reset(kPreviewSize, kPreviewSize);  // white where the source does not reach
    // Bitmap::drawFrom clips a rectangle to both pictures, so offsets past the source copy nothing.
    preview.drawFrom(source, 0, 0, crop.left, crop.top, kPreviewSize, kPreviewSize);
}

void drawPreviewBorder(Bitmap& preview) {
    const int width = preview.width();
    const int height = preview.height();
    const int band = 3;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = preview.row(y);
        if (y < band || y >= height - band) {
            std::memset(row, 0, preview.stride());
            continue;
        }
        const int left = std::min(band, width);
        std::memset(row, 0, static_cast<std::size_t>(left) * Bitmap::kChannels);
        const int right = std::max(width - band, 0);
        std::memset(row + static_cast<std::size_t>(right) * Bitmap::kChannels, 0,
                    static_cast<std::size_t>(width - right) * Bitmap::kChannels);
    }
}

}  // namespace gr
