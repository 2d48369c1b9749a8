#pragma once
// The drawing pipelines: one per style for the whole photo (the drawing job), and the short ones the
// live preview runs on its 200 x 200 crop. Every route reaches them through drawing.h (drawPhoto,
// drawPreview), which builds their environment from the one settings value.
//
// Plain transcriptions: tests/reference/pipelines_reference.cpp (runDrawingPipeline, runPreviewPipeline).

#include <memory>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/styles/style_environment.h"
#include "engine/styles/style_filters.h"

namespace gr {

// The photo a pipeline draws from, lent or given. A lent photo is only read: the caller keeps it (the
// main window shows it again after a cancel). A given photo's memory becomes the pipeline's first work
// picture where the style would otherwise copy the photo, and goes back as soon as nothing reads it:
// a program that draws a photo once and writes the drawing spares a full-size copy and its memory.
// Either way the drawing has the same bytes.
class PipelineSource {
  public:
    PipelineSource(const Bitmap& lent) : lent_(&lent), width_(lent.width()), height_(lent.height()) {}
    PipelineSource(Bitmap&& given)
        : given_(std::move(given)), width_(given_.width()), height_(given_.height()) {}

    // The photo as it was handed in; not to be read after take() or release().
    const Bitmap& picture() const { return lent_ ? *lent_ : given_; }
    // The photo's size, known after take() and release() too.
    int width() const { return width_; }
    int height() const { return height_; }
    bool given() const { return lent_ == nullptr; }

    // The photo as a picture the pipeline may change: a given photo itself, or a copy of a lent one,
    // made band by band until job's cancel (a whole copy without a job).
    Bitmap take(const JobContext* job);
    // Hands a given photo's memory back once nothing reads it any more; a lent photo is untouched.
    void release() {
        if (!lent_) given_ = Bitmap();
    }

  private:
    const Bitmap* lent_ = nullptr;
    Bitmap given_;
    int width_ = 0;
    int height_ = 0;
};

// The style pipelines, without the finishing pass. Each returns the drawing; when
// job.cancelRequested() is set on return the caller discards it and shows the photo again.
Bitmap ProcessPencilSketch(PipelineSource source, const StyleEnvironment& env, JobContext& job);
Bitmap ProcessPenandInkSketch(PipelineSource source, const StyleEnvironment& env, JobContext& job);
Bitmap ProcessPainting(PipelineSource source, const StyleEnvironment& env, JobContext& job);
Bitmap ProcessPainting2(PipelineSource source, const StyleEnvironment& env, JobContext& job);
Bitmap ProcessPainting3(PipelineSource source, const StyleEnvironment& env, JobContext& job);
Bitmap ProcessNoFilter(PipelineSource source, const StyleEnvironment& env, JobContext& job);

// The three paintings for a writer that asks for the drawing's rows from the top: everything up to the
// smoothing or merge passes now (with job's progress and cancel polls; nullptr after a cancel), the
// last steps with the rows.
std::unique_ptr<DrawingFromTheTop> ProcessPaintingFromTheTop(PipelineSource source,
                                                             const StyleEnvironment& env, JobContext& job);

// Picks the pipeline by env.parameters.Style. With no style (-1 or out of range) it returns the source
// (a copy of a lent one) and *drawn is set to false.
Bitmap runDrawingPipeline(PipelineSource source, const StyleEnvironment& env, JobContext& job,
                          bool* drawn = nullptr);

// The live preview: previewImage is the 200 x 200 crop of the source (changed by some styles, as the
// window's own preview image is); returns the filtered preview before the border is drawn.
Bitmap runPreviewPipeline(Bitmap& previewImage, const StyleEnvironment& env, JobContext& job);

}  // namespace gr
