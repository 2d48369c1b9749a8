// Painting 2, and the second stage of painting 3: colour dabs, then random merges of 2 x 2 blocks.
//
// Every random draw happens in a fixed order, so the picture depends only on the source and the
// settings. The merge passes draw exactly three numbers per block and the number of blocks per row is
// fixed, so the generator state at the start of any block row, and at any block of a row, is known in
// advance: block rows of one pass are computed in parallel from states jumped ahead, and the blocks of
// a row draw in vector lanes, which gives the same picture as the sequential walk. The dabs read
// colours painted by earlier dabs and stay sequential.
//
// Plain transcription: reference::BilateralPaintFilter in tests/reference/styles_reference_painting.cpp.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/gated_bands.h"
#include "engine/core/parallel.h"
#include "engine/core/pseudo_random.h"
#include "engine/core/vector_builds.h"
#include "engine/finishing/paper_texture.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/pixel/pixel_ops.h"
#include "engine/styles/ellipse.h"
#include "engine/styles/style_filters.h"

namespace gr {

namespace {

constexpr int kLargestDab = 8;  // maxDab never exceeds this
constexpr int kDrawsPerBlock = 3;

// The high half of state x range: PseudoRandom's draw once the state has advanced.
inline std::int32_t drawFrom(std::uint32_t state, std::uint32_t range) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>((std::uint64_t{state} * range) >> 32));
}

// The merged value of n pixels (1 to 4) whose channel sum is s: s div n, plus one when the remainder
// is above n div 2 (nearest, halves down). That is (s + 1) div n for n = 3 and 4 and s div n for
// n = 1 and 2, and the division is a multiply by 4096 / n (rounded up) keeping the high 16 bits,
// exact for every sum of up to four bytes: 16-bit arithmetic that plain byte loops vectorize.
constexpr std::uint16_t reciprocal(int n) {
    return n == 1 ? 4096 : n == 2 ? 2048 : n == 3 ? 1366 : 1024;
}
constexpr std::uint16_t mergedValue(std::uint16_t sum, std::uint16_t reciprocalOfN) {
    const auto rounded = static_cast<std::uint16_t>((sum + (reciprocalOfN < 2048 ? 1 : 0)) << 4);
    return static_cast<std::uint16_t>((std::uint32_t{rounded} * reciprocalOfN) >> 16);
}
constexpr bool mergedValuesAreExact() {
    for (int n = 1; n <= 4; ++n) {
        for (int sum = 0; sum <= n * 255; ++sum) {
            const int expected = sum / n + (sum % n > n / 2 ? 1 : 0);
            if (mergedValue(static_cast<std::uint16_t>(sum), reciprocal(n)) != expected || expected > 255) {
                return false;
            }
        }
    }
    return true;
}
static_assert(mergedValuesAreExact());

// The generator's state one, two and three steps on, as affine maps of the state.
constexpr std::uint32_t kM1 = RandomState::kMultiplier, kC1 = RandomState::kIncrement;
constexpr std::uint32_t kM2 = kM1 * kM1, kC2 = kM1 * kC1 + kC1;
constexpr std::uint32_t kM3 = kM2 * kM1, kC3 = kM1 * kC2 + kC1;

// Work arrays of one range of block rows. The byte arrays run a few bytes past the 6 bytes per block
// of a row, which the byte loops read (3 bytes on) and leave at 0.
struct MergeRowWork {
    std::vector<std::uint8_t> across, down, diagonal;  // |B - A|, |C - A|, |D - A| at A's bytes
    std::vector<std::uint8_t> topTakes, bottomTakes;   // 0xFF at the bytes that take the merged colour
    std::vector<std::uint16_t> reciprocals;            // reciprocal(n) of the block, at A's bytes
    std::vector<std::uint8_t> merged;                  // the merged colour at A's bytes, after 3 bytes
    std::vector<std::uint8_t> firstOfPair;             // 0xFF at the bytes of A and C
    // One entry per pixel of the block row's top row (two a block): the colour distances from it to
    // the pixel right of it, below it and below right, of which the blocks read their A pixel's.
    std::vector<std::uint16_t> toRight, toBelow, toBelowRight;
    // One entry per block: the colour distances of B, C and D to A, and which of them join.
    std::vector<std::int32_t> toB, toC, toD, joinB, joinC, joinD;
    // One entry per pixel: which of the top and bottom pixels take the merged colour (0 or 0xFF), and
    // the block's reciprocal.
    std::vector<std::uint8_t> topPixelTakes, bottomPixelTakes;
    std::vector<std::uint16_t> pixelReciprocals;
    // The generator state before block j of a row is aheadMultiplier[j] * s + aheadIncrement[j], s the
    // state before the row's first block (three draws a block): the blocks of a row draw side by side.
    std::vector<std::uint32_t> aheadMultiplier, aheadIncrement;

