// Picture files by name: choosing the codec, reading whole files no larger than their kind allows,
// and writing pictures (through writeFileAtomically, in atomic_write.cpp).

#include "engine/codecs/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/codecs/codec_support.h"
#include "engine/codecs/file_descriptor.h"

namespace gr {

namespace {

using codec::FileDescriptor;
using codec::systemReason;

// The size is compared first because std::equal reads as many bytes as the prefix has without
// checking that they exist.
bool startsWith(std::span<const unsigned char> bytes, std::initializer_list<unsigned char> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// An ISO media file (HEIF, AVIF) says what it is in its first box, "ftyp": a major brand and the
// compatible ones. AVIF is HEIF with AV1 pictures; a file that names an AV1 brand anywhere is taken
// for AVIF, one that names a HEIF brand for HEIC.
PictureFormat isoMediaFormat(std::span<const unsigned char> bytes) {
    if (bytes.size() < 16 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0) return PictureFormat::Unknown;
    const std::size_t boxSize = (std::size_t{bytes[0]} << 24) | (std::size_t{bytes[1]} << 16) |
                                (std::size_t{bytes[2]} << 8) | bytes[3];
    const std::size_t end = std::min(bytes.size(), std::max<std::size_t>(boxSize, 12));
    static constexpr const char* kAvifBrands[] = {"avif", "avis"};
    static constexpr const char* kHeifBrands[] = {"heic", "heix", "heim", "heis", "hevc",
                                                  "hevx", "hevm", "hevs", "mif1", "msf1"};
    bool heif = false;
    // The major brand at 8, the minor version at 12, the compatible brands from 16.
    for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        const auto is = [&](const char* brand) { return std::memcmp(bytes.data() + at, brand, 4) == 0; };
        if (std::any_of(std::begin(kAvifBrands), std::end(kAvifBrands), is)) return PictureFormat::Avif;
        heif = heif || std::any_of(std::begin(kHeifBrands), std::end(kHeifBrands), is);
    }
    return heif ? PictureFormat::Heif : PictureFormat::Unknown;
}

}  // namespace

std::string drawingFileName(const std::string& photoPath) {
    return drawingFileName(photoPath, kDrawingNamePattern);
}

namespace {

// Each name here needs its own branch in the token callback of drawingFileName: one without a
// branch would pass the check and add nothing to the result.
constexpr const char* kNameTokens[] = {"name", "stem", "ext", "style"};

// Along the pattern, calls literal(text) for the text between tokens and token(name) for each token;
// returns the first problem, "" when none.
template <typename Literal, typename Token>
std::string walkPattern(const std::string& pattern, Literal literal, Token token) {
    // For "{stem}-x.{ext}" the calls are literal(""), token("stem"), literal("-x."), token("ext").
    // The literal text may thus be empty, and nothing is called after a token that ends the
    // pattern.
    std::size_t i = 0;
    while (i < pattern.size()) {
        // Either brace stops the search, so a stray "}" is found as well. The text before it is
        // handed over before the brace is judged, so callbacks may have run by the time a problem
        // is returned.
        const std::size_t brace = pattern.find_first_of("{}", i);
        literal(pattern.substr(i, brace == std::string::npos ? std::string::npos : brace - i));
        if (brace == std::string::npos) break;
        if (pattern[brace] == '}')
            return "a \"}\" without its \"{\" at character " + std::to_string(brace + 1);
        // Looking for both braces catches a second "{" before the first is closed: "{na{me}" is
        // reported at character 1. There is no way to write a brace as plain text.
        const std::size_t close = pattern.find_first_of("{}", brace + 1);
        if (close == std::string::npos || pattern[close] == '{')
            return "a \"{\" without its \"}\" at character " + std::to_string(brace + 1);
        const std::string name = pattern.substr(brace + 1, close - brace - 1);
        // The match is exact, so "{Name}" and "{}" are both unknown tokens.
        if (std::find(std::begin(kNameTokens), std::end(kNameTokens), name) == std::end(kNameTokens)) {
            return "unknown token {" + name + "} (the tokens are {name}, {stem}, {ext} and {style})";
        }
        token(name);
        i = close + 1;
    }
    return {};
}

}  // namespace

std::string drawingNamePatternProblem(const std::string& pattern) {
    bool separator = false;
    std::string problem = walkPattern(
        pattern,
        [&](const std::string& text) { separator = separator || text.find('/') != std::string::npos; },
        [](const std::string&) {});
    if (!problem.empty()) return problem;
    if (separator) return "a \"/\" would put drawings outside their folder";
    if (pattern.empty()) return "the pattern is empty";
    return {};
}

std::string drawingFileName(const std::string& photoPath, const std::string& pattern,
                            const std::string& styleName) {
    // With the pattern checked first, the walk below cannot fail, and its result can be ignored.
    if (const std::string problem = drawingNamePatternProblem(pattern); !problem.empty())
        throw std::invalid_argument(problem);
    const std::size_t slash = photoPath.rfind('/');
    const std::string name = slash == std::string::npos ? photoPath : photoPath.substr(slash + 1);
    // A leading dot starts a hidden file's name, not an extension.
    const std::size_t dot = name.rfind('.');
    // "a.tar.gz" gives the stem "a.tar" and the extension "gz". ".hidden" has its only dot at 0,
    // so the whole name is the stem and {ext} is empty.
    const bool hasExtension = dot != std::string::npos && dot > 0;
    std::string result;
    walkPattern(
        pattern, [&](const std::string& text) { result += text; },
        [&](const std::string& token) {
            if (token == "name") result += name;
            if (token == "stem") result += hasExtension ? name.substr(0, dot) : name;
            if (token == "ext") result += hasExtension ? name.substr(dot + 1) : std::string();
            if (token == "style") result += styleName;
        });
    const std::string which = " for \"" + photoPath + "\"";
    // A valid pattern can still give nothing: "{ext}" for a photo named "cat", or "{name}" for a
    // path that ends in "/".
    if (result.empty()) throw std::invalid_argument("the name is empty" + which);
    // For example, "{stem}" for a photo named "..jpg" gives ".", since the last dot is at 1.
    if (result == "." || result == "..")
        throw std::invalid_argument("the name is \"" + result + "\"" + which + ", which names a folder");
    // The pattern was checked and name starts after the last slash, so only styleName can bring a
    // "/" in.
    if (result.find('/') != std::string::npos)
        throw std::invalid_argument("the name \"" + result + "\"" + which + " holds a \"/\"");
    return result;
}

PictureFormat pictureFormatFromContent(std::span<const unsigned char> bytes) {
    if (startsWith(bytes, {0xFF, 0xD8})) return PictureFormat::Jpeg;
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return PictureFormat::Png;
    // Classic and big TIFF, either byte order.
    if (startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42}) ||
        startsWith(bytes, {'I', 'I', 43, 0}) || startsWith(bytes, {'M', 'M', 0, 43})) {
        return PictureFormat::Tiff;
    }
    if (bytes.size() >= 12 && startsWith(bytes, {'R', 'I', 'F', 'F'}) && bytes[8] == 'W' && bytes[9] == 'E' &&
        bytes[10] == 'B' && bytes[11] == 'P') {
        return PictureFormat::Webp;
    }
    if (startsWith(bytes, {'B', 'M'})) return PictureFormat::Bmp;
    // A bare JPEG XL code stream, or one in its ISO box container.
    if (startsWith(bytes, {0xFF, 0x0A}) ||
        startsWith(bytes, {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A})) {
        return PictureFormat::JpegXl;
    }
    return isoMediaFormat(bytes);
}

