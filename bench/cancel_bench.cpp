// How soon a drawing stops after the user cancels it, on a 54-megapixel photo (9000 x 6000), each
// style at its start-up settings with the default frame: the time from the cancel request to the
// return of drawPhoto, what the user waits for between pressing Escape and seeing the photo again.
//
// BM_CancelPollGaps runs each style once and notes the moment of every poll of the cancel flag. A
// request waits for the next poll and the way out after it, so the gaps between polls (the start and
// the end of the run included) are the waits of requests landing anywhere in the run: the largest is
// the worst wait, the median and the 99th percentile the typical ones, and at_worst_pct says where in
// the run (in percent of it) the largest gap begins.
//
// BM_CancelLatency requests the cancel from another thread at several points of the run, given as a
// percentage of the time the whole run takes (measured once, first, or taken from BM_CancelPollGaps),
// and reports the wait after the request (manual time), not the run.
//
//     build/bench/graphitorium_bench --benchmark_filter=CancelPollGaps
//     build/bench/graphitorium_bench --benchmark_filter='CancelLatency/style:./at:(30|70)'

#include <benchmark/benchmark.h>

#include "bench_pictures.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"

namespace {

using gr::Bitmap;
using Clock = std::chrono::steady_clock;

const Bitmap& photo54mp() {
    static const Bitmap picture = gr::bench::photoLike(9000, 6000);
    return picture;
}

gr::DrawingSettings settingsOf(int style) {
    gr::DrawingSettings settings;
    settings.parameters = gr::defaultParameters(style);
    return settings;
}

// A busy job as in the program, progress reported to an empty sink.
void makeBusy(gr::JobContext& job) {
    job.setBusy(true);
    job.setProgressSink([](int, int, int, int) {});
}

std::map<int, Clock::duration>& measuredRuns() {
    static std::map<int, Clock::duration> measured;
    return measured;
}

// The whole run of a style, once.
Clock::duration wholeRun(int style) {
    if (auto it = measuredRuns().find(style); it != measuredRuns().end()) return it->second;
    const Bitmap& photo = photo54mp();
    const gr::DrawingResources& resources = gr::DrawingResources::builtin();
    gr::JobContext job;
    makeBusy(job);
    const auto start = Clock::now();
    gr::Drawing drawing = gr::drawPhoto(photo, settingsOf(style), resources, job);
    benchmark::DoNotOptimize(drawing.picture.data());
    return measuredRuns()[style] = Clock::now() - start;
}

// Arg: the style.
void BM_CancelPollGaps(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    const gr::DrawingSettings settings = settingsOf(style);
    const Bitmap& photo = photo54mp();
    const gr::DrawingResources& resources = gr::DrawingResources::builtin();
    for (auto _ : state) {
        std::mutex mutex;
        std::vector<Clock::time_point> polls;
        polls.reserve(std::size_t{1} << 20);
        gr::JobContext job;
        makeBusy(job);
        // Polls may come from any of the engine's threads.
        job.setPollWatcher([&](long long) {
            const auto now = Clock::now();
            std::lock_guard<std::mutex> lock(mutex);
            polls.push_back(now);
        });
        const auto start = Clock::now();
        gr::Drawing drawing = gr::drawPhoto(photo, settings, resources, job);
        const auto end = Clock::now();
        benchmark::DoNotOptimize(drawing.picture.data());
        measuredRuns()[style] = end - start;

        polls.insert(polls.begin(), start);
        polls.push_back(end);
        std::sort(polls.begin(), polls.end());
        std::vector<double> gaps;
        double worst = 0;
        Clock::time_point worstAt = start;
        for (std::size_t i = 1; i < polls.size(); ++i) {
            const double gap = std::chrono::duration<double, std::milli>(polls[i] - polls[i - 1]).count();
            gaps.push_back(gap);
            if (gap > worst) {
                worst = gap;
                worstAt = polls[i - 1];
            }
        }
        std::sort(gaps.begin(), gaps.end());
        const auto percentile = [&gaps](double p) {
            return gaps[std::min(gaps.size() - 1,
                                 static_cast<std::size_t>(p * static_cast<double>(gaps.size())))];
        };
        const double whole = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(whole / 1000);
        state.counters["polls"] = static_cast<double>(polls.size() - 2);
        state.counters["worst_gap_ms"] = worst;
        state.counters["at_worst_pct"] =
            100 * std::chrono::duration<double, std::milli>(worstAt - start).count() / whole;
        state.counters["p99_gap_ms"] = percentile(0.99);
        state.counters["median_gap_ms"] = percentile(0.5);
        state.counters["whole_run_ms"] = whole;
    }
}
BENCHMARK(BM_CancelPollGaps)
    ->DenseRange(0, 5, 1)
    ->ArgNames({"style"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// Args: the style, and the moment of the cancel in percent of the whole run.
void BM_CancelLatency(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    const gr::DrawingSettings settings = settingsOf(style);
    const Bitmap& photo = photo54mp();
    const gr::DrawingResources& resources = gr::DrawingResources::builtin();
    const Clock::duration whole = wholeRun(style);
    const auto delay = whole * state.range(1) / 100;
    double worst = 0;
    for (auto _ : state) {
        gr::JobContext job;
        makeBusy(job);
        std::atomic<Clock::rep> requestedAt{0};
        const auto start = Clock::now();
        std::thread canceller([&] {
            std::this_thread::sleep_until(start + delay);
            requestedAt = Clock::now().time_since_epoch().count();
            job.requestCancel();
        });
        gr::Drawing drawing = gr::drawPhoto(photo, settings, resources, job);
        const auto end = Clock::now();
        canceller.join();
        benchmark::DoNotOptimize(drawing.picture.data());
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
