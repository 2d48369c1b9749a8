#pragma once
// What every long operation is given: where to report progress, a cancel flag to poll, a hook that
// lets a user interface stay alive between rows, and whether it runs in preview mode: a quick run on a
// small picture (the live preview), which skips the keep-alive hook and, in several filters, progress
// and the cancel poll.
//
// The engine never knows who runs it. The GUI runs jobs on a worker thread, so its keep-alive hook is
// usually empty and its progress sink posts to the GUI thread; the command-line tool prints progress.

#include <atomic>
#include <functional>

namespace gr {

class JobContext {
  public:
    using ProgressSink = std::function<void(int step, int steps, int stage, int stages)>;
    using KeepAliveHook = std::function<void()>;

    JobContext() = default;
    JobContext(const JobContext&) = delete;
    JobContext& operator=(const JobContext&) = delete;

    using PollWatcher = std::function<void(long long poll)>;

    // CancelRequested: the poll. Atomic so a GUI thread may set it while a worker polls it.
    bool cancelRequested() const {
        const long long poll = polls_.fetch_add(1, std::memory_order_relaxed);
        if (pollWatcher_) pollWatcher_(poll);
        return cancel_.load(std::memory_order_relaxed) ||
               (leader_ != nullptr && leader_->cancel_.load(std::memory_order_relaxed));
    }
    // A job run on behalf of another (a batch's drawing made ahead of its turn) stops when that one is
    // cancelled too. Set before the job runs; the leader must outlive it. Its polls are not counted.
    void followCancelOf(const JobContext* leader) { leader_ = leader; }
    void requestCancel() { cancel_.store(true, std::memory_order_relaxed); }
    void clearCancel() { cancel_.store(false, std::memory_order_relaxed); }

    // The busy flag: a drawing job or a long command runs. Progress is shown only while it is set,
    // so filters run by the live preview or by quick commands show nothing.
    bool busy() const { return busy_.load(std::memory_order_relaxed); }
    void setBusy(bool busy) { busy_.store(busy, std::memory_order_relaxed); }

    // Preview mode: the filters skip the keep-alive hook, and those that say so skip progress and the
    // cancel poll too. The GUI's live preview runs in it; drawing jobs and commands do not.
    bool previewMode() const { return previewMode_.load(std::memory_order_relaxed); }
    void setPreviewMode(bool on) { previewMode_.store(on, std::memory_order_relaxed); }

    // How often the flag has been polled, and a watcher that sees every poll (numbered from 0) just
    // before the flag is read, on whichever thread polls; set it before the job runs. Tests and
    // benchmarks use them to see how often a long operation looks at the flag and to cancel at a
    // chosen poll.
    long long polls() const { return polls_.load(std::memory_order_relaxed); }
    void setPollWatcher(PollWatcher watcher) { pollWatcher_ = std::move(watcher); }

    void setProgressSink(ProgressSink sink) { progress_ = std::move(sink); }
    void setKeepAliveHook(KeepAliveHook hook) { keepAlive_ = std::move(hook); }

    // ReportProgress: does nothing unless busy.
    void reportProgress(int step, int steps, int stage, int stages) const {
        if (busy() && progress_) progress_(step, steps, stage, stages);
    }
    // Lets the user interface process pending messages; filters call it between rows or passes, and
    // only outside preview mode (keepAliveUnlessPreview).
    void keepAlive() const {
        if (keepAlive_) keepAlive_();
    }
    void keepAliveUnlessPreview() const {
        if (!previewMode()) keepAlive();
    }

    // The job for a step that polls the cancel flag when given one: this job, or none in preview
    // mode, whose quick runs on a small picture skip such polls.
    const JobContext* unlessPreview() const { return previewMode() ? nullptr : this; }

    // The filters' usual poll between rows: keep the interface alive unless in preview mode, then
    // tell whether to stop.
    bool keepAliveAndCheckCancel() const {
        keepAliveUnlessPreview();
        return cancelRequested();
    }

  private:
    std::atomic<bool> cancel_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> previewMode_{false};
    mutable std::atomic<long long> polls_{0};
    const JobContext* leader_ = nullptr;
    PollWatcher pollWatcher_;
    ProgressSink progress_;
    KeepAliveHook keepAlive_;
};

}  // namespace gr
