#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "engine/styles/style_filters.h"
#include "reference/styles_reference_painting.h"
#include "support/comparison.h"
#include "support/recording_job.h"
#include "support/style_settings.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

struct Outcome {
    Bitmap destination;
    test::ProgressCalls calls;
    int keepAlives = 0;
};

template <typename Filter>
Outcome run(Filter filter, const Bitmap& picture, int selector, int trackBar2, Bitmap destination,
            int cancelAtCall = -1, bool previewMode = false) {
    test::RecordingJob recorded({.previewMode = previewMode, .cancelAtProgress = cancelAtCall});
    filter(picture, destination, selector,
           test::styleEnvironment({.style = dsPainting3, .trackBar2 = trackBar2}), recorded.job);
    return {std::move(destination), recorded.progress, recorded.keepAlives};
}

void expectSameDestinationAndCalls(const Outcome& expected, const Outcome& actual, const std::string& what) {
    EXPECT_EQ(test::firstDifference(expected.destination, actual.destination), "") << what;
    EXPECT_EQ(expected.calls, actual.calls) << what;
}

struct Brush {
    int selector, trackBar2;
};

std::ostream& operator<<(std::ostream& out, const Brush& b) {
    return out << "selector " << b.selector << " TrackBar2 " << b.trackBar2;
}

// Selector and TrackBar2: n = 5; n = 2 twice (the clamp from below); every window 3 .. 11, each its own
// comparator network (6 is the style's preset); 11 again, clamped from above.
const std::vector<Brush> kCases = {{5, 200}, {7, 0}, {7, -4}, {7, 2}, {7, 3},  {7, 4},  {7, 5},
                                   {7, 6},   {7, 7}, {7, 8},  {7, 9}, {7, 10}, {7, 300}};

TEST(MedianFilter, MatchesTheReferenceOnAwkwardSizesAtEveryThreadCount) {
    const auto median = [](auto filter) {
        return [filter](const Bitmap& picture, const Brush& brush) {
            // The destination's former content must never show.
            const Bitmap stale = test::randomPicture(picture.width(), picture.height(), 33);
            return run(filter, picture, brush.selector, brush.trackBar2, stale);
        };
    };
    test::compareWithReference(test::awkwardPictures({.random = 31, .photoLike = 32}), kCases,
                               median(reference::MedianFilter), median(MedianFilter),
                               expectSameDestinationAndCalls);
    // Written over the destination: every pixel of it, so nothing of its former content shows either.
    test::compareWithReference(test::awkwardPictures({.random = 31, .photoLike = 32}), kCases,
                               median(reference::MedianFilter), median(MedianFilterOver),
                               expectSameDestinationAndCalls);
}

struct Window {
    int size;
};

std::ostream& operator<<(std::ostream& out, const Window& w) {
    return out << "window " << w.size;
}

// The plain form takes the window itself: the painting's window for the same size, one progress stage
// over the padded rows, and windows outside 2..11 clamped.
TEST(RankFilter, MatchesThePaintingsWindowOfTheSameSizeWithOneProgressStage) {
    const auto stale = [](const Bitmap& picture) {
        return test::randomPicture(picture.width(), picture.height(), 35);
    };
    test::compareWithReference(
        test::awkwardPictures({.photoLike = 34}), std::vector<Window>{{1}, {2}, {3}, {5}, {6}, {11}, {12}},
        [&](const Bitmap& picture, const Window& window) {
            const int n = std::clamp(window.size, kSmallestRankWindow, kLargestRankWindow);
            Outcome expected = run(reference::MedianFilter, picture, 7, n - 1, stale(picture));
            expected.calls.clear();
            for (int t = 0; t < picture.height() + n; ++t)
                expected.calls.push_back({t, picture.height() + n - 1, 1, 1});
            return expected;
        },
        [&](const Bitmap& picture, const Window& window) {
            test::RecordingJob recorded;
            Outcome actual{stale(picture), {}, 0};
            RankFilter(picture, actual.destination, window.size, recorded.job);
            actual.calls = recorded.progress;
            return actual;
        },
        expectSameDestinationAndCalls);
}

TEST(MedianFilter, ADestinationOfAnotherSizeKeepsItsSizeAndMatchesTheReference) {
    const Bitmap picture = test::photoLikePicture(23, 17, 4);
    for (const auto& [w, h] : {std::array<int, 2>{30, 26}, {15, 9}, {23, 40}}) {
        const Bitmap stale = test::randomPicture(w, h, 5);
        const Outcome expected = run(reference::MedianFilter, picture, 7, 6, stale);
        const Outcome actual = run(MedianFilter, picture, 7, 6, stale);
        EXPECT_EQ(test::firstDifference(expected.destination, actual.destination), "") << w << "x" << h;
        const Outcome over = run(MedianFilterOver, picture, 7, 6, stale);
        EXPECT_EQ(test::firstDifference(expected.destination, over.destination), "")
            << w << "x" << h << " over";
    }
}

