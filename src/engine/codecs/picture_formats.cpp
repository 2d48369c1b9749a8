// The table of picture formats and what is read from it.

#include "engine/codecs/picture_formats.h"

#include <algorithm>

namespace gr {

namespace {

// The table below holds spans onto these arrays, not copies, so they need static storage. Entries
// must be lower-case with their dot, because pictureFormatFromExtension compares them exactly with
// an already lowered extension, and a capital here would never match. The order counts too:
// withSaveFormatExtension appends the first.
constexpr std::string_view kJpegExtensions[] = {".jpg", ".jpeg"};
constexpr std::string_view kJpegTypes[] = {"image/jpeg"};
constexpr std::string_view kPngExtensions[] = {".png"};
constexpr std::string_view kPngTypes[] = {"image/png"};
constexpr std::string_view kTiffExtensions[] = {".tif", ".tiff"};
constexpr std::string_view kTiffTypes[] = {"image/tiff"};
constexpr std::string_view kWebpExtensions[] = {".webp"};
constexpr std::string_view kWebpTypes[] = {"image/webp"};
constexpr std::string_view kBmpExtensions[] = {".bmp"};
constexpr std::string_view kBmpTypes[] = {"image/bmp"};
constexpr std::string_view kHeifExtensions[] = {".heic", ".heif"};
constexpr std::string_view kHeifTypes[] = {"image/heif", "image/heic"};
constexpr std::string_view kAvifExtensions[] = {".avif"};
constexpr std::string_view kAvifTypes[] = {"image/avif"};
constexpr std::string_view kJxlExtensions[] = {".jxl"};
constexpr std::string_view kJxlTypes[] = {"image/jxl"};

// Row order shows in every list built from the table, since each function walks it from top to
// bottom. A format without a row is treated like Unknown: no name or path leads to it.
constexpr PictureFormatInfo kFormats[] = {
    {PictureFormat::Jpeg, "JPEG", kJpegExtensions, kJpegTypes, true, "Format.Jpeg"},
    {PictureFormat::Png, "PNG", kPngExtensions, kPngTypes, true, "Format.Png"},
    {PictureFormat::Tiff, "TIFF", kTiffExtensions, kTiffTypes, true, "Format.Tiff"},
    {PictureFormat::Webp, "WebP", kWebpExtensions, kWebpTypes, true, "Format.Webp"},
    {PictureFormat::Bmp, "BMP", kBmpExtensions, kBmpTypes, true, "Format.Bmp"},
    {PictureFormat::Heif, "HEIC", kHeifExtensions, kHeifTypes, false, "Format.Heif"},
    {PictureFormat::Avif, "AVIF", kAvifExtensions, kAvifTypes, false, "Format.Avif"},
    {PictureFormat::JpegXl, "JPEG XL", kJxlExtensions, kJxlTypes, false, "Format.JpegXl"},
};

// "a, b, c or d"
template <typename Item>
std::string listed(const std::vector<Item>& items, const std::string& last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes before each item but the first, and the one before the final item is
        // `last`. With " or ", three items give "a, b or c", two give "a or b", and a single item
        // or an empty list gets no separator.
        if (i > 0) text += i + 1 == items.size() ? last : std::string(", ");
        text += items[i];
    }
    return text;
}

// Only ASCII letters change, whatever the locale, so the bytes of UTF-8 characters in a file name
// pass through untouched.
char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool endsWith(const std::string& text, std::string_view end, bool anyCase) {
    // Must come before the subtraction below, which is unsigned and would wrap round for a text
    // shorter than the ending.
    if (text.size() < end.size()) return false;
    const std::string_view tail = std::string_view(text).substr(text.size() - end.size());
    if (!anyCase) return tail == end;
    return std::equal(tail.begin(), tail.end(), end.begin(), end.end(),
                      [](char a, char b) { return lowerCase(a) == lowerCase(b); });
}

}  // namespace

std::span<const PictureFormatInfo> pictureFormats() {
    return kFormats;
}

const PictureFormatInfo* pictureFormatInfo(PictureFormat format) {
    // The pointer handed back goes into the constant table, so callers may keep it and never free
    // it.
    for (const PictureFormatInfo& info : kFormats) {
        if (info.format == format) return &info;
    }
    return nullptr;
}

std::vector<PictureFormat> readablePictureFormats() {
    std::vector<PictureFormat> formats;
    // No flag is tested: having a row is what makes a format readable, while `writable` only
    // narrows the list in writablePictureFormats.
    for (const PictureFormatInfo& info : kFormats)
        formats.push_back(info.format);
    return formats;
}

std::vector<PictureFormat> writablePictureFormats() {
    std::vector<PictureFormat> formats;
    for (const PictureFormatInfo& info : kFormats) {
        if (info.writable) formats.push_back(info.format);
    }
    return formats;
}

std::string lowerCaseExtension(const std::string& path) {
    // Only the last path component: a dot in a folder name is no extension.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // In "/photos.old/cat" the last dot is at 7 and the last slash at 11, so the dot belongs to
    // the folder and the result is empty. A name such as ".jpg" counts as all extension, and
    // "cat." gives ".", which no row carries.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = lowerCase(c);
    return extension;
}

