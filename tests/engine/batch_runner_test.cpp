// The batch runner on its own, with stages that only record what happens and wait for states the
// test sets: reports in the photos' order, photos in flight and memory, turns and writing behind,
// the stop at a failure, cancel, and the cores shared between drawings. Every wait is for a state;
// the long timeout of Board::waitFor only turns a scheduling fault into a failure instead of a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/batch/batch_runner.h"
#include "engine/core/parallel.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

// What the stages did, and states to wait for.
class Board {
  public:
    void note(const std::string& event) {
        {
            const std::lock_guard lock(mutex_);
            events_.push_back(event);
        }
        changed_.notify_all();
    }
    bool saw(const std::string& event) const {
        const std::lock_guard lock(mutex_);
        return std::find(events_.begin(), events_.end(), event) != events_.end();
    }
    // True once the event was noted.
    bool waitFor(const std::string& event) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(2), [&] {
            return std::find(events_.begin(), events_.end(), event) != events_.end();
        });
    }
    // Where an event stands among the others, -1 if it never happened.
    int position(const std::string& event) const {
        const std::lock_guard lock(mutex_);
        const auto found = std::find(events_.begin(), events_.end(), event);
        return found == events_.end() ? -1 : static_cast<int>(found - events_.begin());
    }

    // Photos inside a stage at the same time, and the most there ever were.
    void enter() {
        {
            const std::lock_guard lock(mutex_);
            most_ = std::max(most_, ++inside_);
        }
        changed_.notify_all();
    }
    void leave() {
        const std::lock_guard lock(mutex_);
        --inside_;
    }
    int most() const {
        const std::lock_guard lock(mutex_);
        return most_;
    }
    // True once count photos were inside at the same time.
    bool waitForInside(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(2), [&] { return most_ >= count; });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    int inside_ = 0;
    int most_ = 0;
};

std::string name(const char* what, int index) {
    return std::string(what) + " " + std::to_string(index);
}

struct Reported {
    int index;
    BatchStatus status;
    std::string text;  // the failure's message or the skip's reason
};

// Has the stages' reports collected into reports.
void collecting(std::vector<Reported>& reports, std::mutex& mutex, BatchRunner::Stages& stages) {
    stages.report = [&reports, &mutex](const BatchReport& report) {
        std::string text = report.reason;
        if (report.failure) {
            try {
                std::rethrow_exception(report.failure);
            } catch (const std::exception& e) {
                text = e.what();
            }
        }
        const std::lock_guard lock(mutex);
        reports.push_back({report.index, report.status, text});
    };
}

TEST(BatchRunner, ReportsComeInThePhotosOrderWhateverFinishesFirst) {
    // Photo 0 waits until photo 2 is done; 1 is skipped, 3 fails and the others still run.
    Board board;
    BatchRunner::Stages stages;
    stages.draw = [&](BatchRunner::Photo& photo) {
        const int i = photo.index();
        if (i == 0) {
            EXPECT_TRUE(board.waitFor("written 2"));
        }
        if (i == 1) photo.skip("exists");
        if (i == 3) throw std::runtime_error("cannot decode photo 3");
    };
    stages.write = [&](BatchRunner::Photo& photo) { board.note(name("written", photo.index())); };
    std::vector<Reported> reports;
    std::mutex mutex;
    collecting(reports, mutex, stages);
    BatchRunner runner({.photos = 5, .inFlight = 3}, stages);
    runner.run();
    ASSERT_EQ(reports.size(), 5u);
    const BatchStatus expected[] = {BatchStatus::Drawn, BatchStatus::Skipped, BatchStatus::Drawn,
                                    BatchStatus::Failed, BatchStatus::Drawn};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(reports[static_cast<std::size_t>(i)].index, i);
        EXPECT_EQ(reports[static_cast<std::size_t>(i)].status, expected[i]) << i;
    }
    EXPECT_EQ(reports[1].text, "exists");
    EXPECT_EQ(reports[3].text, "cannot decode photo 3");
    EXPECT_FALSE(board.saw("written 1")) << "a skipped photo is not written";
    EXPECT_FALSE(board.saw("written 3")) << "a failed photo is not written";
    EXPECT_LT(board.position("written 2"), board.position("written 0"));
}

