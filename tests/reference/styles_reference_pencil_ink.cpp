/*
 * Draws a photo as pencil hatching or as pen and ink, or just gives it a paper grain. Both drawing
 * filters compare each pixel with its left and upper neighbours: a strong change becomes a stroke,
 * and a flat area is filled from a prepared picture chosen by its brightness. The pencil filter
 * also uses a generator with a constant seed, so each draw influences the pixels after it.
 * Optional softening comes before the optional texture, so the grain stays sharp. The strip and
 * the tiles must be present in the environment, and so must the paper when the texture is on.
 */
#include "reference/styles_reference_pencil_ink.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/pseudo_random.h"
#include "engine/finishing/paper_texture.h"
#include "engine/parameters/drawing_parameters.h"
#include "reference/ops_reference.h"
#include "reference/reference_support.h"

namespace gr::reference {

namespace {

// The values are the channel positions within a pixel, blue first.
enum Channel { B = 0, G = 1, R = 2 };

// The sliders as the window holds them: values from elsewhere are first brought into their ranges.
struct Sliders {
    // The braces in slidersOf fill these by position, with TrackBar5 before TrackBar3. All are
    // ints, so a changed order would swap sliders without a compile error.
    int TrackBar1, TrackBar2, TrackBar5, TrackBar3;
};
// TrackBar5 stops at 100 because it is used as a percentage together with 100 - TrackBar5.
Sliders slidersOf(const TDrawingParameters& p) {
    return {std::clamp(p.TrackBar1, 0, 255), std::clamp(p.TrackBar2, 0, 255), std::clamp(p.TrackBar5, 0, 100),
            std::clamp(p.TrackBar3, 0, 255)};
}

}  // namespace

// Softens pixels whose mean is 1 or at least 254; a mean of 0 is left alone. The outer frame is
// skipped because it lacks some of the eight neighbours.
void SoftenExtremes(Bitmap& picture) {
    const int W = picture.width();
    const int H = picture.height();
    for (int y = 1; y <= H - 2; ++y) {
        for (int x = 1; x <= W - 2; ++x) {
            const int m = (at(picture, x, y, B) + at(picture, x, y, G) + at(picture, x, y, R)) / 3;
            if (m == 1 || m >= 254) {
                for (int c : {B, G, R}) {
                    // The centre counts twice and the neighbours once, 10 parts in all. A value of
                    // 255 among eight neighbours of 100 becomes (510 + 800) / 10 = 131.
                    int sum = 2 * at(picture, x, y, c);
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            if (dx != 0 || dy != 0) sum += at(picture, x + dx, y + dy, c);
                        }
                    }
                    at(picture, x, y, c) = static_cast<std::uint8_t>(sum / 10);
                }
            }
        }
    }
}

// The strip holds the hatching, with two columns for each grey level and its rows as variations of
// the stroke. A pixel looks up its grey there. Strokes use the looked-up grey directly, and flat
// areas use it to shade the photo's colour.
void PencilSketchFilter(const Bitmap& source, Bitmap& destination, const StyleEnvironment& env,
                        JobContext& job) {
    const TDrawingParameters& p = env.parameters;
    const Sliders s = slidersOf(p);
    const Bitmap& strip = *env.hatchingStrip;
    const int SH = strip.height();
    const int W = source.width();
    const int H = source.height();

    RandomState random{1969};
    destination.reset(W, H);

    for (int y = 1; y <= H - 2; ++y) {
        job.reportProgress(y - 1, H - 3, 2, 3);
        job.keepAliveUnlessPreview();
        if (job.cancelRequested()) return;
        // Starts each line on a strip row between 1 and SH - 2, leaving out the first and last.
        // With SH = 100, y = 97 gives row 98 and y = 98 gives row 1. The row then carries over
        // from pixel to pixel until a draw changes it.
        int stripRow = (y % (SH - 2)) + 1;
        for (int x = 1; x <= W - 2; ++x) {
            const int g = (3 * at(source, x, y, R) + 6 * at(source, x, y, G) + at(source, x, y, B)) / 10;
            int dL = 0;
            int dT = 0;
            for (int c = 0; c < 3; ++c) {
                dL += std::abs(at(source, x, y, c) - at(source, x - 1, y, c));
                dT += std::abs(at(source, x, y, c) - at(source, x, y - 1, c));
            }
            // A difference equal to TrackBar1 already counts as an edge here, unlike in
            // PenAndInkFilter.
            const bool flat = dL < s.TrackBar1 && dT < s.TrackBar1;

            int u = 0;
            if (!flat) {
                int v;
                // Pushes strokes away from the middle: greys above TrackBar2 become lighter by at
                // least 30, the others darker by at least 70. The limits keep v a valid grey for
                // the strip lookup.
                if (g > s.TrackBar2) {
                    v = g + 30 + PseudoRandom(random, 20);
                    if (v > 255) v = 255;
                } else {
                    v = g - 70 - PseudoRandom(random, 20);
                    if (v < 1) v = 1;
                }
                stripRow = PseudoRandom(random, SH - 3) + 1;
                u = (at(strip, 2 * v, stripRow, B) + at(strip, 2 * v, stripRow, R) +
                     at(strip, 2 * v, stripRow, G)) /
                    3;
                // A stroke of 0 would be passed over by SoftenExtremes, whereas a mean of 1 is
                // softened.
                if (u == 0) u = 1;
            }
            // Drawn for every pixel. On a flat pixel a new row applies at once; on an edge pixel u
            // is already known, so it affects the pixels that follow.
            if (PseudoRandom(random, 100) >= 91) stripRow = PseudoRandom(random, SH - 3) + 1;

            if (!flat) {
                // The result is written one pixel up and to the left, so the last two rows and
                // columns keep what the reset gave them.
                for (int c = 0; c < 3; ++c)
                    at(destination, x - 1, y - 1, c) = static_cast<std::uint8_t>(u);
            } else {
                const int sb = at(strip, 2 * g + PseudoRandom(random, 1), stripRow, B);
                const int sr = at(strip, 2 * g + PseudoRandom(random, 1), stripRow, R);
                const int sg = at(strip, 2 * g + PseudoRandom(random, 1), stripRow, G);
                const int t = (sb + sr + sg) / 3;
                // The strip's departure from the grey is enlarged by a sixth: t = 160 and g = 100
                // give 60 + 10 = 70. TrackBar3 = 127 adds no brightness.
                const int d = (t - g) + (t - g) / 6;
                const int k = 2 * (s.TrackBar3 - 127);
                for (int c : {R, G, B}) {
                    const int value = clamp255(at(source, x - 1, y, c) + d + k);
                    // Mixes colour and plain hatching. With value = 200, t = 100 and TrackBar5 =
                    // 25 the result is 125; at 0 the pixel is pure grey.
                    at(destination, x - 1, y - 1, c) =
                        static_cast<std::uint8_t>((value * s.TrackBar5 + (100 - s.TrackBar5) * t) / 100);
                }
            }
        }
    }

    if (p.SoftenEdges) SoftenExtremes(destination);
    if (p.AddTexture) {
        reference::ApplyPaperTexture(destination, *env.paperTexture, textureStrength(p.TextureStrength),
                                     TextureIndex::Full);
    }
}

