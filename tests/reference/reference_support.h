#pragma once
// What every plain transcription is written with: a pixel's channel by coordinates, the clamp to a
// byte, and the paper-texture strength for a strength index. Kept naive on purpose: a transcription
// reads as its algorithm, one pixel at a time.

#include <cstdint>

#include "engine/core/bitmap.h"

namespace gr::reference {

inline std::uint8_t& at(Bitmap& picture, int x, int y, int channel) {
    return picture.row(y)[3 * x + channel];
}
inline int at(const Bitmap& picture, int x, int y, int channel) {
    return picture.row(y)[3 * x + channel];
}

inline std::uint8_t clamp255(long long v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Light, normal, strong: 64, 128, 256; any other index is strong.
inline int textureStrength(int index) {
    if (index == 0) return 64;
    if (index == 1) return 128;
    return 256;
}

}  // namespace gr::reference