// At one photo in flight run() makes no thread: every stage runs on the caller's.
TEST(BatchRunner, OnePhotoInFlightRunsOnTheCallersThreadAlone) {
    std::set<std::thread::id> threads;
    BatchRunner::Stages stages;
    Board board;
    stages.draw = [&](BatchRunner::Photo&) {
        board.enter();
        threads.insert(std::this_thread::get_id());
        board.leave();
    };
    BatchRunner runner({.photos = 4, .inFlight = 1}, stages);
    runner.run();
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(board.most(), 1);
}

// Photos in flight: never more than asked, and as many as asked when they all wait for each other.
TEST(BatchRunner, PhotosInFlightReachButNeverPassTheirNumber) {
    for (const int inFlight : {2, 3}) {
        SCOPED_TRACE(inFlight);
        Board board;
        BatchRunner::Stages stages;
        stages.draw = [&](BatchRunner::Photo& photo) {
            board.enter();
            // The first inFlight photos each wait until all of them are in.
            if (photo.index() < inFlight) {
                EXPECT_TRUE(board.waitForInside(inFlight));
            }
            board.leave();
        };
        BatchRunner runner({.photos = 7, .inFlight = inFlight}, stages);
        runner.run();
        EXPECT_EQ(board.most(), inFlight);
    }
}

// The memory budget: a photo starts only when the largest need seen fits beside those in flight, a
// second waits for the first to say what it needs, and the oldest photo never waits.
TEST(BatchRunner, PhotosInFlightStayWithinTheMemoryBudget) {
    struct Case {
        std::int64_t need;
        int most;  // photos in flight at most
    };
    for (const Case c : {Case{60, 1}, Case{40, 2}, Case{30, 3}, Case{150, 1}}) {
        SCOPED_TRACE(c.need);
        Board board;
        BatchRunner::Stages stages;
        stages.draw = [&](BatchRunner::Photo& photo) {
            board.note(name("start", photo.index()));
            if (photo.index() == 0) {
                // Nothing is known of the need yet: photo 1 must not have started.
                EXPECT_FALSE(board.saw("start 1"));
            }
            photo.needMemory(c.need);
            board.enter();
            // The photos allowed in together wait for each other, so the most is reached.
            if (photo.index() < c.most) {
                EXPECT_TRUE(board.waitForInside(c.most));
            }
            board.leave();
        };
        BatchRunner runner({.photos = 8, .inFlight = 4, .memoryBudget = 100}, stages);
        runner.run();
        EXPECT_EQ(board.most(), c.most);
    }
}

// With turns the runner draws ahead and writes behind: photo 1 is drawn before photo 0 is handed on,
// and no photo is written before its turn.
TEST(BatchRunner, TurnsLetTheCallerShowEachDrawingBeforeItIsWritten) {
    Board board;
    BatchRunner::Stages stages;
    stages.draw = [&](BatchRunner::Photo& photo) { board.note(name("drawn", photo.index())); };
    stages.write = [&](BatchRunner::Photo& photo) { board.note(name("written", photo.index())); };
    std::vector<Reported> reports;
    std::mutex mutex;
    collecting(reports, mutex, stages);
    stages.report = [&, collect = stages.report](const BatchReport& report) {
        collect(report);
        board.note(name("reported", report.index));
    };
    BatchRunner runner({.photos = 4, .inFlight = 3, .turns = true}, stages);
    runner.start();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(board.waitFor(name("drawn", i)));
        if (i + 1 < 4) {
            ASSERT_TRUE(board.waitFor(name("drawn", i + 1))) << "drawn ahead";
        }
        EXPECT_FALSE(board.saw(name("written", i)));
        board.note(name("turn", i));
        runner.handOn(i);
    }
    runner.wait();
    ASSERT_EQ(reports.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(board.position(name("turn", i)), board.position(name("written", i)));
        EXPECT_LT(board.position(name("written", i)), board.position(name("reported", i)));
    }
}

