#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "engine/core/job_context.h"
#include "engine/styles/drawing_resources.h"
#include "engine/styles/style_filters.h"
#include "reference/styles_reference_pencil_ink.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

struct Settings {
    int trackBar1, trackBar2, trackBar3;
    bool soften, texture;
    int textureStrength;
};

// Nine grey tiles of random ink, none of them white anywhere, so a tile that is drawn always shows.
std::array<Bitmap, 9> randomTiles(int width, int height, std::uint32_t seed) {
    std::array<Bitmap, 9> tiles;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        tiles[k] = test::randomPicture(width, height, seed + static_cast<std::uint32_t>(k));
        for (int y = 0; y < height; ++y)
            for (std::size_t i = 0; i < tiles[k].stride(); ++i)
                tiles[k].row(y)[i] = static_cast<std::uint8_t>(tiles[k].row(y)[i] % 250);
    }
    return tiles;
}

StyleEnvironment environment(const Settings& s, const std::array<Bitmap, 9>* tiles, const Bitmap* texture) {
    StyleEnvironment env;
    env.parameters = defaultParameters(dsPenAndInk);
    env.parameters.TrackBar1 = s.trackBar1;
    env.parameters.TrackBar2 = s.trackBar2;
    env.parameters.TrackBar3 = s.trackBar3;
    env.parameters.SoftenEdges = s.soften;
    env.parameters.AddTexture = s.texture;
    env.parameters.TextureStrength = s.textureStrength;
    env.inkTiles = tiles;
    env.paperTexture = texture;
    return env;
}

Bitmap runEngine(Bitmap source, const StyleEnvironment& env) {
    JobContext job;
    Bitmap destination;
    PenAndInkFilter(source, destination, env, job);
    return destination;
}

void expectGrey(const Bitmap& picture, int x, int y, int value) {
    const std::uint8_t* p = picture.row(y) + 3 * x;
    for (int c = 0; c < 3; ++c)
        ASSERT_EQ(p[c], value) << "(" << x << ", " << y << ") channel " << c;
}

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
    const Settings settings[] = {
        {30, 110, 140, true, true, 1},    // the style's preset
        {0, 0, 127, false, false, 1},     // any change is an edge
        {255, 255, 0, true, true, 0},     // few edges, darkest
        {60, 200, 255, false, true, 2},   // lightest
        {45, 110, 128, true, true, 5},    // an out-of-list texture strength
        {-3, 400, 300, false, false, 1},  // values beyond the sliders' ranges
    };
    for (const test::Size size : test::awkwardSizes()) {
        for (int kind = 0; kind < 2; ++kind) {
            const Bitmap source = kind == 0 ? test::randomPicture(size.width, size.height, 21)
                                            : test::photoLikePicture(size.width, size.height, 22);
            for (std::size_t i = 0; i < std::size(settings); ++i) {
                const StyleEnvironment env = environment(settings[i], &tileSets[i % 2], &texture);
                JobContext referenceJob;
                Bitmap referenceSource = source;
                Bitmap expected;
                reference::PenAndInkFilter(referenceSource, expected, env, referenceJob);
                for (int threads : test::kThreadCounts) {
                    test::EngineThreads scoped(threads);
                    ASSERT_EQ(test::firstDifference(expected, runEngine(source, env)), "")
                        << "setting " << i << ", picture " << kind << ", " << threads << " threads";
                }
            }
        }
    }
}

TEST(PenAndInkFilter, MatchesTheReferenceWithTheProgramsOwnTilesAndTexture) {
    const DrawingResources& resources = DrawingResources::builtin();
    const Bitmap photo = test::photoLikePicture(241, 433, 92);
    for (const Settings& s : {Settings{30, 110, 140, true, true, 1}, Settings{15, 60, 110, false, true, 0}}) {
        const StyleEnvironment env = environment(s, &resources.inkTiles, &resources.paperTextures[7]);
        JobContext referenceJob;
        Bitmap referenceSource = photo;
        Bitmap expected;
        reference::PenAndInkFilter(referenceSource, expected, env, referenceJob);
        for (int threads : test::kThreadCounts) {
            test::EngineThreads scoped(threads);
            EXPECT_EQ(test::firstDifference(expected, runEngine(photo, env)), "") << threads << " threads";
        }
    }
}

