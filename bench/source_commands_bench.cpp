// The photo commands of the "Modify source image" menu on the 12-megapixel photo, each exactly as
// the menu and the command line's --before chain run it (the copy the command makes is timed: it is
// part of what the user waits for), and the resize to half and to one and a half times the size.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_pictures.h"
#include "engine/core/job_context.h"
#include "engine/pipelines/source_commands.h"

namespace {

void BM_SourceCommand(benchmark::State& state) {
    const auto command = gr::kSourceCommands[state.range(0)];
    state.SetLabel(gr::sourceCommandName(command));
    const gr::Bitmap& photo = gr::bench::photo12mp();
    gr::JobContext job;
    for (auto _ : state) {
        gr::Bitmap changed = gr::applySourceCommand(command, photo, job);
        benchmark::DoNotOptimize(changed.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(photo.width()) * photo.height());
}

void BM_ResizeSourceImage(benchmark::State& state) {
    const gr::Bitmap& photo = gr::bench::photo12mp();
    const int width = static_cast<int>(state.range(0));
    const int height = gr::keepRatioSide(width, photo.width(), photo.height());
    for (auto _ : state) {
        gr::Bitmap resized = gr::resizeSourceImage(photo, width, height);
        benchmark::DoNotOptimize(resized.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(width) * height);
}

}  // namespace

BENCHMARK(BM_SourceCommand)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeSourceImage)->Arg(2000)->Arg(6000)->Unit(benchmark::kMillisecond)->UseRealTime();
