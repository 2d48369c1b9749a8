#pragma once
// What a style filter reads besides its pictures: the drawing parameters, the pictures the program
// carries, and the current result size (the bilateral painting's dab size follows it).

#include <array>

#include "engine/core/bitmap.h"
#include "engine/parameters/drawing_parameters.h"

namespace gr {

struct StyleEnvironment {
    TDrawingParameters parameters;
    const Bitmap* paperTexture = nullptr;             // the current texture, 24-bit (normally 256 x 256)
    const Bitmap* hatchingStrip = nullptr;            // 512 x 166 grey pencil hatching
    const std::array<Bitmap, 9>* inkTiles = nullptr;  // nine 100 x 200 ink tiles, on white
    int resultWidth = 0;                              // ResultWidth at the start of the job
    int resultHeight = 0;                             // ResultHeight
};

}  // namespace gr
