// The rank filter of painting 3 and of "Simplify source image".
//
// Each output pixel takes, per channel, the r-th smallest value (r = (N - 1) div 2, counting from 1)
// of its n x n window in a padded copy of the source: the source drawn four times, at (0, 0), (0, n),
// (n, 0) and (n, n), into a white picture n pixels larger on every side, so that windows near the top
// and left read repeated first rows and columns and windows near the right and bottom read white.
//
// A row of windows keeps one 256-bin histogram per channel, sliding it one column at a time and
// moving the answer from the previous one (it rarely moves far on a photo) instead of rebuilding the
// histogram for every window. Rows are independent and computed in parallel.

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/core/parallel.h"
#include "engine/styles/style_filters.h"

namespace gr {

namespace {

constexpr int kLargestWindow = 11;
constexpr int kRowsPerBand = 16;  // rows computed between two rounds of progress and cancel polls

// One channel's histogram of the current window, and the current answer: `value` with `below` window
// values smaller than it.
struct SlidingRank {
    std::array<std::uint16_t, 256> count{};
    int value = 0;
    int below = 0;

    void add(int v) {
        ++count[v];
        below += v < value;
    }
    void remove(int v) {
        --count[v];
        below -= v < value;
    }
    // Moves to the first value whose running count (values <= it) reaches rank.
    int settle(int rank) {
        while (below + count[value] < rank)
            below += count[value++];
        while (below >= rank)
            below -= count[--value];
        return value;
    }
};

// Output row `y` of the filter: window rows top..top+n-1 and, for output column x, window columns
// x + offset .. x + offset + n - 1 of the padded picture.
void rankRow(const Bitmap& padded, int top, int offset, int n, int rank, int columns, std::uint8_t* out) {
    std::array<const std::uint8_t*, kLargestWindow> rows{};
    for (int k = 0; k < n; ++k)
        rows[k] = padded.row(top + k);
    std::array<SlidingRank, 3> channel;
    for (int k = 0; k < n; ++k) {
        const std::uint8_t* p = rows[k] + 3 * static_cast<std::size_t>(offset);
        for (int i = 0; i < 3 * n; i += 3) {
            channel[0].add(p[i]);
            channel[1].add(p[i + 1]);
            channel[2].add(p[i + 2]);
        }
    }
    for (int x = 0;; ++x) {
        out[3 * x] = static_cast<std::uint8_t>(channel[0].settle(rank));
        out[3 * x + 1] = static_cast<std::uint8_t>(channel[1].settle(rank));
        out[3 * x + 2] = static_cast<std::uint8_t>(channel[2].settle(rank));
        if (x + 1 == columns) break;
        const std::size_t leaving = 3 * static_cast<std::size_t>(x + offset);
        const std::size_t entering = leaving + 3 * static_cast<std::size_t>(n);
        for (int k = 0; k < n; ++k) {
            const std::uint8_t* p = rows[k];
            channel[0].remove(p[leaving]);
            channel[1].remove(p[leaving + 1]);
            channel[2].remove(p[leaving + 2]);
            channel[0].add(p[entering]);
            channel[1].add(p[entering + 1]);
            channel[2].add(p[entering + 2]);
        }
    }
}

}  // namespace

void MedianFilter(const Bitmap& source, Bitmap& destination, int selector, const StyleEnvironment& env,
                  JobContext& job) {
    int n = 5;
    if (selector != 5) {
        const int brush = env.parameters.TrackBar2;
        n = brush >= kLargestWindow - 1 ? kLargestWindow : std::max(2, brush + 1);
    }
    const int width = source.width();
    const int height = source.height();

    Bitmap padded(width + 2 * n, height + 2 * n);
    padded.drawFrom(source, 0, 0);
    padded.drawFrom(source, 0, n);
    padded.drawFrom(source, n, 0);
    padded.drawFrom(source, n, n);

    const int rank = (n * n - 1) / 2;  // at least 1 since n >= 2
    // Destination (x, y) is the window whose top-left padded pixel is (x + offset, y + offset). The
    // text computes windows for padded rows and columns up to height + n - 1 and width + n - 1 only;
    // a destination larger than the source (callers pass the source's size) stays white beyond them.
    const int offset = n - n / 2;
    Bitmap result(destination.width(), destination.height());
    const int rowsOut = std::min(result.height(), height + n / 2);
    const int columnsOut = std::min(result.width(), width + n / 2);

    const bool simplify = selector == 5;
    const int lastStep = simplify ? padded.height() - n - 1 : height - n - 1;
    const int stage = 1;
    const int stages = simplify ? 1 : 2;
    const int paddedRows = height + n;  // padded rows t = 0 .. height + n - 1 start a window
    for (int t0 = 0; t0 < paddedRows; t0 += kRowsPerBand) {
        const int t1 = std::min(paddedRows, t0 + kRowsPerBand);
        for (int t = t0; t < t1; ++t) {
            job.reportProgress(t, lastStep, stage, stages);
            job.keepAliveUnlessPreview();
            if (job.cancelRequested()) return;  // destination untouched
        }
        const int y0 = std::max(0, t0 - offset);
        const int y1 = std::min(rowsOut, t1 - offset);
        if (y1 <= y0 || columnsOut <= 0) continue;
        parallelFor(
            y1 - y0,
            [&](int begin, int end) {
                for (int y = y0 + begin; y < y0 + end; ++y) {
                    rankRow(padded, y + offset, offset, n, rank, columnsOut, result.row(y));
                }
            },
            1);
    }
    destination = std::move(result);
}

}  // namespace gr
