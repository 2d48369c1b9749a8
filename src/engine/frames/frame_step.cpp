// Plain transcriptions: tests/reference/frames_reference.cpp (FrameShadow, RotateQuarter, AddFrame,
// ApplyFrame).

#include "engine/frames/frame_step.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/gated_bands.h"
#include "engine/geometry/area_average.h"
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

// Rows [first, end) of a picture that may be held only in part: row y lives in picture->row(y - offset).
// The frame step makes its picture through such windows, a band of rows at a time.
struct RowWindow {
    Bitmap* picture;
    int offset;
    int first;
    int end;

    static RowWindow whole(Bitmap& picture) { return {&picture, 0, 0, picture.height()}; }
    bool holds(int y) const { return y >= first && y < end; }
    std::uint8_t* row(int y) const { return picture->row(y - offset); }
};

// The shadow, on the w x h rectangle at (x0, y0) as if that rectangle were the whole picture, on the
// rows the window holds. The blurred corner reads its neighbours across rows, so a window that holds
// any of its rows must hold all of them. ApplyFrame uses the rectangle form to shadow a drawing already
// placed on its canvas without copying it.
void shadowRectangle(const RowWindow& picture, int x0, int y0, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const auto channels = static_cast<std::size_t>(Bitmap::kChannels);
    // Top band: rows 0..9, only right of the diagonal (y < x). Row 10 would subtract 0.
    for (int y = 0; y < std::min(kShadowDepth, h); ++y) {
        if (!picture.holds(y0 + y)) continue;
        const int amount = (kShadowDepth - y) * kShadowStep;
        std::uint8_t* row = picture.row(y0 + y) + static_cast<std::size_t>(x0) * channels;
        for (std::size_t i = static_cast<std::size_t>(y + 1) * channels;
             i < static_cast<std::size_t>(w) * channels; ++i) {
            row[i] = darken(row[i], amount);
        }
    }
    // Left band: columns 0..9 on and below the diagonal (x <= y), on every row.
    for (int y = std::max(0, picture.first - y0); y < std::min(h, picture.end - y0); ++y) {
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
    const int cw = std::min(kShadowDepth, w);
    const int ch = std::min(kShadowDepth, h);
    if (picture.end <= y0 || picture.first >= y0 + ch) return;
    if (!picture.holds(y0) || !picture.holds(y0 + ch - 1))
        throw std::logic_error("a band of the frame step cuts through a shadow's corner");
    Bitmap corner(kShadowDepth, kShadowDepth);
    const auto bytes = static_cast<std::size_t>(cw) * channels;
    for (int y = 0; y < ch; ++y)
        std::memcpy(corner.row(y), picture.row(y0 + y) + static_cast<std::size_t>(x0) * channels, bytes);
    BoxBlur3x3(corner);
    for (int y = 0; y < ch; ++y)
        std::memcpy(picture.row(y0 + y) + static_cast<std::size_t>(x0) * channels, corner.row(y), bytes);
}

// A one-pixel rectangle outline through the corners (left, top) and (right, bottom), both included, on
// a canvas of cw x ch pixels that lies at (ox, oy) of picture, clipped to the canvas and the window.
void drawOutline(const RowWindow& picture, int ox, int oy, int cw, int ch, int left, int top, int right,
                 int bottom, ColourValue colour) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const std::uint8_t blue = static_cast<std::uint8_t>(colourBlue(colour));
    const std::uint8_t green = static_cast<std::uint8_t>(colourGreen(colour));
    const std::uint8_t red = static_cast<std::uint8_t>(colourRed(colour));
    auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= cw || y >= ch || !picture.holds(oy + y)) return;
        std::uint8_t* p = picture.row(oy + y) + static_cast<std::size_t>(ox + x) * Bitmap::kChannels;
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    };
    // The top and bottom lines only where the window holds their rows: the frame step draws the outline
    // once for every band of rows, and most bands hold neither.
    const int x0 = std::max(left, 0), x1 = std::min(right, cw - 1);
    for (const int y : {top, bottom}) {
        if (y < 0 || y >= ch || !picture.holds(oy + y)) continue;
        for (int x = x0; x <= x1; ++x)
            put(x, y);
    }
    const int y0 = std::max({top, 0, picture.first - oy}),
              y1 = std::min({bottom, ch - 1, picture.end - oy - 1});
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

