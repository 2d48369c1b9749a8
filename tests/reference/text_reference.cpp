/*
 * Places a text on a picture, previews it, and finally draws it with smoothed edges. The preview
 * saves the pixels under the text before drawing, and each redraw puts them back first, so moved
 * text leaves no trace. The saved rectangle and its corner belong together and are replaced
 * together. The final drawing first removes the preview text, then works at double size and
 * averages down. Every copied pixel is checked against both pictures, so text may hang over an
 * edge.
 */
#include "reference/text_reference.h"

namespace gr::reference {
namespace {

bool inside(const Bitmap& p, int x, int y) {
    return x >= 0 && y >= 0 && x < p.width() && y < p.height();
}

// Skips the pixel if either end lies outside its picture. The callers rely on this and pass
// rectangles that reach past the border, even with negative corners.
void copyPixel(const Bitmap& from, int fx, int fy, Bitmap& to, int tx, int ty) {
    if (!inside(from, fx, fy) || !inside(to, tx, ty)) return;
    for (int c = 0; c < 3; ++c)
        to.row(ty)[3 * tx + c] = from.row(fy)[3 * fx + c];
}

int clampTo(int v, int maximum) {
    return v < 0 ? 0 : (v > maximum ? maximum : v);
}

}  // namespace

// Placements 1 to 9 form a grid read from top left to bottom right; other numbers keep the current
// position. The SW x SH area is centred in the picture. With W = 800, SW = 600 and a text 120
// wide, the left, middle and right positions are 103, 340 and 577.
TextPosition SetPos(int placement, TextPosition current, int W, int H, int SW, int SH,
                    const TextSettings& settings, const TextRasteriser& rasteriser, int maximumX,
                    int maximumY) {
    const int mx = (W - SW) / 2;
    const int my = (H - SH) / 2;
    const int tw = rasteriser.textWidth(settings.font, settings.text);
    const int th = rasteriser.textHeight(settings.font, settings.text);
    // Text that is italic and nothing else is measured with a trailing space, so right-hand
    // placements leave room for its lean.
    const int tr =
        settings.font.italic && !settings.font.bold && !settings.font.underline && !settings.font.strikeOut
            ? rasteriser.textWidth(settings.font, settings.text + " ")
            : tw;
    int x = current.x;
    int y = current.y;
    if (placement == 1) {
        x = mx + 3;
        y = my + 3;
    }
    if (placement == 2) {
        x = (W - tw) / 2;
        y = my + 3;
    }
    if (placement == 3) {
        x = W - (mx + 3) - tr;
        y = my + 3;
    }
    if (placement == 4) {
        x = mx + 3;
        y = (H - th) / 2;
    }
    if (placement == 5) {
        x = (W - tw) / 2;
        y = (H - th) / 2;
    }
    if (placement == 6) {
        x = W - (mx + 3) - tr;
        y = (H - th) / 2;
    }
    if (placement == 7) {
        x = mx + 3;
        y = H - my + 3 - th;
    }
    if (placement == 8) {
        x = (W - tw) / 2;
        y = H - my + 3 - th;
    }
    if (placement == 9) {
        x = W - (mx + 3) - tr;
        y = H - my + 3 - th;
    }
    // This limits the text's corner, not its far end, so the text can still run over the border.
    return {clampTo(x, maximumX), clampTo(y, maximumY)};
}

// Enlarges the background by repeating pixels, draws the text over it at twice the size, and
// averages each 2 x 2 group. Where no text falls, the four values are equal and the background
// returns unchanged.
void WriteAntiAlias(Bitmap& canvas, int x, int y, const std::string& s, const TextFont& font,
                    ColourValue colour, const TextRasteriser& rasteriser) {
    const int w = rasteriser.textWidth(font, s) + 10;
    const int h = rasteriser.textHeight(font, s);
    Bitmap small(w, h);
    Bitmap large(2 * w, 2 * h);
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w; ++i)
            copyPixel(canvas, x + i, y + r, small, i, r);
    for (int Y = 0; Y < 2 * h; ++Y)
        for (int X = 0; X < 2 * w; ++X)
            copyPixel(small, X / 2, Y / 2, large, X, Y);
    TextFont doubled = font;
    doubled.size = 2 * font.size;
    // Two pixels left at double size become one pixel left in the result.
    rasteriser.drawText(large, -2, 0, doubled, colour, s);
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w; ++i)
            for (int c = 0; c < 3; ++c) {
                const int sum = large.row(2 * r)[3 * (2 * i) + c] + large.row(2 * r)[3 * (2 * i + 1) + c] +
                                large.row(2 * r + 1)[3 * (2 * i) + c] +
                                large.row(2 * r + 1)[3 * (2 * i + 1) + c];
                // With one black pixel over a background of 200 the sum is 600, and the result is
                // 150.
                small.row(r)[3 * i + c] = static_cast<std::uint8_t>(sum >> 2);
            }
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w; ++i)
            copyPixel(small, i, r, canvas, x + i, y + r);
}

