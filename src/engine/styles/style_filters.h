#pragma once
// The six style filters. Each reads its parameters from the environment, polls job for cancel and
// reports progress as its style's stages say; a cancelled filter leaves its destination as far as it
// got and the flag set for its caller.
//
// Plain transcriptions: tests/reference/styles_reference_pencil_ink.cpp (pencil sketch, pen and ink, texture
// only) and tests/reference/styles_reference_painting.cpp (the three paintings, the rank filter).

#include <memory>

#include "engine/core/arriving_picture.h"
#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/styles/style_environment.h"

namespace gr {

// Pencil hatching from the strip; seeds the generator with 1969. Destination gets the source's size;
// source and destination may be the same picture, which then needs no second picture of its size.
void PencilSketchFilter(const Bitmap& source, Bitmap& destination, const StyleEnvironment& env,
                        JobContext& job);
// Nine ink tiles and grey ink edges. Changes source (blur, lighten, saturation) first.
void PenAndInkFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job);
// Painting 1: repeated 14-neighbour smoothing with fallback to the softened photo. Changes source.
void RecursivePaintFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job);
// Painting 2 and the second stage of painting 3: dabs (painting 2 only) and random 2 x 2 block merges;
// seeds the generator with 1969. Changes source.
void BilateralPaintFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job);
// The rank filter: each channel takes the r-th smallest value (r = (n * n - 1) div 2, counting from
// 1) of the window x n window around the pixel; window is clamped to kSmallestRankWindow ..
// kLargestRankWindow. One progress stage. A cancel leaves destination untouched. The result takes
// the destination's size (callers pass the source's); source and destination may be the same
// picture, since the result replaces the destination only once every window has been read.
inline constexpr int kSmallestRankWindow = 2;
inline constexpr int kLargestRankWindow = 11;
void RankFilter(const Bitmap& source, Bitmap& destination, int window, JobContext& job);
// The rank filter as painting 3 and "Simplify source image" choose it: selector 5 gives the 5 x 5
// window (RankFilter with 5), any other selector a window of TrackBar2 + 1, reported as stage 1 of 2.
void MedianFilter(const Bitmap& source, Bitmap& destination, int selector, const StyleEnvironment& env,
                  JobContext& job);
// The same written straight over destination, which must not be source: every pixel of it is written
// (white where no window reaches, as MedianFilter's fresh picture), so it may come uninitialized and
// the filter needs no picture of its own. A cancel leaves it partly written.
void MedianFilterOver(const Bitmap& source, Bitmap& destination, int selector, const StyleEnvironment& env,
                      JobContext& job);
// Frame and texture only: the photo, softened and textured as the options say. Given a job, its
// cancel flag is polled between bands of rows, and once it is set the filter stops there, leaving the
// destination half finished and the flag set for its caller.
void TextureOnlyFilter(const Bitmap& source, Bitmap& destination, const StyleEnvironment& env,
                       const JobContext* job = nullptr);
// The same on a picture that is both source and destination: the filter without its copy.
void TextureOnlyInPlace(Bitmap& picture, const StyleEnvironment& env, const JobContext* job = nullptr);

// A style's drawing made from the top as the photo's rows arrive (a photo being decoded), a band of rows
// at a time, for the styles whose steps read no more than a row or two below the one they make: once
// every row is drawn, the same picture as the style's filter over the whole photo. No progress and no
// cancel polls: the rows are asked for by a writer.
class DrawingFromTheTop {
  public:
    virtual ~DrawingFromTheTop() = default;
    // The drawing, of which only the rows drawn are to be read.
    virtual const Bitmap& picture() const = 0;
    // Draws rows up to end (exclusive), waiting for the photo's rows they read; rethrows the photo's
    // failure when they never come.
    virtual void drawUpTo(int end) = 0;
    // Rows [0, end) of the drawing will not be read again: their memory, and that of the photo's rows
    // only they read, may go back to the system.
    virtual void doneWith(int end) = 0;
};
// Frame and texture only, drawn over the photo itself (TextureOnlyInPlace).
std::unique_ptr<DrawingFromTheTop> TextureOnlyFromTheTop(ArrivingPicture& photo, const StyleEnvironment& env);
// RecursivePaintFilter for a writer that asks for the drawing's rows from the top: the smoothing passes
// now (nullptr after a cancel), the edges, softenings and paper with the rows.
std::unique_ptr<DrawingFromTheTop> RecursivePaintFilterFromTheTop(Bitmap& source, const StyleEnvironment& env,
                                                                  JobContext& job);
// BilateralPaintFilter for a writer that asks for the drawing's rows from the top: everything up to the
// merge passes now (with job's progress and cancel polls; nullptr after a cancel), the brightness shift,
// softening, sharpenings and paper with the rows. destination's memory serves the drawing.
std::unique_ptr<DrawingFromTheTop> BilateralPaintFilterFromTheTop(Bitmap& source, Bitmap&& destination,
                                                                  const StyleEnvironment& env,
                                                                  JobContext& job);
// Pen and ink (PenAndInkFilter over the photo into a white picture of its size).
std::unique_ptr<DrawingFromTheTop> PenAndInkFromTheTop(ArrivingPicture& photo, const StyleEnvironment& env);

}  // namespace gr
