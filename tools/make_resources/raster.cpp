/*
 * Turns coordinates and seeds into repeatable noise, draws strokes into grey rasters and converts
 * finished rasters to bitmaps. Both kinds of noise rest on one integer hash of lattice
 * coordinates, and those coordinates are wrapped to the period before hashing, which is what makes
 * opposite tile edges meet. The noise functions keep no state, whereas the random source advances
 * with every draw, so its results depend on the order of calls. Strokes are built in a scratch
 * raster first and then merged into the caller's.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gr::tools {

std::uint64_t Rng::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::uniform() {
    // Dropping 11 bits leaves 53, which a double holds exactly, so the largest result is 1 - 2^-53
    // and never 1.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::range(double low, double high) {
    return low + (high - low) * uniform();
}

// Truncation picks the bucket: a draw of 0.75 with n = 5 gives 3.75, hence 3. n must be positive
// for the result to be a valid index.
int Rng::below(int n) {
    return static_cast<int>(uniform() * n);
}

// Each call takes two draws from the sequence and keeps no spare value for the next call.
double Rng::normal() {
    // Box-Muller; the first uniform is kept away from 0 so the logarithm stays finite.
    const double u = 1.0 - uniform();
    const double v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

namespace {

std::uint32_t mixBits(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Negative coordinates become unsigned modulo 2^32, so they hash predictably. The seed is mixed
// separately before it joins them, so neighbouring seeds do not give merely shifted patterns.
std::uint32_t hashPoint(int x, int y, std::uint32_t seed) {
    return mixBits(static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^
                   mixBits(seed + 0x9E3779B9u));
}

// C++ remainders take the sign of the dividend: -1 % 5 is -1, which becomes 4 here. The period
// must be positive.
int wrapIndex(int i, int period) {
    const int m = i % period;
    return m < 0 ? m + period : m;
}

// Runs from 0 to 1 with zero first and second derivatives at both ends, so neighbouring noise
// cells join without visible creases.
double fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

// The hash chooses the direction of a unit gradient at the corner; dx and dy are the offsets from
// that corner. Only the indices are wrapped, never the offsets.
double gradientDot(int ix, int iy, double dx, double dy, int periodX, int periodY, std::uint32_t seed) {
    const double angle =
        2.0 * std::numbers::pi * latticeHash(wrapIndex(ix, periodX), wrapIndex(iy, periodY), seed);
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

}  // namespace

double latticeHash(int x, int y, std::uint32_t seed) {
    return static_cast<double>(hashPoint(x, y, seed)) * (1.0 / 4294967296.0);
}

double periodicNoise(double x, double y, int periodX, int periodY, std::uint32_t seed) {
    // Floor, not a plain cast, keeps offsets in [0, 1) below zero: -0.25 lies in cell -1 at offset
    // 0.75.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const double dx = x - fx;
    const double dy = y - fy;
    const double n00 = gradientDot(ix, iy, dx, dy, periodX, periodY, seed);
    const double n10 = gradientDot(ix + 1, iy, dx - 1.0, dy, periodX, periodY, seed);
    const double n01 = gradientDot(ix, iy + 1, dx, dy - 1.0, periodX, periodY, seed);
    const double n11 = gradientDot(ix + 1, iy + 1, dx - 1.0, dy - 1.0, periodX, periodY, seed);
    const double u = fade(dx);
    const double v = fade(dy);
    // Gradient noise peaks near +-0.7; scale it to about +-1.
    return 1.41 * ((n00 * (1 - u) + n10 * u) * (1 - v) + (n01 * (1 - u) + n11 * u) * v);
}

double tileFbm(double x, double y, int tileWidth, int tileHeight, int cellsX, int cellsY, int octaves,
               double gain, std::uint32_t seed) {
    double sum = 0.0;
    double amplitude = 1.0;
    double total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        const int cx = cellsX << o;
        const int cy = cellsY << o;
        // With cellsX = 4 and a 256-pixel tile, octave 2 has 16 cells; x = 256 reaches lattice
        // column 16, which wraps to 0. The seed changes per octave so that the layers do not
        // repeat one another's gradients.
        sum += amplitude * periodicNoise(x * cx / tileWidth, y * cy / tileHeight, cx, cy,
                                         seed + static_cast<std::uint32_t>(o) * 1013u);
        total += amplitude;
        amplitude *= gain;
    }
    // Dividing by the summed amplitudes keeps the range independent of octaves and gain; three
    // octaves at gain 0.5 divide by 1.75. At least one octave is needed, or this is 0 / 0.
    return sum / total;
}

CellDistances tileCells(double x, double y, int tileWidth, int tileHeight, int cellsX, int cellsY,
                        std::uint32_t seed) {
    const double cw = static_cast<double>(tileWidth) / cellsX;
    const double ch = static_cast<double>(tileHeight) / cellsY;
    const int cx = static_cast<int>(std::floor(x / cw));
    const int cy = static_cast<int>(std::floor(y / ch));
    CellDistances best{1e30, 1e30, 0};
    // A feature point may lie anywhere in its cell, so the second nearest can be beyond the
    // adjacent cells; two rings are searched.
    for (int j = cy - 2; j <= cy + 2; ++j) {
        for (int i = cx - 2; i <= cx + 2; ++i) {
            const int wi = wrapIndex(i, cellsX);
            const int wj = wrapIndex(j, cellsY);
            // The hash uses the wrapped cell but the position uses the unwrapped one: with 8
            // columns, cell -1 borrows column 7's point and places it left of the tile, where the
            // distance is right.
            const double px = (i + latticeHash(wi, wj, seed)) * cw;
            const double py = (j + latticeHash(wi, wj, seed ^ 0x5bd1e995u)) * ch;
            const double d = std::hypot(px - x, py - y);
            if (d < best.nearest) {
                best.second = best.nearest;
                best.nearest = d;
                best.nearestId = hashPoint(wi, wj, seed + 17u);
            } else if (d < best.second) {
                best.second = d;
            }
        }
    }
    return best;
}

double Grey::wrap(int x, int y) const {
    return at(wrapIndex(x, width), wrapIndex(y, height));
}

Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Colour operator*(Colour a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
Colour mix(Colour a, Colour b, double t) {
    return a * (1.0 - t) + b * t;
}

double clamp01(double v) {
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

double smoothstep(double edge0, double edge1, double v) {
    // Edges must differ. Passing edge0 greater than edge1 gives a falling ramp.
    const double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

void drawStroke(Grey& ink, const std::vector<StrokePoint>& points, bool wrap) {
    if (points.empty()) return;
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (const auto& p : points) {
        // The two-pixel margin exceeds the one pixel layDisc adds, so its unchecked writes stay
        // inside the scratch raster even after rounding outwards.
        minX = std::min(minX, p.x - p.radius - 2.0);
        minY = std::min(minY, p.y - p.radius - 2.0);
        maxX = std::max(maxX, p.x + p.radius + 2.0);
        maxY = std::max(maxY, p.y + p.radius + 2.0);
    }
    const int x0 = static_cast<int>(std::floor(minX));
    const int y0 = static_cast<int>(std::floor(minY));
    const int w = static_cast<int>(std::ceil(maxX)) - x0 + 1;
    const int h = static_cast<int>(std::ceil(maxY)) - y0 + 1;
    Grey local(w, h, 0.0);

    const auto layDisc = [&](const StrokePoint& a, const StrokePoint& b) {
        const double sx0 = std::min(a.x - a.radius, b.x - b.radius) - 1.0;
        const double sx1 = std::max(a.x + a.radius, b.x + b.radius) + 1.0;
        const double sy0 = std::min(a.y - a.radius, b.y - b.radius) - 1.0;
        const double sy1 = std::max(a.y + a.radius, b.y + b.radius) + 1.0;
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        for (int y = static_cast<int>(std::floor(sy0)); y <= static_cast<int>(std::ceil(sy1)); ++y) {
            for (int x = static_cast<int>(std::floor(sx0)); x <= static_cast<int>(std::ceil(sx1)); ++x) {
                // Projects the pixel onto the segment, clamped to its ends. Coinciding points have
                // no direction, so t stays 0 and a plain disc results, which the single-point case
                // relies on.
                double t = len2 > 0.0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
                t = clamp01(t);
                const double d = std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
                const double radius = a.radius + t * (b.radius - a.radius);
                const double amount = a.ink + t * (b.ink - a.ink);
                // Pixel coverage of a disc edge: a one-pixel ramp around the radius.
                const double cover = clamp01(radius + 0.5 - d) * amount;
                double& cell = local.at(x - x0, y - y0);
                cell = std::max(cell, cover);
            }
        }
    };
    if (points.size() == 1) layDisc(points[0], points[0]);
    for (std::size_t i = 1; i < points.size(); ++i)
        layDisc(points[i - 1], points[i]);

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double a = local.at(x, y);
            if (a <= 0.0) continue;
            int tx = x + x0;
            int ty = y + y0;
            if (wrap) {
                tx = wrapIndex(tx, ink.width);
                ty = wrapIndex(ty, ink.height);
            } else if (tx < 0 || ty < 0 || tx >= ink.width || ty >= ink.height) {
                continue;
            }
            double& cell = ink.at(tx, ty);
            // Merged once per scratch pixel: 0.5 over 0.5 gives 0.75. A wrapped stroke wider than
            // the tile meets the same cell again and darkens it further.
            cell = 1.0 - (1.0 - cell) * (1.0 - a);
        }
    }
}

std::uint8_t roundByte(double v) {
    const long r = std::lround(v);
    return static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));  // rounded, then clamped to a byte
}

// Expects tones in 0..255; an ink coverage of 1.0 would become byte 1, so coverage has to be
// scaled beforehand.
Bitmap toBitmap(const Grey& grey) {
    Bitmap out(grey.width, grey.height);
    for (int y = 0; y < grey.height; ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < grey.width; ++x) {
            const std::uint8_t g = roundByte(grey.at(x, y));
            row[3 * x] = g;
            row[3 * x + 1] = g;
            row[3 * x + 2] = g;
        }
    }
    return out;
}

Bitmap toBitmap(const Rgb& rgb) {
    Bitmap out(rgb.width, rgb.height);
    for (int y = 0; y < rgb.height; ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < rgb.width; ++x) {
            const Colour& c = rgb.at(x, y);
            // Bytes are stored blue, green, red, the reverse of the order in Colour.
            row[3 * x] = roundByte(c.b);
            row[3 * x + 1] = roundByte(c.g);
            row[3 * x + 2] = roundByte(c.r);
        }
    }
    return out;
}

}  // namespace gr::tools
