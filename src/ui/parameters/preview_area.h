#pragma once
// The arithmetic of the live preview's area: which 200 x 200 part of the source picture it shows,
// how dragging moves that part, and the black border drawn around the preview. Plain functions over
// the engine's pictures, so the window's handlers stay thin and the rules can be checked alone.

#include "engine/core/bitmap.h"

namespace gr {

inline constexpr int kPreviewSize = 200;

struct PreviewCrop {
    int left = 0;  // top-left corner of the shown part, in source-picture pixels
    int top = 0;
    bool operator==(const PreviewCrop&) const = default;
};

// The offset that centres the preview on one axis of the source: extent div 2 - 100 when the source
// is larger than the preview on that axis, else 0.
int centredCropOffset(int sourceExtent);

// One drag step: the pointer moved by (dx, dy), and the picture follows it like a sheet moved under
// a window, so the crop moves the other way. Then the clamps, in this order: no negative offsets, no
// part beyond the right or bottom edge, and 0 on an axis where the source is smaller than the preview.
PreviewCrop dragCrop(PreviewCrop crop, int dx, int dy, int sourceWidth, int sourceHeight);

// Copies the source's 200 x 200 rectangle at the crop onto the preview picture (made 200 x 200).
// Where the rectangle reaches past a source smaller than the preview, the preview shows white, the
// colour of new picture area everywhere in the program.
void copyPreviewArea(const Bitmap& source, PreviewCrop crop, Bitmap& preview);

// The preview's border: a black line of width 4 drawn through (1, 1), (199, 1), (199, 199),
// (1, 199) and back. A pen that wide covers two pixels before its line and one after, so the border
// is the outer three rows and columns of the preview, all black.
void drawPreviewBorder(Bitmap& preview);

}  // namespace gr
