/*
 * Puts a picture into a plain margin or a photographed frame, and paints a small preview of the
 * same settings, one pixel at a time. ApplyFrame crops the picture onto a canvas of fill colour
 * and draws the outlines; for style 2 it also shades the edges and passes the canvas to AddFrame,
 * which finds the bright opening of the frame picture, scales the frame until the opening fits and
 * pastes the canvas in. FramePreviewRedraw stands apart with its own helpers. Nothing is kept
 * between calls.
 */
#include "reference/frames_reference.h"

#include <cstdint>
#include <vector>

#include "reference/area_average_reference.h"
#include "reference/ops_reference.h"

namespace gr::reference {

namespace {

// The channels are ints so that shading can take them below zero before the clamp. Their order is
// that of the bytes in a row, so brace initialisers list blue first.
struct Rgb {
    int b, g, r;
};

Rgb getPixel(const Bitmap& p, int x, int y) {
    const std::uint8_t* q = p.row(y) + 3 * x;
    return {q[0], q[1], q[2]};
}

// Writes outside the picture are dropped, which outline and the paste in AddFrame rely on.
// getPixel has no such check, so its callers must stay inside.
void setPixel(Bitmap& p, int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= p.width() || y >= p.height()) return;
    std::uint8_t* q = p.row(y) + 3 * x;
    q[0] = static_cast<std::uint8_t>(c.b);
    q[1] = static_cast<std::uint8_t>(c.g);
    q[2] = static_cast<std::uint8_t>(c.r);
}

Rgb colourOf(ColourValue c) {
    return {colourBlue(c), colourGreen(c), colourRed(c)};
}

// Rectangle outline through both corners, clipped by setPixel.
void outline(Bitmap& p, int x0, int y0, int x1, int y1, ColourValue colour) {
    for (int x = x0; x <= x1; ++x) {
        setPixel(p, x, y0, colourOf(colour));
        setPixel(p, x, y1, colourOf(colour));
    }
    for (int y = y0; y <= y1; ++y) {
        setPixel(p, x0, y, colourOf(colour));
        setPixel(p, x1, y, colourOf(colour));
    }
}

// Blue weighs most in the sum: from 245 up a pixel is bright whatever its red and green, and below
// 244 it never is. At 244 green and red decide.
bool bright(const Bitmap& f, int x, int y) {
    const Rgb c = getPixel(f, x, y);
    const long colour = c.r + 256L * c.g + 65536L * c.b;
    return colour > 16003007L;
}

}  // namespace

void FrameShadow(Bitmap& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            Rgb c = getPixel(picture, x, y);
            int* channels[3] = {&c.b, &c.g, &c.r};
            for (int* v : channels) {
                // The diagonal splits the corner, so a pixel is darkened by its row or by its
                // column, never both. Row 0 loses 80 a channel, row 9 loses 8 and row 10 nothing;
                // pixel (5, 3) loses 56.
                if (y <= 10 && y < x) {
                    *v -= (10 - y) * 8;
                    if (*v < 0) *v = 0;
                }
                if (x <= 10 && x <= y) {
                    *v -= (10 - x) * 8;
                    if (*v < 0) *v = 0;
                }
            }
            setPixel(picture, x, y, c);
        }
    }
    // The corner where both shadows meet is blurred as a separate copy, so the pixels just beyond
    // its 10 x 10 take no part.
    Bitmap corner(10, 10);
    for (int y = 0; y < 10 && y < picture.height(); ++y)
        for (int x = 0; x < 10 && x < picture.width(); ++x)
            setPixel(corner, x, y, getPixel(picture, x, y));
    reference::BoxBlur3x3(corner);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (x < picture.width() && y < picture.height()) setPixel(picture, x, y, getPixel(corner, x, y));
}

