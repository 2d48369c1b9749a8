// Plain transcriptions: tests/reference/frames_reference.cpp (FrameShadow, RotateQuarter, AddFrame,
// ApplyFrame).

#include "engine/frames/frame_step.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/gated_bands.h"
#include "engine/geometry/geometry.h"
#include "engine/neighbourhood/filters3x3.h"

namespace gr {

namespace {

constexpr int kShadowDepth = 10;            // rows and columns darkened along the top and left
constexpr int kShadowStep = 8;              // darkening per row or column from the edge inwards
constexpr std::int64_t kScaleUnit = 20000;  // the frame's scale factors are in 1/20000
// A frame picture of the user's own with a tiny opening would scale up without bound; past the largest
// side the picture files allow, it is refused rather than allocated.
constexpr std::int64_t kMaxFramedSide = 65535;

// Subtracts without going below 0.
inline std::uint8_t darken(std::uint8_t value, int amount) {
    return static_cast<std::uint8_t>(value > amount ? value - amount : 0);
}

// The shadow, on the w x h rectangle of picture at (x0, y0) as if that rectangle were the whole picture.
// ApplyFrame uses the rectangle form to shadow a drawing already placed on its canvas without copying it.
void shadowRectangle(Bitmap& picture, int x0, int y0, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const auto channels = static_cast<std::size_t>(Bitmap::kChannels);
    // Top band: rows 0..9, only right of the diagonal (y < x). Row 10 would subtract 0.
    for (int y = 0; y < std::min(kShadowDepth, h); ++y) {
        const int amount = (kShadowDepth - y) * kShadowStep;
        std::uint8_t* row = picture.row(y0 + y) + static_cast<std::size_t>(x0) * channels;
        for (std::size_t i = static_cast<std::size_t>(y + 1) * channels;
             i < static_cast<std::size_t>(w) * channels; ++i) {
            row[i] = darken(row[i], amount);
        }
    }
    // Left band: columns 0..9 on and below the diagonal (x <= y), on every row.
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = picture.row(y0 + y) + static_cast<std::size_t>(x0) * channels;
        const int last = std::min({kShadowDepth - 1, y, w - 1});
        for (int x = 0; x <= last; ++x) {
            const int amount = (kShadowDepth - x) * kShadowStep;
            for (std::size_t c = 0; c < channels; ++c)
                row[x * channels + c] = darken(row[x * channels + c], amount);
        }
    }
    // Blur the corner where the two shadows meet, on a 10 x 10 work picture: for a picture smaller than
    // that, the work picture's white remainder takes part in the blur as it would on any 10 x 10 copy.
    Bitmap corner(kShadowDepth, kShadowDepth);
    const int cw = std::min(kShadowDepth, w);
    const int ch = std::min(kShadowDepth, h);
    corner.drawFrom(picture, 0, 0, x0, y0, cw, ch);
    BoxBlur3x3(corner);
    picture.drawFrom(corner, x0, y0, 0, 0, cw, ch);
}

// A one-pixel rectangle outline through the corners (left, top) and (right, bottom), both included, on
// a canvas of cw x ch pixels that lies at (ox, oy) of picture, clipped to the canvas.
void drawOutline(Bitmap& picture, int ox, int oy, int cw, int ch, int left, int top, int right, int bottom,
                 ColourValue colour) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const std::uint8_t blue = static_cast<std::uint8_t>(colourBlue(colour));
    const std::uint8_t green = static_cast<std::uint8_t>(colourGreen(colour));
    const std::uint8_t red = static_cast<std::uint8_t>(colourRed(colour));
    auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= cw || y >= ch) return;
        std::uint8_t* p = picture.row(oy + y) + static_cast<std::size_t>(ox + x) * Bitmap::kChannels;
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    };
    const int x0 = std::max(left, 0), x1 = std::min(right, cw - 1);
    for (int x = x0; x <= x1; ++x) {
        put(x, top);
        put(x, bottom);
    }
    const int y0 = std::max(top, 0), y1 = std::min(bottom, ch - 1);
    for (int y = y0; y <= y1; ++y) {
        put(left, y);
        put(right, y);
    }
}

// A frame pixel belongs to the opening when its colour number (red + 256 green + 65536 blue) is above
// this: near-white pixels pass, the frame's own colours do not.
constexpr std::uint32_t kOpeningThreshold = 16003007;

