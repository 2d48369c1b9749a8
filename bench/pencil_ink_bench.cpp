// The pencil-sketch, pen-and-ink and texture-only filters on a 12-megapixel photo-like picture, at
// the styles' presets with softening and texture on. The pencil pipeline runs its filter on the photo
// turned by 40 degrees, about twice as many pixels; BM_PencilSketch/turned measures that size.

#include <benchmark/benchmark.h>

#include "bench_pictures.h"

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/core/parallel.h"
#include "engine/styles/soften_extremes.h"
#include "engine/styles/style_filters.h"

namespace {

using gr::Bitmap;

using gr::bench::photoLike;

const Bitmap& photo() {
    return gr::bench::photo12mp();
}
const Bitmap& turnedPhoto() {
    static const Bitmap picture = photoLike(4993, 4870);  // 4000 x 3000 turned by 40 degrees
    return picture;
}

gr::StyleEnvironment environment(int style) {
    return gr::bench::styleEnvironment(gr::defaultParameters(style), photo());
}

// Arg: 0 the photo, 1 the turned photo, 2 the turned photo drawn over itself (as the pipeline draws;
// the copy it draws over is made outside the timing).
void BM_PencilSketch(benchmark::State& state) {
    const Bitmap& source = state.range(0) == 0 ? photo() : turnedPhoto();
    const auto env = environment(gr::dsPencilSketch);
    const bool inPlace = state.range(0) == 2;
    Bitmap work;
    for (auto _ : state) {
        if (inPlace) {
            state.PauseTiming();
            work = source;
            state.ResumeTiming();
        }
        Bitmap destination;
        gr::JobContext job;
        gr::PencilSketchFilter(inPlace ? work : source, inPlace ? work : destination, env, job);
        benchmark::DoNotOptimize(inPlace ? work.data() : destination.data());
    }
    state.SetLabel(state.range(0) == 0 ? "photo" : inPlace ? "turned, in place" : "turned");
}
BENCHMARK(BM_PencilSketch)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The softening of the pencil's extremes on its own, on the pencil drawing of the turned photo made
// without it (mostly white paper and the turn's white corners), each pixel taking its upper and left
// neighbours already softened: in reading order on one thread, as a wave of rows on several. Arg: the
// engine's threads (0: every core).
void BM_SoftenExtremes(benchmark::State& state) {
    static const Bitmap drawing = [] {
        auto env = environment(gr::dsPencilSketch);
        env.parameters.SoftenEdges = false;
        env.parameters.AddTexture = false;
        Bitmap destination;
        gr::JobContext job;
        gr::PencilSketchFilter(turnedPhoto(), destination, env, job);
        return destination;
    }();
    const int cores = gr::engineThreads();
    gr::setEngineThreads(state.range(0) > 0 ? static_cast<int>(state.range(0)) : cores);
    Bitmap work;
    for (auto _ : state) {
        state.PauseTiming();
        work = drawing;
        state.ResumeTiming();
        gr::SoftenExtremes(work);
        benchmark::DoNotOptimize(work.data());
    }
    gr::setEngineThreads(cores);
}
BENCHMARK(BM_SoftenExtremes)
    ->Arg(1)
    ->Arg(4)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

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
