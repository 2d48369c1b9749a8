#pragma once
// Row work that polls a cancel flag and reports progress between units (rows, block rows), yet is
// spread over cores.
//
// The polls run on the calling thread, in unit order, before the unit they let through is started;
// the units let through are computed band by band with parallelFor. When a poll says stop, every
// earlier unit is complete and no later one has been touched: the picture is the one a row-by-row run
// leaves when it stops at that same poll, whatever the thread count. Only the moments at which the
// polls run move (up to a band ahead of the computation), which no output can see.

#include <algorithm>
#include <cstring>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/core/parallel.h"

namespace gr {

// How many units a band holds: one at a single thread (polls and work interleave exactly as in a
// plain loop), otherwise enough units to keep every thread busy for a while, each unit costing
// about unitPixels pixels of work. A thread's share of a band stays the same whatever the thread
// count: a cancel waits for one band, and every band ends in a wait for its slowest range, so bands of
// a fixed size left sixteen threads waiting more than working.
inline int gatedBandUnits(long long unitPixels) {
    const int threads = engineThreads();
    if (threads <= 1) return 1;
    constexpr long long kThreadPixels = 1 << 18;
    const long long byWork = kThreadPixels * threads / std::max(1LL, unitPixels);
    return static_cast<int>(std::clamp<long long>(byWork, 2LL * threads, 1024));
}

// Calls gate(i) for i = 0, 1, ... on the calling thread before unit i may start; a false answer
// stops there. band(begin, end, lastBand) is called on the calling thread for each band of units let
// through, [begin, end), and splits it over the threads itself; lastBand is true for the units let
// through just before a gate said stop (they precede that poll in row order). Returns the number of
// units let through. For work that must prepare each band before its rows run in parallel.
template <class Gate, class Band>
int runGatedBandSpans(int count, int unitsPerBand, Gate&& gate, Band&& band) {
    unitsPerBand = std::max(1, unitsPerBand);
    int done = 0;
    while (done < count) {
        const int bandEnd = std::min(count, done + unitsPerBand);
        int end = done;
        bool stopped = false;
        while (end < bandEnd) {
            if (!gate(end)) {
                stopped = true;
                break;
            }
            ++end;
        }
        if (end > done) band(done, end, stopped);
        done = end;
        if (stopped) break;
    }
    return done;
}

// As runGatedBandSpans, with each band's units split over the threads: work(begin, end, lastBand)
// computes units [begin, end).
template <class Gate, class Work>
int runGatedBands(int count, int unitsPerBand, Gate&& gate, Work&& work) {
    return runGatedBandSpans(count, unitsPerBand, gate, [&](int first, int end, bool stopped) {
        parallelFor(
            end - first, [&](int begin, int stop) { work(first + begin, first + stop, stopped); }, 1);
    });
}

// Units [0, count) (rows, bands of rows) of a step that otherwise runs through a whole picture
// without looking at the cancel flag. Given a job, the flag is polled before every unit and a set
// flag stops the step between two bands, leaving later units untouched; without one this is
// parallelFor with minChunk. body(begin, end) computes units [begin, end), each costing about
// unitPixels pixels of work. Returns the number of units done.
template <class Body>
int runUnitsUntilCancel(int count, long long unitPixels, const JobContext* job, Body&& body, int minChunk) {
    if (job == nullptr) {
        parallelFor(count, body, minChunk);
        return std::max(0, count);
    }
    return runGatedBands(
        count, gatedBandUnits(unitPixels), [job](int) { return !job->cancelRequested(); },
        [&](int begin, int end, bool) { body(begin, end); });
}

// Whitening and copying whole pictures inside a long job. Fresh memory for a large photo costs a page
// fault per page when it is first written, seconds on a busy machine, so given a job the rows are
// written band by band with its cancel flag polled between bands; after a cancel the picture has its
// size but not all its rows, for a caller that discards it. Without a job they are the plain
// operations.

// As picture.fillWhite().
inline void whitenUntilCancel(Bitmap& picture, const JobContext* job) {
    if (job == nullptr) {
        picture.fillWhite();
        return;
    }
    runUnitsUntilCancel(
        picture.height(), picture.width(), job,
        [&picture](int begin, int end) {
            for (int y = begin; y < end; ++y)
                std::memset(picture.row(y), 255, picture.stride());
        },
        1);
}

// As picture.reset(width, height): a white picture of that size.
inline void resetUntilCancel(Bitmap& picture, int width, int height, const JobContext* job) {
    if (job == nullptr) {
        picture.reset(width, height);
        return;
    }
    if (picture.width() != width || picture.height() != height) {
        picture = Bitmap();  // the old memory goes back first
        picture = Bitmap(width, height, Bitmap::Uninitialized{});
    }
    whitenUntilCancel(picture, job);
}

// As to = from.
inline void copyUntilCancel(const Bitmap& from, Bitmap& to, const JobContext* job) {
    if (job == nullptr) {
        to = from;
        return;
    }
    if (to.width() != from.width() || to.height() != from.height()) {
        to = Bitmap();
        to = Bitmap(from.width(), from.height(), Bitmap::Uninitialized{});
    }
    runUnitsUntilCancel(
        from.height(), from.width(), job,
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y)
                std::memcpy(to.row(y), from.row(y), from.stride());
        },
        1);
}

}  // namespace gr
