#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/frames/frame_step.h"
#include "engine/styles/drawing_resources.h"
#include "reference/frames_reference.h"
#include "support/comparison.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

struct Rgb {
    int b, g, r;
    bool operator==(const Rgb&) const = default;
};

Rgb pixel(const Bitmap& p, int x, int y) {
    const std::uint8_t* q = p.row(y) + 3 * x;
    return {q[0], q[1], q[2]};
}

void paint(Bitmap& p, int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* q = p.row(y) + 3 * x;
            q[0] = static_cast<std::uint8_t>(c.b);
            q[1] = static_cast<std::uint8_t>(c.g);
            q[2] = static_cast<std::uint8_t>(c.r);
        }
}

// A frame picture of our own: a dark, shaded moulding (so that scaling shows) around a white opening
// from (left, top) to (width - right, height - bottom), exclusive.
Bitmap framePicture(int width, int height, int left, int right, int top, int bottom, int tone = 40) {
    Bitmap frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int shade = tone + (x * 7 + y * 3) % 50;
            paint(frame, x, y, x + 1, y + 1, {shade / 2, shade, shade + 20});
        }
    paint(frame, left, top, width - right, height - bottom, {255, 255, 255});
    return frame;
}

FramePictures smallFrames() {
    FramePictures frames;
    for (int i = 0; i < 5; ++i)
        frames[i] = framePicture(64, 48, 6 + i, 7, 5, 6 + i, 30 + 20 * i);
    return frames;
}

constexpr ColourValue kFill = rgbColour(252, 252, 242);
constexpr ColourValue kLine = rgbColour(10, 20, 200);
const Rgb kFillRgb{242, 252, 252};
const Rgb kLineRgb{200, 20, 10};

FrameSettings settingsFor(bool on, int style, int margin, int number = 1) {
    FrameSettings s;
    s.on = on;
    s.style = style;
    s.margin = margin;
    s.frameNumber = number;
    s.fillColour = kFill;
    s.lineColour = kLine;
    return s;
}

// A quarter turn by an angle, or (thereAndBack) a turn by 90 and back by -90, which must give the
// picture it started from.
struct QuarterTurn {
    int angle;
    bool thereAndBack = false;
};

std::ostream& operator<<(std::ostream& out, const QuarterTurn& t) {
    return t.thereAndBack ? out << "90 and back" : out << t.angle;
}

TEST(RotateQuarter, MatchesTheBufferTranscriptionAndTurnsBackToTheOriginal) {
    const std::vector<QuarterTurn> turns = {{90}, {-90}, {0}, {270}, {90, true}};
    test::compareWithReference(
        test::awkwardPictures({.random = 11}), turns,
        [](Bitmap plain, const QuarterTurn& t) {
            if (!t.thereAndBack) reference::RotateQuarter(plain, t.angle);
            return plain;
        },
        [](Bitmap fast, const QuarterTurn& t) {
            RotateQuarter(fast, t.angle);
            if (t.thereAndBack) RotateQuarter(fast, -90);
            return fast;
        });
}

TEST(RotateQuarter, NinetyIsClockwise) {
    Bitmap p(3, 2);  // top-left marked
    paint(p, 0, 0, 1, 1, {1, 2, 3});
    RotateQuarter(p, 90);
    ASSERT_EQ(p.width(), 2);
    ASSERT_EQ(p.height(), 3);
    EXPECT_EQ(pixel(p, 1, 0), (Rgb{1, 2, 3}));  // top-left goes to top-right
    Bitmap q(3, 2);
    paint(q, 0, 0, 1, 1, {1, 2, 3});
    RotateQuarter(q, 45);  // any other angle: counter-clockwise, top-left to bottom-left
    EXPECT_EQ(pixel(q, 0, 2), (Rgb{1, 2, 3}));
}

