#pragma once
// Drawing helpers of the resource generator: floating-point rasters, a reproducible random source,
// noise that repeats with a chosen period (so tiles join seamlessly), and anti-aliased strokes.
//
// Everything here is deterministic: the same build always writes the same pictures.

#include <cstdint>
#include <vector>

#include "engine/core/bitmap.h"

namespace gr::tools {

// SplitMix64: small, fast and good enough for placing strokes and fibres.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double uniform();                       // [0, 1)
    double range(double low, double high);  // [low, high)
    int below(int n);                       // 0..n-1
    double normal();                        // mean 0, deviation 1

  private:
    std::uint64_t state_;
};

// A hash of a lattice point, in [0, 1).
double latticeHash(int x, int y, std::uint32_t seed);

// Gradient noise in about [-1, 1] whose lattice repeats every periodX x periodY cells.
double periodicNoise(double x, double y, int periodX, int periodY, std::uint32_t seed);

// Fractal noise over a tile of tileWidth x tileHeight pixels: the first octave has cellsX x cellsY
// lattice cells across the tile, each further octave twice as many; the sum repeats with the tile.
double tileFbm(double x, double y, int tileWidth, int tileHeight, int cellsX, int cellsY, int octaves,
               double gain, std::uint32_t seed);

// Cellular noise over a tile: one feature point per cell of a cellsX x cellsY grid, wrapped with the
// tile. Gives the nearest and second-nearest distances in pixels.
struct CellDistances {
    double nearest;
    double second;
    std::uint32_t nearestId;
};
CellDistances tileCells(double x, double y, int tileWidth, int tileHeight, int cellsX, int cellsY,
                        std::uint32_t seed);

// A grey raster of doubles (for tones and ink coverage).
struct Grey {
    int width = 0;
    int height = 0;
    std::vector<double> v;

    Grey() = default;
    Grey(int w, int h, double fill = 0.0) : width(w), height(h), v(static_cast<std::size_t>(w) * h, fill) {}
    double& at(int x, int y) { return v[static_cast<std::size_t>(y) * width + x]; }
    double at(int x, int y) const { return v[static_cast<std::size_t>(y) * width + x]; }
    // Wrapped access, for tiles.
    double wrap(int x, int y) const;
};

struct Colour {
    double r = 0, g = 0, b = 0;
};
Colour operator+(Colour a, Colour b);
Colour operator*(Colour a, double k);
Colour mix(Colour a, Colour b, double t);

// A colour raster of doubles in 0..255.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<Colour> v;

    Rgb() = default;
    Rgb(int w, int h, Colour fill = {}) : width(w), height(h), v(static_cast<std::size_t>(w) * h, fill) {}
    Colour& at(int x, int y) { return v[static_cast<std::size_t>(y) * width + x]; }
    const Colour& at(int x, int y) const { return v[static_cast<std::size_t>(y) * width + x]; }
};

// One point of a stroke: position, half-width in pixels and ink amount (0..1) at that point.
struct StrokePoint {
    double x, y, radius, ink;
};

// Lays one stroke into an ink-coverage raster (0 paper .. 1 full ink). Within a stroke the coverage
// is the maximum over its segments, so joints do not double up; strokes combine like layers of ink,
// 1 - (1 - a)(1 - b). With wrap the stroke continues across the edges, for seamless tiles.
void drawStroke(Grey& ink, const std::vector<StrokePoint>& points, bool wrap);

// Rounds to bytes: grey into all three channels, or a colour raster.
Bitmap toBitmap(const Grey& grey);
Bitmap toBitmap(const Rgb& rgb);

double clamp01(double v);
// A value in 0..255 as the byte nearest to it.
std::uint8_t roundByte(double v);
double smoothstep(double edge0, double edge1, double v);

}  // namespace gr::tools
