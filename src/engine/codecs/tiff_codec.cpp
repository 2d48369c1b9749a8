// TIFF through libtiff, from and to memory. Reading goes through the library's RGBA interface, which
// knows every photometric layout (grey, palette, RGB, YCbCr, CMYK, 1 to 16 bits a channel); only the
// first page of a multi-page file is read. Writing is 24-bit RGB, LZW with horizontal prediction,
// which every TIFF reader accepts (BigTIFF only for a picture a classic file could not hold).
//
// Errors and warnings go to handlers tied to the one open file (not the library's global ones), so
// two files read at once on different threads keep their messages apart.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/codecs/codec_support.h"
#include "engine/codecs/colour_profile.h"
#include "engine/codecs/picture_file.h"
#include "engine/codecs/tiff_inspection.h"
#include "engine/core/first_touch.h"

namespace gr {

namespace {

// Largest single block libtiff may allocate for one file (a strip, a tile, a tag's values): a header
// that asks for more is taken to lie.
constexpr tmsize_t kMaxTiffAllocation = tmsize_t{512} << 20;
// Rows decoded per call into the RGBA buffer, which keeps that buffer small for big pictures.
constexpr int kRowsPerChunk = 64;

struct TiffErrors {
    std::string message;  // the first error, which names the cause; later ones are consequences
};

int onTiffError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
    auto* errors = static_cast<TiffErrors*>(user);
    if (!errors->message.empty()) return 1;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    try {
        errors->message = text;
        if (errors->message.empty() && module != nullptr) errors->message = module;
    } catch (const std::bad_alloc&) {
    }
    return 1;
}

int onTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;  // unknown tags and the like: the pixels still read
}

// The file in memory: read from a span, or written to a growing vector.
struct TiffMemory {
    const unsigned char* data = nullptr;
    std::vector<unsigned char>* out = nullptr;
    toff_t size = 0;
    toff_t position = 0;
};

TiffMemory& memoryOf(thandle_t handle) {
    return *static_cast<TiffMemory*>(handle);
}

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t length) {
    TiffMemory& m = memoryOf(handle);
    const unsigned char* source = m.out != nullptr ? m.out->data() : m.data;
    if (length < 0 || m.position >= m.size) return 0;
    const toff_t count = std::min<toff_t>(static_cast<toff_t>(length), m.size - m.position);
    std::memcpy(buffer, source + m.position, count);
    m.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeMemory(thandle_t handle, void* buffer, tmsize_t length) {
    TiffMemory& m = memoryOf(handle);
    if (m.out == nullptr || length < 0) return -1;
    const toff_t end = m.position + static_cast<toff_t>(length);
    try {
        if (end > m.out->size()) m.out->resize(end);
    } catch (const std::bad_alloc&) {
        return -1;
    } catch (const std::length_error&) {
        return -1;
    }
    std::memcpy(m.out->data() + m.position, buffer, static_cast<std::size_t>(length));
    m.position = end;
    m.size = std::max(m.size, end);
    return length;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    TiffMemory& m = memoryOf(handle);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<std::int64_t>(m.position);
    if (whence == SEEK_END) base = static_cast<std::int64_t>(m.size);
    // A backward seek arrives as a wrapped-around unsigned offset.
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, static_cast<std::int64_t>(offset), &target) || target < 0)
        return static_cast<toff_t>(-1);
    if (m.out == nullptr && static_cast<toff_t>(target) > m.size) return static_cast<toff_t>(-1);
    m.position = static_cast<toff_t>(target);
    return m.position;
}

int closeMemory(thandle_t) {
    return 0;
}

toff_t sizeOfMemory(thandle_t handle) {
    return memoryOf(handle).size;
}

int mapMemory(thandle_t handle, void** base, toff_t* size) {
    TiffMemory& m = memoryOf(handle);
    if (m.out != nullptr) return 0;  // a file being written is not mapped
    *base = const_cast<unsigned char*>(m.data);
    *size = m.size;
    return 1;
}