TEST(FrameShadow, DarkensTopAndLeftBandsSplitAlongTheDiagonal) {
    Bitmap p = test::uniformPicture(30, 25, 200, 200, 200);
    FrameShadow(p);
    // Outside the blurred corner the bands are exact.
    for (int d = 0; d <= 12; ++d) {
        const int expected = d <= 10 ? 200 - (10 - d) * 8 : 200;
        EXPECT_EQ(pixel(p, 20, d).g, expected) << "row " << d;
        EXPECT_EQ(pixel(p, d, 20).g, expected) << "column " << d;
    }
    EXPECT_EQ(pixel(p, 29, 24), (Rgb{200, 200, 200}));
    // The corner is the blurred mix of both bands: darker than either band alone would leave it smooth.
    Bitmap plain = test::uniformPicture(30, 25, 200, 200, 200);
    reference::FrameShadow(plain);
    EXPECT_EQ(test::firstDifference(plain, p), "");
    // Values do not go below 0.
    Bitmap dark = test::uniformPicture(20, 20, 30, 30, 30);
    FrameShadow(dark);
    EXPECT_EQ(pixel(dark, 15, 0).g, 0);
    EXPECT_EQ(pixel(dark, 15, 7).g, 6);
}

TEST(FrameShadow, MatchesTheTranscriptionOnAwkwardSizes) {
    for (const auto& size : test::awkwardSizes()) {
        Bitmap fast = test::randomPicture(size.width, size.height, 5);
        Bitmap plain = fast;
        FrameShadow(fast);
        reference::FrameShadow(plain);
        ASSERT_EQ(test::firstDifference(plain, fast), "") << size.width << "x" << size.height;
    }
}

TEST(AddFrame, WorkedExampleSizesAndPlacement) {
    // Borders measured by the scan: left 100, right 98 (a 100-pixel border), top 90, bottom 88.
    FramePictures frames;
    frames[0] = framePicture(1500, 1125, 100, 100, 90, 90);
    const Bitmap drawing = test::randomPicture(1150, 850, 3);
    Bitmap framed = drawing;
    AddFrame(framed, 1, frames);
    ASSERT_EQ(framed.width(), 1324);
    ASSERT_EQ(framed.height(), 1008);
    EXPECT_EQ(pixel(framed, 88, 80), pixel(drawing, 0, 0));
    EXPECT_EQ(pixel(framed, 88 + 1149, 80 + 849), pixel(drawing, 1149, 849));
    // Left of and above the drawing: the scaled moulding, never the white opening.
    EXPECT_NE(pixel(framed, 87, 500), (Rgb{255, 255, 255}));
    EXPECT_NE(pixel(framed, 600, 79), (Rgb{255, 255, 255}));
}

TEST(AddFrame, PortraitPicturesTurnALandscapeFrame) {
    FramePictures frames = smallFrames();
    const Bitmap portrait = test::randomPicture(20, 31, 4);
    Bitmap framed = portrait;
    AddFrame(framed, 2, frames);
    // The same as framing with the frame turned clockwise beforehand (and then left as it is).
    FramePictures turned = frames;
    RotateQuarter(turned[1], 90);
    Bitmap expected = portrait;
    AddFrame(expected, 2, turned);
    EXPECT_EQ(test::firstDifference(expected, framed), "");
    EXPECT_LT(framed.width(), framed.height());
    // Square pictures keep the frame as it is.
    const Bitmap square = test::randomPicture(25, 25, 4);
    Bitmap kept = square, turnedFirst = square;
    AddFrame(kept, 2, frames);
    AddFrame(turnedFirst, 2, turned);
    EXPECT_NE(test::firstDifference(kept, turnedFirst), "");
    Bitmap plain = square;
    reference::AddFrame(plain, 2, frames);
    EXPECT_EQ(test::firstDifference(plain, kept), "");
}

TEST(AddFrame, NumbersOutsideOneToFiveChooseFrameOne) {
    const FramePictures frames = smallFrames();
    const Bitmap drawing = test::randomPicture(30, 20, 8);
    Bitmap one = drawing;
    AddFrame(one, 1, frames);
    for (int number : {0, 6, -3}) {
        Bitmap other = drawing;
        AddFrame(other, number, frames);
        EXPECT_EQ(test::firstDifference(one, other), "") << number;
    }
    Bitmap five = drawing;
    AddFrame(five, 5, frames);
    EXPECT_NE(test::firstDifference(one, five), "");
}

