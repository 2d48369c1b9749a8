#pragma once
// A photo's EXIF data carried over to its drawing: when and with what it was taken, who took it and
// who owns it stay with the picture; what no longer fits the drawing does not.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gr {

// The EXIF block of a JPEG file's bytes (the payload of the first APP1 segment that starts with the
// "Exif" identifier, identifier included), found by walking the segments up to the picture data; empty
// when the file has none or is no JPEG.
std::span<const unsigned char> jpegExifBlock(std::span<const unsigned char> bytes);

// The EXIF block of the photo file at path, read from its first segments only; empty when there is
// none or the file cannot be read (the picture reader says why, not this).
std::vector<std::uint8_t> readPhotoExif(const std::string& path);

// The block made fit for a drawing of the photo: orientation upright (the drawing is turned already),
// no thumbnail (it shows the photo, not the drawing), no pixel sizes (the drawing's differ), no maker
// note (its offsets break when moved), and no GPS position unless keepGps. Date, camera, author,
// copyright and the rest stay. Empty when the block cannot be read, or is too large for a JPEG segment.
std::vector<std::uint8_t> exifForDrawing(std::span<const std::uint8_t> exifBlock, bool keepGps);

}  // namespace gr
