#include "engine/pipelines/drawing.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "engine/pipelines/pipelines.h"

namespace gr {

FrameSettings frameSettingsOf(const DrawingSettings& settings) {
    FrameSettings frame;
    frame.on = settings.parameters.FrameOn;
    frame.style = settings.frameStyle;
    frame.margin = settings.margin;
    frame.frameNumber = settings.frameNumber;
    frame.fillColour = settings.parameters.FrameFillColour;
    frame.lineColour = settings.parameters.FrameLineColour;
    return frame;
}

StyleEnvironment styleEnvironmentOf(const DrawingSettings& settings, const DrawingResources& resources,
                                    int width, int height) {
    StyleEnvironment env;
    env.parameters = settings.parameters;
    // The texture arrows run over the library, which holds kPaperTextureCount textures.
    const int texture = std::clamp(settings.parameters.TextureNumber, 0, kPaperTextureCount - 1);
    env.paperTexture = settings.paperTexture ? settings.paperTexture
                                             : &resources.paperTextures[static_cast<std::size_t>(texture)];
    env.hatchingStrip = &resources.hatchingStrip;
    env.inkTiles = &resources.inkTiles;
    env.resultWidth = settings.resultWidth > 0 ? settings.resultWidth : width;
    env.resultHeight = settings.resultHeight > 0 ? settings.resultHeight : height;
    return env;
}

DrawingResources::Needs resourceNeedsOf(const DrawingSettings& settings) {
    const TDrawingParameters& p = settings.parameters;
    DrawingResources::Needs needs;
    needs.hatchingStrip = p.Style == dsPencilSketch;
    needs.inkTiles = p.Style == dsPenAndInk;
    constexpr int frames = std::tuple_size_v<FramePictures>;
    if (p.AddTexture && settings.paperTexture == nullptr)
        needs.paperTexture = std::clamp(p.TextureNumber, 0, kPaperTextureCount - 1);
    if (p.FrameOn && settings.frameStyle == fsRealistic && settings.framePicture == nullptr) {
        needs.framePicture =
            settings.frameNumber >= 1 && settings.frameNumber <= frames ? settings.frameNumber - 1 : 0;
    }
    return needs;
}

namespace {

Drawing drawFrom(PipelineSource photo, const DrawingSettings& settings, const DrawingResources& resources,
                 JobContext& job) {
    if (settings.parameters.AddText && settings.textRasteriser == nullptr)
        throw std::invalid_argument("text on the drawing needs a text rasteriser");
    const int width = photo.width(), height = photo.height();
    const StyleEnvironment env = styleEnvironmentOf(settings, resources, width, height);
    // The lent photo, read again after a cancel; a given one is the pipeline's from here on.
    const Bitmap* lent = photo.given() ? nullptr : &photo.picture();
    Drawing drawing;
    drawing.textPosition = {settings.text.x, settings.text.y};
    bool drawn = false;
    Bitmap result = runDrawingPipeline(std::move(photo), env, job, &drawn);
    // A cancelled drawing is the photo itself, with nothing else changed.
    const auto discard = [&] {
        drawing.picture = lent ? *lent : Bitmap();
        drawing.textPosition = {settings.text.x, settings.text.y};
        drawing.cancelled = true;
    };
    if (job.cancelRequested()) {
        discard();
        return drawing;
    }
    if (!drawn) {
        drawing.picture = std::move(result);
        return drawing;
    }
    drawing.picture =
        finishDrawing(std::move(result), width, height, settings, resources, &drawing.textPosition, &job);
    if (job.cancelRequested()) {
        discard();
        return drawing;
    }
    drawing.drawn = true;
    return drawing;
}

}  // namespace

Drawing drawPhoto(const Bitmap& photo, const DrawingSettings& settings, const DrawingResources& resources,
                  JobContext& job) {
    return drawFrom(PipelineSource(photo), settings, resources, job);
}

Drawing drawPhoto(Bitmap&& photo, const DrawingSettings& settings, const DrawingResources& resources,
                  JobContext& job) {
    return drawFrom(PipelineSource(std::move(photo)), settings, resources, job);
}

namespace {

// The frame step: the drawing cut back to the photo's size from its centre, then framed as the settings
// say.
Bitmap frameStep(Bitmap drawing, int photoWidth, int photoHeight, const DrawingSettings& settings,
                 const DrawingResources& resources, const JobContext* job) {
    const FrameSettings frame = frameSettingsOf(settings);
    const bool realistic = frame.on && frame.style == fsRealistic;
    if (!frame.on && drawing.width() == photoWidth && drawing.height() == photoHeight) {
        // Without a frame the step cuts the whole drawing out of itself: nothing to copy.
        return drawing;
    }
    if (realistic && settings.framePicture) {
        // Only the chosen frame is read, so only its slot holds the user's picture.
        FramePictures frames;
        const int number = frame.frameNumber >= 1 && frame.frameNumber <= static_cast<int>(frames.size())
                               ? frame.frameNumber
                               : 1;
        frames[static_cast<std::size_t>(number - 1)] = *settings.framePicture;
        return ApplyFrame(drawing, photoWidth, photoHeight, frame, frames, job);
    }
    return ApplyFrame(drawing, photoWidth, photoHeight, frame, resources.framePictures, job);
}

// The text step, with the text option on: the text window's positions follow the placement onto the new
// result size, and go to textPosition when given.
Bitmap textStep(Bitmap drawing, int photoWidth, int photoHeight, const DrawingSettings& settings,
                TextPosition* textPosition) {
    if (!settings.parameters.AddText) return drawing;
    if (settings.textRasteriser == nullptr)
        throw std::invalid_argument("text on the drawing needs a text rasteriser");
    TextSettings text = settings.text;
    ApplyTextOverlay(drawing, photoWidth, photoHeight, text, *settings.textRasteriser);
    if (textPosition) *textPosition = {text.x, text.y};
    return drawing;
}

}  // namespace

Bitmap finishDrawing(Bitmap drawing, int photoWidth, int photoHeight, const DrawingSettings& settings,
                     const DrawingResources& resources, TextPosition* textPosition, const JobContext* job) {
    // Each step takes the picture the one before it left; a new step of the pass joins this list.
    drawing = frameStep(std::move(drawing), photoWidth, photoHeight, settings, resources, job);
    if (job && job->cancelRequested()) return drawing;
    drawing = textStep(std::move(drawing), photoWidth, photoHeight, settings, textPosition);
    return drawing;
}

Bitmap drawPreview(const Bitmap& crop, const DrawingSettings& settings, const DrawingResources& resources,
                   JobContext& job) {
    // The settings' result size, not the crop's, when they give one: the preview paints with the dabs
    // the whole drawing would have.
    const StyleEnvironment env = styleEnvironmentOf(settings, resources, crop.width(), crop.height());
    Bitmap preview = crop;
    return runPreviewPipeline(preview, env, job);
}

}  // namespace gr
