// The five realistic frame pictures. Each frame is a moulding profile - a height across the border,
// from the outer edge to the opening - swept along the four sides and mitred at the corners, with
// carving, beads or leaves added along its length. The relief is lit from the top left like a photo
// taken in a studio: wood and lacquer with diffuse light and a gloss highlight, silver and gold by
// what their surface reflects of a bright softbox. A little light fall-off and grain finish it.
//
// The pictures are 4800 x 3600, so that the frame around a photo of twelve megapixels or more is
// enlarged little or not at all. The designs are laid out in units of a 1500 x 1125 grid and drawn at
// kScale pixels a unit: a border, a bead or a leaf keeps its place and its share of the picture.
//
// The opening is pure white. Its edges lie on 16-pixel boundaries and are lined with a rim of neutral
// shadow, so that a JPEG encoder (8 x 8 blocks, colour at half resolution) never mixes frame and
// opening within one block: the opening stays pure white up to its edge and the frame stays dark
// beside it. Highlights are held below 230, so no frame pixel passes for part of the opening.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include "generators.h"
#include "raster.h"

namespace gr::tools {

namespace {

constexpr int kWidth = 4800;
constexpr int kHeight = 3600;
constexpr double kScale = kWidth / 1500.0;  // pixels a unit of the designs' grid
constexpr double kPi = std::numbers::pi;
constexpr int kBlock = 16;  // a JPEG encoder's largest block: luminance 8 x 8, colour at half resolution
// The rebate's neutral shadow between frame and opening: four units.
const int kLipWidth = static_cast<int>(std::lround(4.0 * kScale));

enum class Side { Left, Top, Right, Bottom };

// Where a point of the border lies: its side, how far in from the outer edge (in pixels of the
// profile) and how far along the side.
struct Place {
    Side side;
    double across;
    double along;
};

struct Geometry {
    int left, top, right, bottom;  // the opening in pixels, [left, right) x [top, bottom)
    double profileWidth;           // the profile's own width in units; every side is scaled to it

    bool inOpening(double x, double y) const { return x >= left && x < right && y >= top && y < bottom; }

