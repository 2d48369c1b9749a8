#pragma once
// Reading and writing picture files. JPEG through libjpeg-turbo (turned upright by its EXIF
// orientation), PNG, TIFF and WebP through their libraries, BMP of every common depth. A file is read
// by what its first bytes say it is, so a PNG named ".jpg" still opens. Failures throw PictureFileError with
// a message that names the file and what is wrong; a failed read never hands back a half-made picture, and a
// write goes to a temporary file renamed into place, so an existing file is never left half-written.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/bitmap.h"

namespace gr {

class PictureFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class PictureFormat { Jpeg, Bmp, Png, Tiff, Webp, Unknown };

// By the path's extension, lower-cased, from the last dot: ".jpg"/".jpeg" Jpeg, ".bmp" Bmp, ".png"
// Png, ".tif"/".tiff" Tiff, ".webp" Webp.
PictureFormat pictureFormatFromExtension(const std::string& path);
// By the file's first bytes (its signature); Unknown when they match none of the formats above.
PictureFormat pictureFormatFromContent(std::span<const unsigned char> bytes);
// The extensions writePictureFile accepts, for messages: ".jpg, .jpeg, .png, .tif, .tiff, .webp or .bmp".
std::string writableExtensionsText();
// The extension from the last dot (dot included), lower-cased; empty when there is none.
std::string lowerCaseExtension(const std::string& path);

// The name a drawing of a photo is saved or converted under: "Graphitorium - " followed by the
// photo's file name, its folder left out and its extension kept: "/photos/cat.jpg" gives
// "Graphitorium - cat.jpg". Where the drawing goes and what extension it then needs is the caller's.
std::string drawingFileName(const std::string& photoPath);

// Largest width or height accepted from a file, and largest pixel count: beyond these a header is
// taken to lie rather than risk an allocation the machine cannot hold.
inline constexpr int kMaxPictureSide = 65535;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 30;

// Full size, greyscale and CMYK included, already turned upright by the file's EXIF orientation.
// Truncated or damaged picture data is an error, not a picture with grey rows.
Bitmap decodeJpeg(std::span<const unsigned char> bytes, const std::string& nameForErrors);
// Baseline, 24-bit colour, the library's default settings otherwise. Quality is clamped to 1..100.
std::vector<unsigned char> encodeJpeg(const Bitmap& picture, int quality = 90);
// 1, 4 and 8-bit palettes (also run-length coded), 16, 24 and 32 bits, bottom-up or top-down, and
// the old 12-byte header. Palette indices the file's palette does not cover read as black.
Bitmap decodeBmp(std::span<const unsigned char> bytes, const std::string& nameForErrors);
// 24-bit, bottom-up, rows padded to 4 bytes.
std::vector<unsigned char> encodeBmp(const Bitmap& picture);
// Every colour type and depth: 16-bit channels rounded to 8 bits, grey and palettes expanded,
// transparency laid on white. Interlaced pictures too.
Bitmap decodePng(std::span<const unsigned char> bytes, const std::string& nameForErrors);
// 8-bit RGB, not interlaced, the library's default compression.
std::vector<unsigned char> encodePng(const Bitmap& picture);
// The first page of the file; grey, palette, RGB, YCbCr and CMYK of 1 to 16 bits a channel, tiled or
// in strips, rounded to 8 bits, transparency laid on white.
Bitmap decodeTiff(std::span<const unsigned char> bytes, const std::string& nameForErrors);
// 24-bit RGB, LZW with horizontal prediction.
std::vector<unsigned char> encodeTiff(const Bitmap& picture);
// Still pictures, lossy or lossless, transparency laid on white; animations are refused.
Bitmap decodeWebp(std::span<const unsigned char> bytes, const std::string& nameForErrors);
// Lossless, so a drawing saved as WebP keeps every pixel. At most 16383 pixels a side.
std::vector<unsigned char> encodeWebp(const Bitmap& picture);

// Decodes by content; bytes no reader recognises are tried by nameForErrors' extension, so that a
// damaged file gets that reader's message.
Bitmap decodePicture(std::span<const unsigned char> bytes, const std::string& nameForErrors);

// The EXIF orientation (1..8) of a JPEG file's bytes, 1 when absent or unreadable.
int jpegExifOrientation(std::span<const unsigned char> bytes);
// Turns a picture upright according to an EXIF orientation value 1..8.
Bitmap applyExifOrientation(const Bitmap& picture, int orientation);

inline constexpr int kDefaultJpegQuality = 90;

// Reads a picture file of any of the formats above, chosen by content (see decodePicture).
Bitmap readPictureFile(const std::string& path);
// Writes by extension: JPEG (baseline, at jpegQuality), PNG, TIFF, lossless WebP or 24-bit BMP;
// other extensions are an error.
void writePictureFile(const Bitmap& picture, const std::string& path, int jpegQuality = kDefaultJpegQuality);

std::vector<unsigned char> readWholeFile(const std::string& path);
// Writes to a temporary file in the same folder, then renames it over path.
void writeFileAtomically(const std::string& path, std::span<const unsigned char> bytes);

}  // namespace gr