TEST(PenAndInkFilter, LightPicturesStayWhite) {
    const std::array<Bitmap, 9> tiles = randomTiles(100, 200, 300);
    const StyleEnvironment env = environment({30, 110, 140, true, false, 1}, &tiles, nullptr);
    // 225 and above in every channel reaches level 10 after the preparation.
    for (const std::array<std::uint8_t, 3> colour :
         {std::array<std::uint8_t, 3>{225, 225, 225}, std::array<std::uint8_t, 3>{255, 240, 230}}) {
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
    for (const Case c : {Case{0, 1, 140}, Case{0, 1, 100}, Case{162, 7, 127}, Case{163, 8, 128}}) {
        const Bitmap out = runEngine(test::uniformPicture(131, 213, c.grey, c.grey, c.grey),
                                     environment({30, 110, c.trackBar3, false, false, 1}, &tiles, nullptr));
        const Bitmap& tile = tiles[static_cast<std::size_t>(c.tile)];
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                for (int ch = 0; ch < 3; ++ch) {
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
    Bitmap source(231, 423);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            for (int c = 0; c < 3; ++c)
                source.row(y)[3 * x + c] = block.row(y % 200)[3 * (x % 100) + c];
    const Bitmap out = runEngine(source, environment({30, 110, 140, false, false, 1}, &tiles, nullptr));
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
    const StyleEnvironment env = environment({30, 110, 140, false, false, 1}, &tiles, nullptr);
    struct Case {
        std::array<std::uint8_t, 3> above, left;
        int expected;
    };
    for (const Case& c : {Case{{21, 21, 65}, {68, 68, 68}, 49}, Case{{0, 0, 0}, {40, 40, 40}, 0}}) {
        Bitmap source(2, 2);
        const auto put = [&source](int x, int y, std::array<std::uint8_t, 3> bgr) {
            for (int ch = 0; ch < 3; ++ch)
                source.row(y)[3 * x + ch] = bgr[static_cast<std::size_t>(ch)];
        };
        put(0, 0, {68, 68, 68});
        put(1, 0, c.above);
        put(0, 1, c.left);
        put(1, 1, {68, 68, 68});
        const Bitmap out = runEngine(source, env);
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
        return runEngine(photo, environment({30, 110, 140, true, true, strength}, &tiles, &texture));
    };
    const Bitmap light = run(0), normal = run(1), strong = run(2);
    EXPECT_NE(light, normal);
    EXPECT_NE(normal, strong);
    for (int other : {3, -1, 42})
        EXPECT_EQ(test::firstDifference(strong, run(other)), "") << other;
}

TEST(PenAndInkFilter, ReportsEveryRowInOrderAndCancelLeavesTheRestWhite) {
    const std::array<Bitmap, 9> tiles = randomTiles(100, 200, 800);
    const Bitmap texture = test::randomPicture(256, 256, 801);
    const Bitmap photo = test::photoLikePicture(57, 41, 802);
    const StyleEnvironment finished = environment({30, 110, 140, true, true, 1}, &tiles, &texture);
    const StyleEnvironment plain = environment({30, 110, 140, false, false, 1}, &tiles, &texture);
    JobContext plainJob;
    Bitmap plainSource = photo;
    Bitmap uncancelled;
    reference::PenAndInkFilter(plainSource, uncancelled, plain, plainJob);

    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        // Uncancelled: one report per row, in order.
        {
            std::vector<std::array<int, 4>> calls;
            JobContext job;
            job.setBusy(true);
            job.setProgressSink([&](int a, int b, int c, int d) { calls.push_back({a, b, c, d}); });
            Bitmap source = photo, out;
            PenAndInkFilter(source, out, finished, job);
            std::vector<std::array<int, 4>> expected;
            for (int y = 1; y <= 40; ++y)
                expected.push_back({y - 1, 39, 1, 1});
            EXPECT_EQ(calls, expected) << threads << " threads";
        }
        // A cancel seen at the poll of row y keeps rows 1 .. y - 1 and nothing else.
        for (int cancelAt : {0, 1, 20, 39}) {
            JobContext job;
            job.setBusy(true);
            job.setProgressSink([&](int step, int, int, int) {
                if (step == cancelAt) job.requestCancel();
            });
            Bitmap source = photo, out;
            PenAndInkFilter(source, out, finished, job);
            EXPECT_TRUE(job.cancelRequested());
            ASSERT_EQ(test::firstDifference(whiteBelow(uncancelled, cancelAt + 1), out), "")
                << "cancel at " << cancelAt << ", " << threads << " threads";
        }
        // A cancel already set (as during the saturation step) stops at the first row: all white.
        JobContext job;
        job.requestCancel();
        Bitmap source = photo, out;
        PenAndInkFilter(source, out, finished, job);
        EXPECT_EQ(out, test::uniformPicture(57, 41, 255, 255, 255));
    }
}

TEST(PenAndInkFilter, RefusesMissingOrMismatchedTiles) {
    std::array<Bitmap, 9> mismatched = randomTiles(100, 200, 900);
    mismatched[4] = test::randomPicture(100, 199, 901);
    using Tiles = const std::array<Bitmap, 9>*;
    for (Tiles tiles : {Tiles{nullptr}, Tiles{&mismatched}}) {
        JobContext job;
        Bitmap source = test::photoLikePicture(9, 7, 902), out;
        EXPECT_THROW(
            PenAndInkFilter(source, out, environment({30, 110, 140, false, false, 1}, tiles, nullptr), job),
            std::invalid_argument);
    }
}

}  // namespace
}  // namespace gr
