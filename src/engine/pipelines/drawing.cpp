#include "engine/pipelines/drawing.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/parallel.h"
#include "engine/pipelines/pipelines.h"
#include "engine/styles/style_filters.h"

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
    const int texture = kTextureNumberSetting.clamp(settings.parameters.TextureNumber);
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
    if (p.AddTexture && settings.paperTexture == nullptr)
        needs.paperTexture = kTextureNumberSetting.clamp(p.TextureNumber);
    return needs;
}

namespace {

// What the style's pipeline left: the drawing before the finishing pass.
struct PipelineOutcome {
    Bitmap result;
    bool drawn = false;
    bool cancelled = false;
    int photoWidth = 0, photoHeight = 0;
};

PipelineOutcome runPipelineFor(PipelineSource photo, const DrawingSettings& settings,
                               const DrawingResources& resources, JobContext& job) {
    if (settings.parameters.AddText && settings.textRasteriser == nullptr)
        throw std::invalid_argument("text on the drawing needs a text rasteriser");
    PipelineOutcome outcome;
    outcome.photoWidth = photo.width();
    outcome.photoHeight = photo.height();
    const StyleEnvironment env = styleEnvironmentOf(settings, resources, photo.width(), photo.height());
    outcome.result = runDrawingPipeline(std::move(photo), env, job, &outcome.drawn);
    outcome.cancelled = job.cancelRequested();
    return outcome;
}

Drawing drawFrom(PipelineSource photo, const DrawingSettings& settings, const DrawingResources& resources,
                 JobContext& job) {
    // The lent photo, read again after a cancel; a given one is the pipeline's from here on.
    const Bitmap* lent = photo.given() ? nullptr : &photo.picture();
    Drawing drawing;
    drawing.textPosition = {settings.text.x, settings.text.y};
    PipelineOutcome outcome = runPipelineFor(std::move(photo), settings, resources, job);
    // A cancelled drawing is the photo itself, with nothing else changed. The work pictures go first,
    // so that the copy of a lent photo takes their memory instead of fresh pages (on a 54-megapixel photo
    // a cancel otherwise waited some 200 ms for them).
    const auto discard = [&] {
        outcome.result = Bitmap();
        drawing.picture = Bitmap();
        drawing.picture = lent ? *lent : Bitmap();
        drawing.textPosition = {settings.text.x, settings.text.y};
        drawing.cancelled = true;
    };
    if (outcome.cancelled) {
        discard();
        return drawing;
    }
    if (!outcome.drawn) {
        drawing.picture = std::move(outcome.result);
        return drawing;
    }
    drawing.picture = finishDrawing(std::move(outcome.result), outcome.photoWidth, outcome.photoHeight,
                                    settings, resources, &drawing.textPosition, &job);
    if (job.cancelRequested()) {
        discard();
        return drawing;
    }
    drawing.drawn = true;
    return drawing;
}

// The frame pictures the frame step reads: the built-in ones, or, when the user's own frame picture
// stands in, own with that picture in the chosen frame's slot (only that slot is read).
const FramePictures& framePicturesFor(const DrawingSettings& settings, const DrawingResources& resources,
                                      FramePictures& own) {
    const FrameSettings frame = frameSettingsOf(settings);
    if (!(frame.on && frame.style == fsRealistic)) return resources.framePictures;  // none is read
    if (!settings.framePicture) return resources.framePicturesWith(frame.frameNumber);
    const int number =
        frame.frameNumber >= 1 && frame.frameNumber <= static_cast<int>(own.size()) ? frame.frameNumber : 1;
    own[static_cast<std::size_t>(number - 1)] = *settings.framePicture;
    return own;
}

// Without a frame the frame step cuts the whole drawing out of itself: nothing to copy.
bool frameStepKeepsDrawing(const Bitmap& drawing, int photoWidth, int photoHeight,
                           const DrawingSettings& settings) {
    return !settings.parameters.FrameOn && drawing.width() == photoWidth && drawing.height() == photoHeight;
}

}  // namespace

std::int64_t drawingMemoryEstimate(const DrawingSettings& settings, int width, int height) {
    // Peak resident bytes a pixel: the pencil turns the photo onto a picture twice its size; ink and
    // the paintings hold the photo and two work pictures; frame and texture only, little more than
    // the photo and its encoded file.
    std::int64_t perPixel = 4;
    switch (settings.parameters.Style) {
        case dsPencilSketch:
            perPixel = 11;
            break;
        case dsPenAndInk:
        case dsPainting1:
        case dsPainting2:
        case dsPainting3:
            perPixel = 8;
            break;
        case dsFrameAndTextureOnly:
            perPixel = 5;
            break;
        default:
            break;
    }
    const std::int64_t pixels = std::int64_t{std::max(0, width)} * std::max(0, height);
    std::int64_t bytes = pixels * perPixel;
    if (settings.parameters.FrameOn) {
        // The realistic frame's picture, and with a text the framed drawing made whole.
        bytes += std::int64_t{8} << 20;
        if (settings.parameters.AddText) {
            const std::int64_t margin = std::max(0, settings.margin);
            bytes += (std::max(0, width) + margin) * (std::max(0, height) + margin) * 3;
        }
    }
    return bytes;
}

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
    if (frameStepKeepsDrawing(drawing, photoWidth, photoHeight, settings)) return drawing;
    FramePictures own;
    return ApplyFrame(drawing, photoWidth, photoHeight, frameSettingsOf(settings),
                      framePicturesFor(settings, resources, own), job);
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

