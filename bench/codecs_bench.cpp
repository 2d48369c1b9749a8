// Picture files on a 12-megapixel photo-like picture: JPEG decoding and encoding (quality 90), BMP
// both ways, PNG, TIFF and WebP decoding, turning a decoded phone photo upright (a quarter turn, the costly
// EXIF case), and converting a wide-gamut photo's colours to sRGB.

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <webp/encode.h>

#include "bench_pictures.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/codecs/colour_profile.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"

namespace {

using gr::Bitmap;

const Bitmap& photo() {
    return gr::bench::photo12mp();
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

// The other formats a photo may come in, decoded as the command line and the open command read them:
// PNG and TIFF as our writers make them (8-bit RGB; TIFF with LZW and prediction), WebP both lossless
// (our writer) and lossy at quality 90, as cameras' and web pages' photos usually are.
void decodeBench(benchmark::State& state, const std::vector<unsigned char>& bytes, const char* name) {
    for (auto _ : state) {
        Bitmap decoded = gr::decodePicture(bytes, name);
        benchmark::DoNotOptimize(decoded.data());
    }
    setPixelCounters(state, photo());
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_PngDecode(benchmark::State& state) {
    decodeBench(state, gr::encodePng(photo()), "bench.png");
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffDecode(benchmark::State& state) {
    decodeBench(state, gr::encodeTiff(photo()), "bench.tif");
}
BENCHMARK(BM_TiffDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebpLosslessDecode(benchmark::State& state) {
    decodeBench(state, gr::encodeWebp(photo()), "bench.webp");
}
BENCHMARK(BM_WebpLosslessDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebpLossyDecode(benchmark::State& state) {
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeBGR(photo().data(), photo().width(), photo().height(),
                                           static_cast<int>(photo().stride()), 90.0f, &encoded);
    const std::vector<unsigned char> webp(encoded, encoded + size);
    WebPFree(encoded);
    decodeBench(state, webp, "bench.webp");
}
BENCHMARK(BM_WebpLossyDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExifQuarterTurn(benchmark::State& state) {
    for (auto _ : state) {
        Bitmap upright = gr::applyExifOrientation(photo(), 6);
        benchmark::DoNotOptimize(upright.data());
    }
    setPixelCounters(state, photo());
}
BENCHMARK(BM_ExifQuarterTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

// A photo in a wide-gamut space (Adobe RGB's primaries, gamma 2.2), as a camera set to it writes.
std::vector<std::uint8_t> wideGamutProfile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(gamma);
    return bytes;
}

void BM_ColourProfileToSrgb(benchmark::State& state) {
    const std::vector<std::uint8_t> profile = wideGamutProfile();
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap picture = photo();
        state.ResumeTiming();
        gr::convertToSrgb(picture, profile);
        benchmark::DoNotOptimize(picture.data());
    }
    setPixelCounters(state, photo());
}
BENCHMARK(BM_ColourProfileToSrgb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
