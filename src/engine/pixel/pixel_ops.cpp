// Plain transcriptions: tests/reference/ops_reference.cpp (Lighten, AdjustSaturation, PivotContrast,
// BlockContrast).

#include "engine/pixel/pixel_ops.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/gated_bands.h"
#include "engine/core/parallel.h"
#include "engine/core/vector_builds.h"

namespace gr {

namespace {

using ByteTable = std::array<std::uint8_t, 256>;

// Rows per parallel range: at least 64 KB of pixels, so small pictures stay on one thread.
int rowsPerRange(const Bitmap& picture) {
    const std::size_t stride = std::max<std::size_t>(1, picture.stride());
    return static_cast<int>(std::max<std::size_t>(1, (std::size_t{1} << 16) / stride));
}

// Every channel byte of the picture through the table. The operations that use it compute a
// result from the channel's own value only, so the working copy of a per-pixel pass is not needed.
void mapBytes(Bitmap& picture, const ByteTable& table, const JobContext* job) {
    if (picture.empty()) return;
    const std::size_t stride = picture.stride();
    runUnitsUntilCancel(
        picture.height(), picture.width(), job,
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                std::uint8_t* row = picture.row(y);
                for (std::size_t i = 0; i < stride; ++i)
                    row[i] = table[row[i]];
            }
        },
        rowsPerRange(picture));
}

// A percentage above this moves every channel that is not already at the target by at least 256
// (|d| >= 1 and |d * amount| div 100 >= 256), so it saturates exactly as the larger amount would.
// Clamping the amount to it keeps the products inside 32 bits without changing any result.
constexpr int kSaturatingAmount = 25600;

int saturatingAmount(long long amount) {
    return static_cast<int>(std::clamp<long long>(amount, -kSaturatingAmount, kSaturatingAmount));
}

// c + ((c - pivot) * amount) div 100, clamped to 0..255, over n channel bytes, in sixteen-bit lanes.
// Exact while |c - pivot| * |amount| stays below 32768: pivots in 0..255 and |amount| <= kNarrowAmount.
constexpr int kNarrowAmount = 128;

void spreadNarrow(std::uint8_t* __restrict p, std::size_t n, std::int16_t pivot, std::int16_t amount) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<std::int16_t>(p[i]);
        const auto product = static_cast<std::int16_t>((c - pivot) * amount);
        const auto v = static_cast<std::int16_t>(c + product / 100);            // truncating toward zero
        p[i] = static_cast<std::uint8_t>(std::clamp<std::int16_t>(v, 0, 255));  // clamp to 0..255
    }
}

// The same with a pivot per channel byte.
[[gnu::always_inline]] inline void spreadNarrow(std::uint8_t* __restrict p,
                                                const std::int16_t* __restrict pivots, std::size_t n,
                                                std::int16_t amount) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<std::int16_t>(p[i]);
        const auto product = static_cast<std::int16_t>((c - pivots[i]) * amount);
        const auto v = static_cast<std::int16_t>(c + product / 100);            // truncating toward zero
        p[i] = static_cast<std::uint8_t>(std::clamp<std::int16_t>(v, 0, 255));  // clamp to 0..255
    }
}

// Larger amounts (already limited by saturatingAmount) in 32 bits.
[[gnu::always_inline]] inline void spreadWide(std::uint8_t* p, const std::int16_t* pivots, std::size_t n,
                                              int amount) {
    for (std::size_t i = 0; i < n; ++i) {
        const int c = p[i];
        p[i] = clampByte(c + ((c - pivots[i]) * amount) / 100);  // clamp to 0..255
    }
}

[[gnu::always_inline]] inline void spread(std::uint8_t* p, const std::int16_t* pivots, std::size_t n,
                                          int amount) {
    if (amount >= -kNarrowAmount && amount <= kNarrowAmount) {
        spreadNarrow(p, pivots, n, static_cast<std::int16_t>(amount));
    } else {
        spreadWide(p, pivots, n, amount);
    }
}

