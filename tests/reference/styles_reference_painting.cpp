/*
 * Turns a photo into a painting in three ways: repeated averaging of neighbours, random joining of
 * similar pixels, and a rank filter on each colour channel. The first two prepare the source
 * picture in place, so the caller's copy changes, then build the result in the destination and lay
 * the paper texture last. The third leaves the source alone and fills a destination that must
 * already have its size. The random filter draws from one generator with a constant seed, so the
 * number and order of draws decide the bytes. A cancelled job returns at once and the remaining
 * steps are left undone.
 */
#include "reference/styles_reference_painting.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/core/pseudo_random.h"
#include "engine/finishing/paper_texture.h"
#include "engine/parameters/drawing_parameters.h"
#include "reference/ops_reference.h"
#include "reference/reference_support.h"

namespace gr::reference {

namespace {

// Does nothing when the texture is switched off or the paper pointer is null. Both callers run it
// after their last softening or sharpening, which would otherwise alter the grain too.
void applyTexture(Bitmap& picture, const StyleEnvironment& env) {
    if (!env.parameters.AddTexture || env.paperTexture == nullptr) return;
    reference::ApplyPaperTexture(picture, *env.paperTexture, textureStrength(env.parameters.TextureStrength),
                                 TextureIndex::LessOne);
}

}  // namespace

// Works with two versions of the photo. The once-softened reference supplies detail, while the
// source, softened again and made stronger and lighter, supplies the flat paint. Each pass picks
// one of the two for every inner pixel.
void RecursivePaintFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job) {
    const TDrawingParameters& p = env.parameters;
    reference::Soften3x3(source);
    Bitmap referencePicture = source;
    // Copied before the second softening. The passes do not write rows and columns 0 and 1 or the
    // last row and column, so those keep this once-softened picture until the edge step.
    destination = source;
    reference::Soften3x3(source);
    for (int i = 0; i < 4; ++i)
        reference::AdjustSaturation(source, 10, job);
    reference::Lighten(source, 10);
    reference::BlockContrast(source, 25, job);

    const int W = source.width();
    const int H = source.height();
    // The upper bound is included, so TrackBar5 = 0 still gives one pass.
    for (int i = 0; i <= p.TrackBar5; ++i) {
        job.reportProgress(i, p.TrackBar5, 1, 1);
        job.keepAliveUnlessPreview();
        if (job.cancelRequested()) return;
        for (int y = 2; y <= H - 2; ++y) {
            for (int x = 2; x <= W - 2; ++x) {
                std::array<int, 3> m{};
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -2; dx <= 2; ++dx) {
                            if (dy == 0 && dx == 0) continue;
                            // Column W (reached from x = W - 2) does not exist: it counts as column W - 1.
                            const int column = std::min(x + dx, W - 1);
                            sum += at(source, column, y + dy, c);
                        }
                    }
                    // The window is 5 wide and 3 high without its centre, which makes 14
                    // neighbours.
                    m[c] = sum / 14;
                }
                // D is the largest channel difference between the pixel and its surroundings. With
                // TrackBar1 = 40 the limit is 20: a value of 120 against a mean of 95 differs by
                // 25 and takes the reference pixel, while a mean of 105 differs by 15 and the mean
                // is painted.
                int D = 0;
                for (int c = 0; c < 3; ++c)
                    D = std::max(D, std::abs(m[c] - at(source, x, y, c)));
                for (int c = 0; c < 3; ++c) {
                    at(destination, x, y, c) =
                        static_cast<std::uint8_t>(D > p.TrackBar1 / 2 ? at(referencePicture, x, y, c) : m[c]);
                }
            }
        }
        // Copied back after the whole picture is done, so a pass reads the previous pass's pixels
        // and the scan order has no influence.
        source = destination;
    }

    // Edges are looked for in the softened reference, not in the painted result, whose averaging
    // has already flattened many of them.
    source = referencePicture;
    reference::Soften3x3(source);
    for (int y = 1; y <= H - 1; ++y) {
        for (int x = 1; x <= W - 1; ++x) {
            int dL = 0;
            for (int c = 0; c < 3; ++c)
                dL += std::abs(at(source, x, y, c) - at(source, x - 1, y, c));
            // A higher TrackBar2 finds more edges: at 200 a summed difference of 55 is enough. The
            // upper neighbour is tested when the left one shows no edge.
            bool edge = dL >= 255 - p.TrackBar2;
            if (!edge) {
                int dT = 0;
                for (int c = 0; c < 3; ++c)
                    dT += std::abs(at(source, x, y, c) - at(source, x, y - 1, c));
                edge = dT >= 255 - p.TrackBar2;
            }
            // An edge pixel takes the reference colour at 98 percent, so 200 becomes 196, and
            // skips the brightness shift. Other pixels keep their paint and move by TrackBar3 -
            // 127, which is zero at 127.
            for (int c = 0; c < 3; ++c) {
                if (edge) {
                    at(destination, x, y, c) = static_cast<std::uint8_t>(at(source, x, y, c) * 98 / 100);
                } else {
                    at(destination, x, y, c) =
                        static_cast<std::uint8_t>(clamp255(at(destination, x, y, c) + p.TrackBar3 - 127));
                }
            }
        }
    }
    reference::Soften3x3(destination);
    applyTexture(destination, env);
}

