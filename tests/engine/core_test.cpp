#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/core/first_touch.h"
#include "engine/core/job_context.h"
#include "engine/core/parallel.h"
#include "engine/core/pseudo_random.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

TEST(PseudoRandom, FollowsTheLinearCongruentialStepAndTheHighHalfOfTheProduct) {
    RandomState state{RandomState::kFilterSeed};
    std::uint32_t expected = 1969u;
    for (int i = 0; i < 1000; ++i) {
        expected = expected * 134775813u + 1u;
        const std::int32_t range = 1 + i * 37;
        const auto draw =
            static_cast<std::int32_t>((std::uint64_t{expected} * static_cast<std::uint32_t>(range)) >> 32);
        ASSERT_EQ(PseudoRandom(state, range), draw);
        ASSERT_GE(draw, 0);
        ASSERT_LT(draw, range);
    }
    EXPECT_EQ(state.value, expected);
}

TEST(PseudoRandom, RangesZeroOneAndNegative) {
    RandomState state{RandomState::kFilterSeed};
    EXPECT_EQ(PseudoRandom(state, 1), 0);
    EXPECT_EQ(state.value, 1969u * 134775813u + 1u);  // range 1 still advances
    EXPECT_EQ(PseudoRandom(state, 0), 0);
    // A negative range is read as 2^32 + range: the draw is the high half of state * that.
    RandomState negative{12345u};
    const std::uint32_t next = 12345u * 134775813u + 1u;
    const auto expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(
        (std::uint64_t{next} * (std::uint64_t{1} << 32) - std::uint64_t{next} * 5u) >> 32));
    EXPECT_EQ(PseudoRandom(negative, -5), expected);
}

TEST(PseudoRandom, JumpAheadMatchesSteppingOneByOne) {
    for (std::uint64_t n : {0ull, 1ull, 2ull, 3ull, 17ull, 1000ull, 123457ull}) {
        RandomState stepped{RandomState::kFilterSeed};
        for (std::uint64_t i = 0; i < n; ++i)
            PseudoRandom(stepped, 7);
        EXPECT_EQ(RandomJump::steps(n).apply(RandomState::kFilterSeed), stepped.value) << n;
    }
}

TEST(Bitmap, NewAreaIsWhiteAndCopiesAreIndependent) {
    Bitmap picture(3, 2);
    for (int y = 0; y < 2; ++y)
        for (std::size_t i = 0; i < picture.stride(); ++i)
            EXPECT_EQ(picture.row(y)[i], 255);
    picture.row(1)[4] = 7;
    Bitmap copy = picture;
    copy.row(1)[4] = 9;
    EXPECT_EQ(picture.row(1)[4], 7);
    picture.resize(4, 3);
    EXPECT_EQ(picture.row(1)[4], 7);
    EXPECT_EQ(picture.row(2)[0], 255);
    EXPECT_EQ(picture.row(0)[9], 255);
}

// Pictures from 2 MB on live in memory of their own from the system; they must behave like the rest.
TEST(Bitmap, LargeAndSmallPicturesCopyMoveAndCompareAlike) {
    for (const test::Size size : {test::Size{7, 5}, test::Size{1000, 700}, test::Size{1366, 1024}}) {
        SCOPED_TRACE(size.width);
        Bitmap picture(size.width, size.height);
        const std::uint8_t* first = picture.row(0);
        EXPECT_TRUE(std::all_of(first, first + picture.byteSize(), [](std::uint8_t v) { return v == 255; }));
        const Bitmap pattern = test::randomPicture(size.width, size.height, 11);
        picture = pattern;  // same size: copied into the memory it has
        EXPECT_EQ(picture.row(0), first);
        EXPECT_EQ(picture, pattern);
        Bitmap copy = picture;
        copy.row(size.height - 1)[picture.stride() - 1] ^= 1;
        EXPECT_NE(copy, picture);
        Bitmap moved = std::move(copy);
        EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from picture is empty
        EXPECT_NE(moved, pattern);
        moved.reset(size.height, size.width);
        EXPECT_EQ(moved, Bitmap(size.height, size.width));
        moved = Bitmap(3, 2);
        EXPECT_EQ(moved.byteSize(), 18u);
    }
}

TEST(Bitmap, DrawFromClipsOnEverySide) {
    const Bitmap source = test::randomPicture(5, 4, 3);
    struct Case {
        int dx, dy;
    };
    for (Case c : {Case{-2, -1}, Case{3, 2}, Case{0, 0}, Case{-10, 0}, Case{6, 6}}) {
        Bitmap target(6, 5);
        target.drawFrom(source, c.dx, c.dy);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const int sx = x - c.dx, sy = y - c.dy;
                const bool inside = sx >= 0 && sy >= 0 && sx < 5 && sy < 4;
                for (int ch = 0; ch < 3; ++ch) {
                    const int expected = inside ? source.row(sy)[3 * sx + ch] : 255;
                    ASSERT_EQ(target.row(y)[3 * x + ch], expected) << c.dx << "," << c.dy;
                }
            }
        }
    }
}