// c + ((c - pivot) * amount) div 100 over the whole picture: sixteen-bit lanes where they are exact,
// otherwise a table of the 256 results formed in 64 bits.
// With a job the rows stop between bands once its cancel flag is set.
void spreadPicture(Bitmap& picture, long long pivot, long long amount, const JobContext* job = nullptr) {
    if (picture.empty()) return;
    const std::size_t stride = picture.stride();
    if (pivot >= 0 && pivot <= 255 && amount >= -kNarrowAmount && amount <= kNarrowAmount) {
        const auto p16 = static_cast<std::int16_t>(pivot);
        const auto a16 = static_cast<std::int16_t>(amount);
        runUnitsUntilCancel(
            picture.height(), picture.width(), job,
            [&](int begin, int end) {
                for (int y = begin; y < end; ++y)
                    spreadNarrow(picture.row(y), stride, p16, a16);
            },
            rowsPerRange(picture));
        return;
    }
    ByteTable table{};
    for (int c = 0; c < 256; ++c) {
        const long long moved = (c - pivot) * amount / 100;  // truncating toward zero
        table[static_cast<std::size_t>(c)] = clampByte(static_cast<int>(std::clamp(c + moved, -1LL, 256LL)));
    }
    mapBytes(picture, table, job);
}

// Work space of one thread for BlockContrast: column sums over a block row and a pivot per byte.
struct BlockScratch {
    std::vector<std::uint16_t> columnSums;
    std::vector<std::int16_t> pivots;
    explicit BlockScratch(const Bitmap& picture) : columnSums(picture.stride()), pivots(picture.stride()) {}
};

// One block row of one grid: blocks of 10 x 10 at (offset + 10 j, top), j = 0 .. blocks - 1, the
// running pivot starting at 127, each block through PivotContrast with amount. Blocks of a row do
// not overlap, so every block mean is taken first and the pivots applied afterwards.
//
// A block reaches beyond the picture only when the picture is narrower or lower than a block; then
// its mean is that of the pixels inside the picture (a whole block: S div 300), and only they change.
//
// With pollBlocks the cancel flag is tested after every block: a flag already set when the row
// starts lets its first block through only; a flag set while the row runs ends the operation after
// the row, as if it had come during the last block. Returns false when the operation must stop.
bool contrastBlockRow(Bitmap& picture, BlockScratch& scratch, int top, int offset, int blocks, int amount,
                      const JobContext& job, bool pollBlocks) {
    const int y0 = std::max(0, top);
    const int y1 = std::min(picture.height(), top + 10);
    if (blocks <= 0 || y1 <= y0) return true;
    // A flag seen here is not polled for again at the end: one poll of this thread on the way out.
    const bool cancelled = pollBlocks && job.cancelRequested();
    if (cancelled) blocks = 1;
    const int x0 = offset;
    const int x1 = std::min(picture.width(), offset + 10 * blocks);
    const std::size_t from = 3 * static_cast<std::size_t>(x0);
    const std::size_t to = 3 * static_cast<std::size_t>(x1);

    std::uint16_t* sums = scratch.columnSums.data();
    std::fill(sums + from, sums + to, std::uint16_t{0});
    for (int y = y0; y < y1; ++y) {  // at most 10 rows: 2550 fits 16 bits
        const std::uint8_t* row = picture.row(y);
        for (std::size_t i = from; i < to; ++i)
            sums[i] = static_cast<std::uint16_t>(sums[i] + row[i]);
    }
    int pivot = 127;
    for (int j = 0; j < blocks; ++j) {
        const int bx0 = x0 + 10 * j;
        const int bx1 = std::min(picture.width(), bx0 + 10);
        int sum = 0;  // R + G + B over the block
        for (std::size_t i = 3 * static_cast<std::size_t>(bx0); i < 3 * static_cast<std::size_t>(bx1); ++i) {
            sum += sums[i];
        }
        const int mean = sum / (3 * (bx1 - bx0) * (y1 - y0));
        pivot = pivot + (mean - pivot) / 2;  // half way, truncating toward zero; stays in 0..255
        std::fill(scratch.pivots.data() + 3 * bx0, scratch.pivots.data() + 3 * bx1,
                  static_cast<std::int16_t>(pivot));
    }
    for (int y = y0; y < y1; ++y)
        spread(picture.row(y) + from, scratch.pivots.data() + from, to - from, amount);
    return !cancelled && !(pollBlocks && job.cancelRequested());
}

}  // namespace