// A frame picture as the frame step uses it: the picture itself, or the picture turned a quarter
// clockwise, read through the turn so that the scan can run before any turned copy is made.
struct FrameView {
    const Bitmap* picture;
    bool turned;

    int width() const { return turned ? picture->height() : picture->width(); }
    int height() const { return turned ? picture->width() : picture->height(); }
    // Clockwise: the turned picture's (x, y) is the picture's (y, height - 1 - x).
    bool bright(int x, int y) const {
        return turned ? isBright(*picture, y, picture->height() - 1 - x) : isBright(*picture, x, y);
    }
};

// Scans the middle row and column outwards from a quarter of the way in. The bounds are tested before
// the pixel: on frame pictures under 4 pixels the three-quarter point lies past the last column.
Opening scanOpening(const FrameView& frame, int frameNumber) {
    const int fw = frame.width(), fh = frame.height();
    const int cx = fw / 2, cy = fh / 2;
    const int leftStart = fw / 4, rightStart = fw - fw / 4;
    const int topStart = fh / 4, bottomStart = fh - fh / 4;
    const bool openingAtScanPoints = rightStart < fw && bottomStart < fh && frame.bright(leftStart, cy) &&
                                     frame.bright(rightStart, cy) && frame.bright(cx, topStart) &&
                                     frame.bright(cx, bottomStart);
    if (!openingAtScanPoints) {
        throw FramePictureError(FailureKind::FrameNoBrightOpening, {},
                                {std::to_string(frameNumber), std::to_string(fw), std::to_string(fh)});
    }
    Opening o;
    for (int x = leftStart; x > 0 && frame.bright(x, cy); --x)
        o.left = x;
    for (int x = rightStart; x < fw - 1 && frame.bright(x, cy); ++x)
        o.right = fw - x - 3;
    for (int y = topStart; y > 0 && frame.bright(cx, y); --y)
        o.top = y;
    for (int y = bottomStart; y < fh - 1 && frame.bright(cx, y); ++y)
        o.bottom = fh - y - 3;
    return o;
}

}  // namespace

void FrameShadow(Bitmap& picture) {
    shadowRectangle(RowWindow::whole(picture), 0, 0, picture.width(), picture.height());
}

namespace {

// The picture a quarter turn on, as a new picture: turning a frame picture needs no copy of it first.
Bitmap quarterTurned(const Bitmap& picture, int angle) {
    const int w = picture.width(), h = picture.height();
    Bitmap turned(h, w, Bitmap::Uninitialized{});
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
    return turned;
}

}  // namespace

void RotateQuarter(Bitmap& picture, int angle) {
    picture = quarterTurned(picture, angle);
}

int frameReduction(int frameWidth, int frameHeight, int framedWidth, int framedHeight) {
    int reduction = 1;
    while (reduction < (1 << 20) && static_cast<std::int64_t>(framedWidth) * reduction * 2 <= frameWidth &&
           static_cast<std::int64_t>(framedHeight) * reduction * 2 <= frameHeight)
        reduction *= 2;
    return reduction;
}

namespace {

// Where a picture of pw x ph goes in frame picture `frameNumber`, and how large the framed picture is.
struct FrameLayout {
    Bitmap own;  // the frame picture turned for a portrait picture, or reduced; empty when used as chosen
    const Bitmap* chosen = nullptr;  // the frame picture as chosen
    int width = 0, height = 0;       // the framed picture
    int x = 0, y = 0;                // the picture's top-left corner in it

