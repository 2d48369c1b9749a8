// The pencil hatching strip. Strokes are laid down as a hand would - patches of roughly parallel
// marks with tapered ends and graphite grain - and each column is then given the tone the pencil
// filter expects of its grey level: the mean, the darkest and the lightest value of the column.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "generators.h"
#include "raster.h"

namespace gr::tools {

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 166;
// The filter reads rows 1..164; the tone of a column is measured over rows 1..163.
constexpr int kFirstMeasuredRow = 1;
constexpr int kLastMeasuredRow = 163;

struct ToneRow {
    double grey, mean, darkest, lightest;
};
// Tone a column delivers for a grey level, from dark and dense to plain light grey.
constexpr std::array<ToneRow, 9> kToneTable{{
    {0, 38, 20, 73},
    {32, 48, 21, 81},
    {64, 81, 40, 118},
    {96, 120, 72, 181},
    {128, 182, 139, 238},
    {160, 221, 174, 251},
    {192, 243, 209, 251},
    {224, 251, 244, 251},
    {255, 251, 251, 251},
}};

ToneRow toneForColumn(int column) {
    const double g = std::min(column / 2.0, 255.0);
    for (std::size_t i = 1; i < kToneTable.size(); ++i) {
        const ToneRow& a = kToneTable[i - 1];
        const ToneRow& b = kToneTable[i];
        if (g <= b.grey) {
            const double t = (g - a.grey) / (b.grey - a.grey);
            return {g, a.mean + t * (b.mean - a.mean), a.darkest + t * (b.darkest - a.darkest),
                    a.lightest + t * (b.lightest - a.lightest)};
        }
    }
    return kToneTable.back();
}

// Weight of each stroke family along the strip (0 at the left, 511 at the right).
double horizontalWeight(double x) {
    return 1.0 - smoothstep(110.0, 270.0, x);
}
double firstDiagonalWeight(double x) {
    return smoothstep(40.0, 170.0, x) * (1.0 - 0.85 * smoothstep(380.0, 512.0, x));
}
double secondDiagonalWeight(double x) {
    return smoothstep(110.0, 210.0, x) * (1.0 - smoothstep(310.0, 430.0, x));
}

// One pencil mark: slightly curved, pressure rising and falling, thinner where the pressure is low.
std::vector<StrokePoint> pencilMark(Rng& rng, double cx, double cy, double angle, double length,
                                    double radius, double pressure) {
    std::vector<StrokePoint> points;
    const int steps = std::max(2, static_cast<int>(length / 2.0));
    const double bend = rng.range(-0.004, 0.004);  // curvature, radians per pixel
    const double lead = rng.range(0.08, 0.2);      // the pencil lands faster than it lifts
    const double tail = rng.range(0.15, 0.35);
    double x = cx - std::cos(angle) * length / 2.0;
    double y = cy - std::sin(angle) * length / 2.0;
    double a = angle;
    const double step = length / steps;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double taper = smoothstep(0.0, lead, t) * (1.0 - smoothstep(1.0 - tail, 1.0, t));
        const double wobble = 1.0 + 0.12 * std::sin(t * 9.0 + cx);
        const double ink = pressure * (0.35 + 0.65 * taper) * wobble;
        points.push_back({x, y, radius * (0.55 + 0.45 * taper), std::min(ink, 1.0)});
        x += std::cos(a) * step;
        y += std::sin(a) * step;
        a += bend * step;
    }
    return points;
}

// A patch of hatching: marks of one direction, side by side.
void hatchPatch(Grey& ink, Rng& rng, double cx, double cy, double angle, int count, double spacing,
                double length, double radius, double pressure) {
    const double nx = -std::sin(angle);
    const double ny = std::cos(angle);
    for (int i = 0; i < count; ++i) {
        const double offset = (i - (count - 1) / 2.0) * spacing + rng.range(-0.5, 0.5);
        const double along = rng.range(-0.15, 0.15) * length;
        const double mx = cx + nx * offset + std::cos(angle) * along;
        const double my = cy + ny * offset + std::sin(angle) * along;
        const double a = angle + rng.range(-0.05, 0.05);
        const double len = length * rng.range(0.7, 1.15);
        drawStroke(
            ink,
            pencilMark(rng, mx, my, a, len, radius * rng.range(0.8, 1.2), pressure * rng.range(0.75, 1.0)),
            false);
    }
}

}  // namespace