// c + ((255 - c) * amount) div 100 is c + ((c - 255) * -amount) div 100: the spread around 255.
void Lighten(Bitmap& picture, int amount) {
    spreadPicture(picture, 255, -static_cast<long long>(amount));
}

void Lighten(Bitmap& picture, int amount, const JobContext* job) {
    spreadPicture(picture, 255, -static_cast<long long>(amount), job);
}

void LightenRows(Bitmap& picture, int amount, int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, picture.height());
    if (end <= first) return;
    const std::size_t stride = picture.stride();
    const long long pivot = 255, spreadBy = -static_cast<long long>(amount);
    if (spreadBy >= -kNarrowAmount && spreadBy <= kNarrowAmount) {
        parallelFor(
            end - first,
            [&](int begin, int stop) {
                for (int y = first + begin; y < first + stop; ++y)
                    spreadNarrow(picture.row(y), stride, static_cast<std::int16_t>(pivot),
                                 static_cast<std::int16_t>(spreadBy));
            },
            rowsPerRange(picture));
        return;
    }
    ByteTable table{};
    for (int c = 0; c < 256; ++c) {
        const long long moved = (c - pivot) * spreadBy / 100;  // truncating toward zero
        table[static_cast<std::size_t>(c)] = clampByte(static_cast<int>(std::clamp(c + moved, -1LL, 256LL)));
    }
    parallelFor(
        end - first,
        [&](int begin, int stop) {
            for (int y = first + begin; y < first + stop; ++y) {
                std::uint8_t* row = picture.row(y);
                for (std::size_t i = 0; i < stride; ++i)
                    row[i] = table[row[i]];
            }
        },
        rowsPerRange(picture));
}

void PivotContrast(Bitmap& picture, int pivot, int amount) {
    spreadPicture(picture, pivot, amount);
}

namespace {

// One row of AdjustSaturation, in wider vector builds too (painting 1 runs it four times a drawing).
GR_VECTOR_BUILDS
void saturateRow(std::uint8_t* p, std::int16_t* greys, int width, int amount) {
    for (int x = 0; x < width; ++x) {
        const int b = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
        // A third of the weighted brightness (0..85), so greys get lighter too.
        const auto grey = static_cast<std::int16_t>((30 * r + 59 * g + 11 * b) / 300);
        greys[3 * static_cast<std::size_t>(x)] = greys[3 * static_cast<std::size_t>(x) + 1] =
            greys[3 * static_cast<std::size_t>(x) + 2] = grey;
    }
    spread(p, greys, 3 * static_cast<std::size_t>(width), amount);
}

}  // namespace

void AdjustSaturation(Bitmap& picture, int amount, const JobContext& job) {
    const int width = picture.width();
    const int height = picture.height();
    if (height <= 0) return;
    const int a = saturatingAmount(amount);

    // Each channel spreads around the pixel's grey level: the grey level goes into the pivot of its
    // three bytes, and the row is spread in one pass.
    auto rows = [&](int begin, int end) {
        thread_local std::vector<std::int16_t> greys;
        greys.resize(picture.stride());
        for (int y = begin; y < end; ++y)
            saturateRow(picture.row(y), greys.data(), width, a);
    };
    // The poll after row y - 1 (keep the interface alive unless the preview runs, then the cancel
    // test) decides whether row y is started.
    const int done = runGatedBands(
        height, gatedBandUnits(width), [&](int y) { return y == 0 || !job.keepAliveAndCheckCancel(); },
        [&](int begin, int end, bool) { rows(begin, end); });
    if (done == height) job.keepAliveUnlessPreview();  // the poll after the last row
}