TEST(AddFrame, AFramePictureWithoutAnOpeningIsRefused) {
    const Bitmap drawing = test::randomPicture(30, 20, 8);
    struct Case {
        const char* what;
        Bitmap frame;
    };
    Bitmap noOpening = framePicture(64, 48, 0, 0, 0, 0);
    paint(noOpening, 0, 0, 64, 48, {20, 20, 20});
    Bitmap leftMissing = framePicture(64, 48, 20, 6, 6, 6);  // a quarter of the width is still frame
    Bitmap offWhite = framePicture(64, 48, 6, 6, 6, 6);
    paint(offWhite, 6, 6, 58, 42, {240, 255, 255});  // blue 240: not bright enough
    std::vector<Case> cases;
    cases.push_back({"dark all over", noOpening});
    cases.push_back({"left scan point in the border", leftMissing});
    cases.push_back({"opening not bright", offWhite});
    cases.push_back({"empty", Bitmap()});
    for (auto& c : cases) {
        FramePictures frames = smallFrames();
        frames[0] = c.frame;
        Bitmap picture = drawing;
        EXPECT_THROW(AddFrame(picture, 1, frames), FramePictureError) << c.what;
    }
}

TEST(AddFrame, TinyFramePicturesAndPicturesNeverReadOutsideOrComeBackEmpty) {
    // Frame pictures of a few pixels put the three-quarter scan point on or past the last column.
    for (int side : {1, 2, 3, 4, 5}) {
        FramePictures frames;
        frames[0] = test::uniformPicture(side, side, 255, 255, 255);
        Bitmap picture = test::randomPicture(7, 5, 1);
        try {
            AddFrame(picture, 1, frames);
            EXPECT_FALSE(picture.empty()) << side;
        } catch (const FramePictureError&) {
        }
    }
    // A one-pixel drawing in a large opening would scale the frame to nothing.
    FramePictures frames;
    frames[0] = framePicture(1500, 1125, 100, 100, 90, 90);
    Bitmap dot = test::randomPicture(1, 1, 2);
    EXPECT_THROW(AddFrame(dot, 1, frames), FramePictureError);
}

TEST(AddFrame, AFramePictureManyTimesTheFramedSizeIsAveragedDownFirst) {
    // The largest power of two that keeps the frame picture at least as large as the framed one.
    struct Case {
        int frameWidth, frameHeight, framedWidth, framedHeight, reduction;
    };
    const Case cases[] = {
        {4800, 3600, 4000, 3000, 1}, {4800, 3600, 2400, 1800, 2}, {4800, 3600, 2401, 900, 1},
        {4800, 3600, 1200, 1801, 1}, {4800, 3600, 600, 450, 8},   {4800, 3600, 599, 449, 8},
        {4800, 3600, 1, 1, 2048},    {3600, 4800, 450, 600, 8},   {64, 48, 64, 48, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameReduction(c.frameWidth, c.frameHeight, c.framedWidth, c.framedHeight), c.reduction)
            << c.frameWidth << "x" << c.frameHeight << " to " << c.framedWidth << "x" << c.framedHeight;
    }

    // A moulding of alternating pixels (0 and 200) framed four times smaller comes out as their mean,
    // where resampling the whole picture would pick single pixels of one or the other.
    Bitmap fine(512, 384);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 512; ++x) {
            const int v = (x + y) % 2 == 0 ? 0 : 200;
            paint(fine, x, y, x + 1, y + 1, {v, v, v});
        }
    paint(fine, 64, 64, 512 - 64, 384 - 64, {255, 255, 255});
    FramePictures frames;
    frames[0] = fine;
    Bitmap picture = test::uniformPicture(40, 30, 9, 9, 9);
    AddFrame(picture, 1, frames);
    ASSERT_LE(picture.width() * 4, 512);
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{2, 20}, std::pair{20, 2}, std::pair{picture.width() - 1, 10}})
        EXPECT_EQ(pixel(picture, x, y), (Rgb{100, 100, 100})) << x << ", " << y;
    Bitmap plain = test::uniformPicture(40, 30, 9, 9, 9);
    reference::AddFrame(plain, 1, frames);
    EXPECT_EQ(test::firstDifference(plain, picture), "");

    // Portrait drawings: the frame turned and reduced, whether its sides are whole blocks of the
    // reduction (averaged before the turn) or not (turned first).
    frames[1] = framePicture(250, 170, 20, 22, 18, 16);
    for (const int number : {1, 2}) {
        const Bitmap portrait = test::photoLikePicture(21, 33, 6);
        Bitmap framed = portrait, expected = portrait;
        AddFrame(framed, number, frames);
        reference::AddFrame(expected, number, frames);
        EXPECT_EQ(test::firstDifference(expected, framed), "") << "frame " << number;
        EXPECT_LT(framed.width(), framed.height());
    }
}

