/*
 * Expands one macro table into an enum of failure kinds, and pairs a kind with a plain record and
 * an exception that carries the record. Code that meets a failure picks a kind, adds a subject and
 * values, and can throw them as a FailureError; a front end then prints the English sentence or
 * fills in its own from the kind and the values. Text and values are linked by position alone: the
 * first value is %1, the second %2. The compiler checks neither their number nor their order, so
 * changing a row's placeholders means changing the places that make that kind.
 */
#pragma once
// Failures as data. A failure at the edges of the engine (a file that cannot be read or written, a
// damaged picture, a frame picture without an opening, a parameter file that stops early) is a kind
// and the values its message names, not a finished sentence: each front end says it in its own words
// and languages. The command line says it in the English below (describe, and what()); the windows
// from their language tables, one row per kind, keyed "Failure.<name>", in English and in French.
//
// A new kind goes into GR_FAILURE_KINDS and into both languages' tables; a test checks that every kind
// has its rows, with the same values.

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace gr {

// X(name, text): %1, %2 ... stand for the failure's values, in order.
// clang-format off
#define GR_FAILURE_KINDS(X)                                                                                \
    /* Anything not phrased as data yet: the text is the only value. */                                   \
    X(Unknown, "%1")                                                                                      \
    X(NoMemory, "not enough memory")                                                                      \
    /* Files: opening, reading and writing them. */                                                       \
    X(CannotOpen, "cannot open the file (%1)")                                                            \
    X(CannotRead, "cannot read the file (%1)")                                                            \
    X(IsFolder, "is a folder, not a file")                                                                \
    X(NoMemoryToRead, "not enough memory to read the file")                                               \
    X(LargerThanItsKind, "the file is larger than %1, more than this kind of file ever holds")            \
    X(LargerThanAPicture, "the file is larger than %1, more than a picture of at most %2 pixels takes")   \
    X(NotAPicture, "not a %1 picture")                                                                    \
    X(CameraRaw, "camera RAW photo: export it as JPEG or TIFF first")                                     \
    X(CannotWrite, "cannot write the file (%1)")                                                          \
    X(WriteIntoFolder, "cannot write the file: it is a folder")                                           \
    X(FileExists, "exists; it was not replaced")                                                          \
    X(NoPixelsToWrite, "there is no picture to write (it has no pixels)")                                 \
    X(FormatNotSaved, "drawings cannot be saved in this format")                                          \
    /* Reading and writing pictures, any format (%1 the format's name). */                                \
    X(FileEmpty, "the file is empty")                                                                     \
    X(Truncated, "the %1 file is truncated")                                                              \
    X(NoMemoryToDecode, "not enough memory to decode the %1 picture")                                     \
    X(NoMemoryToEncode, "not enough memory to encode the %1 picture")                                     \
    X(CannotDecode, "the %1 picture cannot be decoded: %2")                                               \
    X(CannotEncode, "the %1 picture cannot be encoded: %2")                                               \
    X(DamagedData, "the %1 picture cannot be decoded: damaged data")                                      \
    X(EncoderFailed, "the %1 picture cannot be encoded")                                                  \
    X(EmptyPictureNotSaved, "an empty picture cannot be saved as %1")                                     \
    X(AnimationNotOpened, "animated %1 pictures cannot be opened")                                        \
    X(PixelLayoutUnreadable, "the %1 picture has a pixel layout that cannot be read")                     \
    X(NoMemoryToTurnUpright, "not enough memory to turn the picture upright")                             \
    X(NoMemoryForPicture, "not enough memory for a picture of %1 x %2 pixels")                            \
    X(NoMemoryToWriteDrawing, "not enough memory to write this drawing")                                  \
    /* Picture sizes. */                                                                                  \
    X(NoPixels, "the picture has no pixels (%1 x %2)")                                                    \
    X(SideTooLarge, "the picture size %1 x %2 is larger than the %3 pixels a side that can be opened")    \
    X(OverPixelLimit, "the picture size %1 x %2 (%3 pixels) is larger than the limit of %4 pixels")       \
    X(TooLargeForFormat, "a picture of %1 x %2 pixels cannot be saved as %3, which holds at most %4 pixels a side (save it as .png)") \
    X(TooLargeForBmpFile, "a picture of %1 x %2 pixels is too large for a BMP file")                      \
    X(NoWriterForExtension, "cannot tell the picture type from the extension \"%1\" (use %2)")            \
    X(FormatReadOnly, "%1 pictures are read but not written (use %2)")                                    \
    /* JPEG. */                                                                                           \
    X(JpegFarTooSmall, "the JPEG file of %1 bytes is far too small for a picture of %2 x %3 pixels (it is truncated or its header is wrong)") \
    X(JpegColourLayout, "the JPEG picture has an unsupported colour layout (%1 components)")              \
    X(JpegArithmeticDataEnd, "the arithmetic-coded JPEG data end early: the file is truncated or damaged") \
    X(JpegTooManyScans, "the progressive JPEG file has more than %1 scans (damaged or made to stall)")    \
    X(JpegMissingFirstScan, "the progressive JPEG file lacks the first scan of a colour component (it is damaged)") \
    X(JpegNotJpeg, "the JPEG picture cannot be decoded: Not a JPEG file: starts with 0x%1 0x%2")          \
    /* PNG. */                                                                                            \
    X(PngNotPng, "not a PNG picture")                                                                     \
    X(PngPaletteIndex, "the PNG picture is damaged: it uses colour %1 of a palette of %2 colours")        \
    X(PngFarTooFew, "the PNG data of %1 bytes are far too few for a picture of %2 x %3 pixels (it is truncated or its header is wrong)") \
    X(PngPixelLayout, "the PNG picture has an unsupported pixel layout")                                  \
    /* TIFF. */                                                                                           \
    X(TiffHeaderDamaged, "the TIFF picture cannot be read: its header or its first directory is damaged") \
    X(TiffPaletteWithoutColours, "the TIFF picture is damaged: it is a palette picture whose colour map is missing or cut short") \
    X(TiffCompression, "the TIFF picture cannot be read: its compression (number %1) is not supported")   \
    X(TiffFloatSamples, "the TIFF picture cannot be read: its samples are floating-point numbers")        \
    X(TiffSampleBits, "the TIFF picture cannot be read: its samples of %1 bits cannot be read")           \
    X(TiffColourModel, "the TIFF picture cannot be read: its colour model %1 with %2 samples a pixel of %3 bits cannot be read") \
    X(TiffNoColourModel, "the TIFF picture cannot be read: its no colour model with %1 samples a pixel of %2 bits cannot be read") \
    X(TiffRowsNoSize, "the TIFF picture is damaged: its rows have no size")                               \
    X(TiffTilesNoSize, "the TIFF picture is damaged: its tiles have no size")                             \
    X(TiffTilesTooLarge, "the TIFF picture is damaged: its tiles of %1 x %2 pixels are far larger than the picture") \
    X(TiffRowDamaged, "the TIFF picture data is damaged or truncated (row %1 of %2 cannot be decoded)")   \
    X(TiffStripDamaged, "the TIFF picture data is damaged or truncated (strip %1 of %2 cannot be decoded)") \
    X(TiffTileDamaged, "the TIFF picture data is damaged or truncated (tile %1 of %2 cannot be decoded)") \
    /* WebP. */                                                                                           \
    X(WebpNoHeader, "not a WebP picture (no RIFF WEBP header)")                                           \
    X(WebpInvalidParameter, "the WebP picture cannot be decoded: invalid parameter")                      \
    X(WebpDamaged, "the WebP picture cannot be decoded: damaged picture data")                            \
    X(WebpUnsupportedFeature, "the WebP picture cannot be decoded: a feature this reader does not support") \
    X(WebpUnknownError, "the WebP picture cannot be decoded: unknown error")                              \
    /* JPEG XL. */                                                                                        \
    X(JxlDamaged, "the JPEG XL picture cannot be decoded (its data are damaged)")                         \
    X(JxlDecoderNotStarted, "the JPEG XL decoder cannot be started")                                      \
    /* BMP. */                                                                                            \
    X(BmpNoSignature, "not a BMP file (no \"BM\" at its start)")                                          \
    X(BmpTruncatedHeader, "the BMP file is truncated inside its header")                                  \
    X(BmpTruncatedMasks, "the BMP file is truncated inside its colour masks")                             \
    X(BmpTruncatedPalette, "the BMP file is truncated inside its palette")                                \
    X(BmpHeaderSize, "unsupported BMP header size %1")                                                    \
    X(BmpBitCount, "unsupported BMP bit count %1")                                                        \
    X(BmpCompressionBits, "the BMP header claims %1 data with %2 bits a pixel")                           \
    X(BmpOs2Compression, "unsupported OS/2 BMP compression %1")                                           \
    X(BmpEmbeddedPicture, "BMP files holding %1 data are not supported")                                  \
    X(BmpUnknownCompression, "unknown BMP compression %1")                                                \
    X(BmpMasksInvalid, "the BMP colour masks are invalid for %1 bits a pixel")                            \
    X(BmpPaletteCount, "the BMP header claims %1 palette colours for %2 bits a pixel")                    \
    X(BmpPaletteOverlaps, "the BMP palette of %1 colours overlaps the pixel data")                        \
    X(BmpDataInHeader, "the BMP pixel data offset %1 points into its header")                             \
    X(BmpDataPastEnd, "the BMP file is truncated: its pixel data would start at byte %1 of %2")           \
    X(BmpPixelsMissing, "the BMP file is truncated: its pixels need %1 bytes, %2 are there")              \
    X(BmpRunsTooFew, "the BMP %1 data of %2 bytes are far too few for a picture of %3 x %4 pixels")       \
    X(BmpRunsEndEarly, "the BMP %1 data ends before its end-of-picture mark")                             \
    X(BmpFileTooLarge, "the picture is too large for a BMP file (%1 x %2)")                               \
    /* Frame pictures (%1 the frame number). */                                                           \
    X(FrameNoBrightOpening, "frame picture %1 (%2 x %3) has no bright opening at a quarter and three quarters of its middle row and column") \
    X(FrameNoOpening, "frame picture %1 has no opening")                                                  \
    X(FrameTooSmall, "the picture (%1 x %2) is too small for frame picture %3")                           \
    X(FrameTooLarge, "frame picture %1 would make the framed picture too large")                          \
    X(FrameEmpty, "frame picture %1 is empty")                                                            \
    /* The pictures the program carries (a damaged installation). */                                      \
    X(BuiltinPictureMissing, "built-in picture \"%1\" is missing from this program")                      \
    X(BuiltinPictureEmpty, "built-in picture \"%1\" is empty")                                            \
    /* Parameter files (%2 the line, %3 the file). */                                                     \
    X(ParameterFileTooManyBlocks, "The parameter file holds more than %1 blocks; reading stopped at the seventh (line %2 of %3)") \
    X(ParameterFileEndsInBlock, "\"\" is not a valid integer value: the file ends inside the block of style %1 (line %2 of %3)") \
    X(ParameterFileNotInteger, "%1 is not a valid integer value (line %2 of %3)")                         \
    /* The photo commands. */                                                                             \
    X(ResizeTooSmall, "cannot resize the picture to %1 x %2 pixels: width and height must be at least 2 pixels") \
    X(ResizeTooLarge, "cannot resize the picture to %1 x %2 pixels: a picture may have at most %3 pixels a side and %4 pixels in all") \
    X(ResizeNoMemory, "not enough memory for a picture of %1 x %2 pixels; the picture was left as it was")
// clang-format on

enum class FailureKind {
// Keeps the name of a row and drops its text, leaving an enumerator and a comma. X(Unknown, "%1")
// becomes Unknown and X(NoMemory, ...) becomes NoMemory, so their values are 0 and 1, CannotOpen
// is 2 and CannotRead is 3. The comma after the last row is allowed in an enumerator list. The
// text parameter is needed although it goes unused here, because a row passes two arguments.
#define GR_FAILURE_ENUM(name, text) name,
    // The enumerators count up in table order, so a row put in the middle renumbers those after
    // it; outside the running program a kind is identified reliably by its name, not by its
    // number. The backslashes join the table into one logical line before comments are removed, so
    // a note between rows has to be a block comment: a // there would swallow the rows after it.
    // The table macro stays defined, unlike the helper, so a source file can expand it again with
    // a macro of its own.
    GR_FAILURE_KINDS(GR_FAILURE_ENUM)
#undef GR_FAILURE_ENUM
};

// The order of the values belongs to the row, not to a group of rows. FrameNoBrightOpening takes
// the frame number first and then width and height, while FrameTooSmall takes width, height and
// then the frame number. TiffColourModel takes model, samples and bits, but TiffNoColourModel
// starts at the samples. As an example, kind BmpBitCount with subject "a.bmp" and the single value
// "3" reads "a.bmp: unsupported BMP bit count 3". An empty values list is right only for a row
// without placeholders.
struct Failure {
    // Unknown is the first row and so has the value 0, which makes a default-made Failure and a
    // zeroed one agree on the kind. Its text is nothing but %1, so a failure of this kind says
    // something only when the whole message is put in values[0]; that suits a message from
    // elsewhere that has no row of its own.
    FailureKind kind = FailureKind::Unknown;
    // What it concerns, named first ("photo.jpg: ..."): usually a file; empty for none.
    std::string subject;
    // The values the kind's text names as %1, %2 ...: numbers as digits, names as they stand.
    std::vector<std::string> values;
};

// The kind's name (its language tables' key after "Failure.") and its English text.
const char* failureName(FailureKind kind);
// The text is a pattern with its placeholders still in it: for CannotOpen it is "cannot open the
// file (%1)", without subject or reason. To show a particular failure, use describe, which needs
// the whole Failure because the pattern alone does not know the values.
const char* failureText(FailureKind kind);
// Every kind, in the table's order.
std::span<const FailureKind> failureKinds();
// How many values the kind's text names (the highest %n).
int failureValueCount(FailureKind kind);
// "subject: text" with the values in place: the command line's words.
std::string describe(const Failure& failure);

// Being a std::runtime_error, it also reaches handlers that know nothing of failure kinds and
// print what(). A handler that wants the kind and values must stand before one for
// std::runtime_error or std::exception in the same try, since the first match wins. Catch it by
// reference: catching the base by value slices off the Failure. Unlike a plain runtime_error,
// copying one can allocate and throw, because it holds strings and a vector.
class FailureError : public std::runtime_error {
  public:
    // For a Failure that already exists, for example one handed back as data that now has to stop
    // the caller. It is explicit so that a Failure never turns into an exception by an unnoticed
    // conversion. The base class is built before failure_, so the text given to it has to come
    // from the parameter while that still holds its strings, not from the member and not after a
    // move.
    explicit FailureError(Failure failure);
    // Builds the record in place at a throw. The values may be left out for rows without
    // placeholders, such as IsFolder or FileEmpty; other rows need one value per placeholder, with
    // numbers turned into digits first. Punctuation belongs to the text: JpegNotJpeg already
    // writes "0x" before both of its values and BuiltinPictureMissing puts the quotes around the
    // name, so the values come without them. FailureError(FailureKind::CannotWrite, "out.png",
    // {"disk full"}) thus stands for "out.png: cannot write the file (disk full)".
    FailureError(FailureKind kind, std::string subject, std::vector<std::string> values = {});
    // The way for a front end to choose its own language: it reads the kind and the values here
    // instead of taking what() apart. The reference points into the exception, so it is good only
    // while that object lives. A window that shows the message after its catch block has ended
    // must copy the Failure first.
    const Failure& failure() const noexcept { return failure_; }

  private:
    // There is no setter and the accessor gives a const reference, so the record cannot drift from
    // the message fixed in the base class at construction. To add or change a subject on the way
    // up, copy the Failure, change the copy and throw a new FailureError from it.
    Failure failure_;
};

}  // namespace gr
