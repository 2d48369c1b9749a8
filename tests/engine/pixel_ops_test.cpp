/*
 * Checks the engine's pixel operations in two ways: against small results worked out by hand, and
 * against a plain reference version run on the same input. The operations change a Bitmap in
 * place, so the tests keep an untouched original and work on copies of it. A RecordingJob goes in
 * as the job context; it counts keep-alives, lists progress calls and can raise the cancel flag at
 * a chosen one. Tests that loop over thread counts expect the same pixels and the same job calls
 * at each count, which pins down how far a cancelled run may get.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/pixel/pixel_ops.h"
#include "reference/ops_reference.h"
#include "support/comparison.h"
#include "support/recording_job.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using test::pixelAt;
using test::RecordingJob;
using test::RecordingJobOptions;

// Arguments run blue, green, red, the order used by the arrays in the tests. They must lie in
// 0..255, because the casts would silently wrap anything else.
Bitmap onePixel(int blue, int green, int red) {
    return test::uniformPicture(1, 1, static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                                static_cast<std::uint8_t>(red));
}

// Pictures every comparison runs on: the awkward sizes, random and photo-like, and a few tall ones
// so that the rows are spread over several bands when threads are many.
std::vector<test::TestPicture> comparisonPictures() {
    // The seed moves on with each photo-like picture, so the two differ in content as well as size
    // while staying the same from run to run.
    std::uint32_t seed = 1;
    std::vector<test::TestPicture> pictures = test::awkwardPicturesCountingSeeds(seed);
    pictures.push_back(test::namedPicture(test::photoLikePicture(3, 700, seed++), "photo-like"));
    pictures.push_back(test::namedPicture(test::photoLikePicture(12, 2700, seed++), "photo-like"));
    return pictures;
}

// One operation with its amounts, in the engine and in the transcription.
struct Operation {
    std::string name;
    // Both work in place and have the same signature, so extra arguments such as amounts or a job
    // must be bound inside the lambda.
    std::function<void(Bitmap&)> engine, reference;
};

// std::function has no printable form, so the name, which includes the amounts, is what identifies
// an operation in output.
std::ostream& operator<<(std::ostream& out, const Operation& o) {
    return out << o.name;
}

TEST(PixelOps, WorkedValues) {
    struct Case {
        const char* what;
        std::function<void(Bitmap&)> operation;
        std::array<int, 3> before, after;  // blue, green, red
    };
    // The AdjustSaturation lambdas below capture this job by reference, so it has to be declared
    // before the table and outlive it.
    JobContext job;
    // Integer division cuts toward zero before the change is added. Lighten -250 on 200: (255 -
    // 200) * -250 / 100 = -137, giving 63; on 100 the change is -387, so the result clamps to 0.
    // Grey 128 has g = 12800 / 300 = 42, and (128 - 42) * 10 / 100 = 8 gives 136. Contrast about
    // 127 by 10 takes 50 to 43, as -77 * 10 / 100 = -7. With pivot 100 and amount -50, 101 stays
    // put because -50 / 100 is 0.
    const std::vector<Case> cases = {
        {"Lighten 0 changes nothing", [](Bitmap& p) { Lighten(p, 0); }, {0, 77, 255}, {0, 77, 255}},
        {"Lighten 100 turns white", [](Bitmap& p) { Lighten(p, 100); }, {0, 77, 254}, {255, 255, 255}},
        {"Lighten 10 truncates 25.5", [](Bitmap& p) { Lighten(p, 10); }, {0, 0, 0}, {25, 25, 25}},
        {"Lighten -250 darkens and clamps",
         [](Bitmap& p) { Lighten(p, -250); },
         {200, 100, 255},
         {63, 0, 255}},
        {"AdjustSaturation keeps black",
         [&](Bitmap& p) { AdjustSaturation(p, 10, job); },
         {0, 0, 0},
         {0, 0, 0}},
        {"AdjustSaturation lightens grey",
         [&](Bitmap& p) { AdjustSaturation(p, 10, job); },
         {128, 128, 128},
         {136, 136, 136}},
        {"AdjustSaturation clamps white",
         [&](Bitmap& p) { AdjustSaturation(p, 10, job); },
         {255, 255, 255},
         {255, 255, 255}},
        {"AdjustSaturation pure red",
         [&](Bitmap& p) { AdjustSaturation(p, 10, job); },
         {0, 0, 255},
         {0, 0, 255}},
        // g = (30*50 + 59*100 + 11*200) div 300 = 32; 200 + 16 = 216, 100 + 6 = 106, 50 + 1 = 51
        {"AdjustSaturation per channel",
         [&](Bitmap& p) { AdjustSaturation(p, 10, job); },
         {200, 100, 50},
         {216, 106, 51}},
        // Below the grey level the change truncates toward zero: g = 22, (10 - 22) * 10 div 100 = -1
        {"AdjustSaturation truncates toward zero",
         [&](Bitmap& p) { AdjustSaturation(p, 10, job); },
         {10, 10, 200},
         {9, 9, 217}},
        {"PivotContrast spreads from the pivot",
         [](Bitmap& p) { PivotContrast(p, 127, 10); },
         {200, 50, 127},
         {207, 43, 127}},
        {"PivotContrast negative amount",
         [](Bitmap& p) { PivotContrast(p, 100, -50); },
         {200, 0, 101},
         {150, 50, 101}},
    };
    for (const Case& c : cases) {
        // A new pixel for each case, since the operation overwrites its input.
        Bitmap picture = onePixel(c.before[0], c.before[1], c.before[2]);
        c.operation(picture);
        EXPECT_EQ(pixelAt(picture, 0, 0), c.after) << c.what;
    }
}

TEST(PixelOps, MatchReferenceAtEveryThreadCount) {
    // Amounts of every caller, and extremes where a 32-bit product would overflow.
    const int lightenAmounts[] = {-250, -12, 2, 5, 10, 100, 30000, INT_MAX, INT_MIN};
    const int saturationAmounts[] = {5, 10, 25, -40, 25601, INT_MIN};
    // Each pair is pivot, then amount. The far pivots lie well outside 0..255: a channel minus
    // -2000000000 still fits an int, but three times that is about 6000000000 and does not.
    const int pivots[][2] = {{127, 10}, {0, 300}, {255, -80}, {-2000000000, 3}, {2000000000, INT_MAX}};
    std::vector<Operation> operations;
    for (int amount : lightenAmounts) {
        // Captured by value, because the lambdas are stored and run after the loop variable is
        // gone.
        operations.push_back({"Lighten " + std::to_string(amount), [=](Bitmap& p) { Lighten(p, amount); },
                              [=](Bitmap& p) { reference::Lighten(p, amount); }});
    }
    for (int amount : saturationAmounts) {
        operations.push_back({"AdjustSaturation " + std::to_string(amount),
                              [=](Bitmap& p) {
                                  // The job is made inside the lambda, so a stored operation can
                                  // run many times without state from one run reaching the next.
                                  JobContext job;
                                  AdjustSaturation(p, amount, job);
                              },
                              [=](Bitmap& p) {
                                  JobContext job;
                                  reference::AdjustSaturation(p, amount, job);
                              }});
    }
    for (const auto& pivot : pivots) {
        const int at = pivot[0], amount = pivot[1];
        operations.push_back({"PivotContrast " + std::to_string(at) + "/" + std::to_string(amount),
                              [=](Bitmap& p) { PivotContrast(p, at, amount); },
                              [=](Bitmap& p) { reference::PivotContrast(p, at, amount); }});
    }
    // Amounts are unsigned here; the last is the largest 32-bit value, which would turn into -1 if
    // it were handled as an int.
    for (unsigned amount : {20u, 25u, 0u, 3u, 51201u, 0xFFFFFFFFu}) {
        operations.push_back({"BlockContrast " + std::to_string(amount),
                              [=](Bitmap& p) {
                                  JobContext job;
                                  BlockContrast(p, amount, job);
                              },
                              [=](Bitmap& p) {
                                  JobContext job;
                                  reference::BlockContrast(p, amount, job);
                              }});
    }
    // Both callbacks take the picture by value and return it, so the in-place operations work on a
    // copy.
    test::compareWithReference(
        comparisonPictures(), operations,
        [](Bitmap picture, const Operation& o) {
            o.reference(picture);
            return picture;
        },
        [](Bitmap picture, const Operation& o) {
            o.engine(picture);
            return picture;
        });
}

TEST(AdjustSaturation, CancelAfterRowKeepsTheRowsDoneAndNoOthers) {
    const Bitmap original = test::photoLikePicture(37, 60, 5);
    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        // Keep-alives count from 0, one after each row. With k = 17, rows 0..17 are changed, rows
        // 18..59 are not, and 18 keep-alives are seen. k = 59 cancels after the last row, so the
        // whole picture is done.
        for (int k : {0, 1, 17, 59}) {
            RecordingJob engineJob({.cancelAtKeepAlive = k});
            Bitmap picture = original;
            AdjustSaturation(picture, 25, engineJob.job);
            Bitmap finished = original;
            // A separate job that nobody cancels, so the reference finishes all the rows.
            JobContext plain;
            reference::AdjustSaturation(finished, 25, plain);
            for (int y = 0; y < picture.height(); ++y) {
                const Bitmap& expectedRows = y <= k ? finished : original;
                ASSERT_EQ(std::memcmp(picture.row(y), expectedRows.row(y), picture.stride()), 0)
                    << "row " << y << " after a cancel at row " << k << ", threads " << threads;
            }
            // Checked at each thread count: rows handled in parallel must not add keep-alives
            // beyond the row that cancelled.
            EXPECT_EQ(engineJob.keepAlives, k + 1);
            EXPECT_TRUE(engineJob.job.cancelRequested()) << "the flag stays set for the caller";
        }
    }
}

TEST(AdjustSaturation, PreviewSkipsKeepAliveButStillStopsOnCancel) {
    const Bitmap original = test::randomPicture(9, 12, 6);
    Bitmap picture = original;
    // The flag is already set at the start, yet row 0 is still expected to change: cancellation
    // takes effect after a row, not before the first.
    RecordingJob job({.previewMode = true, .cancelledBeforehand = true});
    AdjustSaturation(picture, 10, job.job);
    EXPECT_EQ(job.keepAlives, 0);
    Bitmap firstRowOnly = original;
    JobContext plain;
    reference::AdjustSaturation(firstRowOnly, 10, plain);
    EXPECT_EQ(std::memcmp(picture.row(0), firstRowOnly.row(0), picture.stride()), 0);
    for (int y = 1; y < picture.height(); ++y)
        EXPECT_EQ(std::memcmp(picture.row(y), original.row(y), picture.stride()), 0);

    // With default options there is no preview and no cancel, so the 12 rows give 12 keep-alives.
    RecordingJob hidden;
    Bitmap other = original;
    AdjustSaturation(other, 10, hidden.job);
    EXPECT_EQ(hidden.keepAlives, 12) << "one keep-alive per row while the parameters window is hidden";
    EXPECT_TRUE(hidden.progress.empty());
}

TEST(BlockContrast, UniformPictures) {
    // At level 127 block mean and pivot coincide, so there is no distance to stretch and both
    // grids leave the picture alone.
    Bitmap level127 = test::uniformPicture(64, 48, 127, 127, 127);
    const Bitmap before = level127;
    JobContext job;
    BlockContrast(level127, 25, job);
    EXPECT_EQ(test::firstDifference(before, level127), "");

    // 200 everywhere, amount 25: the first block of a row of the first grid gets pivot 163 and
    // becomes 204, the second pivot 181 and 202. A 20 x 10 picture also has one block of the second
    // grid (rows 5..14, columns 5..14) reaching beyond it: its mean is taken over the part inside
    // (columns 5..14 of rows 5..9: (204 + 202) / 2 = 203, pivot 165), which gives 208 and 206.
    Bitmap level200 = test::uniformPicture(20, 10, 200, 200, 200);
    // The pivots fit a running average that starts at 127 in each grid: (127 + 200) / 2 = 163,
    // then (163 + 200) / 2 = 181, and (127 + 203) / 2 = 165 in the second grid. The steps fit
    // about half the amount: 37 * 12 / 100 = 4 gives 204, and 19 * 12 / 100 = 2 gives 202.
    BlockContrast(level200, 25, job);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            int expected = x < 10 ? 204 : 202;
            // Both levels gain the same 4 in the second grid: 39 * 12 / 100 for 204 and 37 * 12 /
            // 100 for 202 each truncate to 4.
            if (y >= 5 && x >= 5 && x < 15) expected += 4;
            ASSERT_EQ(pixelAt(level200, x, y), (std::array<int, 3>{expected, expected, expected}))
                << "(" << x << ", " << y << ")";
        }
    }
}

TEST(BlockContrast, EdgesOutsideBothGridsStayUnchanged) {
    // 104 is ten blocks of 10 with 4 pixels left over. The first grid ends at 99 and the second,
    // shifted by 5 and a block shorter, at 94, so rows and columns 100..103 belong to no block.
    const Bitmap original = test::photoLikePicture(104, 104, 9);
    Bitmap picture = original;
    JobContext job;
    BlockContrast(picture, 25, job);
    for (int y = 0; y < 104; ++y) {
        for (int x = 0; x < 104; ++x) {
            if (x >= 100 || y >= 100) {
                ASSERT_EQ(pixelAt(picture, x, y), pixelAt(original, x, y)) << x << "," << y;
            }
        }
    }
    // Without this, an operation that did nothing at all would pass the loop above.
    EXPECT_NE(test::firstDifference(original, picture), "");
}

TEST(BlockContrast, ProgressOnlyForTheIncreaseContrastCommand) {
    struct Case {
        unsigned amount;
        bool preview;
        // Each entry reads row of blocks, last row, grid, number of grids. The order of entries
        // matters too, as the whole list is compared.
        std::vector<std::array<int, 4>> progress;
        // Four rows in the first grid and three in the second make 7; amount 25 silences progress
        // but not keep-alives, while preview silences both.
        int keepAlives;
    };
    // 30 x 40: rows of blocks 0..3 in the first grid, 0..2 in the second.
    const std::vector<Case> cases = {
        {20,
         false,
         {{0, 3, 1, 2}, {1, 3, 1, 2}, {2, 3, 1, 2}, {3, 3, 1, 2}, {0, 2, 2, 2}, {1, 2, 2, 2}, {2, 2, 2, 2}},
         7},
        {25, false, {}, 7},
        {20, true, {}, 0},
    };
    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        for (const Case& c : cases) {
            Bitmap picture = test::photoLikePicture(30, 40, 2);
            RecordingJob job({.previewMode = c.preview});
            BlockContrast(picture, c.amount, job.job);
            EXPECT_EQ(job.progress, c.progress) << c.amount << " preview " << c.preview;
            EXPECT_EQ(job.keepAlives, c.keepAlives) << c.amount << " preview " << c.preview;
        }
    }
    Bitmap picture = test::photoLikePicture(30, 40, 2);
    // Same picture and amount as the first case, so the idle job alone accounts for the missing
    // progress.
    RecordingJob idle({.busy = false});
    BlockContrast(picture, 20, idle.job);
    EXPECT_TRUE(idle.progress.empty()) << "no progress while no job is busy";
}

TEST(BlockContrast, CancelStopsWhereTheRowByRowRunStops) {
    struct Case {
        const char* what;
        RecordingJobOptions options;
    };
    // 64 x 2900: 290 rows of blocks in the first grid, 289 in the second; keep-alives 0..289 end
    // the first grid's rows, 290.. the second's.
    const std::vector<Case> cases = {
        {"after the first row of the first grid", {.cancelAtKeepAlive = 0}},
        {"inside the first grid", {.cancelAtKeepAlive = 100}},
        {"between the grids", {.cancelAtKeepAlive = 289}},
        {"inside the second grid", {.cancelAtKeepAlive = 400}},
        {"from a progress call", {.cancelAtProgress = 3}},
        {"set beforehand", {.cancelledBeforehand = true}},
        {"set beforehand, preview: whole first grid, one block of the second",
         {.previewMode = true, .cancelledBeforehand = true}},
    };
    const Bitmap original = test::photoLikePicture(64, 2900, 11);
    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        for (const Case& c : cases) {
            // Two recorders with equal options, so the cancel is triggered at the same call in
            // both runs while each keeps its own counts.
            RecordingJob expectedJob(c.options), actualJob(c.options);
            Bitmap expected = original, actual = original;
            reference::BlockContrast(expected, 20, expectedJob.job);
            // Amount 20 is needed here: it is the one that reports progress, and the case that
            // cancels from a progress call depends on that.
            BlockContrast(actual, 20, actualJob.job);
            ASSERT_EQ(test::firstDifference(expected, actual), "") << c.what << ", threads " << threads;
            EXPECT_EQ(actualJob.progress, expectedJob.progress) << c.what;
            EXPECT_EQ(actualJob.keepAlives, expectedJob.keepAlives) << c.what;
            // Even a flag set beforehand lets some blocks through, so a run that stopped before
            // doing any work fails here.
            EXPECT_NE(test::firstDifference(original, actual), "") << c.what;
        }
    }
}

}  // namespace
}  // namespace gr