// The frames the program carries, around small drawings (the frame picture reduced first, turned for
// portrait ones) and large ones, at every thread count.
TEST(ApplyFrame, MatchesTheTranscriptionWithTheBuiltInFrames) {
    struct Case {
        int frameNumber, width, height;
    };
    const Case cases[] = {{1, 300, 200}, {2, 201, 301}, {3, 2400, 1700}, {4, 480, 640}, {5, 1001, 700}};
    for (const Case& c : cases) {
        // A set of its own for each case: one frame picture decoded at a time.
        const DrawingResources builtin = DrawingResources::builtin(DrawingResources::Needs{});
        const FramePictures& frames = builtin.framePicturesWith(c.frameNumber);
        const Bitmap drawing = test::photoLikePicture(c.width, c.height, 3);
        const FrameSettings settings = settingsFor(true, fsRealistic, 150, c.frameNumber);
        const Bitmap expected = reference::ApplyFrame(drawing, c.width, c.height, settings, frames);
        for (int threads : test::kThreadCounts) {
            test::EngineThreads scoped(threads);
            ASSERT_EQ(
                test::firstDifference(expected, ApplyFrame(drawing, c.width, c.height, settings, frames)), "")
                << "frame " << c.frameNumber << " around " << c.width << "x" << c.height << " at " << threads
                << " threads";
        }
    }
}

TEST(ApplyFrame, MatchesTheTranscriptionForEverySetting) {
    const FramePictures frames = smallFrames();
    std::vector<FrameSettings> settings;
    for (int margin : {0, 1, 2, 3, 4, 5, 20, 150, 151}) {
        for (int style : {int{fsSolid}, int{fsLined}, int{fsRealistic}, 7})
            settings.push_back(settingsFor(true, style, margin, 3));
    }
    settings.push_back(settingsFor(false, fsRealistic, 150));
    settings.push_back(settingsFor(false, fsLined, 40));
    const std::vector<test::Size> sizes = {{1, 1}, {2, 2}, {3, 7}, {9, 9}, {17, 12}, {12, 17}, {40, 31}};
    for (const auto& size : sizes) {
        const Bitmap drawing = test::photoLikePicture(size.width, size.height, 9);
        for (const auto& s : settings) {
            for (int threads : test::kThreadCounts) {
                test::EngineThreads scoped(threads);
                Bitmap expected, actual;
                bool refused = false;
                try {
                    actual = ApplyFrame(drawing, size.width, size.height, s, frames);
                } catch (const FramePictureError&) {
                    refused = true;  // only tiny drawings with no margin in a realistic frame
                }
                if (refused) {
                    EXPECT_TRUE(s.on && s.style == fsRealistic && s.margin == 0 && size.height <= 2)
                        << size.width << "x" << size.height;
                    continue;
                }
                expected = reference::ApplyFrame(drawing, size.width, size.height, s, frames);
                ASSERT_EQ(test::firstDifference(expected, actual), "")
                    << size.width << "x" << size.height << " on " << s.on << " style " << s.style
                    << " margin " << s.margin << " threads " << threads;
            }
        }
    }
}