// Changes the source in place: the blur removes small differences that would otherwise be inked as
// edges.
void PenAndInkFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job) {
    const TDrawingParameters& p = env.parameters;
    const Sliders s = slidersOf(p);
    const auto& tiles = *env.inkTiles;
    const int W = source.width();
    const int H = source.height();

    destination.reset(W, H);
    reference::BoxBlur3x3(source);
    reference::Lighten(source, 10);
    reference::AdjustSaturation(source, 25, job);

    for (int y = 1; y <= H - 1; ++y) {
        job.reportProgress(y - 1, H - 2, 1, 1);
        job.keepAliveUnlessPreview();
        if (job.cancelRequested()) return;
        for (int x = 1; x <= W - 1; ++x) {
            // The mean brightness in steps of 25, from 0 to 10: a mean of 130 gives 5.
            const int n = ((at(source, x, y, R) + at(source, x, y, G) + at(source, x, y, B)) / 3) / 25;
            int dT = 0;
            int dL = 0;
            for (int c = 0; c < 3; ++c) {
                dT += std::abs(at(source, x, y - 1, c) - at(source, x, y, c));
                dL += std::abs(at(source, x - 1, y, c) - at(source, x, y, c));
            }
            if (dT > s.TrackBar1 || dL > s.TrackBar1) {
                const int e = dT + dL;
                for (int c = 0; c < 3; ++c) {
                    // Stronger edges are darker. With n = 4, e = 100 and TrackBar2 = 55 the ink is
                    // 4 - 100 + 200 = 104.
                    at(destination, x, y, c) = static_cast<std::uint8_t>(clamp255(n - e + 255 - s.TrackBar2));
                }
            } else if (n <= 8) {
                // The tiles are laid on the picture's grid: 100 x 200 for the program's own tiles.
                const Bitmap& tile = tiles[static_cast<std::size_t>(n)];
                for (int c = 0; c < 3; ++c) {
                    const int t = at(tile, x % tile.width(), y % tile.height(), c);
                    at(destination, x, y, c) = static_cast<std::uint8_t>(clamp255(t + 2 * s.TrackBar3 - 255));
                }
            }
        }
    }

    if (p.SoftenEdges) reference::Soften3x3(destination);
    if (p.AddTexture) {
        reference::ApplyPaperTexture(destination, *env.paperTexture, 2 * textureStrength(p.TextureStrength),
                                     TextureIndex::Full);
    }
}

// The destination takes its size from the source, which stays unchanged.
void TextureOnlyFilter(const Bitmap& source, Bitmap& destination, const StyleEnvironment& env) {
    destination = source;
    if (env.parameters.SoftenEdges) reference::Soften3x3(destination);
    if (env.parameters.AddTexture) {
        reference::ApplyPaperTexture(destination, *env.paperTexture,
                                     textureStrength(env.parameters.TextureStrength), TextureIndex::LessOne);
    }
}

}  // namespace gr::reference
