// Softening the extreme pixels of the pencil sketch (see soften_extremes.h for what it computes).
//
// In a row everything but the left neighbour's new value is known beforehand: byte loops, which
// vectorize, form each byte's sum of the rest (the row above already softened) and whether its pixel
// is extreme. What is left is a chain from pixel to pixel, one addition and division per channel. Where
// the sums and extremeness repeat from pixel to pixel (large even areas, such as the white corners of
// the turned drawing) and a pixel comes out as its left neighbour did, the chain has settled and the
// rest of such a run takes the same value.
//
// Over several threads the rows run as a wave. A pixel reads the row above as far as its upper right
// neighbour, already softened, and the row below as it was. So a row is cut into stretches, and a row
// softens stretch j once the row above has softened stretch j + 1; the row below waits the same way,
// so it changes nothing this row still reads. What a row reads of itself and of the row below is summed
// before it softens anything, and only the row above's part is added stretch by stretch. Rows are taken
// in order by whichever thread is free, so a row only ever waits for rows already being softened.
//
// Plain transcription: reference::SoftenExtremes in tests/reference/styles_reference_pencil_ink.cpp.

#include "engine/styles/soften_extremes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/parallel.h"
#include "engine/core/vector_builds.h"

namespace gr {

namespace {

// x div 10 for x up to 2550 (ten bytes) as a multiply and shift, which vectorizes.
constexpr std::uint32_t kDivide10 = 6554;
constexpr bool dividesBy10Exactly() {
    for (std::uint32_t x = 0; x <= 2550; ++x)
        if ((x * kDivide10) >> 16 != x / 10) return false;
    return true;
}
static_assert(dividesBy10Exactly());

// Pixels of a stretch: long enough that a stretch's work (about a microsecond) outweighs handing its
// row's progress to the thread of the row below.
constexpr int kStretchPixels = 256;
// Rows let through the cancel polls at once, for the wave to soften.
constexpr int kWaveRows = 256;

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

// A row's work arrays, kept by the thread softening it.
struct RowWork {
    explicit RowWork(std::size_t stride)
        : own(stride), others(stride), pair(stride), extreme(stride), settled(stride + 8, 0) {}
    std::vector<std::uint16_t> own;     // at each byte: the sums that do not read the row above
    std::vector<std::uint16_t> others;  // the same with the row above's part: 2 x P + eight neighbours - left
    std::vector<std::uint16_t> pair;    // this row's byte plus the row below's
    std::vector<std::uint8_t> extreme, settled;
};

// Byte masks by channel: the pixel sum at a byte of channel c is the sum of bytes i - c .. i - c + 2.
struct ChannelReach {
    explicit ChannelReach(std::size_t stride) {
        for (auto& r : masks)
            r.resize(stride);
        for (std::size_t i = 0; i < stride; ++i) {
            const std::size_t c = i % 3;
            masks[0][i] = c == 2 ? 0xFF : 0;  // takes byte i - 2
            masks[1][i] = c >= 1 ? 0xFF : 0;  // byte i - 1
            masks[2][i] = c <= 1 ? 0xFF : 0;  // byte i + 1
            masks[3][i] = c == 0 ? 0xFF : 0;  // byte i + 2
        }
    }
    std::array<std::vector<std::uint8_t>, 4> masks;
};

// What row y reads of itself and of the row below, before any of it changes: whether each pixel is
// extreme, and each byte's sum without the row above; or, withAbove (the row above softened whole), the
// sums with the row above's part too.
GR_VECTOR_BUILDS void prepareRow(Bitmap& picture, int y, const ChannelReach& reach, RowWork& w,
                                 bool withAbove) {
    const std::size_t stride = picture.stride();
    const std::size_t from = 3, to = stride - 3;  // the bytes of columns 1 .. W - 2
    const std::uint8_t* __restrict mid = picture.row(y);
    const std::uint8_t* __restrict down = picture.row(y + 1);
    const std::uint8_t* back2 = reach.masks[0].data();
    const std::uint8_t* back1 = reach.masks[1].data();
    const std::uint8_t* on1 = reach.masks[2].data();
    const std::uint8_t* on2 = reach.masks[3].data();
    std::uint16_t* pair = w.pair.data();
    std::uint16_t* own = withAbove ? w.others.data() : w.own.data();
    std::uint8_t* ext = w.extreme.data();
    if (withAbove) {
        const std::uint8_t* __restrict up = picture.row(y - 1);
        for (std::size_t i = 0; i < stride; ++i)
            pair[i] = static_cast<std::uint16_t>(up[i] + mid[i] + down[i]);
    } else {
        for (std::size_t i = 0; i < stride; ++i)
            pair[i] = static_cast<std::uint16_t>(mid[i] + down[i]);
    }
    // Two loops: in one, the arrays it would read and write are too many for the compiler to rule out
    // their overlaps, and it would not vectorize.
    for (std::size_t i = from; i < to; ++i) {
        const auto sum = static_cast<std::uint16_t>((mid[i - 2] & back2[i]) + (mid[i - 1] & back1[i]) +
                                                    mid[i] + (mid[i + 1] & on1[i]) + (mid[i + 2] & on2[i]));
        ext[i] = ((sum >= 3 && sum <= 5) || sum >= 762) ? 0xFF : 0;
    }
    // 2 x P + the eight neighbours, less the left neighbour and the row above: P + this row's and the
    // row below's part of the 3 x 3 window - left.
    for (std::size_t i = from; i < to; ++i)
        own[i] = static_cast<std::uint16_t>(mid[i] + pair[i - 3] + pair[i] + pair[i + 3] - mid[i - 3]);
}

// Softens pixels [first, end) of row y (columns 1 .. W - 2 at most), the row above softened as far as
// pixel end and everything before pixel first of this row already softened; aboveAdded: prepareRow
// took the row above in already.
GR_VECTOR_BUILDS void softenStretch(Bitmap& picture, int y, int first, int end, RowWork& w, bool aboveAdded) {
    const std::size_t to = picture.stride() - 3;
    const std::size_t begin = 3 * static_cast<std::size_t>(first);
    const std::size_t stop = std::min(3 * static_cast<std::size_t>(end), to);
    const std::uint8_t* __restrict up = picture.row(y - 1);
    std::uint8_t* mid = picture.row(y);
    const std::uint16_t* own = w.own.data();
    std::uint16_t* others = w.others.data();
    const std::uint8_t* ext = w.extreme.data();
    std::uint8_t* same = w.settled.data();
    if (!aboveAdded) {
        for (std::size_t i = begin; i < stop; ++i)
            others[i] = static_cast<std::uint16_t>(own[i] + up[i - 3] + up[i] + up[i + 3]);
    }
    for (std::size_t i = std::max<std::size_t>(begin, 6); i < stop; ++i)
        same[i] = (ext[i] & ext[i - 3]) != 0 && others[i] == others[i - 3] ? 0xFF : 0;

    std::size_t i = begin;
    while (i < stop) {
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
            // The run stops at the stretch's end at the latest: the next stretch's sums are not made yet.
            const std::size_t runEnd = firstZero(same, i, stop + 1);
            const std::size_t last = runEnd - runEnd % 3;  // the first pixel that does not repeat
            for (; i < last; i += 3) {
                mid[i] = mid[i - 3];
                mid[i + 1] = mid[i - 2];
                mid[i + 2] = mid[i - 1];
            }
        }
    }
}

// How far each row of a wave has got, in stretches, and a way to sleep until a row gets further.
class WaveProgress {
  public:
    explicit WaveProgress(int rows)
        : done_(static_cast<std::size_t>(rows)), sleeping_(static_cast<std::size_t>(rows)) {}

