#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "engine/core/job_context.h"
#include "engine/styles/drawing_resources.h"
#include "engine/styles/style_filters.h"
#include "reference/styles_reference_pencil_ink.h"
#include "support/comparison.h"
#include "support/recording_job.h"
#include "support/style_settings.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using test::StyleSetting;

Bitmap runEngine(const Bitmap& source, const StyleEnvironment& env) {
    JobContext job;
    Bitmap destination(5, 5);
    PencilSketchFilter(source, destination, env, job);
    return destination;
}

// The filter drawing over its source, as the pencil pipeline runs it.
Bitmap runInPlace(const Bitmap& source, const StyleEnvironment& env, JobContext& job) {
    Bitmap picture = source;
    PencilSketchFilter(picture, picture, env, job);
    return picture;
}

// A strip of one grey per column, the same in every row, so a flat pixel's tone is known.
Bitmap columnStrip(int height, const std::vector<std::pair<int, int>>& columnTones, int otherTone) {
    Bitmap strip(512, height);
    strip.fill(static_cast<std::uint8_t>(otherTone), static_cast<std::uint8_t>(otherTone),
               static_cast<std::uint8_t>(otherTone));
    for (int y = 0; y < height; ++y) {
        for (const auto& [column, tone] : columnTones) {
            std::uint8_t* p = strip.row(y) + 3 * column;
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(tone);
        }
    }
    return strip;
}

bool isWhite(const Bitmap& picture, int x, int y) {
    const std::uint8_t* p = picture.row(y) + 3 * x;
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

void expectGrey(const Bitmap& picture, int x, int y, int value) {
    const std::uint8_t* p = picture.row(y) + 3 * x;
    ASSERT_EQ(p[0], value) << "(" << x << ", " << y << ")";
    ASSERT_EQ(p[1], value) << "(" << x << ", " << y << ")";
    ASSERT_EQ(p[2], value) << "(" << x << ", " << y << ")";
}

TEST(PencilSketchFilter, MatchesTheReferenceOnAwkwardSizesAtEveryThreadCount) {
    // A full-height random strip and a five-row one (its rows wrap every three picture rows), a
    // full texture and a tiny one that wraps inside the smallest pictures.
    const Bitmap strips[] = {test::randomPicture(512, 166, 11), test::randomPicture(511, 5, 12)};
    const Bitmap textures[] = {test::randomPicture(256, 256, 13), test::randomPicture(7, 5, 14)};
    const StyleSetting settings[] = {
        {dsPencilSketch, 35, 227, 100, 135, true, true, 1},   // the style's preset
        {dsPencilSketch, 0, 0, 0, 127, true, false, 1},       // every pixel an edge, always the lighter tone
        {dsPencilSketch, 255, 255, 50, 0, false, true, 0},    // nearly all flat, darkest shift
        {dsPencilSketch, 60, 120, 0, 255, true, true, 2},     // flat pixels pure strip tone, lightest shift
        {dsPencilSketch, 1, 227, 100, 127, false, true, 7},   // an out-of-list texture strength
        {dsPencilSketch, 300, -5, 140, 999, true, false, 1},  // values beyond the sliders' ranges
    };
    std::vector<StyleEnvironment> environments;
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        environments.push_back(test::styleEnvironment(
            settings[i], {.paperTexture = &textures[(i / 2) % 2], .hatchingStrip = &strips[i % 2]}));
    }
    // Rows go in bands of 16: heights that end a band exactly (16 and 32 drawn rows), or one row on.
    std::vector<test::TestPicture> pictures = test::awkwardPictures({.random = 21, .photoLike = 22});
    for (const test::Size size : {test::Size{9, 18}, test::Size{20, 34}, test::Size{6, 35}})
        pictures.push_back(
            test::namedPicture(test::photoLikePicture(size.width, size.height, 23), "photo-like"));
    // Into a picture of its own, and over the source itself.
    using Runs = std::array<Bitmap, 2>;
    test::compareWithReference(
        pictures, environments,
        [](const Bitmap& source, const StyleEnvironment& env) {
            JobContext referenceJob;
            Bitmap expected;
            reference::PencilSketchFilter(source, expected, env, referenceJob);
            return expected;
        },
        [](const Bitmap& source, const StyleEnvironment& env) {
            JobContext job;
            return Runs{runEngine(source, env), runInPlace(source, env, job)};
        },
        [](const Bitmap& expected, const Runs& actual, const std::string& what) {
            ASSERT_EQ(test::firstDifference(expected, actual[0]), "") << what;
            ASSERT_EQ(test::firstDifference(expected, actual[1]), "") << "in place, " << what;
        });
}

