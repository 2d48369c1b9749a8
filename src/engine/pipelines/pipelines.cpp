// Plain transcriptions: tests/reference/pipelines_reference.cpp (runDrawingPipeline, runPreviewPipeline).

#include "engine/pipelines/pipelines.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "engine/core/gated_bands.h"
#include "engine/finishing/paper_texture.h"
#include "engine/geometry/geometry.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/styles/style_filters.h"

namespace gr {

Bitmap PipelineSource::take(const JobContext* job) {
    if (!lent_) return std::move(given_);
    Bitmap copy;
    copyUntilCancel(*lent_, copy, job);
    return copy;
}

// Each pipeline owns its work pictures and reads the source only until it has taken it. After a cancel the
// drawing is discarded by the caller, so the steps that follow a cancelled step are skipped. The
// whole-picture steps between the filters (blurs, sharpening) poll the cancel flag between bands of rows too:
// on a large photo each takes far too long to wait for.

namespace {
constexpr int kPencilTurn = 40;  // degrees: the pencil strokes run diagonally
constexpr int kPreviewPencilSoftenings = 2;
constexpr int kPainting3Sharpenings = 2;
constexpr int kMedianSelectorFromSlider = 7;  // window size from TrackBar2, progress stage 1 of 2
}  // namespace

Bitmap ProcessPencilSketch(PipelineSource source, const StyleEnvironment& env, JobContext& job) {
    // The work picture is taken unwritten: the turn writes every pixel. The filter draws over the turned
    // photo itself, so that only one picture of the turned size (73 MB for 12 megapixels) is ever held.
    const RotatedSize turned = RotatedImageSize(source.width(), source.height(), kPencilTurn);
    Bitmap a(turned.width, turned.height, Bitmap::Uninitialized{});
    RotateImage(source.picture(), a, kPencilTurn, job);
    source.release();  // only the turned photo is read from here on
    if (job.cancelRequested()) return a;
    BoxBlur3x3(a, &job);
    if (job.cancelRequested()) return a;
    PencilSketchFilter(a, a, env, job);
    if (job.cancelRequested()) return a;
    const RotatedSize back = RotatedImageSize(a.width(), a.height(), -kPencilTurn);
    if (back.width >= source.width() && back.height >= source.height()) {
        // Only the centre of the turned-back picture, at the source's size, is kept: only it is turned.
        Bitmap cut(source.width(), source.height(), Bitmap::Uninitialized{});
        RotateImagePart(a, cut, -kPencilTurn, (back.width - source.width()) / 2,
                        (back.height - source.height()) / 2, source.width(), source.height(), job);
        a = Bitmap();
        if (job.cancelRequested()) return cut;
        BoxBlur3x3(cut, &job);
        return cut;
    }
    Bitmap b;
    RotateImage(a, b, -kPencilTurn, job);
    if (job.cancelRequested()) return b;
    // The centre of the turned-back picture at the source's size: both offsets are negative (the turns
    // made it larger), so the white corners the turns added fall outside. Resizing keeps what the
    // drawing held where the sizes overlap, which shows only for pictures of a few pixels that the
    // turns shrink.
    a.resize(source.width(), source.height());
    a.drawFrom(b, (a.width() - b.width()) / 2, (a.height() - b.height()) / 2);
    BoxBlur3x3(a, &job);
    return a;
}

std::unique_ptr<DrawingFromTheTop> ProcessPaintingFromTheTop(PipelineSource source,
                                                             const StyleEnvironment& env, JobContext& job) {
    Bitmap a = source.take(&job);
    if (job.cancelRequested()) return nullptr;
    if (env.parameters.Style == dsPainting1) return RecursivePaintFilterFromTheTop(a, env, job);
    if (env.parameters.Style == dsPainting2) return BilateralPaintFilterFromTheTop(a, Bitmap(), env, job);
    // Painting 3, as ProcessPainting3.
    Bitmap b(a.width(), a.height(), Bitmap::Uninitialized{});
    MedianFilterOver(a, b, kMedianSelectorFromSlider, env, job);
    if (job.cancelRequested()) return nullptr;
    for (int i = 0; i < kPainting3Sharpenings; ++i)
        Sharpen3x3(b, &job);
    if (job.cancelRequested()) return nullptr;
    return BilateralPaintFilterFromTheTop(b, std::move(a), env, job);
}

Bitmap ProcessPenandInkSketch(PipelineSource source, const StyleEnvironment& env, JobContext& job) {
    Bitmap a = source.take(&job);  // the filter prepares (changes) its source
    if (job.cancelRequested()) return a;
    Bitmap b(source.width(), source.height(), Bitmap::Uninitialized{});  // the filter whitens it
    PenAndInkFilter(a, b, env, job);
    return b;
}

Bitmap ProcessPainting(PipelineSource source, const StyleEnvironment& env, JobContext& job) {
    Bitmap a = source.take(&job);
    if (job.cancelRequested()) return a;
    Bitmap b;
    RecursivePaintFilter(a, b, env, job);
    return b;
}

Bitmap ProcessPainting2(PipelineSource source, const StyleEnvironment& env, JobContext& job) {
    Bitmap a = source.take(&job);
    if (job.cancelRequested()) return a;
    Bitmap b;
    BilateralPaintFilter(a, b, env, job);
    return b;
}

Bitmap ProcessPainting3(PipelineSource source, const StyleEnvironment& env, JobContext& job) {
    // The rank filter writes every pixel of b: no copy of the photo and no white picture first (a cancel
    // returns a half-written b, which the caller discards).
    Bitmap a = source.take(&job);
    if (job.cancelRequested()) return a;
    Bitmap b(a.width(), a.height(), Bitmap::Uninitialized{});
    MedianFilterOver(a, b, kMedianSelectorFromSlider, env, job);
    if (job.cancelRequested()) return b;
    for (int i = 0; i < kPainting3Sharpenings; ++i)
        Sharpen3x3(b, &job);
    if (job.cancelRequested()) return b;
    BilateralPaintFilter(b, a, env, job);
    return a;
}

Bitmap ProcessNoFilter(PipelineSource source, const StyleEnvironment& env, JobContext& job) {
    Bitmap result = source.take(&job);
    if (job.cancelRequested()) return result;
    TextureOnlyInPlace(result, env, &job);
    return result;
}

Bitmap runDrawingPipeline(PipelineSource source, const StyleEnvironment& env, JobContext& job, bool* drawn) {
    if (drawn) *drawn = true;
    switch (env.parameters.Style) {
        case dsPencilSketch:
            return ProcessPencilSketch(std::move(source), env, job);
        case dsPenAndInk:
            return ProcessPenandInkSketch(std::move(source), env, job);
        case dsPainting1:
            return ProcessPainting(std::move(source), env, job);
        case dsPainting2:
            return ProcessPainting2(std::move(source), env, job);
        case dsPainting3:
            return ProcessPainting3(std::move(source), env, job);
        case dsFrameAndTextureOnly:
            return ProcessNoFilter(std::move(source), env, job);
        default:
            break;
    }
    // No style selected: nothing is drawn.
    if (drawn) *drawn = false;
    return source.take(nullptr);
}

Bitmap runPreviewPipeline(Bitmap& previewImage, const StyleEnvironment& env, JobContext& job) {
    // The work picture the filters write; the window keeps one of the preview's size.
    Bitmap work(previewImage.width(), previewImage.height());
    switch (env.parameters.Style) {
        case dsPencilSketch:
            // No turns in the preview: it shows the strokes' texture, not their direction.
            for (int i = 0; i < kPreviewPencilSoftenings; ++i)
                Soften3x3(previewImage);
            PencilSketchFilter(previewImage, work, env, job);
            break;
        case dsPenAndInk:
            PenAndInkFilter(previewImage, work, env, job);
            break;
        case dsPainting1:
            RecursivePaintFilter(previewImage, work, env, job);
            break;
        case dsPainting2:
            BilateralPaintFilter(previewImage, work, env, job);
            break;
        case dsPainting3:
            work = previewImage;
            MedianFilter(previewImage, work, kMedianSelectorFromSlider, env, job);
            for (int i = 0; i < kPainting3Sharpenings; ++i)
                Sharpen3x3(work);
            previewImage = work;
            BilateralPaintFilter(previewImage, work, env, job);
            break;
        case dsFrameAndTextureOnly:
            work.fillWhite();
            TextureOnlyFilter(previewImage, work, env);
            break;
        default:
            work.fillWhite();
            break;
    }
    // The preview image shows the work picture from its top-left corner.
    previewImage.drawFrom(work, 0, 0);
    if (env.parameters.Style == dsPencilSketch) BoxBlur3x3(previewImage);
    return previewImage;
}

}  // namespace gr
