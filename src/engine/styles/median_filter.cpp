// The rank filter (RankFilter), and the window painting 3 and "Simplify source image" choose for it
// (MedianFilter).
//
// Each output pixel takes, per channel, the r-th smallest value (r = (N - 1) div 2, counting from 1)
// of its n x n window in a padded copy of the source: the source drawn four times, at (0, 0), (0, n),
// (n, 0) and (n, n), into a white picture n pixels larger on every side, so that windows near the top
// and left read repeated first rows and columns and windows near the right and bottom read white.
//
// The padded picture is never held whole: each range of rows builds the padded rows it reads in a
// small ring. The rank is picked by comparator networks (rank_network.h) in vector lanes: a row's
// columns of n values are sorted once for every byte of the padded rows, and each output byte's
// window is then n of those sorted columns, 3 bytes apart. So a vector of 64 output bytes (all three
// channels alike) loads its n * n wires straight from the sorted rows, without shuffles, and runs one
// network of minimums and maximums: for every window the slider allows this is faster than sliding
// 256-bin histograms along the row (at 6 x 6, painting 3's preset, ten times). Rows are independent
// and computed in parallel.
//
// Plain transcription: reference::MedianFilter in tests/reference/styles_reference_painting.cpp.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/gated_bands.h"
#include "engine/core/vector_builds.h"
#include "engine/styles/rank_network.h"
#include "engine/styles/style_filters.h"

