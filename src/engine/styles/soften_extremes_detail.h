#pragma once
// The softening with the length of its pieces as a parameter, so that tests can cut small pictures into
// many pieces. Not for other callers: SoftenExtremes chooses the length.

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"

namespace gr::detail {

// SoftenExtremes(picture, job), each row softened blockPixels pixels at a time.
void softenExtremes(Bitmap& picture, const JobContext* job, int blockPixels);

}  // namespace gr::detail