    // Mitred corners: a point (in pixels) belongs to the side whose border it has crossed the smallest
    // part of. Across and along are in units.
    Place locate(double x, double y) const {
        const double l = x / left;
        const double t = y / top;
        const double r = (kWidth - x) / (kWidth - right);
        const double b = (kHeight - y) / (kHeight - bottom);
        double u = l;
        Side side = Side::Left;
        if (t < u) u = t, side = Side::Top;
        if (r < u) u = r, side = Side::Right;
        if (b < u) u = b, side = Side::Bottom;
        const double along = (side == Side::Left || side == Side::Right) ? y : x;
        return {side, std::min(u, 1.0) * profileWidth, along / kScale};
    }
};

// The opening given in units, each edge on the nearest block boundary of the picture.
Geometry opening(int left, int top, int right, int bottom, double profileWidth) {
    const auto snap = [](int units) {
        return kBlock * static_cast<int>(std::lround(units * kScale / kBlock));
    };
    return {snap(left), snap(top), snap(right), snap(bottom), profileWidth};
}

struct Material {
    Colour albedo;
    double metal = 0.0;  // 0 lacquer, wood or paper; 1 polished metal
    double gloss = 0.0;  // strength of the highlight
    double shininess = 20.0;
    double occlusion = 1.0;  // light that reaches a recess or a cast shadow
    double sheen = 0.0;      // clear-coat reflection of the room on varnish and lacquer
};

struct Design {
    Geometry geometry;
    double lipTone;  // grey of the rebate's shadow around the opening
    std::function<double(const Place&)> height;
    std::function<Material(const Place&, double x, double y)> material;
};

// ---- shape helpers -------------------------------------------------------------------------------

double ramp(double t, double t0, double t1) {
    return clamp01((t - t0) / (t1 - t0));
}

// A round rising from h0 at t0 to h1 at t1 (a quarter circle in profile).
double quarterRound(double t, double t0, double t1, double h0, double h1) {
    const double s = ramp(t, t0, t1);
    return h0 + (h1 - h0) * std::sin(kPi / 2.0 * s);
}

// A half-round bump of the given height between t0 and t1.
double halfRound(double t, double t0, double t1, double height) {
    if (t <= t0 || t >= t1) return 0.0;
    const double c = (2.0 * t - t0 - t1) / (t1 - t0);
    return height * std::sqrt(std::max(0.0, 1.0 - c * c));
}

// Smooth S-shaped change from h0 to h1 between t0 and t1.
double ogee(double t, double t0, double t1, double h0, double h1) {
    const double s = ramp(t, t0, t1);
    return h0 + (h1 - h0) * (0.5 - 0.5 * std::cos(kPi * s));
}

double noise(double x, double y, std::uint32_t seed) {
    return periodicNoise(x, y, 1 << 20, 1 << 20, seed);
}

double fbm(double x, double y, int octaves, std::uint32_t seed) {
    double sum = 0.0, amplitude = 1.0, total = 0.0, f = 1.0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * noise(x * f, y * f, seed + static_cast<std::uint32_t>(o) * 7919u);
        total += amplitude;
        amplitude *= 0.5;
        f *= 2.0;
    }
    return sum / total;
}

// Wood figure: grain lines run along the side; returns 0 (light wood) .. 1 (dark grain).
double woodGrain(const Place& p, double ringSpacing, std::uint32_t seed) {
    const double sideSeed = static_cast<double>(static_cast<int>(p.side)) * 137.0;
    const double warp = 7.0 * fbm(p.along / 160.0 + sideSeed, p.across / 40.0, 3, seed);
    const double rings = 0.5 + 0.5 * std::sin(2.0 * kPi * (p.across + warp) / ringSpacing);
    const double pores = 0.5 + 0.5 * noise(p.along / 9.0 + sideSeed, p.across * 1.6, seed + 5u);
    const double streaks = 0.5 + 0.5 * fbm(p.along / 55.0 + sideSeed, p.across / 3.0, 2, seed + 9u);
    return clamp01(0.45 * std::pow(rings, 3.0) + 0.25 * pores * pores + 0.45 * streaks - 0.15);
}

// Light and dark parts of a studio seen in a mirror-like surface: a softbox up and to the left.
double environment(double rx, double ry, double rz) {
    const double lx = -0.55, ly = -0.62, lz = 0.56;
    const double toward = rx * lx + ry * ly + rz * lz;
    const double softbox = smoothstep(0.55, 0.97, toward);
    const double sky = 0.5 - 0.5 * ry;  // the upper half of the room is lighter than the floor
    return 0.3 + 0.4 * sky * sky + 1.0 * softbox;
}

// ---- lighting ------------------------------------------------------------------------------------

Colour shade(const Material& m, double nx, double ny, double nz) {
    const double lx = -0.55, ly = -0.55, lz = 0.63;  // key light, top left, normalised
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    // Half vector between the light and a camera straight in front.
    const double hl = std::sqrt(lx * lx + ly * ly + (lz + 1.0) * (lz + 1.0));
    const double spec = std::pow(std::max(0.0, (nx * lx + ny * ly + nz * (lz + 1.0)) / hl), m.shininess);
    const double rx = 2.0 * nz * nx, ry = 2.0 * nz * ny, rz = 2.0 * nz * nz - 1.0;
    const double env = environment(rx, ry, rz);

    Colour c;
    if (m.metal > 0.0) {
        const Colour tint = m.albedo * (1.0 / 255.0);
        const Colour metal =
            m.albedo * (0.15 + 1.05 * env) + mix(tint, Colour{1, 1, 1}, 0.35) * (255.0 * m.gloss * spec);
        const Colour plain = m.albedo * (0.3 + 0.8 * diffuse);
        c = mix(plain, metal, m.metal);
    } else {
        c = m.albedo * (0.32 + 0.85 * diffuse) + Colour{255, 250, 240} * (m.gloss * spec) +
            Colour{1, 1, 1} * (m.sheen * (8.0 * env + 70.0 * smoothstep(0.55, 1.3, env)));
    }
    return c * m.occlusion;
}

// Highlights roll off smoothly below 230 instead of clipping, as film would hold them.
double holdHighlight(double v) {
    constexpr double knee = 190.0;
    constexpr double room = 38.0;
    if (v <= knee) return std::max(v, 0.0);
    return knee + room * (1.0 - std::exp(-(v - knee) / room));
}

Bitmap render(const Design& d) {
    const Geometry& g = d.geometry;
    Bitmap out(kWidth, kHeight);  // white
    const auto heightAt = [&](double x, double y) { return d.height(g.locate(x, y)); };

    // Every row draws its own random numbers, so the picture does not depend on the threads.
    const auto renderRow = [&](int y) {
        Rng grain(0xF00Dull * 7919u + static_cast<std::uint64_t>(y));
        Rng rowGrain(0xC0FFEEull * 31u + static_cast<std::uint64_t>(y));
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < kWidth; ++x) {
            if (g.inOpening(x + 0.5, y + 0.5)) continue;
            Colour sum;
            // Four samples a pixel, so mitres and bead edges are smooth.
            for (int sy = 0; sy < 2; ++sy) {
                for (int sx = 0; sx < 2; ++sx) {
                    const double px = x + 0.25 + 0.5 * sx;
                    const double py = y + 0.25 + 0.5 * sy;
                    // The slope per unit, from heights half a pixel apart.
                    constexpr double e = 0.4;
                    const double hx = (heightAt(px + e, py) - heightAt(px - e, py)) * kScale / (2.0 * e);
                    const double hy = (heightAt(px, py + e) - heightAt(px, py - e)) * kScale / (2.0 * e);
                    const double len = std::sqrt(hx * hx + hy * hy + 1.0);
                    const Place place = g.locate(px, py);
                    sum = sum + shade(d.material(place, px, py), -hx / len, -hy / len, 1.0 / len);
                }
            }
            Colour c = sum * 0.25;
            // The lamp is nearer the top left corner: a gentle fall-off across the picture.
            const double falloff = 1.06 - 0.14 * (0.55 * x / kWidth + 0.45 * y / kHeight);
            const double lum = rowGrain.normal() * 1.6;  // film grain, the same in every channel
            const bool lip = x >= g.left - kLipWidth && x < g.right + kLipWidth && y >= g.top - kLipWidth &&
                             y < g.bottom + kLipWidth;
            if (lip) {
                // The rebate's shadow beside the opening: neutral, so it bleeds no colour.
                const double depth = d.lipTone + 4.0 * grain.uniform();
                c = Colour{depth, depth, depth};
            } else {
                c = c * falloff + Colour{lum, lum, lum} +
                    Colour{rowGrain.normal(), rowGrain.normal(), rowGrain.normal()} * 0.6;
            }
            row[3 * x] = roundByte(holdHighlight(c.b));
            row[3 * x + 1] = roundByte(holdHighlight(c.g));
            row[3 * x + 2] = roundByte(holdHighlight(c.r));
        }
    };
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int y = t; y < kHeight; y += threads)
                renderRow(y);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return out;
}

