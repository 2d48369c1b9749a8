// The pencil-sketch filter. Every pixel is an edge or a flat pixel; edges take a strip tone darker
// (or, above the edge intensity, lighter) than the pixel, flat pixels the strip's hatching at their own
// grey level mixed with the left neighbour's colour. The strip row wanders at random along a picture
// row, which is what draws continuous strokes. Extreme pixels are then softened (soften_extremes.h)
// and the paper laid under the drawing.
//
// The generator's draws depend on the pixels, but only through which pixels are flat: a flat pixel
// steps the generator four times, five when it switches the strip row; an edge pixel three times, four
// when it switches. Whether a pixel switches depends on the generator alone. So the pass splits in
// three stages (runBandPipeline): the flat pixels of a band of rows (any order), the walk of the
// generator over the band, which only decides the switches and notes the generator state at every
// pixel (in order, and lean: two pixels per step from precomputed jumps), and the drawing of the band's
// pixels from those states (any order). With two threads the walk of one band runs beside the drawing
// of the band before it.
//
// Plain transcription: reference::PencilSketchFilter in tests/reference/styles_reference_pencil_ink.cpp.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/core/band_pipeline.h"
#include "engine/core/gated_bands.h"
#include "engine/core/pseudo_random.h"
#include "engine/core/vector_builds.h"
#include "engine/finishing/paper_texture.h"
#include "engine/styles/soften_extremes.h"
#include "engine/styles/style_filters.h"