bool hasCameraRawSignature(std::span<const unsigned char> bytes) {
    const auto at = [&](std::size_t offset, std::string_view text) {
        return bytes.size() >= offset + text.size() &&
               std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    // Canon's CR2 is a TIFF file with "CR" and its version after the header.
    if (at(0, std::string_view("II*\0", 4)) && at(8, std::string_view("CR\2\0", 4))) return true;
    return at(0, "IIRO") || at(0, "IIRS") || at(0, "MMOR") ||      // Olympus ORF
           at(0, std::string_view("IIU\0", 4)) ||                  // Panasonic RW2
           at(0, "FUJIFILMCCD-RAW") ||                             // Fujifilm RAF
           at(0, std::string_view("II\x1a\0\0\0HEAPCCDR", 14)) ||  // Canon CRW
           at(0, std::string_view("\0MRM", 4)) ||                  // Minolta MRW
           at(0, "FOVb") ||                                        // Sigma X3F
           (at(4, "ftyp") && at(8, "crx "));                       // Canon CR3
}

std::string PictureFileNotes::text() const {
    std::string text;
    if (pages > 1) text = "it has " + std::to_string(pages) + " pages; the first is read";
    if (images > 1) {
        if (!text.empty()) text += "; ";
        text += "it holds " + std::to_string(images) + " images; the primary one is read";
    }
    return text;
}

Bitmap decodePicture(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                     std::int64_t maxPixels, PictureFileNotes* notes) {
    if (hasCameraRawSignature(bytes)) codec::fail(nameForErrors, FailureKind::CameraRaw);
    PictureFormat format = pictureFormatFromContent(bytes);
    if (format == PictureFormat::Unknown) format = pictureFormatFromExtension(nameForErrors);
    switch (format) {
        case PictureFormat::Jpeg:
            return decodeJpeg(bytes, nameForErrors, maxPixels);
        case PictureFormat::Bmp:
            return decodeBmp(bytes, nameForErrors, maxPixels);
        case PictureFormat::Png:
            return decodePng(bytes, nameForErrors, maxPixels);
        case PictureFormat::Tiff:
            return decodeTiff(bytes, nameForErrors, maxPixels, notes);
        case PictureFormat::Webp:
            return decodeWebp(bytes, nameForErrors, maxPixels);
        case PictureFormat::Heif:
        case PictureFormat::Avif:
            return decodeHeif(bytes, nameForErrors, maxPixels, notes);
        case PictureFormat::JpegXl:
            return decodeJxl(bytes, nameForErrors, maxPixels);
        case PictureFormat::Unknown:
            break;
    }
    if (bytes.empty()) codec::fail(nameForErrors, FailureKind::FileEmpty);
    codec::fail(nameForErrors, FailureKind::NotAPicture, {readableFormatNamesText()});
}

namespace {

// The bytes of a file as it is read, in memory no one clears first, on large pages once it is large: a
// vector would whiten all of it, page fault by page fault, only for the file's bytes to overwrite it.
class FileBytes {
  public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    unsigned char* data() { return memory_.data(); }
    operator std::span<const unsigned char>() const { return {memory_.data(), size_}; }
    // Keeps the first bytes; those past the old size are undefined until read into.
    void resize(std::size_t size) {
        if (size > memory_.size()) {
            PixelMemory larger(size, false);  // only the bytes read in are touched
            if (size_ > 0) std::memcpy(larger.data(), memory_.data(), size_);
            memory_.swap(larger);
        }
        size_ = size;
    }

  private:
    PixelMemory memory_;
    std::size_t size_ = 0;
};

// Reads on from `used` bytes until the end or until more than maxBytes came; the count read.
std::size_t readOn(int fd, const std::string& path, FileBytes& bytes, std::size_t used,
                   std::uint64_t maxBytes) {
    for (;;) {
        if (used == bytes.size()) {
            const std::uint64_t room = std::min<std::uint64_t>(
                maxBytes + 1, std::max<std::uint64_t>(4096, std::uint64_t{bytes.size()} * 2));
            if (room <= used) break;
            bytes.resize(static_cast<std::size_t>(room));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            codec::fail(path, FailureKind::CannotRead, {systemReason(errno)});
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    return used;
}

// Rounds down to whole units: 1536 bytes read as "1 KiB", and 1 MiB less one byte as "1023 KiB".
std::string byteCount(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// An open file to be read whole, no larger than maxBytes.
class CappedReader {
  public:
    // Over maxBytes, the file is refused as tooLarge, whose first value is maxBytes and the others
    // tooLargeValues.
    CappedReader(const std::string& path, std::uint64_t maxBytes, FailureKind tooLarge,
                 std::vector<std::string> tooLargeValues = {})
        : path_(path),
          maxBytes_(maxBytes),
          tooLarge_(tooLarge),
          tooLargeValues_(std::move(tooLargeValues)),
          file_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (file_.get() < 0) codec::fail(path, FailureKind::CannotOpen, {systemReason(errno)});
        struct stat info {};
        if (::fstat(file_.get(), &info) != 0)
            codec::fail(path, FailureKind::CannotRead, {systemReason(errno)});
        if (S_ISDIR(info.st_mode)) codec::fail(path, FailureKind::IsFolder);
        if (S_ISREG(info.st_mode)) {
            if (static_cast<std::uint64_t>(info.st_size) > maxBytes) refuse();
            sizeHint_ = static_cast<std::size_t>(info.st_size);
        }
    }

    // Up to `bytes` first bytes (fewer at the end of the file).
    FileBytes start(std::size_t bytes) {
        FileBytes out;
        guarded([&] {
            out.resize(std::min<std::uint64_t>(bytes, maxBytes_ + 1));
            std::size_t used = 0;
            while (used < out.size()) {
                const ssize_t got = ::read(file_.get(), out.data() + used, out.size() - used);
                if (got < 0) {
                    if (errno == EINTR) continue;
                    codec::fail(path_, FailureKind::CannotRead, {systemReason(errno)});
                }
                if (got == 0) break;
                used += static_cast<std::size_t>(got);
            }
            out.resize(used);
        });
        if (out.size() > maxBytes_) refuse();
        return out;
    }

    // The rest of the file after what `bytes` holds already.
    void rest(FileBytes& bytes) {
        guarded([&] {
            // Read to the end rather than trust the size: the file may be growing, or not a regular
            // file. One byte more than the size leaves room for the read that sees the end.
            const std::size_t used = bytes.size();
            // For a regular file of 1,000,000 bytes this is 1,000,001, so the whole file fits
            // without growing the buffer. Small or unknown sizes get 64 KiB, and the limit plus
            // one byte caps it all.
            const std::uint64_t capacity =
                std::min(std::max<std::uint64_t>(65536, sizeHint_ + 1), maxBytes_ + 1);
            // Never less than used, so the bytes start() brought are not cut off.
            bytes.resize(static_cast<std::size_t>(std::max<std::uint64_t>(capacity, used)));
            // readOn finishes before this resize begins, and its count trims the unused room.
            bytes.resize(readOn(file_.get(), path_, bytes, used, maxBytes_));
        });
        // The size check in the constructor is not enough: a device has no size to check, and a
        // file may have grown since.
        if (bytes.size() > maxBytes_) refuse();
    }

  private:
    template <class Work>
    void guarded(Work&& work) {
        try {
            work();
        } catch (const std::bad_alloc&) {
            codec::fail(path_, FailureKind::NoMemoryToRead);
        } catch (const std::length_error&) {
            codec::fail(path_, FailureKind::NoMemoryToRead);
        }
    }
    [[noreturn]] void refuse() {
        std::vector<std::string> values{byteCount(maxBytes_)};
        values.insert(values.end(), tooLargeValues_.begin(), tooLargeValues_.end());
        codec::fail(path_, tooLarge_, std::move(values));
    }

    std::string path_;
    std::uint64_t maxBytes_;
    FailureKind tooLarge_;
    std::vector<std::string> tooLargeValues_;
    FileDescriptor file_;
    // Guides only how much room is set aside; 0 means empty or unknown. It never decides where
    // reading stops.
    std::uint64_t sizeHint_ = 0;
};

}  // namespace

std::vector<unsigned char> readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    CappedReader reader(path, maxBytes, FailureKind::LargerThanItsKind);
    FileBytes bytes;
    reader.rest(bytes);
    const std::span<const unsigned char> read = bytes;
    return {read.begin(), read.end()};
}

Bitmap readPictureFile(const std::string& path, PictureFileNotes* notes) {
    const std::uint64_t limit = maxPictureFileBytes();
    CappedReader reader(path, limit, FailureKind::LargerThanAPicture, {codec::number(maxPicturePixels())});
    // The first bytes say what the file is: a file (or a device) that is not a picture is refused
    // before the rest of it is read.
    FileBytes bytes = reader.start(65536);
    if (bytes.empty()) codec::fail(path, FailureKind::FileEmpty);
    if (hasCameraRawSignature(bytes) || pictureFormatFromContent(bytes) == PictureFormat::Unknown) {
        decodePicture(bytes, path);  // throws, with the message of the reader the extension names
    }
    reader.rest(bytes);
    return decodePicture(bytes, path, maxPicturePixels(), notes);
}

ArrivingPicture readPictureFileArriving(const std::string& path, PictureFileNotes* notes) {
    const std::uint64_t limit = maxPictureFileBytes();
    CappedReader reader(path, limit, FailureKind::LargerThanAPicture, {codec::number(maxPicturePixels())});
    auto bytes = std::make_shared<FileBytes>(reader.start(65536));
    if (bytes->empty()) codec::fail(path, FailureKind::FileEmpty);
    const PictureFormat format = pictureFormatFromContent(*bytes);
    if (hasCameraRawSignature(*bytes) || format == PictureFormat::Unknown) {
        decodePicture(*bytes, path);  // throws, as readPictureFile does
    }
    reader.rest(*bytes);
    if (format != PictureFormat::Jpeg)
        return ArrivingPicture(decodePicture(*bytes, path, maxPicturePixels(), notes));
    const std::span<const unsigned char> data = *bytes;
    return decodeJpegArriving(data, std::move(bytes), path);
}

namespace {

// The failure, now about the file it was meant for.
[[noreturn]] void failAbout(const std::string& path, Failure failure) {
    failure.subject = path;
    throw PictureFileError(std::move(failure));
}
[[noreturn]] void failAbout(const std::string& path, const PictureFileError& error) {
    failAbout(path, error.failure());
}

}  // namespace

void writePictureFile(const Bitmap& picture, const std::string& path, int jpegQuality,
                      std::span<const std::uint8_t> exif, WhenFileExists existing) {
    BitmapRows rows(picture);
    writePictureFile(rows, path, jpegQuality, exif, existing);
}

void writeJpegFile(PictureRows& rows, const std::string& path, int quality,
                   std::span<const std::uint8_t> exif, WhenFileExists existing) {
    if (rows.width() <= 0 || rows.height() <= 0) codec::fail(path, FailureKind::NoPixelsToWrite);
    EncodedBytes encoded;
    try {
        encoded = encodeJpegBytes(rows, quality, exif);
    } catch (const PictureFileError& error) {
        failAbout(path, error);
    }
    rows.rethrowFailure();  // rows that could not be made: nothing reaches the file
    writeFileAtomically(path, encoded.bytes(), existing);
}

void writePictureFile(PictureRows& rows, const std::string& path, int jpegQuality,
                      std::span<const std::uint8_t> exif, WhenFileExists existing) {
    const PictureFormat format = pictureFormatFromExtension(path);
    if (std::optional<Failure> failure = unwritableNameFailure(path)) failAbout(path, std::move(*failure));
    if (rows.width() <= 0 || rows.height() <= 0) codec::fail(path, FailureKind::NoPixelsToWrite);
    if (std::optional<Failure> failure = writableSizeFailure(path, rows.width(), rows.height()))
        failAbout(path, std::move(*failure));
    if (format == PictureFormat::Jpeg) {
        writeJpegFile(rows, path, jpegQuality, exif, existing);
        return;
    }
    std::vector<unsigned char> bytes;
    try {
        bytes = encodePicture(rows, format, jpegQuality, exif);
    } catch (const PictureFileError& error) {
        failAbout(path, error);
    }
    rows.rethrowFailure();  // rows that could not be made: nothing reaches the file
    writeFileAtomically(path, bytes, existing);
}

std::vector<unsigned char> encodePicture(PictureRows& rows, PictureFormat format, int jpegQuality,
                                         std::span<const std::uint8_t> exif) {
    if (format == PictureFormat::Jpeg) return encodeJpeg(rows, jpegQuality, exif);
    // The other writers take the picture whole.
    Bitmap gathered;
    const Bitmap* picture = rows.whole();
    if (picture == nullptr) {
        gathered = Bitmap(rows.width(), rows.height(), Bitmap::Uninitialized{});
        for (int y = 0; y < rows.height(); ++y)
            std::memcpy(gathered.row(y), rows.row(y), gathered.stride());
        picture = &gathered;
    }
    switch (format) {
        case PictureFormat::Png:
            return encodePng(*picture);
        case PictureFormat::Tiff:
            return encodeTiff(*picture);
        case PictureFormat::Webp:
            return encodeWebp(*picture);
        case PictureFormat::Bmp:
            break;
        case PictureFormat::Jpeg:  // above
        case PictureFormat::Heif:  // only read, and no type at all: the callers refuse them first
        case PictureFormat::Avif:
        case PictureFormat::JpegXl:
        case PictureFormat::Unknown:
            throw PictureFileError(FailureKind::FormatNotSaved, {});
    }
    return encodeBmp(*picture);
}

}  // namespace gr
