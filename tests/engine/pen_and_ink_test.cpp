/*
 * These tests pin down the pen-and-ink filter in two ways: byte for byte against a reference
 * implementation, and by hand-worked pixel values for its separate rules. Synthetic ink tiles and
 * pictures are built from fixed seeds, a style setting and those images are combined into an
 * environment, and the filter's output is compared pixel by pixel. The hand-worked cases follow a
 * pixel from its prepared colour to a level, then to a tile byte or an edge tone. The rest cover
 * progress reports, cancelling and rejected tiles, where the job object passed to the filter
 * carries the state.
 */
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

// Nine grey tiles of random ink, none of them white anywhere, so a tile that is drawn always shows.
std::array<Bitmap, 9> randomTiles(int width, int height, std::uint32_t seed) {
    std::array<Bitmap, 9> tiles;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        // The seed moves on by one per tile, so the nine tiles differ and a tile picked for the
        // wrong level shows up as a mismatch.
        tiles[k] = test::randomPicture(width, height, seed + static_cast<std::uint32_t>(k));
        // The remainder keeps bytes within 0 to 249: 249 stays as it is, 250 becomes 0 and 255
        // becomes 5.
        for (int y = 0; y < height; ++y)
            for (std::size_t i = 0; i < tiles[k].stride(); ++i)
                tiles[k].row(y)[i] = static_cast<std::uint8_t>(tiles[k].row(y)[i] % 250);
    }
    return tiles;
}

// The source is taken by value because the filter gets it as a writable picture; the caller's
// photo stays unchanged and can serve the next run.
Bitmap runEngine(Bitmap source, const StyleEnvironment& env) {
    JobContext job;
    Bitmap destination;
    PenAndInkFilter(source, destination, env, job);
    return destination;
}

// A failed ASSERT leaves just this helper, so the calling test carries on with its next check.
void expectGrey(const Bitmap& picture, int x, int y, int value) {
    const std::uint8_t* p = picture.row(y) + 3 * x;
    for (int c = 0; c < 3; ++c)
        ASSERT_EQ(p[c], value) << "(" << x << ", " << y << ") channel " << c;
}

// The row numbered firstWhiteRow is itself whitened, and a number at or past the height leaves the
// picture as it was.
Bitmap whiteBelow(Bitmap picture, int firstWhiteRow) {
    for (int y = firstWhiteRow; y < picture.height(); ++y)
        for (std::size_t i = 0; i < picture.stride(); ++i)
            picture.row(y)[i] = 255;
    return picture;
}

TEST(PenAndInkFilter, MatchesTheReferenceOnAwkwardSizesAtEveryThreadCount) {
    // The program's tile size and a tiny one that wraps inside the smallest pictures.
    const std::array<Bitmap, 9> tileSets[] = {randomTiles(100, 200, 100), randomTiles(7, 5, 200)};
    const Bitmap texture = test::randomPicture(256, 256, 13);
    const StyleSetting settings[] = {
        {dsPenAndInk, 30, 110, {}, 140, true, true, 1},    // the style's preset
        {dsPenAndInk, 0, 0, {}, 127, false, false, 1},     // any change is an edge
        {dsPenAndInk, 255, 255, {}, 0, true, true, 0},     // few edges, darkest
        {dsPenAndInk, 60, 200, {}, 255, false, true, 2},   // lightest
        {dsPenAndInk, 45, 110, {}, 128, true, true, 5},    // an out-of-list texture strength
        {dsPenAndInk, -3, 400, {}, 300, false, false, 1},  // values beyond the sliders' ranges
    };
    std::vector<StyleEnvironment> environments;
    // Settings at even positions get the 100 x 200 tiles and those at odd positions the 7 x 5
    // ones. Tiles and texture are passed by address, so they have to outlive the environments.
    for (std::size_t i = 0; i < std::size(settings); ++i)
        environments.push_back(
            test::styleEnvironment(settings[i], {.paperTexture = &texture, .inkTiles = &tileSets[i % 2]}));
    test::compareWithReference(
        test::awkwardPictures({.random = 21, .photoLike = 22}), environments,
        [](Bitmap source, const StyleEnvironment& env) {
            JobContext referenceJob;
            Bitmap expected;
            reference::PenAndInkFilter(source, expected, env, referenceJob);
            return expected;
        },
        runEngine);
}

