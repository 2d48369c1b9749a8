#pragma once
// The picture formats the program knows, as one table: each format's name, the extensions its files
// carry, its MIME types, whether drawings can be written in it, and the caption key under which the
// windows' language tables keep the words of its file-dialog filter. Everything that lists formats
// reads it: the extension map, the writers' choice, the dialogs' filters, the drop and command-line
// checks, the command-line tool's help, and (checked by a test) the menu entry, the AppStream metadata
// and the manual page. A new format is a row here and a reader in codecs/ (ARCHITECTURE.md, "Adding a
// format").

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/failure.h"

namespace gr {

enum class PictureFormat { Jpeg, Bmp, Png, Tiff, Webp, Heif, Avif, JpegXl, Unknown };

struct PictureFormatInfo {
    PictureFormat format;
    std::string_view name;                         // as messages and help texts name it: "JPEG"
    std::span<const std::string_view> extensions;  // lower-case, dot included; the first is the usual one
    std::span<const std::string_view> mimeTypes;   // the first is the format's own
    bool writable;                                 // drawings can be saved in it
    const char* captionKey;                        // the words of its save-dialog filter
};

// Every format, in the order the dialogs and help texts list them: the writable ones first, in the
// save dialog's order (JPEG, the default, first), then those that are only read.
std::span<const PictureFormatInfo> pictureFormats();
// The row of a format; Unknown has none and gives nullptr.
const PictureFormatInfo* pictureFormatInfo(PictureFormat format);
std::vector<PictureFormat> readablePictureFormats();
std::vector<PictureFormat> writablePictureFormats();

// The extension from the last dot (dot included), lower-cased; empty when there is none.
std::string lowerCaseExtension(const std::string& path);
// By the path's extension, any case: ".jpg" and ".jpeg" Jpeg, ".heic" and ".heif" Heif, and so on
// through the table; Unknown for an extension no format carries.
PictureFormat pictureFormatFromExtension(const std::string& path);
// Whether a file of this name is taken for a picture where only names are seen before it is read
// (files dropped onto the window, the program's command-line argument): its extension is one of a
// format's. What the file holds then decides how it is read.
bool hasPictureExtension(const std::string& path);
// Whether writePictureFile writes this name: its extension is a writable format's.
bool hasWritableExtension(const std::string& path);

// The extensions readPictureFile knows a picture by (a folder's pictures are the files that have one),
// and those writePictureFile writes by, lower-cased with their dot; each format's usual one comes first
// among its own.
std::vector<std::string> readableExtensions();
std::vector<std::string> writableExtensions();

// None ("") when hasWritableExtension(path); otherwise why not, for messages: no format has its
// extension, or its format is only read. Both name the extensions that can be written.
std::optional<Failure> unwritableNameFailure(const std::string& path);
std::string unwritableNameProblem(const std::string& path);

// The extensions writePictureFile accepts, for messages: ".jpg, .jpeg, .png, .tif, .tiff, .webp or .bmp".
std::string writableExtensionsText();
// The readable formats' names for help texts: "JPEG, PNG, TIFF, WebP, BMP, HEIC, AVIF or JPEG XL".
std::string readableFormatNamesText();
// The writable formats with their extensions: "JPEG (.jpg, .jpeg), PNG (.png), ... or BMP (.bmp)".
std::string writableFormatsText();

// A file-dialog filter in the program's "Description|patterns" form for the formats given: the words,
// then the formats' extensions as a list, then their patterns in capitals, which the dialogs match in
// any case: "Image files (*.jpg, *.jpeg, *.png)|*.JPG;*.JPEG;*.PNG".
std::string dialogFilterText(std::string_view words, std::span<const PictureFormat> formats);

// The names a drawing is written under. A drawing written as JPEG whatever the photo was (the batch
// window, the command line's drawings into a directory) keeps a name ending in .jpg or .jpeg (any
// case) and gets ".jpg" appended to any other, so the name says what the file holds: "Graphitorium -
// cat.bmp" becomes "Graphitorium - cat.bmp.jpg".
std::string withJpegFileExtension(const std::string& name);
// The save dialog's rule for a name typed with the format chosen: JPEG as the program always did, a
// name not ending in exactly ".jpg" (case counts) getting ".jpg" ("sketch.JPG" gives
// "sketch.JPG.jpg"); the other formats keep a name already ending in one of their extensions (any
// case) and otherwise get their usual extension.
std::string withSaveFormatExtension(const std::string& name, PictureFormat format);

}  // namespace gr
