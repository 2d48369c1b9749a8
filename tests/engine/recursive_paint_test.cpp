/*
 * Runs the engine's recursive painting filter beside a plain reference and checks what it leaves
 * behind when it finishes or is cancelled. A setting and a picture become a style environment, the
 * filter runs on them, and the outcome carries the resulting picture and the list of progress
 * calls. The first two tests need both filters to agree; the others hold facts worked out by hand,
 * which would catch a mistake the two had in common. The fourth value of a setting governs the
 * number of passes, and a cancel is given as the index of the progress call that raises it.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/neighbourhood/filters3x3.h"
#include "engine/styles/style_filters.h"
#include "reference/styles_reference_painting.h"
#include "support/comparison.h"
#include "support/painting_support.h"
#include "support/style_settings.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using test::StyleSetting;

const std::vector<StyleSetting> kSettings = {
    {dsPainting1, 40, 230, 20, 170, true, true, 1},  // the style's preset, normal texture
    {dsPainting1, 0, 255, 0, 127, true, false, 1},   // every difference falls back; all edges; one pass
    {dsPainting1, 1, 0, 3, 0, false, true, 0},       // threshold 0 again; edges need 255; darker
    {dsPainting1, 255, 128, 5, 255, true, true, 7},  // everything blends; strength index out of list
};

using test::Outcome;

TEST(RecursivePaint, MatchesTheReferenceOnAwkwardSizesAtEveryThreadCount) {
    const Bitmap texture = test::greyTexture();
    // The texture is captured by reference, so it must outlive both runs; the comparison ends
    // within this test. One wrapper serves both filters, so a difference can come only from the
    // filter itself.
    const auto paint = [&texture](auto filter) { return test::paintingRun(filter, texture); };
    test::compareWithReference(test::awkwardPictures({.random = 11, .photoLike = 12}), kSettings,
                               paint(reference::RecursivePaintFilter), paint(RecursivePaintFilter),
                               test::expectSameOutcome);
}

TEST(RecursivePaint, CancelledPassesMatchTheReference) {
    const Bitmap picture = test::photoLikePicture(37, 23, 3);
    const StyleSetting setting{dsPainting1, 60, 230, 6, 170, true, false, 1};
    const StyleEnvironment env = test::styleEnvironment(setting, {}, picture);
    // A pass value of 6 gives calls 0 to 6, so the list holds both ends, the first steps and the
    // last but one.
    for (int cancelAt : {0, 1, 2, 5, 6}) {
        const Outcome expected = test::runFilter(reference::RecursivePaintFilter, picture, env, cancelAt);
        for (int threads : test::kThreadCounts) {
            test::EngineThreads scoped(threads);
            const Outcome actual = test::runFilter(RecursivePaintFilter, picture, env, cancelAt);
            test::expectSameOutcome(expected, actual, "cancel at call " + std::to_string(cancelAt));
            // The call that cancels is itself recorded and none may follow it: a cancel at 2
            // leaves calls 0, 1 and 2, three in all.
            EXPECT_EQ(actual.calls.size(), static_cast<std::size_t>(cancelAt + 1));
        }
    }
}

TEST(RecursivePaint, ACancelLeavesTheLastPassWithoutEdgesAndItsBorderIsNeverSmoothed) {
    const Bitmap picture = test::photoLikePicture(29, 17, 8);
    Bitmap softened = picture;
    Soften3x3(softened);
    const StyleSetting setting{dsPainting1, 255, 255, 4, 0, true, false, 1};
    const StyleEnvironment env = test::styleEnvironment(setting, {}, picture);

    // Cancelled before the first pass: the once-softened photo, nothing else.
    EXPECT_EQ(
        test::firstDifference(softened, test::runFilter(RecursivePaintFilter, picture, env, 0).destination),
        "");

    // Cancelled before the third pass: two passes smoothed the inside only.
    const Bitmap twoPasses = test::runFilter(RecursivePaintFilter, picture, env, 2).destination;
    int changedInside = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The border is two pixels deep at the top and left but one at the bottom and right,
            // so in this 29 x 17 picture the inside is x 2 to 27 and y 2 to 15.
            const bool border = y < 2 || x < 2 || y == picture.height() - 1 || x == picture.width() - 1;
            for (int c = 0; c < 3; ++c) {
                const int before = softened.row(y)[3 * x + c];
                const int after = twoPasses.row(y)[3 * x + c];
                if (border) {
                    ASSERT_EQ(after, before) << "(" << x << ", " << y << ")";
                } else if (after != before) {
                    ++changedInside;
                }
            }
        }
    }
    // Counts channels, not pixels. Without this check a filter that did no smoothing at all would
    // pass.
    EXPECT_GT(changedInside, 0);
}

TEST(RecursivePaint, ReportsOneStepPerPassAndCompletesWithTheLast) {
    const Bitmap picture = test::photoLikePicture(12, 9, 1);
    for (int passes : {0, 3}) {
        const StyleSetting setting{dsPainting1, 40, 230, passes, 170, true, false, 1};
        const Outcome outcome =
            test::runFilter(RecursivePaintFilter, picture, test::styleEnvironment(setting, {}, picture));
        std::vector<std::array<int, 4>> expected;
        // The bound is inclusive because a value of n gives n + 1 calls: 0 gives {0, 0, 1, 1}
        // alone, 3 runs from {0, 3, 1, 1} to {3, 3, 1, 1}.
        for (int i = 0; i <= passes; ++i)
            expected.push_back({i, passes, 1, 1});
        EXPECT_EQ(outcome.calls, expected);
    }
}

TEST(RecursivePaint, AUniformPictureWithFullEdgeIntensityIsOutlinedEverywhere) {
    // The softened reference stays uniform at 200, so the threshold 0 makes every pixel of rows and
    // columns 1.. an edge: 200 x 98 div 100 = 196, whatever the smoothing did. Row 0 and column 0 keep
    // the once-softened photo (200); the final softening mixes only the pixels beside them.
    const Bitmap picture = test::uniformPicture(16, 12, 200, 200, 200);
    const StyleSetting setting{dsPainting1, 40, 255, 2, 10, true, false, 1};
    const Bitmap result =
        test::runFilter(RecursivePaintFilter, picture, test::styleEnvironment(setting, {}, picture))
            .destination;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // -1 marks pixels that are not checked: their 3 x 3 neighbourhood holds both 200 and
            // 196. From (2, 2) on it reaches back only to row and column 1, all 196 before the
            // softening.
            const int expected = (x == 0 || y == 0) ? 200 : (x == 1 || y == 1) ? -1 : 196;
            if (expected < 0) continue;
            ASSERT_EQ(result.row(y)[3 * x + 1], expected) << "(" << x << ", " << y << ")";
        }
    }
}

}  // namespace
}  // namespace gr