void RotateQuarter(Bitmap& picture, int angle) {
    const int w = picture.width(), h = picture.height();
    // Buffer of w x h 32-bit pixels, row 0 the bottom row of the picture.
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(w) * h);
    for (int i = 0; i < h; ++i) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = getPixel(picture, x, h - 1 - i);
            buffer[static_cast<std::size_t>(i) * w + x] = static_cast<std::uint32_t>(c.b) |
                                                          static_cast<std::uint32_t>(c.g) << 8 |
                                                          static_cast<std::uint32_t>(c.r) << 16 | 0xAB000000u;
        }
    }
    // Reads the old picture by its old size, since reset below swaps the sides; the top byte of
    // the buffer is dropped.
    auto at = [&](int row, int column) {
        const std::uint32_t v = buffer[static_cast<std::size_t>(row) * w + column];
        return Rgb{static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                   static_cast<int>((v >> 16) & 0xFF)};
    };
    picture.reset(h, w);
    // For 90 the old top left pixel lands at the top right, a clockwise turn. Any other angle
    // turns the other way, putting it at the bottom left.
    if (angle == 90) {
        for (int y = 0; y < w; ++y)
            for (int i = 0; i < h; ++i)
                setPixel(picture, i, y, at(i, y));
    } else {
        for (int c = 0; c < w; ++c)
            for (int i = h - 1; i >= 0; --i)
                setPixel(picture, i, w - 1 - c, at(h - 1 - i, c));
    }
}

namespace {

// The opening scan and the scale factors of a frame picture f around a picture of pw x ph.
struct FrameFit {
    int left = 0, right = 0, top = 0, bottom = 0;
    // Scales in 20000ths: 20000 keeps the size, 40000 doubles it.
    long long sx = 0, sy = 0;
    int framedWidth = 0, framedHeight = 0;
};

// Walks outward from the quarter points along the middle row and column while pixels are bright.
// In a frame 400 wide with columns 40 to 359 bright, left is 40 and right is 400 - 359 - 3 = 38.
// The frame must be at least 4 pixels each way, or the right and lower starting points fall
// outside it.
FrameFit fitFrame(const Bitmap& f, int pw, int ph) {
    FrameFit fit;
    const int cx = f.width() / 2, cy = f.height() / 2;
    int x = f.width() / 4;
    while (bright(f, x, cy) && x > 0) {
        fit.left = x;
        x = x - 1;
    }
    x = f.width() - f.width() / 4;
    while (bright(f, x, cy) && x < f.width() - 1) {
        fit.right = f.width() - x - 3;
        x = x + 1;
    }
    int y = f.height() / 4;
    while (bright(f, cx, y) && y > 0) {
        fit.top = y;
        y = y - 1;
    }
    y = f.height() - f.height() / 4;
    while (bright(f, cx, y) && y < f.height() - 1) {
        fit.bottom = f.height() - y - 3;
        y = y + 1;
    }
    // Each side is at most a quarter of the frame, so the opening is never zero and the divisions
    // hold. In the example it is 322, and a picture 644 wide gives sx 40000 and a framed width of
    // 800.
    const long long ow = f.width() - (fit.left + fit.right);
    const long long oh = f.height() - (fit.top + fit.bottom);
    fit.sx = (pw * 20000LL) / ow;
    fit.sy = (ph * 20000LL) / oh;
    fit.framedWidth = static_cast<int>((f.width() * fit.sx) / 20000);
    fit.framedHeight = static_cast<int>((f.height() * fit.sy) / 20000 - 1);
    return fit;
}

bool openingAtScanPoints(const Bitmap& f) {
    const int cx = f.width() / 2, cy = f.height() / 2;
    return bright(f, f.width() / 4, cy) && bright(f, f.width() - f.width() / 4, cy) &&
           bright(f, cx, f.height() / 4) && bright(f, cx, f.height() - f.height() / 4);
}

}  // namespace