TEST(MedianFilter, TheSmallestWindowTakesTheMinimumOfTheBlockUpAndLeft) {
    // n = 2: rank 1, the smallest of the 2 x 2 block reaching one pixel up and left. The padding
    // repeats the first columns and rows, so at x = 0 the block's left column is column 1 (and row 1
    // at y = 0).
    const Bitmap picture = test::randomPicture(9, 7, 17);
    const Bitmap result = run(MedianFilter, picture, 7, 0, Bitmap(9, 7)).destination;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int left = x == 0 ? 1 : x - 1;
            const int up = y == 0 ? 1 : y - 1;
            for (int c = 0; c < 3; ++c) {
                const int smallest = std::min({picture.row(y)[3 * x + c], picture.row(y)[3 * left + c],
                                               picture.row(up)[3 * x + c], picture.row(up)[3 * left + c]});
                ASSERT_EQ(result.row(y)[3 * x + c], smallest) << "(" << x << ", " << y << ") channel " << c;
            }
        }
    }
}

TEST(MedianFilter, AUniformDarkPictureTurnsWhiteOnlyWhereTheWhiteBorderOutnumbersTheRank) {
    // n = 7, rank 24: a pixel turns white when its window holds fewer than 24 picture pixels, which
    // happens only near the bottom-right corner (the top and left read repeated picture rows).
    const int w = 20, h = 15;
    const Bitmap picture = test::uniformPicture(w, h, 30, 40, 50);
    const Bitmap result = run(MedianFilter, picture, 7, 6, Bitmap(w, h)).destination;
    int whitePixels = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int columnsInside = std::min(7, w + 3 - x);
            const int rowsInside = std::min(7, h + 3 - y);
            const bool white = columnsInside * rowsInside < 24;
            const std::uint8_t* p = result.row(y) + 3 * x;
            const std::array<int, 3> expected =
                white ? std::array<int, 3>{255, 255, 255} : std::array<int, 3>{30, 40, 50};
            ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), expected) << "(" << x << ", " << y << ")";
            whitePixels += white;
        }
    }
    EXPECT_EQ(whitePixels, 3);  // the last column at the last two rows, and the last row's last pixel but one
    const Bitmap white = test::uniformPicture(w, h, 255, 255, 255);
    EXPECT_EQ(test::firstDifference(white, run(MedianFilter, white, 7, 6, Bitmap(w, h)).destination), "");
}

TEST(MedianFilter, Selector5UsesAFiveByFiveWindowAndOneProgressStage) {
    const Bitmap picture = test::photoLikePicture(13, 6, 9);
    const Outcome simplify = run(MedianFilter, picture, 5, 0, Bitmap(13, 6));
    const Outcome brush = run(MedianFilter, picture, 7, 4, Bitmap(13, 6));
    EXPECT_EQ(test::firstDifference(brush.destination, simplify.destination), "");

    // One call per padded row t = 0 .. H + n - 1: (t, padded height - n - 1, 1, 1) for the selector 5,
    // (t, H - n - 1, 1, 2) otherwise, the latter running past its last step.
    std::vector<std::array<int, 4>> simplifyCalls, brushCalls;
    for (int t = 0; t <= 6 + 5 - 1; ++t) {
        simplifyCalls.push_back({t, 6 + 5 - 1, 1, 1});
        brushCalls.push_back({t, 6 - 5 - 1, 1, 2});
    }
    EXPECT_EQ(simplify.calls, simplifyCalls);
    EXPECT_EQ(brush.calls, brushCalls);
    EXPECT_EQ(simplify.keepAlives, 11);

    // Progress and the cancel poll go on while the parameters window shows, without keep-alive.
    const Outcome preview = run(MedianFilter, picture, 5, 0, Bitmap(13, 6), -1, true);
    EXPECT_EQ(preview.calls, simplifyCalls);
    EXPECT_EQ(preview.keepAlives, 0);
}

TEST(MedianFilter, ACancelLeavesTheDestinationUntouched) {
    const Bitmap picture = test::photoLikePicture(40, 35, 6);
    const Bitmap stale = test::randomPicture(40, 35, 7);
    for (bool previewShown : {false, true}) {
        for (int cancelAt : {0, 3, 17, 40}) {
            for (int threads : test::kThreadCounts) {
                test::EngineThreads scoped(threads);
                const Outcome outcome = run(MedianFilter, picture, 7, 5, stale, cancelAt, previewShown);
                EXPECT_EQ(test::firstDifference(stale, outcome.destination), "") << cancelAt;
                EXPECT_EQ(outcome.calls.size(), static_cast<std::size_t>(cancelAt + 1));
            }
        }
    }
}

TEST(MedianFilter, HistogramMedianReturnsTheLowerMiddleRank) {
    struct Case {
        int n, rank;
    };
    for (const Case c : {Case{2, 1}, Case{5, 12}, Case{6, 17}, Case{7, 24}, Case{11, 60}}) {
        const int count = c.n * c.n;
        EXPECT_EQ((count - 1) / 2, c.rank);
        std::vector<std::uint16_t> values;
        for (int i = 0; i < count; ++i)
            values.push_back(static_cast<std::uint16_t>((i * 37 + 11) % count + 100));
        // The values are 100 .. 100 + N - 1 shuffled: the rank-th smallest is 100 + rank - 1.
        EXPECT_EQ(reference::HistogramMedian(values, c.rank), 100 + c.rank - 1) << c.n;
    }
}

}  // namespace
}  // namespace gr