TEST(PencilSketchFilter, MatchesTheReferenceWithTheProgramsOwnStripAndTexture) {
    const DrawingResources& resources = DrawingResources::builtin();
    const Bitmap photo = test::photoLikePicture(263, 229, 91);
    for (const StyleSetting& s : {StyleSetting{dsPencilSketch, 35, 227, 100, 135, true, true, 1},
                                  StyleSetting{dsPencilSketch, 20, 100, 60, 90, true, true, 2}}) {
        const StyleEnvironment env = test::styleEnvironment(
            s, {.paperTexture = &resources.paperTextures[4], .hatchingStrip = &resources.hatchingStrip});
        JobContext referenceJob;
        Bitmap expected;
        reference::PencilSketchFilter(photo, expected, env, referenceJob);
        EXPECT_EQ(test::firstDifference(expected, runEngine(photo, env)), "");
    }
}

TEST(PencilSketchFilter, SameInputSameDrawingWhateverRanBefore) {
    const Bitmap strip = test::randomPicture(512, 166, 3);
    const Bitmap texture = test::randomPicture(256, 256, 4);
    const StyleEnvironment env = test::styleEnvironment({dsPencilSketch, 35, 227, 100, 135, true, true, 1},
                                                        {.paperTexture = &texture, .hatchingStrip = &strip});
    const Bitmap photo = test::photoLikePicture(61, 47, 5);
    const Bitmap first = runEngine(photo, env);
    runEngine(test::randomPicture(40, 30, 6), env);
    EXPECT_EQ(test::firstDifference(first, runEngine(photo, env)), "");
}

TEST(PencilSketchFilter, LeavesTheLastTwoRowsAndColumnsAndTinyPicturesWhite) {
    const Bitmap strip = test::randomPicture(512, 166, 7);
    // The softening may touch the white margin of a drawn picture; a picture under three rows or
    // columns has nothing to draw and nothing to soften.
    const StyleEnvironment hard = test::styleEnvironment({dsPencilSketch, 35, 227, 100, 135, false, false, 1},
                                                         {.hatchingStrip = &strip});
    const StyleEnvironment soft = test::styleEnvironment({dsPencilSketch, 35, 227, 100, 135, true, false, 1},
                                                         {.hatchingStrip = &strip});
    for (const test::Size size :
         {test::Size{23, 19}, test::Size{2, 30}, test::Size{30, 2}, test::Size{1, 1}, test::Size{2, 2}}) {
        const bool tiny = size.width < 3 || size.height < 3;
        const Bitmap out = runEngine(test::randomPicture(size.width, size.height, 8), tiny ? soft : hard);
        ASSERT_EQ(out.width(), size.width);
        ASSERT_EQ(out.height(), size.height);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const bool drawn = x < size.width - 2 && y < size.height - 2;
                if (!drawn) {
                    ASSERT_TRUE(isWhite(out, x, y))
                        << size.width << "x" << size.height << " (" << x << ", " << y << ")";
                }
            }
        }
    }
}