Bitmap makeHatchingStrip() {
    Rng rng(0x4A7C4E11ull);
    Grey ink(kWidth, kHeight, 0.0);

    // Long, fine horizontal strokes, row after row: the dark end.
    for (double lineY = -3.0; lineY < kHeight + 3.0; lineY += rng.range(2.3, 3.0)) {
        double x = rng.range(-60.0, -10.0);
        while (x < 300.0) {
            const double length = rng.range(30.0, 95.0);
            const double cx = x + length / 2.0;
            const double weight = horizontalWeight(cx);
            if (rng.uniform() < weight) {
                drawStroke(ink,
                           pencilMark(rng, cx, lineY + rng.range(-0.6, 0.6), rng.range(-0.025, 0.025), length,
                                      rng.range(0.7, 1.0), (0.6 + 0.4 * weight) * rng.range(0.75, 1.0)),
                           false);
            }
            x += length + rng.range(1.0, 9.0);
        }
    }
    // Two families of diagonal hatching that cross in the middle tones: patches on a jittered grid,
    // so that the marks cover the strip evenly.
    const auto hatchFamily = [&](double angle, double cell, double (*weightAt)(double), double spacing,
                                 double length, double radius) {
        for (double gy = -cell; gy < kHeight + cell; gy += cell) {
            for (double gx = 0.0; gx < kWidth + cell; gx += cell) {
                const double cx = gx + rng.range(-0.45, 0.45) * cell;
                const double cy = gy + rng.range(-0.45, 0.45) * cell;
                const double weight = weightAt(cx);
                if (rng.uniform() > weight) continue;
                hatchPatch(ink, rng, cx, cy, angle + rng.range(-0.07, 0.07), 5 + rng.below(5),
                           spacing * rng.range(0.9, 1.15), length * rng.range(0.8, 1.2), radius,
                           0.5 + 0.5 * weight);
            }
        }
    };
    hatchFamily(52.0 * std::numbers::pi / 180.0, 26.0, firstDiagonalWeight, 3.8, 32.0, 0.85);
    hatchFamily(-38.0 * std::numbers::pi / 180.0, 30.0, secondDiagonalWeight, 4.2, 30.0, 0.8);

    // Graphite lies on the tops of the paper grain: break the strokes up a little.
    Grey density(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double grain = periodicNoise(x * 0.45, y * 0.45, 1 << 20, 1 << 20, 77u);
            const double smudge = 0.5 + 0.5 * periodicNoise(x / 23.0, y / 23.0, 1 << 20, 1 << 20, 78u);
            const double paperTooth = 0.9 + 0.1 * grain;
            density.at(x, y) = clamp01(ink.at(x, y) * paperTooth + 0.03 * smudge * horizontalWeight(x));
        }
    }

    // Give every column its tone: lightest where there is least graphite, darkest where there is most,
    // and a gamma chosen so that the column's mean is the table's.
    Grey tone(kWidth, kHeight);
    for (int x = 0; x < kWidth; ++x) {
        const ToneRow want = toneForColumn(x);
        double low = 1e30, high = -1e30;
        for (int y = kFirstMeasuredRow; y <= kLastMeasuredRow; ++y) {
            low = std::min(low, density.at(x, y));
            high = std::max(high, density.at(x, y));
        }
        const double span = want.lightest - want.darkest;
        if (span < 0.5 || high - low < 1e-9) {
            for (int y = 0; y < kHeight; ++y)
                tone.at(x, y) = want.mean;
            continue;
        }
        const auto normalised = [&](int y) { return clamp01((density.at(x, y) - low) / (high - low)); };
        const double wantedInk = (want.lightest - want.mean) / span;  // mean of s^gamma
        double lowLog = -7.0, highLog = 7.0;
        for (int iteration = 0; iteration < 60; ++iteration) {
            const double midLog = (lowLog + highLog) / 2.0;
            const double gamma = std::exp(midLog);
            double sum = 0.0;
            for (int y = kFirstMeasuredRow; y <= kLastMeasuredRow; ++y)
                sum += std::pow(normalised(y), gamma);
            const double mean = sum / (kLastMeasuredRow - kFirstMeasuredRow + 1);
            if (mean > wantedInk) {
                lowLog = midLog;  // too much ink: a larger gamma thins it
            } else {
                highLog = midLog;
            }
        }
        const double gamma = std::exp((lowLog + highLog) / 2.0);
        for (int y = 0; y < kHeight; ++y) {
            tone.at(x, y) = want.lightest - span * std::pow(normalised(y), gamma);
        }
    }
    return toBitmap(tone);
}

}  // namespace gr::tools
