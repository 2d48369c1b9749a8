#pragma once
// Row splitting and threading, owned here so that no filter creates threads of its own.
//
// parallelFor hands contiguous ranges of [0, count) to the engine's worker pool; the calling thread
// works too, so nested calls (several photos converted at once, each filter splitting its rows) cannot
// deadlock. Only for work whose result does not depend on the order of the ranges: every caller's
// output must be bit-identical at 1 and at N threads, and the tests check that.

#include <array>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace gr {

// Threads the engine may use at once, the caller included. Default: the processors the process is
// given (availableCores, process_resources.h).
int engineThreads();
// 1 makes every parallelFor run in order on the calling thread.
void setEngineThreads(int threads);

// Calls body(begin, end) for contiguous ranges covering [0, count). minChunk keeps ranges large
// enough that the per-range overhead does not show. Rethrows the first exception a range threw.
void parallelFor(int count, const std::function<void(int begin, int end)>& body, int minChunk = 16);

// As parallelFor, but a range is skipped once stop() answers true (polled before each range); the
// caller checks its own cancel flag afterwards.
void parallelForUntil(int count, const std::function<void(int begin, int end)>& body,
                      const std::function<bool()>& stop, int minChunk = 16);

// One piece of work handed to the pool while the caller goes on with its own (a picture's next band
// made while the last one is being encoded). wait() finishes it, on the calling thread when no worker
// has started it yet, so it never waits on a busy pool, and rethrows what it threw. At one engine
// thread the work runs in wait(). The destructor waits too.
class BackgroundWork {
  public:
    BackgroundWork() = default;
    explicit BackgroundWork(std::function<void()> work);
    ~BackgroundWork();
    BackgroundWork(BackgroundWork&& other) noexcept;
    BackgroundWork& operator=(BackgroundWork&& other) noexcept;

    bool pending() const { return state_ != nullptr; }
    void wait();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// Drawings made at the same time in one process (a batch drawing its photos two at once) share the
// engine's threads: each splits its rows over all of them only while it runs alone, and otherwise over
// its share. Two drawings each splitting over both cores cost each other more than they gain. Any
// thread count gives the same bytes, so a drawing may see its share change between two passes.
class EngineThreadShare {
  public:
    // Shares out `threads` (the engine's at the start); the engine gets them back at the end.
    explicit EngineThreadShare(int threads = engineThreads());
    ~EngineThreadShare();
    EngineThreadShare(const EngineThreadShare&) = delete;
    EngineThreadShare& operator=(const EngineThreadShare&) = delete;

    // A drawing starts or ends.
    void join();
    void leave();

    // join() now, leave() at the end of the scope.
    class Turn {
      public:
        explicit Turn(EngineThreadShare& share) : share_(&share) { share_->join(); }
        ~Turn() { share_->leave(); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

      private:
        EngineThreadShare* share_;
    };

  private:
    std::mutex mutex_;
    const int threads_;
    int drawing_ = 0;
};

// Rows of a picture that come in from the top while other work reads them: a photo's rows as its
// decoder makes them. The maker says how far it has got, or that the rest will not come; a reader
// waits for the rows it needs (not counted as working by a ThreadActivityMeter meanwhile).
class RowsArriving {
  public:
    // Rows [0, rows) are final; rows only ever grow.
    void arrived(int rows);
    // The rest will not come: every wait past what has arrived throws `failure`.
    void failed(std::exception_ptr failure);
    // Until rows [0, rows) have arrived; rethrows the failure when they never will.
    void await(int rows);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    std::exception_ptr failure_;
};

// How many of the engine's threads work at each moment, for a benchmark that reports the time during
// which only one of them does (the part of a drawing more cores cannot shorten). While a meter is on,
// the thread that started it counts as working except while it waits for the pool, and a worker counts
// while it runs ranges. One meter at a time; the engine pays one relaxed load per range otherwise.
class ThreadActivityMeter {
  public:
    static constexpr int kMostCounted = 16;
    struct Report {
        double seconds = 0;  // from start to stop
        // seconds[n]: how long exactly n threads worked (the last entry: that many or more).
        std::array<double, kMostCounted + 1> secondsWith{};
        double atMostOne() const { return secondsWith[0] + secondsWith[1]; }
        double averageWorking() const;
    };
    ThreadActivityMeter();
    ~ThreadActivityMeter();
    ThreadActivityMeter(const ThreadActivityMeter&) = delete;
    ThreadActivityMeter& operator=(const ThreadActivityMeter&) = delete;
    Report stop();

    // A thread of the engine's own outside the pool (a photo's decoder) counts as working while one of
    // these lives on it.
    class Working {
      public:
        Working();
        ~Working();
        Working(const Working&) = delete;
        Working& operator=(const Working&) = delete;
    };
};

}  // namespace gr
