#include "engine/styles/soften_extremes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "reference/styles_reference_pencil_ink.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

// Runs of colours at and around the extremes: channel sums 3..5 and from 762 up are extreme, 0..2, 6
// and 761 are not. Long runs of one colour let the engine's settled chain skip ahead; the run ends, a
// stray pixel inside a run and the row above (already softened) are what must stop it.
Bitmap extremeRuns(int width, int height, std::uint32_t seed, int longestRun) {
    static constexpr std::array<std::array<std::uint8_t, 3>, 10> kColours{{{255, 255, 255},
                                                                           {254, 254, 254},
                                                                           {253, 255, 254},
                                                                           {254, 254, 253},
                                                                           {1, 1, 1},
                                                                           {0, 1, 2},
                                                                           {2, 2, 1},
                                                                           {2, 2, 2},
                                                                           {0, 0, 0},
                                                                           {128, 40, 200}}};
    const Bitmap noise = test::randomPicture(width, height, seed);
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* r = noise.row(y);
        std::uint8_t* out = picture.row(y);
        int runLeft = 0;
        std::size_t colour = 0;
        for (int x = 0; x < width; ++x) {
            if (runLeft == 0) {
                colour = r[3 * x] % kColours.size();
                runLeft = 1 + r[3 * x + 1] % longestRun;
            }
            --runLeft;
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = kColours[colour][static_cast<std::size_t>(c)];
        }
    }
    return picture;
}

// The step works in reading order; over several threads its rows run as a wave of stretches, each
// row a stretch behind the one above. The pictures are chosen to reach every path of the chain, the
// stretch widths to cut the rows where runs and extreme pixels cross them (a settled run is stopped
// at a stretch's end), at one thread and at several.
TEST(SoftenExtremes, MatchesTheReferenceOnAwkwardSizesAndExtremeAreas) {
    for (const test::Size size : test::awkwardSizes()) {
        const Bitmap pictures[] = {
            test::randomPicture(size.width, size.height, 31),
            test::photoLikePicture(size.width, size.height, 32),
            extremeRuns(size.width, size.height, 33, 3),
            extremeRuns(size.width, size.height, 34, 60),
            test::uniformPicture(size.width, size.height, 255, 255, 255),
            test::uniformPicture(size.width, size.height, 1, 1, 1),
        };
        for (std::size_t kind = 0; kind < std::size(pictures); ++kind) {
            Bitmap expected = pictures[kind];
            reference::SoftenExtremes(expected);
            Bitmap actual = pictures[kind];
            SoftenExtremes(actual);
            ASSERT_EQ(test::firstDifference(expected, actual), "")
                << size.width << "x" << size.height << ", picture " << kind;
            for (const int threads : test::kThreadCounts) {
                test::EngineThreads scoped(threads);
                for (const int stretch : {1, 2, 5, 16}) {
                    Bitmap waved = pictures[kind];
                    detail::softenExtremesInStretches(waved, nullptr, stretch);
                    ASSERT_EQ(test::firstDifference(expected, waved), "")
                        << size.width << "x" << size.height << ", picture " << kind << ", " << threads
                        << " threads, stretches of " << stretch;
                }
            }
        }
    }
}

TEST(SoftenExtremes, ASoftenedPixelFeedsItsRightAndLowerNeighbours) {
    // A white 5 x 4 field with one black pixel at (1, 1). Pixel (2, 1) is white and extreme: it reads
    // its left neighbour already softened. (1, 1) itself (sum 0) is not extreme and stays black.
    Bitmap picture = test::uniformPicture(5, 4, 255, 255, 255);
    std::uint8_t* dot = picture.row(1) + 3;
    dot[0] = dot[1] = dot[2] = 0;
    SoftenExtremes(picture);
    const auto grey = [&](int x, int y) { return picture.row(y)[3 * x]; };
    EXPECT_EQ(grey(1, 1), 0);
    // (2, 1): 2 x 255 + seven whites + the black = 2295, div 10 = 229.
    EXPECT_EQ(grey(2, 1), 229);
    // (3, 1): seven white neighbours and the softened 229 on its left: 2 x 255 + 7 x 255 + 229 = 2524.
    EXPECT_EQ(grey(3, 1), 252);
    // (1, 2): above it the black pixel and, upper right, the softened 229: 2 x 255 + 6 x 255 + 229 = 2269.
    EXPECT_EQ(grey(1, 2), 226);
    // The border keeps its values.
    EXPECT_EQ(grey(0, 1), 255);
    EXPECT_EQ(grey(4, 1), 255);
}

}  // namespace
}  // namespace gr
