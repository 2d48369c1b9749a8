#pragma once
// The pictures the drawing styles need, decoded once from the files the program carries.

#include <array>

#include "engine/core/bitmap.h"
#include "engine/frames/frame_step.h"
#include "engine/parameters/drawing_parameters.h"

namespace gr {

struct DrawingResources {
    Bitmap hatchingStrip;                                  // "hatching.bmp", 512 x 166
    std::array<Bitmap, 9> inkTiles;                        // "ink0.bmp" .. "ink8.bmp", 100 x 200
    std::array<Bitmap, kPaperTextureCount> paperTextures;  // "texture1.bmp" .. "texture10.bmp", 256 x 256
    FramePictures framePictures;                           // "frame1.jpg" .. "frame5.jpg", 4800 x 3600

    // Decoded from the built-in files on first use; shared, read-only afterwards.
    static const DrawingResources& builtin();

    // The pictures one kind of drawing reads; a program that makes only that drawing decodes only them.
    struct Needs {
        bool hatchingStrip = false;
        bool inkTiles = false;
        int paperTexture = -1;  // index into paperTextures, -1 for none
        int framePicture = -1;  // index 0..4 into framePictures, -1 for none
    };
    // Decoded now; the pictures not needed stay empty.
    static DrawingResources builtin(const Needs& needs);
};

}  // namespace gr
