#pragma once
// The picture every benchmark works on: smooth shading, a few hard-edged patches, fine texture and
// sensor-like noise, which is what a photo offers the filters and the entropy coder.

#include <cmath>
#include <cstdint>

#include "engine/core/bitmap.h"
#include "engine/parameters/drawing_parameters.h"
#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"
#include "engine/styles/style_environment.h"

namespace gr::bench {

inline Bitmap photoLike(int width, int height) {
    Bitmap p(width, height);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = p.row(y);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = static_cast<int>(noise >> 29) - 4;
            const double u = x / static_cast<double>(width), v = y / static_cast<double>(height);
            const double shade = 0.5 + 0.35 * std::sin(6.0 * u + 2.0 * v) * std::cos(4.0 * v);
            const double detail = 12.0 * std::sin(x * 0.21) * std::sin(y * 0.17);
            int blue = static_cast<int>(40 + 170 * shade + detail);
            int green = static_cast<int>(60 + 120 * shade + detail);
            int red = static_cast<int>(90 + 100 * (1 - shade) + detail);
            if ((x / 600 + y / 450) % 3 == 0) {  // patches with a hard border
                blue -= 50;
                red += 30;
            }
            row[3 * x] = clampByte(blue + n);
            row[3 * x + 1] = clampByte(green + n);
            row[3 * x + 2] = clampByte(red + n);
        }
    }
    return p;
}

// The 12-megapixel photo, made once.
inline const Bitmap& photo12mp() {
    static const Bitmap picture = photoLike(4000, 3000);
    return picture;
}

// The environment a drawing of the photo at these settings hands the style's filters: built by the
// drawing route itself from the built-in hatching, ink tiles and textures, so a benchmark measures the
// filters on what they read in the program.
inline StyleEnvironment styleEnvironment(const TDrawingParameters& parameters, const Bitmap& photo) {
    DrawingSettings settings;
    settings.parameters = parameters;
    return styleEnvironmentOf(settings, DrawingResources::builtin(), photo.width(), photo.height());
}

}  // namespace gr::bench
