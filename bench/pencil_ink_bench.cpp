// The pencil-sketch, pen-and-ink and texture-only filters on a 12-megapixel photo-like picture, at
// the styles' presets with softening and texture on. The pencil pipeline runs its filter on the photo
// turned by 40 degrees, about twice as many pixels; BM_PencilSketch/turned measures that size.

#include <benchmark/benchmark.h>

#include "bench_pictures.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/styles/style_filters.h"

namespace {

using gr::Bitmap;

using gr::bench::photoLike;

const Bitmap& photo() {
    static const Bitmap picture = photoLike(4000, 3000);
    return picture;
}
const Bitmap& turnedPhoto() {
    static const Bitmap picture = photoLike(4993, 4870);  // 4000 x 3000 turned by 40 degrees
    return picture;
}

Bitmap greyNoise(int width, int height, int base, int spread, std::uint32_t seed) {
    Bitmap p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const auto v = gr::clampByte(base + static_cast<int>(seed >> 24) % spread);
            p.row(y)[3 * x] = p.row(y)[3 * x + 1] = p.row(y)[3 * x + 2] = v;
        }
    return p;
}

// Stand-ins of the right sizes and tones: speed does not depend on the strokes' shapes.
const Bitmap& strip() {
    static const Bitmap s = [] {
        Bitmap p = greyNoise(512, 166, 0, 40, 7);
        for (int y = 0; y < 166; ++y)
            for (int x = 0; x < 512; ++x)
                for (int c = 0; c < 3; ++c)
                    p.row(y)[3 * x + c] = gr::clampByte(p.row(y)[3 * x + c] + 20 + x * 45 / 100);
        return p;
    }();
    return s;
}
const std::array<Bitmap, 9>& tiles() {
    static const std::array<Bitmap, 9> t = [] {
        std::array<Bitmap, 9> result;
        for (int k = 0; k < 9; ++k)
            result[static_cast<std::size_t>(k)] =
                greyNoise(100, 200, 20 + 25 * k, 30, 11u + static_cast<std::uint32_t>(k));
        return result;
    }();
    return t;
}
const Bitmap& texture() {
    static const Bitmap t = greyNoise(256, 256, 100, 60, 3);
    return t;
}

gr::StyleEnvironment environment(int style) {
    gr::StyleEnvironment env;
    env.parameters = gr::defaultParameters(style);
    env.hatchingStrip = &strip();
    env.inkTiles = &tiles();
    env.paperTexture = &texture();
    return env;
}

void BM_PencilSketch(benchmark::State& state) {
    const Bitmap& source = state.range(0) == 0 ? photo() : turnedPhoto();
    const auto env = environment(gr::dsPencilSketch);
    for (auto _ : state) {
        Bitmap destination;
        gr::JobContext job;
        gr::PencilSketchFilter(source, destination, env, job);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetLabel(state.range(0) == 0 ? "photo" : "turned");
}
BENCHMARK(BM_PencilSketch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PenAndInk(benchmark::State& state) {
    const auto env = environment(gr::dsPenAndInk);
    for (auto _ : state) {
        Bitmap source = photo();
        Bitmap destination;
        gr::JobContext job;
        gr::PenAndInkFilter(source, destination, env, job);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BM_PenAndInk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TextureOnly(benchmark::State& state) {
    const auto env = environment(gr::dsFrameAndTextureOnly);
    for (auto _ : state) {
        Bitmap destination;
        gr::TextureOnlyFilter(photo(), destination, env);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BM_TextureOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