void AddFrame(Bitmap& picture, int frameNumber, const FramePictures& frames) {
    Bitmap f = frames[frameNumber >= 1 && frameNumber <= 5 ? frameNumber - 1 : 0];
    // Only a landscape frame around an upright picture is turned; a tall frame stays as it is.
    if (picture.width() < picture.height() && f.height() < f.width()) reference::RotateQuarter(f, 90);
    FrameFit fit = fitFrame(f, picture.width(), picture.height());
    // A frame picture at least twice the framed picture's size each way is halved until it is not (one
    // area average by the whole power of two), unless the reduced picture loses the opening at the scan
    // points or gives no framed picture the frame step can make.
    int k = 1;
    // Without the tests for positive sizes the products would stay under the limits and the
    // doubling would not stop. A frame 4000 wide for a framed width of 900 gives k = 4, if the
    // height allows it as well.
    while (fit.framedWidth > 0 && fit.framedHeight > 0 && 2LL * k * fit.framedWidth <= f.width() &&
           2LL * k * fit.framedHeight <= f.height())
        k = 2 * k;
    if (k > 1) {
        const Bitmap reduced = reference::downscaleAreaAverage(f, f.width() / k, f.height() / k);
        if (openingAtScanPoints(reduced)) {
            const FrameFit reducedFit = fitFrame(reduced, picture.width(), picture.height());
            if (reducedFit.framedWidth > 0 && reducedFit.framedHeight > 0 &&
                reducedFit.framedWidth <= 65535 && reducedFit.framedHeight <= 65535) {
                // The fit is measured in pixels of its own frame picture, so both must be replaced
                // together.
                f = reduced;
                fit = reducedFit;
            }
        }
    }
    Bitmap framed(fit.framedWidth, fit.framedHeight);
    reference::ResampleBilinear(f, framed);
    // The opening's corner after scaling: left 40 at sx 40000 gives column 80.
    const int px = static_cast<int>((fit.left * fit.sx) / 20000),
              py = static_cast<int>((fit.top * fit.sy) / 20000);
    for (int j = 0; j < picture.height(); ++j)
        for (int i = 0; i < picture.width(); ++i)
            setPixel(framed, px + i, py + j, getPixel(picture, i, j));
    picture = framed;
}

Bitmap ApplyFrame(const Bitmap& resultIn, int sw, int sh, const FrameSettings& s,
                  const FramePictures& frames) {
    Bitmap result = resultIn;
    const int b = s.on ? s.margin : 0;
    const bool realistic = s.on && s.style == 2;
    if (realistic) reference::FrameShadow(result);
    Bitmap canvas(sw + b, sh + b);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            setPixel(canvas, x, y, colourOf(s.fillColour));
    const int m = b / 2;
    const int rw = result.width(), rh = result.height();
    // Centres the crop: 300 columns shown through 200 start at 50. A result smaller than the area
    // makes these negative, and the uncovered canvas keeps the fill colour.
    const int left = rw / 2 - sw / 2, top = rh / 2 - sh / 2;
    for (int j = 0; j < sh; ++j) {
        for (int i = 0; i < sw; ++i) {
            const int x = left + i, y = top + j;
            if (x >= 0 && y >= 0 && x < rw && y < rh) setPixel(canvas, m + i, m + j, getPixel(result, x, y));
        }
    }
    const int w2 = canvas.width(), h2 = canvas.height();
    // With an even margin these two outlines paint over the outermost two pixels of the picture
    // itself.
    if (s.on && b > 0) {
        outline(canvas, m, m, w2 - m - 1, h2 - m - 1, s.fillColour);
        outline(canvas, m + 1, m + 1, w2 - m - 2, h2 - m - 2, s.fillColour);
        if (s.style == 1) {
            // A margin of 25 puts the line at 10, two pixels outside the picture's corner at 12.
            const int c = (b - 5) / 2;
            outline(canvas, c, c, w2 - c - 1, h2 - c - 1, s.lineColour);
        }
    }
    if (realistic) {
        // The shading has to come before AddFrame, while the canvas edge is still the edge of the
        // bitmap.
        reference::FrameShadow(canvas);
        reference::AddFrame(canvas, s.frameNumber, frames);
    }
    return canvas;
}

}  // namespace gr::reference

