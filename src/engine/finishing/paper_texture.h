#pragma once
// The paper-texture overlay every style ends with: new = c + S - (t * k) div 10, k = (10 S) div 128,
// clamped, over rows and columns 1.. of the picture. A texture value of 128 leaves a channel unchanged.
//
// Plain transcription: reference::ApplyPaperTexture in tests/reference/ops_reference.cpp.

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"

namespace gr {

// How a picture position maps onto the texture.
enum class TextureIndex {
    Full,     // x mod TW, y mod TH
    LessOne,  // x mod (TW - 1), y mod (TH - 1): the texture's last row and column are never used
};

// The texture must be at least 1 x 1 (Full) or 2 x 2 (LessOne); smaller textures leave the picture
// unchanged.
void ApplyPaperTexture(Bitmap& picture, const Bitmap& texture, int strength, TextureIndex variant);
// The same inside a long job: given a job (none: as above), its cancel flag is polled between bands
// of rows, and once it is set the overlay stops there, for a caller that discards the picture.
void ApplyPaperTexture(Bitmap& picture, const Bitmap& texture, int strength, TextureIndex variant,
                       const JobContext* job);
// Rows [first, end) of the same overlay, for a picture finished from the top a band at a time.
void ApplyPaperTextureRows(Bitmap& picture, const Bitmap& texture, int strength, TextureIndex variant,
                           int first, int end);

}  // namespace gr
