/*
 * Draws numbered photos on several worker threads and reports the outcomes in index order. Each
 * worker loops: claim takes the next index when count and memory allow, runPhoto takes it through
 * the stages, and finish files its report, which deliverReports passes on once all earlier ones
 * are out. The shared state is guarded by mutex_, and every wait is on changed_, so whatever may
 * end a wait must notify all.
 */
#include "engine/batch/batch_runner.h"

#include <algorithm>
#include <utility>

namespace gr {

BatchRunner::BatchRunner(Options options, Stages stages) : options_(options), stages_(std::move(stages)) {
    if (options_.shareCores) cores_ = std::make_unique<EngineThreadShare>();
    handedOn_.assign(static_cast<std::size_t>(std::max(0, options_.photos)), false);
}

BatchRunner::~BatchRunner() {
    // Cancelling first wakes workers waiting for memory or a turn; without it the joins could
    // block for ever.
    cancel();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
}

void BatchRunner::run() {
    // The calling thread is the missing worker: with four workers, three threads are started.
    startThreads(workerCount() - 1);
    work();
    wait();
}

void BatchRunner::start() {
    startThreads(workerCount());
}

int BatchRunner::workerCount() const {
    // For example, 8 in flight with 3 photos gives 3 workers; no photos still gives one, which
    // finds nothing to claim.
    return std::clamp(options_.inFlight, 1, std::max(1, options_.photos));
}

void BatchRunner::startThreads(int count) {
    for (int t = 0; t < count; ++t)
        threads_.emplace_back([this] { work(); });
}

void BatchRunner::wait() {
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
    std::exception_ptr failure;
    {
        const std::lock_guard lock(mutex_);
        // Taken out, so a failure is rethrown only once.
        failure = std::exchange(reportFailure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

void BatchRunner::handOn(int index) {
    {
        const std::lock_guard lock(mutex_);
        // The flag stays set, so a call made before the drawing is done is not lost. Indexes
        // outside the batch are ignored.
        if (index >= 0 && index < static_cast<int>(handedOn_.size()))
            handedOn_[static_cast<std::size_t>(index)] = true;
    }
    changed_.notify_all();
}

void BatchRunner::cancel() {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        // These pointers are valid under the lock, because finish removes a photo from the map
        // before its worker destroys it.
        for (auto& [index, photo] : inFlight_)
            photo->job_.requestCancel();
        finished_.clear();
    }
    changed_.notify_all();
}

bool BatchRunner::cancelled() const {
    const std::lock_guard lock(mutex_);
    return cancelled_;
}

void BatchRunner::work() {
    while (std::unique_ptr<Photo> photo = claim())
        runPhoto(*photo);
}

std::unique_ptr<BatchRunner::Photo> BatchRunner::claim() {
    std::unique_lock lock(mutex_);
    const auto over = [this] {
        return cancelled_ || next_ >= options_.photos || (stopAfter_ >= 0 && next_ > stopAfter_);
    };
    changed_.wait(lock, [&] {
        if (over()) return true;
        if (static_cast<int>(inFlight_.size()) >= std::max(1, options_.inFlight)) return false;
        // Until a photo has said what it needs, nothing tells whether a second one fits.
        return options_.memoryBudget <= 0 || inFlight_.empty() ||
               (largestNeed_ > 0 && fitsBeside(next_, largestNeed_));
    });
    // The wait ends either because there is room or because the batch is over, so this tells
    // which.
    if (over()) return nullptr;
    const int index = next_++;
    std::unique_ptr<Photo> photo(new Photo(*this, index));
    photo->job_.setBusy(true);  // the filters report progress only to a running job
    inFlight_[index] = photo.get();
    // An estimate until needMemory replaces it. With a budget of 100 and a largest need of 40, two
    // photos reserve 80 and a third waits, as 120 would not fit.
    reserved_[index] = largestNeed_;
    lock.unlock();
    changed_.notify_all();  // lastToStart() may have changed
    return photo;
}

void BatchRunner::runPhoto(Photo& photo) {
    const int index = photo.index_;
    BatchReport report;
    report.index = index;
    // Reads shared state, so call it only with mutex_ held.
    const auto stoppedForIt = [&] { return cancelled_ || (stopAfter_ >= 0 && index > stopAfter_); };
    try {
        {
            // The turn ends with this block, so a photo waiting to be handed on or being written
            // holds no share of the cores.
            std::optional<EngineThreadShare::Turn> turn;
            if (cores_) turn.emplace(*cores_);
            stages_.draw(photo);
        }
        bool goOn = !photo.skipped_;
        if (goOn) {
            std::unique_lock lock(mutex_);
            if (options_.turns) {
                changed_.wait(lock,
                              [&] { return stoppedForIt() || handedOn_[static_cast<std::size_t>(index)]; });
            }
            // A drawing stopped by a cancel or by an earlier photo's failure is not written.
            goOn = !stoppedForIt();
        }
        if (goOn && stages_.write) stages_.write(photo);
        // A stopped photo also gets Drawn here, but finish drops its report.
        report.status = photo.skipped_ ? BatchStatus::Skipped : BatchStatus::Drawn;
        if (photo.skipped_) report.reason = *photo.skipped_;
    } catch (...) {
        report.status = BatchStatus::Failed;
        report.failure = std::current_exception();
    }
    finish(photo, std::move(report));
}

void BatchRunner::finish(Photo& photo, BatchReport report) {
    const int index = photo.index_;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - photo.started_).count();
    std::unique_lock lock(mutex_);
    inFlight_.erase(index);
    reserved_.erase(index);
    // Before the report is filed: the failed photo's own index still passes the test below, later
    // ones do not.
    if (report.status == BatchStatus::Failed && options_.stopAtFailure) stopAfter(index);
    if (!cancelled_ && (stopAfter_ < 0 || index <= stopAfter_)) finished_.emplace(index, std::move(report));
    changed_.notify_all();
    deliverReports(lock);
}

// Enters and leaves with the lock held, but releases it around the callback, which may therefore
// call handOn or cancel. If photos 1 and 2 finish before 0, their reports stay in finished_ until
// 0 arrives, then all three go out in one run.
void BatchRunner::deliverReports(std::unique_lock<std::mutex>& lock) {
    // One worker at a time delivers, in order; the others leave their reports to it.
    if (reporting_) return;
    reporting_ = true;
    for (;;) {
        // Looked up afresh each round, since reports may have been added or cleared while the lock
        // was released.
        const auto found = finished_.find(nextReport_);
        if (cancelled_ || found == finished_.end()) break;
        const BatchReport report = std::move(found->second);
        finished_.erase(found);
        ++nextReport_;
        if (!stages_.report) continue;
        lock.unlock();
        std::exception_ptr failure;
        try {
            stages_.report(report);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) {
            if (!reportFailure_) reportFailure_ = failure;
            // The same steps as cancel(), which would lock mutex_ a second time.
            cancelled_ = true;
            for (auto& [i, inFlight] : inFlight_)
                inFlight->job_.requestCancel();
            finished_.clear();
            changed_.notify_all();
        }
    }
    reporting_ = false;
}

bool BatchRunner::fitsBeside(int index, std::int64_t bytes) const {
    std::int64_t others = 0;
    // The photo's own reservation is left out because bytes stands in for it: with 40 and 50
    // reserved, the second asking for 60 makes 100.
    for (const auto& [i, reserved] : reserved_)
        if (i != index) others += reserved;
    return others + bytes <= options_.memoryBudget;
}

int BatchRunner::oldestInFlight() const {
    // The map is sorted by index, so its first entry is the oldest; -1 matches no photo.
    return inFlight_.empty() ? -1 : inFlight_.begin()->first;
}

void BatchRunner::stopAfter(int index) {
    // The limit only moves down: failures at 7, then 3, then 5 leave it at 3.
    if (stopAfter_ >= 0 && stopAfter_ <= index) return;
    stopAfter_ = index;
    for (auto& [i, photo] : inFlight_)
        if (i > index) photo->job_.requestCancel();
    finished_.erase(finished_.upper_bound(index), finished_.end());
}

void BatchRunner::Photo::needMemory(std::int64_t bytes) {
    BatchRunner& runner = runner_;
    std::unique_lock lock(runner.mutex_);
    // Replaces the earlier figure and counts against the others even while this photo waits.
    runner.reserved_[index_] = bytes;
    runner.largestNeed_ = std::max(runner.largestNeed_, bytes);
    runner.changed_.notify_all();  // a photo waiting to start may now know whether it fits
    runner.changed_.wait(lock, [&] {
        // Also returns when the photo has been stopped, so returning does not prove that the
        // memory fits.
        return runner.options_.memoryBudget <= 0 || runner.cancelled_ ||
               (runner.stopAfter_ >= 0 && index_ > runner.stopAfter_) || runner.oldestInFlight() == index_ ||
               runner.fitsBeside(index_, bytes);
    });
}

void BatchRunner::Photo::skip(std::string reason) {
    // Takes effect only after draw returns; if draw throws afterwards, the photo is reported as
    // failed.
    skipped_ = std::move(reason);
}

bool BatchRunner::Photo::lastToStart() const {
    const std::lock_guard lock(runner_.mutex_);
    return runner_.next_ >= runner_.options_.photos;
}

}  // namespace gr