    // The frame picture as used: the chosen one or its own copy.
    const Bitmap& frame() const { return own.empty() ? *chosen : own; }
};

// The framed picture's size and the picture's place in it, from the frame picture as used.
void measureFrame(FrameLayout& layout, const FrameView& frame, int pw, int ph, int number) {
    const Opening o = scanOpening(frame, number);
    const std::int64_t openingWidth = frame.width() - (o.left + o.right);
    const std::int64_t openingHeight = frame.height() - (o.top + o.bottom);
    if (openingWidth <= 0 || openingHeight <= 0) {
        throw FramePictureError(FailureKind::FrameNoOpening, {}, {std::to_string(number)});
    }
    // Width and height are scaled separately so that the opening holds the picture exactly. 64-bit:
    // a wide picture times 20000 passes 2^31.
    const std::int64_t sx = pw * kScaleUnit / openingWidth;
    const std::int64_t sy = ph * kScaleUnit / openingHeight;
    const std::int64_t framedWidth = frame.width() * sx / kScaleUnit;
    const std::int64_t framedHeight = frame.height() * sy / kScaleUnit - 1;  // one row less than scaled
    if (framedWidth <= 0 || framedHeight <= 0) {
        throw FramePictureError(FailureKind::FrameTooSmall, {},
                                {std::to_string(pw), std::to_string(ph), std::to_string(number)});
    }
    if (framedWidth > kMaxFramedSide || framedHeight > kMaxFramedSide) {
        throw FramePictureError(FailureKind::FrameTooLarge, {}, {std::to_string(number)});
    }
    layout.width = static_cast<int>(framedWidth);
    layout.height = static_cast<int>(framedHeight);
    layout.x = static_cast<int>(o.left * sx / kScaleUnit);
    layout.y = static_cast<int>(o.top * sy / kScaleUnit);
}

FrameLayout layoutFrame(int pw, int ph, int frameNumber, const FramePictures& frames) {
    const int number = frameNumber >= 1 && frameNumber <= static_cast<int>(frames.size()) ? frameNumber : 1;
    const Bitmap& chosen = frames[static_cast<std::size_t>(number - 1)];
    if (chosen.empty()) throw FramePictureError(FailureKind::FrameEmpty, {}, {std::to_string(number)});

    // Portrait drawings get the landscape frame turned; otherwise the frame picture is only read.
    FrameLayout layout;
    layout.chosen = &chosen;
    const bool turn = pw < ph && chosen.height() < chosen.width();
    const FrameView view{&chosen, turn};
    measureFrame(layout, view, pw, ph, number);

    // The bilinear resampling reads four pixels for each it makes: from a frame picture many times the
    // framed picture's size (the frames are drawn for photos of twelve megapixels and more) it would
    // skip most of the carving's pixels and leave its edges ragged. Such a frame picture is first
    // reduced by area averaging, by the largest power of two that keeps it at least as large as the
    // framed picture, and measured again.
    const int reduction = frameReduction(view.width(), view.height(), layout.width, layout.height);
    if (reduction > 1) {
        FrameLayout reduced;
        reduced.chosen = &chosen;
        if (turn && chosen.width() % reduction == 0 && chosen.height() % reduction == 0) {
            // Whole blocks: averaging them and turning give the same pixels in either order, and the
            // small copy is the cheaper one to turn.
            reduced.own =
                downscaleAreaAverage(chosen, chosen.width() / reduction, chosen.height() / reduction);
            RotateQuarter(reduced.own, 90);
        } else {
            Bitmap turned;
            if (turn) turned = quarterTurned(chosen, 90);
            const Bitmap& source = turn ? turned : chosen;
            reduced.own =
                downscaleAreaAverage(source, source.width() / reduction, source.height() / reduction);
        }
        try {
            measureFrame(reduced, FrameView{&reduced.own, false}, pw, ph, number);
            return reduced;
        } catch (const FramePictureError&) {
            // An opening too narrow to survive the reduction: the picture as it is.
        }
    }
    if (turn) layout.own = quarterTurned(chosen, 90);
    return layout;
}

// The framed picture with its frame resampled everywhere but in the rectangle the picture of pw x ph
// will cover.
Bitmap framedAround(const FrameLayout& layout, int pw, int ph) {
    const int fw = layout.width, fh = layout.height;
    Bitmap framed(fw, fh);
    const Bitmap& frame = layout.frame();
    const int left = std::clamp(layout.x, 0, fw), right = std::clamp(layout.x + pw, 0, fw);
    const int top = std::clamp(layout.y, 0, fh), bottom = std::clamp(layout.y + ph, 0, fh);
    if (left >= right || top >= bottom) {
        ResampleBilinearPart(frame, framed, 0, 0, fw, fh);
    } else {
        ResampleBilinearPart(frame, framed, 0, 0, fw, top);
        ResampleBilinearPart(frame, framed, 0, bottom, fw, fh);
        ResampleBilinearPart(frame, framed, 0, top, left, bottom);
        ResampleBilinearPart(frame, framed, right, top, fw, bottom);
    }
    return framed;
}

}  // namespace