// ---- the five frames -----------------------------------------------------------------------------

const Colour kGold{212, 168, 82};
const Colour kSilver{188, 190, 194};

// 1: plain black frame, a flat face and a bevel falling to the opening, mitred corners.
Design blackBevelled() {
    Design d;
    d.geometry = opening(112, 112, 1392, 1008, 112.0);
    d.lipTone = 8.0;
    d.height = [](const Place& p) {
        const double a = p.across;
        double h;
        if (a < 12.0) {
            h = quarterRound(a, 0.0, 12.0, 0.0, 14.0);
        } else if (a < 60.0) {
            h = 14.0 + 4.0 * std::sin(kPi * (a - 12.0) / 48.0);
        } else if (a < 66.0) {
            h = ogee(a, 60.0, 66.0, 14.0, 12.0);
        } else if (a < 72.0) {
            h = 12.0;
        } else if (a < 106.0) {
            h = 12.0 - 11.0 * (a - 72.0) / 34.0;
        } else {
            h = ogee(a, 106.0, 108.0, 1.0, 0.0);
        }
        return h + 0.03 * noise(p.along / 9.0, a / 9.0, 11u);
    };
    d.material = [](const Place& p, double, double) {
        Material m;
        const double v = 20.0 + 3.0 * fbm(p.along / 60.0, p.across / 60.0, 2, 12u);
        m.albedo = {v, v * 0.98, v * 0.96};
        m.gloss = 0.5;
        m.shininess = 40.0;
        m.sheen = 0.45;
        // Where the face meets the bevel the step holds a little shadow.
        m.occlusion = 1.0 - 0.35 * std::exp(-std::pow((p.across - 66.5) / 1.5, 2.0));
        return m;
    };
    return d;
}

