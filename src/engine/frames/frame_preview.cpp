/*
 * Paints the preview in layers straight into one bitmap, each layer covering the one before, so
 * the order of the calls decides what stays visible. The realistic style stretches the frame
 * picture in, reads those pixels back to find where the moulding ends, then lays fill colour and
 * photo inside it. The other styles build ground, margin strips, photo and line from plain
 * rectangles. The black border comes last in every case.
 */
#include "engine/frames/frame_preview.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gr {
namespace {

// The right and bottom bounds are exclusive. Clipping lets callers pass negative or oversized
// corners, and a rectangle left empty or inverted by it draws nothing.
void fillRect(Bitmap& p, int x0, int y0, int x1, int y1, ColourValue colour) {
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(p.width(), x1);
    y1 = std::min(p.height(), y1);
    const auto b = static_cast<std::uint8_t>(colourBlue(colour));
    const auto g = static_cast<std::uint8_t>(colourGreen(colour));
    const auto r = static_cast<std::uint8_t>(colourRed(colour));
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* q = p.row(y) + 3 * x0;
        for (int x = x0; x < x1; ++x, q += 3) {
            q[0] = b;
            q[1] = g;
            q[2] = r;
        }
    }
}

ColourValue colourValueAt(const Bitmap& p, int x, int y) {
    const std::uint8_t* q = p.row(y) + 3 * x;
    return rgbColour(q[2], q[1], q[0]);
}

// The frame picture stretched into the 700 x 700 square, nearest pixel (the column of preview x is
// x * frame width div 700), only the part the preview shows.
void stretchFrameCorner(Bitmap& preview, const Bitmap& frame) {
    const int size = preview.width();
    std::vector<int> columns(static_cast<std::size_t>(size));
    for (int x = 0; x < size; ++x)
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<long long>(x) * frame.width() / kFramePreviewStretch);
    for (int y = 0; y < preview.height(); ++y) {
        // With 200 rows the preview shows only the frame's first 28 percent or so: for a frame
        // 1400 high, row 199 reads row 398.
        const int sy = static_cast<int>(static_cast<long long>(y) * frame.height() / kFramePreviewStretch);
        const std::uint8_t* in = frame.row(std::min(sy, frame.height() - 1));
        std::uint8_t* out = preview.row(y);
        for (int x = 0; x < size; ++x, out += 3) {
            const std::uint8_t* s =
                in + 3 * std::min(columns[static_cast<std::size_t>(x)], frame.width() - 1);
            out[0] = s[0];
            out[1] = s[1];
            out[2] = s[2];
        }
    }
}

// Both corners are included, hence the + 1 on fillRect's exclusive bounds.
void rectangleOutline(Bitmap& p, int x0, int y0, int x1, int y1) {
    fillRect(p, x0, y0, x1 + 1, y0 + 1, 0);
    fillRect(p, x0, y1, x1 + 1, y1 + 1, 0);
    fillRect(p, x0, y0, x0 + 1, y1 + 1, 0);
    fillRect(p, x1, y0, x1 + 1, y1 + 1, 0);
}

}  // namespace

void FramePreviewRedraw(Bitmap& preview, const FrameSettings& settings, const Bitmap& source,
                        const FramePictures& frames) {
    if (preview.width() != kFramePreviewSize || preview.height() != kFramePreviewSize)
        preview.reset(kFramePreviewSize, kFramePreviewSize);
    // The margin counts both sides together, so 41 gives 20 pixels before the photo.
    const int m = settings.margin / 2;
    const int last = kFramePreviewSize - 1;
    if (settings.style == fsRealistic) {
        const int number =
            settings.frameNumber >= 1 && settings.frameNumber <= static_cast<int>(frames.size())
                ? settings.frameNumber
                : 1;
        const Bitmap& frame = frames[static_cast<std::size_t>(number - 1)];
        if (!frame.empty()) stretchFrameCorner(preview, frame);
        // The inner edges of the top and left borders: the first dark pixel seen from the inside.
        int a = 0;
        for (int y = last; y >= 0; --y) {
            // Blue weighs most in the colour value: a pixel with blue 239 or more never counts as
            // dark, one with blue 237 or less does.
            if (colourValueAt(preview, 180, y) < kFramePreviewDark) {
                a = y;
                break;
            }
        }
        int c = 0;
        for (int x = last; x >= 0; --x) {
            if (colourValueAt(preview, x, 180) < kFramePreviewDark) {
                c = x;
                break;
            }
        }
        // Must follow both scans, since it overwrites the pixels they read. The photo then starts
        // m further in, leaving a strip of fill colour that wide.
        fillRect(preview, c, a, kFramePreviewSize, kFramePreviewSize, settings.fillColour);
        preview.drawFrom(source, c + m, a + m);
    } else if (settings.style <= fsLined && settings.margin > 0) {
        fillRect(preview, 0, 0, kFramePreviewSize, kFramePreviewSize, rgbColour(128, 128, 128));
        fillRect(preview, 2, 2, kFramePreviewSize, m + 2, settings.fillColour);
        fillRect(preview, 2, 2, m + 2, kFramePreviewSize, settings.fillColour);
        preview.drawFrom(source, m, m);
        // Margin 40 puts the line on row and column 18, with one pixel of fill before the photo at
        // 20. Below margin 8 it is clipped away or hidden by the border.
        if (settings.style == fsLined) {
            // Two lines from (m - 2, m - 2), to the right and downwards, past the preview's edge.
            fillRect(preview, m - 2, m - 2, kFramePreviewSize, m - 1, settings.lineColour);
            fillRect(preview, m - 2, m - 2, m - 1, kFramePreviewSize, settings.lineColour);
        }
    }
    rectangleOutline(preview, 0, 0, last, last);
    rectangleOutline(preview, 1, 1, last - 1, last - 1);
}

}  // namespace gr