void AddFrame(Bitmap& picture, int frameNumber, const FramePictures& frames) {
    const int number = frameNumber >= 1 && frameNumber <= static_cast<int>(frames.size()) ? frameNumber : 1;
    if (frames[static_cast<std::size_t>(number - 1)].empty()) {
        throw FramePictureError(FailureKind::FrameEmpty, {}, {std::to_string(number)});
    }
    if (picture.empty()) return;
    const FrameLayout layout = layoutFrame(picture.width(), picture.height(), frameNumber, frames);
    Bitmap framed = framedAround(layout, picture.width(), picture.height());
    framed.drawFrom(picture, layout.x, layout.y);
    picture = std::move(framed);
}

// What the rows need, worked out once.
struct FrameStepRows::Plan {
    const Bitmap* cutFrom = nullptr;  // the result, or its shadowed copy
    Bitmap shadowed;                  // the result with its own shadow, when it is not cut whole
    FrameLayout layout;               // the realistic frame drawn around the canvas, when framed
    std::optional<BilinearRows> frameRows;
    Bitmap whole;  // the finished picture, for a frame whose opening reaches its edge
    FrameSettings settings;
    bool realistic = false;
    bool wholeResult = false;
    bool framed = false;
    int sw = 0, sh = 0;         // the cut
    int cw = 0, ch = 0;         // the canvas: the cut with its margin
    int ox = 0, oy = 0;         // the canvas's place in the picture
    int m = 0;                  // the margin before the cut on each axis
    int width = 0, height = 0;  // the picture
    // The blurred corners of the shadows, each read across its rows: a band holds all of one or none.
    std::vector<std::pair<int, int>> corners;  // [first, end) row ranges, in order, not touching
    std::vector<std::uint8_t> fillRow;         // one canvas row of fill colour
    int fromX = 0, toX = 0, spanWidth = 0, cutY = 0, rh = 0;
};

FrameStepRows::FrameStepRows(const Bitmap& result, int sourceWidth, int sourceHeight,
                             const FrameSettings& settings, const FramePictures& frames)
    : plan_(std::make_unique<Plan>()) {
    Plan& p = *plan_;
    p.settings = settings;
    // Margins outside the setting's range are taken to its nearest end.
    const int b = settings.on ? kMarginSetting.clamp(settings.margin) : 0;
    p.realistic = settings.on && settings.style == fsRealistic;
    p.sw = std::max(sourceWidth, 0);
    p.sh = std::max(sourceHeight, 0);
    const int rw = result.width(), rh = result.height();
    p.rh = rh;

    // The shadow is part of the result before the cut. When the result has the source's size (every
    // pipeline makes it so) the cut is the whole result, and the shadow is put on the placed copy.
    p.wholeResult = rw == p.sw && rh == p.sh;
    if (p.realistic && !p.wholeResult) {
        p.shadowed = result;
        FrameShadow(p.shadowed);
    }
    p.cutFrom = p.realistic && !p.wholeResult ? &p.shadowed : &result;

    // The canvas: the cut with its margin. A realistic frame's canvas is drawn straight into the framed
    // picture, at the place the frame's opening gives it, whenever it lies wholly inside (every frame
    // whose opening keeps away from its edges): that spares a picture of the canvas's size and its copy.
    p.cw = p.sw + b;
    p.ch = p.sh + b;
    p.width = p.cw;
    p.height = p.ch;
    if (p.realistic && p.cw > 0 && p.ch > 0) {
        p.layout = layoutFrame(p.cw, p.ch, settings.frameNumber, frames);
        const FrameLayout& l = p.layout;
        if (l.x >= 0 && l.y >= 0 && l.x + p.cw <= l.width && l.y + p.ch <= l.height) {
            p.framed = true;
            p.ox = l.x;
            p.oy = l.y;
            p.width = l.width;
            p.height = l.height;
            p.frameRows.emplace(l.frame(), l.width, l.height);
        }
    }
    p.m = b / 2;  // an odd margin leaves the extra pixel on the right and at the bottom
    const auto bytes = [](int pixels) { return static_cast<std::size_t>(pixels) * Bitmap::kChannels; };
    p.fillRow.resize(bytes(p.cw));
    for (std::size_t i = 0; i < p.fillRow.size(); i += Bitmap::kChannels) {
        p.fillRow[i] = static_cast<std::uint8_t>(colourBlue(settings.fillColour));
        p.fillRow[i + 1] = static_cast<std::uint8_t>(colourGreen(settings.fillColour));
        p.fillRow[i + 2] = static_cast<std::uint8_t>(colourRed(settings.fillColour));
    }
    const int cutX = rw / 2 - p.sw / 2;
    p.cutY = rh / 2 - p.sh / 2;
    // The cut's columns on the canvas, clipped to the result: a result smaller than the source leaves
    // fill colour where it does not reach.
    p.fromX = cutX;
    p.toX = p.m;
    p.spanWidth = p.sw;
    if (p.fromX < 0) {
        p.toX -= p.fromX;
        p.spanWidth += p.fromX;
        p.fromX = 0;
    }
    p.spanWidth = std::max(0, std::min(p.spanWidth, rw - p.fromX));

    // The shadows' blurred corners: the frame's at the canvas's top, the drawing's own a margin lower.
    if (p.realistic) {
        std::vector<std::pair<int, int>> corners;
        if (p.cw > 0 && p.ch > 0) corners.emplace_back(p.oy, p.oy + std::min(kShadowDepth, p.ch));
        if (p.wholeResult && p.sw > 0 && p.sh > 0)
            corners.emplace_back(p.oy + p.m, p.oy + p.m + std::min(kShadowDepth, p.sh));
        std::sort(corners.begin(), corners.end());
        for (const auto& corner : corners) {
            if (!p.corners.empty() && corner.first <= p.corners.back().second)
                p.corners.back().second = std::max(p.corners.back().second, corner.second);
            else
                p.corners.push_back(corner);
        }
    }

    if (p.realistic && !p.framed && p.cw > 0 && p.ch > 0) {
        // A frame whose opening reaches its edge is fitted around the finished canvas.
        p.whole = Bitmap(p.cw, p.ch, Bitmap::Uninitialized{});
        renderRows(p.whole, 0, 0, p.ch);
        AddFrame(p.whole, settings.frameNumber, frames);
        p.width = p.whole.width();
        p.height = p.whole.height();
        p.corners.clear();
    }
}