namespace gr::reference {
namespace {

void previewSet(Bitmap& p, int x, int y, ColourValue c) {
    if (x < 0 || y < 0 || x >= p.width() || y >= p.height()) return;
    std::uint8_t* q = p.row(y) + 3 * x;
    q[0] = static_cast<std::uint8_t>(colourBlue(c));
    q[1] = static_cast<std::uint8_t>(colourGreen(c));
    q[2] = static_cast<std::uint8_t>(colourRed(c));
}

ColourValue previewGet(const Bitmap& p, int x, int y) {
    const std::uint8_t* q = p.row(y) + 3 * x;
    return rgbColour(q[2], q[1], q[0]);
}

// The far corner is excluded here, whereas previewOutline includes it.
void previewFill(Bitmap& p, int x0, int y0, int x1, int y1, ColourValue c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            previewSet(p, x, y, c);
}

void previewDraw(Bitmap& p, const Bitmap& picture, int dx, int dy) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            previewSet(p, dx + x, dy + y, previewGet(picture, x, y));
}

void previewOutline(Bitmap& p, int x0, int y0, int x1, int y1) {
    for (int x = x0; x <= x1; ++x) {
        previewSet(p, x, y0, 0);
        previewSet(p, x, y1, 0);
    }
    for (int y = y0; y <= y1; ++y) {
        previewSet(p, x0, y, 0);
        previewSet(p, x1, y, 0);
    }
}

}  // namespace

// The preview must be at least 200 x 200, because the scans read it unchecked. With a margin of 0
// in styles 0 and 1 only the black border is redrawn.
void FramePreviewRedraw(Bitmap& preview, const FrameSettings& settings, const Bitmap& source,
                        const FramePictures& frames) {
    const int m = settings.margin / 2;
    if (settings.style == 2) {
        const int k = settings.frameNumber >= 1 && settings.frameNumber <= 5 ? settings.frameNumber : 1;
        const Bitmap& frame = frames[static_cast<std::size_t>(k - 1)];
        // Stretched into (0, 0)-(700, 700): preview pixel (x, y) shows frame pixel (x * fw div 700,
        // y * fh div 700).
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                previewSet(preview, x, y,
                           previewGet(frame, x * frame.width() / 700, y * frame.height() / 700));
        // Finds the frame's inner edges by going up column 180 and left along row 180 to the first
        // darker pixel; 0 stands if there is none. Both scans must precede the fill, which covers
        // the pixels they read.
        int a = 0;
        for (int y = 199; y >= 0; --y)
            if (previewGet(preview, 180, y) < 15625000) {
                a = y;
                break;
            }
        int c = 0;
        for (int x = 199; x >= 0; --x)
            if (previewGet(preview, x, 180) < 15625000) {
                c = x;
                break;
            }
        previewFill(preview, c, a, 200, 200, settings.fillColour);
        previewDraw(preview, source, c + m, a + m);
    } else if (settings.style <= 1 && settings.margin > 0) {
        previewFill(preview, 0, 0, 200, 200, rgbColour(128, 128, 128));
        previewFill(preview, 2, 2, 200, m + 2, settings.fillColour);
        previewFill(preview, 2, 2, m + 2, 200, settings.fillColour);
        // Covers the last two pixels of the strips above, so the line for style 1 at m - 2 runs
        // just outside the picture.
        previewDraw(preview, source, m, m);
        if (settings.style == 1) {
            for (int x = m - 2; x < 200; ++x)
                previewSet(preview, x, m - 2, settings.lineColour);
            for (int y = m - 2; y < 200; ++y)
                previewSet(preview, m - 2, y, settings.lineColour);
        }
    }
    // Drawn last, because the fills and pictures above may run over the edge pixels.
    previewOutline(preview, 0, 0, 199, 199);
    previewOutline(preview, 1, 1, 198, 198);
}

}  // namespace gr::reference
