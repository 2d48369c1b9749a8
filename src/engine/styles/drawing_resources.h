#pragma once
// The pictures the drawing styles need, decoded once from the files the program carries.

#include <array>
#include <memory>

#include "engine/core/bitmap.h"
#include "engine/frames/frame_step.h"
#include "engine/parameters/drawing_parameters.h"

namespace gr {

struct DrawingResources {
    Bitmap hatchingStrip;                                  // "hatching.bmp", 512 x 166
    std::array<Bitmap, 9> inkTiles;                        // "ink0.bmp" .. "ink8.bmp", 100 x 200
    std::array<Bitmap, kPaperTextureCount> paperTextures;  // "texture1.bmp" .. "texture10.bmp", 256 x 256
    // "frame1.jpg" .. "frame5.jpg", 4800 x 3600, as a set made by hand holds them. The built-in sets
    // leave them empty: read them through framePicturesWith.
    FramePictures framePictures;

    // The frame pictures with picture `number` (1..5; any other number stands for 1) in place. A
    // built-in set decodes each on its first use here, when a drawing's frame step first needs it (a
    // frame picture is 50 MB decoded, and most runs draw with one frame or none); the others may
    // still be empty. Safe to call from several threads.
    const FramePictures& framePicturesWith(int number) const;
    // The same pictures for the frames window's preview, which shows a frame squeezed to 700 pixels: in
    // a built-in set a copy reduced to a quarter each way (kFramePreviewReduction), made on first use
    // without keeping the whole picture decoded; in a set made by hand the pictures themselves.
    const FramePictures& framePreviewPicturesWith(int number) const;

    // Decoded from the built-in files on first use; shared, read-only afterwards.
    static const DrawingResources& builtin();

    // The pictures one kind of drawing reads besides its frame picture; a program that makes only that
    // drawing decodes only them.
    struct Needs {
        bool hatchingStrip = false;
        bool inkTiles = false;
        int paperTexture = -1;  // index into paperTextures, -1 for none
    };
    // A set of its own: the pictures needed decoded now, the others empty, the frame pictures decoded
    // on first use.
    static DrawingResources builtin(const Needs& needs);

  private:
    struct LazyFrames;
    std::shared_ptr<LazyFrames> lazyFrames_;  // a built-in set's frame pictures, decoded as asked for
};

// How many times smaller, each way, a built-in set's preview copies of the frame pictures are.
inline constexpr int kFramePreviewReduction = 4;

}  // namespace gr
