#pragma once
// A photo in, a finished drawing out: the style's pipeline and the frame step, with everything read
// from one set of settings. The command-line tool and batch conversion draw through this, so they
// give what the program gives for the same photo and settings.

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/frames/frame_step.h"
#include "engine/parameters/drawing_parameters.h"
#include "engine/styles/drawing_resources.h"
#include "engine/styles/style_environment.h"

namespace gr {

struct DrawingSettings {
    // Style, sliders and finishing options. FrameOn and the two frame colours are taken from here.
    TDrawingParameters parameters = defaultParameters(dsPencilSketch);
    // The frames window's settings.
    int frameStyle = fsRealistic;
    int margin = 150;
    int frameNumber = 1;
    // Pictures of the user's own that replace a built-in one: the paper texture (instead of texture
    // TextureNumber) and the realistic frame picture (instead of frame frameNumber). Not owned.
    const Bitmap* paperTexture = nullptr;
    const Bitmap* framePicture = nullptr;
};

// The frame step's settings from the drawing settings.
FrameSettings frameSettingsOf(const DrawingSettings& settings);
// The filters' environment for a photo of width x height (the result size a freshly opened photo has).
StyleEnvironment styleEnvironmentOf(const DrawingSettings& settings, const DrawingResources& resources,
                                    int width, int height);

// The built-in pictures drawPhoto reads for these settings: DrawingResources::builtin(needs) decoded
// with them draws the same as the whole set.
DrawingResources::Needs resourceNeedsOf(const DrawingSettings& settings);

struct Drawing {
    Bitmap picture;          // the finished drawing; the photo itself when nothing was drawn
    bool drawn = false;      // false with no style selected, or after a cancel
    bool cancelled = false;  // job.cancelRequested() was set when the pipeline returned
};

// Runs the style's pipeline on photo, then the frame step. After a cancel the drawing is discarded
// (the photo is handed back, unframed) as the finishing pass does. Throws FramePictureError for a
// frame picture without an opening. Progress reaches job's sink only while the caller has set it busy.
Drawing drawPhoto(const Bitmap& photo, const DrawingSettings& settings, const DrawingResources& resources,
                  JobContext& job);

}  // namespace gr
