#pragma once
// How large a picture the program agrees to open, in one place for every reader. A header is a
// promise the file may not keep: a few hundred bytes can claim gigapixels, and the memory for them
// would be taken (and, by a careless decoder, touched) before the data are found wanting. So every
// reader checks the claimed size against these limits before it allocates anything.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/failure.h"

namespace gr {

// Largest width or height taken from a file: what the formats' 16-bit fields can say.
inline constexpr int kMaxPictureSide = 65535;
// JPEG files cannot say more than this a side (the format's own limit as libjpeg applies it).
inline constexpr int kMaxJpegSide = 65500;
// Nor can WebP files (14-bit size fields).
inline constexpr int kMaxWebpSide = 16383;
// Pixels a picture may have unless the user raises the limit: some forty times a 12-megapixel photo,
// 300 MB in memory.
inline constexpr std::int64_t kDefaultMaxPicturePixels = 100'000'000;
// The most the limit can be raised to: every picture a side of kMaxPictureSide allows.
inline constexpr std::int64_t kLargestMaxPicturePixels = std::int64_t{kMaxPictureSide} * kMaxPictureSide;

// The limit in force for the whole process (the command-line option or the GUI's setting sets it
// once at start-up). Setting clamps to 1..kLargestMaxPicturePixels.
std::int64_t maxPicturePixels();
void setMaxPicturePixels(std::int64_t pixels);

// None when a width x height picture may be opened; otherwise why not, naming the limit exceeded (a
// failure without a subject), and the same in the command line's words. The pictures the program
// carries are no outside input and are checked against the largest limit.
std::optional<Failure> pictureSizeFailure(std::int64_t width, std::int64_t height,
                                          std::int64_t limit = maxPicturePixels());
std::string pictureSizeProblem(std::int64_t width, std::int64_t height,
                               std::int64_t limit = maxPicturePixels());

// None (empty) when a width x height picture can be written in the format of the path's extension
// (.jpg/.jpeg, .png, .tif/.tiff, .webp, .bmp); otherwise why not. Checked before the work that makes the
// picture.
std::optional<Failure> writableSizeFailure(const std::string& path, std::int64_t width, std::int64_t height);
std::string writableSizeProblem(const std::string& path, std::int64_t width, std::int64_t height);

// The largest file a picture within the pixel limit plausibly takes: an uncompressed TIFF of 16-bit
// red, green, blue and alpha (8 bytes a pixel, more than the worst a JPEG encoder produces), plus room
// for metadata. Reading stops with an error beyond it.
std::uint64_t maxPictureFileBytes();

}  // namespace gr
