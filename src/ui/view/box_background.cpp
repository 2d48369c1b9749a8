#include "ui/view/box_background.h"

#include <algorithm>

#include "engine/neighbourhood/filters3x3.h"
#include "engine/pixel/pixel_ops.h"
#include "ui/widgets/tiled_background.h"

namespace gr {

namespace {

struct Span {
    int x0, y0, x1, y1;  // half-open
};

Span clipped(const Bitmap& box, Span r) {
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, box.width());
    r.y1 = std::min(r.y1, box.height());
    return r;
}

// Copies the rectangle out into a picture of its own, runs `change` on it and copies it back. The
// rectangle is clipped to the box first, so nothing outside the box takes part in a blur.
template <typename Change>
void throughStrip(Bitmap& box, Span r, Change change) {
    r = clipped(box, r);
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return;
    Bitmap strip(r.x1 - r.x0, r.y1 - r.y0);
    strip.drawFrom(box, 0, 0, r.x0, r.y0, strip.width(), strip.height());
    change(strip);
    box.drawFrom(strip, r.x0, r.y0);
}

}  // namespace

Bitmap tiledBackground(const Bitmap& tile, int boxWidth, int boxHeight) {
    Bitmap box(std::max(boxWidth, 0), std::max(boxHeight, 0));
    if (box.empty()) return box;
    forEachTile(QSize(box.width(), box.height()), QSize(tile.width(), tile.height()),
                [&](QPoint at) { box.drawFrom(tile, at.x(), at.y()); });
    return box;
}

Bitmap composeBoxBackground(const Bitmap& tile, int boxWidth, int boxHeight, const ViewRect& picture,
                            bool sourceBox, bool zooming) {
    Bitmap box = tiledBackground(tile, boxWidth, boxHeight);
    const int L = picture.left, T = picture.top, W = picture.width, H = picture.height;
    // A picture that reaches the box's right and bottom edges hides its own shadow.
    if ((L + W >= boxWidth && T + H >= boxHeight) || zooming || box.empty()) return box;

    const int k = shadowDepth(H);
    // The shadow's lines, darkest next to the picture. Each strip is darkened at its own width: a
    // copy scaled out to the picture's width and back would only move which texture pixel lands where.
    for (int i = 0; i <= k; ++i) {
        const int amount = i * 34 - 250;
        const int s = sourceBox ? i / 2 : 0;
        const auto darken = [amount](Bitmap& strip) { Lighten(strip, amount); };
        throughStrip(box, {L + 2 * k + s, T + H + i, L + W + i + 1, T + H + i + 1}, darken);  // below
        throughStrip(box, {L + W + i, T + 2 * k + s, L + W + i + 1, T + H + i}, darken);      // right
    }
    const auto soften = [](Bitmap& band) {
        BoxBlur3x3(band);
        BoxBlur3x3(band);
    };
    throughStrip(box, {L, T + H, L + W, T + H + k}, soften);
    throughStrip(box, {L + W, T, L + W + k, T + H}, soften);
    return box;
}

}  // namespace gr