// A failure with stopAtFailure: the photos before it still finish and are reported, the failure is the
// last report, and no later photo is written.
TEST(BatchRunner, AStopAtAFailureReportsThePhotosBeforeItAndWritesNoneAfter) {
    Board board;
    BatchRunner::Stages stages;
    stages.draw = [&](BatchRunner::Photo& photo) {
        const int i = photo.index();
        board.note(name("drawing", i));
        if (i == 1) {
            // Finishes after the failure behind it has stopped the batch.
            EXPECT_TRUE(board.waitFor("stopped 3"));
        }
        if (i == 2) {
            EXPECT_TRUE(board.waitFor("drawing 3"));
            throw std::runtime_error("photo 2 is damaged");
        }
        if (i >= 3) {
            // Drawn beside the failure, then stopped: its job's flag tells the drawing to stop.
            while (!photo.job().cancelRequested())
                std::this_thread::yield();
            board.note(name("stopped", i));
        }
    };
    stages.write = [&](BatchRunner::Photo& photo) { board.note(name("written", photo.index())); };
    std::vector<Reported> reports;
    std::mutex mutex;
    collecting(reports, mutex, stages);
    BatchRunner runner({.photos = 6, .inFlight = 4, .stopAtFailure = true}, stages);
    runner.run();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1].status, BatchStatus::Drawn);
    EXPECT_EQ(reports[2].status, BatchStatus::Failed);
    EXPECT_EQ(reports[2].text, "photo 2 is damaged");
    EXPECT_TRUE(board.saw("written 1"));
    for (int i = 3; i < 6; ++i)
        EXPECT_FALSE(board.saw(name("written", i))) << i;
    EXPECT_FALSE(board.saw("drawing 5")) << "started after the stop";
}

// cancel() while photos are drawn and waiting for their turn: their jobs are told, nothing more
// starts or is reported, and the batch ends.
TEST(BatchRunner, CancelStopsThePhotosInFlightAndTheReports) {
    Board board;
    BatchRunner::Stages stages;
    stages.draw = [&](BatchRunner::Photo& photo) {
        board.note(name("drawing", photo.index()));
        if (photo.index() == 1) {
            while (!photo.job().cancelRequested())
                std::this_thread::yield();
            board.note("photo 1 saw the cancel");
        }
    };
    stages.write = [&](BatchRunner::Photo& photo) { board.note(name("written", photo.index())); };
    std::vector<Reported> reports;
    std::mutex mutex;
    collecting(reports, mutex, stages);
    BatchRunner runner({.photos = 10, .inFlight = 2, .turns = true}, stages);
    runner.start();
    ASSERT_TRUE(board.waitFor("drawing 1"));
    runner.cancel();
    runner.wait();
    EXPECT_TRUE(board.saw("photo 1 saw the cancel"));
    EXPECT_FALSE(board.saw("written 0")) << "photo 0 waited for a turn that never came";
    EXPECT_FALSE(board.saw("drawing 2"));
    EXPECT_TRUE(reports.empty());
}

// Two drawings at once each get half the engine's threads, and give them back as they end.
TEST(BatchRunner, DrawingsAtTheSameTimeShareTheEngineThreads) {
    const test::EngineThreads threads(4);
    Board board;
    std::mutex mutex;
    std::vector<int> together;
    BatchRunner::Stages stages;
    stages.draw = [&](BatchRunner::Photo& photo) {
        board.note(name("in", photo.index()));
        EXPECT_TRUE(board.waitFor(name("in", 1 - photo.index())));
        {
            const std::lock_guard lock(mutex);
            together.push_back(engineThreads());
        }
        board.note(name("measured", photo.index()));
        EXPECT_TRUE(board.waitFor(name("measured", 1 - photo.index())));
    };
    BatchRunner runner({.photos = 2, .inFlight = 2}, stages);
    runner.run();
    EXPECT_EQ(together, (std::vector<int>{2, 2}));
    EXPECT_EQ(engineThreads(), 4) << "the threads come back as the drawings end";
}

TEST(BatchRunner, AReportThatThrowsStopsTheBatchAndIsRethrown) {
    Board board;
    BatchRunner::Stages stages;
    stages.draw = [&](BatchRunner::Photo& photo) { board.note(name("drawing", photo.index())); };
    stages.report = [](const BatchReport& report) {
        if (report.index == 1) throw std::runtime_error("the record cannot be written");
    };
    BatchRunner runner({.photos = 50, .inFlight = 1}, stages);
    EXPECT_THROW(runner.run(), std::runtime_error);
    EXPECT_FALSE(board.saw("drawing 2"));
}

}  // namespace
}  // namespace gr
