/*
 * Spreads loops over a process-wide set of worker threads, with the calling thread working beside
 * them. A call is cut into ranges held by one Job, and a ticket is queued per helper; ticket
 * holders and the caller claim ranges from an atomic counter until none are left, then the caller
 * waits for those still running. Because a waiter first takes what is unclaimed, a job gets done
 * even when the workers are busy or the call is nested. BackgroundWork is a Job of one range. The
 * activity meter, the thread share and the row signal serve the code around such loops.
 */
#include "engine/core/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/process_resources.h"

namespace gr {

namespace {

// The meter's state: off unless a ThreadActivityMeter runs.
struct Activity {
    std::atomic<bool> on{false};
    std::mutex mutex;
    int working = 0;
    std::chrono::steady_clock::time_point since;
    ThreadActivityMeter::Report report;

    // A thread starts (+1) or stops (-1) working.
    void change(int by) {
        if (!on.load(std::memory_order_relaxed)) return;
        const std::lock_guard lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        // The time since the last change belongs to the old count, so it is booked before working
        // moves. The clamp keeps the index inside the array, also when a thread that began before
        // the meter did stops during it.
        const int counted = std::clamp(working, 0, ThreadActivityMeter::kMostCounted);
        report.secondsWith[static_cast<std::size_t>(counted)] +=
            std::chrono::duration<double>(now - since).count();
        since = now;
        working += by;
    }
};

Activity& activity() {
    static Activity state;
    return state;
}

// Counts the calling thread as not working for its lifetime (a wait for other threads).
struct Waiting {
    Waiting() { activity().change(-1); }
    ~Waiting() { activity().change(+1); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// Shared by the caller and its tickets. A ticket may be taken up after the caller has returned and
// body and stop point at nothing; the Job itself is still alive, and work() sees that no range is
// left before it touches either pointer.
struct Job {
    const std::function<void(int, int)>* body = nullptr;
    const std::function<bool()>* stop = nullptr;
    int count = 0;
    int chunk = 1;
    int chunks = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::exception_ptr error;

    // Claims and runs ranges until none are left.
    void work() {
        for (;;) {
            const int index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= chunks) return;
            const int begin = index * chunk;
            const int end = std::min(count, begin + chunk);
            try {
                // A stopped or failed range still counts as finished below, or the waiter would
                // never wake. After an exception the other ranges run on; only the first exception
                // is kept. Both functions must bear being called from several threads at once.
                if (!(stop && *stop && (*stop)())) (*body)(begin, end);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!error) error = std::current_exception();
            }
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) {
                // Taking the mutex keeps the notice from falling between a waiter's check of the
                // count and its going to sleep, where it would be lost.
                std::lock_guard<std::mutex> lock(mutex);
                allDone.notify_all();
            }
        }
    }
};

// Spins for a few microseconds until done() answers true; false when it did not. Ranges of one pass
// over a picture end within microseconds of each other, and the next pass follows as soon: falling
// asleep and being woken by the system costs more than that, on every thread, at every pass.
template <class Done>
bool spinUntil(Done&& done) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kSpin = std::chrono::microseconds(20);
    const Clock::time_point until = Clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (Clock::now() >= until) return false;
    }
}

// Waits until every range of the job has finished, after taking any range still unclaimed.
void finish(Job& job) {
    job.work();
    const auto allFinished = [&] { return job.finished.load(std::memory_order_acquire) == job.chunks; };
    if (allFinished()) return;
    const Waiting waiting;
    if (spinUntil(allFinished)) return;
    std::unique_lock<std::mutex> lock(job.mutex);
    job.allDone.wait(lock, [&] { return job.finished.load(std::memory_order_acquire) == job.chunks; });
}

class Pool {
  public:
    static Pool& instance() {
        static Pool pool;
        return pool;
    }

    int threads() const { return threads_.load(std::memory_order_relaxed); }
    // Only later calls see the new number: running jobs keep their ranges, and workers already
    // started stay.
    void setThreads(int n) { threads_.store(std::max(1, n), std::memory_order_relaxed); }

    // Hands the job to one worker without waiting for it.
    void post(const std::shared_ptr<Job>& job) {
        ensureWorkers(1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tickets_.push_back(job);
            waiting_.store(tickets_.size(), std::memory_order_relaxed);
        }
        wake_.notify_one();
    }

