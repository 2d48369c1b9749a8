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

// The other formats keep the same data elsewhere, usually without the identifier: PNG in its eXIf
// chunk, WebP in its EXIF chunk, HEIF and AVIF in an "Exif" item, JPEG XL in an "Exif" box. Each of
// these gives the block in JPEG's form ("Exif\0\0" and the TIFF header), empty when there is none.
std::vector<std::uint8_t> pngExifBlock(std::span<const unsigned char> bytes);
std::vector<std::uint8_t> webpExifBlock(std::span<const unsigned char> bytes);
std::vector<std::uint8_t> heifExifBlock(std::span<const unsigned char> bytes);
std::vector<std::uint8_t> jxlExifBlock(std::span<const unsigned char> bytes);
// The block of a file of any of these formats, chosen by content; empty for the others (TIFF's tags
// are not carried) and for a file without one.
std::vector<std::uint8_t> photoExifBlock(std::span<const unsigned char> bytes);
// data starting with the TIFF header ("II*\0" or "MM\0*"), or already with the identifier, as a
// block in JPEG's form; empty when it is neither.
std::vector<std::uint8_t> exifBlockFromTiffHeader(std::span<const std::uint8_t> data);

// The EXIF block of the photo file at path (photoExifBlock), reading only its first segments where the
// format keeps the block there; empty when there is none or the file cannot be read (the picture
// reader says why, not this).
std::vector<std::uint8_t> readPhotoExif(const std::string& path);

// The block made fit for a drawing of the photo: orientation upright, a SHORT 1 whatever it was (the
// drawing is turned already),
// no thumbnail (it shows the photo, not the drawing), no pixel sizes (the drawing's differ), no maker
// note (its offsets break when moved), and no GPS position unless keepGps. Date, camera, author,
// copyright and the rest stay. Empty when the block cannot be read, or is too large for a JPEG segment.
std::vector<std::uint8_t> exifForDrawing(std::span<const std::uint8_t> exifBlock, bool keepGps);

}  // namespace gr
