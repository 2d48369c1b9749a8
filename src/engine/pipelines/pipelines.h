#pragma once
// The drawing pipelines: one per style for the whole photo (the drawing job), and the short ones the
// live preview runs on its 200 x 200 crop. Every route reaches them through drawing.h (drawPhoto,
// drawPreview), which builds their environment from the one settings value.
//
// Plain transcriptions: tests/reference/pipelines_reference.cpp (runDrawingPipeline, runPreviewPipeline).

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/styles/style_environment.h"

namespace gr {

// The style pipelines, without the finishing pass. Each returns the drawing; when
// job.cancelRequested() is set on return the caller discards it and shows the photo again.
Bitmap ProcessPencilSketch(const Bitmap& source, const StyleEnvironment& env, JobContext& job);
Bitmap ProcessPenandInkSketch(const Bitmap& source, const StyleEnvironment& env, JobContext& job);
Bitmap ProcessPainting(const Bitmap& source, const StyleEnvironment& env, JobContext& job);
Bitmap ProcessPainting2(const Bitmap& source, const StyleEnvironment& env, JobContext& job);
Bitmap ProcessPainting3(const Bitmap& source, const StyleEnvironment& env, JobContext& job);
Bitmap ProcessNoFilter(const Bitmap& source, const StyleEnvironment& env, JobContext& job);

// Picks the pipeline by env.parameters.Style. With no style (-1 or out of range) it returns a copy of
// the source and *drawn is set to false.
Bitmap runDrawingPipeline(const Bitmap& source, const StyleEnvironment& env, JobContext& job,
                          bool* drawn = nullptr);

// The live preview: previewImage is the 200 x 200 crop of the source (changed by some styles, as the
// window's own preview image is); returns the filtered preview before the border is drawn.
Bitmap runPreviewPipeline(Bitmap& previewImage, const StyleEnvironment& env, JobContext& job);

}  // namespace gr