void unmapMemory(thandle_t, void*, toff_t) {}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle openMemory(const std::string& name, const char* mode, TiffMemory& memory, TiffErrors& errors) {
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onTiffError, &errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onTiffWarning, &errors);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxTiffAllocation);
    return TiffHandle(TIFFClientOpenExt(name.c_str(), mode, &memory, readMemory, writeMemory, seekMemory,
                                        closeMemory, sizeOfMemory, mapMemory, unmapMemory, options.get()));
}

std::string reasonOf(const TiffErrors& errors, const char* fallback) {
    return errors.message.empty() ? std::string(fallback) : errors.message;
}

class RgbaImage {
  public:
    RgbaImage() { std::memset(&image, 0, sizeof image); }
    ~RgbaImage() {
        if (begun) TIFFRGBAImageEnd(&image);
    }
    RgbaImage(const RgbaImage&) = delete;
    RgbaImage& operator=(const RgbaImage&) = delete;

    TIFFRGBAImage image;
    bool begun = false;
};

}  // namespace

Bitmap decodeTiff(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                  std::int64_t maxPixels, PictureFileNotes* notes) {
    const std::string& name = nameForErrors;
    if (bytes.empty()) codec::fail(name, "the file is empty");

    TiffMemory memory;
    memory.data = bytes.data();
    memory.size = bytes.size();
    TiffErrors errors;
    TiffHandle tiff;
    try {
        tiff = openMemory(name, "r", memory, errors);
    } catch (const std::bad_alloc&) {
        codec::fail(name, "not enough memory to decode the TIFF picture");
    }
    if (!tiff) codec::fail(name, "the TIFF picture cannot be read: " + reasonOf(errors, "damaged header"));
    // A camera's RAW file shows its small preview as the first page: refused, never drawn from it.
    if (hasCameraRawSignature(bytes) || tiff::holdsCameraRaw(tiff.get()))
        codec::fail(name, kCameraRawProblem);
    if (notes != nullptr) notes->pages = tiff::pageCount(tiff.get());
    errors.message.clear();  // what the walk through the directories met is no fault of the first page

    std::uint32_t width32 = 0, height32 = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width32);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height32);
    codec::checkPictureSize(width32, height32, name, maxPixels);
    const int width = static_cast<int>(width32);
    const int height = static_cast<int>(height32);

    char reason[1024] = {};
    if (TIFFRGBAImageOK(tiff.get(), reason) == 0)
        codec::fail(name, std::string("the TIFF picture has a layout that cannot be read: ") + reason);
    RgbaImage rgba;
    if (TIFFRGBAImageBegin(&rgba.image, tiff.get(), 1, reason) == 0)
        codec::fail(name, std::string("the TIFF picture cannot be read: ") + reason);
    rgba.begun = true;
    // The rows as stored, turned upright below by the same rule as every other format's: libtiff's
    // own turning flips where it should turn (orientations 5 to 8).
    rgba.image.req_orientation = rgba.image.orientation;
    const CmykToSrgb managedCmyk(tiff::cmykProfile(tiff.get()), false);
    if (managedCmyk.usable()) tiff::cmykPassThrough(rgba.image);
    // Grey with alpha comes out with its grey as stored; every other layout with alpha comes out
    // premultiplied (the library multiplies unassociated alpha in itself).
    const bool straightAlpha = (rgba.image.photometric == PHOTOMETRIC_MINISBLACK ||
                                rgba.image.photometric == PHOTOMETRIC_MINISWHITE);

    Bitmap picture = codec::allocatePicture(width, height, name);
    // The decoder fills the rows from the top on this thread; the pages below come in meanwhile.
    const FirstTouchFromTheEnd touch(picture);
    const int chunk = std::min(height, kRowsPerChunk);
    std::vector<std::uint32_t> raster;
    try {
        raster.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(chunk));
    } catch (const std::bad_alloc&) {
        codec::fail(name, "not enough memory to decode the TIFF picture");
    }
    for (int top = 0; top < height; top += chunk) {
        const int rows = std::min(chunk, height - top);
        rgba.image.row_offset = top;
        rgba.image.col_offset = 0;
        if (TIFFRGBAImageGet(&rgba.image, raster.data(), width32, static_cast<std::uint32_t>(rows)) == 0) {
            codec::fail(name, "the TIFF picture data is damaged or truncated (" +
                                  reasonOf(errors, "a strip or tile cannot be read") + ")");
        }
        for (int y = 0; y < rows; ++y) {
            const std::uint32_t* in = raster.data() + static_cast<std::size_t>(y) * width;
            std::uint8_t* out = picture.row(top + y);
            if (managedCmyk.usable()) {
                managedCmyk.convertRow(reinterpret_cast<const std::uint8_t*>(in), out, width);
                continue;
            }
            for (int x = 0; x < width; ++x, out += 3) {
                const std::uint32_t p = in[x];
                const int a = static_cast<int>(TIFFGetA(p));
                const int r = static_cast<int>(TIFFGetR(p));
                const int g = static_cast<int>(TIFFGetG(p));
                const int b = static_cast<int>(TIFFGetB(p));
                if (straightAlpha) {
                    const int paper = 255 * (255 - a);
                    out[0] = static_cast<std::uint8_t>((b * a + paper + 127) / 255);
                    out[1] = static_cast<std::uint8_t>((g * a + paper + 127) / 255);
                    out[2] = static_cast<std::uint8_t>((r * a + paper + 127) / 255);
                } else {
                    // Premultiplied: white shows through by what the alpha leaves uncovered. A damaged
                    // file may hold colour above its alpha; it saturates.
                    out[0] = static_cast<std::uint8_t>(std::min(255, b + 255 - a));
                    out[1] = static_cast<std::uint8_t>(std::min(255, g + 255 - a));
                    out[2] = static_cast<std::uint8_t>(std::min(255, r + 255 - a));
                }
            }
        }
    }
    std::uint32_t profileLength = 0;
    void* profile = nullptr;
    if (!managedCmyk.usable() &&
        TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &profileLength, &profile) == 1 && profile != nullptr) {
        convertToSrgb(
            picture, std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(profile), profileLength));
    }
    return codec::upright(std::move(picture), tiff::orientation(tiff.get()), name);
}

