#include "engine/pixel/pixel_ops.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "engine/core/gated_bands.h"
#include "engine/core/parallel.h"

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
void mapBytes(Bitmap& picture, const ByteTable& table) {
    if (picture.empty()) return;
    const std::size_t stride = picture.stride();
    parallelFor(
        picture.height(),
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

// PivotContrast on the pixels of one block that lie inside the picture. pivot is 0..255 (it only
// ever moves half way towards a block mean), amount already clamped by saturatingAmount.
void contrastBlock(Bitmap& picture, int x0, int y0, int x1, int y1, int pivot, int amount) {
    const std::size_t from = static_cast<std::size_t>(x0) * 3;
    const std::size_t to = static_cast<std::size_t>(x1) * 3;
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = picture.row(y);
        for (std::size_t i = from; i < to; ++i) {
            const int c = row[i];
            row[i] = clampByte(c + ((c - pivot) * amount) / 100);  // clamp to 0..255
        }
    }
}

// The mean channel value of a block: the sum of R + G + B over its pixels, div 3 x pixels. A block
// reaches beyond the picture only when the picture is narrower or lower than the block; then only
// the pixels inside the picture count (the mean of what is there). A whole block gives S div 300.
int blockMean(const Bitmap& picture, int x0, int y0, int x1, int y1) {
    const std::size_t from = static_cast<std::size_t>(x0) * 3;
    const std::size_t to = static_cast<std::size_t>(x1) * 3;
    int sum = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = picture.row(y);
        for (std::size_t i = from; i < to; ++i)
            sum += row[i];
    }
    return sum / (3 * (x1 - x0) * (y1 - y0));
}

// One block row of one grid: blocks of 10 x 10 starting at (offset + 10 j, top), the running pivot
// reset to 127. With pollBlocks, the cancel flag is tested after every block and a set flag ends
// the row (and the operation). Returns false when it stopped that way.
bool contrastBlockRow(Bitmap& picture, int top, int offset, int blocks, int amount, const JobContext& job,
                      bool pollBlocks) {
    const int y0 = std::max(0, top);
    const int y1 = std::min(picture.height(), top + 10);
    int pivot = 127;
    for (int j = 0; j < blocks; ++j) {
        const int x0 = offset + 10 * j;
        const int x1 = std::min(picture.width(), x0 + 10);
        if (y1 > y0 && x1 > x0) {
            const int mean = blockMean(picture, x0, y0, x1, y1);
            pivot = pivot + (mean - pivot) / 2;  // half way, truncating toward zero
            contrastBlock(picture, x0, y0, x1, y1, pivot, amount);
        }
        if (pollBlocks && job.cancelRequested()) return false;
    }
    return true;
}

}  // namespace

void Lighten(Bitmap& picture, int amount) {
    ByteTable table{};
    for (int c = 0; c < 256; ++c) {
        const long long moved = (255LL - c) * amount / 100;  // truncating toward zero
        table[static_cast<std::size_t>(c)] = clampByte(static_cast<int>(std::clamp(c + moved, -1LL, 256LL)));
    }
    mapBytes(picture, table);
}

void PivotContrast(Bitmap& picture, int pivot, int amount) {
    ByteTable table{};
    for (int c = 0; c < 256; ++c) {
        const long long spread =
            (static_cast<long long>(c) - pivot) * amount / 100;  // truncating toward zero
        table[static_cast<std::size_t>(c)] = clampByte(static_cast<int>(std::clamp(c + spread, -1LL, 256LL)));
    }
    mapBytes(picture, table);
}

void AdjustSaturation(Bitmap& picture, int amount, const JobContext& job) {
    const int width = picture.width();
    const int height = picture.height();
    if (height <= 0) return;
    const int a = saturatingAmount(amount);

    auto row = [&](int y) {
        std::uint8_t* p = picture.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const int b = p[0], g = p[1], r = p[2];
            const int grey = (30 * r + 59 * g + 11 * b) / 300;  // a third of the weighted brightness
            p[0] = clampByte(b + ((b - grey) * a) / 100);       // clamp to 0..255
            p[1] = clampByte(g + ((g - grey) * a) / 100);
            p[2] = clampByte(r + ((r - grey) * a) / 100);
        }
    };
    // The poll after row y - 1 (keep the interface alive unless the preview runs, then the cancel
    // test) decides whether row y is started.
    const int done = runGatedBands(
        height, gatedBandUnits(width), [&](int y) { return y == 0 || !job.keepAliveAndCheckCancel(); },
        [&](int begin, int end, bool) {
            for (int y = begin; y < end; ++y)
                row(y);
        });
    if (done == height) job.keepAliveUnlessPreview();  // the poll after the last row
}

void BlockContrast(Bitmap& picture, unsigned amount, const JobContext& job) {
    const int width = picture.width();
    const int height = picture.height();
    const int half = saturatingAmount(amount >> 1);  // the halving is an unsigned shift: 25 gives 12
    const bool showProgress = amount == 20;
    const bool preview = job.parametersWindowVisible();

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
                for (int i = begin; i < end; ++i)
                    contrastBlockRow(picture, 10 * i, 0, cols1, half, job, false);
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
            for (int i = begin; i < end; ++i) {
                // Block rows let through just before a poll said stop ran, in row order, before
                // the cancel was seen: they finish as they would have.
                const bool poll = !beforeStop;
                if (poll && i > 0 && job.cancelRequested()) {
                    stoppedInRow.store(true, std::memory_order_relaxed);
                    return;
                }
                if (!contrastBlockRow(picture, 10 * i + 5, 5, cols2, half, job, poll)) {
                    stoppedInRow.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        });
    if (done == rows2 && !stoppedInRow.load(std::memory_order_relaxed))
        afterBlockRow(rows2 - 1, rows2 - 1, 2);
}

}  // namespace gr
