// The three painting filters on a 12-megapixel photo-like picture, at the styles' preset settings.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/styles/style_filters.h"

namespace {

using gr::Bitmap;

// Smooth shading, a few hard edges, fine texture and sensor-like noise: what a photo offers the
// filters (the median's answer moves little between neighbouring windows, as on a real photo).
const Bitmap& photo() {
    static const Bitmap picture = [] {
        const int width = 4000, height = 3000;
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
                row[3 * x] = gr::clampByte(blue + n);
                row[3 * x + 1] = gr::clampByte(green + n);
                row[3 * x + 2] = gr::clampByte(red + n);
            }
        }
        return p;
    }();
    return picture;
}

const Bitmap& texture() {
    static const Bitmap t = [] {
        Bitmap p(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const auto v = static_cast<std::uint8_t>(110 + (x * 7 + y * 13) % 37);
                p.row(y)[3 * x] = p.row(y)[3 * x + 1] = p.row(y)[3 * x + 2] = v;
            }
        return p;
    }();
    return t;
}

gr::StyleEnvironment environment(int style, int t1, int t2, int t5, int t3) {
    gr::StyleEnvironment env;
    env.parameters.Style = style;
    env.parameters.TrackBar1 = t1;
    env.parameters.TrackBar2 = t2;
    env.parameters.TrackBar5 = t5;
    env.parameters.TrackBar3 = t3;
    env.paperTexture = &texture();
    env.resultWidth = photo().width();
    env.resultHeight = photo().height();
    return env;
}

// Each run starts from fresh copies of the photo, made outside the timing, as the pipelines hand the
// filters copies they own.
void BM_RecursivePaint(benchmark::State& state) {
    const auto env = environment(gr::dsPainting1, 40, 230, static_cast<int>(state.range(0)), 170);
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap source = photo();
        Bitmap destination = photo();
        state.ResumeTiming();
        gr::JobContext job;
        gr::RecursivePaintFilter(source, destination, env, job);
        benchmark::DoNotOptimize(destination.data());
    }
}
// 20: the style's preset, 21 smoothing passes.
BENCHMARK(BM_RecursivePaint)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BilateralPaint(benchmark::State& state) {
    const auto env = environment(gr::dsPainting2, 50, static_cast<int>(state.range(0)), 30, 127);
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap source = photo();
        Bitmap destination = photo();
        state.ResumeTiming();
        gr::JobContext job;
        gr::BilateralPaintFilter(source, destination, env, job);
        benchmark::DoNotOptimize(destination.data());
    }
}
// 255: the style's preset, no dabs, 31 merge passes; 150: also 1.4 million dabs of up to 8 x 9 pixels.
BENCHMARK(BM_BilateralPaint)->Arg(255)->Arg(150)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MedianFilter(benchmark::State& state) {
    const auto env = environment(gr::dsPainting3, 50, static_cast<int>(state.range(0)), 30, 127);
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap destination = photo();
        state.ResumeTiming();
        gr::JobContext job;
        gr::MedianFilter(photo(), destination, 7, env, job);
        benchmark::DoNotOptimize(destination.data());
    }
}
// Windows of 6 x 6 (the style's preset), 7 x 7 and 11 x 11.
BENCHMARK(BM_MedianFilter)
    ->Arg(5)
    ->Arg(6)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Painting 3's filters as its pipeline runs them: median, two sharpenings, the bilateral filter.
void BM_Painting3Filters(benchmark::State& state) {
    const auto env = environment(gr::dsPainting3, 50, 5, 30, 127);
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap a = photo();
        Bitmap b = photo();
        state.ResumeTiming();
        gr::JobContext job;
        gr::MedianFilter(a, b, 7, env, job);
        gr::Sharpen3x3(b);
        gr::Sharpen3x3(b);
        gr::BilateralPaintFilter(b, a, env, job);
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(BM_Painting3Filters)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
