#pragma once
// The frames window's 200 x 200 preview: the top-left corner of a framed picture at a fixed scale, the
// source photo unscaled inside it. Cheap enough to redraw on every change: it reads only the 200 x 200
// pixels it shows.

#include "engine/core/bitmap.h"
#include "engine/frames/frame_step.h"

namespace gr {

inline constexpr int kFramePreviewSize = 200;
// The realistic frame picture is squeezed into a 700 x 700 square of which the preview shows the
// top-left part.
inline constexpr int kFramePreviewStretch = 700;
// A preview pixel whose colour value lies below this belongs to the frame's moulding.
inline constexpr ColourValue kFramePreviewDark = 15625000;

// Redraws preview (200 x 200) for the frame settings, the frame shown whatever their frame option
// says (style: the style list's index, -1 with no selection). With the solid or lined style and margin
// 0 only the border is drawn and the rest keeps its previous picture. A realistic frame picture without a
// dark pixel on the scanned column or row counts its inner edge as 0 there.
void FramePreviewRedraw(Bitmap& preview, const FrameSettings& settings, const Bitmap& source,
                        const FramePictures& frames);

}  // namespace gr
