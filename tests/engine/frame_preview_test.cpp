/*
 * Checks FramePreviewRedraw on 200 x 200 previews in two ways: against a plain reference
 * transcription over a grid of sources, settings and thread counts, and against single pixels
 * worked out by hand. The preview passed in counts as input too, because some settings leave part
 * of it undrawn. Most tests use small synthetic frame pictures, while the last takes the built-in
 * ones and looks only at where moulding, fill and photo begin.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/frames/frame_preview.h"
#include "engine/styles/drawing_resources.h"
#include "reference/frames_reference.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

// Gives the three bytes in stored order, which is the reverse of rgbColour's arguments:
// rgbColour(250, 240, 230) reads back as {230, 240, 250}.
std::array<int, 3> pixelAt(const Bitmap& picture, int x, int y) {
    const std::uint8_t* p = picture.row(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// Small frame pictures of our own: dark borders (different per number) round a white opening.
FramePictures smallFrames() {
    FramePictures frames;
    for (int i = 0; i < 5; ++i) {
        // Size and third byte both change with the index, so drawing from the wrong frame shows
        // up: index 0 is 300 x 225 with 40, index 4 is 460 x 265 with 160.
        frames[static_cast<std::size_t>(i)] =
            test::uniformPicture(300 + 40 * i, 225 + 10 * i, 20, 30, static_cast<std::uint8_t>(40 + 30 * i));
        Bitmap opening = test::uniformPicture(200, 120, 255, 255, 255);
        // The opening is off centre. At index 0 it leaves 30 pixels on the left, 70 on the right,
        // 40 above and 65 below, so mixed-up sides would change the result.
        frames[static_cast<std::size_t>(i)].drawFrom(opening, 30 + 5 * i, 40 + 3 * i);
    }
    return frames;
}

TEST(FramePreviewRedraw, MatchesThePlainTranscription) {
    const FramePictures frames = smallFrames();
    const std::vector<test::Size> sources = {{1, 1}, {3, 250}, {199, 2}, {257, 183}};
    for (const int threads : test::kThreadCounts) {
        const test::EngineThreads scoped(threads);
        for (const test::Size size : sources) {
            const Bitmap source = test::photoLikePicture(size.width, size.height, 4);
            for (const int style : {-1, 0, 1, 2}) {
                // The margin is drawn at half its value (40 gives 20 below), so the odd values
                // test the rounding, and 1000 gives more than the whole preview.
                for (const int margin : {0, 1, 3, 4, 5, 150, 151, 399, 1000}) {
                    // 0 and 6 lie just outside the five frames, which are numbered from 1.
                    for (const int number : {0, 1, 4, 6}) {
                        FrameSettings settings;
                        settings.style = style;
                        settings.margin = margin;
                        settings.frameNumber = number;
                        settings.fillColour = rgbColour(200, 100, 50);
                        settings.lineColour = rgbColour(1, 2, 250);
                        // The previous picture matters where nothing is drawn (margin 0).
                        Bitmap fast =
                            test::randomPicture(200, 200, static_cast<std::uint32_t>(margin + style));
                        // Both versions start from the same pixels, so a pixel that only one of
                        // them draws counts as a difference.
                        Bitmap plain = fast;
                        FramePreviewRedraw(fast, settings, source, frames);
                        reference::FramePreviewRedraw(plain, settings, source, frames);
                        ASSERT_EQ(test::firstDifference(plain, fast), "")
                            << size.width << "x" << size.height << " style " << style << " margin " << margin
                            << " frame " << number;
                    }
                }
            }
        }
    }
}

TEST(FramePreviewRedraw, SolidOrLinedWithoutMarginKeepsThePreviousPictureInsideTheBorder) {
    const FramePictures frames = smallFrames();
    for (const int style : {fsSolid, fsLined}) {
        Bitmap preview = test::randomPicture(200, 200, 9);
        const Bitmap before = preview;
        FrameSettings settings;
        settings.style = style;
        settings.margin = 0;
        // The photo's flat 1, 2, 3 must not appear anywhere: without a margin these styles draw
        // only the border.
        FramePreviewRedraw(preview, settings, test::uniformPicture(50, 50, 1, 2, 3), frames);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                // The black border is two pixels wide on each side: 0 and 1, 198 and 199.
                const bool border = x <= 1 || y <= 1 || x >= 198 || y >= 198;
                const std::array<int, 3> expected =
                    border ? std::array<int, 3>{0, 0, 0} : pixelAt(before, x, y);
                ASSERT_EQ(pixelAt(preview, x, y), expected) << x << "," << y;
            }
    }
}

TEST(FramePreviewRedraw, LinedFrameWorkedPixels) {
    // Margin 40: m 20, the fill in the band from 2 to 22, the photo from (20, 20), the line at 18.
    Bitmap preview(200, 200);
    FrameSettings settings;
    settings.style = fsLined;
    settings.margin = 40;
    settings.fillColour = rgbColour(250, 240, 230);
    settings.lineColour = rgbColour(10, 20, 30);
    // A photo of one colour keeps that colour at any scale, so the expected values don't depend on
    // the resampling.
    FramePreviewRedraw(preview, settings, test::uniformPicture(300, 300, 5, 6, 7), smallFrames());
    EXPECT_EQ(pixelAt(preview, 1, 100), (std::array<int, 3>{0, 0, 0}));        // border
    EXPECT_EQ(pixelAt(preview, 5, 5), (std::array<int, 3>{230, 240, 250}));    // fill
    EXPECT_EQ(pixelAt(preview, 18, 100), (std::array<int, 3>{30, 20, 10}));    // left line
    EXPECT_EQ(pixelAt(preview, 100, 18), (std::array<int, 3>{30, 20, 10}));    // top line
    EXPECT_EQ(pixelAt(preview, 19, 19), (std::array<int, 3>{230, 240, 250}));  // between line and photo
    // This pixel also lies in the fill's band, which runs to 22, so the photo has to end up on top
    // of the fill.
    EXPECT_EQ(pixelAt(preview, 20, 20), (std::array<int, 3>{5, 6, 7}));        // photo
}

TEST(FramePreviewRedraw, RealisticFramePutsThePhotoInsideTheBuiltInFramesCorner) {
    for (int number = 1; number <= 5; ++number) {
        // The copies the frames window shows, reduced from the whole pictures.
        const FramePictures& frames = DrawingResources::builtin().framePreviewPicturesWith(number);
        Bitmap preview(200, 200);
        // The style stays at its default, and the checks below rely on that being the one with a
        // moulding.
        FrameSettings settings;
        settings.frameNumber = number;
        settings.margin = 20;
        settings.fillColour = rgbColour(0, 255, 0);
        FramePreviewRedraw(preview, settings, test::uniformPicture(400, 400, 255, 0, 0), frames);
        // Along the diagonal: moulding, then fill (the margin's 10 pixels), then the photo.
        int firstFill = -1, firstPhoto = -1;
        // Starts at 2 to skip the black border. A colour that is never met leaves its -1, which
        // fails the checks below.
        for (int d = 2; d < 200; ++d) {
            const auto p = pixelAt(preview, d, d);
            if (firstFill < 0 && p == std::array<int, 3>{0, 255, 0}) firstFill = d;
            if (firstPhoto < 0 && p == std::array<int, 3>{255, 0, 0}) firstPhoto = d;
        }
        EXPECT_GT(firstFill, 2) << "frame " << number << ": the moulding shows first";
        // Half of margin 20: if the fill starts at 30 on the diagonal, the photo must start at 40.
        EXPECT_EQ(firstPhoto - firstFill, 10) << "frame " << number;
    }
}

}  // namespace
}  // namespace gr