struct DrawingRows::State {
    ArrivingPicture photo;  // first: whatever reads it goes before it (and its decoder) does
    std::unique_ptr<DrawingFromTheTop> arriving;  // a drawing made as the photo's rows arrive
    Bitmap picture;  // the drawing before the frame step, or the finished one when it is made whole
    FramePictures ownFrames;
    std::optional<FrameStepRows> frame;
    // Frame step rows [bandFirst, bandEnd) for the writer, and the band after them, made meanwhile.
    Bitmap band, next;
    int bandFirst = 0, bandEnd = 0;
    int nextFirst = 0, nextEnd = 0;
    // What stopped the rows; the rows asked for after it come blank.
    std::exception_ptr failure;
    std::vector<std::uint8_t> blank;
    BackgroundWork making;  // last: it is waited for before the pictures it writes go
};

DrawingRows::DrawingRows() : state_(std::make_unique<State>()) {}
DrawingRows::~DrawingRows() = default;
DrawingRows::DrawingRows(DrawingRows&&) noexcept = default;
DrawingRows& DrawingRows::operator=(DrawingRows&&) noexcept = default;

void DrawingRows::rethrowFailure() const {
    if (state_->failure) std::rethrow_exception(state_->failure);
}

int DrawingRows::width() const {
    return state_->frame ? state_->frame->width() : state_->picture.width();
}
int DrawingRows::height() const {
    return state_->frame ? state_->frame->height() : state_->picture.height();
}
const Bitmap* DrawingRows::whole() const {
    return state_->frame ? nullptr : &state_->picture;
}

namespace {

// Frame step rows [first, end) into band (row y at band.row(y - first)), split over the engine's threads
// in pieces that cut through no shadow corner: the rows that hold only the frame picture are resampled,
// and one core making them kept the encoder waiting.
void renderFrameBand(const FrameStepRows& frame, Bitmap& band, int first, int end) {
    constexpr int kPieceRows = 8;
    std::vector<std::pair<int, int>> pieces;
    for (int from = first; from < end;) {
        const int to = std::min(end, frame.bandEnd(from, from + kPieceRows));
        pieces.emplace_back(from, to);
        from = to;
    }
    parallelFor(
        static_cast<int>(pieces.size()),
        [&](int begin, int stop) {
            for (int i = begin; i < stop; ++i) {
                const auto [from, to] = pieces[static_cast<std::size_t>(i)];
                frame.render(band, first, from, to);
            }
        },
        1);
}

}  // namespace

const std::uint8_t* DrawingRows::row(int y) {
    State& s = *state_;
    if (!s.frame) return s.picture.row(y);
    if (!s.failure) {
        try {
            return frameRow(y);
        } catch (...) {
            s.failure = std::current_exception();
            s.making = BackgroundWork();
        }
    }
    s.blank.resize(static_cast<std::size_t>(width()) * 3);
    return s.blank.data();
}

const std::uint8_t* DrawingRows::frameRow(int y) {
    State& s = *state_;
    if (y >= s.bandFirst && y < s.bandEnd) return s.band.row(y - s.bandFirst);
    // Bands of rows, stretched over a shadow's corner, each made on the other cores while the writer
    // encodes the one before.
    constexpr int kBandRows = 64;
    const FrameStepRows& frame = *s.frame;
    if (s.band.empty()) {
        const int rows = kBandRows + frame.tallestCorner();
        s.band = Bitmap(frame.width(), rows, Bitmap::Uninitialized{});
        s.next = Bitmap(frame.width(), rows, Bitmap::Uninitialized{});
    }
    if (s.making.pending() && y == s.nextFirst) {
        s.making.wait();
        std::swap(s.band, s.next);
        s.bandFirst = s.nextFirst;
        s.bandEnd = s.nextEnd;
    } else {
        s.making.wait();
        s.bandFirst = y;
        s.bandEnd = frame.bandEnd(y, y + kBandRows);
        if (s.arriving) s.arriving->drawUpTo(frame.resultRowsBefore(s.bandEnd));
        renderFrameBand(frame, s.band, y, s.bandEnd);
        if (s.arriving) s.arriving->doneWith(frame.resultRowsBefore(s.bandEnd));
    }
    if (s.bandEnd < frame.height()) {
        s.nextFirst = s.bandEnd;
        s.nextEnd = frame.bandEnd(s.nextFirst, s.nextFirst + kBandRows);
        s.making = BackgroundWork([&s] {
            if (s.arriving) s.arriving->drawUpTo(s.frame->resultRowsBefore(s.nextEnd));
            renderFrameBand(*s.frame, s.next, s.nextFirst, s.nextEnd);
            // The drawing's rows are in the band now; the drawing, and the photo, give theirs back.
            if (s.arriving) s.arriving->doneWith(s.frame->resultRowsBefore(s.nextEnd));
        });
    }
    return s.band.row(y - s.bandFirst);
}

