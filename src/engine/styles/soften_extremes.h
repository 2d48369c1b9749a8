#pragma once
// The pencil sketch's last pixel step before the paper: near-black and near-white pixels are softened
// into their neighbourhood, in reading order.
//
// Plain transcription: reference::SoftenExtremes in tests/reference/styles_reference_pencil_ink.cpp.

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"

namespace gr {

// Softens the extreme pixels in place, row by row and left to right in a row, so a pixel sees its
// upper and left neighbours already softened. A pixel is extreme when the mean of its channels is 1
// or at least 254; each of its channels then becomes (2 x its value + the sum of the eight
// neighbours' values) div 10. The border rows and columns keep their values; a picture narrower or
// lower than three pixels is left as it is.
void SoftenExtremes(Bitmap& picture);
// The same inside a long job: given a job (none: as above), its cancel flag is polled before every
// row, and once it is set the softening stops there, for a caller that discards the picture.
void SoftenExtremes(Bitmap& picture, const JobContext* job);

namespace detail {
// The same with rows cut into stretches of the given number of pixels for the threads' wave, so that
// the tests reach every meeting of stretches and rows on small pictures.
void softenExtremesInStretches(Bitmap& picture, const JobContext* job, int stretchPixels);
}  // namespace detail

}  // namespace gr