// Egg-and-dart carving along a torus: eggs every `period` pixels, darts and shells between them.
double eggAndDart(double along, double across, double centre, double period) {
    const double s = along - period * std::floor(along / period) - period / 2.0;
    const double a = across - centre;
    const double r = std::sqrt((s / (period * 0.3)) * (s / (period * 0.3)) + (a / 14.0) * (a / 14.0));
    double h = 0.0;
    if (r < 1.0) h += 5.0 * std::sqrt(1.0 - r * r);                         // the egg
    if (r > 1.05 && r < 1.35) h -= 3.0 * std::sin(kPi * (r - 1.05) / 0.3);  // the shell's groove
    // The dart: a narrow point between two eggs, widest near the torus' crown.
    const double dart = std::abs(std::abs(s) - period / 2.0);
    const double dartWidth = 2.8 * (1.0 - std::abs(a + 3.0) / 13.0);
    if (dartWidth > 0.0 && dart < dartWidth)
        h += 3.5 * (1.0 - dart / dartWidth) * (1.0 - std::abs(a + 3.0) / 13.0);
    return h;
}

// A row of beads every `period` pixels centred at `centre` across.
double beads(double along, double across, double centre, double period, double radius, double height) {
    const double s = along - period * std::floor(along / period) - period / 2.0;
    const double r = std::hypot(s, across - centre) / radius;
    return r < 1.0 ? height * std::sqrt(1.0 - r * r) : 0.0;
}

// 2: ornate silver frame, a carved outer moulding and several steps down to the opening.
Design ornateSilver() {
    Design d;
    d.geometry = opening(144, 144, 1360, 992, 144.0);
    d.lipTone = 22.0;
    d.height = [](const Place& p) {
        const double a = p.across;
        double h;
        if (a < 5.0) {
            h = quarterRound(a, 0.0, 5.0, 0.0, 8.0);
        } else if (a < 12.0) {
            h = 8.0;
        } else if (a < 50.0) {
            h = 8.0 + 14.0 * std::sin(kPi * (a - 12.0) / 38.0) + eggAndDart(p.along, a, 31.0, 30.0);
        } else if (a < 64.0) {
            h = 8.0 - 4.0 * std::sin(kPi / 2.0 * (a - 50.0) / 14.0);  // cove
        } else if (a < 80.0) {
            h = 6.0 + beads(p.along, a, 72.0, 11.0, 5.2, 4.0);
        } else if (a < 82.0) {
            h = ogee(a, 80.0, 82.0, 6.0, 4.0);
        } else if (a < 100.0) {
            h = 4.0 + (a > 84.0 && a < 98.0 ? 0.7 * std::sin(2.0 * kPi * (a - 84.0) / 3.5) : 0.0);  // reeds
        } else if (a < 104.0) {
            h = quarterRound(a, 100.0, 104.0, 4.0, 6.5);
        } else if (a < 116.0) {
            h = 6.5 - 0.08 * (a - 104.0);
        } else if (a < 118.0) {
            h = ogee(a, 116.0, 118.0, 5.5, 3.5);
        } else if (a < 128.0) {
            h = 3.5;
        } else {
            h = 3.5 - 3.0 * ramp(a, 128.0, 140.0);
        }
        return h + 0.03 * fbm(p.along / 10.0, a / 10.0, 2, 21u);
    };
    d.material = [](const Place& p, double, double) {
        Material m;
        const double a = p.across;
        const double tarnish = clamp01(0.5 + 0.8 * fbm(p.along / 30.0, a / 30.0, 3, 22u));
        m.albedo = mix(kSilver, Colour{120, 112, 100}, 0.25 * tarnish);
        m.metal = 0.85;
        m.gloss = 0.3;
        m.shininess = 30.0;
        // Tarnish stays in the carving's hollows: the shells, the foot of the beads, the cove.
        const double carved = eggAndDart(p.along, a, 31.0, 30.0);
        double occ = 1.0;
        if (a >= 12.0 && a < 50.0 && carved < 0.0) occ -= 0.45 * clamp01(-carved / 3.0);
        if (a >= 50.0 && a < 64.0) occ -= 0.3 * std::sin(kPi * (a - 50.0) / 14.0);
        if (a >= 64.0 && a < 80.0 && beads(p.along, a, 72.0, 11.0, 5.2, 4.0) <= 0.0) occ -= 0.35;
        if (std::abs(a - 117.0) < 2.0 || std::abs(a - 81.0) < 1.5) occ -= 0.25;
        m.occlusion = occ;
        return m;
    };
    return d;
}

