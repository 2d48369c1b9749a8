#include "engine/core/band_pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_pictures.h"

namespace gr {
namespace {

// A pass over `rows` rows that hands data from stage to stage through the rotating per-band slots the
// pipeline promises, and records what ran where, so that a slot reused too early or a stage run out
// of order shows as a wrong value or a broken order.
struct PipelineRun {
    std::vector<int> gated;                       // rows in gate order
    std::vector<std::pair<int, int>> walks;       // [begin, end) in call order
    std::vector<std::atomic<int>> prepared;       // times each row was prepared
    std::vector<std::atomic<int>> finished;       // times each row was finished
    std::vector<std::atomic<int>> finishedWrong;  // a finish that saw another row's data
    std::atomic<int> walksAtOnce{0};
    std::atomic<bool> overlappingWalks{false};
    std::atomic<bool> gateOffCallingThread{false};
    int result = -1;

    explicit PipelineRun(int rows)
        : prepared(static_cast<std::size_t>(rows)),
          finished(static_cast<std::size_t>(rows)),
          finishedWrong(static_cast<std::size_t>(rows)) {}
};

void runPipeline(PipelineRun& run, int rows, int bandRows, int stopAt) {
    // Slot contents: prepared[band % 3][row in band] = row + 1; walked[band % 2][row in band] = the
    // prepared value plus the walk's running count, which only an in-order walk gets right.
    std::array<std::vector<int>, 3> preparedSlots;
    std::array<std::vector<int>, 2> walkedSlots;
    for (auto& slot : preparedSlots)
        slot.assign(static_cast<std::size_t>(bandRows), 0);
    for (auto& slot : walkedSlots)
        slot.assign(static_cast<std::size_t>(bandRows), 0);
    const auto inBand = [bandRows](int row) { return static_cast<std::size_t>(row % bandRows); };
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex walkLog;
    int walkedSoFar = 0;

    run.result = runBandPipeline(
        rows, bandRows,
        [&](int row) {
            if (std::this_thread::get_id() != caller) run.gateOffCallingThread = true;
            run.gated.push_back(row);
            return row != stopAt;
        },
        [&](int band, int row) {
            preparedSlots[static_cast<std::size_t>(band % 3)][inBand(row)] = row + 1;
            run.prepared[static_cast<std::size_t>(row)]++;
        },
        [&](int band, int begin, int end) {
            if (run.walksAtOnce.fetch_add(1) != 0) run.overlappingWalks = true;
            {
                std::lock_guard<std::mutex> lock(walkLog);
                run.walks.emplace_back(begin, end);
            }
            for (int row = begin; row < end; ++row) {
                const int value = preparedSlots[static_cast<std::size_t>(band % 3)][inBand(row)];
                walkedSlots[static_cast<std::size_t>(band % 2)][inBand(row)] = value + walkedSoFar++;
            }
            run.walksAtOnce--;
        },
        [&](int band, int row) {
            const int prepared = preparedSlots[static_cast<std::size_t>(band % 3)][inBand(row)];
            const int walked = walkedSlots[static_cast<std::size_t>(band % 2)][inBand(row)];
            if (prepared != row + 1 || walked != 2 * row + 1)
                run.finishedWrong[static_cast<std::size_t>(row)]++;
            run.finished[static_cast<std::size_t>(row)]++;
        });
}

struct Case {
    int rows, bandRows, stopAt;  // stopAt: the row whose gate says stop, -1 for none
};

TEST(BandPipeline, EveryRowPassesTheStagesInOrderAndAStopLeavesTheRowsAboveFinished) {
    const Case cases[] = {
        {0, 16, -1},   {1, 16, -1}, {15, 16, -1}, {16, 16, -1},  {17, 16, -1},
        {100, 16, -1}, {37, 1, -1}, {50, 7, 0},   {50, 7, 6},    {50, 7, 7},
        {50, 7, 8},    {50, 7, 49}, {49, 7, 48},  {100, 16, 47}, {9, 100, 4},
    };
    for (const int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.rows << " rows in bands of " << c.bandRows << ", stop at "
                                            << c.stopAt << ", " << threads << " threads");
            PipelineRun run(c.rows);
            runPipeline(run, c.rows, c.bandRows, c.stopAt);
            const int done = c.stopAt < 0 ? c.rows : c.stopAt;
            EXPECT_EQ(run.result, done);

            // Gates: rows 0 .. done in order (the stopping one included), on the calling thread.
            std::vector<int> gates;
            for (int row = 0; row < std::min(c.rows, done + 1); ++row)
                gates.push_back(row);
            EXPECT_EQ(run.gated, gates);
            EXPECT_FALSE(run.gateOffCallingThread);

            // Walks: one at a time, in row order, covering exactly the rows let through, never across a band.
            EXPECT_FALSE(run.overlappingWalks);
            int next = 0;
            for (const auto& [begin, end] : run.walks) {
                EXPECT_EQ(begin, next);
                EXPECT_LE(begin, end);
                if (end > begin) {
                    EXPECT_EQ(begin / c.bandRows, (end - 1) / c.bandRows);
                }
                next = end;
            }
            EXPECT_EQ(next, done);

            // Rows before the stop finished once with the right data; none after; preparation stops
            // with the stopped row's band.
            const int preparedEnd =
                c.stopAt < 0 ? c.rows : std::min(c.rows, (c.stopAt / c.bandRows + 1) * c.bandRows);
            for (int row = 0; row < c.rows; ++row) {
                const auto r = static_cast<std::size_t>(row);
                EXPECT_EQ(run.finished[r].load(), row < done ? 1 : 0) << "row " << row;
                EXPECT_EQ(run.finishedWrong[r].load(), 0) << "row " << row;
                EXPECT_EQ(run.prepared[r].load(), row < preparedEnd ? 1 : 0) << "row " << row;
            }
        }
    }
}

}  // namespace
}  // namespace gr
