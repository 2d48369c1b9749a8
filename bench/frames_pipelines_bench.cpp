// The frame step and the whole drawing pipelines on a 12-megapixel photo-like picture, with the
// built-in drawing pictures: what a user waits for after pressing the start button.

#include <benchmark/benchmark.h>

#include "bench_pictures.h"

#include <cmath>
#include <cstdint>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/core/parallel.h"
#include "engine/frames/frame_step.h"
#include "engine/pipelines/drawing.h"
#include "engine/pipelines/pipelines.h"
#include "engine/styles/drawing_resources.h"

namespace {

using gr::Bitmap;

const Bitmap& photo() {
    return gr::bench::photo12mp();
}

void setPixelCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(photo().width()) *
                            photo().height());
}

// Arg: 0 frame off, 1 solid, 2 lined, 3 realistic (margin 150, frame 1).
void BM_ApplyFrame(benchmark::State& state) {
    const gr::DrawingResources& resources = gr::DrawingResources::builtin();
    gr::FrameSettings settings;
    settings.on = state.range(0) != 0;
    settings.style = state.range(0) == 2 ? gr::fsLined : state.range(0) == 3 ? gr::fsRealistic : gr::fsSolid;
    for (auto _ : state) {
        Bitmap framed = gr::ApplyFrame(photo(), photo().width(), photo().height(), settings,
                                       resources.framePicturesWith(1));
        benchmark::DoNotOptimize(framed.data());
    }
    setPixelCounters(state);
}
BENCHMARK(BM_ApplyFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: the style, and the engine's threads (0: every core). Start-up settings of each style: its
// pipeline, then the finishing pass (realistic frame 1, margin 150): drawPhoto, what every route runs
// between decoding and encoding. One thread against every core shows how the engine itself scales.
void BM_DrawingPipeline(benchmark::State& state) {
    const gr::DrawingResources& resources = gr::DrawingResources::builtin();
    gr::DrawingSettings settings;
    settings.parameters = gr::defaultParameters(static_cast<int>(state.range(0)));
    const int cores = gr::engineThreads();
    gr::setEngineThreads(state.range(1) > 0 ? static_cast<int>(state.range(1)) : cores);
    for (auto _ : state) {
        gr::JobContext job;
        const gr::Drawing drawing = gr::drawPhoto(photo(), settings, resources, job);
        benchmark::DoNotOptimize(drawing.picture.data());
    }
    gr::setEngineThreads(cores);
    setPixelCounters(state);
}
BENCHMARK(BM_DrawingPipeline)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 5, 1), {1, 0}})
    ->ArgNames({"style", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The live preview of each style on its 200 x 200 crop of the photo, at the slider setting that costs
// it most (the dabs sized for the whole 12-megapixel result): the window copies the crop and runs this
// after every pause in the user's changes.
void BM_PreviewPipeline(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    gr::DrawingSettings settings;
    settings.parameters = gr::defaultParameters(style);
    gr::TDrawingParameters& p = settings.parameters;
    switch (style) {
        case gr::dsPencilSketch:  // every pixel an edge (the most draws), colour mixed with the strip
            p.TrackBar1 = 0;
            p.TrackBar5 = 50;
            break;
        case gr::dsPainting1:  // 101 smoothing passes
            p.TrackBar5 = 100;
            break;
        case gr::dsPainting2:  // the most and largest dabs, 101 merge passes
            p.TrackBar2 = 0;
            p.TrackBar5 = 100;
            break;
        case gr::dsPainting3:  // the 11 x 11 median, 101 merge passes
            p.TrackBar2 = 10;
            p.TrackBar5 = 100;
            break;
        default:
            break;
    }
    // The whole photo's result size: the dabs are the drawing's.
    settings.resultWidth = photo().width();
    settings.resultHeight = photo().height();
    const gr::DrawingResources& resources = gr::DrawingResources::builtin();
    Bitmap crop(200, 200);
    crop.drawFrom(photo(), 0, 0, photo().width() / 2 - 100, photo().height() / 2 - 100, 200, 200);
    for (auto _ : state) {
        gr::JobContext job;
        job.setPreviewMode(true);
        Bitmap shown = gr::drawPreview(crop, settings, resources, job);
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_PreviewPipeline)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