// 3: dark carved wood, a wide red mat with a bevelled cut, and a thin gold fillet at the opening.
Design woodMatFillet() {
    Design d;
    d.geometry = opening(144, 144, 1360, 992, 144.0);
    d.lipTone = 14.0;
    d.height = [](const Place& p) {
        const double a = p.across;
        if (a < 5.0) return quarterRound(a, 0.0, 5.0, 0.0, 10.0);
        if (a < 40.0) {
            // A twisted rope carved along the torus.
            const double twist = (p.along + (a - 5.0) * 1.1) / 13.0;
            const double f = twist - std::floor(twist);
            const double groove = 2.6 * std::exp(-std::pow((f - 0.5) / 0.12, 2.0));
            return 10.0 + 10.0 * std::sin(kPi * (a - 5.0) / 35.0) - groove * std::sin(kPi * (a - 5.0) / 35.0);
        }
        if (a < 48.0) return 10.0;
        if (a < 58.0) return ogee(a, 48.0, 58.0, 10.0, 4.0);
        if (a < 62.0) return ogee(a, 58.0, 62.0, 4.0, 0.0);
        if (a < 124.0) return 0.12 * fbm(p.along / 2.0, a / 2.0, 2, 31u);  // felt-like mat
        if (a < 128.0) return -1.6 * (a - 124.0) / 4.0;                    // the mat's bevelled cut
        if (a < 140.0) return -6.4 + halfRound(a, 128.0, 140.0, 4.0);      // the fillet, below the mat
        return -6.4;
    };
    d.material = [](const Place& p, double, double) {
        Material m;
        const double a = p.across;
        const bool litSide = p.side == Side::Top || p.side == Side::Left;
        if (a < 62.0) {
            const double grain = woodGrain(p, 5.5, 32u);
            m.albedo = mix(Colour{78, 48, 30}, Colour{34, 20, 13}, grain);
            m.gloss = 0.18;
            m.shininess = 25.0;
            m.sheen = 0.25;
            const double twist = (p.along + (a - 5.0) * 1.1) / 13.0;
            const double f = twist - std::floor(twist);
            if (a > 5.0 && a < 40.0) m.occlusion = 1.0 - 0.35 * std::exp(-std::pow((f - 0.5) / 0.12, 2.0));
        } else if (a < 124.0) {
            const double felt = 0.5 + 0.5 * fbm(p.along / 1.5, a / 1.5, 2, 33u);
            m.albedo = mix(Colour{150, 26, 34}, Colour{118, 16, 26}, felt);
            m.albedo = m.albedo * (1.0 + 0.06 * fbm(p.along / 90.0, a / 90.0, 2, 34u));
            // The moulding stands over the mat and throws a shadow on it from the lamp's side.
            if (litSide) m.occlusion = 0.45 + 0.55 * smoothstep(62.0, 74.0, a);
        } else if (a < 128.0) {
            m.albedo = {226, 214, 190};  // the mat board's cream core, shown by the cut
        } else if (a < 140.0) {
            m.albedo = kGold;
            m.metal = 1.0;
            m.gloss = 0.6;
            m.shininess = 60.0;
            if (litSide) m.occlusion = 0.7 + 0.3 * smoothstep(128.0, 133.0, a);  // under the mat's edge
        }
        return m;
    };
    return d;
}

