#pragma once
// The one picture type of the engine: 24-bit, rows of blue-green-red bytes, row 0 at the top.
//
// Rows are packed (stride == width * 3) so a whole picture is one contiguous buffer; filters walk it
// row by row through row(y) and never pay a per-pixel call. New area is white, as the drawing code
// expects when it sizes a work picture and draws only part of it.

#include <cstddef>
#include <cstdint>

namespace gr {

// The bytes of one picture. Large pictures take memory straight from the system, aligned to 2 MB and
// marked for the system's large pages: on 4 KB pages a fresh 12-megapixel picture costs some nine
// thousand page faults the first time it is written, which on a virtual machine takes longer than most
// filters take to run over it. Small pictures come from the ordinary heap.
class PixelMemory {
  public:
    PixelMemory() = default;
    // size bytes, not initialised. Throws std::bad_alloc. Fresh memory from the system is brought in
    // before it is handed out, spread over the engine's threads, unless populate is false (for a
    // writer that brings it in its own way: FirstTouchFromTheEnd).
    explicit PixelMemory(std::size_t size, bool populate = true);
    PixelMemory(const PixelMemory& other);
    // Reuses this memory when the sizes match: no allocation, no page faults.
    PixelMemory& operator=(const PixelMemory& other);
    PixelMemory(PixelMemory&& other) noexcept;
    PixelMemory& operator=(PixelMemory&& other) noexcept;
    ~PixelMemory();

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    void swap(PixelMemory& other) noexcept;

  private:
    void release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // bytes mapped from the system; 0 for heap memory
};

// Large pictures give their memory back to a small cache of the process, so that the next picture
// of the same size finds its pages already there. A program that goes idle after a drawing calls
// this to hand that memory back to the system.
void releaseKeptPixelMemory();

class Bitmap {
  public:
    static constexpr int kChannels = 3;  // blue, green, red

    Bitmap() = default;
    // Throws std::bad_alloc (or std::length_error for sizes that overflow) when the picture cannot be
    // held; callers at the program's edges turn that into a message.
    Bitmap(int width, int height);
    // A picture whose pixels the caller is about to write in full (a decoder): its memory is not
    // touched here, so a picture that fails half way has cost no more than the rows it got.
    struct Uninitialized {};
    Bitmap(int width, int height, Uninitialized);
    // The same for a decoder that fills the rows from the top as it goes: fresh memory is not brought
    // in up front, which would keep the decoder waiting (FirstTouchFromTheEnd brings it in beside it).
    struct FilledFromTheTop {};
    Bitmap(int width, int height, FilledFromTheTop);
    Bitmap(const Bitmap&) = default;
    Bitmap& operator=(const Bitmap&) = default;
    // A moved-from picture is empty.
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * kChannels; }
    std::size_t byteSize() const { return pixels_.size(); }

    std::uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride(); }
    const std::uint8_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * stride(); }
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }

    // Gives the picture a new size. Pixels that stay inside both sizes keep their values (the rows are
    // re-laid for the new width); new area is white.
    void resize(int width, int height);
    // Gives the picture a new size and makes every pixel white.
    void reset(int width, int height);
    void fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red);
    void fillWhite();

    // Copies the rectangle (sx, sy, w, h) of src to (dx, dy) of this picture, clipped to both.
    void drawFrom(const Bitmap& src, int dx, int dy, int sx, int sy, int w, int h);
    // Draws all of src with its top-left corner at (dx, dy), clipped to this picture.
    void drawFrom(const Bitmap& src, int dx, int dy) { drawFrom(src, dx, dy, 0, 0, src.width_, src.height_); }

    // Gives the memory of rows [0, end) back to the system as far as whole large pages go, for a
    // picture read from the top once (a photo drawn as it arrives): what those rows hold is lost. The
    // picture keeps its size, and the pages come back, cleared, where it is written again.
    void releaseRowsAbove(int end);

    bool operator==(const Bitmap& other) const;
    bool operator!=(const Bitmap& other) const { return !(*this == other); }

  private:
    int width_ = 0;
    int height_ = 0;
    PixelMemory pixels_;
};

// Clamps an intermediate channel value to a byte.
inline std::uint8_t clampByte(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace gr
