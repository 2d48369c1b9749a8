// The three painting filters on a 12-megapixel photo-like picture, at the styles' preset settings.

#include <benchmark/benchmark.h>

#include "bench_pictures.h"

#include <cmath>
#include <cstdint>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/styles/style_filters.h"

namespace {

using gr::Bitmap;

const Bitmap& photo() {
    return gr::bench::photo12mp();
}

// A style's start-up settings with one slider changed: the sweeps below vary only that one.
gr::StyleEnvironment environment(int style, int gr::TDrawingParameters::*slider, int value) {
    gr::TDrawingParameters parameters = gr::defaultParameters(style);
    parameters.*slider = value;
    return gr::bench::styleEnvironment(parameters, photo());
}

// Each run starts from fresh copies of the photo, made outside the timing, as the pipelines hand the
// filters copies they own.
void BM_RecursivePaint(benchmark::State& state) {
    const auto env =
        environment(gr::dsPainting1, &gr::TDrawingParameters::TrackBar5, static_cast<int>(state.range(0)));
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
    const auto env =
        environment(gr::dsPainting2, &gr::TDrawingParameters::TrackBar2, static_cast<int>(state.range(0)));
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
    const int window = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap destination = photo();
        state.ResumeTiming();
        gr::JobContext job;
        gr::RankFilter(photo(), destination, window, job);
        benchmark::DoNotOptimize(destination.data());
    }
}
// Windows of 6 x 6 (painting 3's preset), 7 x 7 and 11 x 11.
BENCHMARK(BM_MedianFilter)
    ->Arg(6)
    ->Arg(7)
    ->Arg(8)
    ->Arg(9)
    ->Arg(10)
    ->Arg(11)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Painting 3's filters as its pipeline runs them: median, two sharpenings, the bilateral filter.
void BM_Painting3Filters(benchmark::State& state) {
    const auto env = gr::bench::styleEnvironment(gr::defaultParameters(gr::dsPainting3), photo());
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