void AdjustSaturationRows(Bitmap& picture, int amount, int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, picture.height());
    if (end <= first) return;
    const int width = picture.width();
    const int a = saturatingAmount(amount);
    parallelFor(
        end - first,
        [&](int begin, int stop) {
            thread_local std::vector<std::int16_t> greys;
            greys.resize(picture.stride());
            for (int y = first + begin; y < first + stop; ++y)
                saturateRow(picture.row(y), greys.data(), width, a);
        },
        rowsPerRange(picture));
}

void BlockContrast(Bitmap& picture, unsigned amount, const JobContext& job) {
    const int width = picture.width();
    const int height = picture.height();
    const int half = saturatingAmount(amount >> 1);  // the halving is an unsigned shift: 25 gives 12
    const bool showProgress = amount == 20;
    const bool preview = job.previewMode();

    // Block counts: (size - 10) div 10 + 1 in the first grid, (size - 15) div 10 + 1 in the second,
    // the division truncating toward zero (so a picture of 1..9 pixels still has one block of the
    // first grid); a last index below zero means no blocks.
    const int rows1 = (height - 10) / 10 + 1;
    const int cols1 = std::max(0, (width - 10) / 10 + 1);
    const int rows2 = (height - 15) / 10 + 1;
    const int cols2 = std::max(0, (width - 15) / 10 + 1);
    const long long blockRowPixels = 10LL * std::max(1, width);

    // The end of a block row: unless the preview runs, progress (for the increase-contrast command
    // only), the interface kept alive and the cancel test. True means go on.
    auto afterBlockRow = [&](int i, int lastIndex, int stage) {
        if (preview) return true;
        if (showProgress) job.reportProgress(i, lastIndex, stage, 2);
        job.keepAlive();
        return !job.cancelRequested();
    };

    // First grid: blocks at (10 j, 10 i); block rows never overlap, so they run in parallel.
    if (rows1 > 0) {
        const int done = runGatedBands(
            rows1, gatedBandUnits(blockRowPixels),
            [&](int i) { return i == 0 || afterBlockRow(i - 1, rows1 - 1, 1); },
            [&](int begin, int end, bool) {
                BlockScratch scratch(picture);
                for (int i = begin; i < end; ++i)
                    contrastBlockRow(picture, scratch, 10 * i, 0, cols1, half, job, false);
            });
        if (done < rows1 || !afterBlockRow(rows1 - 1, rows1 - 1, 1)) return;
    }

    // Second grid, shifted by 5 both ways, on the result of the first. The cancel flag is also
    // tested after every block, preview or not. A block row that starts after another one has
    // already begun tests it first too: by then the block row above has passed its last test.
    if (rows2 <= 0) return;
    std::atomic<bool> stoppedInRow{false};
    const int done = runGatedBands(
        rows2, gatedBandUnits(blockRowPixels),
        [&](int i) {
            if (stoppedInRow.load(std::memory_order_relaxed)) return false;
            return i == 0 || afterBlockRow(i - 1, rows2 - 1, 2);
        },
        [&](int begin, int end, bool beforeStop) {
            BlockScratch scratch(picture);
            for (int i = begin; i < end; ++i) {
                // Block rows let through just before a poll said stop ran, in row order, before
                // the cancel was seen: they finish as they would have.
                const bool poll = !beforeStop;
                if (poll && i > 0 && job.cancelRequested()) {
                    stoppedInRow.store(true, std::memory_order_relaxed);
                    return;
                }
                if (!contrastBlockRow(picture, scratch, 10 * i + 5, 5, cols2, half, job, poll)) {
                    stoppedInRow.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        });
    if (done == rows2 && !stoppedInRow.load(std::memory_order_relaxed))
        afterBlockRow(rows2 - 1, rows2 - 1, 2);
}

}  // namespace gr
