// The pencil-sketch filter. Every pixel is an edge or a flat pixel; edges take a strip tone darker
// (or, above the edge intensity, lighter) than the pixel, flat pixels the strip's hatching at their own
// grey level mixed with the left neighbour's colour. The strip row wanders at random along a picture
// row, which is what draws continuous strokes.
//
// The generator's draws depend on the pixels (edge pixels draw more, and a row switch draws once more),
// so the main pass cannot be split into independent ranges: it runs in order, kept lean instead.

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "engine/core/pseudo_random.h"
#include "engine/finishing/paper_texture.h"
#include "engine/styles/style_filters.h"

namespace gr {

namespace {

// Strip column 2g serves grey level g, so the strip must reach column 510; rows 0 and SH - 1 are
// never used, so it needs three rows at least.
constexpr int kStripMinWidth = 511;
constexpr int kStripMinHeight = 3;

// The strip's tone (mean of its three channels) at column 2g, for every row and grey level: a strip
// row is then one 256-byte array, fetched again only when the row changes.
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

// In place, in reading order: a pixel sees its upper and left neighbours already softened.
void softenExtremes(Bitmap& picture) {
    const int width = picture.width();
    const int height = picture.height();
    for (int y = 1; y <= height - 2; ++y) {
        const std::uint8_t* above = picture.row(y - 1);
        std::uint8_t* here = picture.row(y);
        const std::uint8_t* below = picture.row(y + 1);
        for (int x = 1; x <= width - 2; ++x) {
            std::uint8_t* p = here + 3 * x;
            const int m = (p[0] + p[1] + p[2]) / 3;
            if (m != 1 && m < 254) continue;
            for (int c = 0; c < 3; ++c) {
                const int i = 3 * x + c;
                const int neighbours = above[i - 3] + above[i] + above[i + 3] + here[i - 3] + here[i + 3] +
                                       below[i - 3] + below[i] + below[i + 3];
                here[i] = static_cast<std::uint8_t>((2 * here[i] + neighbours) / 10);  // at most 255
            }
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
    const int stripHeight = env.hatchingStrip->height();

    // The sliders as their ranges hold them; only values from outside the window can lie beyond, and
    // unchecked they would overflow the arithmetic below.
    const int edgeThreshold = clampToSlider(dsPencilSketch, SliderRow::TrackBar1, parameters.TrackBar1);
    const int edgeIntensity = clampToSlider(dsPencilSketch, SliderRow::TrackBar2, parameters.TrackBar2);
    const int colourIntensity = clampToSlider(dsPencilSketch, SliderRow::TrackBar5, parameters.TrackBar5);
    const int shift = 2 * (clampToSlider(dsPencilSketch, SliderRow::TrackBar3, parameters.TrackBar3) - 127);
    const int greyShare = 100 - colourIntensity;
    const bool fullColour = colourIntensity == 100;

    RandomState random{RandomState::kFilterSeed};
    // The three PseudoRandom(1) draws of a flat pixel always read column 2g; only their steps matter.
    const RandomJump threeSteps = RandomJump::steps(3);
    const RandomJump fourSteps = RandomJump::steps(4);
    const std::vector<std::uint8_t> tones = stripTones(*env.hatchingStrip);
    const auto toneRow = [&tones](int stripRow) {
        return tones.data() + static_cast<std::size_t>(stripRow) * 256;
    };
    const std::int32_t rowDraw = stripHeight - 3;  // a new strip row is 1..SH-3

    // A destination that already has the size is whitened in place: a fresh picture of the turned
    // photo's size costs a large share of the pass in page faults.
    if (destination.width() == width && destination.height() == height) {
        destination.fillWhite();
    } else {
        destination.reset(width, height);
    }

    for (int y = 1; y <= height - 2; ++y) {
        job.reportProgress(y - 1, height - 3, 2, 3);
        if (job.keepAliveAndCheckCancel()) return;  // no softening, no texture after a cancel

        const std::uint8_t* tone = toneRow(y % (stripHeight - 2) + 1);
        const std::uint8_t* current = source.row(y);
        const std::uint8_t* above = source.row(y - 1);
        std::uint8_t* out = destination.row(y - 1);

        for (int x = 1; x <= width - 2; ++x) {
            const std::uint8_t* c = current + 3 * x;  // blue, green, red
            const std::uint8_t* l = c - 3;
            const std::uint8_t* t = above + 3 * x;
            const int grey = (3 * c[2] + 6 * c[1] + c[0]) / 10;
            const int dLeft = std::abs(c[2] - l[2]) + std::abs(c[1] - l[1]) + std::abs(c[0] - l[0]);
            const int dTop = std::abs(c[2] - t[2]) + std::abs(c[1] - t[1]) + std::abs(c[0] - t[0]);
            const bool flat = dLeft < edgeThreshold && dTop < edgeThreshold;
            std::uint8_t* o = out + 3 * (x - 1);

            if (!flat) {
                int v;
                if (grey > edgeIntensity) {
                    v = grey + 30 + PseudoRandom(random, 20);
                    if (v > 255) v = 255;
                } else {
                    v = grey - 70 - PseudoRandom(random, 20);
                    if (v < 1) v = 1;
                }
                tone = toneRow(PseudoRandom(random, rowDraw) + 1);
                std::uint8_t u = tone[v];
                if (u == 0) u = 1;
                if (PseudoRandom(random, 100) >= 91) tone = toneRow(PseudoRandom(random, rowDraw) + 1);
                o[0] = o[1] = o[2] = u;
                continue;
            }

            // The state after the usual four steps is computed beside the first draw, so the chain
            // of dependent multiplications from pixel to pixel stays one step long.
            RandomState next = random;
            if (PseudoRandom(next, 100) >= 91) {
                tone = toneRow(PseudoRandom(next, rowDraw) + 1);
                random.value = threeSteps.apply(next.value);
            } else {
                random.value = fourSteps.apply(random.value);
            }
            const int strip = tone[grey];
            const int d = (strip - grey) + (strip - grey) / 6;  // truncates toward zero
            const int offset = d + shift;
            if (fullColour) {  // the style's preset: the mix is the shifted colour itself
                o[0] = clampByte(l[0] + offset);
                o[1] = clampByte(l[1] + offset);
                o[2] = clampByte(l[2] + offset);
            } else {
                const int grey100 = greyShare * strip;
                for (int ch = 0; ch < 3; ++ch) {
                    const int mixedIn = clampByte(l[ch] + offset);
                    o[ch] = static_cast<std::uint8_t>((mixedIn * colourIntensity + grey100) / 100);  // 0..255
                }
            }
        }
    }

    if (parameters.SoftenEdges) softenExtremes(destination);
    if (parameters.AddTexture) {
        ApplyPaperTexture(destination, *env.paperTexture, textureStrengthValue(parameters.TextureStrength),
                          TextureIndex::Full);
    }
}

}  // namespace gr