    void publish(int row, int stretches) {
        std::atomic<int>& done = done_[static_cast<std::size_t>(row)];
        done.store(stretches, std::memory_order_seq_cst);
        if (sleeping_[static_cast<std::size_t>(row)].load(std::memory_order_seq_cst)) done.notify_all();
    }

    // Until row has softened at least `stretches`. The row's thread is at work (rows are taken in
    // order), so the wait is short: spun for a few microseconds, then slept.
    void await(int row, int stretches) {
        std::atomic<int>& done = done_[static_cast<std::size_t>(row)];
        using Clock = std::chrono::steady_clock;
        const Clock::time_point until = Clock::now() + std::chrono::microseconds(50);
        for (int spins = 0; done.load(std::memory_order_acquire) < stretches; ++spins) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if (spins % 64 == 63 && Clock::now() >= until) {
                sleeping_[static_cast<std::size_t>(row)].store(true, std::memory_order_seq_cst);
                for (int now = done.load(std::memory_order_seq_cst); now < stretches;
                     now = done.load(std::memory_order_seq_cst))
                    done.wait(now, std::memory_order_seq_cst);
                return;
            }
        }
    }

  private:
    std::vector<std::atomic<int>> done_;
    std::vector<std::atomic<bool>> sleeping_;
};

// Rows [first, end), the row above them already softened, as a wave over the engine's threads.
void softenRows(Bitmap& picture, int first, int end, int stretchPixels, const ChannelReach& reach) {
    const int width = picture.width();
    const int pixels = width - 2;  // columns 1 .. W - 2
    const int stretches = (pixels + stretchPixels - 1) / stretchPixels;
    const int lanes = std::min({engineThreads(), std::max(1, stretches / 2), end - first});
    const auto stretchEnd = [&](int j) { return std::min(1 + (j + 1) * stretchPixels, width - 1); };
    if (lanes <= 1) {
        RowWork w(picture.stride());
        for (int y = first; y < end; ++y) {
            prepareRow(picture, y, reach, w, true);
            softenStretch(picture, y, 1, width - 1, w, true);
        }
        return;
    }
    WaveProgress progress(end - first);
    std::atomic<int> next{first};
    parallelFor(
        lanes,
        [&](int, int) {
            RowWork w(picture.stride());
            for (int y = next.fetch_add(1); y < end; y = next.fetch_add(1)) {
                const int above = y - 1 - first;  // its index in the wave; below 0: softened before
                // This row and the one below are read here, before either changes: this row changes
                // only below, and the row below waits for this one's first stretches.
                prepareRow(picture, y, reach, w, false);
                for (int j = 0; j < stretches; ++j) {
                    if (above >= 0) progress.await(above, std::min(stretches, j + 2));
                    softenStretch(picture, y, 1 + j * stretchPixels, stretchEnd(j), w, false);
                    progress.publish(y - first, j + 1);
                }
            }
        },
        1);
}