    int columns = 0;  // the blocks of a row the arrays are made for

    explicit MergeRowWork(int blockColumns) : columns(blockColumns) {
        const std::size_t bytes = 6 * static_cast<std::size_t>(blockColumns) + 8;
        for (auto* v : {&across, &down, &diagonal, &topTakes, &bottomTakes, &merged, &firstOfPair})
            v->resize(bytes);
        reciprocals.resize(bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            firstOfPair[i] = i % 6 < 3 ? 0xFF : 0;
        const auto blocks = static_cast<std::size_t>(blockColumns);
        for (auto* v : {&toRight, &toBelow, &toBelowRight})
            v->resize(2 * blocks);
        for (auto* v : {&toB, &toC, &toD, &joinB, &joinC, &joinD})
            v->resize(blocks);
        topPixelTakes.resize(2 * blocks);
        bottomPixelTakes.resize(2 * blocks);
        pixelReciprocals.resize(2 * blocks);
        aheadMultiplier.resize(blocks + 1);
        aheadIncrement.resize(blocks + 1);
        RandomJump ahead;  // none
        const RandomJump block = RandomJump::steps(kDrawsPerBlock);
        for (std::size_t j = 0; j <= blocks; ++j) {
            aheadMultiplier[j] = ahead.multiplier;
            aheadIncrement[j] = ahead.increment;
            ahead = block.after(ahead);
        }
    }
};

// The calling thread's work arrays for block rows of this many blocks, built once and kept. At one
// engine thread a pass runs band after band of a single block row (the cancel flag is polled between
// rows), and building the arrays and their jump table for every band cost more than the merging. The
// arrays carry nothing from one row to the next that is read before it is written.
MergeRowWork& mergeRowWork(int blockColumns) {
    thread_local std::optional<MergeRowWork> work;
    if (!work || work->columns != blockColumns) work.emplace(blockColumns);
    return *work;
}

// The merge passes' loops are built for wider vector lanes too (GR_VECTOR_BUILDS): twice or four times
// the lanes in every byte loop and in the block loop. Integer arithmetic only, so all give the same bytes.

// The draws and decisions of a row's blocks, each block's from its own state: no chain from block to
// block, so the loop runs in vector lanes.
GR_VECTOR_BUILDS
void decideBlocks(std::size_t blocks, int tolerance, std::uint32_t rowState,
                  const std::uint32_t* __restrict multiplier, const std::uint32_t* __restrict increment,
                  const std::int32_t* __restrict toB, const std::int32_t* __restrict toC,
                  const std::int32_t* __restrict toD, std::int32_t* __restrict joinB,
                  std::int32_t* __restrict joinC, std::int32_t* __restrict joinD) {
    for (std::size_t j = 0; j < blocks; ++j) {
        const std::uint32_t state = multiplier[j] * rowState + increment[j];
        const std::int32_t m = std::max(toB[j], std::max(toC[j], toD[j]));
        // A negative limit is drawn from as 2^32 + limit, as the generator defines.
        const auto limit = static_cast<std::uint32_t>(tolerance - m / 8);
        joinB[j] = drawFrom(state * kM1 + kC1, limit) > toB[j];
        joinC[j] = drawFrom(state * kM2 + kC2, limit) > toC[j];
        joinD[j] = drawFrom(state * kM3 + kC3, limit) > toD[j];
    }
}

// The loops between the byte loops and the decisions, over pixels and blocks. Each runs in vector
// lanes only with its arrays known apart (restrict), and is built into the merge pass's own version.
#define GR_MERGE_LOOP [[gnu::always_inline]] inline

// At every pixel t of a block row's top row: the colour distances to the pixels right, below and below
// right of it, from the channel differences at its bytes; red (the third byte) counts double.
GR_MERGE_LOOP void pixelDistances(std::size_t pixels, const std::uint8_t* __restrict across,
                                  const std::uint8_t* __restrict down,
                                  const std::uint8_t* __restrict diagonal, std::uint16_t* __restrict toRight,
                                  std::uint16_t* __restrict toBelow, std::uint16_t* __restrict toBelowRight) {
    const auto distance = [](std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
        return static_cast<std::uint16_t>(std::max(2 * red, std::max<int>(green, blue)));
    };
    for (std::size_t t = 0; t < pixels; ++t) {
        const std::size_t i = 3 * t;
        toRight[t] = distance(across[i], across[i + 1], across[i + 2]);
        toBelow[t] = distance(down[i], down[i + 1], down[i + 2]);
        toBelowRight[t] = distance(diagonal[i], diagonal[i + 1], diagonal[i + 2]);
    }
}

// Each block's distances: those of its A pixel, every other pixel.
GR_MERGE_LOOP void everyOtherPixel(std::size_t blocks, const std::uint16_t* __restrict toRight,
                                   const std::uint16_t* __restrict toBelow,
                                   const std::uint16_t* __restrict toBelowRight, std::int32_t* __restrict toB,
                                   std::int32_t* __restrict toC, std::int32_t* __restrict toD) {
    for (std::size_t j = 0; j < blocks; ++j) {
        toB[j] = toRight[2 * j];
        toC[j] = toBelow[2 * j];
        toD[j] = toBelowRight[2 * j];
    }
}

// Which pixels of each block take the merged colour (0xFF) and the block's reciprocal, at both its
// pixels. A always takes it (its own when nobody joins); B, C and D when they joined. Without
// branches: the joins are as random as the draws.
GR_MERGE_LOOP void spreadToPixels(std::size_t blocks, const std::int32_t* __restrict joinB,
                                  const std::int32_t* __restrict joinC, const std::int32_t* __restrict joinD,
                                  std::uint8_t* __restrict topPixelTakes,
                                  std::uint8_t* __restrict bottomPixelTakes,
                                  std::uint16_t* __restrict pixelReciprocals) {
    for (std::size_t j = 0; j < blocks; ++j) {
        topPixelTakes[2 * j] = 0xFF;
        topPixelTakes[2 * j + 1] = static_cast<std::uint8_t>(0 - joinB[j]);
        bottomPixelTakes[2 * j] = static_cast<std::uint8_t>(0 - joinC[j]);
        bottomPixelTakes[2 * j + 1] = static_cast<std::uint8_t>(0 - joinD[j]);
        const std::int32_t joined = joinB[j] + joinC[j] + joinD[j];
        const std::uint16_t r = joined == 0   ? reciprocal(1)
                                : joined == 1 ? reciprocal(2)
                                : joined == 2 ? reciprocal(3)
                                              : reciprocal(4);
        pixelReciprocals[2 * j] = r;
        pixelReciprocals[2 * j + 1] = r;
    }
}

// The same at every byte of each pixel.
GR_MERGE_LOOP void spreadToBytes(std::size_t pixels, const std::uint8_t* __restrict topPixelTakes,
                                 const std::uint8_t* __restrict bottomPixelTakes,
                                 const std::uint16_t* __restrict pixelReciprocals,
                                 std::uint8_t* __restrict topTakes, std::uint8_t* __restrict bottomTakes,
                                 std::uint16_t* __restrict reciprocals) {
    for (std::size_t t = 0; t < pixels; ++t) {
        const std::size_t i = 3 * t;
        topTakes[i] = topTakes[i + 1] = topTakes[i + 2] = topPixelTakes[t];
        bottomTakes[i] = bottomTakes[i + 1] = bottomTakes[i + 2] = bottomPixelTakes[t];
        reciprocals[i] = reciprocals[i + 1] = reciprocals[i + 2] = pixelReciprocals[t];
    }
}

// The blocks of one block row, whose A and B pixels start at top[0], top[6], ... and C and D pixels
// at bottom[0], bottom[6], ... Returns the generator state after the row's draws.
//
// The channel differences, the sums, averages and replacements run in plain byte loops over the whole
// row, and the draws and decisions in a loop over the row's blocks, each from its own state; between
// them the colour distances are gathered and the decisions spread back in loops over pixels. All of
// them vectorize. The loops also compute values at bytes and pixels that are not A's; they are never
// used.
GR_VECTOR_BUILDS
std::uint32_t mergeBlockRow(std::uint8_t* top, std::uint8_t* bottom, int blockColumns, int tolerance,
                            std::uint32_t state, MergeRowWork& work) {
    const std::size_t length = 6 * static_cast<std::size_t>(blockColumns);
    std::uint8_t* across = work.across.data();
    std::uint8_t* down = work.down.data();
    std::uint8_t* diagonal = work.diagonal.data();
    for (std::size_t i = 0; i < length - 3; ++i) {  // B and D lie 3 bytes on
        const std::uint8_t a = top[i];
        const std::uint8_t b = top[i + 3];
        const std::uint8_t c = bottom[i];
        const std::uint8_t d = bottom[i + 3];
        across[i] = static_cast<std::uint8_t>(b > a ? b - a : a - b);
        down[i] = static_cast<std::uint8_t>(c > a ? c - a : a - c);
        diagonal[i] = static_cast<std::uint8_t>(d > a ? d - a : a - d);
    }

    // Colour distances to A: red (the third byte) counts double. Blocks are 6 bytes apart, which no
    // vector loop gathers; pixels are 3 apart, which they do. So the distances are taken at every
    // pixel (half of them never read) and the blocks pick every other one.
    const auto blocks = static_cast<std::size_t>(blockColumns);
    const std::size_t pixels = 2 * blocks;
    pixelDistances(pixels, across, down, diagonal, work.toRight.data(), work.toBelow.data(),
                   work.toBelowRight.data());
    everyOtherPixel(blocks, work.toRight.data(), work.toBelow.data(), work.toBelowRight.data(),
                    work.toB.data(), work.toC.data(), work.toD.data());
    decideBlocks(blocks, tolerance, state, work.aheadMultiplier.data(), work.aheadIncrement.data(),
                 work.toB.data(), work.toC.data(), work.toD.data(), work.joinB.data(), work.joinC.data(),
                 work.joinD.data());
    // The decisions spread back, block to pixels, then pixel to bytes (again 2 and 3 apart).
    spreadToPixels(blocks, work.joinB.data(), work.joinC.data(), work.joinD.data(), work.topPixelTakes.data(),
                   work.bottomPixelTakes.data(), work.pixelReciprocals.data());
    spreadToBytes(pixels, work.topPixelTakes.data(), work.bottomPixelTakes.data(),
                  work.pixelReciprocals.data(), work.topTakes.data(), work.bottomTakes.data(),
                  work.reciprocals.data());
    std::uint8_t* topTakes = work.topTakes.data();
    std::uint8_t* bottomTakes = work.bottomTakes.data();
    std::uint16_t* reciprocals = work.reciprocals.data();
    state = work.aheadMultiplier[blocks] * state + work.aheadIncrement[blocks];

    std::uint8_t* merged = work.merged.data() + 3;  // merged[-3 .. -1] exist
    for (std::size_t i = 0; i < length; ++i) {
        const auto sum =
            static_cast<std::uint16_t>(top[i] + (top[i + 3] & topTakes[i + 3]) +
                                       (bottom[i] & bottomTakes[i]) + (bottom[i + 3] & bottomTakes[i + 3]));
        merged[i] = static_cast<std::uint8_t>(mergedValue(sum, reciprocals[i]));
    }

    const std::uint8_t* firstOfPair = work.firstOfPair.data();
    for (std::size_t i = 0; i < length; ++i) {
        // B's and D's bytes take the colour computed 3 bytes back, at A's.
        const auto colour =
            static_cast<std::uint8_t>((firstOfPair[i] & merged[i]) | (~firstOfPair[i] & merged[i - 3]));
        top[i] = static_cast<std::uint8_t>((topTakes[i] & colour) | (~topTakes[i] & top[i]));
        bottom[i] = static_cast<std::uint8_t>((bottomTakes[i] & colour) | (~bottomTakes[i] & bottom[i]));
    }
    return state;
}

// The dabs of dsPainting2: small ellipses in the colour found at their centre, shifted lighter when
// taller than wide and darker when wider. Given a job, its cancel flag is polled between batches of
// dabs, and once it is set the dabs stop there.
void paintDabs(Bitmap& picture, const StyleEnvironment& env, RandomState& random, const JobContext* job) {
    const int dabAmount = 255 - env.parameters.TrackBar2;
    int maxDab = dabAmount / 75 + (env.resultWidth + env.resultHeight) / 750;
    if (maxDab > kLargestDab) maxDab = kLargestDab;
    const std::int64_t count = std::int64_t{picture.width() / 30} * (picture.height() / 30) * dabAmount;
    if (count <= 0) return;

    // Row spans of every dab shape the draws can give: width 1..maxDab, height 2..maxDab + 1. A range
    // below 1 draws 0, so a maxDab of 0 still gives 1 x 2 dabs.
    std::array<std::array<std::array<EllipseSpan, kLargestDab + 2>, kLargestDab + 2>, kLargestDab + 1>
        spans{};
    for (int w = 1; w <= kLargestDab; ++w)
        for (int h = 2; h <= kLargestDab + 1; ++h)
            for (int j = 0; j < h; ++j)
                spans[w][h][j] = EllipseRowSpan(w, h, j);

    // The box [x, x + w) x [y, y + h) lies inside the picture: x <= width - w - 2 since the picture is
    // at least 30 pixels wide whenever there are dabs, and likewise for y.
    //
    // Where the dabs fall does not depend on the picture, only their colour does. So the draws are made
    // a batch ahead and the rows of coming dabs are fetched into the cache while earlier ones are
    // painted: every dab touches up to nine rows scattered over the whole picture.
    struct Dab {
        int w, h, x, y;
    };
    constexpr int kBatch = 256;
    constexpr int kAhead = 12;
    std::array<Dab, kBatch> batch{};
    auto prefetch = [&picture](const Dab& dab) {
        for (int j = 0; j < dab.h; ++j) {
            const std::uint8_t* p = picture.row(dab.y + j) + 3 * static_cast<std::size_t>(dab.x);
            __builtin_prefetch(p, 1);
            __builtin_prefetch(p + 3 * dab.w - 1, 1);
        }
    };
    for (std::int64_t done = 0; done < count; done += kBatch) {
        if (job && job->cancelRequested()) return;
        const int size = static_cast<int>(std::min<std::int64_t>(kBatch, count - done));
        for (int i = 0; i < size; ++i) {
            Dab& dab = batch[i];
            dab.w = PseudoRandom(random, maxDab) + 1;
            dab.h = PseudoRandom(random, maxDab) + 2;
            dab.x = PseudoRandom(random, picture.width() - dab.w - 1);
            dab.y = PseudoRandom(random, picture.height() - dab.h - 1);
        }
        for (int i = 0; i < std::min(kAhead, size); ++i)
            prefetch(batch[i]);
        for (int i = 0; i < size; ++i) {
            if (i + kAhead < size) prefetch(batch[i + kAhead]);
            const auto [w, h, x, y] = batch[i];
            const std::uint8_t* centre = picture.row(y + h / 2) + 3 * static_cast<std::size_t>(x + w / 2);
            const int shift = 2 * (h - w);
            const std::uint8_t blue = clampByte(centre[0] + shift);
            const std::uint8_t green = clampByte(centre[1] + shift);
            const std::uint8_t red = clampByte(centre[2] + shift);
            const auto& shape = spans[w][h];
            for (int j = 0; j < h; ++j) {
                std::uint8_t* p = picture.row(y + j) + 3 * static_cast<std::size_t>(x + shape[j].left);
                for (int k = shape[j].left; k < shape[j].right; ++k, p += 3) {
                    p[0] = blue;
                    p[1] = green;
                    p[2] = red;
                }
            }
        }
    }
}

// One merge pass over the blocks whose top-left pixels are (2c + q, 2r + q). `state` is the generator
// state before the pass; on return it is the state after it. With a job, its cancel flag is polled
// between block rows (a pass on a large photo takes far too long to wait for): a cancelled pass stops
// with the block rows before the poll merged and none after it, and the caller returns.
void mergePass(Bitmap& picture, int q, int tolerance, std::uint32_t& state, const JobContext* job) {
    const int blockRows = picture.height() / 2 - 1;
    const int blockColumns = picture.width() / 2 - 1;
    if (blockRows <= 0 || blockColumns <= 0) return;  // no blocks, no draws
    const std::uint64_t drawsPerRow =
        std::uint64_t{kDrawsPerBlock} * static_cast<std::uint64_t>(blockColumns);
    const std::uint32_t passStart = state;
    const auto mergeRows = [&](int begin, int end) {
        MergeRowWork& work = mergeRowWork(blockColumns);
        std::uint32_t s = RandomJump::steps(drawsPerRow * static_cast<std::uint64_t>(begin)).apply(passStart);
        for (int r = begin; r < end; ++r) {
            s = mergeBlockRow(picture.row(2 * r + q) + 3 * q, picture.row(2 * r + q + 1) + 3 * q,
                              blockColumns, tolerance, s, work);
        }
    };
    if (job) {
        runGatedBands(
            blockRows, gatedBandUnits(2LL * picture.width()), [&](int) { return !job->cancelRequested(); },
            [&](int begin, int end, bool) { mergeRows(begin, end); });
    } else {
        parallelFor(blockRows, mergeRows, 4);
    }
    state = RandomJump::steps(drawsPerRow * static_cast<std::uint64_t>(blockRows)).apply(passStart);
}

// Each channel + shift, clamped, over rows and columns 1.. (row 0 and column 0 keep their values).
// Given a job, stops between bands of rows once its cancel flag is set.
void shiftBrightness(Bitmap& picture, int shift, const JobContext* job) {
    if (shift == 0 || picture.width() < 2) return;
    std::array<std::uint8_t, 256> shifted{};
    for (int v = 0; v < 256; ++v)
        shifted[v] = clampByte(v + shift);
    runUnitsUntilCancel(
        picture.height() - 1, picture.width(), job,
        [&](int begin, int end) {
            for (int y = begin + 1; y <= end; ++y) {
                std::uint8_t* p = picture.row(y);
                for (std::size_t i = 3; i < picture.stride(); ++i)
                    p[i] = shifted[p[i]];
            }
        },
        32);
}

}  // namespace

