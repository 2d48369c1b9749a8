#pragma once
// A batch of photos drawn as a stream: photos are started in their order, several in flight at once
// (read and drawn ahead, written behind), the engine's threads shared out between the drawings that
// run at the same time, the photos in flight kept within a memory budget, and each photo's outcome
// reported in the photos' order, whichever finished first. The command line's draw and the batch
// window both run their batches through it; it knows nothing about files or windows: what a photo
// is, how it is drawn and where it goes are the stages the caller hands in.
//
// The contract:
//
// - Photos 0..photos-1 are started in order. A photo is in flight from the start of its draw stage
//   to the end of its last stage; at most `inFlight` photos are in flight at once.
// - draw(photo) runs on a worker. It reads and draws the photo (the command line also writes it
//   there, a band of rows at a time). It may call photo.skip(reason) (an existing output left alone)
//   and throws for a failure; the exception is the report's `failure`, for the caller to phrase.
// - With `turns`, a drawn photo then waits until the caller calls handOn(index): the caller has shown
//   it (the batch window's main window displays every photo and its drawing) and now wants it
//   written. Without turns it goes straight on.
// - write(photo), when given, runs next on the same worker: the writing behind, while later photos
//   are being drawn. Not run for a photo that failed or was skipped.
// - report(report) is called once per photo, in the photos' order, one call at a time, on whichever
//   worker finished the photo that completed the run of reports (or run()'s own thread). A photo is
//   reported only after every photo before it.
// - Memory: with a `memoryBudget`, a stage calls photo.needMemory(bytes) once it knows what its
//   photo's drawing will take (after reading its size); the call waits until that fits beside the
//   photos in flight, except for the oldest photo in flight, which never waits, so the batch always
//   moves. A photo is started only when the largest need seen so far fits beside those in flight;
//   until a first photo has said what it needs, a second one starts only when nothing is in flight.
// - Cores: with `shareCores`, each draw stage holds a turn of an EngineThreadShare (parallel.h), so
//   drawings made at the same time split the engine's threads between them. cores() hands the share
//   to work done outside the runner that should count too (the batch window's job drawing its first
//   photo itself).
// - cancel() stops the batch: no photo starts any more, every photo in flight has its job's cancel
//   flag set and no longer waits (for memory or for its turn), and no report starts after it. With
//   `stopAtFailure` a failed photo does the same at once for the photos after it (a write already
//   running finishes, unreported); the photos before it go on and are reported as usual, so the
//   last report is the batch's first failure in the photos' order. A photo whose drawing was
//   stopped so is not written.
// - Every photo's job (photo.job()) is busy, so the filters report progress to whatever sink the
//   draw stage sets; the stage may also have it follow another job's cancel (followCancelOf).
//
// run() works on the calling thread as one of the workers and returns when the batch is over (at one
// photo in flight no other thread is made); start() runs every worker on threads of its own and
// returns at once, for a caller with an event loop, which calls handOn from there and learns of the
// end through its last report (or wait()). An exception thrown by report() stops the batch and is
// rethrown by run() or wait(). The destructor cancels a batch still running and waits for it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/job_context.h"
#include "engine/core/parallel.h"

namespace gr {

enum class BatchStatus { Drawn, Skipped, Failed };

struct BatchReport {
    int index = 0;
    BatchStatus status = BatchStatus::Drawn;
    std::exception_ptr failure;  // Failed: what a stage threw
    std::string reason;          // Skipped: what the stage said
    double seconds = 0;          // from the start of the photo's draw stage to the end of its last stage
};

class BatchRunner {
  public:
    // What a stage is handed: one photo of the batch.
    class Photo {
      public:
        int index() const { return index_; }
        JobContext& job() { return job_; }
        // Waits until `bytes` of working memory fit the budget beside the photos in flight (at once
        // for the oldest photo in flight, without a budget, or once the batch is cancelled).
        void needMemory(std::int64_t bytes);
        // The photo is left alone (its output exists): reported as skipped, not written.
        void skip(std::string reason);
        // No photo is left to start: memory kept for the next photo's pictures can go back.
        bool lastToStart() const;

      private:
        friend class BatchRunner;
        Photo(BatchRunner& runner, int index) : runner_(runner), index_(index) {}
        BatchRunner& runner_;
        int index_;
        JobContext job_;
        std::optional<std::string> skipped_;
        std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    };

    struct Options {
        int photos = 0;
        int inFlight = 1;               // photos in flight at most (1 or more)
        std::int64_t memoryBudget = 0;  // bytes the photos in flight may need together; 0: no limit
        bool turns = false;             // each drawn photo waits for handOn(index) before it is written
        bool stopAtFailure = false;     // the first failure (in the photos' order) ends the batch
        bool shareCores = true;         // drawings made at the same time share the engine's threads
    };

    struct Stages {
        std::function<void(Photo&)> draw;                // required
        std::function<void(Photo&)> write;               // optional
        std::function<void(const BatchReport&)> report;  // optional
    };

    BatchRunner(Options options, Stages stages);
    ~BatchRunner();
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // Runs the batch on this thread and as many more as the photos in flight need; returns at its end.
    void run();
    // Runs the batch on threads of its own; returns at once.
    void start();
    // Waits for the end of a batch start() began.
    void wait();

    // With turns: photo index has had its turn and may be written (called in the photos' order).
    void handOn(int index);
    void cancel();
    bool cancelled() const;

    // The share of the engine's threads between the drawings in flight; null without shareCores.
    EngineThreadShare* cores() { return cores_.get(); }

  private:
    int workerCount() const;
    void startThreads(int count);
    // Takes the next photo to start, or none when the batch is over for this worker.
    std::unique_ptr<Photo> claim();
    void work();
    void runPhoto(Photo& photo);
    void finish(Photo& photo, BatchReport report);
    void deliverReports(std::unique_lock<std::mutex>& lock);
    bool fitsBeside(int index, std::int64_t bytes) const;
    int oldestInFlight() const;
    void stopAfter(int index);  // photos after index neither start nor wait any more; locked

    const Options options_;
    const Stages stages_;
    std::unique_ptr<EngineThreadShare> cores_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int next_ = 0;                          // the next photo to start
    int stopAfter_ = -1;                    // with a stop: the last photo that may be reported
    bool cancelled_ = false;                // no photo starts or waits any more, nothing is reported
    std::map<int, Photo*> inFlight_;        // by index
    std::map<int, std::int64_t> reserved_;  // memory of the photos in flight, by index
    std::int64_t largestNeed_ = 0;          // the most any photo has said it needs
    std::vector<bool> handedOn_;            // with turns
    std::map<int, BatchReport> finished_;   // reports waiting for the photos before them
    int nextReport_ = 0;
    bool reporting_ = false;  // a worker is delivering reports
    std::exception_ptr reportFailure_;
    std::vector<std::thread> threads_;
};

}  // namespace gr
