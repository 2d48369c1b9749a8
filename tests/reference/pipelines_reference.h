#pragma once
// The style pipelines and the live preview's pipelines composed from the plain transcriptions, step by
// step as the algorithm lists them (every step runs, also after a cancel).

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/styles/style_environment.h"

namespace gr::reference {

Bitmap runDrawingPipeline(const Bitmap& source, const StyleEnvironment& env, JobContext& job);
Bitmap runPreviewPipeline(Bitmap& previewImage, const StyleEnvironment& env, JobContext& job);

}  // namespace gr::reference
