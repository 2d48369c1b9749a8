// Picture files on a 12-megapixel photo-like picture: JPEG decoding and encoding (quality 90), BMP
// both ways, and turning a decoded phone photo upright (a quarter turn, the costly EXIF case).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"

namespace {

using gr::Bitmap;

// Shading, a few hard-edged patches, fine detail and sensor-like noise: roughly what the entropy coder
// sees in a real photo, so the encoded size and the decoding work are realistic.
const Bitmap& photo() {
    static const Bitmap picture = [] {
        const int width = 4000, height = 3000;
        Bitmap p(width, height);
        std::uint32_t noise = 2024;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = p.row(y);
            for (int x = 0; x < width; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int n = static_cast<int>(noise >> 29) - 4;
                const double u = x / static_cast<double>(width), v = y / static_cast<double>(height);
                const double shade = 0.5 + 0.35 * std::sin(5.0 * u + 3.0 * v) * std::cos(4.0 * v);
                const double detail = 10.0 * std::sin(x * 0.23) * std::sin(y * 0.19);
                int blue = static_cast<int>(50 + 160 * shade + detail);
                int green = static_cast<int>(70 + 110 * shade + detail);
                int red = static_cast<int>(80 + 110 * (1 - shade) + detail);
                if ((x / 700 + y / 500) % 3 == 0) {
                    blue -= 40;
                    red += 35;
                }
                row[3 * x] = gr::clampByte(blue + n);
                row[3 * x + 1] = gr::clampByte(green + n);
                row[3 * x + 2] = gr::clampByte(red + n);
            }
        }
        return p;
    }();
    return picture;
}

void setPixelCounters(benchmark::State& state, const Bitmap& picture) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(picture.width()) *
                            picture.height());
    state.counters["megapixels"] = picture.width() * static_cast<double>(picture.height()) / 1e6;
}

void BM_JpegDecode(benchmark::State& state) {
    const std::vector<unsigned char> jpeg = gr::encodeJpeg(photo(), 90);
    for (auto _ : state) {
        Bitmap decoded = gr::decodeJpeg(jpeg, "bench.jpg");
        benchmark::DoNotOptimize(decoded.data());
    }
    setPixelCounters(state, photo());
    state.counters["file_MB"] = static_cast<double>(jpeg.size()) / 1e6;
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegEncode(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<unsigned char> jpeg = gr::encodeJpeg(photo(), 90);
        size = jpeg.size();
        benchmark::DoNotOptimize(jpeg.data());
    }
    setPixelCounters(state, photo());
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BmpDecode(benchmark::State& state) {
    const std::vector<unsigned char> bmp = gr::encodeBmp(photo());
    for (auto _ : state) {
        Bitmap decoded = gr::decodeBmp(bmp, "bench.bmp");
        benchmark::DoNotOptimize(decoded.data());
    }
    setPixelCounters(state, photo());
}
BENCHMARK(BM_BmpDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BmpEncode(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<unsigned char> bmp = gr::encodeBmp(photo());
        benchmark::DoNotOptimize(bmp.data());
    }
    setPixelCounters(state, photo());
}
BENCHMARK(BM_BmpEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExifQuarterTurn(benchmark::State& state) {
    for (auto _ : state) {
        Bitmap upright = gr::applyExifOrientation(photo(), 6);
        benchmark::DoNotOptimize(upright.data());
    }
    setPixelCounters(state, photo());
}
BENCHMARK(BM_ExifQuarterTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
