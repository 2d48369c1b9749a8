#pragma once
// The commands that change the photo before drawing, written step by step from their algorithms with
// the plain transcriptions of the filters they chain: a working copy W, the filters on it, W handed
// back. The engine's commands must give the same bytes.

#include <string>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/pipelines/source_commands.h"

namespace gr::reference {

// The photo after the command; when job.cancelRequested() is set on return the photo is unchanged
// for contrast and simplify (their algorithms stop before W replaces it).
Bitmap applySourceCommand(SourceCommand command, const Bitmap& photo, JobContext& job);

// ((given x 1000) div givenSide x otherSide) div 1000, in 64 bits.
long long keepRatioSide(long long given, long long givenSide, long long otherSide);

// T := a new w x h picture; ResampleBilinear from the photo into T.
Bitmap resizeSourceImage(const Bitmap& photo, int width, int height);

}  // namespace gr::reference