void softenExtremes(Bitmap& picture, const JobContext* job, int stretchPixels) {
    const int width = picture.width();
    const int height = picture.height();
    if (width < 3 || height < 3) return;
    const ChannelReach reach(picture.stride());
    // Each row needs the one above softened; the cancel flag is polled before each row, on this
    // thread and in row order, a wave's rows at a time.
    const int waveRows = engineThreads() > 1 ? kWaveRows : 1;
    for (int y = 1; y <= height - 2;) {
        int end = y;
        const int last = std::min(height - 1, y + waveRows);
        bool stopped = false;
        while (end < last) {
            if (job && job->cancelRequested()) {
                stopped = true;
                break;
            }
            ++end;
        }
        if (end > y) softenRows(picture, y, end, stretchPixels, reach);
        if (stopped) return;
        y = end;
    }
}

}  // namespace

void SoftenExtremes(Bitmap& picture) {
    softenExtremes(picture, nullptr, kStretchPixels);
}

void SoftenExtremes(Bitmap& picture, const JobContext* job) {
    softenExtremes(picture, job, kStretchPixels);
}

namespace detail {
void softenExtremesInStretches(Bitmap& picture, const JobContext* job, int stretchPixels) {
    softenExtremes(picture, job, std::max(1, stretchPixels));
}
}  // namespace detail

}  // namespace gr
