// The nine ink tiles of the pen-and-ink style, from dense cross-hatching to a few short dashes.
//
// A family of hatching lines is drawn from a phase that grows by whole numbers across the tile
// (kx lines crossed from left to right, ky from top to bottom), so every line leaves the tile where
// its continuation enters it: the tiles join seamlessly in both directions. Wobble, breaks and width
// changes come from noise with the tile's own period. Each tile's line width is then tuned until its
// mean tone is the one listed for it below: the pen-and-ink filter picks a tile by a pixel's grey
// level, so tile k must be about as dark as the grey levels that pick it.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>

#include "generators.h"
#include "raster.h"

namespace gr::tools {

namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 200;
constexpr double kPaper = 255.0;
constexpr double kInk = 18.0;

struct LineFamily {
    int kx;            // lines crossed going once across the tile
    int ky;            // lines crossed going once down the tile
    double halfWidth;  // pixels, before the tile's width scale
    double ink;        // 0..1, how black the line is
    double breaks;     // 0 none .. 1 many pen lifts
    std::uint32_t seed;
};

// Ink coverage of one family at a pixel.
double familyCover(const LineFamily& f, double widthScale, int x, int y) {
    const double gx = static_cast<double>(f.kx) / kWidth;
    const double gy = static_cast<double>(f.ky) / kHeight;
    const double spacing = 1.0 / std::hypot(gx, gy);
    // A hand does not rule lines: let them wander by a fraction of a pixel.
    const double wander = 0.8 * tileFbm(x, y, kWidth, kHeight, 4, 8, 2, 0.5, f.seed) / spacing;
    const double phase = x * gx + y * gy + wander;
    const double n = std::floor(phase + 0.5);
    // Per-line offset and weight; lines n and n + gcd repeat, which keeps the tile seamless.
    const int period = std::max(1, std::gcd(std::abs(f.kx), std::abs(f.ky)));
    int index = static_cast<int>(n) % period;
    if (index < 0) index += period;
    const double lineShift = (latticeHash(index, 0, f.seed) - 0.5) * 0.25;
    const double lineWeight = 0.8 + 0.4 * latticeHash(index, 1, f.seed);
    const double distance = std::abs(phase - n - lineShift) * spacing;
    const double swell = 1.0 + 0.25 * tileFbm(x, y, kWidth, kHeight, 2, 4, 2, 0.5, f.seed + 9u);
    const double halfWidth = f.halfWidth * widthScale * lineWeight * swell;
    double cover = clamp01(halfWidth + 0.5 - distance);
    if (f.breaks > 0.0) {
        const double gaps = tileFbm(x, y, kWidth, kHeight, 5, 10, 2, 0.5, f.seed + 31u);
        cover *= smoothstep(f.breaks - 0.5, f.breaks - 0.35, gaps + 0.5);
    }
    return cover * f.ink;
}

Grey hatchedTile(const std::vector<LineFamily>& families, double widthScale) {
    Grey tone(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            double paper = 1.0;
            for (const auto& f : families)
                paper *= 1.0 - familyCover(f, widthScale, x, y);
            const double speck = 0.04 * tileFbm(x, y, kWidth, kHeight, 10, 20, 2, 0.5, 4242u);
            tone.at(x, y) = kInk + (kPaper - kInk) * clamp01(paper + (paper < 1.0 ? speck : 0.0));
        }
    }
    return tone;
}

// Short horizontal dashes placed row by row; scale stretches their length and thickness.
Grey dashedTile(double rowSpacing, double dashesPerRow, double length, double halfWidth, std::uint64_t seed,
                double scale) {
    Grey ink(kWidth, kHeight, 0.0);
    Rng rng(seed);
    const int rows = static_cast<int>(kHeight / rowSpacing);
    for (int r = 0; r < rows; ++r) {
        const double y = (r + 0.5) * kHeight / rows + rng.range(-0.25, 0.25) * rowSpacing;
        const int count =
            static_cast<int>(dashesPerRow) + (rng.uniform() < dashesPerRow - std::floor(dashesPerRow));
        const double start = rng.range(0.0, kWidth);
        for (int d = 0; d < count; ++d) {
            const double cx = start + (d + rng.range(-0.3, 0.3)) * kWidth / std::max(count, 1);
            const double len = length * scale * rng.range(0.6, 1.4);
            const double slope = rng.range(-0.06, 0.06);
            const double radius = halfWidth * std::sqrt(scale) * rng.range(0.8, 1.2);
            std::vector<StrokePoint> points;
            const int steps = std::max(2, static_cast<int>(len));
            for (int i = 0; i <= steps; ++i) {
                const double t = static_cast<double>(i) / steps;
                // A pen dash starts with a blot and thins as it leaves the paper.
                const double taper = 1.0 - 0.3 * t;
                points.push_back({cx + (t - 0.5) * len, y + (t - 0.5) * len * slope, radius * taper, 0.95});
            }
            drawStroke(ink, points, true);
        }
    }
    Grey tone(kWidth, kHeight);
    for (std::size_t i = 0; i < tone.v.size(); ++i)
        tone.v[i] = kPaper - (kPaper - kInk) * ink.v[i];
    return tone;
}

