#pragma once
// What a viewing box paints under its picture: the background tile repeated from the top-left corner,
// and a soft drop shadow cast towards the bottom right of the picture, made by darkening strips of
// the background with Lighten and softening them with BoxBlur3x3.

#include "engine/core/bitmap.h"
#include "ui/view/view_geometry.h"

namespace gr {

// Tiles `tile` over a new picture of boxWidth x boxHeight, the copies placed as forEachTile places
// them (tiled_background.h).
Bitmap tiledBackground(const Bitmap& tile, int boxWidth, int boxHeight);

// The box's whole background for a picture control at `picture` (box coordinates, zoomed size).
// sourceBox: the left box starts each shadow line half a pixel per line further in. zooming: a zoom
// button is held, and the shadow is left out so the 10 ms zoom ticks stay cheap.
Bitmap composeBoxBackground(const Bitmap& tile, int boxWidth, int boxHeight, const ViewRect& picture,
                            bool sourceBox, bool zooming);

}  // namespace gr