    void run(const std::shared_ptr<Job>& job, int helpers) {
        ensureWorkers(helpers);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (int i = 0; i < helpers; ++i)
                tickets_.push_back(job);
            // Set under the lock but read without it, so it is only a hint to stop spinning; the
            // queue itself is checked under the lock.
            waiting_.store(tickets_.size(), std::memory_order_relaxed);
        }
        wake_.notify_all();
        finish(*job);
    }

    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quitting_ = true;
        }
        wake_.notify_all();
        for (auto& worker : workers_)
            worker.join();
    }

  private:
    // The processors the process may run on, not the machine's: under taskset or a container's CPU
    // quota more threads than that only take turns, at a cost in switches and memory.
    Pool() { threads_ = availableCores(); }

    // Workers are added when first needed and kept until exit. Jobs running at the same time share
    // them, so the wanted number is not added up over jobs.
    void ensureWorkers(int wanted) {
        std::lock_guard<std::mutex> lock(mutex_);
        while (static_cast<int>(workers_.size()) < wanted)
            workers_.emplace_back([this] { loop(); });
    }

    void loop() {
        for (;;) {
            std::shared_ptr<Job> job;
            spinUntil([this] { return waiting_.load(std::memory_order_relaxed) != 0; });
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return quitting_ || !tickets_.empty(); });
                // Quitting comes before any tickets left in the queue, which are dropped.
                if (quitting_) return;
                job = std::move(tickets_.front());
                tickets_.pop_front();
                waiting_.store(tickets_.size(), std::memory_order_relaxed);
            }
            activity().change(+1);
            job->work();
            activity().change(-1);
        }
    }

    std::atomic<int> threads_{1};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> tickets_;
    std::atomic<std::size_t> waiting_{0};  // tickets_.size(), read by spinning workers without the lock
    std::vector<std::thread> workers_;
    bool quitting_ = false;
};

void runRanges(int count, const std::function<void(int, int)>& body, const std::function<bool()>* stop,
               int minChunk) {
    if (count <= 0) return;
    Pool& pool = Pool::instance();
    const int threads = pool.threads();
    minChunk = std::max(1, minChunk);
    if (threads <= 1 || count <= minChunk) {
        if (!stop) {
            body(0, count);
            return;
        }
        // On one thread the units still go in steps of minChunk, so that stop is asked between
        // them.
        for (int begin = 0; begin < count; begin += minChunk) {
            if ((*stop)()) return;
            body(begin, std::min(count, begin + minChunk));
        }
        return;
    }
    // Several ranges per thread even out uneven rows; never smaller than minChunk.
    const int wantedChunks = threads * 8;
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->stop = stop;
    job->count = count;
    // With 1000 units, 4 threads and minChunk 1, 32 ranges are wanted: each holds (1000 + 31) / 32
    // = 32 units, giving 32 ranges, the last from 992 to 1000. Three helpers join the caller.
    job->chunk = std::max(minChunk, (count + wantedChunks - 1) / wantedChunks);
    job->chunks = (count + job->chunk - 1) / job->chunk;
    pool.run(job, std::min(threads - 1, job->chunks - 1));
    if (job->error) std::rethrow_exception(job->error);
}

}  // namespace

struct BackgroundWork::State {
    std::function<void()> work;
    std::function<void(int, int)> body;
    std::shared_ptr<Job> job = std::make_shared<Job>();
};

BackgroundWork::BackgroundWork(std::function<void()> work) : state_(std::make_shared<State>()) {
    state_->work = std::move(work);
    // The raw pointer avoids a State that owns itself through its own function. It stays good
    // because wait() holds the State until the range has finished, and moving a BackgroundWork
    // does not move its State.
    state_->body = [state = state_.get()](int, int) { state->work(); };
    Job& job = *state_->job;
    job.body = &state_->body;
    job.count = 1;
    job.chunks = 1;
    // At one thread nothing is posted, and the work runs inside wait() on the thread that calls
    // it.
    if (engineThreads() > 1) Pool::instance().post(state_->job);
}

BackgroundWork::~BackgroundWork() {
    try {
        wait();
    } catch (...) {
        // Nobody asked for the outcome.
    }
}

