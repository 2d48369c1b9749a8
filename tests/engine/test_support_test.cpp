// The comparison loop every filter test leans on: a loop that skipped a picture, a case or a thread
// count, or named a failure wrongly, would let a fault through every one of them.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/parallel.h"
#include "support/comparison.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

TEST(CompareWithReference, RunsTheReferenceOnceAndTheEngineAtEveryThreadCount) {
    const std::vector<test::TestPicture> pictures = {
        test::namedPicture(test::randomPicture(3, 2, 1), "random"),
        test::namedPicture(test::randomPicture(1, 5, 2), "random")};
    const std::vector<int> cases = {7, 8, 9};
    int referenceRuns = 0;
    std::set<std::tuple<int, int, int>> engineRuns;  // picture width, case, thread count
    test::compareWithReference(
        pictures, cases,
        [&](const Bitmap& picture, int) {
            ++referenceRuns;
            return picture;
        },
        [&](const Bitmap& picture, int c) {
            engineRuns.insert({picture.width(), c, engineThreads()});
            return picture;
        });
    EXPECT_EQ(referenceRuns, 6);
    std::set<std::tuple<int, int, int>> expected;
    for (int width : {3, 1})
        for (int c : cases)
            for (int threads : test::kThreadCounts)
                expected.insert({width, c, threads});
    EXPECT_EQ(engineRuns, expected);
}

// Differs from the picture for the second case at several threads only.
Bitmap faultyEngine(const Bitmap& picture, const test::Size& c) {
    Bitmap out = picture;
    if (c.width == 2 && engineThreads() > 1) out.row(0)[0] ^= 1;
    return out;
}

TEST(CompareWithReference, NamesTheFailingPictureCaseAndThreadCount) {
    const std::vector<test::TestPicture> pictures = test::awkwardPictures({.random = 5, .photoLike = 6});
    ASSERT_EQ(pictures.size(), 2 * test::awkwardSizes().size());
    EXPECT_EQ(pictures[0].name, "1x1 random");
    EXPECT_EQ(pictures[1].name, "1x1 photo-like");
    EXPECT_FATAL_FAILURE(test::compareWithReference(
                             {test::namedPicture(test::randomPicture(1, 1, 5), "random")},
                             std::vector<test::Size>{{4, 4}, {2, 3}},
                             [](const Bitmap& picture, const test::Size&) { return picture; }, faultyEngine),
                         "1x1 random, 2x3, 4 threads");
}

}  // namespace
}  // namespace gr