inline bool isBright(const Bitmap& picture, int x, int y) {
    const std::uint8_t* p = picture.row(y) + static_cast<std::size_t>(x) * Bitmap::kChannels;
    const std::uint32_t colour = rgbColour(p[2], p[1], p[0]);
    return colour > kOpeningThreshold;
}

struct Opening {
    int left = 0;    // column of the first opening pixel on the middle row
    int right = 0;   // width of the right border less 2
    int top = 0;     // row of the first opening pixel on the middle column
    int bottom = 0;  // height of the bottom border less 2
};

// Scans the middle row and column outwards from a quarter of the way in. The bounds are tested before
// the pixel: on frame pictures under 4 pixels the three-quarter point lies past the last column.
Opening scanOpening(const Bitmap& frame, int frameNumber) {
    const int fw = frame.width(), fh = frame.height();
    const int cx = fw / 2, cy = fh / 2;
    const int leftStart = fw / 4, rightStart = fw - fw / 4;
    const int topStart = fh / 4, bottomStart = fh - fh / 4;
    const bool openingAtScanPoints = rightStart < fw && bottomStart < fh && isBright(frame, leftStart, cy) &&
                                     isBright(frame, rightStart, cy) && isBright(frame, cx, topStart) &&
                                     isBright(frame, cx, bottomStart);
    if (!openingAtScanPoints) {
        throw FramePictureError("frame picture " + std::to_string(frameNumber) + " (" + std::to_string(fw) +
                                " x " + std::to_string(fh) +
                                ") has no bright opening at a quarter and three quarters of its middle row "
                                "and column");
    }
    Opening o;
    for (int x = leftStart; x > 0 && isBright(frame, x, cy); --x)
        o.left = x;
    for (int x = rightStart; x < fw - 1 && isBright(frame, x, cy); ++x)
        o.right = fw - x - 3;
    for (int y = topStart; y > 0 && isBright(frame, cx, y); --y)
        o.top = y;
    for (int y = bottomStart; y < fh - 1 && isBright(frame, cx, y); ++y)
        o.bottom = fh - y - 3;
    return o;
}

}  // namespace

void FrameShadow(Bitmap& picture) {
    shadowRectangle(picture, 0, 0, picture.width(), picture.height());
}

void RotateQuarter(Bitmap& picture, int angle) {
    const int w = picture.width(), h = picture.height();
    Bitmap turned(h, w);
    if (w > 0 && h > 0) {
        // Each new row is one old column: a clockwise turn reads it from the bottom row up, a
        // counter-clockwise one from the top row down.
        const bool clockwise = angle == 90;
        parallelFor(
            w,
            [&](int begin, int end) {
                for (int y = begin; y < end; ++y) {  // new row
                    std::uint8_t* out = turned.row(y);
                    // Clockwise: new (i, y) = old (y, h - 1 - i). Counter-clockwise: new (i, y) = old (w - 1
                    // - y, i).
                    const int oldX = clockwise ? y : w - 1 - y;
                    for (int i = 0; i < h; ++i) {
                        const int oldY = clockwise ? h - 1 - i : i;
                        const std::uint8_t* in =
                            picture.row(oldY) + static_cast<std::size_t>(oldX) * Bitmap::kChannels;
                        std::memcpy(out + static_cast<std::size_t>(i) * Bitmap::kChannels, in,
                                    Bitmap::kChannels);
                    }
                }
            },
            8);
    }
    picture = std::move(turned);
}

