#pragma once
// Tone operations that change each pixel from its own value: Lighten, AdjustSaturation,
// PivotContrast, and BlockContrast (PivotContrast block by block with a pivot that follows the local
// brightness). Integer formulas with truncating division; their clamps are part of every style's look.
//
// Plain transcriptions: tests/reference/ops_reference.cpp (Lighten, AdjustSaturation, PivotContrast,
// BlockContrast).

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"

namespace gr {

// new = c + ((255 - c) * amount) div 100, clamped. Negative amounts darken.
void Lighten(Bitmap& picture, int amount);
// The same inside a long job: given a job (none: as above), once its cancel flag is set the pass
// stops between two bands of rows, for a caller that discards the picture.
void Lighten(Bitmap& picture, int amount, const JobContext* job);

// g = (30R + 59G + 11B) div 300; new = c + ((c - g) * amount) div 100, clamped. Polls the cancel flag
// after every row (keeping the interface alive outside preview mode); rows done keep their values.
void AdjustSaturation(Bitmap& picture, int amount, const JobContext& job);
// Rows [first, end) of Lighten and AdjustSaturation, for a picture made from the top a band at a time.
void LightenRows(Bitmap& picture, int amount, int first, int end);
void AdjustSaturationRows(Bitmap& picture, int amount, int first, int end);

// new = c + ((c - pivot) * amount) div 100, clamped.
void PivotContrast(Bitmap& picture, int pivot, int amount);

// Local contrast over two 10 x 10 block grids (the second shifted by 5), each block through
// PivotContrast with amount div 2 and a running pivot per block row. Reports progress only for
// amount 20 and only outside preview mode.
void BlockContrast(Bitmap& picture, unsigned amount, const JobContext& job);

}  // namespace gr