// Distances are doubled to stay in whole numbers, since the centre of an even-sized box lies
// between pixels. In a 4 x 4 box, pixel (0, 0) has dx = dy = -3 and 288 > 256, so it is left out;
// pixel (0, 1) has dy = -1 and 160 <= 256, so it is painted.
bool EllipseCovers(int w, int h, int i, int j) {
    const long long dx = 2LL * i + 1 - w;
    const long long dy = 2LL * j + 1 - h;
    const long long W = w, H = h;
    if (dx * dx * H * H + dy * dy * W * W <= W * W * H * H) return true;
    // An odd side has one middle line, where the distance is 0, and an even side has two, at -1
    // and 1.
    return std::llabs(dx) <= 1 || std::llabs(dy) <= 1;
}

namespace {

// The largest channel difference decides, with red (channel 2) counted twice, so a change in red
// separates pixels sooner.
int distance(const Bitmap& picture, int x1, int y1, int x2, int y2) {
    return std::max({2 * std::abs(at(picture, x1, y1, 2) - at(picture, x2, y2, 2)),
                     std::abs(at(picture, x1, y1, 1) - at(picture, x2, y2, 1)),
                     std::abs(at(picture, x1, y1, 0) - at(picture, x2, y2, 0))});
}

}  // namespace

// Lays random dabs first for one of the styles, then repeatedly merges 2 x 2 blocks in place. A
// change in the number of draws in either stage shifts every later random choice.
void BilateralPaintFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job) {
    const TDrawingParameters& p = env.parameters;
    RandomState random{1969};
    destination = Bitmap(source.width(), source.height());
    reference::Soften3x3(source);
    reference::AdjustSaturation(source, 5, job);
    job.keepAliveUnlessPreview();
    if (job.cancelRequested()) return;
    reference::BlockContrast(source, 25, job);
    job.keepAliveUnlessPreview();
    if (job.cancelRequested()) return;
    destination = source;
    const int W = destination.width();
    const int H = destination.height();

    if (p.Style == dsPainting2) {
        // Dabs grow with the result's size and shrink as TrackBar2 rises. TrackBar2 = 105 and a
        // 1500 x 1500 result give 2 + 4 = 6.
        int maxDab = (255 - p.TrackBar2) / 75 + (env.resultWidth + env.resultHeight) / 750;
        if (maxDab > 8) maxDab = 8;
        // The divisions come first, so sides below 30 give no dabs. A 300 x 300 picture with
        // TrackBar2 = 155 gets 10 * 10 * 100 = 10000.
        const long long count = static_cast<long long>(W / 30) * (H / 30) * (255 - p.TrackBar2);
        for (long long k = 0; k < count; ++k) {
            // The four draws must stay in this order: width, height, then a position whose range
            // depends on both.
            const int w = PseudoRandom(random, maxDab) + 1;
            const int h = PseudoRandom(random, maxDab) + 2;
            const int x = PseudoRandom(random, destination.width() - w - 1);
            const int y = PseudoRandom(random, destination.height() - h - 1);
            // The colour comes from the middle of the dab's box in the picture being painted, so
            // later dabs pick up earlier ones. Tall dabs are lightened and wide ones darkened: w =
            // 2, h = 5 adds 6.
            std::array<std::uint8_t, 3> colour{};
            for (int c = 0; c < 3; ++c) {
                colour[c] = static_cast<std::uint8_t>(
                    clamp255(at(destination, x + w / 2, y + h / 2, c) + 2 * (h - w)));
            }
            for (int j = 0; j < h; ++j) {
                for (int i = 0; i < w; ++i) {
                    if (!EllipseCovers(w, h, i, j)) continue;
                    for (int c = 0; c < 3; ++c)
                        at(destination, x + i, y + j, c) = colour[c];
                }
            }
        }
    }

    const int k = p.Style == dsPainting2 ? 1 : 2;
    for (int pass = 0; pass <= p.TrackBar5; ++pass) {
        if (!job.previewMode()) {
            job.reportProgress(pass, p.TrackBar5, k, k);
            job.keepAlive();
            if (job.cancelRequested()) return;
        }
        // Odd passes move the block grid one pixel right and down, so colours can cross the block
        // borders of the pass before.
        const int q = pass % 2;
        // The bounds leave room for the shifted grid. With W = 10, c ends at 3, so an odd pass
        // reaches column 8 at most.
        for (int r = 0; r <= H / 2 - 2; ++r) {
            for (int c = 0; c <= W / 2 - 2; ++c) {
                const int x0 = 2 * c + q;
                const int y0 = 2 * r + q;
                const int dB = distance(destination, x0 + 1, y0, x0, y0);
                const int dC = distance(destination, x0, y0 + 1, x0, y0);
                const int dD = distance(destination, x0 + 1, y0 + 1, x0, y0);
                const int m = std::max({dB, dC, dD});
                // The more the block varies, the smaller the range of the draws and the fewer the
                // joins. All three draws are made before any test, so the generator advances
                // equally for every block.
                const int limit = p.TrackBar1 - m / 8;
                const int r1 = PseudoRandom(random, limit);
                const int r2 = PseudoRandom(random, limit);
                const int r3 = PseudoRandom(random, limit);
                const bool joinB = r1 > dB;
                const bool joinC = r2 > dC;
                const bool joinD = r3 > dD;
                const int n = 1 + (joinB ? 1 : 0) + (joinC ? 1 : 0) + (joinD ? 1 : 0);
                // The top-left pixel joined no other, so the block stays as it is.
                if (n == 1) continue;
                for (int ch = 0; ch < 3; ++ch) {
                    int s = at(destination, x0, y0, ch);
                    if (joinB) s += at(destination, x0 + 1, y0, ch);
                    if (joinC) s += at(destination, x0, y0 + 1, ch);
                    if (joinD) s += at(destination, x0 + 1, y0 + 1, ch);
                    // Exact halves round down: a sum of 402 over 4 pixels gives 100, and 403 gives
                    // 101.
                    int average = s / n;
                    if (s % n > n / 2) average += 1;
                    if (average > 255) average = 255;
                    const auto v = static_cast<std::uint8_t>(average);
                    at(destination, x0, y0, ch) = v;
                    if (joinB) at(destination, x0 + 1, y0, ch) = v;
                    if (joinC) at(destination, x0, y0 + 1, ch) = v;
                    if (joinD) at(destination, x0 + 1, y0 + 1, ch) = v;
                }
            }
        }
    }

    // Row 0 and column 0 are left out of the brightness shift.
    for (int y = 1; y <= H - 1; ++y) {
        for (int x = 1; x <= W - 1; ++x) {
            for (int c = 0; c < 3; ++c) {
                at(destination, x, y, c) =
                    static_cast<std::uint8_t>(clamp255(at(destination, x, y, c) + p.TrackBar3 - 127));
            }
        }
    }
    if (p.SoftenEdges) reference::Soften3x3(destination);
    for (int i = 0; i < 3; ++i)
        reference::Sharpen3x3(destination);
    applyTexture(destination, env);
}