namespace gr {

namespace {

constexpr int kLargestWindow = kLargestRankWindow;
constexpr int kRowsPerBand = 64;  // rows computed between two rounds of progress and cancel polls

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

constexpr std::size_t kLanes = 64;
constexpr std::size_t kRowSlack = 2 * kLanes;  // the vector loops read this far past a padded row

constexpr std::size_t roundUpToLanes(std::size_t bytes) {
    return (bytes + kLanes - 1) / kLanes * kLanes;
}

// The bytes of sorted columns a row of `columns` windows reads, from its first window's first column.
constexpr std::size_t sortedColumnBytes(int n, int columns) {
    return roundUpToLanes(roundUpToLanes(3 * static_cast<std::size_t>(columns)) +
                          3 * static_cast<std::size_t>(n - 1));
}

// Built for wider vector lanes too (GR_VECTOR_BUILDS); min and max of bytes only, so all give the same
// bytes.
// Written once, as templates, and built into each of those functions: inlined there, never called.
#define GR_RANK_INLINE [[gnu::always_inline]] inline

using Lanes = std::uint8_t __attribute__((vector_size(kLanes)));

// Vectors go by reference: passing 64-byte vectors by value would depend on the build's ABI.
GR_RANK_INLINE void loadLanes(Lanes& to, const std::uint8_t* from) {
    std::memcpy(&to, from, sizeof to);
}

template <rank_network::Exchange E>
GR_RANK_INLINE void exchange(Lanes* wires) {
    const Lanes a = wires[E.low], b = wires[E.high];
    if constexpr (E.keepLow) wires[E.low] = a < b ? a : b;
    if constexpr (E.keepHigh) wires[E.high] = a < b ? b : a;
}

template <const auto& Exchanges, std::size_t... I>
GR_RANK_INLINE void runExchanges(Lanes* wires, std::index_sequence<I...>) {
    (exchange<Exchanges[I]>(wires), ...);
}

// Sorts the columns of bytes from .. from + bytes - 1 of the n rows: sorted[k][i] is the k-th
// smallest of rows[0..n-1][from + i] (for the ranks the selection reads).
template <int N>
GR_RANK_INLINE void sortColumns(const std::array<const std::uint8_t*, kLargestWindow>& rows, std::size_t from,
                                std::size_t bytes, std::uint8_t* const* sorted) {
    using Net = rank_network::Networks<N>;
    for (std::size_t i = 0; i < bytes; i += kLanes) {
        Lanes w[N];
        for (int k = 0; k < N; ++k)
            loadLanes(w[k], rows[k] + from + i);
        runExchanges<Net::kColumnSort>(w, std::make_index_sequence<Net::kColumnSortSize>{});
        for (int k = 0; k < N; ++k)
            if (Net::kColumnRanks[k]) std::memcpy(sorted[k] + i, &w[k], kLanes);
    }
}

template <int N, std::size_t... W>
GR_RANK_INLINE void loadWindow(Lanes* wires, std::uint8_t* const* sorted, std::size_t at,
                               std::index_sequence<W...>) {
    using Net = rank_network::Networks<N>;
    ((Net::kInputs[W] ? loadLanes(wires[W], sorted[W % N] + at + 3 * (W / N)) : (void)0), ...);
}

// One output row of `columns` windows by the network of window size N.
template <int N>
GR_RANK_INLINE void selectRow(const std::array<const std::uint8_t*, kLargestWindow>& rows, int offset,
                              int columns, std::uint8_t* out, std::uint8_t* const* sorted) {
    using Net = rank_network::Networks<N>;
    sortColumns<N>(rows, 3 * static_cast<std::size_t>(offset), sortedColumnBytes(N, columns), sorted);
    const std::size_t bytes = 3 * static_cast<std::size_t>(columns);
    for (std::size_t p = 0; p < bytes; p += kLanes) {
        Lanes w[N * N];
        loadWindow<N>(w, sorted, p, std::make_index_sequence<N * N>{});
        runExchanges<Net::kSelection>(w, std::make_index_sequence<Net::kSelectionSize>{});
        std::memcpy(out + p, &w[Net::kOutput], std::min(kLanes, bytes - p));
    }
}

// One output row of `columns` windows from the n padded rows they cover: for output column x, window
// columns x + offset .. x + offset + n - 1. `sorted` holds n rows of sortedColumnBytes(n, columns).
GR_VECTOR_BUILDS
void rankRow(const std::array<const std::uint8_t*, kLargestWindow>& rows, int offset, int n, int columns,
             std::uint8_t* out, std::uint8_t* const* sorted) {
    switch (n) {
        case 2:
            return selectRow<2>(rows, offset, columns, out, sorted);
        case 3:
            return selectRow<3>(rows, offset, columns, out, sorted);
        case 4:
            return selectRow<4>(rows, offset, columns, out, sorted);
        case 5:
            return selectRow<5>(rows, offset, columns, out, sorted);
        case 6:
            return selectRow<6>(rows, offset, columns, out, sorted);
        case 7:
            return selectRow<7>(rows, offset, columns, out, sorted);
        case 8:
            return selectRow<8>(rows, offset, columns, out, sorted);
        case 9:
            return selectRow<9>(rows, offset, columns, out, sorted);
        case 10:
            return selectRow<10>(rows, offset, columns, out, sorted);
        case 11:
            return selectRow<11>(rows, offset, columns, out, sorted);
        default:
            break;
    }
}
static_assert(kSmallestRankWindow == 2 && kLargestRankWindow == 11, "rankRow builds every window");

// The n x n rank filter, reporting progress up to lastStep as stage 1 of stages. Into a fresh picture
// that replaces destination at the end, or, `over` it, straight into destination's rows.
void rankFilter(const Bitmap& source, Bitmap& destination, int n, int lastStep, int stages, bool over,
                JobContext& job) {
    const int width = source.width();
    const int height = source.height();

    // Destination (x, y) is the window whose top-left padded pixel is (x + offset, y + offset). Windows
    // start only at padded rows and columns up to height + n - 1 and width + n - 1, so a destination
    // larger than the source (callers pass the source's size) stays white beyond them.
    const int offset = n - n / 2;
    // A fresh white picture, band by band outside preview mode: on a large photo its page faults take
    // too long to wait for.
    Bitmap fresh;
    if (!over) {
        resetUntilCancel(fresh, destination.width(), destination.height(), job.unlessPreview());
        if (job.cancelRequested()) return;  // destination untouched
    }
    Bitmap& result = over ? destination : fresh;
    const int rowsOut = std::min(result.height(), height + n / 2);
    const int columnsOut = std::min(result.width(), width + n / 2);
    // Written over, the destination is whitened where no window reaches: the rows below here, and the
    // columns right of columnsOut as each row is written.
    const std::size_t rightOfWindows =
        result.stride() - 3 * static_cast<std::size_t>(std::max(0, columnsOut));
    if (over) {
        for (int y = std::max(0, rowsOut); y < result.height(); ++y)
            std::memset(result.row(y), 255, result.stride());
    }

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
                const std::size_t rowBytes = 3 * static_cast<std::size_t>(width + 2 * n) + kRowSlack;
                std::vector<std::uint8_t> ring(rowBytes * static_cast<std::size_t>(n));
                const std::size_t sortedBytes = sortedColumnBytes(n, columnsOut);
                std::vector<std::uint8_t> sortedColumns(sortedBytes * static_cast<std::size_t>(n));
                std::array<std::uint8_t*, kLargestWindow> sorted{};
                for (int k = 0; k < n; ++k)
                    sorted[k] = sortedColumns.data() + sortedBytes * static_cast<std::size_t>(k);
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
                    rankRow(rows, offset, n, columnsOut, result.row(y), sorted.data());
                    if (over && rightOfWindows > 0)
                        std::memset(result.row(y) + result.stride() - rightOfWindows, 255, rightOfWindows);
                }
            },
            4);
    }
    if (!over) destination = std::move(fresh);
}

}  // namespace

void RankFilter(const Bitmap& source, Bitmap& destination, int window, JobContext& job) {
    const int n = std::clamp(window, kSmallestRankWindow, kLargestRankWindow);
    rankFilter(source, destination, n, source.height() + n - 1, 1, false, job);  // padded height - n - 1
}

namespace {

void medianFilter(const Bitmap& source, Bitmap& destination, int selector, const StyleEnvironment& env,
                  bool over, JobContext& job) {
    if (selector == 5) {
        rankFilter(source, destination, 5, source.height() + 5 - 1, 1, over,
                   job);  // as RankFilter(.., 5, ..)
        return;
    }
    const int brush = env.parameters.TrackBar2;
    const int n = brush >= kLargestWindow - 1 ? kLargestWindow : std::max(2, brush + 1);
    rankFilter(source, destination, n, source.height() - n - 1, 2, over, job);  // H - n - 1, stage 1 of 2
}

}  // namespace

void MedianFilter(const Bitmap& source, Bitmap& destination, int selector, const StyleEnvironment& env,
                  JobContext& job) {
    medianFilter(source, destination, selector, env, false, job);
}

void MedianFilterOver(const Bitmap& source, Bitmap& destination, int selector, const StyleEnvironment& env,
                      JobContext& job) {
    medianFilter(source, destination, selector, env, true, job);
}

}  // namespace gr
