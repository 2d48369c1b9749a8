// Softening the extreme pixels of the pencil sketch (see soften_extremes.h for what it computes).
//
// In a row everything but the left neighbour's new value is known beforehand: byte loops, which
// vectorize, form each byte's sum of the rest (the row above already softened) and whether its pixel
// is extreme. What is left is a chain from pixel to pixel, one addition and division per channel. Where
// the sums and extremeness repeat from pixel to pixel (large even areas, such as the white corners of
// the turned drawing) and a pixel comes out as its left neighbour did, the chain has settled and the
// rest of such a run takes the same value.
//
// A pixel reads the row above only up to one pixel to its right, so rows need not wait for each other
// whole: with several threads each takes the next row and follows the row above a piece of the row
// behind (a wavefront), and the result is the same as row after row.
//
// Plain transcription: reference::SoftenExtremes in tests/reference/styles_reference_pencil_ink.cpp.

#include "engine/styles/soften_extremes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/core/parallel.h"
#include "engine/styles/soften_extremes_detail.h"

namespace gr {

namespace {

// A row is softened this many pixels at a time: the row below may follow as soon as a piece is done.
constexpr int kBlockPixels = 512;

// x div 10 for x up to 2550 (ten bytes) as a multiply and shift, which vectorizes.
constexpr std::uint32_t kDivide10 = 6554;
constexpr bool dividesBy10Exactly() {
    for (std::uint32_t x = 0; x <= 2550; ++x)
        if ((x * kDivide10) >> 16 != x / 10) return false;
    return true;
}
static_assert(dividesBy10Exactly());

// The first byte index in [from, to) holding 0, or to.
std::size_t firstZero(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    while (from + 8 <= to) {
        std::uint64_t word;
        std::memcpy(&word, bytes + from, 8);
        if (((word - kOnes) & ~word & kHighs) != 0) break;  // some byte is 0
        from += 8;
    }
    while (from < to && bytes[from] != 0)
        ++from;
    return from;
}

// Byte masks by channel, the same for every row: the pixel sum at a byte of channel c is the sum of
// bytes i - c .. i - c + 2.
struct ChannelReach {
    explicit ChannelReach(std::size_t stride) {
        for (auto& r : reach)
            r.resize(stride);
        for (std::size_t i = 0; i < stride; ++i) {
            const std::size_t c = i % 3;
            reach[0][i] = c == 2 ? 0xFF : 0;
            reach[1][i] = c >= 1 ? 0xFF : 0;
            reach[2][i] = c <= 1 ? 0xFF : 0;
            reach[3][i] = c == 0 ? 0xFF : 0;
        }
    }
    std::array<std::vector<std::uint8_t>, 4> reach;  // takes byte i - 2, i - 1, i + 1, i + 2
};

// One thread's work arrays, a row long.
struct RowScratch {
    explicit RowScratch(std::size_t stride)
        : original(stride), column(stride), rest(stride), extreme(stride), settled(stride + 8, 0) {}
    std::vector<std::uint8_t> original;  // the row before softening
    std::vector<std::uint16_t> column, rest;
    std::vector<std::uint8_t> extreme, settled;
};

// How far each row is softened, in bytes from its start: every byte before it holds its final value.
// A row's softening reads the row above up to three bytes past the piece it softens, so with rows on
// several threads a row follows the one above a piece behind.
class RowProgress {
  public:
    RowProgress(int rows, std::size_t stride) : done_(static_cast<std::size_t>(rows)), stride_(stride) {
        for (auto& row : done_)
            row.store(0, std::memory_order_relaxed);
        done_[0].store(stride_, std::memory_order_relaxed);  // the top row keeps its values
    }
    void publish(int y, std::size_t bytes) {
        done_[static_cast<std::size_t>(y)].store(bytes, std::memory_order_release);
        done_[static_cast<std::size_t>(y)].notify_all();
    }
    void waitFor(int y, std::size_t bytes) const {
        const std::atomic<std::size_t>& done = done_[static_cast<std::size_t>(y)];
        bytes = std::min(bytes, stride_);
        for (std::size_t seen = done.load(std::memory_order_acquire); seen < bytes;
             seen = done.load(std::memory_order_acquire))
            done.wait(seen, std::memory_order_acquire);
    }

