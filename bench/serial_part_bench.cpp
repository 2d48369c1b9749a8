// The part of a whole drawing that more cores cannot shorten: a 12-megapixel JPEG decoded, drawn at
// each style's start-up settings with the realistic frame, and encoded as the command line does it (the
// photo's rows handed on as they are decoded, the drawing's to the encoder as they are made), with
// the engine's working threads counted over time (ThreadActivityMeter). serial_ms is the time during
// which at most one thread worked; it bounds what any number of cores can bring, and it can be measured
// on a machine of two cores as well as of sixteen. threads_avg is the average number working.
//
//     build/bench/graphitorium_bench --benchmark_filter=SerialPart

#include <benchmark/benchmark.h>

#include "bench_pictures.h"

#include <cstdint>
#include <span>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/core/parallel.h"
#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"

namespace {

// The photo as a camera would hand it over: the photo-like picture as a quality 92 JPEG.
const std::vector<unsigned char>& photoJpeg() {
    static const std::vector<unsigned char> bytes = gr::encodeJpeg(gr::bench::photo12mp(), 92);
    return bytes;
}

// Arg: the style. Every core of the machine.
void BM_SerialPart(benchmark::State& state) {
    const std::vector<unsigned char>& jpeg = photoJpeg();
    gr::DrawingSettings settings;
    settings.parameters = gr::defaultParameters(static_cast<int>(state.range(0)));
    const gr::DrawingResources resources = gr::DrawingResources::builtin(gr::resourceNeedsOf(settings));
    double serial = 0, working = 0;
    for (auto _ : state) {
        gr::ThreadActivityMeter meter;
        gr::JobContext job;
        gr::DrawingRows drawing = gr::drawPhotoRows(
            gr::decodeJpegArriving(std::span<const unsigned char>(jpeg), nullptr, "photo.jpg"), settings,
            resources, job);
        const gr::EncodedBytes encoded = gr::encodeJpegBytes(drawing, gr::kDefaultJpegQuality);
        benchmark::DoNotOptimize(encoded.size);
        const gr::ThreadActivityMeter::Report report = meter.stop();
        serial += report.atMostOne();
        working += report.averageWorking();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["serial_ms"] = 1000 * serial / runs;
    state.counters["threads_avg"] = working / runs;
}
BENCHMARK(BM_SerialPart)
    ->DenseRange(0, 5, 1)
    ->ArgName("style")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
