#pragma once
// Plain transcriptions of the frame step, straight from the algorithm: every pixel visited, the
// quarter turn through a bottom-up 32-bit buffer as the algorithm states it, the opening scan pixel
// by pixel.

#include "engine/core/bitmap.h"
#include "engine/frames/frame_step.h"

namespace gr::reference {

void FrameShadow(Bitmap& picture);
void RotateQuarter(Bitmap& picture, int angle);
void AddFrame(Bitmap& picture, int frameNumber, const FramePictures& frames);
Bitmap ApplyFrame(const Bitmap& result, int sourceWidth, int sourceHeight, const FrameSettings& settings,
                  const FramePictures& frames);

}  // namespace gr::reference

#include "engine/frames/frame_preview.h"

namespace gr::reference {

// The frames window's preview redraw, pixel by pixel: the frame picture stretched to 700 x 700 by
// nearest pixel, the two scans, the fills, the photo and the border.
void FramePreviewRedraw(Bitmap& preview, const FrameSettings& settings, const Bitmap& source,
                        const FramePictures& frames);

}  // namespace gr::reference