DrawingRows drawPhotoRows(Bitmap&& photo, const DrawingSettings& settings, const DrawingResources& resources,
                          JobContext& job) {
    DrawingRows rows;
    DrawingRows::State& s = *rows.state_;
    PipelineOutcome outcome = runPipelineFor(PipelineSource(std::move(photo)), settings, resources, job);
    if (outcome.cancelled) {
        rows.cancelled = true;
        return rows;
    }
    rows.drawn = outcome.drawn;
    const int width = outcome.photoWidth, height = outcome.photoHeight;
    if (!outcome.drawn || settings.parameters.AddText ||
        frameStepKeepsDrawing(outcome.result, width, height, settings)) {
        s.picture = outcome.drawn ? finishDrawing(std::move(outcome.result), width, height, settings,
                                                  resources, nullptr, &job)
                                  : std::move(outcome.result);
        if (job.cancelRequested()) {
            rows.drawn = false;
            rows.cancelled = true;
            s.picture = Bitmap();
        }
        return rows;
    }
    s.picture = std::move(outcome.result);
    s.frame.emplace(s.picture, width, height, frameSettingsOf(settings),
                    framePicturesFor(settings, resources, s.ownFrames));
    // A frame whose opening reaches its edge makes the picture whole up front.
    if (Bitmap whole = s.frame->takeWhole(); !whole.empty()) {
        s.frame.reset();
        s.picture = std::move(whole);
    }
    return rows;
}

DrawingRows drawPhotoRows(ArrivingPicture&& photo, const DrawingSettings& settings,
                          const DrawingResources& resources, JobContext& job) {
    const TDrawingParameters& p = settings.parameters;
    const FrameSettings frameSettings = frameSettingsOf(settings);
    const int width = photo.width(), height = photo.height();
    // The frame and texture style and pen and ink draw each row from the photo's rows around it: they
    // follow the decoder from the top, and the frame step and the writer follow them.
    const bool fromTheTop = (p.Style == dsFrameAndTextureOnly || p.Style == dsPenAndInk) && photo.arriving();
    // The paintings need the whole photo first, but their last steps come with the rows the writer asks
    // for. (The pencil's would hold its turned picture, twice the photo's, beside the frame picture.)
    const bool lastSteps = p.Style == dsPainting1 || p.Style == dsPainting2 || p.Style == dsPainting3;
    if (p.AddText || !(fromTheTop || lastSteps))
        return drawPhotoRows(photo.takeWhole(), settings, resources, job);
    DrawingRows rows;
    DrawingRows::State& s = *rows.state_;
    const StyleEnvironment env = styleEnvironmentOf(settings, resources, width, height);
    if (lastSteps) {
        s.arriving = ProcessPaintingFromTheTop(PipelineSource(photo.takeWhole()), env, job);
        if (!s.arriving) {
            rows.cancelled = true;
            return rows;
        }
    } else {
        s.photo = std::move(photo);
        s.arriving =
            p.Style == dsPenAndInk ? PenAndInkFromTheTop(s.photo, env) : TextureOnlyFromTheTop(s.photo, env);
    }
    rows.drawn = true;
    // The frame pictures only now: a realistic frame's picture is large, and the paintings' work
    // pictures are gone by now but for the drawing.
    const FramePictures& frames = framePicturesFor(settings, resources, s.ownFrames);
    if (FrameStepRows::readsResultUpFront(width, height, width, height, frameSettings, frames)) {
        // A frame picture whose opening reaches its edge frames the finished drawing whole.
        s.arriving->drawUpTo(height);
    }
    s.frame.emplace(s.arriving->picture(), width, height, frameSettings, frames);
    if (Bitmap whole = s.frame->takeWhole(); !whole.empty()) {
        s.frame.reset();
        s.arriving.reset();
        s.photo = ArrivingPicture();
        s.picture = std::move(whole);
    }
    return rows;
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
