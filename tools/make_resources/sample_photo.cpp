// The built-in sample photograph: a portrait cut from one of the free photos and enlarged with a
// Lanczos filter (three lobes), separable, so edges stay crisp without the blur of bilinear scaling.

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "generators.h"
#include "raster.h"

namespace gr::tools {

namespace {

constexpr int kWidth = 462;
constexpr int kHeight = 600;

double lanczos(double x) {
    constexpr double lobes = 3.0;
    if (x == 0.0) return 1.0;
    if (std::abs(x) >= lobes) return 0.0;
    const double px = std::numbers::pi * x;
    return lobes * std::sin(px) * std::sin(px / lobes) / (px * px);
}

// The source samples (indices clamped to the photo, so the border repeats) and weights that make
// one output sample.
struct Taps {
    std::vector<int> index;
    std::vector<double> weights;
};

std::vector<Taps> tapsFor(int outputs, double origin, double scale, int sourceSize) {
    std::vector<Taps> all;
    for (int i = 0; i < outputs; ++i) {
        const double centre = origin + (i + 0.5) * scale - 0.5;
        const int first = static_cast<int>(std::floor(centre)) - 2;
        Taps taps;
        double total = 0.0;
        for (int k = first; k < first + 6; ++k) {
            const double w = lanczos(centre - k);
            taps.index.push_back(std::clamp(k, 0, sourceSize - 1));
            taps.weights.push_back(w);
            total += w;
        }
        for (double& w : taps.weights)
            w /= total;
        all.push_back(std::move(taps));
    }
    return all;
}

}  // namespace

Bitmap makeSamplePhoto(const std::string& photoPath) {
    QImage photo(QString::fromStdString(photoPath));
    if (photo.isNull()) throw std::runtime_error("cannot read " + photoPath);
    photo = photo.convertToFormat(QImage::Format_RGB888);

    // A portrait cut centred on the face, the full height of the photo, scaled up to 462 x 600.
    const double scale = static_cast<double>(photo.height()) / kHeight;
    const double cropWidth = kWidth * scale;
    const double left = std::clamp(225.0 - cropWidth / 2.0, 0.0, photo.width() - cropWidth);

    const std::vector<Taps> columns = tapsFor(kWidth, left, scale, photo.width());
    const std::vector<Taps> rows = tapsFor(kHeight, 0.0, scale, photo.height());

    // Horizontal pass over every source row, then the vertical pass.
    Rgb wide(kWidth, photo.height());
    for (int y = 0; y < photo.height(); ++y) {
        const uchar* line = photo.constScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            Colour c;
            for (std::size_t k = 0; k < columns[x].weights.size(); ++k) {
                const uchar* p = line + 3 * columns[x].index[k];
                c = c +
                    Colour{static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])} *
                        columns[x].weights[k];
            }
            wide.at(x, y) = c;
        }
    }
    Rgb out(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Colour c;
            for (std::size_t k = 0; k < rows[y].weights.size(); ++k) {
                c = c + wide.at(x, rows[y].index[k]) * rows[y].weights[k];
            }
            out.at(x, y) = c;
        }
    }
    return toBitmap(out);
}

}  // namespace gr::tools