TEST(Parallel, EveryIndexRunsExactlyOnceAtAnyThreadCount) {
    for (int threads : {1, 2, 4, 7}) {
        test::EngineThreads scoped(threads);
        for (int count : {0, 1, 5, 16, 17, 1000, 4099}) {
            std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
            parallelFor(
                count,
                [&](int begin, int end) {
                    for (int i = begin; i < end; ++i)
                        hits[static_cast<std::size_t>(i)]++;
                },
                3);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << threads;
        }
    }
}

TEST(Parallel, NestedCallsFinishAndExceptionsReachTheCaller) {
    test::EngineThreads scoped(3);
    std::atomic<long> total{0};
    parallelFor(
        8,
        [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                parallelFor(
                    100, [&](int b, int e) { total += e - b; }, 1);
            }
        },
        1);
    EXPECT_EQ(total.load(), 800);
    EXPECT_THROW(parallelFor(
                     100,
                     [](int begin, int) {
                         if (begin > 40) throw std::runtime_error("range failed");
                     },
                     1),
                 std::runtime_error);
}

TEST(Parallel, StopSkipsTheRemainingRanges) {
    test::EngineThreads scoped(1);
    int ran = 0;
    parallelForUntil(
        100, [&](int, int) { ++ran; }, [&] { return ran >= 3; }, 10);
    EXPECT_EQ(ran, 3);
}

// Work handed to the pool while the caller goes on: it runs once, whether a worker takes it or wait()
// does, its own ranges may split again while the caller splits others, and what it throws reaches
// wait().
TEST(BackgroundWork, RunsOnceBesideTheCallersWorkAndRethrowsInWait) {
    for (int threads : {1, 2, 3}) {
        test::EngineThreads scoped(threads);
        std::atomic<int> runs{0};
        std::atomic<long> inner{0};
        BackgroundWork work([&] {
            ++runs;
            parallelFor(
                64, [&](int b, int e) { inner += e - b; }, 1);
        });
        EXPECT_TRUE(work.pending());
        std::atomic<long> outer{0};
        parallelFor(
            64, [&](int b, int e) { outer += e - b; }, 1);
        work.wait();
        EXPECT_FALSE(work.pending());
        EXPECT_EQ(runs.load(), 1) << threads;
        EXPECT_EQ(inner.load() + outer.load(), 128) << threads;

        BackgroundWork failing([] { throw std::runtime_error("band failed"); });
        EXPECT_THROW(failing.wait(), std::runtime_error) << threads;
        BackgroundWork unasked(
            [] { throw std::runtime_error("nobody waits"); });  // the destructor swallows it
    }
}

// Drawings in flight split the threads between them, the last one alone gets them all, and the engine
// has its threads back when the share ends, however many were in flight.
TEST(EngineThreadShare, SplitsTheThreadsBetweenTheDrawingsInFlight) {
    test::EngineThreads scoped(4);
    {
        EngineThreadShare share;
        EngineThreadShare::Turn first(share);
        EXPECT_EQ(engineThreads(), 4);
        {
            EngineThreadShare::Turn second(share);
            EXPECT_EQ(engineThreads(), 2);
            EngineThreadShare::Turn third(share);
            EXPECT_EQ(engineThreads(), 1);  // never none
        }
        EXPECT_EQ(engineThreads(), 4);
        share.join();  // a drawing still running when the share ends
    }
    EXPECT_EQ(engineThreads(), 4);
}

// A job run on behalf of another stops with it, and with its own flag; the leader's polls are its own.
TEST(JobContext, AFollowerStopsWhenItsLeaderIsCancelled) {
    JobContext leader;
    JobContext follower;
    follower.followCancelOf(&leader);
    EXPECT_FALSE(follower.cancelRequested());
    leader.requestCancel();
    EXPECT_TRUE(follower.cancelRequested());
    EXPECT_EQ(leader.polls(), 0);
    EXPECT_EQ(follower.polls(), 2);
    leader.clearCancel();
    EXPECT_FALSE(follower.cancelRequested());
    follower.requestCancel();
    EXPECT_TRUE(follower.cancelRequested());
    EXPECT_FALSE(leader.cancelRequested());
}

// A decoder writes its picture from the top while the pages come in from the bottom on another core:
// every byte is the decoder's.
TEST(FirstTouchFromTheEnd, LeavesWhatTheFillerWritesIntact) {
    for (int threads : {1, 2}) {
        test::EngineThreads scoped(threads);
        Bitmap picture(1500, 1100, Bitmap::Uninitialized{});  // 4.7 MB: its own large-page mapping
        {
            const FirstTouchFromTheEnd touch(picture);
            for (int y = 0; y < picture.height(); ++y) {
                std::uint8_t* row = picture.row(y);
                for (std::size_t i = 0; i < picture.stride(); ++i)
                    row[i] = static_cast<std::uint8_t>(y * 7 + i);
            }
        }
        bool intact = true;
        for (int y = 0; y < picture.height() && intact; ++y) {
            const std::uint8_t* row = picture.row(y);
            for (std::size_t i = 0; i < picture.stride(); ++i)
                intact = intact && row[i] == static_cast<std::uint8_t>(y * 7 + i);
        }
        EXPECT_TRUE(intact) << threads;
    }
}

}  // namespace
}  // namespace gr
