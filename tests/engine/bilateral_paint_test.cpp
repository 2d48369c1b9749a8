/*
 * Runs the bilateral paint filter over generated pictures and checks what it leaves behind: the
 * destination and the progress calls made on the way. A StyleSetting and a picture become a
 * StyleEnvironment, runFilter runs a filter with it, and the checks read the Outcome that comes
 * back. Some tests compare this with the reference filter; others check single rules directly,
 * cancelling at a chosen progress call to see the picture between two passes. The result must not
 * depend on the thread count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/styles/style_filters.h"
#include "reference/styles_reference_painting.h"
#include "support/comparison.h"
#include "support/painting_support.h"
#include "support/style_settings.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using test::StyleSetting;

// The first four values are the style, the tolerance, the precision and the last pass number.
// Passes count from 0, so a fourth value of 3 means four passes and 0 still means one.
const std::vector<StyleSetting> kSettings = {
    {dsPainting2, 50, 255, 30, 127, true, true, 1},              // the style's preset: no dabs
    {dsPainting2, 60, 100, 4, 150, false, true, 0, 3000, 2000},  // dabs up to 8 x 9 (maxDab 8)
    {dsPainting2, 0, 200, 3, 90, true, false, 1},                // 1 x 2 dabs (maxDab 0); limits <= 0
    {dsPainting2, 30, 0, 0, 127, false, false, 1, 900, 700},     // most dabs, maxDab 5; one pass only
    {dsPainting3, 50, 5, 30, 127, true, true, 2},                // painting 3's preset
    {dsPainting3, 0, 5, 1, 200, false, true, 9},                 // negative limits near edges
    {dsPainting3, 255, 5, 0, 0, true, false, 1},                 // every block nearly always merges
};

using test::Outcome;

TEST(BilateralPaint, MatchesTheReferenceOnAwkwardSizesAtEveryThreadCount) {
    const Bitmap texture = test::greyTexture();
    // Both filters go through the same wrapper with the same texture, so a difference can come
    // only from the filters themselves.
    const auto paint = [&texture](auto filter) { return test::paintingRun(filter, texture); };
    test::compareWithReference(test::awkwardPictures({.random = 21, .photoLike = 22}), kSettings,
                               paint(reference::BilateralPaintFilter), paint(BilateralPaintFilter),
                               test::expectSameOutcome);
}

TEST(BilateralPaint, TheSameInputGivesTheSamePaintingEveryTime) {
    const Bitmap picture = test::photoLikePicture(96, 70, 5);
    // Precision 120 and sides of 96 and 70 keep the dabs switched on, so they too have to repeat
    // exactly.
    const StyleSetting setting{dsPainting2, 50, 120, 6, 127, true, false, 1, 1500, 1000};
    const StyleEnvironment env = test::styleEnvironment(setting, {}, picture);
    // This first run uses the thread count in force before the loop; each later run must equal it.
    const Outcome first = test::runFilter(BilateralPaintFilter, picture, env);
    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        EXPECT_EQ(test::firstDifference(first.destination,
                                        test::runFilter(BilateralPaintFilter, picture, env).destination),
                  "");
    }
}

TEST(BilateralPaint, DabsOnlyForPainting2WithPrecisionBelow255AndPicturesOf30PixelsOrMore) {
    // Without dabs the two styles draw the same picture; they differ only in their progress stage.
    auto paint = [](const Bitmap& picture, int style, int precision) {
        const StyleSetting setting{style, 50, precision, 3, 127, true, false, 1, 2000, 2000};
        return test::runFilter(BilateralPaintFilter, picture, test::styleEnvironment(setting, {}, picture))
            .destination;
    };
    // The large picture has both sides over 30. The other two fall one pixel short on one side
    // each, which shows that either side alone is enough to switch the dabs off.
    const Bitmap large = test::photoLikePicture(64, 61, 7);
    const Bitmap narrow = test::photoLikePicture(29, 80, 7);
    const Bitmap low = test::photoLikePicture(80, 29, 7);
    EXPECT_EQ(test::firstDifference(paint(large, dsPainting3, 5), paint(large, dsPainting2, 255)), "");
    // One step below 255 must already change the picture.
    EXPECT_NE(test::firstDifference(paint(large, dsPainting3, 5), paint(large, dsPainting2, 254)), "");
    for (const Bitmap* picture : {&narrow, &low}) {
        EXPECT_EQ(test::firstDifference(paint(*picture, dsPainting3, 5), paint(*picture, dsPainting2, 0)),
                  "");
    }
}

// The picture after `passes` merge passes (no finishing steps): the filter cancelled at the start of
// the next pass. No dabs for painting 3, so zero passes gives the prepared picture.
Bitmap afterPasses(const Bitmap& picture, int passes, int tolerance) {
    // The setting makes progress calls 0 to 10, so `passes` must not exceed 10, or the cancel
    // would never come and the finishing steps would run.
    const StyleSetting setting{dsPainting3, tolerance, 5, 10, 127, true, false, 1};
    // The last argument is the progress call that cancels: with 2, calls 0 and 1 are each followed
    // by their pass and call 2 stops the filter.
    return test::runFilter(BilateralPaintFilter, picture, test::styleEnvironment(setting, {}, picture),
                           passes)
        .destination;
}

TEST(BilateralPaint, EvenPassesTileFromTheCornerOddPassesFromOneOneAndSmallPicturesHaveNoBlocks) {
    for (const auto& [w, h] : {std::array<int, 2>{17, 12}, {16, 13}}) {
        const Bitmap picture = test::photoLikePicture(w, h, 3);
        const Bitmap prepared = afterPasses(picture, 0, 255);
        const Bitmap once = afterPasses(picture, 1, 255);
        const Bitmap twice = afterPasses(picture, 2, 255);
        for (int pass = 0; pass < 2; ++pass) {
            const Bitmap& before = pass == 0 ? prepared : once;
            const Bitmap& after = pass == 0 ? once : twice;
            // Blocks are 2 x 2 and start at (q, q). At width 17 the last block column is 17 / 2 -
            // 2 = 6, so pass 0 reaches x = 13 and pass 1 reaches x = 14.
            const int q = pass % 2;
            int changed = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = after.row(y) + 3 * x;
                    if (std::equal(p, p + 3, before.row(y) + 3 * x)) continue;
                    ++changed;
                    // A changed pixel lies in a block of this pass and took its top-left pixel's new colour.
                    const int c = (x - q) / 2, r = (y - q) / 2;
                    // Division truncates towards zero, so x = 0 with q = 1 gives column 0; only
                    // the tests against q catch such a pixel.
                    ASSERT_TRUE(x >= q && y >= q && c <= w / 2 - 2 && r <= h / 2 - 2)
                        << "pass " << pass << " changed (" << x << ", " << y << ") outside its blocks";
                    const std::uint8_t* a = after.row(2 * r + q) + 3 * (2 * c + q);
                    ASSERT_TRUE(std::equal(p, p + 3, a)) << "pass " << pass << " (" << x << ", " << y << ")";
                }
            }
            // Without this a filter that changes nothing would pass the loop above. At 17 x 12
            // more than 51 of the 204 pixels must change.
            EXPECT_GT(changed, w * h / 4) << "pass " << pass;
        }
    }
    // A side of 3 gives 3 / 2 - 2 = -1 as the last block, hence none, and three passes must leave
    // the prepared picture as it was.
    for (const auto& [w, h] : {std::array<int, 2>{3, 20}, {20, 3}}) {
        const Bitmap picture = test::photoLikePicture(w, h, 3);
        EXPECT_EQ(test::firstDifference(afterPasses(picture, 0, 255), afterPasses(picture, 3, 255)), "")
            << w << "x" << h;
    }
}

TEST(BilateralPaint, ReportsOneStepPerPassInItsStageOnlyWhileTheParametersWindowIsHidden) {
    const Bitmap picture = test::photoLikePicture(10, 8, 2);
    for (int style : {dsPainting2, dsPainting3}) {
        for (int passes : {0, 3}) {
            const StyleSetting setting{style, 50, 255, passes, 127, true, false, 1};
            const StyleEnvironment env = test::styleEnvironment(setting, {}, picture);
            const int stage = style == dsPainting2 ? 1 : 2;
            std::vector<std::array<int, 4>> expected;
            for (int p = 0; p <= passes; ++p)
                expected.push_back({p, passes, stage, stage});
            EXPECT_EQ(test::runFilter(BilateralPaintFilter, picture, env).calls, expected)
                << style << " " << passes;
            // Here -1 asks for no cancel and true says the parameters window is showing.
            EXPECT_TRUE(test::runFilter(BilateralPaintFilter, picture, env, -1, true).calls.empty());
        }
    }
}

TEST(BilateralPaint, ACancelStopsAtThePassesStartAndSkipsTheFinishingSteps) {
    const Bitmap picture = test::photoLikePicture(45, 38, 4);
    const Bitmap texture = test::greyTexture();
    const StyleSetting setting{dsPainting2, 80, 150, 5, 180, true, true, 1, 1000, 800};
    const StyleEnvironment env = test::styleEnvironment(setting, {.paperTexture = &texture}, picture);
    // The setting makes calls 0 to 5, so these are the first two and the last two chances to
    // cancel.
    for (int cancelAt : {0, 1, 4, 5}) {
        const Outcome expected = test::runFilter(reference::BilateralPaintFilter, picture, env, cancelAt);
        for (int threads : test::kThreadCounts) {
            test::EngineThreads scoped(threads);
            const Outcome actual = test::runFilter(BilateralPaintFilter, picture, env, cancelAt);
            test::expectSameOutcome(expected, actual, "cancel at call " + std::to_string(cancelAt));
            // The cancelling call is itself recorded, and none may follow it.
            EXPECT_EQ(actual.calls.size(), static_cast<std::size_t>(cancelAt + 1));
        }
    }

    // A cancel already set is noticed before the dabs: the destination has the size and is white.
    test::RecordingJob recorded({.cancelledBeforehand = true});
    Bitmap source = picture;
    Bitmap destination = test::randomPicture(3, 3, 1);
    // The destination goes in as a random 3 x 3 picture, so its new size and its white can only
    // come from the filter.
    BilateralPaintFilter(source, destination, env, recorded.job);
    EXPECT_EQ(test::firstDifference(Bitmap(picture.width(), picture.height()), destination), "");
    EXPECT_TRUE(recorded.progress.empty());
}

}  // namespace
}  // namespace gr
