// Painting 1: a brightened, locally contrasted photo smoothed again and again, each pixel taking the
// mean of its 14 neighbours unless that mean strays too far from it, then outlines of strong edges.
//
// The smoothing passes work in place on the prepared photo, each row read as it was before the pass
// (a thread keeps the row it overwrites for the next, and the rows at the edges of its strip are kept
// before the strips start), so the drawing needs no second picture of the photo's size: on a large
// photo that is 36 MB of fresh memory less. The neighbour sums are built from three-row column sums.
//
// Plain transcription: reference::RecursivePaintFilter in tests/reference/styles_reference_painting.cpp.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/gated_bands.h"
#include "engine/core/parallel.h"
#include "engine/core/vector_builds.h"
#include "engine/finishing/paper_texture.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/pixel/pixel_ops.h"
#include "engine/styles/style_filters.h"

namespace gr {

namespace {

// x div 14 for the sums that occur (0 .. 14 x 255) as a multiply and shift, which vectorizes.
constexpr std::uint32_t kDivide14 = 4682;
constexpr bool dividesBy14Exactly() {
    for (std::uint32_t x = 0; x <= 14 * 255; ++x)
        if ((x * kDivide14) >> 16 != x / 14) return false;
    return true;
}
static_assert(dividesBy14Exactly());

// Per-row work arrays of one range of rows, and byte masks that pick the first, second and third
// channel of every pixel (so that a pixel's decision can be spread over its three bytes in a plain
// byte loop).
struct SmoothingRows {
    std::vector<std::uint16_t> columnSums;
    std::vector<std::uint8_t> means;
    std::vector<std::uint8_t> strays;  // 0xFF where a channel's mean differs too much, with 2 bytes of margin
    std::array<std::vector<std::uint8_t>, 3> channelMask;
    std::vector<std::uint8_t> ring;  // two rows of the picture as they were before the pass

