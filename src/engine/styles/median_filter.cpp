// The rank filter (RankFilter), and the window painting 3 and "Simplify source image" choose for it
// (MedianFilter).
//
// Each output pixel takes, per channel, the r-th smallest value (r = (N - 1) div 2, counting from 1)
// of its n x n window in a padded copy of the source: the source drawn four times, at (0, 0), (0, n),
// (n, 0) and (n, n), into a white picture n pixels larger on every side, so that windows near the top
// and left read repeated first rows and columns and windows near the right and bottom read white.
//
// The padded picture is never held whole: each range of rows builds the padded rows it reads in a
// small ring. A row of windows keeps one 256-bin histogram per channel, slides it one column at a
// time and moves the answer on from the previous window's (it rarely moves far on a photo) instead of
// rebuilding the histogram for every window. Rows are independent and computed in parallel.
//
// Plain transcription: reference::MedianFilter in tests/reference/styles_reference_painting.cpp.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/gated_bands.h"
#include "engine/styles/style_filters.h"

namespace gr {

namespace {

constexpr int kLargestWindow = kLargestRankWindow;
constexpr int kRowsPerBand = 64;  // rows computed between two rounds of progress and cancel polls

// One channel's histogram of the current window.
using Histogram = std::array<std::uint16_t, 256>;

// Moves `value` to the first value whose running count (values <= it) reaches rank; `below` counts
// the window's values smaller than `value`.
inline int settle(const Histogram& count, int rank, int& value, int& below) {
    int v = value, b = below;
    while (b + count[v] < rank)
        b += count[v++];
    while (b >= rank)
        b -= count[--v];
    value = v;
    below = b;
    return v;
}

// Row y of the padded picture: the source drawn at (0, 0), (0, n), (n, 0) and (n, n), each drawing
// covering the earlier ones, into a white picture of (W + 2n) x (H + 2n). So rows n .. n + H - 1 show
// source row y - n and rows 0 .. n - 1 source row y (where it exists); within a row, columns 0 .. n - 1
// show the source's first columns and columns n .. n + W - 1 the whole source row; the rest is white.
void paddedRow(const Bitmap& source, int n, int y, std::uint8_t* out) {
    const int width = source.width();
    const int height = source.height();
    std::memset(out, 255, 3 * static_cast<std::size_t>(width + 2 * n));
    int sourceRow = -1;
    if (y >= n && y < n + height) {
        sourceRow = y - n;
    } else if (y < n && y < height) {
        sourceRow = y;
    }
    if (sourceRow < 0) return;
    const std::uint8_t* row = source.row(sourceRow);
    std::memcpy(out, row, 3 * static_cast<std::size_t>(std::min(n, width)));
    std::memcpy(out + 3 * static_cast<std::size_t>(n), row, source.stride());
}

// One output row from the n padded rows its windows cover: for output column x, window columns
// x + offset .. x + offset + n - 1. The answer of each channel slides along with the window: values
// leaving or entering below it move its count of smaller values.
void rankRow(const std::array<const std::uint8_t*, kLargestWindow>& rows, int offset, int n, int rank,
             int columns, std::uint8_t* out) {
    Histogram blue{}, green{}, red{};
    for (int k = 0; k < n; ++k) {
        const std::uint8_t* p = rows[k] + 3 * static_cast<std::size_t>(offset);
        for (int i = 0; i < 3 * n; i += 3) {
            ++blue[p[i]];
            ++green[p[i + 1]];
            ++red[p[i + 2]];
        }
    }
    // Kept in locals so that the histogram stores cannot force them back to memory.
    int blueValue = 0, greenValue = 0, redValue = 0;
    int blueBelow = 0, greenBelow = 0, redBelow = 0;
    for (int x = 0;; ++x) {
        out[3 * x] = static_cast<std::uint8_t>(settle(blue, rank, blueValue, blueBelow));
        out[3 * x + 1] = static_cast<std::uint8_t>(settle(green, rank, greenValue, greenBelow));
        out[3 * x + 2] = static_cast<std::uint8_t>(settle(red, rank, redValue, redBelow));
        if (x + 1 == columns) break;
        const std::size_t leaving = 3 * static_cast<std::size_t>(x + offset);
        const std::size_t entering = leaving + 3 * static_cast<std::size_t>(n);
        for (int k = 0; k < n; ++k) {
            const std::uint8_t* p = rows[k];
            const int b0 = p[leaving], g0 = p[leaving + 1], r0 = p[leaving + 2];
            const int b1 = p[entering], g1 = p[entering + 1], r1 = p[entering + 2];
            --blue[b0];
            ++blue[b1];
            --green[g0];
            ++green[g1];
            --red[r0];
            ++red[r1];
            blueBelow += (b1 < blueValue) - (b0 < blueValue);
            greenBelow += (g1 < greenValue) - (g0 < greenValue);
            redBelow += (r1 < redValue) - (r0 < redValue);
        }
    }
}

// The n x n rank filter, reporting progress up to lastStep as stage 1 of stages.
void rankFilter(const Bitmap& source, Bitmap& destination, int n, int lastStep, int stages, JobContext& job) {
    const int width = source.width();
    const int height = source.height();

    const int rank = (n * n - 1) / 2;  // at least 1 since n >= 2
    // Destination (x, y) is the window whose top-left padded pixel is (x + offset, y + offset). Windows
    // start only at padded rows and columns up to height + n - 1 and width + n - 1, so a destination
    // larger than the source (callers pass the source's size) stays white beyond them.
    const int offset = n - n / 2;
    // A fresh white picture, band by band outside preview mode: on a large photo its page faults take
    // too long to wait for.
    Bitmap result;
    resetUntilCancel(result, destination.width(), destination.height(), job.unlessPreview());
    if (job.cancelRequested()) return;  // destination untouched
    const int rowsOut = std::min(result.height(), height + n / 2);
    const int columnsOut = std::min(result.width(), width + n / 2);

    const int stage = 1;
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
        // Each range keeps the n padded rows its windows cover in a ring, adding one per output row.
        parallelFor(
            y1 - y0,
            [&](int begin, int end) {
                const std::size_t rowBytes = 3 * static_cast<std::size_t>(width + 2 * n);
                std::vector<std::uint8_t> ring(rowBytes * static_cast<std::size_t>(n));
                auto slot = [&](int paddedY) {
                    return ring.data() + rowBytes * static_cast<std::size_t>(paddedY % n);
                };
                const int firstTop = y0 + begin + offset;
                for (int paddedY = firstTop; paddedY < firstTop + n - 1; ++paddedY) {
                    paddedRow(source, n, paddedY, slot(paddedY));
                }
                std::array<const std::uint8_t*, kLargestWindow> rows{};
                for (int y = y0 + begin; y < y0 + end; ++y) {
                    const int top = y + offset;
                    paddedRow(source, n, top + n - 1, slot(top + n - 1));
                    for (int k = 0; k < n; ++k)
                        rows[k] = slot(top + k);
                    rankRow(rows, offset, n, rank, columnsOut, result.row(y));
                }
            },
            4);
    }
    destination = std::move(result);
}

}  // namespace

void RankFilter(const Bitmap& source, Bitmap& destination, int window, JobContext& job) {
    const int n = std::clamp(window, kSmallestRankWindow, kLargestRankWindow);
    rankFilter(source, destination, n, source.height() + n - 1, 1, job);  // padded height - n - 1
}

void MedianFilter(const Bitmap& source, Bitmap& destination, int selector, const StyleEnvironment& env,
                  JobContext& job) {
    if (selector == 5) {
        RankFilter(source, destination, 5, job);
        return;
    }
    const int brush = env.parameters.TrackBar2;
    const int n = brush >= kLargestWindow - 1 ? kLargestWindow : std::max(2, brush + 1);
    rankFilter(source, destination, n, source.height() - n - 1, 2, job);  // H - n - 1, stage 1 of 2
}

}  // namespace gr