double roundedMean(const Grey& tone) {
    double sum = 0.0;
    for (double v : tone.v)
        sum += std::clamp(std::round(v), 0.0, 255.0);
    return sum / static_cast<double>(tone.v.size());
}

// The scale whose tile has the wanted mean tone; the mean falls as the scale grows.
Grey tuneToMean(const std::function<Grey(double)>& make, double wantedMean) {
    double low = 0.05, high = 8.0;
    for (int iteration = 0; iteration < 40; ++iteration) {
        const double mid = std::sqrt(low * high);
        if (roundedMean(make(mid)) > wantedMean) {
            low = mid;
        } else {
            high = mid;
        }
    }
    const Grey a = make(low);
    const Grey b = make(high);
    return std::abs(roundedMean(a) - wantedMean) <= std::abs(roundedMean(b) - wantedMean) ? a : b;
}

}  // namespace

std::vector<Bitmap> makeInkTiles() {
    // Phase steps: (14, 28) is a 45-degree family 5 px apart, (0, 25) horizontal lines 8 px apart.
    const std::array<std::vector<LineFamily>, 7> hatchings{{
        // 0: very dense cross-hatching, almost black
        {{14, 28, 1.4, 1.0, 0.0, 11u},
         {14, -28, 1.4, 1.0, 0.0, 12u},
         {0, 40, 1.2, 1.0, 0.0, 13u},
         {20, 0, 1.1, 1.0, 0.0, 14u}},
        // 1: dense cross-hatching, black with small white gaps
        {{14, 28, 1.2, 1.0, 0.0, 21u}, {14, -28, 1.2, 1.0, 0.0, 22u}, {0, 36, 1.0, 1.0, 0.2, 23u}},
        // 2: dense cross-hatching
        {{16, 32, 1.0, 0.97, 0.0, 31u}, {16, -32, 1.0, 0.97, 0.0, 32u}, {0, 32, 0.8, 0.92, 0.3, 33u}},
        // 3: diagonal cross-hatching
        {{14, 28, 0.9, 0.95, 0.15, 41u}, {14, -28, 0.9, 0.95, 0.15, 42u}},
        // 4: lighter diagonal hatching, one direction dominant
        {{16, 32, 0.9, 0.95, 0.15, 51u}, {6, -12, 0.55, 0.8, 0.45, 52u}},
        // 5: grid of horizontal and vertical lines
        {{0, 25, 0.75, 0.95, 0.1, 61u}, {10, 0, 0.75, 0.95, 0.1, 62u}},
        // 6: horizontal lines
        {{0, 25, 0.8, 0.95, 0.25, 71u}},
    }};
    const std::array<double, 9> means{31, 56, 86, 159, 185, 204, 225, 244, 253};

    std::vector<Bitmap> tiles;
    for (std::size_t i = 0; i < hatchings.size(); ++i) {
        const auto& families = hatchings[i];
        tiles.push_back(toBitmap(tuneToMean([&](double s) { return hatchedTile(families, s); }, means[i])));
    }
    tiles.push_back(toBitmap(
        tuneToMean([](double s) { return dashedTile(10.0, 2.6, 9.0, 0.9, 0x7A11ull, s); }, means[7])));
    tiles.push_back(toBitmap(
        tuneToMean([](double s) { return dashedTile(25.0, 1.3, 5.0, 0.8, 0x8B22ull, s); }, means[8])));
    return tiles;
}

}  // namespace gr::tools