// 4: polished mahogany with a beaded gold inner edge.
Design mahoganyBeaded() {
    Design d;
    d.geometry = opening(128, 128, 1376, 1008, 128.0);
    d.lipTone = 14.0;
    d.height = [](const Place& p) {
        const double a = p.across;
        if (a < 6.0) return quarterRound(a, 0.0, 6.0, 0.0, 12.0);
        if (a < 70.0) return 12.0 + 14.0 * std::sin(kPi * std::pow((a - 6.0) / 64.0, 0.8));
        if (a < 78.0) return 12.0 - 4.0 * std::sin(kPi / 2.0 * (a - 70.0) / 8.0);
        if (a < 96.0) return 8.0 + 1.2 * std::sin(kPi * (a - 78.0) / 18.0);
        if (a < 100.0) return ogee(a, 96.0, 100.0, 8.0, 2.0);
        if (a < 122.0) return 2.0 + beads(p.along, a, 111.0, 13.0, 6.2, 5.0);
        if (a < 124.0) return 2.0 - 1.5 * ramp(a, 122.0, 124.0);
        return 0.5;
    };
    d.material = [](const Place& p, double, double) {
        Material m;
        const double a = p.across;
        if (a < 100.0) {
            const double grain = woodGrain(p, 8.0, 41u);
            // Mahogany's ribbon figure: broad bands that change their sheen along the side.
            const double ribbon =
                0.5 + 0.5 * std::sin(p.along / 17.0 + 3.0 * fbm(p.along / 200.0, a / 60.0, 2, 42u));
            m.albedo = mix(Colour{122, 44, 24}, Colour{52, 16, 9}, clamp01(0.75 * grain + 0.25 * ribbon));
            m.gloss = 0.6;
            m.shininess = 90.0;
            m.sheen = 0.8;
            if (a >= 70.0 && a < 78.0) m.occlusion = 0.8;
        } else {
            m.albedo = kGold;
            m.metal = 1.0;
            m.gloss = 0.65;
            m.shininess = 55.0;
            if (beads(p.along, a, 111.0, 13.0, 6.2, 5.0) <= 0.0) m.occlusion = 0.6;  // between the beads
        }
        return m;
    };
    return d;
}

// One leaf of the inner border: a pointed blade with a vein, tilted one way or the other.
double leafRelief(double along, double across, double centre, double period) {
    const double k = std::floor(along / period);
    const double s = along - period * k - period / 2.0;
    const bool flip = static_cast<long long>(k) % 2 == 0;
    const double angle = (flip ? 1.0 : -1.0) * 0.6;
    const double offset = flip ? -4.0 : 4.0;
    const double a = across - centre - offset;
    const double pAxis = s * std::cos(angle) + a * std::sin(angle);
    const double qAxis = -s * std::sin(angle) + a * std::cos(angle);
    const double length = period * 0.85;
    const double t = pAxis / length + 0.5;
    double h = 0.0;
    if (t > 0.0 && t < 1.0) {
        const double half = 5.8 * std::pow(std::sin(kPi * t), 0.8);
        if (std::abs(qAxis) < half) {
            const double q = qAxis / half;
            h = 3.6 * std::sqrt(1.0 - q * q) * (0.6 + 0.4 * std::sin(kPi * t)) -
                1.3 * std::exp(-qAxis * qAxis);
        }
    }
    // The vine the leaves grow from, waving along the border.
    const double vine = centre + 3.0 * std::sin(2.0 * kPi * along / (2.0 * period));
    h = std::max(h, 1.6 * std::max(0.0, 1.0 - std::abs(across - vine) / 1.6));
    return h;
}