TEST(PencilSketchFilter, FlatPixelsMixTheStripToneWithTheShiftedColour) {
    // The worked pixel: grey 128 beside grey 128, strip tone 182, no shift, full colour:
    // d = 54 + 54 div 6 = 63, and 128 + 63 = 191.
    const Bitmap strip = columnStrip(166, {{256, 182}}, 90);
    const StyleEnvironment env = test::styleEnvironment({dsPencilSketch, 35, 227, 100, 127, false, false, 1},
                                                        {.hatchingStrip = &strip});
    const Bitmap out = runEngine(test::uniformPicture(9, 8, 128, 128, 128), env);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            expectGrey(out, x, y, 191);

    // With no colour, a flat pixel is the strip's tone at column 2g: a ramp of every grey level.
    std::vector<std::pair<int, int>> tones;
    for (int g = 0; g < 256; ++g)
        tones.push_back({2 * g, (g * 7 + 13) % 256});
    const Bitmap ramp = columnStrip(166, tones, 0);
    Bitmap source(258, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 258; ++x) {
            const int g = std::min(x, 255);
            source.row(y)[3 * x] = source.row(y)[3 * x + 1] = source.row(y)[3 * x + 2] =
                static_cast<std::uint8_t>(g);
        }
    const Bitmap grey = runEngine(
        source,
        test::styleEnvironment({dsPencilSketch, 35, 227, 0, 60, false, false, 1}, {.hatchingStrip = &ramp}));
    for (int y = 0; y < 2; ++y)
        for (int x = 1; x <= 256; ++x)
            expectGrey(grey, x - 1, y, (std::min(x, 255) * 7 + 13) % 256);
}

