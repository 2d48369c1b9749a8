#pragma once
// Small helpers the picture codecs share: error messages that name the file, and allocation of the
// decoded picture that turns "too large" into a message instead of an abort.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"

namespace gr::codec {

// The failure as data: its kind and the values its text names, about the file name.
[[noreturn]] inline void fail(const std::string& name, FailureKind kind,
                              std::vector<std::string> values = {}) {
    throw PictureFileError(Failure{kind, name, std::move(values)});
}

template <typename Number>
std::string number(Number value) {
    return std::to_string(value);
}

// Rejects sizes the pixel limit or the formats rule out before anything is allocated for them. Only
// the pixel limit is the user's to raise (PictureTooLargeError); no setting opens a side beyond
// kMaxPictureSide, nor a picture of no pixels.
inline void checkPictureSize(std::int64_t width, std::int64_t height, const std::string& name,
                             std::int64_t maxPixels) {
    std::optional<Failure> failure = pictureSizeFailure(width, height, maxPixels);
    if (!failure) return;
    failure->subject = name;
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        throw PictureFileError(std::move(*failure));
    throw PictureTooLargeError(std::move(*failure));
}

// The decoded picture, its memory untouched: every decoder writes every pixel or fails.
inline Bitmap allocatePicture(int width, int height, const std::string& name) {
    try {
        return Bitmap(width, height, Bitmap::FilledFromTheTop{});
    } catch (const std::bad_alloc&) {
        fail(name, FailureKind::NoMemoryForPicture, {number(width), number(height)});
    } catch (const std::length_error&) {
        fail(name, FailureKind::NoMemoryForPicture, {number(width), number(height)});
    }
}

// Straight (not premultiplied) red-green-blue-alpha bytes laid on white paper, rounded: what a
// transparent photo looks like where the program draws, on white.
inline void rgbaRowOnWhite(const std::uint8_t* rgba, std::uint8_t* bgr, int width) {
    for (int x = 0; x < width; ++x, rgba += 4, bgr += 3) {
        const int a = rgba[3];
        const int paper = 255 * (255 - a);
        bgr[0] = static_cast<std::uint8_t>((rgba[2] * a + paper + 127) / 255);
        bgr[1] = static_cast<std::uint8_t>((rgba[1] * a + paper + 127) / 255);
        bgr[2] = static_cast<std::uint8_t>((rgba[0] * a + paper + 127) / 255);
    }
}

// The same for premultiplied colour: white shows through by what the alpha leaves uncovered. A damaged
// file may hold colour above its alpha; it saturates.
inline void premultipliedRgbaRowOnWhite(const std::uint8_t* rgba, std::uint8_t* bgr, int width) {
    for (int x = 0; x < width; ++x, rgba += 4, bgr += 3) {
        const int uncovered = 255 - rgba[3];
        bgr[0] = static_cast<std::uint8_t>(std::min(255, rgba[2] + uncovered));
        bgr[1] = static_cast<std::uint8_t>(std::min(255, rgba[1] + uncovered));
        bgr[2] = static_cast<std::uint8_t>(std::min(255, rgba[0] + uncovered));
    }
}

// The picture turned upright by an EXIF orientation (1..8; other values leave it as it is), the
// memory for the turned copy refused with a message.
inline Bitmap upright(Bitmap picture, int orientation, const std::string& name) {
    if (orientation < 2 || orientation > 8) return picture;
    try {
        return applyExifOrientation(picture, orientation);
    } catch (const std::bad_alloc&) {
        fail(name, FailureKind::NoMemoryToTurnUpright);
    }
}

}  // namespace gr::codec