BackgroundWork::BackgroundWork(BackgroundWork&& other) noexcept : state_(std::move(other.state_)) {}

BackgroundWork& BackgroundWork::operator=(BackgroundWork&& other) noexcept {
    if (this != &other) {
        try {
            wait();
        } catch (...) {
        }
        state_ = std::move(other.state_);
    }
    return *this;
}

void BackgroundWork::wait() {
    if (!state_) return;
    // Emptying state_ first makes a second wait() return at once, so a failure is thrown a single
    // time.
    const std::shared_ptr<State> state = std::move(state_);
    finish(*state->job);
    if (state->job->error) std::rethrow_exception(state->job->error);
}

int engineThreads() {
    return Pool::instance().threads();
}
void setEngineThreads(int threads) {
    Pool::instance().setThreads(threads);
}

EngineThreadShare::EngineThreadShare(int threads) : threads_(std::max(1, threads)) {}

EngineThreadShare::~EngineThreadShare() {
    setEngineThreads(threads_);
}

void EngineThreadShare::join() {
    const std::lock_guard lock(mutex_);
    ++drawing_;
    // This sets the count for the whole engine. With 8 threads, three drawings get 8 / 3 = 2 each,
    // and when one leaves the others get 4.
    setEngineThreads(std::max(1, threads_ / drawing_));
}

void EngineThreadShare::leave() {
    const std::lock_guard lock(mutex_);
    --drawing_;
    // When the last one leaves, the inner max avoids a division by zero and the full number
    // returns.
    setEngineThreads(std::max(1, threads_ / std::max(1, drawing_)));
}

void RowsArriving::arrived(int rows) {
    {
        const std::lock_guard lock(mutex_);
        // Reports that come late or out of order never lower the count.
        arrived_ = std::max(arrived_, rows);
    }
    changed_.notify_all();
}

void RowsArriving::failed(std::exception_ptr failure) {
    {
        const std::lock_guard lock(mutex_);
        failure_ = std::move(failure);
    }
    changed_.notify_all();
}

void RowsArriving::await(int rows) {
    std::unique_lock lock(mutex_);
    if (arrived_ >= rows) return;
    const Waiting waiting;
    changed_.wait(lock, [&] { return arrived_ >= rows || failure_; });
    // Rows that arrived before a failure are still handed out; only a wait for rows beyond them
    // throws.
    if (arrived_ < rows) std::rethrow_exception(failure_);
}

ThreadActivityMeter::ThreadActivityMeter() {
    Activity& a = activity();
    const std::lock_guard lock(a.mutex);
    a.report = {};
    // The thread that starts the meter counts as working from the outset.
    a.working = 1;
    a.since = std::chrono::steady_clock::now();
    a.on.store(true, std::memory_order_relaxed);
}

ThreadActivityMeter::Working::Working() {
    activity().change(+1);
}

ThreadActivityMeter::Working::~Working() {
    activity().change(-1);
}

ThreadActivityMeter::~ThreadActivityMeter() {
    activity().on.store(false, std::memory_order_relaxed);
}

ThreadActivityMeter::Report ThreadActivityMeter::stop() {
    Activity& a = activity();
    // A change of zero books the time since the last change, which the report would otherwise
    // lack.
    a.change(0);
    const std::lock_guard lock(a.mutex);
    a.on.store(false, std::memory_order_relaxed);
    Report report = a.report;
    for (const double part : report.secondsWith)
        report.seconds += part;
    return report;
}

// Weights each count by its time: one second with 1 thread and one with 3 give (1 + 3) / 2 = 2.
// The total is filled in by stop(), and without it the answer is 0.
double ThreadActivityMeter::Report::averageWorking() const {
    double threadSeconds = 0;
    for (std::size_t n = 0; n < secondsWith.size(); ++n)
        threadSeconds += static_cast<double>(n) * secondsWith[n];
    return seconds > 0 ? threadSeconds / seconds : 0;
}

void parallelFor(int count, const std::function<void(int, int)>& body, int minChunk) {
    runRanges(count, body, nullptr, minChunk);
}

void parallelForUntil(int count, const std::function<void(int, int)>& body, const std::function<bool()>& stop,
                      int minChunk) {
    runRanges(count, body, &stop, minChunk);
}

}  // namespace gr