TEST(PenAndInkFilter, MatchesTheReferenceWithTheProgramsOwnTilesAndTexture) {
    const DrawingResources& resources = DrawingResources::builtin();
    // At 241 x 433 the photo spans more than two 100 x 200 tiles each way, so the wrap is crossed
    // twice in both directions.
    const Bitmap photo = test::photoLikePicture(241, 433, 92);
    for (const StyleSetting& s : {StyleSetting{dsPenAndInk, 30, 110, {}, 140, true, true, 1},
                                  StyleSetting{dsPenAndInk, 15, 60, {}, 110, false, true, 0}}) {
        const StyleEnvironment env = test::styleEnvironment(
            s, {.paperTexture = &resources.paperTextures[7], .inkTiles = &resources.inkTiles});
        JobContext referenceJob;
        Bitmap referenceSource = photo;
        Bitmap expected;
        reference::PenAndInkFilter(referenceSource, expected, env, referenceJob);
        // The reference is drawn once per setting, outside this loop, so the results at the
        // different thread counts must also equal one another.
        for (int threads : test::kThreadCounts) {
            test::EngineThreads scoped(threads);
            EXPECT_EQ(test::firstDifference(expected, runEngine(photo, env)), "") << threads << " threads";
        }
    }
}

TEST(PenAndInkFilter, LightPicturesStayWhite) {
    const std::array<Bitmap, 9> tiles = randomTiles(100, 200, 300);
    const StyleEnvironment env =
        test::styleEnvironment({dsPenAndInk, 30, 110, {}, 140, true, false, 1}, {.inkTiles = &tiles});
    // 225 and above in every channel reaches level 10 after the preparation.
    for (const std::array<std::uint8_t, 3> colour :
         {std::array<std::uint8_t, 3>{225, 225, 225}, std::array<std::uint8_t, 3>{255, 240, 230}}) {
        // Level 10 lies beyond the nine tiles, so nothing is drawn. The tiles hold many dark
        // bytes, so a tile used by mistake would break the comparison with plain white.
        const Bitmap out = runEngine(test::uniformPicture(31, 23, colour[0], colour[1], colour[2]), env);
        EXPECT_EQ(out, test::uniformPicture(31, 23, 255, 255, 255)) << int{colour[1]};
    }
}

TEST(PenAndInkFilter, FlatAreasTakeTheTileOfTheirLevelOnThePicturesGrid) {
    const std::array<Bitmap, 9> tiles = randomTiles(100, 200, 400);
    // Black becomes 29 in the preparation (level 1); greys 162 and 163 become 199 and 200, the
    // last pixel of level 7 and the first of level 8.
    struct Case {
        std::uint8_t grey;
        int tile;
        int trackBar3;
    };
    // The numbers fit a level of prepared grey div 25: 29 gives 1, 199 gives 7 and 200 gives 8.
    // Black appears with two trackBar3 values to show that the shift changes the tone but not the
    // choice of tile.
    for (const Case c : {Case{0, 1, 140}, Case{0, 1, 100}, Case{162, 7, 127}, Case{163, 8, 128}}) {
        const Bitmap out =
            runEngine(test::uniformPicture(131, 213, c.grey, c.grey, c.grey),
                      test::styleEnvironment({dsPenAndInk, 30, 110, {}, c.trackBar3, false, false, 1},
                                             {.inkTiles = &tiles}));
        const Bitmap& tile = tiles[static_cast<std::size_t>(c.tile)];
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    // Row 0 and column 0 stay white, since a pixel there lacks the upper or left
                    // neighbour the edge test needs. The tile is still counted from the picture's
                    // corner, so x = 1 reads tile column 1. With trackBar3 at 100 the shift is 200
                    // - 255 = -55, and a tile byte of 30 is clamped to 0; at 140 it is +25, and
                    // 240 is clamped to 255.
                    const int expected =
                        x == 0 || y == 0
                            ? 255
                            : clampByte(tile.row(y % 200)[3 * (x % 100) + ch] + 2 * c.trackBar3 - 255);
                    ASSERT_EQ(out.row(y)[3 * x + ch], expected)
                        << int{c.grey} << " (" << x << ", " << y << ")";
                }
            }
        }
    }
}