// 5: gilded frame with a dark inner border carved with leaves.
Design gildedLeaves() {
    Design d;
    d.geometry = opening(144, 144, 1360, 992, 144.0);
    d.lipTone = 14.0;
    d.height = [](const Place& p) {
        const double a = p.across;
        double h;
        if (a < 5.0) {
            h = quarterRound(a, 0.0, 5.0, 0.0, 8.0);
        } else if (a < 16.0) {
            h = 8.0 + halfRound(a, 5.0, 16.0, 4.0);
        } else if (a < 20.0) {
            h = 8.0;
        } else if (a < 64.0) {
            h = 10.0 + 16.0 * std::sin(kPi * (a - 20.0) / 44.0);
        } else if (a < 74.0) {
            h = 10.0 - 4.0 * std::sin(kPi / 2.0 * (a - 64.0) / 10.0);
        } else if (a < 86.0) {
            h = 6.0 + halfRound(a, 74.0, 86.0, 4.5);
        } else if (a < 88.0) {
            h = ogee(a, 86.0, 88.0, 6.0, 3.0);
        } else if (a < 132.0) {
            h = 3.0 + leafRelief(p.along, a, 110.0, 34.0);
        } else if (a < 140.0) {
            h = 3.0 + halfRound(a, 132.0, 140.0, 2.5);
        } else {
            h = 1.0;
        }
        return h + 0.06 * fbm(p.along / 12.0, a / 8.0, 2, 51u);  // the gesso under the gold is not quite even
    };
    d.material = [](const Place& p, double, double) {
        Material m;
        const double a = p.across;
        const bool inner = a >= 88.0 && a < 132.0;
        if (!inner) {
            // Gold leaf laid in squares, each a shade different, worn to the red bole on the high spots.
            const double squareX = std::floor(p.along / 26.0);
            const double squareY = std::floor(a / 26.0);
            const double leaf = latticeHash(static_cast<int>(squareX), static_cast<int>(squareY), 52u) - 0.5;
            m.albedo = kGold * (1.0 + 0.06 * leaf);
            const double wear = (a > 30.0 && a < 54.0)
                                    ? smoothstep(0.55, 0.8, fbm(p.along / 25.0, a / 8.0, 3, 53u) + 0.3)
                                    : 0.0;
            m.albedo = mix(m.albedo, Colour{150, 60, 40}, 0.55 * wear);
            m.metal = 1.0 - 0.7 * wear;
            m.gloss = 0.6;
            m.shininess = 50.0;
            if (a >= 64.0 && a < 74.0) m.occlusion = 0.75;
        } else {
            const double relief = leafRelief(p.along, a, 110.0, 34.0);
            const double ground = 0.5 + 0.5 * fbm(p.along / 6.0, a / 6.0, 2, 54u);
            if (relief > 0.3) {
                // The leaves are dark bronze, rubbed bright where they stand highest.
                m.albedo = mix(Colour{70, 56, 32}, Colour{150, 118, 60}, clamp01((relief - 1.5) / 2.5));
                m.metal = 0.6;
                m.gloss = 0.4;
                m.shininess = 40.0;
            } else {
                m.albedo = mix(Colour{34, 32, 22}, Colour{24, 22, 16}, ground);
                m.gloss = 0.1;
                m.occlusion = 0.85;
            }
            if (p.side == Side::Top || p.side == Side::Left) {
                m.occlusion *= 0.55 + 0.45 * smoothstep(88.0, 96.0, a);  // the gilded moulding's shadow
            }
        }
        return m;
    };
    return d;
}

}  // namespace

Bitmap makeFramePicture(int number) {
    switch (number) {
        case 2:
            return render(ornateSilver());
        case 3:
            return render(woodMatFillet());
        case 4:
            return render(mahoganyBeaded());
        case 5:
            return render(gildedLeaves());
        default:
            return render(blackBevelled());
    }
}

}  // namespace gr::tools
