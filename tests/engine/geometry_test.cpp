/*
 * Checks multiply-and-divide rounding, bilinear resampling and rotation by whole degrees, both
 * against hand-worked values and against the implementations in the reference namespace.
 * Resampling fills a destination that the caller has already sized, while rotation sizes its
 * destination itself. The partial variants are held to the pixels of the whole operation, so a
 * change to one must be carried into the other. Rotation also runs under a job that records
 * progress and keep-alive calls and can request a cancel, which makes its bottom-to-top row order
 * part of the tested behaviour.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "engine/geometry/geometry.h"
#include "reference/ops_reference.h"
#include "support/comparison.h"
#include "support/recording_job.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using test::pixelAt;
using test::RecordingJob;
using test::RecordingJobOptions;

// An angle as a type of its own, because a plain int already has stream output and could not be
// given the wording below.
struct Degrees {
    int value;
};

std::ostream& operator<<(std::ostream& out, const Degrees& d) {
    return out << "by " << d.value;
}

// The result is the exact quotient rounded to nearest, with halves going away from zero whatever
// the signs: 7 * 1 / -2 is -3.5 and gives -4, while 5 / 4 is 1.25 and gives 1. A zero divisor or a
// quotient outside 32 bits gives -1. That is also an ordinary result, as for -1 * 1 / 2, so a
// caller cannot recognise failure from the value alone.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
    struct Case {
        std::int32_t a, b, c, expected;
    };
    // Only the quotient has to fit 32 bits, not the product: INT_MAX * INT_MAX / INT_MAX is valid,
    // while INT_MIN * -1 / 1 would be 2147483648, one too large, and gives -1.
    const std::vector<Case> cases = {
        {1, 65536, 4, 16384},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {1, -1, 2, -1},
        {-1, -1, 2, 1},
        {3, 1, 2, 2},
        {5, 1, 4, 1},
        {3, 1, 4, 1},
        {-3, 1, 4, -1},
        {7, 1, -2, -4},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {99, 65536, 1000, 6488},
        {5, 7, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, -1, 1, -1},
        {65535, 65536, 65536, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
        EXPECT_EQ(reference::MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
    }
}

TEST(ResampleBilinear, WorkedCases) {
    // Equal sizes: an exact copy.
    const Bitmap source = test::randomPicture(13, 6, 1);
    Bitmap same(13, 6);
    ResampleBilinear(source, same);
    EXPECT_EQ(test::firstDifference(source, same), "");

    // A uniform picture stays uniform at any size, 255 included (255 * 65537 >> 16 is 255).
    for (const test::Size size : {test::Size{1, 1}, {1, 9}, {9, 1}, {40, 3}, {3, 40}, {17, 23}}) {
        // The one-pixel source has no neighbour to the right or below, so blending must cope with
        // a missing second column and row.
        for (const test::Size from : {test::Size{1, 1}, {5, 7}, {64, 2}}) {
            const Bitmap uniform = test::uniformPicture(from.width, from.height, 255, 0, 77);
            Bitmap destination(size.width, size.height);
            ResampleBilinear(uniform, destination);
            EXPECT_EQ(
                test::firstDifference(test::uniformPicture(size.width, size.height, 255, 0, 77), destination),
                "")
                << from.width << "x" << from.height << " to " << size.width << "x" << size.height;
        }
    }

    // 2 x 2, left column 0 and right column 200, to 4 x 2: 0, 50, 100, 150 on both rows.
    Bitmap twoByTwo(2, 2);
    twoByTwo.fill(0, 0, 0);
    // Three bytes a pixel, so index 3 is the first channel of column 1. The step is (2 - 1) *
    // 65536 / 4 = 16384, a quarter of a column, so the last destination pixel sits at 0.75 and
    // gets 150. The divisor is the destination width, not the width less one, which is why 200 is
    // not reached.
    twoByTwo.row(0)[3] = twoByTwo.row(1)[3] = 200;
    Bitmap wider(4, 2);
    ResampleBilinear(twoByTwo, wider);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(wider, x, y), (std::array<int, 3>{50 * x, 0, 0})) << x << "," << y;
    }
}

TEST(ResampleBilinear, PanoramaWiderThanSixteenBitsOfPosition) {
    // 70000 columns down to 2: the step (69999 * 65536 / 2) no longer fits 32 bits. The second
    // destination pixel lies half way between columns 34999 (10) and 35000 (30).
    Bitmap panorama(70000, 1);
    // All other columns are black, so a position that is wrong by a column or more cannot give 20
    // by chance.
    panorama.fill(0, 0, 0);
    panorama.row(0)[3 * 34999] = 10;
    panorama.row(0)[3 * 35000] = 30;
    Bitmap small(2, 1);
    // The step is 69999 * 32768 = 2293727232, above INT_MAX, a quotient for which MulDiv gives -1.
    // Position 34999.5 then blends 10 and 30 equally into 20.
    ResampleBilinear(panorama, small);
    EXPECT_EQ(pixelAt(small, 0, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixelAt(small, 1, 0), (std::array<int, 3>{20, 0, 0}));

    // 3 columns up to 200000: the rounded step would carry the last positions past the last source
    // column; they take the last column instead of reading beyond the row.
    Bitmap three(3, 1);
    three.row(0)[0] = 0;
    three.row(0)[3] = 100;
    three.row(0)[6] = 200;
    // The step 2 * 65536 / 200000 is about 0.66 and rounds to 1. Column 2 is therefore reached at
    // x = 131072, and x = 199999 would lie at about column 3.05 of a row that ends at column 2.
    Bitmap huge(200000, 1);
    ResampleBilinear(three, huge);
    Bitmap expected(200000, 1);
    reference::ResampleBilinear(three, expected);
    EXPECT_EQ(test::firstDifference(expected, huge), "");
    EXPECT_EQ(huge.row(0)[3 * 199999], 200);

    // An empty source gives a white destination rather than reads outside it.
    Bitmap destination = test::randomPicture(4, 3, 2);
    ResampleBilinear(Bitmap(), destination);
    EXPECT_EQ(test::firstDifference(test::uniformPicture(4, 3, 255, 255, 255), destination), "");
}

TEST(ResampleBilinear, MatchesReferenceAtEveryThreadCount) {
    const std::vector<test::Size> destinations = {{1, 1}, {1, 5},     {6, 1},   {2, 2},
                                                  {7, 3}, {250, 130}, {64, 333}};
    // Turns a resampler that writes into a given bitmap into a function that returns one, so the
    // engine and the reference are called in the same way on a fresh destination.
    const auto resampled = [](auto resample) {
        return [resample](const Bitmap& source, const test::Size& to) {
            Bitmap destination(to.width, to.height);
            resample(source, destination);
            return destination;
        };
    };
    std::uint32_t seed = 90;
    test::compareWithReference(test::awkwardPicturesCountingSeeds(seed), destinations,
                               resampled(reference::ResampleBilinear), resampled(ResampleBilinear));
}

// A part is the whole resampling's pixels inside the rectangle and the destination's own outside it:
// scaled, equal sizes (a copy) and an empty source, with rectangles inside, across and beyond the edges.
TEST(ResampleBilinear, PartsMatchTheWholeInsideAndKeepTheRestOutside) {
    // Right and bottom are exclusive, and the edges may lie outside the destination or enclose
    // nothing.
    struct Rectangle {
        int left, top, right, bottom;
    };
    // Besides plain overlaps, these include a single column (30 to 31), an empty rectangle (10 to
    // 10) that must change nothing, and one that reaches far past the edges but covers only column
    // 44, the last.
    const std::vector<Rectangle> rectangles = {{0, 0, 1000, 1000}, {3, 2, 40, 9},    {-5, -5, 2, 50},
                                               {30, 1, 31, 30},    {10, 10, 10, 20}, {44, 0, 99, 99}};
    const Bitmap photo = test::photoLikePicture(37, 23, 5);
    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        for (const Bitmap& source : {photo, test::randomPicture(45, 31, 6), Bitmap()}) {
            Bitmap whole(45, 31);
            ResampleBilinear(source, whole);
            for (const Rectangle& r : rectangles) {
                // Random old pixels make a stray write outside the rectangle visible, which a
                // blank destination could hide.
                const Bitmap before = test::randomPicture(45, 31, 7);
                Bitmap part = before;
                ResampleBilinearPart(source, part, r.left, r.top, r.right, r.bottom);
                for (int y = 0; y < 31; ++y) {
                    for (int x = 0; x < 45; ++x) {
                        const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                        ASSERT_EQ(pixelAt(part, x, y), pixelAt(inside ? whole : before, x, y))
                            << source.width() << " wide source, rectangle from " << r.left << "," << r.top
                            << ", pixel " << x << "," << y << ", threads " << threads;
                    }
                }
            }
        }
    }
}

TEST(RotateImage, Sizes) {
    struct Case {
        int width, height, degrees, outWidth, outHeight;
    };
    // Even a turn by 0 loses two columns and two rows, 100 x 50 becoming 98 x 48, and a quarter
    // turn swaps those sides. Pictures too small to survive this, such as 2 x 1, give 0 x 0.
    const std::vector<Case> cases = {
        {100, 50, 40, 107, 100}, {100, 50, -40, 107, 100}, {100, 50, 0, 98, 48},
        {100, 50, 90, 48, 98},   {100, 50, 180, 98, 48},   {1, 1, 0, 0, 0},
        {2, 1, 0, 0, 0},         {3, 3, 45, 2, 2},         {0, 0, 40, 0, 0},
    };
    JobContext job;
    for (const Case& c : cases) {
        const RotatedSize size = RotatedImageSize(c.width, c.height, c.degrees);
        EXPECT_EQ(size.width, c.outWidth) << c.width << "x" << c.height << " by " << c.degrees;
        EXPECT_EQ(size.height, c.outHeight) << c.width << "x" << c.height << " by " << c.degrees;
        // The size is checked three ways, from the size function, from the bitmap that the
        // rotation allocates and from the reference, since callers may rely on the first to
        // predict the second. An empty result is not an error.
        Bitmap destination;
        RotateImage(test::randomPicture(c.width, c.height, 3), destination, c.degrees, job);
        EXPECT_EQ(destination.width(), c.outWidth);
        EXPECT_EQ(destination.height(), c.outHeight);
        const RotatedSize plain = reference::RotatedImageSize(c.width, c.height, c.degrees);
        EXPECT_EQ(plain.width, c.outWidth);
        EXPECT_EQ(plain.height, c.outHeight);
    }
}

TEST(RotateImage, QuarterTurnsAreExactPixelMoves) {
    const Bitmap source = test::randomPicture(100, 50, 7);
    JobContext job;
    Bitmap still, quarter;
    RotateImage(source, still, 0, job);
    RotateImage(source, quarter, 90, job);
    // The two lost columns and rows are those at the right and bottom, so the picture does not
    // shift.
    for (int r = 0; r < 48; ++r) {
        for (int k = 0; k < 98; ++k)
            ASSERT_EQ(pixelAt(still, k, r), pixelAt(source, k, r)) << k << "," << r;
    }
    // Clockwise: destination (k, r) is source (r, 49 - k); nothing is white.
    for (int r = 0; r < 98; ++r) {
        // Destination (0, 0) is source (0, 49), the bottom-left corner. With k up to 47 and r up
        // to 97, source rows 0 and 1 and columns 98 and 99 are the ones dropped.
        for (int k = 0; k < 48; ++k)
            ASSERT_EQ(pixelAt(quarter, k, r), pixelAt(source, r, 49 - k)) << k << "," << r;
    }
}

TEST(RotateImage, MatchesReferenceAtEveryThreadCount) {
    std::uint32_t seed = 300;
    std::vector<test::TestPicture> sources = test::awkwardPicturesCountingSeeds(seed);
    // A narrow, tall picture changes shape strongly when turned, and its many rows give the
    // threads more to divide.
    sources.push_back(test::namedPicture(test::photoLikePicture(4, 700, seed++), "photo-like"));
    const auto turned = [](auto rotate) {
        return [rotate](const Bitmap& source, const Degrees& degrees) {
            JobContext job;
            // The destination starts with a size and pixels of its own, so the result must not
            // depend on it being empty.
            Bitmap destination = test::randomPicture(5, 4, 1);
            rotate(source, destination, degrees.value, job);
            return destination;
        };
    };
    test::compareWithReference(
        sources, std::vector<Degrees>{{40}, {-40}, {0}, {90}, {-90}, {180}, {7}, {-135}, {400}, {1}},
        turned(reference::RotateImage), turned(RotateImage));
}

// A part is the same cut of the whole turn, with the whole turn's progress and keep-alive calls.
TEST(RotateImage, PartsAreCutsOfTheWholeTurnWithItsProgress) {
    const Bitmap source = test::photoLikePicture(37, 23, 9);
    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        for (int degrees : {40, -40, 90, 7}) {
            RecordingJob whole;
            Bitmap turned;
            RotateImage(source, turned, degrees, whole.job);
            const int w = turned.width(), h = turned.height();
            // Each part is left, top, width and height, unlike the resampling rectangles, which
            // give right and bottom. The last two are the single bottom-right pixel and a part
            // without rows.
            for (const std::array<int, 4> part :
                 {std::array<int, 4>{0, 0, w, h}, {3, 5, 15, 11}, {w - 1, h - 1, 1, 1}, {2, 0, w - 2, 0}}) {
                RecordingJob job;
                Bitmap cut = test::randomPicture(2, 3, 4);
                RotateImagePart(source, cut, degrees, part[0], part[1], part[2], part[3], job.job);
                Bitmap expected(part[2], part[3]);
                expected.drawFrom(turned, 0, 0, part[0], part[1], part[2], part[3]);
                ASSERT_EQ(test::firstDifference(expected, cut), "")
                    << degrees << " degrees, part at " << part[0] << "," << part[1] << ", threads "
                    << threads;
                // Progress counts the rows of the whole turn, not those of the part, so even the
                // part with no rows reports all of them.
                EXPECT_EQ(job.progress, whole.progress);
                EXPECT_EQ(job.keepAlives, whole.keepAlives);
            }
            // A part must lie wholly inside the turned picture and is refused rather than clipped:
            // starting at column 1 with the full width ends one column too far. Reusing the job of
            // the whole turn does no harm here, as its recordings are not read again.
            Bitmap outside;
            EXPECT_THROW(RotateImagePart(source, outside, degrees, 1, 0, w, h, whole.job),
                         std::invalid_argument);
            EXPECT_THROW(RotateImagePart(source, outside, degrees, -1, 0, 2, 2, whole.job),
                         std::invalid_argument);
        }
    }
}

TEST(RotateImage, ProgressAndKeepAlive) {
    const Bitmap source = test::photoLikePicture(40, 30, 4);
    for (int degrees : {40, -40, 0}) {
        RecordingJob job;
        Bitmap destination;
        RotateImage(source, destination, degrees, job.job);
        const int rows = destination.height();
        ASSERT_EQ(static_cast<int>(job.progress.size()), rows);
        // The third number depends on the direction: 1 for positive angles, 3 for negative ones
        // and for 0.
        const int stage = degrees > 0 ? 1 : 3;
        for (int i = 0; i < rows; ++i) {
            EXPECT_EQ(job.progress[static_cast<std::size_t>(i)], (std::array<int, 4>{i, rows - 1, stage, 3}));
        }
        // For 0 degrees the result has 28 rows, giving 27 / 10 + 1 = 3 calls, at rows 20, 10 and
        // 0.
        EXPECT_EQ(job.keepAlives, (rows - 1) / 10 + 1) << "every tenth row, row 0 included";

        RecordingJob preview({.previewMode = true});
        RotateImage(source, destination, degrees, preview.job);
        EXPECT_EQ(preview.keepAlives, 0);
    }
}

// Rows are turned from the bottom up, so a cancel leaves the upper part of the destination as it
// was. Both the surviving pixels and the recorded calls must agree with the reference.
TEST(RotateImage, CancelLeavesTheRowsAboveUnwritten) {
    struct Case {
        const char* what;
        RecordingJobOptions options;
    };
    const std::vector<Case> cases = {
        {"at the first keep-alive", {.cancelAtKeepAlive = 0}},
        {"at a later keep-alive", {.cancelAtKeepAlive = 30}},
        {"from a progress call", {.cancelAtProgress = 77}},
        {"set beforehand", {.cancelledBeforehand = true}},
        {"preview, from a progress call", {.previewMode = true, .cancelAtProgress = 300}},
    };
    // Turned by 40 degrees this is about 480 rows high, so keep-alive 30 and progress call 300 are
    // really reached before the work ends.
    const Bitmap source = test::photoLikePicture(37, 600, 12);
    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        for (const Case& c : cases) {
            // Each implementation needs a job of its own, because a job holds both the cancel
            // request and the recordings.
            RecordingJob expectedJob(c.options), actualJob(c.options);
            // The destination's old pixels show wherever rows were not written.
            Bitmap expected = test::randomPicture(50, 700, 5), actual = expected;
            reference::RotateImage(source, expected, 40, expectedJob.job);
            RotateImage(source, actual, 40, actualJob.job);
            ASSERT_EQ(test::firstDifference(expected, actual), "") << c.what << ", threads " << threads;
            EXPECT_EQ(actualJob.progress, expectedJob.progress) << c.what;
            EXPECT_EQ(actualJob.keepAlives, expectedJob.keepAlives) << c.what;
        }
    }
    // Explicitly, at one thread and at several: 30 x 20 by 0 degrees gives 28 x 18, progress call i
    // belongs to row 17 - i and comes before that row is turned. A cancel requested in call 5 is seen
    // at the poll of row 11: rows 12..17 are turned, rows 0..11 keep the destination's old pixels.
    const Bitmap old = test::randomPicture(30, 20, 9);
    const Bitmap small = test::photoLikePicture(30, 20, 1);
    // With several threads, rows above the cancel point must still come out untouched, so no
    // thread may leave work there that ran ahead of the reported progress.
    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        RecordingJob job({.cancelAtProgress = 5});
        Bitmap destination = old;
        RotateImage(small, destination, 0, job.job);
        ASSERT_EQ(destination.width(), 28);
        ASSERT_EQ(destination.height(), 18);
        // Calls 0 to 5 were made. Row 11 sees the cancel before it would report, so there is no
        // seventh.
        EXPECT_EQ(job.progress.size(), 6u);
        for (int r = 0; r < 18; ++r) {
            for (int k = 0; k < 28; ++k) {
                // Row 12 is still turned, because its own progress call made the request after its
                // poll had passed. Old pixels are expected at the same coordinates although the
                // destination shrank from 30 x 20 to 28 x 18, so resizing has to keep the top-left
                // part.
                ASSERT_EQ(pixelAt(destination, k, r), r >= 12 ? pixelAt(small, k, r) : pixelAt(old, k, r))
                    << k << "," << r << ", threads " << threads;
            }
        }
    }
}

}  // namespace
}  // namespace gr