namespace {

// The filter up to its last steps: false after a cancel.
bool paintUpToTheLastSteps(Bitmap& source, Bitmap& destination, const StyleEnvironment& env,
                           JobContext& job) {
    const TDrawingParameters& parameters = env.parameters;
    RandomState random{RandomState::kFilterSeed};
    destination.reset(source.width(), source.height());
    // Outside preview mode the whole-picture steps look at the cancel flag between bands of rows (the
    // dabs between batches): on a large photo each takes far too long to wait for. A cancel in the
    // finishing steps leaves a half-finished drawing the caller discards.
    const JobContext* polling = job.unlessPreview();
    const auto stopped = [polling] { return polling && polling->cancelRequested(); };

    Soften3x3(source, polling);
    if (stopped()) return false;
    AdjustSaturation(source, 5, job);
    job.keepAliveUnlessPreview();
    if (job.cancelRequested()) return false;
    BlockContrast(source, 25, job);
    job.keepAliveUnlessPreview();
    if (job.cancelRequested()) return false;

    copyUntilCancel(source, destination, polling);
    if (stopped()) return false;
    if (parameters.Style == dsPainting2) paintDabs(destination, env, random, polling);

    const int stage = parameters.Style == dsPainting2 ? 1 : 2;
    for (int pass = 0; pass <= parameters.TrackBar5; ++pass) {
        if (!job.previewMode()) {
            job.reportProgress(pass, parameters.TrackBar5, stage, stage);
            job.keepAlive();
            if (job.cancelRequested()) return false;
        }
        mergePass(destination, pass % 2, parameters.TrackBar1, random.value,
                  job.previewMode() ? nullptr : &job);
    }
    return !stopped();
}

constexpr int kLastSharpenings = 3;

// The last steps made from the top: the brightness shift, the softening, the three sharpenings (each a
// row behind the one before, so that it reads the rows above as they were) and the paper.
class BilateralLastSteps final : public DrawingFromTheTop {
  public:
    BilateralLastSteps(Bitmap painted, const StyleEnvironment& env) : picture_(std::move(painted)) {
        const TDrawingParameters& p = env.parameters;
        shift_ = p.TrackBar3 - 127;
        if (shift_ != 0) {
            for (int v = 0; v < 256; ++v)
                shifted_[static_cast<std::size_t>(v)] = clampByte(v + shift_);
        }
        if (p.SoftenEdges) passes_.emplace_back(picture_, Filter3x3FromTheTop::Kind::Soften);
        for (int i = 0; i < kLastSharpenings; ++i)
            passes_.emplace_back(picture_, Filter3x3FromTheTop::Kind::Sharpen);
        if (p.AddTexture && env.paperTexture) {
            texture_ = env.paperTexture;
            strength_ = textureStrengthValue(p.TextureStrength);
        }
    }
    const Bitmap& picture() const override { return picture_; }
    void drawUpTo(int end) override {
        const int height = picture_.height();
        end = std::min(end, height);
        if (end <= done_) return;
        // Each pass reads the row below the last it makes: the passes before it go one row further.
        const int lead = static_cast<int>(passes_.size());
        shiftUpTo(std::min(height, end + lead));
        for (int k = 0; k < lead; ++k)
            passes_[static_cast<std::size_t>(k)].advance(std::min(height, end + lead - 1 - k));
        if (texture_)
            ApplyPaperTextureRows(picture_, *texture_, strength_, TextureIndex::LessOne, done_, end);
        done_ = end;
    }
    void doneWith(int end) override { picture_.releaseRowsAbove(std::min(end, done_)); }

