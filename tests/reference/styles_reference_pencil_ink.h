#pragma once
// Plain transcriptions of the pencil-sketch, pen-and-ink and texture-only filters, straight from their
// algorithms: every pixel visited in order, the generator called exactly where the algorithm calls it
// (the three zero-range draws of a flat pixel included), strip and tile pixels read from the pictures
// themselves. The optimized engine must match them bit for bit.

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/styles/style_environment.h"

namespace gr::reference {

void PencilSketchFilter(const Bitmap& source, Bitmap& destination, const StyleEnvironment& env,
                        JobContext& job);
// In place, in reading order: a pixel sees its upper and left neighbours already softened.
void SoftenExtremes(Bitmap& picture);
void PenAndInkFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job);
void TextureOnlyFilter(const Bitmap& source, Bitmap& destination, const StyleEnvironment& env);

}  // namespace gr::reference
