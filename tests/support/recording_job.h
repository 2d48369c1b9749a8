#pragma once
// A busy job that records what a long operation tells it (progress calls, keep-alive calls) and can
// request a cancel from inside one of them or at a chosen poll of the cancel flag, the way a user's
// Escape lands between two rows.

#include <array>
#include <atomic>
#include <vector>

#include "engine/core/job_context.h"

namespace gr::test {

using ProgressCalls = std::vector<std::array<int, 4>>;  // step, steps, stage, stages

struct RecordingJobOptions {
    bool busy = true;
    bool previewMode = false;
    int cancelAtKeepAlive = -1;   // cancel inside keep-alive call number n (from 0)
    int cancelAtProgress = -1;    // cancel inside progress call number n (from 0)
    int cancelAtStep = -1;        // cancel inside every progress call that reports step n
    long long cancelAtPoll = -1;  // cancel just before poll number n (from 0) reads the flag
    bool cancelledBeforehand = false;
};

class RecordingJob {
  public:
    explicit RecordingJob(const RecordingJobOptions& options = {}) {
        job.setBusy(options.busy);
        job.setPreviewMode(options.previewMode);
        if (options.cancelledBeforehand) job.requestCancel();
        job.setProgressSink([this, options](int step, int steps, int stage, int stages) {
            if (static_cast<int>(progress.size()) == options.cancelAtProgress) job.requestCancel();
            if (options.cancelAtStep >= 0 && step == options.cancelAtStep) job.requestCancel();
            progress.push_back({step, steps, stage, stages});
        });
        if (options.cancelAtPoll >= 0) {
            // Polls may come from any of the engine's threads; requestCancel is atomic.
            job.setPollWatcher([this, at = options.cancelAtPoll](long long poll) {
                if (poll != at) return;
                job.requestCancel();
                // A locked exchange puts the flag out before the count is read, so a poll counted after
                // this reads it set (a fence would too, but ThreadSanitizer takes no fences).
                pollsBeforeCancel.exchange(-1);
                pollsBeforeCancel.store(job.polls());
            });
        }
        job.setKeepAliveHook([this, options] {
            if (keepAlives == options.cancelAtKeepAlive) job.requestCancel();
            ++keepAlives;
        });
    }
    RecordingJob(const RecordingJob&) = delete;
    RecordingJob& operator=(const RecordingJob&) = delete;

    JobContext job;
    ProgressCalls progress;
    int keepAlives = 0;
    // With cancelAtPoll, the number of polls counted once the cancel is set. Polls numbered from
    // cancelAtPoll + 1 up to it ran on other threads beside the cancelling poll and may have read the
    // flag before it was set; every poll numbered from it on began after the cancel.
    std::atomic<long long> pollsBeforeCancel{-1};
};

}  // namespace gr::test
