#pragma once
// Scaling (16.16 fixed-point bilinear) and turning (nearest neighbour, doubled coordinates, white
// background) of whole pictures.
//
// Plain transcriptions: tests/reference/ops_reference.cpp (MulDiv, ResampleBilinear, RotateImage,
// RotatedImageSize).

#include <cstdint>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"

namespace gr {

// a * b / c rounded to the nearest integer, halves away from zero, with a 64-bit product; -1 when c
// is 0 or the result does not fit 32 bits, the one value that says there is no 32-bit answer.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// Scales source to the destination's current size. Equal sizes copy exactly.
void ResampleBilinear(const Bitmap& source, Bitmap& destination);
// The same, but only for the destination pixels of the rectangle [left, right) x [top, bottom)
// (clipped to the destination), each exactly as the whole resampling gives it; the others keep their
// values. For a picture that will be covered in part anyway. Given a job, its cancel flag is polled
// between bands of rows, and once it is set the rest of the part is left as it was.
void ResampleBilinearPart(const Bitmap& source, Bitmap& destination, int left, int top, int right, int bottom,
                          const JobContext* job = nullptr);

// The same scaling a row at a time, for a destination that is never whole in memory (the frame around
// a drawing written straight to its file). Each row is exactly the one ResampleBilinear gives.
class BilinearRows {
  public:
    BilinearRows(const Bitmap& source, int destinationWidth, int destinationHeight);
    // Writes columns [left, right) of destination row y (clipped to the destination) to out, which
    // holds the pixels of those columns only. Safe to call from several threads at once.
    void row(int y, int left, int right, std::uint8_t* out) const;

  private:
    const Bitmap* source_;
    int width_;
    int height_;
    std::int64_t ystep_ = 0;
    // Per destination column: the left source column's byte, its right neighbour's (the last column
    // pairs with itself) and the 16-bit fraction between them.
    std::vector<std::uint32_t> leftByte_, rightByte_, fraction_;
};

// Turns source by degrees (positive: clockwise on screen) into destination, which gets the turned
// size less two pixels each way. Rows are written from the bottom up; a cancel leaves the rows above
// unwritten. Progress: stage 1 of 3 for positive angles, 3 of 3 otherwise.
void RotateImage(const Bitmap& source, Bitmap& destination, int degrees, const JobContext& job);
// The width x height rectangle at (left, top) of what RotateImage gives, without turning the rest.
// Progress and cancel polls come as for the whole turn; the rectangle must lie inside the turned
// picture (std::invalid_argument otherwise). A cancel leaves the rows above unwritten.
void RotateImagePart(const Bitmap& source, Bitmap& destination, int degrees, int left, int top, int width,
                     int height, const JobContext& job);

// The destination size RotateImage gives for a source of width x height.
struct RotatedSize {
    int width;
    int height;
};
RotatedSize RotatedImageSize(int width, int height, int degrees);

}  // namespace gr
