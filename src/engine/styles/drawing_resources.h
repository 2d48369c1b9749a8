#pragma once
// The pictures the drawing styles need, decoded once from the files the program carries.

#include <array>

#include "engine/core/bitmap.h"
#include "engine/frames/frame_step.h"

namespace gr {

struct DrawingResources {
    Bitmap hatchingStrip;                 // "hatching.bmp", 512 x 166
    std::array<Bitmap, 9> inkTiles;       // "ink0.bmp" .. "ink8.bmp", 100 x 200
    std::array<Bitmap, 10> paperTextures; // "texture1.bmp" .. "texture10.bmp", 256 x 256
    FramePictures framePictures;          // "frame1.jpg" .. "frame5.jpg", 1500 x 1125

    // Decoded from the built-in files on first use; shared, read-only afterwards.
    static const DrawingResources& builtin();
};

}  // namespace gr