    explicit SmoothingRows(std::size_t stride)
        : columnSums(stride + 3), means(stride), strays(stride + 4, 0), ring(2 * stride) {
        for (int c = 0; c < 3; ++c) {
            channelMask[c].resize(stride);
            for (std::size_t i = 0; i < stride; ++i)
                channelMask[c][i] = i % 3 == static_cast<std::size_t>(c) ? 0xFF : 0;
        }
    }
};

// The calling thread's work arrays for rows of this stride, built once and kept. At one engine thread
// a pass runs band after band of a single row (the cancel flag is polled between rows), and building
// the arrays for every band cost three times the smoothing itself. The arrays carry nothing from one
// row to the next that is read before it is written.
SmoothingRows& smoothingRows(std::size_t stride) {
    thread_local std::optional<SmoothingRows> work;
    if (!work || work->means.size() != stride) work.emplace(stride);
    return *work;
}

// Smooths one row (within 2..H-2) from the rows above, at and below it as they were before the pass,
// columns 2..W-2, falling back to the reference row where the neighbourhood mean differs from the
// pixel by more than `threshold` in any channel. `target` may be `here` itself: `here` is read in full
// before the first byte is written. Needs W >= 4.
//
// The window of column W-2 reaches column W, which does not exist: that missing column counts as a
// copy of column W-1 (so the sum still has 14 pixels and still divides by 14).
[[gnu::always_inline]] inline void smoothRowLoops(const std::uint8_t* above, const std::uint8_t* here,
                                                  const std::uint8_t* below, const std::uint8_t* fallback,
                                                  std::uint8_t* target, int width, std::uint8_t threshold,
                                                  SmoothingRows& work) {
    const std::size_t stride = 3 * static_cast<std::size_t>(width);
    std::uint16_t* sums = work.columnSums.data();
    std::uint8_t* mean = work.means.data();
    std::uint8_t* stray = work.strays.data() + 2;  // stray[-2] .. stray[stride + 1] exist
    const std::uint8_t* first = work.channelMask[0].data();
    const std::uint8_t* second = work.channelMask[1].data();
    const std::uint8_t* third = work.channelMask[2].data();
    const std::size_t from = 6;              // column 2
    const std::size_t to = 3 * (width - 1);  // column W-1, exclusive
    for (std::size_t i = 0; i < stride; ++i) {
        sums[i] = static_cast<std::uint16_t>(above[i] + here[i] + below[i]);
    }
    for (std::size_t i = stride; i < stride + 3; ++i)
        sums[i] = sums[i - 3];  // the missing column W
    for (std::size_t i = from; i < to; ++i) {
        const auto around = static_cast<std::uint16_t>(sums[i - 6] + sums[i - 3] + sums[i] + sums[i + 3] +
                                                       sums[i + 6] - here[i]);
        const auto m = static_cast<std::uint8_t>((static_cast<std::uint32_t>(around) * kDivide14) >> 16);
        mean[i] = m;
        const auto difference = static_cast<std::uint8_t>(m > here[i] ? m - here[i] : here[i] - m);
        stray[i] = difference > threshold ? 0xFF : 0;
    }
    // A pixel falls back when any of its channels strays: spread that over its three bytes.
    for (std::size_t i = from; i < to; ++i) {
        const auto fallsBack =
            static_cast<std::uint8_t>((first[i] & (stray[i] | stray[i + 1] | stray[i + 2])) |
                                      (second[i] & (stray[i - 1] | stray[i] | stray[i + 1])) |
                                      (third[i] & (stray[i - 2] | stray[i - 1] | stray[i])));
        target[i] = static_cast<std::uint8_t>((fallback[i] & fallsBack) | (mean[i] & ~fallsBack));
    }
}

// The row's byte loops in wider vector builds too: they are most of painting 1's time.
GR_VECTOR_BUILDS
void smoothRow(const std::uint8_t* above, const std::uint8_t* here, const std::uint8_t* below,
               const std::uint8_t* fallback, std::uint8_t* target, int width, std::uint8_t threshold,
               SmoothingRows& work) {
    smoothRowLoops(above, here, below, fallback, target, width, threshold, work);
}

// One smoothing pass over `picture` in place, with the result of a pass that reads a copy: each row
// is read as it was before the pass. A thread smooths a strip of rows top down and keeps the row it
// is about to overwrite for the next one; the rows next to another strip's, which that strip
// overwrites meanwhile, are kept before the strips start, and so is the last row of each band for
// the band below it.
//
// The cancel flag is polled between rows: a pass over a large photo takes too long to wait for. A
// cancelled pass stops with the rows before the poll smoothed and none after it.
void smoothingPass(Bitmap& picture, const Bitmap& reference, int threshold, const JobContext& job) {
    const int width = picture.width();
    const int height = picture.height();
    if (width < 4 || height < 4) return;  // no pixel has its full window
    // Channel differences lie in 0..255, so a threshold of 255 or more lets no pixel fall back, and a
    // negative one (an out-of-range slider value) makes every pixel fall back.
    if (threshold > 255) threshold = 255;
    const std::size_t stride = picture.stride();
    if (threshold < 0) {
        runGatedBands(
            height - 3, gatedBandUnits(width), [&](int) { return !job.cancelRequested(); },
            [&](int begin, int end, bool) {
                for (int y = begin + 2; y < end + 2; ++y)
                    std::memcpy(picture.row(y) + 6, reference.row(y) + 6, stride - 9);
            });
        return;
    }
    const auto limit = static_cast<std::uint8_t>(threshold);
    const auto rowBytes = [stride](int rows) { return stride * static_cast<std::size_t>(rows); };

    // Rows 2 .. H-2 change. Each band's strips, and the rows kept for them: for strip k, the row above
    // its first (kept[2k]) and the row below its last (kept[2k + 1]), as they were.
    const int threads = engineThreads();
    const int stripsPerBand = threads <= 1 ? 1 : 4 * threads;
    std::vector<std::uint8_t> kept(rowBytes(2 * stripsPerBand));
    std::vector<std::uint8_t> lastAbove(stride);  // the row above the next band, as it was
    std::memcpy(lastAbove.data(), picture.row(1), stride);
    const auto keptRow = [&](int k) { return kept.data() + rowBytes(k); };

    // Rows 2 .. H-2, a unit each.
    runGatedBandSpans(
        height - 3, gatedBandUnits(width), [&](int) { return !job.cancelRequested(); },
        [&](int begin, int end, bool) {
            const int first = begin + 2, last = end + 2;  // rows [first, last)
            const int rows = last - first;
            const int strips = std::min(stripsPerBand, rows);
            const auto stripStart = [&](int k) {
                return first + static_cast<int>(static_cast<long long>(rows) * k / strips);
            };
            std::memcpy(keptRow(0), lastAbove.data(), stride);
            for (int k = 0; k < strips; ++k) {
                const int top = stripStart(k), bottom = stripStart(k + 1);  // rows [top, bottom)
                if (k > 0) std::memcpy(keptRow(2 * k), picture.row(top - 1), stride);
                std::memcpy(keptRow(2 * k + 1), picture.row(bottom), stride);
            }
            std::memcpy(lastAbove.data(), picture.row(last - 1), stride);
            parallelFor(
                strips,
                [&](int firstStrip, int stripEnd) {
                    SmoothingRows& work = smoothingRows(stride);
                    // Two rows: the one above, as it was, and the next.
                    std::uint8_t* ring = work.ring.data();
                    for (int k = firstStrip; k < stripEnd; ++k) {
                        const int top = stripStart(k), bottom = stripStart(k + 1);
                        const std::uint8_t* above = keptRow(2 * k);
                        for (int y = top; y < bottom; ++y) {
                            std::uint8_t* here = picture.row(y);
                            std::uint8_t* saved = ring + rowBytes(y % 2);
                            const std::uint8_t* below =
                                y + 1 == bottom ? keptRow(2 * k + 1) : picture.row(y + 1);
                            if (y + 1 < bottom) std::memcpy(saved, here, stride);
                            smoothRow(above, here, below, reference.row(y), here, width, limit, work);
                            above = saved;
                        }
                    }
                },
                1);
        });
}

// Makes `to` equal to `from` outside the area the smoothing passes write (rows 2..H-2, columns
// 2..W-2), which is all of the picture when that area is empty.
void copyOutsideSmoothedArea(const Bitmap& from, Bitmap& to) {
    const int width = from.width();
    const int height = from.height();
    if (width < 4 || height < 4) {
        to = from;
        return;
    }
    for (int y : {0, 1, height - 1})
        std::memcpy(to.row(y), from.row(y), from.stride());
    const std::size_t last = 3 * static_cast<std::size_t>(width - 1);
    for (int y = 2; y <= height - 2; ++y) {
        std::memcpy(to.row(y), from.row(y), 6);
        std::memcpy(to.row(y) + last, from.row(y) + last, 3);
    }
}

inline int absoluteDifferenceSum(const std::uint8_t* p, const std::uint8_t* q) {
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
}

// Outlines pixels whose left or upper neighbour in `softened` differs by at least the threshold with
// the softened colour 2 % darker; shifts the brightness of the others. Rows and columns 1.. only.
// Given a job, stops between bands of rows once its cancel flag is set.
// Edge pass tables: darker edges, the other pixels shifted in brightness.
struct EdgeTables {
    int threshold = 0;
    std::array<std::uint8_t, 256> darker{};
    std::array<std::uint8_t, 256> shifted{};
    EdgeTables(int edgeIntensity, int brightness) : threshold(255 - edgeIntensity) {
        for (int v = 0; v < 256; ++v) {
            darker[v] = static_cast<std::uint8_t>(v * 98 / 100);
            shifted[v] = clampByte(v + brightness - 127);
        }
    }
};

// Rows [first, end) of the edge pass (rows from 1: each reads the softened row above).
void edgeRows(const Bitmap& softened, Bitmap& destination, int first, int end, const EdgeTables& t) {
    for (int y = first; y < end; ++y) {
        const std::uint8_t* up = softened.row(y - 1);
        const std::uint8_t* s = softened.row(y);
        std::uint8_t* d = destination.row(y);
        for (std::size_t i = 3; i < softened.stride(); i += 3) {
            const bool edge = absoluteDifferenceSum(s + i, s + i - 3) >= t.threshold ||
                              absoluteDifferenceSum(s + i, up + i) >= t.threshold;
            if (edge) {
                d[i] = t.darker[s[i]];
                d[i + 1] = t.darker[s[i + 1]];
                d[i + 2] = t.darker[s[i + 2]];
            } else {
                d[i] = t.shifted[d[i]];
                d[i + 1] = t.shifted[d[i + 1]];
                d[i + 2] = t.shifted[d[i + 2]];
            }
        }
    }
}

void edgePass(const Bitmap& softened, Bitmap& destination, int edgeIntensity, int brightness,
              const JobContext* job) {
    const int width = softened.width();
    const int height = softened.height();
    if (width < 2 || height < 2) return;
    const EdgeTables tables(edgeIntensity, brightness);
    runUnitsUntilCancel(
        height - 1, width, job,
        [&](int begin, int end) { edgeRows(softened, destination, begin + 1, end + 1, tables); }, 32);
}

// The drawing's softening and paper made from the top. The once-softened photo's second softening and
// the edges come before, whole: the photo is then gone before the frame step's pictures come in.
class RecursiveLastSteps final : public DrawingFromTheTop {
  public:
    RecursiveLastSteps(Bitmap drawing, const StyleEnvironment& env)
        : drawing_(std::move(drawing)), soften_(drawing_, Filter3x3FromTheTop::Kind::Soften) {
        if (env.parameters.AddTexture && env.paperTexture) {
            texture_ = env.paperTexture;
            strength_ = textureStrengthValue(env.parameters.TextureStrength);
        }
    }
    const Bitmap& picture() const override { return drawing_; }
    void drawUpTo(int end) override {
        end = std::min(end, drawing_.height());
        if (end <= done_) return;
        soften_.advance(end);
        if (texture_)
            ApplyPaperTextureRows(drawing_, *texture_, strength_, TextureIndex::LessOne, done_, end);
        done_ = end;
    }
    void doneWith(int end) override { drawing_.releaseRowsAbove(std::min(end, done_)); }

