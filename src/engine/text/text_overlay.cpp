#include "engine/text/text_overlay.h"

#include <algorithm>
#include <cstring>

namespace gr {

TextMeasures measureText(const TextSettings& settings, const TextRasteriser& rasteriser) {
    TextMeasures m;
    m.tw = rasteriser.textWidth(settings.font, settings.text);
    m.th = rasteriser.textHeight(settings.font, settings.text);
    m.tr = settings.font.italicOnly() ? rasteriser.textWidth(settings.font, settings.text + " ") : m.tw;
    return m;
}

TextPosition placeText(int placement, TextPosition current, int resultWidth, int resultHeight,
                       int sourceWidth, int sourceHeight, const TextMeasures& measures) {
    const int W = resultWidth;
    const int H = resultHeight;
    // The frame's border on each side; 0 without a frame. C++ division truncates toward zero, as the
    // placements are defined.
    const int mx = (resultWidth - sourceWidth) / 2;
    const int my = (resultHeight - sourceHeight) / 2;
    const int left = mx + 3;
    const int centreX = (W - measures.tw) / 2;
    const int right = W - (mx + 3) - measures.tr;
    const int top = my + 3;
    const int middleY = (H - measures.th) / 2;
    // Drawn 5 pixels above the position, the cell's bottom ends 2 pixels above the inner edge H - my.
    const int bottom = H - my + 3 - measures.th;
    switch (placement) {
        case tpTopLeft:
            return {left, top};
        case tpTopMiddle:
            return {centreX, top};
        case tpTopRight:
            return {right, top};
        case tpMiddleLeft:
            return {left, middleY};
        case tpCenter:
            return {centreX, middleY};
        case tpMiddleRight:
            return {right, middleY};
        case tpBottomLeft:
            return {left, bottom};
        case tpBottomMiddle:
            return {centreX, bottom};
        case tpBottomRight:
            return {right, bottom};
        default:
            return current;
    }
}

TextPosition clampTextPosition(TextPosition position, int maximumX, int maximumY) {
    return {std::clamp(position.x, 0, std::max(0, maximumX)),
            std::clamp(position.y, 0, std::max(0, maximumY))};
}

TextPosition textCorner(TextPosition position) {
    return {position.x - 1, position.y - 5};
}

void averageBlocks(const Bitmap& large, Bitmap& small) {
    const int w = small.width();
    for (int r = 0; r < small.height(); ++r) {
        const std::uint8_t* a = large.row(2 * r);
        const std::uint8_t* b = large.row(2 * r + 1);
        std::uint8_t* out = small.row(r);
        for (int i = 0; i < w; ++i, a += 6, b += 6, out += 3) {
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>((a[c] + a[c + 3] + b[c] + b[c + 3]) >> 2);
        }
    }
}

namespace {

// Each pixel of small becomes a 2 x 2 block of large (large is exactly twice small's size).
void doubleInto(const Bitmap& small, Bitmap& large) {
    const int w = small.width();
    for (int r = 0; r < small.height(); ++r) {
        const std::uint8_t* in = small.row(r);
        std::uint8_t* out = large.row(2 * r);
        for (int i = 0; i < w; ++i, in += 3, out += 6) {
            out[0] = out[3] = in[0];
            out[1] = out[4] = in[1];
            out[2] = out[5] = in[2];
        }
        std::memcpy(large.row(2 * r + 1), large.row(2 * r), large.stride());
    }
}

}  // namespace

void WriteAntiAlias(Bitmap& canvas, int x, int y, const std::string& s, const TextFont& font,
                    ColourValue colour, const TextRasteriser& rasteriser) {
    const int w = rasteriser.textWidth(font, s) + 10;
    const int h = rasteriser.textHeight(font, s);
    if (w <= 0 || h <= 0) return;
    // Only the part of the box on the canvas is read and written back. Work pictures of the whole box
    // keep the glyphs where the rasteriser puts them; their area off the canvas stays white and is
    // never copied back.
    Bitmap small(w, h);
    small.drawFrom(canvas, 0, 0, x, y, w, h);
    Bitmap large(2 * w, 2 * h);
    doubleInto(small, large);
    TextFont doubled = font;
    doubled.size = font.size * 2;
    rasteriser.drawText(large, -2, 0, doubled, colour, s);
    averageBlocks(large, small);
    canvas.drawFrom(small, x, y);
}

void TextPreview::saveBackground(const Bitmap& result, const TextSettings& settings, TextPosition position,
                                 const TextRasteriser& rasteriser) {
    const std::string padded = settings.text + " ";
    const int reach = std::max(0, rasteriser.overhang(settings.font));
    const int width = rasteriser.textWidth(settings.font, padded) + 50;
    const int height = rasteriser.textHeight(settings.font, padded) + 20;
    const int drawnWidth = rasteriser.textWidth(settings.font, settings.text);
    const int drawnHeight = rasteriser.textHeight(settings.font, settings.text);
    corner_ = textCorner(position);
    origin_ = {corner_.x - reach, corner_.y - reach};
    const int savedWidth = std::max(1, reach + std::max(width, drawnWidth + reach));
    const int savedHeight = std::max(1, reach + std::max(height, drawnHeight + reach));
    if (background_.width() != savedWidth || background_.height() != savedHeight)
        background_.reset(savedWidth, savedHeight);
    background_.drawFrom(result, 0, 0, origin_.x, origin_.y, savedWidth, savedHeight);
}

void TextPreview::erase(Bitmap& result) const {
    // Only what was read from the result goes back: the rest of the saved box lay outside it.
    result.drawFrom(background_, origin_.x, origin_.y);
}

void TextPreview::write(Bitmap& result, const TextSettings& settings, TextPosition position,
                        const TextRasteriser& rasteriser) {
    saveBackground(result, settings, position, rasteriser);
    rasteriser.drawText(result, corner_.x, corner_.y, settings.font, settings.colour, settings.text);
}

TextPreview::Box TextPreview::box(const Bitmap& result) const {
    const int x0 = std::clamp(origin_.x, 0, result.width());
    const int y0 = std::clamp(origin_.y, 0, result.height());
    const int x1 = std::clamp(origin_.x + background_.width(), 0, result.width());
    const int y1 = std::clamp(origin_.y + background_.height(), 0, result.height());
    return {x0, y0, x1 - x0, y1 - y0};
}

void ApplyTextOverlay(Bitmap& result, int sourceWidth, int sourceHeight, TextSettings& settings,
                      const TextRasteriser& rasteriser) {
    // Activation sets the scroll bars' ranges to the new result (clamping the positions), the preview
    // redraw places the text, and the confirmation erases the preview and writes the final text. The
    // preview's save and erase give back the same pixels, so only the final text remains.
    const int W = result.width();
    const int H = result.height();
    TextPosition position = clampTextPosition({settings.x, settings.y}, W, H);
    position = clampTextPosition(placeText(settings.placement, position, W, H, sourceWidth, sourceHeight,
                                           measureText(settings, rasteriser)),
                                 W, H);
    settings.x = position.x;
    settings.y = position.y;
    const TextPosition corner = textCorner(position);
    WriteAntiAlias(result, corner.x, corner.y, settings.text + " ", settings.font, settings.colour,
                   rasteriser);
}

}  // namespace gr
