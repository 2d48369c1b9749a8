#pragma once
// The one route of every drawing: a photo in, a finished drawing out, with everything read from one
// settings value. The main window's drawing job, the live preview, batch conversion and the
// command-line tool all hand their settings to these functions, so they draw the same bytes for the
// same photo and settings.

#include <cstdint>
#include <memory>

#include "engine/core/arriving_picture.h"
#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/core/picture_rows.h"
#include "engine/frames/frame_step.h"
#include "engine/parameters/drawing_parameters.h"
#include "engine/styles/drawing_resources.h"
#include "engine/styles/style_environment.h"
#include "engine/text/text_overlay.h"

namespace gr {

struct DrawingSettings {
    // Style, sliders and finishing options. FrameOn and the two frame colours are taken from here.
    TDrawingParameters parameters = defaultParameters(dsPencilSketch);
    // The frames window's settings (with FrameOn and the colours above, the frame step's FrameSettings).
    int frameStyle = fsRealistic;
    int margin = kMarginSetting.defaultValue;
    int frameNumber = kFrameNumberSetting.defaultValue;
    // Pictures of the user's own that replace a built-in one: the paper texture (instead of texture
    // TextureNumber) and the realistic frame picture (instead of frame frameNumber). Not owned.
    const Bitmap* paperTexture = nullptr;
    const Bitmap* framePicture = nullptr;
    // The result size the drawing starts from, which the bilateral painting's dab size follows: the
    // size of the picture the program shows as the drawing when the job starts (a framed drawing's
    // size after a framed drawing). 0 stands for the photo's own size, what a freshly opened photo has.
    int resultWidth = 0;
    int resultHeight = 0;
    // The text window's settings, written after the frame when parameters.AddText is on, with glyphs
    // from textRasteriser (not owned; required then).
    TextSettings text;
    const TextRasteriser* textRasteriser = nullptr;
};

// The frame step's settings from the drawing settings.
FrameSettings frameSettingsOf(const DrawingSettings& settings);
// The filters' environment for a photo of width x height (the settings' result size, or the photo's
// when the settings give none).
StyleEnvironment styleEnvironmentOf(const DrawingSettings& settings, const DrawingResources& resources,
                                    int width, int height);

// The built-in pictures drawPhoto reads for these settings: DrawingResources::builtin(needs) decoded
// with them draws the same as the whole set (its frame picture decoded when the frame step needs it).
DrawingResources::Needs resourceNeedsOf(const DrawingSettings& settings);

struct Drawing {
    Bitmap picture;          // the finished drawing; the photo itself when nothing was drawn
    bool drawn = false;      // false with no style selected, or after a cancel
    bool cancelled = false;  // job.cancelRequested() was set when the pipeline returned
    // Where the text step put the text (the text window's positions afterwards); the settings' own
    // positions when no text was written.
    TextPosition textPosition;
};

// Runs the style's pipeline on photo, then the finishing pass. After a cancel, in the pipeline or in
// the finishing pass, the drawing is discarded: the photo is handed back, with no frame and no text,
// and the text position is the settings' own. Throws
// std::invalid_argument when the text option is on and no text rasteriser is given, FramePictureError
// for a frame picture without an opening. Progress reaches job's sink only while the caller has set it
// busy.
Drawing drawPhoto(const Bitmap& photo, const DrawingSettings& settings, const DrawingResources& resources,
                  JobContext& job);
// The same for a photo the caller gives away, as a program does that draws each photo once and writes
// the drawing: its memory serves the drawing's first work picture instead of a copy (the same bytes,
// one full-size picture less). After a cancel the drawing's picture is empty, the photo being gone.
Drawing drawPhoto(Bitmap&& photo, const DrawingSettings& settings, const DrawingResources& resources,
                  JobContext& job);

// A drawing for a caller that only writes it out: the same rows as drawPhoto's picture, but the frame
// step's picture, the largest of the job (a framed drawing has up to twice the photo's pixels), is
// made a band of rows at a time as the writer asks for them, never whole. With the text option on the
// finished picture is made whole, as drawPhoto makes it.
class DrawingRows final : public PictureRows {
  public:
    DrawingRows();
    ~DrawingRows() override;
    DrawingRows(DrawingRows&&) noexcept;
    DrawingRows& operator=(DrawingRows&&) noexcept;

    int width() const override;
    int height() const override;
    const std::uint8_t* row(int y) override;
    const Bitmap* whole() const override;
    void rethrowFailure() const override;

    bool drawn = false;      // false with no style selected, or after a cancel
    bool cancelled = false;  // the job was cancelled; there are no rows then

  private:
    friend DrawingRows drawPhotoRows(Bitmap&&, const DrawingSettings&, const DrawingResources&, JobContext&);
    friend DrawingRows drawPhotoRows(ArrivingPicture&&, const DrawingSettings&, const DrawingResources&,
                                     JobContext&);
    const std::uint8_t* frameRow(int y);
    struct State;
    std::unique_ptr<State> state_;
};

// drawPhoto for a photo the caller gives away and a drawing it only writes (drawPhoto's rules on
// errors and progress). Rows made after the job returns poll no cancel flag.
DrawingRows drawPhotoRows(Bitmap&& photo, const DrawingSettings& settings, const DrawingResources& resources,
                          JobContext& job);
// The same for a photo whose rows are still arriving (a JPEG being decoded beside the drawing). The frame
// and texture style and pen and ink start on the first rows, and their rows reach the writer while the
// rest of the photo is decoded; the other styles wait for the whole photo. Returns as soon as the rows can be
// asked for: a fault in the photo's data found later makes the rows after it blank, and the writer's
// rethrowFailure() throws it.
DrawingRows drawPhotoRows(ArrivingPicture&& photo, const DrawingSettings& settings,
                          const DrawingResources& resources, JobContext& job);

// Roughly the most memory drawPhotoRows takes at once for a width x height photo, the photo itself
// included: for keeping a batch's photos in flight within the memory at hand, not an exact count. The
// bytes a pixel each style takes are measured peaks (one drawing at a time, 12-megapixel photos, one
// and all engine threads) with a little room above them.
std::int64_t drawingMemoryEstimate(const DrawingSettings& settings, int width, int height);

// The finishing pass, run once on a drawing its style's pipeline has made from a photo of
// photoWidth x photoHeight: every step that follows the style, in order, and only here. Today that is
// the frame step (the drawing cut back to the photo's size, then framed as the settings say), then,
// with the text option on, the text step, whose positions go to textPosition when given. It reports
// no progress. Given a job, the frame step polls its cancel flag between bands of rows (on a large
// photo it takes far too long to wait for); after a cancel the pass stops there and returns an
// unfinished picture, which the caller discards.
Bitmap finishDrawing(Bitmap drawing, int photoWidth, int photoHeight, const DrawingSettings& settings,
                     const DrawingResources& resources, TextPosition* textPosition = nullptr,
                     const JobContext* job = nullptr);

// The live preview: the style's short pipeline on crop, the part of the photo the user picked (200 x
// 200 in the parameters window). The finishing pass is not part of it. Returns the preview picture
// before the window draws its border. The job should be in preview mode (JobContext::setPreviewMode).
Bitmap drawPreview(const Bitmap& crop, const DrawingSettings& settings, const DrawingResources& resources,
                   JobContext& job);

}  // namespace gr
