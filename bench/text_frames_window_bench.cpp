// The text step of the finishing pass on a 12-megapixel drawing, with the program's font rasteriser,
// and the frames window's preview redraw over a 12-megapixel photo: the first must cost a small share
// of a drawing, the second must keep up with a user clicking the arrows.

#include <benchmark/benchmark.h>

#include "bench_pictures.h"

#include <QGuiApplication>

#include "engine/core/bitmap.h"
#include "engine/frames/frame_preview.h"
#include "engine/styles/drawing_resources.h"
#include "engine/text/text_overlay.h"
#include "textdraw/text_rasteriser.h"

namespace {

using gr::Bitmap;

// The font machinery without a display, made once for every text benchmark.
const gr::TextRasteriser& rasteriser() {
    static int argc = 1;
    static char name[] = "graphitorium_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)application;
    gr::registerTextFonts();
    return gr::textRasteriser();
}

// Arg: the font size in points (15 is the start font).
void BM_ApplyTextOverlay(benchmark::State& state) {
    const gr::TextRasteriser& text = rasteriser();
    Bitmap drawing = gr::bench::photo12mp();
    gr::TextSettings settings;
    settings.text = "Graphitorium — Anna, 2026";
    settings.font.size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Written again and again on the same drawing: the cost does not depend on what lies under it.
        gr::TextSettings placed = settings;
        gr::ApplyTextOverlay(drawing, drawing.width(), drawing.height(), placed, text);
        benchmark::DoNotOptimize(drawing.data());
    }
}
BENCHMARK(BM_ApplyTextOverlay)->Arg(15)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: the frame style (0 solid, 1 lined, 2 realistic), margin 150, over the 12-megapixel photo.
void BM_FramePreviewRedraw(benchmark::State& state) {
    const gr::FramePictures& frames = gr::DrawingResources::builtin().framePreviewPicturesWith(1);
    const Bitmap& source = gr::bench::photo12mp();
    Bitmap preview(gr::kFramePreviewSize, gr::kFramePreviewSize);
    gr::FrameSettings settings;
    settings.style = static_cast<int>(state.range(0));
    for (auto _ : state) {
        gr::FramePreviewRedraw(preview, settings, source, frames);
        benchmark::DoNotOptimize(preview.data());
    }
}
BENCHMARK(BM_FramePreviewRedraw)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