// Values must be below 256, the size of the histogram. The rank counts from 1: for 10, 20, 30, 40
// a rank of 1 returns 10.
int HistogramMedian(const std::vector<std::uint16_t>& values, int rank) {
    std::array<std::uint32_t, 256> histogram{};
    for (const std::uint16_t v : values)
        ++histogram[v];
    std::uint32_t running = 0;
    for (int v = 0; v < 256; ++v) {
        running += histogram[v];
        if (running >= static_cast<std::uint32_t>(rank)) return v;
    }
    return 255;  // not reached: the counts sum to N >= rank
}

namespace {

// Draws all of `picture` with its top-left corner at (dx, dy) of `target`, clipped.
void drawAt(Bitmap& target, const Bitmap& picture, int dx, int dy) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (x + dx >= target.width() || y + dy >= target.height()) continue;
            for (int c = 0; c < 3; ++c)
                at(target, x + dx, y + dy, c) = static_cast<std::uint8_t>(at(picture, x, y, c));
        }
    }
}

}  // namespace

void MedianFilter(const Bitmap& source, Bitmap& destination, int selector, const StyleEnvironment& env,
                  JobContext& job) {
    // Selector 5 fixes the window at 5 x 5; other selectors take the side from TrackBar2, held to
    // 2..11.
    int n = selector == 5 ? 5 : env.parameters.TrackBar2 + 1;
    if (n > 11) n = 11;
    if (n < 2) n = 2;
    const int W = source.width();
    const int H = source.height();
    // The last copy, at (n, n), is the one being filtered. The earlier ones remain visible in the
    // top and left margins, so windows there see photo pixels. With n = 3, columns 0 to 2 repeat
    // the photo's first three columns.
    Bitmap padded(W + 2 * n, H + 2 * n);
    drawAt(padded, source, 0, 0);
    drawAt(padded, source, 0, n);
    drawAt(padded, source, n, 0);
    drawAt(padded, source, n, n);

    const int N = n * n;
    std::vector<std::uint16_t> red(static_cast<std::size_t>(N)), green(red), blue(red);
    // This rank lies just below the middle: 4 of 9 values for n = 3, 12 of 25 for n = 5.
    const int r = (N - 1) / 2;
    Bitmap paddedOutput(destination.width() + 2 * n, destination.height() + 2 * n);

    for (int t = 0; t <= padded.height() - n - 1; ++t) {
        if (selector == 5) {
            job.reportProgress(t, padded.height() - n - 1, 1, 1);
        } else {
            job.reportProgress(t, H - n - 1, 1, 2);
        }
        job.keepAliveUnlessPreview();
        if (job.cancelRequested()) return;
        for (int u = 0; u <= W + n - 1; ++u) {
            std::size_t k = 0;
            for (int wy = t; wy < t + n; ++wy) {
                for (int wx = u; wx < u + n; ++wx, ++k) {
                    blue[k] = static_cast<std::uint16_t>(at(padded, wx, wy, 0));
                    green[k] = static_cast<std::uint16_t>(at(padded, wx, wy, 1));
                    red[k] = static_cast<std::uint16_t>(at(padded, wx, wy, 2));
                }
            }
            // The result belongs to the window's centre. For an even n = 4 that is u + 2, with two
            // columns to its left and one to its right.
            const int ox = u + n / 2;
            const int oy = t + n / 2;
            // The padded output has the destination's size plus the margins; with a destination smaller
            // than the source some windows land outside it and are dropped.
            if (ox >= paddedOutput.width() || oy >= paddedOutput.height()) continue;
            at(paddedOutput, ox, oy, 0) = static_cast<std::uint8_t>(HistogramMedian(blue, r));
            at(paddedOutput, ox, oy, 1) = static_cast<std::uint8_t>(HistogramMedian(green, r));
            at(paddedOutput, ox, oy, 2) = static_cast<std::uint8_t>(HistogramMedian(red, r));
        }
    }
    // Cuts the margins off again, so output pixel (n, n) lands at (0, 0).
    for (int y = 0; y < destination.height(); ++y) {
        for (int x = 0; x < destination.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                at(destination, x, y, c) = static_cast<std::uint8_t>(at(paddedOutput, x + n, y + n, c));
            }
        }
    }
}

}  // namespace gr::reference
