#include "engine/core/bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace gr {

namespace {

std::size_t checkedBytes(int width, int height) {
    if (width < 0 || height < 0) throw std::length_error("negative picture size");
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (w != 0 && h > std::numeric_limits<std::size_t>::max() / Bitmap::kChannels / w) {
        throw std::length_error("picture size overflows");
    }
    return w * h * Bitmap::kChannels;
}

}  // namespace

Bitmap::Bitmap(int width, int height)
    : width_(width), height_(height), pixels_(checkedBytes(width, height), 255) {}

void Bitmap::reset(int width, int height) {
    std::vector<std::uint8_t> fresh(checkedBytes(width, height), 255);
    pixels_.swap(fresh);
    width_ = width;
    height_ = height;
}

void Bitmap::resize(int width, int height) {
    if (width == width_ && height == height_) return;
    Bitmap fresh(width, height);
    fresh.drawFrom(*this, 0, 0);
    *this = std::move(fresh);
}

void Bitmap::fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    if (empty()) return;
    std::uint8_t* first = row(0);
    for (int x = 0; x < width_; ++x) {
        first[3 * x] = blue;
        first[3 * x + 1] = green;
        first[3 * x + 2] = red;
    }
    for (int y = 1; y < height_; ++y) std::memcpy(row(y), first, stride());
}

void Bitmap::fillWhite() { std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{255}); }

void Bitmap::drawFrom(const Bitmap& src, int dx, int dy, int sx, int sy, int w, int h) {
    // Clip the source rectangle to the source, then the destination rectangle to this picture.
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    w = std::min(w, src.width_ - sx);
    h = std::min(h, src.height_ - sy);
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    w = std::min(w, width_ - dx);
    h = std::min(h, height_ - dy);
    if (w <= 0 || h <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(w) * kChannels;
    for (int y = 0; y < h; ++y) {
        std::memmove(row(dy + y) + static_cast<std::size_t>(dx) * kChannels,
                     src.row(sy + y) + static_cast<std::size_t>(sx) * kChannels, bytes);
    }
}

}  // namespace gr