// A drawing written straight to its file takes the framed picture a band of rows at a time: whatever
// the band height, the rows are ApplyFrame's. Cases include a drawing larger than the cut, margins that
// put the inner shadow's corner beside the frame's, and frames whose opening reaches their edge.
TEST(FrameStepRows, BandByBandMatchesTheTranscription) {
    FramePictures frames = smallFrames();
    frames[3] = framePicture(64, 48, 1, 0, 1, 0);  // the opening runs to the right and bottom edges
    frames[4] = framePicture(30, 50, 3, 3, 4, 4);  // portrait: not turned for portrait drawings
    std::vector<FrameSettings> settings;
    for (int margin : {0, 1, 3, 9, 20, 151}) {
        for (int style : {int{fsSolid}, int{fsLined}, int{fsRealistic}})
            for (int number : {1, 4, 5})
                settings.push_back(settingsFor(true, style, margin, number));
    }
    settings.push_back(settingsFor(false, fsRealistic, 150));
    struct Shape {
        int resultWidth, resultHeight, sourceWidth, sourceHeight;
    };
    const std::vector<Shape> shapes = {{1, 1, 1, 1},     {3, 7, 3, 7},     {17, 12, 17, 12},
                                       {12, 31, 12, 31}, {40, 31, 40, 31}, {44, 35, 40, 31}};
    bool madeWhole = false;
    for (const Shape& shape : shapes) {
        const Bitmap drawing = test::photoLikePicture(shape.resultWidth, shape.resultHeight, 5);
        for (const FrameSettings& s : settings) {
            try {
                FrameStepRows(drawing, shape.sourceWidth, shape.sourceHeight, s, frames);
            } catch (const FramePictureError&) {
                continue;  // tiny drawings with no margin, refused as ApplyFrame's own test says
            }
            const Bitmap expected =
                reference::ApplyFrame(drawing, shape.sourceWidth, shape.sourceHeight, s, frames);
            for (int band : {1, 3, 16}) {
                FrameStepRows rows(drawing, shape.sourceWidth, shape.sourceHeight, s, frames);
                ASSERT_EQ(rows.width(), expected.width());
                ASSERT_EQ(rows.height(), expected.height());
                Bitmap picture(rows.width(), rows.height());
                Bitmap strip(rows.width(), band + rows.tallestCorner());
                for (int first = 0; first < rows.height();) {
                    const int end = rows.bandEnd(first, first + band);
                    rows.render(strip, first, first, end);
                    picture.drawFrom(strip, 0, first, 0, 0, rows.width(), end - first);
                    first = end;
                }
                ASSERT_EQ(test::firstDifference(expected, picture), "")
                    << shape.resultWidth << "x" << shape.resultHeight << " cut to " << shape.sourceWidth
                    << "x" << shape.sourceHeight << " on " << s.on << " style " << s.style << " margin "
                    << s.margin << " frame " << s.frameNumber << " band " << band;
            }
            madeWhole =
                madeWhole ||
                !FrameStepRows(drawing, shape.sourceWidth, shape.sourceHeight, s, frames).takeWhole().empty();
        }
    }
    EXPECT_TRUE(madeWhole) << "no case had a frame whose opening reaches its edge";
}

TEST(FrameStepRows, ABandThatCutsThroughTheShadowedCornersIsRefused) {
    const FramePictures frames = smallFrames();
    const Bitmap drawing = test::photoLikePicture(40, 31, 2);
    FrameStepRows rows(drawing, 40, 31, settingsFor(true, fsRealistic, 40), frames);
    ASSERT_EQ(rows.corners().size(), 2u);  // the frame's and, a margin lower, the drawing's own
    const auto [first, end] = rows.corners()[1];
    Bitmap strip(rows.width(), rows.height());
    EXPECT_THROW(rows.render(strip, 0, first, end - 1), std::logic_error);
    EXPECT_THROW(rows.render(strip, 0, first + 1, end + 1), std::logic_error);
    EXPECT_EQ(rows.bandEnd(first - 3, first + 1), end);
    EXPECT_NO_THROW(rows.render(strip, 0, first - 3, end));
}

TEST(ApplyFrame, FrameOffCutsTheCentreAtTheSourceSize) {
    const FramePictures frames = smallFrames();
    const Bitmap drawing = test::randomPicture(21, 14, 3);
    EXPECT_EQ(test::firstDifference(
                  drawing, ApplyFrame(drawing, 21, 14, settingsFor(false, fsRealistic, 150), frames)),
              "");
    // A larger result is cut from its centre: (25 div 2 - 21 div 2, 20 div 2 - 14 div 2) = (2, 3).
    const Bitmap larger = test::randomPicture(25, 20, 4);
    const Bitmap cut = ApplyFrame(larger, 21, 14, settingsFor(false, fsSolid, 150), frames);
    ASSERT_EQ(cut.width(), 21);
    ASSERT_EQ(cut.height(), 14);
    EXPECT_EQ(pixel(cut, 0, 0), pixel(larger, 2, 3));
    EXPECT_EQ(pixel(cut, 20, 13), pixel(larger, 22, 16));
    // Solid with margin 0 changes nothing either.
    EXPECT_EQ(
        test::firstDifference(drawing, ApplyFrame(drawing, 21, 14, settingsFor(true, fsSolid, 0), frames)),
        "");
}

