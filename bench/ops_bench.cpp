// The generic operations on a 12-megapixel photo-like picture: tone operations, 3 x 3 filters,
// scaling, turning and the paper texture. Each run starts from a fresh copy of the photo (the copy
// is outside the timing), so in-place operations see photo content every time.

#include <benchmark/benchmark.h>

#include "bench_pictures.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/finishing/paper_texture.h"
#include "engine/geometry/area_average.h"
#include "engine/geometry/geometry.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/pixel/pixel_ops.h"

namespace {

using gr::Bitmap;

const Bitmap& photo() {
    return gr::bench::photo12mp();
}

// A grey paper texture of 256 x 256 with values around 128.
const Bitmap& texture() {
    static const Bitmap t = [] {
        Bitmap p(256, 256);
        std::uint32_t noise = 5;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const auto v = static_cast<std::uint8_t>(96 + (noise >> 26));
                p.row(y)[3 * x] = p.row(y)[3 * x + 1] = p.row(y)[3 * x + 2] = v;
            }
        }
        return p;
    }();
    return t;
}

void setPixelCounters(benchmark::State& state, const Bitmap& picture) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(picture.width()) *
                            picture.height());
}

// Runs an in-place operation on a fresh copy of the photo each iteration.
void inPlace(benchmark::State& state, const std::function<void(Bitmap&)>& operation) {
    Bitmap picture;
    for (auto _ : state) {
        state.PauseTiming();
        picture = photo();
        state.ResumeTiming();
        operation(picture);
        benchmark::DoNotOptimize(picture.data());
    }
    setPixelCounters(state, photo());
}

void BM_Lighten(benchmark::State& state) {
    inPlace(state, [](Bitmap& p) { gr::Lighten(p, 10); });
}
void BM_AdjustSaturation(benchmark::State& state) {
    gr::JobContext job;
    inPlace(state, [&](Bitmap& p) { gr::AdjustSaturation(p, 10, job); });
}
void BM_PivotContrast(benchmark::State& state) {
    inPlace(state, [](Bitmap& p) { gr::PivotContrast(p, 127, 10); });
}
void BM_BlockContrast(benchmark::State& state) {
    gr::JobContext job;
    inPlace(state, [&](Bitmap& p) { gr::BlockContrast(p, 25, job); });
}
void BM_BoxBlur3x3(benchmark::State& state) {
    inPlace(state, [](Bitmap& p) { gr::BoxBlur3x3(p); });
}
void BM_Soften3x3(benchmark::State& state) {
    inPlace(state, [](Bitmap& p) { gr::Soften3x3(p); });
}
void BM_Sharpen3x3(benchmark::State& state) {
    inPlace(state, [](Bitmap& p) { gr::Sharpen3x3(p); });
}
void BM_ApplyPaperTexture(benchmark::State& state) {
    inPlace(state, [](Bitmap& p) { gr::ApplyPaperTexture(p, texture(), 128, gr::TextureIndex::LessOne); });
}
void BM_ApplyPaperTextureTablePath(benchmark::State& state) {
    inPlace(state, [](Bitmap& p) { gr::ApplyPaperTexture(p, texture(), 5000, gr::TextureIndex::Full); });
}

// The pencil pipeline's forward turn: 4000 x 3000 by 40 degrees gives about 4991 x 4867.
void BM_RotateImage40(benchmark::State& state) {
    gr::JobContext job;
    // Sized (and its memory touched) beforehand: the turn itself is timed, not the allocation.
    const gr::RotatedSize size = gr::RotatedImageSize(photo().width(), photo().height(), 40);
    Bitmap turned(size.width, size.height);
    for (auto _ : state) {
        gr::RotateImage(photo(), turned, 40, job);
        benchmark::DoNotOptimize(turned.data());
    }
    setPixelCounters(state, turned);
}

// Scaling the photo down (the frames' and the resize window's usual case) and up.
void BM_ResampleBilinear(benchmark::State& state) {
    Bitmap destination(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        gr::ResampleBilinear(photo(), destination);
        benchmark::DoNotOptimize(destination.data());
    }
    setPixelCounters(state, destination);
}

// A drawing made smaller for the screen or the web (draw --max-size, --size), by area averaging.
void BM_DownscaleAreaAverage(benchmark::State& state) {
    Bitmap destination;
    for (auto _ : state) {
        destination = gr::downscaleAreaAverage(photo(), static_cast<int>(state.range(0)),
                                               static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(destination.data());
    }
    setPixelCounters(state, photo());
}

// One read and write pass over the picture's memory, into pages already in place: the yardstick the
// whole-picture operations are measured against.
void BM_CopyPicture(benchmark::State& state) {
    Bitmap destination = photo();
    for (auto _ : state) {
        std::memcpy(destination.data(), photo().data(),
                    photo().stride() * static_cast<std::size_t>(photo().height()));
        benchmark::DoNotOptimize(destination.data());
    }
    setPixelCounters(state, photo());
}

}  // namespace

BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownscaleAreaAverage)
    ->Args({1200, 900})
    ->Args({2000, 1500})
    ->Args({2999, 2249})
    ->Args({3600, 2700})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Lighten)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustSaturation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PivotContrast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockContrast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxBlur3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Soften3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyPaperTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyPaperTextureTablePath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateImage40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleBilinear)
    ->Args({2000, 1500})
    ->Args({6000, 4500})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