  private:
    // Rows [shifted, end) shifted in brightness: every row but the first, every column but the first.
    void shiftUpTo(int end) {
        if (end <= shiftedRows_) return;
        const int first = std::max(1, shiftedRows_);
        if (shift_ != 0 && picture_.width() >= 2 && end > first) {
            parallelFor(
                end - first,
                [&](int begin, int stop) {
                    for (int y = first + begin; y < first + stop; ++y) {
                        std::uint8_t* p = picture_.row(y);
                        for (std::size_t i = 3; i < picture_.stride(); ++i)
                            p[i] = shifted_[p[i]];
                    }
                },
                32);
        }
        shiftedRows_ = end;
    }

    Bitmap picture_;
    int shift_ = 0;
    std::array<std::uint8_t, 256> shifted_{};
    std::vector<Filter3x3FromTheTop> passes_;
    const Bitmap* texture_ = nullptr;
    int strength_ = 0;
    int shiftedRows_ = 0, done_ = 0;
};

}  // namespace

void BilateralPaintFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job) {
    if (!paintUpToTheLastSteps(source, destination, env, job)) return;
    const TDrawingParameters& parameters = env.parameters;
    const JobContext* polling = job.unlessPreview();
    const auto stopped = [polling] { return polling && polling->cancelRequested(); };
    shiftBrightness(destination, parameters.TrackBar3 - 127, polling);
    if (stopped()) return;
    if (parameters.SoftenEdges) Soften3x3(destination, polling);
    for (int i = 0; i < kLastSharpenings; ++i) {
        if (stopped()) return;
        Sharpen3x3(destination, polling);
    }
    if (stopped()) return;
    if (parameters.AddTexture && env.paperTexture) {
        ApplyPaperTexture(destination, *env.paperTexture, textureStrengthValue(parameters.TextureStrength),
                          TextureIndex::LessOne, polling);
    }
}

std::unique_ptr<DrawingFromTheTop> BilateralPaintFilterFromTheTop(Bitmap& source, Bitmap&& destination,
                                                                  const StyleEnvironment& env,
                                                                  JobContext& job) {
    Bitmap painted = std::move(destination);
    if (!paintUpToTheLastSteps(source, painted, env, job)) return nullptr;
    return std::make_unique<BilateralLastSteps>(std::move(painted), env);
}

}  // namespace gr