TEST(ApplyFrame, SolidMarginsPlaceTheDrawingAndPaintTheRings) {
    const FramePictures frames = smallFrames();
    const Bitmap drawing = test::uniformPicture(40, 30, 9, 9, 9);
    const Bitmap even = ApplyFrame(drawing, 40, 30, settingsFor(true, fsSolid, 150), frames);
    ASSERT_EQ(even.width(), 190);
    ASSERT_EQ(even.height(), 180);
    EXPECT_EQ(pixel(even, 74, 100), kFillRgb);
    EXPECT_EQ(pixel(even, 75, 100), kFillRgb);  // rings over the drawing's two outer columns
    EXPECT_EQ(pixel(even, 76, 100), kFillRgb);
    EXPECT_EQ(pixel(even, 77, 100), (Rgb{9, 9, 9}));
    EXPECT_EQ(pixel(even, 75 + 37, 100), (Rgb{9, 9, 9}));
    EXPECT_EQ(pixel(even, 75 + 38, 100), kFillRgb);
    EXPECT_EQ(pixel(even, 100, 75 + 27), (Rgb{9, 9, 9}));
    EXPECT_EQ(pixel(even, 100, 75 + 28), kFillRgb);

    // Odd margin: the extra pixel goes right and below, and the outer ring lies in the margin there.
    const Bitmap odd = ApplyFrame(drawing, 40, 30, settingsFor(true, fsSolid, 151), frames);
    ASSERT_EQ(odd.width(), 191);
    ASSERT_EQ(odd.height(), 181);
    EXPECT_EQ(pixel(odd, 76, 100), kFillRgb);
    EXPECT_EQ(pixel(odd, 77, 100), (Rgb{9, 9, 9}));
    EXPECT_EQ(pixel(odd, 75 + 38, 100),
              (Rgb{9, 9, 9}));  // only the inner ring covers the drawing's right column
    EXPECT_EQ(pixel(odd, 75 + 39, 100), kFillRgb);
}

TEST(ApplyFrame, LinedFrameLineFollowsTheMargin) {
    const FramePictures frames = smallFrames();
    const Bitmap drawing = test::uniformPicture(20, 16, 9, 9, 9);
    auto countLine = [](const Bitmap& p) {
        int n = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                n += pixel(p, x, y) == kLineRgb;
        return n;
    };
    for (int margin : {1, 2, 3}) {
        const Bitmap framed = ApplyFrame(drawing, 20, 16, settingsFor(true, fsLined, margin), frames);
        EXPECT_EQ(countLine(framed), 0) << margin;
    }
    const Bitmap four = ApplyFrame(drawing, 20, 16, settingsFor(true, fsLined, 4), frames);
    EXPECT_EQ(countLine(four), 2 * 24 + 2 * 20 - 4);  // the whole canvas edge
    EXPECT_EQ(pixel(four, 0, 0), kLineRgb);
    EXPECT_EQ(pixel(four, 23, 19), kLineRgb);
    const Bitmap wide = ApplyFrame(drawing, 20, 16, settingsFor(true, fsLined, 150), frames);
    // Canvas 170 x 166; c = 72: the line runs two pixels of fill colour outside the outer ring at 75.
    EXPECT_EQ(pixel(wide, 72, 80), kLineRgb);
    EXPECT_EQ(pixel(wide, 71, 80), kFillRgb);
    EXPECT_EQ(pixel(wide, 73, 80), kFillRgb);
    EXPECT_EQ(pixel(wide, 74, 80), kFillRgb);
    EXPECT_EQ(pixel(wide, 170 - 72 - 1, 80), kLineRgb);
    EXPECT_EQ(pixel(wide, 80, 166 - 72 - 1), kLineRgb);
}

TEST(ApplyFrame, RealisticWithoutMarginShadowsTheDrawingTwice) {
    FramePictures frames = smallFrames();
    const Bitmap drawing = test::uniformPicture(60, 40, 200, 200, 200);
    // Compare before the frame goes on: the step's shadows alone.
    Bitmap twice = drawing;
    FrameShadow(twice);
    FrameShadow(twice);
    EXPECT_EQ(pixel(twice, 30, 0).g, 40);  // 200 - 2 x 80
    Bitmap framed = twice;
    AddFrame(framed, 1, frames);
    EXPECT_EQ(
        test::firstDifference(framed, ApplyFrame(drawing, 60, 40, settingsFor(true, fsRealistic, 0), frames)),
        "");
}

}  // namespace
}  // namespace gr