TEST(PenAndInkFilter, RepeatsEvery100ColumnsAnd200Rows) {
    // A photo repeated every 100 x 200 pixels gives a drawing that repeats the same way, away from the
    // borders the blur leaves alone.
    const std::array<Bitmap, 9> tiles = randomTiles(100, 200, 500);
    const Bitmap block = test::photoLikePicture(100, 200, 501);
    // Two whole repeats plus 31 columns and 23 rows, so pixels on both sides of a tile seam have a
    // partner one period away.
    Bitmap source(231, 423);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            for (int c = 0; c < 3; ++c)
                source.row(y)[3 * x + c] = block.row(y % 200)[3 * (x % 100) + c];
    const Bitmap out = runEngine(
        source,
        test::styleEnvironment({dsPenAndInk, 30, 110, {}, 140, false, false, 1}, {.inkTiles = &tiles}));
    // The near margin is two pixels but the far one is just one. Row 1 is compared with the
    // unblurred row 0 above it, so it can differ from row 201, whose upper neighbour is blurred;
    // columns behave the same. Edges look up and left, so at the far side only the last row and
    // column drop out. Here y runs from 2 to 221 and x from 2 to 129.
    for (int y = 2; y + 200 <= out.height() - 2; ++y) {
        for (int x = 2; x + 100 <= out.width() - 2; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int value = out.row(y)[3 * x + c];
                ASSERT_EQ(out.row(y)[3 * (x + 100) + c], value) << x << ", " << y;
                ASSERT_EQ(out.row(y + 200)[3 * x + c], value) << x << ", " << y;
                ASSERT_EQ(out.row(y + 200)[3 * (x + 100) + c], value) << x << ", " << y;
            }
        }
    }
}

TEST(PenAndInkFilter, EdgesAreDarkerTheStrongerTheChange) {
    // Two rows are all border, so the blur leaves them and only lighten and saturation act: grey 68
    // becomes 100 (level 4), blue-green 21 with red 65 becomes (50, 50, 100), grey 0 becomes 29 and
    // grey 40 becomes 71. Pixel (1, 1) then differs from its upper neighbour by 100 and from its left
    // one by 0, or by 213 and 87: 4 - 100 + 255 - 110 = 49, and 4 - 300 + 145 is clamped to 0.
    const std::array<Bitmap, 9> tiles = randomTiles(100, 200, 600);
    const StyleEnvironment env =
        test::styleEnvironment({dsPenAndInk, 30, 110, {}, 140, false, false, 1}, {.inkTiles = &tiles});
    struct Case {
        std::array<std::uint8_t, 3> above, left;
        int expected;
    };
    // The change is summed over the three channels. Against (50, 50, 100), grey 100 differs by 50
    // + 50 + 0 = 100. Against 29 it differs by 3 x 71 = 213 and against 71 by 3 x 29 = 87,
    // together 300, so the tone is 4 - 300 + 145 = -151 before clamping.
    for (const Case& c : {Case{{21, 21, 65}, {68, 68, 68}, 49}, Case{{0, 0, 0}, {40, 40, 40}, 0}}) {
        Bitmap source(2, 2);
        // Channels are stored blue, green, red, so the 65 in {21, 21, 65} is the red one.
        const auto put = [&source](int x, int y, std::array<std::uint8_t, 3> bgr) {
            for (int ch = 0; ch < 3; ++ch)
                source.row(y)[3 * x + ch] = bgr[static_cast<std::size_t>(ch)];
        };
        put(0, 0, {68, 68, 68});
        put(1, 0, c.above);
        put(0, 1, c.left);
        put(1, 1, {68, 68, 68});
        const Bitmap out = runEngine(source, env);
        // In a 2 x 2 picture (1, 1) is the one pixel with both an upper and a left neighbour; the
        // two checks after it confirm that the border stays white.
        expectGrey(out, 1, 1, c.expected);
        expectGrey(out, 0, 1, 255);
        expectGrey(out, 1, 0, 255);
    }
}

TEST(PenAndInkFilter, TextureStrengthsOutsideTheListAreStrong) {
    const std::array<Bitmap, 9> tiles = randomTiles(100, 200, 700);
    const Bitmap texture = test::randomPicture(256, 256, 701);
    const Bitmap photo = test::photoLikePicture(40, 33, 702);
    const auto run = [&](int strength) {
        return runEngine(photo, test::styleEnvironment({dsPenAndInk, 30, 110, {}, 140, true, true, strength},
                                                       {.paperTexture = &texture, .inkTiles = &tiles}));
    };
    const Bitmap light = run(0), normal = run(1), strong = run(2);
    // The listed strengths must give different drawings first, otherwise matching the strong one
    // below would prove nothing.
    EXPECT_NE(light, normal);
    EXPECT_NE(normal, strong);
    for (int other : {3, -1, 42})
        EXPECT_EQ(test::firstDifference(strong, run(other)), "") << other;
}

