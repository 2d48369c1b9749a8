#pragma once
// A picture handed to a writer a row at a time, top to bottom: what a drawing written straight to its
// file gives, when the largest picture of the job need never be whole in memory.

#include <cstdint>

#include "engine/core/bitmap.h"

namespace gr {

class PictureRows {
  public:
    virtual ~PictureRows() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Row y, 3 bytes a pixel in the Bitmap's order. Rows are asked for once each, from 0 down; the
    // pointer stays good until the next call.
    virtual const std::uint8_t* row(int y) = 0;
    // The picture, when it is whole in memory anyway (for writers that need it whole).
    virtual const Bitmap* whole() const { return nullptr; }
    // Rows that could not be made (the photo they are drawn from proved damaged while they were being
    // drawn) come blank, for a writer that must not be left half way; this throws what went wrong. A
    // writer calls it once it has every row, before anything reaches a file.
    virtual void rethrowFailure() const {}
};

// The rows of a picture already in memory.
class BitmapRows final : public PictureRows {
  public:
    explicit BitmapRows(const Bitmap& picture) : picture_(&picture) {}
    int width() const override { return picture_->width(); }
    int height() const override { return picture_->height(); }
    const std::uint8_t* row(int y) override { return picture_->row(y); }
    const Bitmap* whole() const override { return picture_; }

  private:
    const Bitmap* picture_;
};

}  // namespace gr
