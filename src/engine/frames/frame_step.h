#pragma once
// The frame step of the finishing pass: margin of fill colour, the rings, the lined rectangle or a
// photographed frame fitted around the drawing, with a soft inner shadow.
//
// Plain transcriptions: tests/reference/frames_reference.cpp (FrameShadow, RotateQuarter, AddFrame,
// ApplyFrame).

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/core/failure.h"
#include "engine/core/job_context.h"
#include "engine/parameters/drawing_parameters.h"
#include "engine/parameters/settings_table.h"

namespace gr {

enum TFrameStyle : int { fsSolid = 0, fsLined = 1, fsRealistic = 2 };

// The frame step's settings, and the frames window's preview's.
struct FrameSettings {
    bool on = true;                                      // the parameters window's frame option
    int style = fsRealistic;                             // any index other than 1 and 2 draws as solid
    int margin = kMarginSetting.defaultValue;            // pixels of the result, clamped to its range
    int frameNumber = kFrameNumberSetting.defaultValue;  // any number outside its range chooses frame 1
    ColourValue fillColour = kDefaultFrameFillColour;
    ColourValue lineColour = kDefaultFrameLineColour;
};

// A frame picture that has no bright opening at the scan points.
class FramePictureError : public FailureError {
  public:
    using FailureError::FailureError;
};

// The five realistic frame pictures, as decoded pictures (normally 4800 x 3600, landscape). Numbers
// 1..5 map to entries 0..4; a user's own picture may replace any of them.
using FramePictures = std::array<Bitmap, kFrameNumberSetting.maximum>;

// Darkens the top ten rows and left ten columns (80, 72, ... 8) and blurs the corner where they meet.
void FrameShadow(Bitmap& picture);
// A quarter turn: 90 clockwise, any other angle counter-clockwise. Width and height swap.
void RotateQuarter(Bitmap& picture, int angle);
// Fits frame picture `frameNumber` around picture (turned for portrait pictures). A frame picture at
// least twice the framed picture's size each way is first reduced by area averaging (frameReduction).
// Throws FramePictureError when the frame picture has no opening at the scan points.
void AddFrame(Bitmap& picture, int frameNumber, const FramePictures& frames);
// How many times smaller each way a frame picture of frameWidth x frameHeight is made before it is
// resampled to a framed picture of framedWidth x framedHeight: the largest power of two that keeps it
// at least as large as the framed picture on both sides (1: used as it is).
int frameReduction(int frameWidth, int frameHeight, int framedWidth, int framedHeight);

// The whole step: result is cut back to sourceWidth x sourceHeight from its centre, then framed as the
// settings say. Returns the new result (its size is the new ResultWidth x ResultHeight). Given a job,
// its cancel flag is polled between bands of rows, and once it is set the step stops there and
// returns an unfinished picture, for a caller that discards it.
Bitmap ApplyFrame(const Bitmap& result, int sourceWidth, int sourceHeight, const FrameSettings& settings,
                  const FramePictures& frames, const JobContext* job = nullptr);

// The picture ApplyFrame returns, made a band of rows at a time for a caller that never holds it whole
// (a drawing written straight to its file, where the framed picture would be the largest one alive).
// Reads result and frames, which must outlive it.
class FrameStepRows {
  public:
    FrameStepRows(const Bitmap& result, int sourceWidth, int sourceHeight, const FrameSettings& settings,
                  const FramePictures& frames);
    ~FrameStepRows();
    FrameStepRows(FrameStepRows&&) noexcept;
    FrameStepRows& operator=(FrameStepRows&&) = delete;

    int width() const;
    int height() const;
    // The shadows' blurred corners read across rows: a band that holds a row of one holds all its rows.
    // corners() are their [first, end) row ranges in order; bandEnd(first, end) is the end at which a
    // band from first (no corner's inner row) to end or further cuts through none; tallestCorner() the
    // rows of the tallest.
    const std::vector<std::pair<int, int>>& corners() const;
    int bandEnd(int first, int end) const;
    int tallestCorner() const;
    // The result's rows that rows [0, end) of the picture read: [0, resultRowsBefore(end)).
    int resultRowsBefore(int end) const;
    // Writes rows [first, end) of the picture into picture, row y to picture.row(y - offset), each as
    // ApplyFrame gives it. Calls for different rows may run at once.
    void render(Bitmap& picture, int offset, int first, int end) const;
    // For a frame whose opening reaches its edge the picture is made whole up front; this hands it
    // over (empty otherwise), after which no rows are to be rendered.
    Bitmap takeWhole();
    // Whether the rows read the whole result when they are set up (that frame, or a result of another
    // size than the source, whose shadow is laid on a copy): a result still being made from the top
    // cannot be framed a band at a time then.
    static bool readsResultUpFront(int resultWidth, int resultHeight, int sourceWidth, int sourceHeight,
                                   const FrameSettings& settings, const FramePictures& frames);

  private:
    struct Plan;
    void renderRows(Bitmap& picture, int offset, int first, int end) const;
    std::unique_ptr<Plan> plan_;
};

}  // namespace gr