  private:
    Bitmap drawing_;
    Filter3x3FromTheTop soften_;
    const Bitmap* texture_ = nullptr;
    int strength_ = 0;
    int done_ = 0;
};

// The filter up to its last steps; reference gets the once-softened photo. False after a cancel.
bool smoothUpToTheLastSteps(Bitmap& source, Bitmap& destination, Bitmap& reference,
                            const StyleEnvironment& env, JobContext& job) {
    const TDrawingParameters& parameters = env.parameters;
    // Outside preview mode the whole-picture steps look at the cancel flag between bands of rows: on a
    // large photo each takes far too long to wait for. A cancel in the preparation is caught before
    // the first pass, one in the finishing steps leaves a half-finished drawing the caller discards.
    const JobContext* polling = job.unlessPreview();
    const auto stopped = [polling] { return polling && polling->cancelRequested(); };
    Soften3x3(source, polling);
    if (stopped()) return false;  // not even the softened photo: the caller discards the drawing
    copyUntilCancel(source, reference, polling);  // the once-softened photo
    if (stopped()) return false;

    Soften3x3(source, polling);
    bool going = !stopped();
    for (int i = 0; i < 4 && going; ++i) {
        AdjustSaturation(source, 10, job);
        going = !stopped();
    }
    if (going) Lighten(source, 10, polling);
    if (going && !stopped()) BlockContrast(source, 25, job);

    // The passes smooth the prepared source in place. Only the first pass reads its border, which
    // differs from the once-softened photo's; the smoothing never writes the border, and the drawing
    // keeps the once-softened photo's there, so the source takes it after that pass.
    const int threshold = parameters.TrackBar1 / 2;
    for (int pass = 0; pass <= parameters.TrackBar5; ++pass) {
        job.reportProgress(pass, parameters.TrackBar5, 1, 1);
        job.keepAliveUnlessPreview();
        if (job.cancelRequested()) {
            // The drawing is the last finished pass, or the once-softened photo before the first.
            if (pass == 0) {
                destination = std::move(reference);
            } else {
                reference = Bitmap();  // its memory serves the copy: no fresh pages on the way out
                destination = source;
            }
            return false;
        }
        smoothingPass(source, reference, threshold, job);
        if (pass == 0) copyOutsideSmoothedArea(reference, source);
    }
    destination = std::move(source);
    return !job.cancelRequested();
}

}  // namespace

void RecursivePaintFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job) {
    Bitmap reference;
    if (!smoothUpToTheLastSteps(source, destination, reference, env, job)) return;
    const TDrawingParameters& parameters = env.parameters;
    const JobContext* polling = job.unlessPreview();
    const auto stopped = [polling] { return polling && polling->cancelRequested(); };
    source = std::move(reference);
    Soften3x3(source, polling);
    if (stopped()) return;
    edgePass(source, destination, parameters.TrackBar2, parameters.TrackBar3, polling);
    if (stopped()) return;
    Soften3x3(destination, polling);
    if (stopped()) return;
    if (parameters.AddTexture && env.paperTexture) {
        ApplyPaperTexture(destination, *env.paperTexture, textureStrengthValue(parameters.TextureStrength),
                          TextureIndex::LessOne, polling);
    }
}

std::unique_ptr<DrawingFromTheTop> RecursivePaintFilterFromTheTop(Bitmap& source, const StyleEnvironment& env,
                                                                  JobContext& job) {
    Bitmap destination, reference;
    if (!smoothUpToTheLastSteps(source, destination, reference, env, job)) return nullptr;
    const TDrawingParameters& parameters = env.parameters;
    const JobContext* polling = job.unlessPreview();
    Soften3x3(reference, polling);
    if (polling && polling->cancelRequested()) return nullptr;
    edgePass(reference, destination, parameters.TrackBar2, parameters.TrackBar3, polling);
    if (polling && polling->cancelRequested()) return nullptr;
    return std::make_unique<RecursiveLastSteps>(std::move(destination), env);
}

}  // namespace gr