  private:
    std::vector<std::atomic<std::size_t>> done_;
    std::size_t stride_;
};

// Softens row y, a piece of blockBytes at a time. Given progress, each piece first waits until the row
// above is final as far as the piece reads it, and is published when done; the row below is still as
// it was wherever this row reads it, since its own softening stays a piece behind this row's.
void softenRow(Bitmap& picture, int y, std::size_t blockBytes, const ChannelReach& masks, RowScratch& scratch,
               RowProgress* progress) {
    const std::size_t stride = picture.stride();
    const std::size_t from = 3, to = stride - 3;  // the bytes of columns 1 .. W - 2
    const std::uint8_t* back2 = masks.reach[0].data();
    const std::uint8_t* back1 = masks.reach[1].data();
    const std::uint8_t* on1 = masks.reach[2].data();
    const std::uint8_t* on2 = masks.reach[3].data();
    std::uint16_t* col = scratch.column.data();
    std::uint16_t* others = scratch.rest.data();
    std::uint8_t* ext = scratch.extreme.data();
    std::uint8_t* same = scratch.settled.data();
    const std::uint8_t* up = picture.row(y - 1);
    std::uint8_t* mid = picture.row(y);
    const std::uint8_t* down = picture.row(y + 1);
    // The sums read the row as it was; the chain below overwrites it.
    std::uint8_t* const original = scratch.original.data();
    std::memcpy(original, mid, stride);
    const std::uint8_t* __restrict orig = original;

    std::size_t i = from;
    std::size_t columnsDone = 0;  // col[] is formed up to here
    for (std::size_t b0 = from; b0 < to;) {
        const std::size_t b1 = std::min(to, b0 + blockBytes);
        const std::size_t reach = b1 + 3 >= to ? stride : b1 + 3;  // the last column's sum reads past it
        if (progress) progress->waitFor(y - 1, reach);
        for (std::size_t k = columnsDone; k < reach; ++k)
            col[k] = static_cast<std::uint16_t>(up[k] + orig[k] + down[k]);
        columnsDone = reach;
        for (std::size_t k = b0; k < b1; ++k) {
            const auto sum =
                static_cast<std::uint16_t>((orig[k - 2] & back2[k]) + (orig[k - 1] & back1[k]) + orig[k] +
                                           (orig[k + 1] & on1[k]) + (orig[k + 2] & on2[k]));
            ext[k] = ((sum >= 3 && sum <= 5) || sum >= 762) ? 0xFF : 0;
            // 2 x P + the eight neighbours, less the left neighbour: P + the 3 x 3 window - left.
            others[k] = static_cast<std::uint16_t>(orig[k] + col[k - 3] + col[k] + col[k + 3] - orig[k - 3]);
        }
        for (std::size_t k = std::max(b0, from + 3); k < b1; ++k)
            same[k] = (ext[k] & ext[k - 3]) != 0 && others[k] == others[k - 3] ? 0xFF : 0;
        same[b1] = 0;  // a settled run stops at the piece's end and goes on as a chain in the next

        while (i < b1) {
            if (!ext[i]) {
                i += 3;  // not extreme: keeps its value
                continue;
            }
            for (std::size_t k = i; k < i + 3; ++k) {
                const auto nine = static_cast<std::uint32_t>(others[k] + mid[k - 3]);  // at most 2550
                mid[k] = static_cast<std::uint8_t>((nine * kDivide10) >> 16);
            }
            i += 3;
            // Settled: this pixel came out as its left neighbour did, so the chain stands still for as
            // long as the pixels on the right are extreme and repeat its sums.
            if (mid[i - 3] == mid[i - 6] && mid[i - 2] == mid[i - 5] && mid[i - 1] == mid[i - 4]) {
                const std::size_t end = firstZero(same, i, b1 + 1);
                const std::size_t stop = end - end % 3;  // the first pixel that does not repeat
                for (; i < stop; i += 3) {
                    mid[i] = mid[i - 3];
                    mid[i + 1] = mid[i - 2];
                    mid[i + 2] = mid[i - 1];
                }
            }
        }
        b0 = b1;
        if (progress) progress->publish(y, b1 == to ? stride : b1);
    }
}

}  // namespace

namespace detail {

void softenExtremes(Bitmap& picture, const JobContext* job, int blockPixels) {
    const int width = picture.width();
    const int height = picture.height();
    if (width < 3 || height < 3) return;
    const std::size_t stride = picture.stride();
    const std::size_t blockBytes = 3 * static_cast<std::size_t>(std::max(1, blockPixels));
    const ChannelReach masks(stride);
    const int rows = height - 2;  // rows 1 .. H - 2 change

    if (engineThreads() <= 1 || rows < 2) {
        RowScratch scratch(stride);
        for (int y = 1; y <= rows; ++y) {
            // The cancel flag is polled before each row.
            if (job && job->cancelRequested()) return;
            softenRow(picture, y, blockBytes, masks, scratch, nullptr);
        }
        return;
    }
    // Rows are taken in order by whichever thread is free, and a row waits only for the one above,
    // taken earlier by a thread that is working on it: no thread waits for a row nobody has. The
    // cancel flag is polled when a row is taken, once per row as on one thread; a row taken is always
    // finished, since the row below may already be waiting for it.
    RowProgress progress(height, stride);
    std::mutex taking;
    int next = 1;
    bool stopped = false;
    const auto take = [&] {
        const std::lock_guard<std::mutex> lock(taking);
        if (stopped || next > rows) return 0;
        if (job && job->cancelRequested()) {
            stopped = true;
            return 0;
        }
        return next++;
    };
    parallelFor(
        engineThreads(),
        [&](int, int) {
            RowScratch scratch(stride);
            for (int y = take(); y != 0; y = take())
                softenRow(picture, y, blockBytes, masks, scratch, &progress);
        },
        1);
}

}  // namespace detail

void SoftenExtremes(Bitmap& picture) {
    detail::softenExtremes(picture, nullptr, kBlockPixels);
}

void SoftenExtremes(Bitmap& picture, const JobContext* job) {
    detail::softenExtremes(picture, job, kBlockPixels);
}

}  // namespace gr
