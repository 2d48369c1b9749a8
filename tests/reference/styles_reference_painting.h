#pragma once
// Plain transcriptions of the three painting filters and the dab ellipse rule: whole-picture copies,
// per-pixel loops, the generator called in order, a histogram rebuilt for every median window. The
// optimized engine must match them bit for bit.

#include <cstdint>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/styles/style_environment.h"

namespace gr::reference {

void RecursivePaintFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job);
void BilateralPaintFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job);
void MedianFilter(const Bitmap& source, Bitmap& destination, int selector, const StyleEnvironment& env,
                  JobContext& job);

// The first value v whose running count (values <= v) reaches rank.
int HistogramMedian(const std::vector<std::uint16_t>& values, int rank);

// Whether pixel (i, j) of a w x h dab box is painted: its centre inside or on the inscribed ellipse,
// or in the box's middle row or column.
bool EllipseCovers(int w, int h, int i, int j);

}  // namespace gr::reference