PictureFormat pictureFormatFromExtension(const std::string& path) {
    const std::string extension = lowerCaseExtension(path);
    if (extension.empty()) return PictureFormat::Unknown;
    for (const PictureFormatInfo& info : kFormats) {
        if (std::find(info.extensions.begin(), info.extensions.end(), extension) != info.extensions.end())
            return info.format;
    }
    return PictureFormat::Unknown;
}

bool hasPictureExtension(const std::string& path) {
    return pictureFormatFromExtension(path) != PictureFormat::Unknown;
}

bool hasWritableExtension(const std::string& path) {
    // An extension that no row carries becomes Unknown, whose lookup gives nullptr, so the row
    // must be tested before its flag is read.
    const PictureFormatInfo* info = pictureFormatInfo(pictureFormatFromExtension(path));
    return info != nullptr && info->writable;
}

std::optional<Failure> unwritableNameFailure(const std::string& path) {
    if (hasWritableExtension(path)) return std::nullopt;
    // Past the first check two cases remain: no row at all, as for "cat.xyz" or a name without
    // extension, which reports the extension (possibly empty), or a row that is only read, as for
    // "cat.heic", which reports the format's name "HEIC".
    const PictureFormatInfo* info = pictureFormatInfo(pictureFormatFromExtension(path));
    if (info == nullptr)
        return Failure{
            FailureKind::NoWriterForExtension, {}, {lowerCaseExtension(path), writableExtensionsText()}};
    return Failure{FailureKind::FormatReadOnly, {}, {std::string(info->name), writableExtensionsText()}};
}

std::string unwritableNameProblem(const std::string& path) {
    const std::optional<Failure> failure = unwritableNameFailure(path);
    return failure ? describe(*failure) : std::string();
}

std::vector<std::string> readableExtensions() {
    std::vector<std::string> extensions;
    for (const PictureFormatInfo& info : kFormats)
        extensions.insert(extensions.end(), info.extensions.begin(), info.extensions.end());
    return extensions;
}

std::vector<std::string> writableExtensions() {
    std::vector<std::string> extensions;
    for (const PictureFormatInfo& info : kFormats) {
        if (info.writable)
            extensions.insert(extensions.end(), info.extensions.begin(), info.extensions.end());
    }
    return extensions;
}

std::string writableExtensionsText() {
    return listed(writableExtensions(), " or ");
}

std::string readableFormatNamesText() {
    std::vector<std::string> names;
    for (const PictureFormatInfo& info : kFormats)
        names.emplace_back(info.name);
    return listed(names, " or ");
}

std::string writableFormatsText() {
    std::vector<std::string> formats;
    for (const PictureFormatInfo& info : kFormats) {
        if (!info.writable) continue;
        std::vector<std::string> extensions(info.extensions.begin(), info.extensions.end());
        std::string format(info.name);
        // The inner list also ends with a plain comma, as in "TIFF (.tif, .tiff)", which leaves "
        // or " to mark the last format alone.
        format.append(" (").append(listed(extensions, ", ")).append(")");
        formats.push_back(format);
    }
    return listed(formats, " or ");
}

std::string dialogFilterText(std::string_view words, std::span<const PictureFormat> formats) {
    std::vector<std::string> shown;
    std::string patterns;
    // Builds both halves of the filter in one pass, so they hold the same extensions in the same
    // order. TIFF adds "*.tif" and "*.tiff" to the shown list and "*.TIF;*.TIFF" to the patterns.
    // Formats without a row are skipped.
    for (PictureFormat format : formats) {
        const PictureFormatInfo* info = pictureFormatInfo(format);
        if (info == nullptr) continue;
        for (std::string_view extension : info->extensions) {
            shown.emplace_back("*").append(extension);
            // Tested on the text so far rather than on a loop index, because the separator must
            // also fall between the extensions of different formats.
            if (!patterns.empty()) patterns += ';';
            patterns += '*';
            for (char c : extension)
                patterns += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    std::string filter(words);
    filter.append(" (").append(listed(shown, ", ")).append(")|").append(patterns);
    return filter;
}

std::string withJpegFileExtension(const std::string& name) {
    // The extension is compared in lower case, so "cat.JPEG" stays as it is.
    if (pictureFormatFromExtension(name) == PictureFormat::Jpeg) return name;
    std::string named = name;
    return named.append(".jpg");
}

std::string withSaveFormatExtension(const std::string& name, PictureFormat format) {
    const PictureFormatInfo* info = pictureFormatInfo(format);
    // A format that has no row or is only read is treated as JPEG, so the name never ends up
    // promising a file that cannot be written. The match is on ".jpg" alone: "sketch.jpeg" becomes
    // "sketch.jpeg.jpg".
    if (info == nullptr || !info->writable || format == PictureFormat::Jpeg)
        return endsWith(name, ".jpg", false) ? name : std::string(name).append(".jpg");
    for (std::string_view extension : info->extensions) {
        // Each extension of the format is tried: "scan.TIFF" fails on ".tif" and is kept by
        // ".tiff". An extension of another format stays in the name, so "scan.png" saved as TIFF
        // becomes "scan.png.tif".
        if (endsWith(name, extension, true)) return name;
    }
    // Relies on every row listing at least one extension, as front() of an empty span is
    // undefined.
    return std::string(name).append(info->extensions.front());
}

}  // namespace gr