void TextWindow::EraseText(Bitmap& result) const {
    for (int r = 0; r < TextBackground.height(); ++r)
        for (int i = 0; i < TextBackground.width(); ++i)
            copyPixel(TextBackground, i, r, result, TextX + i, TextY + r);
}

// Saves the background before drawing, since EraseText depends on a copy without text. The extra
// 50 and 20 pixels leave a margin around the measured text.
void TextWindow::WriteText(Bitmap& result, const TextSettings& settings, const TextRasteriser& rasteriser) {
    TextBackground = Bitmap(rasteriser.textWidth(settings.font, settings.text + " ") + 50,
                            rasteriser.textHeight(settings.font, settings.text + " ") + 20);
    // The text's corner lies 1 left of and 5 above the scroll bar position: 103 and 53 give 102
    // and 48.
    TextX = ScrollBar1 - 1;
    TextY = ScrollBar2 - 5;
    for (int r = 0; r < TextBackground.height(); ++r)
        for (int i = 0; i < TextBackground.width(); ++i)
            copyPixel(result, TextX + i, TextY + r, TextBackground, i, r);
    rasteriser.drawText(result, TextX, TextY, settings.font, settings.colour, settings.text);
}

void TextWindow::PreviewRedraw(Bitmap& result, int SW, int SH, const TextSettings& settings,
                               const TextRasteriser& rasteriser) {
    const TextPosition p =
        SetPos(settings.placement, {ScrollBar1, ScrollBar2}, result.width(), result.height(), SW, SH,
               settings, rasteriser, ScrollBar1Max, ScrollBar2Max);
    // The clamped position goes back into the scroll bars, because WriteText takes the corner from
    // there.
    ScrollBar1 = p.x;
    ScrollBar2 = p.y;
    // Must come before WriteText, which replaces the saved background and its corner.
    EraseText(result);
    WriteText(result, settings, rasteriser);
}

// The first call sets the scroll ranges from the picture and saves the background; while the text
// is shown, later calls just redraw.
void TextWindow::Activate(Bitmap& result, int SW, int SH, const TextSettings& settings,
                          const TextRasteriser& rasteriser) {
    if (TextShown) {
        PreviewRedraw(result, SW, SH, settings, rasteriser);
        return;
    }
    ScrollBar1Max = result.width();
    ScrollBar2Max = result.height();
    ScrollBar1 = clampTo(ScrollBar1, ScrollBar1Max);
    ScrollBar2 = clampTo(ScrollBar2, ScrollBar2Max);
    // Steps 4.1 to 4.3 of the preview redraw: size, corner, save.
    TextBackground = Bitmap(rasteriser.textWidth(settings.font, settings.text + " ") + 50,
                            rasteriser.textHeight(settings.font, settings.text + " ") + 20);
    // PreviewRedraw begins by erasing, so a valid copy of the picture must already be saved.
    // Without it, the first erase would write old contents into the picture.
    TextX = ScrollBar1 - 1;
    TextY = ScrollBar2 - 5;
    for (int r = 0; r < TextBackground.height(); ++r)
        for (int i = 0; i < TextBackground.width(); ++i)
            copyPixel(result, TextX + i, TextY + r, TextBackground, i, r);
    TextShown = true;
    PreviewRedraw(result, SW, SH, settings, rasteriser);
}

// Removes the plain preview text so that its hard edges do not show under the smoothed text, which
// goes to the same corner.
void TextWindow::Confirm(Bitmap& result, const TextSettings& settings, const TextRasteriser& rasteriser) {
    EraseText(result);
    reference::WriteAntiAlias(result, TextX, TextY, settings.text + " ", settings.font, settings.colour,
                              rasteriser);
    // Tells Close that nothing is left to erase; otherwise it would put the background back over
    // the finished text.
    TextShown = false;
}

void TextWindow::Close(Bitmap& result) {
    if (TextShown) EraseText(result);
    TextShown = false;
}

// Runs the whole window sequence on a fresh window. The settings' position goes in as the scroll
// bar values and comes back placed and clamped.
void ApplyTextOverlay(Bitmap& result, int SW, int SH, TextSettings& settings,
                      const TextRasteriser& rasteriser) {
    TextWindow window;
    window.ScrollBar1 = settings.x;
    window.ScrollBar2 = settings.y;
    window.Activate(result, SW, SH, settings, rasteriser);
    window.Confirm(result, settings, rasteriser);
    window.Close(result);
    settings.x = window.ScrollBar1;
    settings.y = window.ScrollBar2;
}

}  // namespace gr::reference