namespace {

// Where a picture of pw x ph goes in frame picture `frameNumber`, and how large the framed picture is.
struct FrameLayout {
    Bitmap turned;                  // the frame picture turned for a portrait picture; empty otherwise
    const Bitmap* frame = nullptr;  // the frame picture as used: the chosen one or `turned`
    int width = 0, height = 0;      // the framed picture
    int x = 0, y = 0;               // the picture's top-left corner in it
};

FrameLayout layoutFrame(int pw, int ph, int frameNumber, const FramePictures& frames) {
    const int number = frameNumber >= 1 && frameNumber <= static_cast<int>(frames.size()) ? frameNumber : 1;
    const Bitmap& chosen = frames[static_cast<std::size_t>(number - 1)];
    if (chosen.empty()) throw FramePictureError("frame picture " + std::to_string(number) + " is empty");

    // Portrait drawings get the landscape frame turned; otherwise the frame picture is only read.
    FrameLayout layout;
    const bool turn = pw < ph && chosen.height() < chosen.width();
    if (turn) {
        layout.turned = chosen;
        RotateQuarter(layout.turned, 90);
    }
    const Bitmap& frame = turn ? layout.turned : chosen;
    layout.frame = &frame;

    const Opening o = scanOpening(frame, number);
    const std::int64_t openingWidth = frame.width() - (o.left + o.right);
    const std::int64_t openingHeight = frame.height() - (o.top + o.bottom);
    if (openingWidth <= 0 || openingHeight <= 0) {
        throw FramePictureError("frame picture " + std::to_string(number) + " has no opening");
    }
    // Width and height are scaled separately so that the opening holds the picture exactly. 64-bit:
    // a wide picture times 20000 passes 2^31.
    const std::int64_t sx = pw * kScaleUnit / openingWidth;
    const std::int64_t sy = ph * kScaleUnit / openingHeight;
    const std::int64_t framedWidth = frame.width() * sx / kScaleUnit;
    const std::int64_t framedHeight = frame.height() * sy / kScaleUnit - 1;  // one row less than scaled
    if (framedWidth <= 0 || framedHeight <= 0) {
        throw FramePictureError("the picture (" + std::to_string(pw) + " x " + std::to_string(ph) +
                                ") is too small for frame picture " + std::to_string(number));
    }
    if (framedWidth > kMaxFramedSide || framedHeight > kMaxFramedSide) {
        throw FramePictureError("frame picture " + std::to_string(number) +
                                " would make the framed picture too large");
    }
    layout.width = static_cast<int>(framedWidth);
    layout.height = static_cast<int>(framedHeight);
    layout.x = static_cast<int>(o.left * sx / kScaleUnit);
    layout.y = static_cast<int>(o.top * sy / kScaleUnit);
    return layout;
}

// The framed picture with its frame resampled everywhere but in the rectangle the picture of pw x ph
// will cover.
Bitmap framedAround(const FrameLayout& layout, int pw, int ph, const JobContext* job) {
    const int fw = layout.width, fh = layout.height;
    // Inside a job the frame and the picture placed in it write every pixel: fresh memory is then
    // touched band by band, with the cancel flag polled between bands, instead of whitened first.
    Bitmap framed = job ? Bitmap(fw, fh, Bitmap::Uninitialized{}) : Bitmap(fw, fh);
    const int left = std::clamp(layout.x, 0, fw), right = std::clamp(layout.x + pw, 0, fw);
    const int top = std::clamp(layout.y, 0, fh), bottom = std::clamp(layout.y + ph, 0, fh);
    if (left >= right || top >= bottom) {
        ResampleBilinearPart(*layout.frame, framed, 0, 0, fw, fh, job);
    } else {
        ResampleBilinearPart(*layout.frame, framed, 0, 0, fw, top, job);
        ResampleBilinearPart(*layout.frame, framed, 0, bottom, fw, fh, job);
        ResampleBilinearPart(*layout.frame, framed, 0, top, left, bottom, job);
        ResampleBilinearPart(*layout.frame, framed, right, top, fw, bottom, job);
    }
    return framed;
}

}  // namespace

void AddFrame(Bitmap& picture, int frameNumber, const FramePictures& frames) {
    const int number = frameNumber >= 1 && frameNumber <= static_cast<int>(frames.size()) ? frameNumber : 1;
    if (frames[static_cast<std::size_t>(number - 1)].empty()) {
        throw FramePictureError("frame picture " + std::to_string(number) + " is empty");
    }
    if (picture.empty()) return;
    const FrameLayout layout = layoutFrame(picture.width(), picture.height(), frameNumber, frames);
    Bitmap framed = framedAround(layout, picture.width(), picture.height(), nullptr);
    framed.drawFrom(picture, layout.x, layout.y);
    picture = std::move(framed);
}