std::vector<unsigned char> encodeTiff(const Bitmap& picture) {
    if (picture.empty()) throw PictureFileError("an empty picture cannot be saved as TIFF");
    std::vector<unsigned char> out;
    TiffMemory memory;
    memory.out = &out;
    TiffErrors errors;
    std::vector<unsigned char> row;
    try {
        out.reserve(std::max<std::size_t>(65536, picture.byteSize() / 2));
        row.resize(picture.stride());
        // A classic TIFF file holds at most 4 GiB; a picture that may need more is written as BigTIFF.
        const bool big = picture.byteSize() > (std::size_t{3} << 30);
        TiffHandle tiff = openMemory("TIFF", big ? "w8" : "w", memory, errors);
        if (!tiff)
            throw PictureFileError("the TIFF picture cannot be encoded: " + reasonOf(errors, "no file"));
        TIFF* t = tiff.get();
        const auto width = static_cast<std::uint32_t>(picture.width());
        const auto height = static_cast<std::uint32_t>(picture.height());
        bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width) &&
                  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height) && TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) &&
                  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3) &&
                  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
                  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
                  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
                  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
                  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        for (std::uint32_t y = 0; ok && y < height; ++y) {
            const std::uint8_t* in = picture.row(static_cast<int>(y));
            for (std::size_t i = 0; i < row.size(); i += 3) {
                row[i] = in[i + 2];
                row[i + 1] = in[i + 1];
                row[i + 2] = in[i];
            }
            ok = TIFFWriteScanline(t, row.data(), y, 0) == 1;
        }
        ok = ok && TIFFWriteDirectory(t) == 1;
        tiff.reset();  // closing flushes what is left
        if (!ok || !errors.message.empty())
            throw PictureFileError("the TIFF picture cannot be encoded: " + reasonOf(errors, "write failed"));
    } catch (const std::bad_alloc&) {
        throw PictureFileError("not enough memory to encode the TIFF picture");
    }
    out.resize(memory.size);
    return out;
}

}  // namespace gr
