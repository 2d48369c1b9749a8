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