namespace gr {

namespace {

// Strip column 2g serves grey level g, so the strip must reach column 510; rows 0 and SH - 1 are
// never used, so it needs three rows at least.
constexpr int kStripMinWidth = 511;
constexpr int kStripMinHeight = 3;
constexpr int kBandRows = 16;  // rows walked between two rounds of progress and cancel polls

// The strip's tone (mean of its three channels) at column 2g, for every row and grey level: a strip
// row is then one 256-byte array.
std::vector<std::uint8_t> stripTones(const Bitmap& strip) {
    std::vector<std::uint8_t> tones(static_cast<std::size_t>(strip.height()) * 256);
    for (int row = 0; row < strip.height(); ++row) {
        const std::uint8_t* s = strip.row(row);
        std::uint8_t* out = tones.data() + static_cast<std::size_t>(row) * 256;
        for (int g = 0; g < 256; ++g) {
            const std::uint8_t* p = s + 6 * g;
            out[g] = static_cast<std::uint8_t>((p[0] + p[2] + p[1]) / 3);
        }
    }
    return tones;
}

// The generator state n steps on, for the step counts a pixel or two can take.
struct Jumps {
    std::array<RandomJump, 11> by{};
    Jumps() {
        for (std::size_t n = 0; n < by.size(); ++n)
            by[n] = RandomJump::steps(n);
    }
    std::uint32_t operator()(std::size_t n, std::uint32_t state) const { return by[n].apply(state); }
};

// PseudoRandom(100) >= 91 for the advanced state s: the high half of s x 100 reaches 91 exactly when
// s reaches 91 x 2^32 / 100, rounded up.
constexpr std::uint32_t kSwitchFrom = static_cast<std::uint32_t>((91ull << 32) / 100 + 1);
static_assert((std::uint64_t{kSwitchFrom} * 100 >> 32) == 91 &&
              ((std::uint64_t{kSwitchFrom} - 1) * 100 >> 32) == 90);

// The draw PseudoRandom(range) makes from an advanced state.
inline int drawFrom(std::uint32_t state, std::uint32_t range) {
    return static_cast<int>((std::uint64_t{state} * range) >> 32);
}

inline std::uint32_t pick(bool first, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(first);
    return (a & mask) | (b & ~mask);
}

// Steps of one pixel: the draw that decides the switch (PseudoRandom(100)) comes after `test` steps;
// without a switch the pixel takes `stay` steps, with one `go`.
struct PixelSteps {
    std::uint32_t test, stay, go;
};
constexpr PixelSteps kEdgeSteps{3, 3, 4};  // (20), (SH - 3), (100), [(SH - 3)]
constexpr PixelSteps kFlatSteps{1, 4, 5};  // (100), [(SH - 3)], (1), (1), (1)
constexpr PixelSteps stepsOf(std::uint8_t flat) {
    return flat ? kFlatSteps : kEdgeSteps;
}

// The jumps of two pixels of the given kinds, all taken from the state before the first.
struct PairJumps {
    RandomJump test1, stay1, go1, test2AfterStay, test2AfterGo, stayStay, stayGo, goStay, goGo;
};

// Walks the generator over one row of n pixels from `state`, noting the state before every pixel.
// Only the switch decisions steer the walk; two pixels go per step, their four outcomes jumped to
// from the state before the first, so that one multiplication and two selections separate a state
// from the next.
[[gnu::noinline]] std::uint32_t walkRow(const std::uint8_t* flat, int n, std::uint32_t state,
                                        const Jumps& jumps, const std::array<PairJumps, 4>& pairs,
                                        std::uint32_t* states) {
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const PairJumps& p = pairs[static_cast<std::size_t>(2 * flat[3 * i] + flat[3 * i + 3])];
        const std::uint32_t s = state;
        const bool switch1 = p.test1.apply(s) >= kSwitchFrom;
        const std::uint32_t second = pick(switch1, p.go1.apply(s), p.stay1.apply(s));
        const bool switch2 = pick(switch1, p.test2AfterGo.apply(s), p.test2AfterStay.apply(s)) >= kSwitchFrom;
        const std::uint32_t afterGo = pick(switch2, p.goGo.apply(s), p.goStay.apply(s));
        const std::uint32_t afterStay = pick(switch2, p.stayGo.apply(s), p.stayStay.apply(s));
        states[i] = s;
        states[i + 1] = second;
        state = pick(switch1, afterGo, afterStay);
    }
    if (i < n) {
        const PixelSteps k = stepsOf(flat[3 * i]);
        states[i] = state;
        const bool switched = jumps(k.test, state) >= kSwitchFrom;
        state = switched ? jumps(k.go, state) : jumps(k.stay, state);
    }
    return state;
}

std::array<PairJumps, 4> pairJumps() {
    std::array<PairJumps, 4> pairs{};
    for (int first = 0; first < 2; ++first) {
        for (int second = 0; second < 2; ++second) {
            const PixelSteps a = stepsOf(static_cast<std::uint8_t>(first));
            const PixelSteps b = stepsOf(static_cast<std::uint8_t>(second));
            pairs[2 * static_cast<std::size_t>(first) + static_cast<std::size_t>(second)] = {
                RandomJump::steps(a.test),        RandomJump::steps(a.stay),
                RandomJump::steps(a.go),          RandomJump::steps(a.stay + b.test),
                RandomJump::steps(a.go + b.test), RandomJump::steps(a.stay + b.stay),
                RandomJump::steps(a.stay + b.go), RandomJump::steps(a.go + b.stay),
                RandomJump::steps(a.go + b.go)};
        }
    }
    return pairs;
}

struct Settings {
    int edgeThreshold;
    int edgeIntensity;
    int colourIntensity;
    int shift;
    std::uint32_t rowDraw;  // a new strip row is 1..SH-3
    int stripRows;          // SH
};

// x div 10 for x up to 2550 (ten bytes) as a multiply and shift, which vectorizes.
constexpr std::uint32_t kDivide10 = 6554;
constexpr bool dividesBy10Exactly() {
    for (std::uint32_t x = 0; x <= 2550; ++x)
        if ((x * kDivide10) >> 16 != x / 10) return false;
    return true;
}
static_assert(dividesBy10Exactly());

// The pixels of a row are handled in chunks of this many, whose work arrays stay in the first cache.
constexpr int kChunkPixels = 256;

// For the n pixels of source row y (columns 1 .. n), at the first of each pixel's three bytes: flat
// (1) or edge (0), and the grey level. Both are computed at every channel byte in plain byte loops,
// which vectorize (in wider builds too); only the values at a pixel's first byte are ever read.
GR_VECTOR_BUILDS void flatRow(const Bitmap& source, int y, int n, int threshold, std::uint8_t* flat,
                              std::uint8_t* grey) {
    const std::uint8_t* c = source.row(y) + 3;  // column 1; the row goes on to column n + 1
    const std::uint8_t* l = c - 3;
    const std::uint8_t* t = source.row(y - 1) + 3;
    std::array<std::uint8_t, 3 * kChunkPixels + 2> left{}, top{};
    for (int from = 0; from < 3 * n; from += 3 * kChunkPixels) {
        const int bytes = std::min(3 * kChunkPixels, 3 * n - from);
        // Two bytes on, for the sums of three: they lie in column n + 1, which exists.
        for (int j = 0; j < bytes + 2; ++j) {
            const int k = from + j;
            left[j] = static_cast<std::uint8_t>(c[k] > l[k] ? c[k] - l[k] : l[k] - c[k]);
            top[j] = static_cast<std::uint8_t>(c[k] > t[k] ? c[k] - t[k] : t[k] - c[k]);
        }
        for (int j = 0; j < bytes; ++j) {
            const auto dLeft = static_cast<std::uint16_t>(left[j] + left[j + 1] + left[j + 2]);
            const auto dTop = static_cast<std::uint16_t>(top[j] + top[j + 1] + top[j + 2]);
            flat[from + j] = static_cast<std::uint8_t>((dLeft < threshold) & (dTop < threshold));
            const int k = from + j;  // blue; green and red follow
            const auto weighted = static_cast<std::uint32_t>(3 * c[k + 2] + 6 * c[k + 1] + c[k]);
            grey[from + j] = static_cast<std::uint8_t>((weighted * kDivide10) >> 16);
        }
    }
}

// Destination row y - 1 from source row y (`current`, columns 0 .. n - 1: each pixel's left
// neighbour), its flat pixels and grey levels (at each pixel's first byte) and the generator state
// before each pixel.
//
// A pixel's strip lookups go pixel by pixel; what they give is spread over the pixel's three bytes as
// an amount to add and a mask that keeps the left neighbour's byte (flat pixels) or not (edge pixels,
// whose amount is their tone), and a plain byte loop forms the colours.
[[gnu::noinline]] void drawRow(const std::uint8_t* current, Bitmap& destination, int y, int n,
                               const std::uint8_t* flat, const std::uint8_t* grey,
                               const std::uint32_t* states, const std::uint8_t* tones, const Jumps& jumps,
                               const Settings& s) {
    std::uint8_t* out = destination.row(y - 1);
    const std::uint8_t* tone = tones + static_cast<std::size_t>(y % (s.stripRows - 2) + 1) * 256;
    const int greyShare = 100 - s.colourIntensity;
    const bool fullColour = s.colourIntensity == 100;
    std::array<std::int16_t, 3 * kChunkPixels> amount{};
    std::array<std::uint8_t, 3 * kChunkPixels> keep{};
    std::array<std::int16_t, kChunkPixels> stripTone{};
    for (int from = 0; from < n; from += kChunkPixels) {
        const int count = std::min(kChunkPixels, n - from);
        for (int k = 0; k < count; ++k) {
            const int i = from + k;
            const int g = grey[3 * i];
            const std::uint32_t state = states[i];
            std::int16_t add;
            std::uint8_t mask;
            if (flat[3 * i]) {
                const std::uint8_t* switched =
                    tones + static_cast<std::size_t>(drawFrom(jumps(2, state), s.rowDraw) + 1) * 256;
                if (jumps(1, state) >= kSwitchFrom) tone = switched;
                const int strip = tone[g];
                const int d = (strip - g) + (strip - g) / 6;  // truncates toward zero
                add = static_cast<std::int16_t>(d + s.shift);
                mask = 0xFF;
                stripTone[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(strip);
            } else {
                const int r = drawFrom(jumps(1, state), 20);
                const int v = g > s.edgeIntensity ? std::min(255, g + 30 + r) : std::max(1, g - 70 - r);
                tone = tones + static_cast<std::size_t>(drawFrom(jumps(2, state), s.rowDraw) + 1) * 256;
                add = std::max<std::uint8_t>(tone[v], 1);
                mask = 0;
                if (jumps(3, state) >= kSwitchFrom)
                    tone = tones + static_cast<std::size_t>(drawFrom(jumps(4, state), s.rowDraw) + 1) * 256;
            }
            for (std::size_t ch = 0; ch < 3; ++ch) {
                amount[3 * static_cast<std::size_t>(k) + ch] = add;
                keep[3 * static_cast<std::size_t>(k) + ch] = mask;
            }
        }
        const std::uint8_t* l = current + 3 * static_cast<std::size_t>(from);  // left neighbours
        std::uint8_t* o = out + 3 * static_cast<std::size_t>(from);
        if (fullColour) {  // the style's preset: a flat pixel is the shifted colour itself
            for (int j = 0; j < 3 * count; ++j) {
                const auto v = static_cast<std::int16_t>(amount[j] + (l[j] & keep[j]));
                o[j] = static_cast<std::uint8_t>(std::clamp<std::int16_t>(v, 0, 255));  // clamp to 0..255
            }
            continue;
        }
        for (int j = 0; j < 3 * count; ++j) {
            if (!keep[j]) {
                o[j] = static_cast<std::uint8_t>(amount[j]);
                continue;
            }
            const int mixedIn = clampByte(l[j] + amount[j]);
            const int grey100 = greyShare * stripTone[static_cast<std::size_t>(j / 3)];
            o[j] = static_cast<std::uint8_t>((mixedIn * s.colourIntensity + grey100) / 100);  // 0..255
        }
    }
}

}  // namespace

void PencilSketchFilter(const Bitmap& source, Bitmap& destination, const StyleEnvironment& env,
                        JobContext& job) {
    if (env.hatchingStrip == nullptr || env.hatchingStrip->width() < kStripMinWidth ||
        env.hatchingStrip->height() < kStripMinHeight) {
        throw std::invalid_argument("PencilSketchFilter: the hatching strip is missing or too small");
    }
    const TDrawingParameters& parameters = env.parameters;
    if (parameters.AddTexture && env.paperTexture == nullptr) {
        throw std::invalid_argument("PencilSketchFilter: no paper texture");
    }
    const int width = source.width();
    const int height = source.height();

    // The sliders as their ranges hold them; only values from outside the window can lie beyond, and
    // unchecked they would overflow the arithmetic below.
    Settings s{};
    s.edgeThreshold = clampToSlider(dsPencilSketch, SliderRow::TrackBar1, parameters.TrackBar1);
    s.edgeIntensity = clampToSlider(dsPencilSketch, SliderRow::TrackBar2, parameters.TrackBar2);
    s.colourIntensity = clampToSlider(dsPencilSketch, SliderRow::TrackBar5, parameters.TrackBar5);
    s.shift = 2 * (clampToSlider(dsPencilSketch, SliderRow::TrackBar3, parameters.TrackBar3) - 127);
    s.stripRows = env.hatchingStrip->height();
    s.rowDraw = static_cast<std::uint32_t>(s.stripRows - 3);

    const int n = width - 2;      // pixels per row: columns 1 .. W - 2
    const int rows = height - 2;  // rows 1 .. H - 2

    // Drawing over the source itself (the pencil pipeline's turned photo, twice the photo's size, needs
    // no second picture then). Destination row r overwrites source row r, which the preparation of
    // rows r - 1 and r reads (done before r's band is drawn) and the drawing of row r - 1 (which may
    // run beside it, or in the round before). So each row's source row is copied as the row is
    // prepared and drawn from the copy, and what no row draws (the last two columns and rows, or
    // every row from a cancel on) is whitened once no step reads it.
    const bool inPlace = &source == &destination;
    if (inPlace ? n <= 0 || rows <= 0 : destination.width() == width && destination.height() == height) {
        // Nothing drawn reads the source, or a destination that already has the size: it is whitened
        // where it stands, since a fresh picture of the turned photo's size costs a large share of
        // the pass in page faults. Outside preview mode that goes band by band with the cancel flag
        // polled between bands.
        whitenUntilCancel(destination, job.unlessPreview());
        if (job.unlessPreview() && job.cancelRequested()) return;
    } else if (!inPlace) {
        destination.reset(width, height);
    }

    const std::vector<std::uint8_t> tones = stripTones(*env.hatchingStrip);
    const Jumps jumps;
    const std::array<PairJumps, 4> pairs = pairJumps();
    std::uint32_t state = RandomState::kFilterSeed;

    if (n <= 0) {
        // No pixel to draw, yet every row is polled.
        for (int y = 1; y <= rows; ++y) {
            job.reportProgress(y - 1, height - 3, 2, 3);
            if (job.keepAliveAndCheckCancel()) return;  // no softening, no texture after a cancel
        }
    } else if (rows > 0) {
        const std::size_t bandPixels = static_cast<std::size_t>(kBandRows) * static_cast<std::size_t>(n);
        const std::size_t rowBytes = 3 * static_cast<std::size_t>(n);
        // Flat pixels and grey levels of three bands (the one walked, the one drawn, the next one),
        // generator states of two.
        // In place also the source rows those bands draw from (each pixel's left neighbour).
        std::array<std::vector<std::uint8_t>, 3> flats, greys, sourceRows;
        std::array<std::vector<std::uint32_t>, 2> states;
        for (int i = 0; i < 3; ++i) {
            flats[static_cast<std::size_t>(i)].resize(3 * bandPixels);
            greys[static_cast<std::size_t>(i)].resize(3 * bandPixels);
            if (inPlace) sourceRows[static_cast<std::size_t>(i)].resize(3 * bandPixels);
        }
        for (auto& st : states)
            st.resize(bandPixels);
        // Row r of the pipeline is source row r + 1 and destination row r.
        const auto inBand = [](int r) { return static_cast<std::size_t>(r % kBandRows); };
        const auto gate = [&](int r) {
            job.reportProgress(r, height - 3, 2, 3);
            return !job.keepAliveAndCheckCancel();
        };
        const auto findFlats = [&](int band, int r) {
            const std::size_t at = inBand(r) * rowBytes;
            const auto b = static_cast<std::size_t>(band % 3);
            flatRow(source, r + 1, n, s.edgeThreshold, flats[b].data() + at, greys[b].data() + at);
            if (inPlace) std::memcpy(sourceRows[b].data() + at, source.row(r + 1), rowBytes);
        };
        const auto walk = [&](int band, int begin, int end) {
            const std::uint8_t* f = flats[static_cast<std::size_t>(band % 3)].data();
            std::uint32_t* st = states[static_cast<std::size_t>(band % 2)].data();
            for (int r = begin; r < end; ++r)
                state = walkRow(f + inBand(r) * rowBytes, n, state, jumps, pairs, st + inBand(r) * n);
        };
        const auto draw = [&](int band, int r) {
            const auto b = static_cast<std::size_t>(band % 3);
            const std::size_t at = inBand(r) * rowBytes;
            drawRow(inPlace ? sourceRows[b].data() + at : source.row(r + 1), destination, r + 1, n,
                    flats[b].data() + at, greys[b].data() + at,
                    states[static_cast<std::size_t>(band % 2)].data() + inBand(r) * n, tones.data(), jumps,
                    s);
            // Columns n and n + 1 of source row r were last read when rows r - 1 and r were prepared.
            if (inPlace) std::memset(destination.row(r) + rowBytes, 255, 6);
        };
        // A cancel at row y leaves the rows above drawn and the rest white, as a row-by-row pass would.
        const int drawnRows = runBandPipeline(rows, kBandRows, gate, findFlats, walk, draw);
        if (inPlace) {  // the rows still holding the source: the last two, or all from a cancel on
            std::memset(destination.row(drawnRows), 255,
                        destination.stride() * static_cast<std::size_t>(height - drawnRows));
        }
        if (drawnRows < rows) return;  // cancelled: no softening, no texture
    }

    // Outside preview mode the last steps look at the cancel flag too: on a large photo each takes
    // far too long to wait for. A cancel there leaves the drawing half finished for a caller that
    // discards it.
    const JobContext* polling = job.unlessPreview();
    if (parameters.SoftenEdges) SoftenExtremes(destination, polling);
    if (polling && polling->cancelRequested()) return;
    if (parameters.AddTexture) {
        ApplyPaperTexture(destination, *env.paperTexture, textureStrengthValue(parameters.TextureStrength),
                          TextureIndex::Full, polling);
    }
}

}  // namespace gr