FrameStepRows::~FrameStepRows() = default;
FrameStepRows::FrameStepRows(FrameStepRows&&) noexcept = default;

int FrameStepRows::width() const {
    return plan_->width;
}
int FrameStepRows::height() const {
    return plan_->height;
}
int FrameStepRows::bandEnd(int first, int end) const {
    for (const auto& [cornerFirst, cornerEnd] : plan_->corners) {
        if (first < cornerEnd && end > cornerFirst) end = std::max(end, cornerEnd);
    }
    return std::min(end, plan_->height);
}

int FrameStepRows::resultRowsBefore(int end) const {
    const Plan& p = *plan_;
    if (!p.whole.empty() || p.cutFrom == &p.shadowed) return p.rh;  // read whole up front
    // Picture row y shows result row cutY + (y - oy - m) inside the cut.
    return std::clamp(p.cutY + (std::min(end, p.height) - p.oy - p.m), 0, p.rh);
}

const std::vector<std::pair<int, int>>& FrameStepRows::corners() const {
    return plan_->corners;
}

int FrameStepRows::tallestCorner() const {
    int rows = 0;
    for (const auto& [first, end] : plan_->corners)
        rows = std::max(rows, end - first);
    return rows;
}

void FrameStepRows::render(Bitmap& picture, int offset, int first, int end) const {
    const Plan& p = *plan_;
    first = std::max(first, 0);
    end = std::min(end, p.height);
    if (first >= end) return;
    for (const auto& [cornerFirst, cornerEnd] : p.corners) {
        if (first < cornerEnd && end > cornerFirst && (first > cornerFirst || end < cornerEnd))
            throw std::logic_error("a band of the frame step cuts through a shadow's blurred corner");
    }
    if (!p.whole.empty()) {
        for (int y = first; y < end; ++y)
            std::memcpy(picture.row(y - offset), p.whole.row(y), p.whole.stride());
        return;
    }
    renderRows(picture, offset, first, end);
}