Bitmap ApplyFrame(const Bitmap& result, int sourceWidth, int sourceHeight, const FrameSettings& settings,
                  const FramePictures& frames, const JobContext* job) {
    // The margin's control runs 0..1000; other values are taken to its nearest end.
    const int b = settings.on ? std::clamp(settings.margin, 0, 1000) : 0;
    const bool realistic = settings.on && settings.style == fsRealistic;
    const int sw = std::max(sourceWidth, 0), sh = std::max(sourceHeight, 0);
    const int rw = result.width(), rh = result.height();

    // The shadow is part of the result before the cut. When the result has the source's size (every
    // pipeline makes it so) the cut is the whole result, and the shadow is put on the placed copy.
    const bool wholeResult = rw == sw && rh == sh;
    Bitmap shadowed;
    if (realistic && !wholeResult) {
        shadowed = result;
        FrameShadow(shadowed);
    }
    const Bitmap& cutFrom = realistic && !wholeResult ? shadowed : result;

    // The canvas: the cut with its margin. A realistic frame's canvas is drawn straight into the framed
    // picture, at the place the frame's opening gives it, whenever it lies wholly inside (every frame
    // whose opening keeps away from its edges): that spares a picture of the canvas's size and its copy.
    const int cw = sw + b, ch = sh + b;
    Bitmap target;
    int ox = 0, oy = 0;
    bool framed = false;
    if (realistic && cw > 0 && ch > 0) {
        const FrameLayout layout = layoutFrame(cw, ch, settings.frameNumber, frames);
        if (layout.x >= 0 && layout.y >= 0 && layout.x + cw <= layout.width &&
            layout.y + ch <= layout.height) {
            target = framedAround(layout, cw, ch, job);
            ox = layout.x;
            oy = layout.y;
            framed = true;
        }
    }
    if (!framed)
        target = job ? Bitmap(cw, ch, Bitmap::Uninitialized{}) : Bitmap(cw, ch);  // every row is written

    const int m = b / 2;  // an odd margin leaves the extra pixel on the right and at the bottom
    const auto bytes = [](int pixels) { return static_cast<std::size_t>(pixels) * Bitmap::kChannels; };
    // One row of fill colour, copied into the margins of every canvas row.
    std::vector<std::uint8_t> fillRow(bytes(cw));
    for (std::size_t i = 0; i < fillRow.size(); i += Bitmap::kChannels) {
        fillRow[i] = static_cast<std::uint8_t>(colourBlue(settings.fillColour));
        fillRow[i + 1] = static_cast<std::uint8_t>(colourGreen(settings.fillColour));
        fillRow[i + 2] = static_cast<std::uint8_t>(colourRed(settings.fillColour));
    }
    const int cutX = rw / 2 - sw / 2, cutY = rh / 2 - sh / 2;
    // The cut's columns on the canvas, clipped to the result: a result smaller than the source leaves
    // fill colour where it does not reach.
    int fromX = cutX, toX = m, spanWidth = sw;
    if (fromX < 0) {
        toX -= fromX;
        spanWidth += fromX;
        fromX = 0;
    }
    spanWidth = std::max(0, std::min(spanWidth, rw - fromX));
    runUnitsUntilCancel(
        ch, cw, job,
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                std::uint8_t* row = target.row(oy + y) + bytes(ox);
                const int ry = cutY + (y - m);
                const bool inCut = y >= m && y < m + sh && ry >= 0 && ry < rh && spanWidth > 0;
                if (!inCut) {
                    std::memcpy(row, fillRow.data(), fillRow.size());
                    continue;
                }
                std::memcpy(row, fillRow.data(), bytes(toX));
                std::memcpy(row + bytes(toX), cutFrom.row(ry) + bytes(fromX), bytes(spanWidth));
                std::memcpy(row + bytes(toX + spanWidth), fillRow.data(), bytes(cw - toX - spanWidth));
            }
        },
        16);
    if (job && job->cancelRequested()) return target;  // unfinished; the caller discards it
    if (realistic && wholeResult) shadowRectangle(target, ox + m, oy + m, sw, sh);

    if (settings.on && b > 0) {
        drawOutline(target, ox, oy, cw, ch, m, m, cw - m - 1, ch - m - 1, settings.fillColour);
        drawOutline(target, ox, oy, cw, ch, m + 1, m + 1, cw - m - 2, ch - m - 2, settings.fillColour);
        if (settings.style == fsLined) {
            const int c = (b - 5) / 2;  // truncates toward zero: margins 1..3 put the line outside
            drawOutline(target, ox, oy, cw, ch, c, c, cw - c - 1, ch - c - 1, settings.lineColour);
        }
    }
    if (realistic) {
        shadowRectangle(target, ox, oy, cw, ch);  // the frame's shadow on the whole canvas
        if (!framed) AddFrame(target, settings.frameNumber, frames);
    }
    return target;
}

}  // namespace gr
