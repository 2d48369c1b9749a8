#pragma once
// Reading and writing picture files. JPEG through libjpeg-turbo, PNG, TIFF and WebP through their
// libraries, BMP of every common depth, HEIC and AVIF through libheif, JPEG XL through libjxl; which
// formats there are, and which of them can be written, is the table in picture_formats.h. A file is
// read by what its first bytes say it is, so a PNG named ".jpg" still opens. Every picture comes out
// upright (by its EXIF orientation, TIFF's Orientation tag, or the container's own turn), and one with
// a colour profile comes out converted to sRGB (colour_profile.h). Failures throw
// PictureFileError with a message that names the file and what is wrong; a failed read never hands back a
// half-made picture, and a write goes to a temporary file renamed into place, so an existing file is never
// left half-written.

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codecs/picture_formats.h"
#include "engine/codecs/picture_limits.h"
#include "engine/core/arriving_picture.h"
#include "engine/core/bitmap.h"
#include "engine/core/failure.h"
#include "engine/core/picture_rows.h"

namespace gr {

// A file that cannot be read or written: a failure as data (engine/core/failure.h), naming the file.
class PictureFileError : public FailureError {
  public:
    using FailureError::FailureError;
    // A message that is not phrased as data.
    explicit PictureFileError(const std::string& message)
        : FailureError(FailureKind::Unknown, {}, {message}) {}
};

// A picture (or file) over the pixel limit in force: the user may raise the limit and try again.
class PictureTooLargeError : public PictureFileError {
  public:
    using PictureFileError::PictureFileError;
};

// A write that found its target taken (WhenFileExists::Refuse): the file there is someone else's,
// written meanwhile, and was left as it was.
class FileExistsError : public PictureFileError {
  public:
    using PictureFileError::PictureFileError;
};

// What a write does where its target exists: replaces it, or leaves it and fails with FileExistsError.
// Refusing is decided where the file is given its name, in one step with naming it, so two writers of
// one name at once never both succeed.
enum class WhenFileExists { Replace, Refuse };

// By the file's first bytes (its signature); Unknown when they match none of the formats of the table
// (picture_formats.h).
PictureFormat pictureFormatFromContent(std::span<const unsigned char> bytes);

// The name a drawing of a photo is saved or converted under: "Graphitorium - " followed by the
// photo's file name, its folder left out and its extension kept: "/photos/cat.jpg" gives
// "Graphitorium - cat.jpg". Where the drawing goes and what extension it then needs is the caller's.
std::string drawingFileName(const std::string& photoPath);

// The same rule as a pattern, which a user may replace: tokens {name} (the photo's file name, as
// above), {stem} (that name without its extension), {ext} (its extension, without the dot; empty when
// it has none) and {style} (the style's name, as the caller gives it).
inline constexpr char kDrawingNamePattern[] = "Graphitorium - {name}";
// What is wrong with a pattern, "" when nothing: an unknown token, a brace without its partner, or
// a path separator, which would put a drawing outside its folder.
std::string drawingNamePatternProblem(const std::string& pattern);
// The name the pattern gives for a photo. Throws std::invalid_argument naming the problem for a wrong
// pattern (drawingNamePatternProblem) and for a name that is no file name of the folder it is meant
// for: empty, ".", ".." or holding a "/".
std::string drawingFileName(const std::string& photoPath, const std::string& pattern,
                            const std::string& styleName = {});

// What a file held beside the picture that was read, for the reader to tell the user.
struct PictureFileNotes {
    int pages = 1;   // a multi-page TIFF's pages: the first is read
    int images = 1;  // a HEIF or AVIF collection's images: the primary one is read
    // "" when there is nothing to tell, else what the command line says: "it has 3 pages; the first
    // is read".
    std::string text() const;
};

// A camera's RAW file is refused (FailureKind::CameraRaw), whatever it is named: the drawing would
// otherwise be made from the small preview picture such files carry.
// Whether the bytes start as one of the cameras' own RAW formats do (those that are not TIFF inside:
// Canon CR3 and CRW, Fujifilm RAF, Olympus ORF, Panasonic RW2, Minolta MRW, Sigma X3F), or as a
// Canon CR2, which is. The other TIFF-based RAW files (NEF, DNG, ARW, PEF ...) are found by their
// directories when decodeTiff reads them.
bool hasCameraRawSignature(std::span<const unsigned char> bytes);

// Full size, greyscale and CMYK included, already turned upright by the file's EXIF orientation.
// Truncated or damaged picture data is an error, not a picture with grey rows.
// maxPixels: the pixel limit (picture_limits.h); the pictures the program carries pass
// kLargestMaxPicturePixels, being no outside input.
Bitmap decodeJpeg(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                  std::int64_t maxPixels = maxPicturePixels());
// The same picture, its rows handed on as they are decoded on a thread of its own, for a drawing that
// starts on the first rows: only where the decoded rows are the final ones (no colour profile, no EXIF
// turn, no CMYK, more than one engine thread); any other photo comes whole, decoded first. owner keeps
// bytes alive until the decoding ends. Header faults throw here; faults in the data reach whoever
// awaits the rows, with decodeJpeg's messages.
ArrivingPicture decodeJpegArriving(std::span<const unsigned char> bytes, std::shared_ptr<const void> owner,
                                   const std::string& nameForErrors,
                                   std::int64_t maxPixels = maxPicturePixels());
// The JPEG quality scale, and the quality drawings are written at unless asked otherwise.
inline constexpr int kJpegQualityMinimum = 1;
inline constexpr int kJpegQualityMaximum = 100;
inline constexpr int kDefaultJpegQuality = 90;

// Baseline, 24-bit colour, the library's default settings otherwise. Quality is clamped to
// kJpegQualityMinimum..kJpegQualityMaximum. A non-empty exif block (photo_metadata.h) is written as the
// file's APP1 segment, in place of JFIF's.
std::vector<unsigned char> encodeJpeg(const Bitmap& picture, int quality = kDefaultJpegQuality,
                                      std::span<const std::uint8_t> exif = {});
// The same for rows handed over one at a time: the picture need never be whole in memory.
std::vector<unsigned char> encodeJpeg(PictureRows& rows, int quality = kDefaultJpegQuality,
                                      std::span<const std::uint8_t> exif = {});
// Encoded bytes in memory no one cleared first, for a writer that only passes them on.
struct EncodedBytes {
    PixelMemory memory;
    std::size_t size = 0;
    std::span<const unsigned char> bytes() const { return {memory.data(), size}; }
};
EncodedBytes encodeJpegBytes(PictureRows& rows, int quality = kDefaultJpegQuality,
                             std::span<const std::uint8_t> exif = {});
// 1, 4 and 8-bit palettes (also run-length coded), 16, 24 and 32 bits, bottom-up or top-down, and
// the old 12-byte header. Palette indices the file's palette does not cover read as black.
Bitmap decodeBmp(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                 std::int64_t maxPixels = maxPicturePixels());
// 24-bit, bottom-up, rows padded to 4 bytes.
std::vector<unsigned char> encodeBmp(const Bitmap& picture);
// Every colour type and depth: 16-bit channels rounded to 8 bits, grey and palettes expanded,
// transparency laid on white. Interlaced pictures too.
Bitmap decodePng(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                 std::int64_t maxPixels = maxPicturePixels());
// 8-bit RGB, not interlaced, the library's default compression.
std::vector<unsigned char> encodePng(const Bitmap& picture);
// The first page of the file; grey, palette, RGB, YCbCr and CMYK of 1 to 16 bits a channel, tiled or
// in strips, rounded to 8 bits, transparency laid on white, turned upright by the Orientation tag.
// CMYK with an embedded profile is converted through it. A camera's RAW file that is TIFF inside is
// refused (FailureKind::CameraRaw); notes, when given, receive the number of pages.
Bitmap decodeTiff(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                  std::int64_t maxPixels = maxPicturePixels(), PictureFileNotes* notes = nullptr);
// 24-bit RGB, LZW with horizontal prediction.
std::vector<unsigned char> encodeTiff(const Bitmap& picture);
// Still pictures, lossy or lossless, transparency laid on white; animations are refused.
Bitmap decodeWebp(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                  std::int64_t maxPixels = maxPicturePixels());
// Lossless, so a drawing saved as WebP keeps every pixel. At most 16383 pixels a side.
std::vector<unsigned char> encodeWebp(const Bitmap& picture);
// HEIC (HEVC) and AVIF (AV1) files: the primary image (notes receive how many there are), upright by
// the container's own turn and mirror, 10 and 12 bits reduced to 8, alpha laid on white.
Bitmap decodeHeif(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                  std::int64_t maxPixels = maxPicturePixels(), PictureFileNotes* notes = nullptr);
// JPEG XL files, lossy or lossless, upright by the orientation they carry, more than 8 bits reduced
// to 8, alpha laid on white; animations are refused.
Bitmap decodeJxl(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                 std::int64_t maxPixels = maxPicturePixels());

// Decodes by content; bytes no reader recognises are tried by nameForErrors' extension, so that a
// damaged file gets that reader's message. Every reader checks the size its header claims against
// maxPixels (picture_limits.h) before it allocates anything. A camera's RAW file is refused.
Bitmap decodePicture(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                     std::int64_t maxPixels = maxPicturePixels(), PictureFileNotes* notes = nullptr);

// The EXIF orientation (1..8) of a JPEG file's bytes, 1 when absent or unreadable. Stored as a
// SHORT, as the standard has it, or as a LONG, as some writers do.
int jpegExifOrientation(std::span<const unsigned char> bytes);
// The same of an EXIF block ("Exif\0\0" and the TIFF header, photo_metadata.h).
int exifOrientation(std::span<const unsigned char> exifBlock);
// Turns a picture upright according to an EXIF orientation value 1..8.
Bitmap applyExifOrientation(const Bitmap& picture, int orientation);

// Reads a picture file of any of the formats above, chosen by content (see decodePicture). A file
// whose first bytes are no picture's is refused before the rest is read, and one larger than a
// picture within the pixel limit can be (maxPictureFileBytes) is refused without reading it all.
Bitmap readPictureFile(const std::string& path, PictureFileNotes* notes = nullptr);
// The same, a JPEG photo's rows arriving as they are decoded (decodeJpegArriving); other files come
// whole.
ArrivingPicture readPictureFileArriving(const std::string& path, PictureFileNotes* notes = nullptr);
// Writes by extension: JPEG (baseline, at jpegQuality, with the exif block when one is given), PNG,
// TIFF, lossless WebP or 24-bit BMP; other extensions are an error, and so is a size the format cannot
// hold (writableSizeProblem), before anything is encoded.
void writePictureFile(const Bitmap& picture, const std::string& path, int jpegQuality = kDefaultJpegQuality,
                      std::span<const std::uint8_t> exif = {},
                      WhenFileExists existing = WhenFileExists::Replace);
// A JPEG file whatever the extension (the batch window keeps a photo's own name), written as
// writePictureFile writes one.
void writeJpegFile(PictureRows& rows, const std::string& path, int quality = kDefaultJpegQuality,
                   std::span<const std::uint8_t> exif = {},
                   WhenFileExists existing = WhenFileExists::Replace);
// The same for rows handed over one at a time. JPEG takes them as they come; the other formats'
// writers take the picture whole, which is gathered first when rows.whole() gives none.
void writePictureFile(PictureRows& rows, const std::string& path, int jpegQuality = kDefaultJpegQuality,
                      std::span<const std::uint8_t> exif = {},
                      WhenFileExists existing = WhenFileExists::Replace);
// The bytes writePictureFile writes, for a writer of its own (standard output). The exif block goes
// into JPEG only.
std::vector<unsigned char> encodePicture(PictureRows& rows, PictureFormat format,
                                         int jpegQuality = kDefaultJpegQuality,
                                         std::span<const std::uint8_t> exif = {});

// The whole file, refused (with a message naming the file and maxBytes) when it holds more than
// maxBytes: a device or a growing file is read only that far.
std::vector<unsigned char> readWholeFile(const std::string& path,
                                         std::uint64_t maxBytes = std::uint64_t{1} << 62);
// Writes the bytes to a file of no name in path's folder and gives it path's name only when it is
// complete and on disk, so that an interrupted write leaves the old file as it was and nothing beside
// it. Where the file system cannot make unnamed files, a hidden temporary file is used instead,
// removed on failure and on the signals that end a process (atomic_write.h). SIGKILL, which nothing
// sees, can leave that hidden file (complete or not) beside the target; and replacing a file by an
// unnamed one still names it for a moment before the rename, which SIGKILL can catch too.
void writeFileAtomically(const std::string& path, std::span<const unsigned char> bytes,
                         WhenFileExists existing = WhenFileExists::Replace);

}  // namespace gr