void FrameStepRows::renderRows(Bitmap& picture, int offset, int first, int end) const {
    const Plan& p = *plan_;
    const RowWindow window{&picture, offset, first, end};
    const auto bytes = [](int pixels) { return static_cast<std::size_t>(pixels) * Bitmap::kChannels; };
    const int ox = p.ox, oy = p.oy, cw = p.cw, ch = p.ch, m = p.m, sw = p.sw, sh = p.sh;
    for (int y = first; y < end; ++y) {
        std::uint8_t* out = window.row(y);
        const int cy = y - oy;  // the canvas row
        if (cy < 0 || cy >= ch) {
            p.frameRows->row(y, 0, p.width, out);
            continue;
        }
        if (p.framed) {
            p.frameRows->row(y, 0, ox, out);
            p.frameRows->row(y, ox + cw, p.width, out + bytes(ox + cw));
        }
        std::uint8_t* row = out + bytes(ox);
        const int ry = p.cutY + (cy - m);
        const bool inCut = cy >= m && cy < m + sh && ry >= 0 && ry < p.rh && p.spanWidth > 0;
        if (!inCut) {
            std::memcpy(row, p.fillRow.data(), p.fillRow.size());
            continue;
        }
        std::memcpy(row, p.fillRow.data(), bytes(p.toX));
        std::memcpy(row + bytes(p.toX), p.cutFrom->row(ry) + bytes(p.fromX), bytes(p.spanWidth));
        std::memcpy(row + bytes(p.toX + p.spanWidth), p.fillRow.data(), bytes(cw - p.toX - p.spanWidth));
    }
    if (p.realistic && p.wholeResult) shadowRectangle(window, ox + m, oy + m, sw, sh);

    const int b = cw - sw;
    if (p.settings.on && b > 0) {
        drawOutline(window, ox, oy, cw, ch, m, m, cw - m - 1, ch - m - 1, p.settings.fillColour);
        drawOutline(window, ox, oy, cw, ch, m + 1, m + 1, cw - m - 2, ch - m - 2, p.settings.fillColour);
        if (p.settings.style == fsLined) {
            const int c = (b - 5) / 2;  // truncates toward zero: margins 1..3 put the line outside
            drawOutline(window, ox, oy, cw, ch, c, c, cw - c - 1, ch - c - 1, p.settings.lineColour);
        }
    }
    if (p.realistic) shadowRectangle(window, ox, oy, cw, ch);  // the frame's shadow on the whole canvas
}

bool FrameStepRows::readsResultUpFront(int resultWidth, int resultHeight, int sourceWidth, int sourceHeight,
                                       const FrameSettings& settings, const FramePictures& frames) {
    const bool realistic = settings.on && settings.style == fsRealistic;
    if (!realistic) return false;
    const int sw = std::max(sourceWidth, 0), sh = std::max(sourceHeight, 0);
    if (resultWidth != sw || resultHeight != sh) return true;
    const int b = std::clamp(settings.margin, 0, 1000);
    const int cw = sw + b, ch = sh + b;
    if (cw <= 0 || ch <= 0) return false;
    const FrameLayout l = layoutFrame(cw, ch, settings.frameNumber, frames);
    return !(l.x >= 0 && l.y >= 0 && l.x + cw <= l.width && l.y + ch <= l.height);
}

Bitmap FrameStepRows::takeWhole() {
    Bitmap picture = std::move(plan_->whole);
    plan_->whole = Bitmap();
    return picture;
}

Bitmap ApplyFrame(const Bitmap& result, int sourceWidth, int sourceHeight, const FrameSettings& settings,
                  const FramePictures& frames, const JobContext* job) {
    FrameStepRows rows(result, sourceWidth, sourceHeight, settings, frames);
    if (Bitmap whole = rows.takeWhole(); !whole.empty()) return whole;
    // Every pixel is written: fresh memory is touched band by band, with the cancel flag polled between
    // bands, instead of whitened first.
    Bitmap picture(rows.width(), rows.height(), Bitmap::Uninitialized{});
    // Rows between the corners in bands shared by the threads, each corner in one piece.
    int done = 0;
    const auto rowsUpTo = [&](int end) {
        const int from = done;
        runUnitsUntilCancel(
            end - from, picture.width(), job,
            [&](int begin, int stop) { rows.render(picture, 0, from + begin, from + stop); }, 16);
        done = end;
    };
    for (const auto& [first, end] : rows.corners()) {
        rowsUpTo(first);
        if (job && job->cancelRequested()) return picture;  // unfinished; the caller discards it
        rows.render(picture, 0, first, end);
        done = end;
    }
    rowsUpTo(picture.height());
    return picture;
}

}  // namespace gr
