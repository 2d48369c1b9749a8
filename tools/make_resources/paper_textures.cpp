// The ten paper textures. Each is a relief (a height field) lit from the top left, plus the paper's
// own mottling, built only from noise, fibres and weaves that repeat every 256 pixels, so the
// texture can be laid over a picture of any size without a seam. Values sit around 128 (which leaves
// a picture unchanged) and stay within about 86..176.
//
// The overlay darkens the drawing where the texture is light, so every texture is stored as the
// negative of how the paper should look: what is built below is the look, and finish() turns it.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "generators.h"
#include "raster.h"

namespace gr::tools {

namespace {

constexpr int kSize = 256;
constexpr double kLow = 86.0;
constexpr double kMid = 128.0;
constexpr double kHigh = 176.0;

Grey field(const std::function<double(int, int)>& f) {
    Grey g(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x)
            g.at(x, y) = f(x, y);
    }
    return g;
}

// Lights a relief from the top left: slopes that face the light come out bright.
Grey lit(const Grey& height) {
    return field([&](int x, int y) {
        const double dx = (height.wrap(x + 1, y) - height.wrap(x - 1, y)) / 2.0;
        const double dy = (height.wrap(x, y + 1) - height.wrap(x, y - 1)) / 2.0;
        return (dx + dy) / std::numbers::sqrt2;
    });
}

Grey combine(const Grey& a, double ka, const Grey& b, double kb) {
    Grey out(kSize, kSize);
    for (std::size_t i = 0; i < out.v.size(); ++i)
        out.v[i] = ka * a.v[i] + kb * b.v[i];
    return out;
}

// Turns a look into a texture: negative, centred on 128 and spread over `contrast` of the allowed
// range; the rare extremes beyond the 0.2 % tails are clipped to the range.
Bitmap finish(const Grey& g, double contrast) {
    std::vector<double> sorted = g.v;
    std::sort(sorted.begin(), sorted.end());
    const double low = sorted[sorted.size() / 500];
    const double high = sorted[sorted.size() - 1 - sorted.size() / 500];
    double mean = 0.0;
    for (double v : g.v)
        mean += v;
    mean /= static_cast<double>(g.v.size());
    const double below = std::max(mean - low, 1e-9);
    const double above = std::max(high - mean, 1e-9);
    // The bright side of the look becomes the low side of the texture, and the reverse.
    const double scale = contrast * std::min((kMid - kLow) / above, (kHigh - kMid) / below);
    Grey out(kSize, kSize);
    for (std::size_t i = 0; i < out.v.size(); ++i) {
        out.v[i] = std::clamp(kMid - (g.v[i] - mean) * scale, kLow, kHigh);
    }
    return toBitmap(out);
}

double fbm(double x, double y, int cells, int octaves, double gain, std::uint32_t seed) {
    return tileFbm(x, y, kSize, kSize, cells, cells, octaves, gain, seed);
}

// Fibres: short curved strokes scattered with wrap-around.
Grey fibres(Rng& rng, int count, double minLength, double maxLength, double radius, double curl) {
    Grey ink(kSize, kSize, 0.0);
    for (int i = 0; i < count; ++i) {
        double x = rng.range(0.0, kSize);
        double y = rng.range(0.0, kSize);
        double angle = rng.range(0.0, 2.0 * std::numbers::pi);
        const double length = rng.range(minLength, maxLength);
        const double bend = rng.range(-curl, curl);
        const double r = radius * rng.range(0.6, 1.3);
        const double ink0 = rng.range(0.4, 1.0);
        std::vector<StrokePoint> points;
        for (double s = 0.0; s <= length; s += 1.5) {
            const double t = s / length;
            points.push_back({x, y, r * (0.6 + 0.4 * std::sin(t * std::numbers::pi)),
                              ink0 * std::sin(t * std::numbers::pi) + 0.1});
            x += std::cos(angle) * 1.5;
            y += std::sin(angle) * 1.5;
            angle += bend * 1.5 + rng.range(-0.04, 0.04);
        }
        drawStroke(ink, points, true);
    }
    return ink;
}

// Plain or twill weave: threads of a period in pixels, with thickness slubs; returns a height field.
Grey weave(int threads, int twill, double slubs, std::uint32_t seed) {
    const double period = static_cast<double>(kSize) / threads;
    Rng rng(seed);
    std::vector<double> warpWidth(threads), weftWidth(threads);
    for (int i = 0; i < threads; ++i) {
        warpWidth[i] = 1.0 + slubs * rng.range(-0.5, 0.5);
        weftWidth[i] = 1.0 + slubs * rng.range(-0.5, 0.5);
    }
    return field([&](int x, int y) {
        // Threads wander a little, as spun yarn does.
        const double wx = x + 0.6 * fbm(x, y, 8, 2, 0.5, seed + 1u);
        const double wy = y + 0.6 * fbm(x, y, 8, 2, 0.5, seed + 2u);
        const int i = static_cast<int>(std::floor(wx / period)) % threads;
        const int j = static_cast<int>(std::floor(wy / period)) % threads;
        const int ii = (i + threads) % threads;
        const int jj = (j + threads) % threads;
        const double u = wx / period - std::floor(wx / period);  // across the warp thread
        const double v = wy / period - std::floor(wy / period);  // across the weft thread
        const double slubWarp = 1.0 + slubs * 0.5 * tileFbm(x, y, kSize, kSize, 32, 4, 1, 0.5, seed + 3u);
        const double slubWeft = 1.0 + slubs * 0.5 * tileFbm(x, y, kSize, kSize, 4, 32, 1, 0.5, seed + 4u);
        const double warpProfile =
            std::pow(std::max(0.0, std::sin(std::numbers::pi * u)), 0.7) * warpWidth[ii] * slubWarp;
        const double weftProfile =
            std::pow(std::max(0.0, std::sin(std::numbers::pi * v)), 0.7) * weftWidth[jj] * slubWeft;
        // Which thread is on top at this crossing; along the thread it dips where it passes under.
        const bool warpOnTop = twill > 1 ? ((ii + jj) % twill) != 0 : ((ii + jj) % 2) == 0;
        const double warpArch = std::sin(std::numbers::pi * v);
        const double weftArch = std::sin(std::numbers::pi * u);
        const double warp = warpProfile * (warpOnTop ? 0.6 + 0.4 * warpArch : 0.35 - 0.2 * warpArch);
        const double weft = weftProfile * (warpOnTop ? 0.35 - 0.2 * weftArch : 0.6 + 0.4 * weftArch);
        return std::max(warp, weft);
    });
}

Bitmap laidPaper() {
    const Grey mottling = field([](int x, int y) { return fbm(x, y, 4, 5, 0.55, 101u); });
    const Grey relief = field([](int x, int y) {
        // Fine laid lines every 4 pixels, and chain lines every 32, both a little irregular.
        const double laid = std::pow(
            std::abs(std::sin(std::numbers::pi * (y + 0.5 * fbm(x, y, 16, 1, 0.5, 102u)) / 4.0)), 1.5);
        const double chainPhase = (x + 1.2 * fbm(x, y, 8, 2, 0.5, 103u)) / 32.0;
        const double chain = std::exp(-std::pow((chainPhase - std::round(chainPhase)) * 32.0 / 1.6, 2.0));
        return 0.7 * laid - 0.45 * chain + 0.15 * fbm(x, y, 64, 2, 0.5, 104u);
    });
    return finish(combine(lit(relief), 1.0, mottling, 0.25), 0.75);
}

Bitmap watercolourGrain() {
    const Grey relief = field([](int x, int y) {
        const CellDistances c = tileCells(x, y, kSize, kSize, 20, 20, 201u);
        const double bump = std::pow(clamp01(1.0 - c.nearest / 9.0), 1.6);
        const CellDistances fine = tileCells(x, y, kSize, kSize, 48, 48, 202u);
        const double grain = clamp01(1.0 - fine.nearest / 4.5);
        return 4.0 * bump + 1.2 * grain + 1.0 * fbm(x, y, 8, 3, 0.5, 203u);
    });
    const Grey mottling = field([](int x, int y) { return fbm(x, y, 4, 4, 0.5, 204u); });
    return finish(combine(lit(relief), 1.0, mottling, 0.15), 1.0);
}

Bitmap canvasWeave() {
    const Grey relief = weave(32, 0, 0.35, 301u);
    const Grey scaled = combine(relief, 3.0, relief, 0.0);
    const Grey mottling = field([](int x, int y) { return fbm(x, y, 4, 3, 0.5, 302u); });
    return finish(combine(combine(lit(scaled), 1.0, relief, -0.35), 1.0, mottling, 0.1), 0.95);
}

Bitmap roughCotton() {
    const Grey relief = field([](int x, int y) {
        // Ridged noise: the crests where the noise crosses zero stand up like pressed cotton fibres.
        const double ridges = 1.0 - std::abs(fbm(x, y, 8, 4, 0.5, 401u));
        return 5.0 * ridges * ridges + 2.0 * fbm(x, y, 4, 3, 0.5, 402u) + 0.8 * fbm(x, y, 32, 2, 0.5, 403u);
    });
    return finish(lit(relief), 1.0);
}

Bitmap recycledFibre() {
    Rng rng(501u);
    const Grey dark = fibres(rng, 420, 5.0, 22.0, 0.55, 0.08);
    const Grey light = fibres(rng, 260, 6.0, 26.0, 0.7, 0.06);
    Grey specks(kSize, kSize, 0.0);
    for (int i = 0; i < 140; ++i) {
        const double r = rng.range(0.4, 1.3);
        drawStroke(specks, {{rng.range(0.0, kSize), rng.range(0.0, kSize), r, rng.range(0.5, 1.0)}}, true);
    }
    const Grey base = field([&](int x, int y) {
        const double cloud = fbm(x, y, 4, 5, 0.6, 502u);
        return 0.6 * cloud - 0.8 * dark.at(x, y) + 0.7 * light.at(x, y) - 1.2 * specks.at(x, y) +
               0.25 * fbm(x, y, 64, 2, 0.5, 503u);
    });
    return finish(base, 0.85);
}

Bitmap fineTooth() {
    const Grey relief =
        field([](int x, int y) { return fbm(x, y, 64, 2, 0.45, 601u) + 0.35 * fbm(x, y, 16, 2, 0.5, 602u); });
    const Grey mottling = field([](int x, int y) { return fbm(x, y, 2, 4, 0.5, 603u); });
    return finish(combine(lit(combine(relief, 6.0, relief, 0.0)), 1.0, mottling, 0.12), 0.7);
}

Bitmap twillLinen() {
    const Grey relief = weave(42, 3, 0.6, 701u);
    const Grey mottling = field([](int x, int y) { return fbm(x, y, 4, 4, 0.5, 702u); });
    return finish(
        combine(combine(lit(combine(relief, 2.5, relief, 0.0)), 1.0, relief, -0.3), 1.0, mottling, 0.12),
        0.85);
}

Bitmap mulberryPaper() {
    Rng rng(801u);
    const Grey longFibres = fibres(rng, 130, 40.0, 110.0, 0.6, 0.02);
    const Grey finer = fibres(rng, 300, 10.0, 40.0, 0.4, 0.05);
    const Grey base = field([&](int x, int y) {
        // Thin and thick places of a hand-formed sheet, with long bast fibres lying in it.
        const double formation = fbm(x, y, 4, 5, 0.62, 802u);
        return 0.9 * formation + 1.0 * longFibres.at(x, y) + 0.45 * finer.at(x, y);
    });
    return finish(base, 0.9);
}

Bitmap crumpledPaper() {
    const Grey relief = field([](int x, int y) {
        const double wx = x + 6.0 * fbm(x, y, 4, 3, 0.5, 901u);
        const double wy = y + 6.0 * fbm(x, y, 4, 3, 0.5, 902u);
        const CellDistances c = tileCells(wx, wy, kSize, kSize, 5, 5, 903u);
        const CellDistances small = tileCells(wx, wy, kSize, kSize, 11, 11, 904u);
        // Creases run where two facets meet.
        const double crease = std::exp(-(c.second - c.nearest) / 5.0);
        const double smallCrease = std::exp(-(small.second - small.nearest) / 2.0);
        return 6.0 * crease + 2.5 * smallCrease + 1.5 * fbm(x, y, 16, 2, 0.5, 905u);
    });
    const Grey facets = field([](int x, int y) {
        const double wx = x + 6.0 * fbm(x, y, 4, 3, 0.5, 901u);
        const double wy = y + 6.0 * fbm(x, y, 4, 3, 0.5, 902u);
        const CellDistances c = tileCells(wx, wy, kSize, kSize, 5, 5, 903u);
        return static_cast<double>(c.nearestId % 1000) / 1000.0 - 0.5;
    });
    // Each facet catches the light its own way.
    return finish(combine(lit(relief), 1.0, facets, 0.6), 1.0);
}

Bitmap pastelHoneycomb() {
    // Dimples on a lattice of 32 columns and 38 staggered rows, so that it repeats every 256 pixels.
    const double dx = kSize / 32.0;
    const double dy = kSize / 38.0;
    const Grey relief = field([&](int x, int y) {
        double nearest = 1e30;
        const int row = static_cast<int>(std::floor(y / dy));
        for (int r = row - 1; r <= row + 1; ++r) {
            const double offset = (((r % 2) + 2) % 2) * dx / 2.0;
            const int col = static_cast<int>(std::floor((x - offset) / dx));
            for (int c = col - 1; c <= col + 1; ++c) {
                const double px = c * dx + offset;
                const double py = r * dy;
                nearest = std::min(nearest, std::hypot((x - px) * 1.0, (y - py) * 1.15));
            }
        }
        const double dimple = -std::exp(-nearest * nearest / 5.0);
        return 2.5 * dimple + 0.6 * fbm(x, y, 32, 2, 0.5, 1001u);
    });
    const Grey mottling = field([](int x, int y) { return fbm(x, y, 4, 4, 0.5, 1002u); });
    return finish(combine(lit(relief), 1.0, mottling, 0.2), 0.8);
}

}  // namespace

std::vector<Bitmap> makePaperTextures() {
    // The first is the one a drawing gets unless the user picks another: a quiet drawing paper.
    return {fineTooth(),     watercolourGrain(), laidPaper(),     canvasWeave(),   roughCotton(),
            recycledFibre(), twillLinen(),       mulberryPaper(), crumpledPaper(), pastelHoneycomb()};
}

}  // namespace gr::tools