TEST(PencilSketchFilter, EdgePixelsTakeTheStripAtTheirDarkerTone) {
    // Threshold 0 makes a uniform grey 60 all edges; 60 - 70 - r is below 1, so every edge reads
    // strip column 2, whose tone 0 is drawn as 1. As flat pixels they would read column 120 instead.
    const Bitmap strip = columnStrip(166, {{2, 0}, {120, 200}}, 150);
    const Bitmap out = runEngine(test::uniformPicture(12, 10, 60, 60, 60),
                                 test::styleEnvironment({dsPencilSketch, 0, 227, 100, 127, false, false, 1},
                                                        {.hatchingStrip = &strip}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            expectGrey(out, x, y, 1);
    // Threshold 1: the same picture is all flat, t = 200, d = 140 + 140 div 6 = 163, 60 + 163 = 223.
    const Bitmap flat = runEngine(test::uniformPicture(12, 10, 60, 60, 60),
                                  test::styleEnvironment({dsPencilSketch, 1, 227, 100, 127, false, false, 1},
                                                         {.hatchingStrip = &strip}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            expectGrey(flat, x, y, 223);
}

TEST(PencilSketchFilter, SoftensNearBlackAndNearWhitePixelsInReadingOrder) {
    // White paper with a black dot at (2, 2): the dot is an edge of tone 1 at destination (1, 1)
    // (strip column 2 is black), every other pixel 255 (column 510 is white).
    const Bitmap strip = columnStrip(166, {{2, 0}, {510, 255}}, 128);
    Bitmap source = test::uniformPicture(14, 12, 255, 255, 255);
    std::uint8_t* dot = source.row(2) + 3 * 2;
    dot[0] = dot[1] = dot[2] = 0;
    const Bitmap hard =
        runEngine(source, test::styleEnvironment({dsPencilSketch, 1, 227, 100, 127, false, false, 1},
                                                 {.hatchingStrip = &strip}));
    expectGrey(hard, 1, 1, 1);
    for (int x = 2; x < 12; ++x)
        expectGrey(hard, x, 1, 255);

    const Bitmap soft =
        runEngine(source, test::styleEnvironment({dsPencilSketch, 1, 227, 100, 127, true, false, 1},
                                                 {.hatchingStrip = &strip}));
    // Its four neighbours read before it lie on the untouched border: (2 + 8 x 255) div 10.
    expectGrey(soft, 1, 1, 204);
    // The next pixel already sees the softened 204, not the 1: (2 x 255 + 7 x 255 + 204) div 10.
    expectGrey(soft, 2, 1, 249);
    expectGrey(soft, 3, 1, (9 * 255 + 249) / 10);
    // Row 0 and column 0 are never softened.
    expectGrey(soft, 1, 0, 255);
    expectGrey(soft, 0, 1, 255);
}

TEST(PencilSketchFilter, TextureStrengthsOutsideTheListAreStrong) {
    const Bitmap strip = test::randomPicture(512, 166, 31);
    const Bitmap texture = test::randomPicture(256, 256, 32);
    const Bitmap photo = test::photoLikePicture(40, 33, 33);
    const auto run = [&](int strength) {
        return runEngine(photo,
                         test::styleEnvironment({dsPencilSketch, 35, 227, 100, 135, true, true, strength},
                                                {.paperTexture = &texture, .hatchingStrip = &strip}));
    };
    const Bitmap light = run(0), normal = run(1), strong = run(2);
    EXPECT_NE(light, normal);
    EXPECT_NE(normal, strong);
    for (int other : {3, -1, 42})
        EXPECT_EQ(test::firstDifference(strong, run(other)), "") << other;
}

TEST(PencilSketchFilter, ReportsRowsOfStageTwoOnlyWhileBusy) {
    const Bitmap strip = test::randomPicture(512, 166, 41);
    const StyleEnvironment env = test::styleEnvironment({dsPencilSketch, 35, 227, 100, 135, true, false, 1},
                                                        {.hatchingStrip = &strip});
    const Bitmap photo = test::photoLikePicture(9, 7, 42);
    test::RecordingJob recorded({.busy = false});
    Bitmap out;
    PencilSketchFilter(photo, out, env, recorded.job);
    EXPECT_TRUE(recorded.progress.empty());
    recorded.job.setBusy(true);
    PencilSketchFilter(photo, out, env, recorded.job);
    test::ProgressCalls expected;
    for (int y = 1; y <= 5; ++y)
        expected.push_back({y - 1, 4, 2, 3});
    EXPECT_EQ(recorded.progress, expected);
}

TEST(PencilSketchFilter, CancelLeavesTheRowsBelowWhiteAndSkipsSofteningAndTexture) {
    const Bitmap strip = test::randomPicture(512, 166, 51);
    const Bitmap texture = test::randomPicture(256, 256, 52);
    const Bitmap photo = test::photoLikePicture(37, 29, 53);
    const StyleEnvironment finished =
        test::styleEnvironment({dsPencilSketch, 35, 227, 100, 135, true, true, 1},
                               {.paperTexture = &texture, .hatchingStrip = &strip});
    const StyleEnvironment plain =
        test::styleEnvironment({dsPencilSketch, 35, 227, 100, 135, false, false, 1},
                               {.paperTexture = &texture, .hatchingStrip = &strip});
    JobContext plainJob;
    Bitmap uncancelled;
    reference::PencilSketchFilter(photo, uncancelled, plain, plainJob);

    // Rows go in bands of 16: a cancel in the first band, at the second's first row and inside it.
    for (int cancelAt : {0, 1, 13, 16, 25}) {
        for (int threads : test::kThreadCounts) {
            for (const bool inPlace : {false, true}) {
                test::EngineThreads scoped(threads);
                test::RecordingJob recorded({.cancelAtStep = cancelAt});
                Bitmap out;
                if (inPlace) {
                    out = runInPlace(photo, finished, recorded.job);
                } else {
                    PencilSketchFilter(photo, out, finished, recorded.job);
                }
                EXPECT_TRUE(recorded.job.cancelRequested());
                // Rows above the polling row keep their drawing, untouched by soften and texture;
                // drawing over the photo leaves none of it below.
                Bitmap expected = uncancelled;
                for (int y = cancelAt; y < expected.height(); ++y)
                    for (int x = 0; x < expected.width(); ++x) {
                        std::uint8_t* p = expected.row(y) + 3 * x;
                        p[0] = p[1] = p[2] = 255;
                    }
                ASSERT_EQ(test::firstDifference(expected, out), "")
                    << "cancel at " << cancelAt << (inPlace ? ", in place" : "");
            }
        }
    }
}

TEST(PencilSketchFilter, RefusesAMissingOrTooSmallStrip) {
    const Bitmap photo = test::photoLikePicture(9, 7, 61);
    const Bitmap narrow = test::randomPicture(510, 166, 62);
    const Bitmap shallow = test::randomPicture(512, 2, 63);
    for (const Bitmap* strip : {static_cast<const Bitmap*>(nullptr), &narrow, &shallow}) {
        const StyleEnvironment env = test::styleEnvironment(
            {dsPencilSketch, 35, 227, 100, 135, false, false, 1}, {.hatchingStrip = strip});
        Bitmap out;
        JobContext job;
        EXPECT_THROW(PencilSketchFilter(photo, out, env, job), std::invalid_argument);
    }
}

}  // namespace
}  // namespace gr
