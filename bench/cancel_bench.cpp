// How soon a drawing stops after the user cancels it, on a 54-megapixel photo (9000 x 6000): the
// time from the cancel request to the pipeline's return, what the user waits for between pressing
// Escape and seeing the photo again. Each style is cancelled at several points of its run, given as a
// percentage of the time its whole run takes (measured once, first). The reported time is the wait
// after the request (manual time), not the run.
//
//     build/bench/graphitorium_bench --benchmark_filter=CancelLatency

#include <benchmark/benchmark.h>

#include "bench_pictures.h"

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/pipelines/drawing.h"
#include "engine/pipelines/pipelines.h"
#include "engine/styles/drawing_resources.h"

namespace {

using gr::Bitmap;
using Clock = std::chrono::steady_clock;

const Bitmap& photo54mp() {
    static const Bitmap picture = gr::bench::photoLike(9000, 6000);
    return picture;
}

gr::StyleEnvironment environmentOf(int style) {
    gr::DrawingSettings settings;
    settings.parameters = gr::defaultParameters(style);
    return gr::styleEnvironmentOf(settings, gr::DrawingResources::builtin(), photo54mp().width(),
                                  photo54mp().height());
}

// The whole run of a style, busy as in the program (progress reported to an empty sink), once.
Clock::duration wholeRun(int style) {
    static std::map<int, Clock::duration> measured;
    if (auto it = measured.find(style); it != measured.end()) return it->second;
    gr::JobContext job;
    job.setBusy(true);
    job.setProgressSink([](int, int, int, int) {});
    const auto start = Clock::now();
    Bitmap drawing = gr::runDrawingPipeline(photo54mp(), environmentOf(style), job);
    benchmark::DoNotOptimize(drawing.data());
    return measured[style] = Clock::now() - start;
}

// Args: the style, and the moment of the cancel in percent of the whole run.
void BM_CancelLatency(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    const gr::StyleEnvironment env = environmentOf(style);
    const Clock::duration whole = wholeRun(style);
    const auto delay = whole * state.range(1) / 100;
    double worst = 0;
    for (auto _ : state) {
        gr::JobContext job;
        job.setBusy(true);
        job.setProgressSink([](int, int, int, int) {});
        std::atomic<Clock::rep> requestedAt{0};
        const auto start = Clock::now();
        std::thread canceller([&] {
            std::this_thread::sleep_until(start + delay);
            requestedAt = Clock::now().time_since_epoch().count();
            job.requestCancel();
        });
        Bitmap drawing = gr::runDrawingPipeline(photo54mp(), env, job);
        const auto end = Clock::now();
        canceller.join();
        benchmark::DoNotOptimize(drawing.data());
        // A request that came after the run had ended (a slow start this time) waited for nothing.
        const auto wait = end - Clock::time_point(Clock::duration(requestedAt.load()));
        const double seconds = std::max(0.0, std::chrono::duration<double>(wait).count());
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["whole_run_ms"] = std::chrono::duration<double, std::milli>(whole).count();
}
BENCHMARK(BM_CancelLatency)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 5, 1), {10, 30, 50, 70, 90}})
    ->ArgNames({"style", "at"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
