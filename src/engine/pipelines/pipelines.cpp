// Plain transcriptions: tests/reference/pipelines_reference.cpp (runDrawingPipeline, runPreviewPipeline).

#include "engine/pipelines/pipelines.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "engine/core/gated_bands.h"
#include "engine/finishing/paper_texture.h"
#include "engine/geometry/geometry.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/styles/soften_extremes.h"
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

namespace {

// The pencil's last steps made from the top for rows a writer asks for: the turned drawing softened at
// its extremes and papered, then its centre turned back and blurred, each as far as the next needs
// (the same bytes as ProcessPencilSketch's). The turn back reads the turned rows along a slant, so its
// rows need turned rows well below them; the first rows still come while the drawing's lower part is
// being softened.
class PencilLastSteps final : public DrawingFromTheTop {
  public:
    PencilLastSteps(Bitmap turned, int width, int height, const StyleEnvironment& env)
        : turned_(std::move(turned)),
          cut_(width, height, Bitmap::FilledFromTheTop{}),
          back_(turned_, cut_, -kPencilTurn,
                (RotatedImageSize(turned_.width(), turned_.height(), -kPencilTurn).width - width) / 2,
                (RotatedImageSize(turned_.width(), turned_.height(), -kPencilTurn).height - height) / 2),
          blur_(cut_, Filter3x3FromTheTop::Kind::BoxBlur) {
        // The cut's memory may be a picture's that went before (the photo's): its pages go back, and come
        // in again as the rows are made, so that the cut never holds more than the rows not written out.
        cut_.releaseRowsAbove(height);
        const TDrawingParameters& p = env.parameters;
        if (p.SoftenEdges) soften_.emplace(turned_);
        if (p.AddTexture) {
            texture_ = env.paperTexture;
            strength_ = textureStrengthValue(p.TextureStrength);
        }
    }
    const Bitmap& picture() const override { return cut_; }
    void drawUpTo(int end) override {
        const int height = cut_.height();
        end = std::min(end, height);
        if (end <= done_) return;
        const int cutEnd = std::min(height, end + 1);  // the blur reads the row below
        if (cutEnd > made_) {
            finishTurnedUpTo(back_.sourceRowsBefore(cutEnd));
            back_.make(made_, cutEnd);
            made_ = cutEnd;
        }
        blur_.advance(end);
        done_ = end;
    }
    void doneWith(int end) override {
        cut_.releaseRowsAbove(std::min(end, done_));
        // The turned rows no later cut row reads; the softening reads the row above its next one.
        turned_.releaseRowsAbove(std::min(back_.firstSourceRowFrom(made_), finished_ - 1));
    }

  private:
    // Turned rows [0, end) softened and papered. A row is papered only once the row below it is
    // softened: that softening reads it as it was softened, before the paper.
    void finishTurnedUpTo(int end) {
        end = std::min(end, turned_.height());
        if (end <= finished_) return;
        if (soften_) soften_->advance(std::min(turned_.height(), end + 1));
        if (texture_)
            ApplyPaperTextureRows(turned_, *texture_, strength_, TextureIndex::Full, finished_, end);
        finished_ = end;
    }

    Bitmap turned_;
    Bitmap cut_;
    TurnedPartRows back_;
    Filter3x3FromTheTop blur_;
    std::optional<SoftenExtremesFromTheTop> soften_;
    const Bitmap* texture_ = nullptr;
    int strength_ = 0;
    int finished_ = 0, made_ = 0, done_ = 0;
};

}  // namespace

bool pencilLastStepsFromTheTop(int width, int height) {
    const RotatedSize turned = RotatedImageSize(width, height, kPencilTurn);
    const RotatedSize back = RotatedImageSize(turned.width, turned.height, -kPencilTurn);
    return width >= 3 && height >= 3 && back.width >= width && back.height >= height;
}

std::unique_ptr<DrawingFromTheTop> ProcessPencilSketchFromTheTop(PipelineSource source,
                                                                 const StyleEnvironment& env,
                                                                 JobContext& job) {
    const int width = source.width(), height = source.height();
    const RotatedSize turned = RotatedImageSize(width, height, kPencilTurn);
    Bitmap a(turned.width, turned.height, Bitmap::Uninitialized{});
    RotateImage(source.picture(), a, kPencilTurn, job);
    source.release();
    if (job.cancelRequested()) return nullptr;
    BoxBlur3x3(a, &job);
    if (job.cancelRequested()) return nullptr;
    // The filter draws; its softening and paper come with the rows.
    StyleEnvironment drawing = env;
    drawing.parameters.SoftenEdges = false;
    drawing.parameters.AddTexture = false;
    if (env.parameters.AddTexture && env.paperTexture == nullptr)
        throw std::invalid_argument("PencilSketchFilter: no paper texture");
    PencilSketchFilter(a, a, drawing, job);
    if (job.cancelRequested()) return nullptr;
    return std::make_unique<PencilLastSteps>(std::move(a), width, height, env);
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