TEST(PenAndInkFilter, ReportsEveryRowInOrderAndCancelLeavesTheRestWhite) {
    const std::array<Bitmap, 9> tiles = randomTiles(100, 200, 800);
    const Bitmap texture = test::randomPicture(256, 256, 801);
    const Bitmap photo = test::photoLikePicture(57, 41, 802);
    const StyleEnvironment finished = test::styleEnvironment({dsPenAndInk, 30, 110, {}, 140, true, true, 1},
                                                             {.paperTexture = &texture, .inkTiles = &tiles});
    // The same settings without the two finishing flags. A cancelled run skips those finishing
    // steps, so its surviving rows have to match this plain drawing and not the finished one.
    const StyleEnvironment plain = test::styleEnvironment({dsPenAndInk, 30, 110, {}, 140, false, false, 1},
                                                          {.paperTexture = &texture, .inkTiles = &tiles});
    JobContext plainJob;
    Bitmap plainSource = photo;
    Bitmap uncancelled;
    reference::PenAndInkFilter(plainSource, uncancelled, plain, plainJob);

    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        // Uncancelled: one report per row, in order.
        {
            test::RecordingJob recorded;
            Bitmap source = photo, out;
            PenAndInkFilter(source, out, finished, recorded.job);
            test::ProgressCalls expected;
            // Row 0 is not drawn and so not reported. The 41-row photo gives 40 reports, from
            // position 0 for row 1 to position 39 for row 40.
            for (int y = 1; y <= 40; ++y)
                expected.push_back({y - 1, 39, 1, 1});
            EXPECT_EQ(recorded.progress, expected) << threads << " threads";
        }
        // A cancel seen at the poll of row y keeps rows 1 .. y - 1 and nothing else.
        for (int cancelAt : {0, 1, 20, 39}) {
            // Step 0 is the poll of row 1, so nothing is kept; step 39 is the poll of row 40, so
            // just the last row is lost.
            test::RecordingJob recorded({.cancelAtStep = cancelAt});
            Bitmap source = photo, out;
            PenAndInkFilter(source, out, finished, recorded.job);
            EXPECT_TRUE(recorded.job.cancelRequested());
            // Step c belongs to row c + 1, the first row to be white: a cancel at step 20 keeps
            // rows 1 to 20. The same result is required at the different thread counts, so a row
            // worked out ahead of the poll must not show in the picture.
            ASSERT_EQ(test::firstDifference(whiteBelow(uncancelled, cancelAt + 1), out), "")
                << "cancel at " << cancelAt << ", " << threads << " threads";
        }
        // A cancel already set (as during the saturation step) stops at the first row: all white.
        JobContext job;
        job.requestCancel();
        Bitmap source = photo, out;
        PenAndInkFilter(source, out, finished, job);
        // The destination must come back at the full 57 x 41 size and filled with white, even
        // though no row was drawn.
        EXPECT_EQ(out, test::uniformPicture(57, 41, 255, 255, 255));
    }
}

TEST(PenAndInkFilter, RefusesMissingOrMismatchedTiles) {
    std::array<Bitmap, 9> mismatched = randomTiles(100, 200, 900);
    // A single tile one row short is enough to be refused. The nine may have another size, as the
    // 7 x 5 set shows, but they must share it.
    mismatched[4] = test::randomPicture(100, 199, 901);
    using Tiles = const std::array<Bitmap, 9>*;
    // Both entries are spelled as Tiles because a braced list needs one common type, and a bare
    // nullptr has a different one.
    for (Tiles tiles : {Tiles{nullptr}, Tiles{&mismatched}}) {
        JobContext job;
        Bitmap source = test::photoLikePicture(9, 7, 902), out;
        EXPECT_THROW(PenAndInkFilter(source, out,
                                     test::styleEnvironment({dsPenAndInk, 30, 110, {}, 140, false, false, 1},
                                                            {.inkTiles = tiles}),
                                     job),
                     std::invalid_argument);
    }
}

}  // namespace
}  // namespace gr
