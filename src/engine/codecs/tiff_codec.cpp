// TIFF through libtiff, from and to memory. Reading decodes each strip or tile once, in order, and
// converts it with the library's RGBA interface's own routines, which know every photometric layout
// (grey, palette, RGB, YCbCr, CMYK, 1 to 16 bits a channel); only the first page of a multi-page file
// is read. Writing is 24-bit RGB, LZW with horizontal prediction, which every TIFF reader accepts
// (BigTIFF only for a picture a classic file could not hold).
//
// Errors and warnings go to handlers tied to the one open file (not the library's global ones), so
// two files read at once on different threads keep their messages apart. What the messages say is
// said in our words: the library's own name the file and numbers a user can do nothing with.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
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

// ---------------------------------------------------------------------------------------------
// What the file's first directory says before the library reads it: the library takes a palette
// picture whose colour map is missing or cut short for a grey (or RGB) one without a word.

// The first directory's bytes, read in the file's byte order.
struct StoredBytes {
    std::span<const unsigned char> bytes;
    bool bigEndian = false;

    template <int Size>
    std::uint64_t at(std::uint64_t offset) const {
        std::uint64_t value = 0;
        for (int i = 0; i < Size; ++i) {
            const std::uint64_t byte = bytes[static_cast<std::size_t>(offset) + static_cast<std::size_t>(i)];
            value |= bigEndian ? byte << (8 * (Size - 1 - i)) : byte << (8 * i);
        }
        return value;
    }
};

// The photometric interpretation the first directory states, or -1 where the bytes say none.
int statedPhotometric(std::span<const unsigned char> bytes) {
    if (bytes.size() < 16) return -1;
    const StoredBytes stored{bytes, bytes[0] == 'M'};
    const bool big = stored.at<2>(2) == 43;  // BigTIFF
    const std::uint64_t directory = big ? stored.at<8>(8) : stored.at<4>(4);
    const std::uint64_t countBytes = big ? 8 : 2;
    const std::uint64_t entryBytes = big ? 20 : 12;
    if (directory > bytes.size() - countBytes) return -1;
    const std::uint64_t entries = big ? stored.at<8>(directory) : stored.at<2>(directory);
    const std::uint64_t first = directory + countBytes;
    for (std::uint64_t i = 0; i < entries && first + (i + 1) * entryBytes <= bytes.size(); ++i) {
        const std::uint64_t entry = first + i * entryBytes;
        if (stored.at<2>(entry) != TIFFTAG_PHOTOMETRIC) continue;
        const std::uint64_t type = stored.at<2>(entry + 2);
        const std::uint64_t value = entry + (big ? 12 : 8);
        if (type == TIFF_SHORT) return static_cast<int>(stored.at<2>(value));
        if (type == TIFF_LONG) return static_cast<int>(std::min<std::uint64_t>(stored.at<4>(value), 0xFFFF));
        return -1;
    }
    return -1;
}

void refuseAPaletteWithoutColours(std::span<const unsigned char> bytes, TIFF* tiff, const std::string& name) {
    if (statedPhotometric(bytes) != PHOTOMETRIC_PALETTE) return;
    std::uint16_t photometric = 0;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (tiff != nullptr && TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1 &&
        photometric == PHOTOMETRIC_PALETTE && TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) == 1)
        return;
    codec::fail(name, FailureKind::TiffPaletteWithoutColours);
}

// Why the library's RGBA interface takes no such picture, in our words.
[[noreturn]] void failLayout(const std::string& name, TIFF* tiff) {
    std::uint16_t compression = COMPRESSION_NONE, bits = 1, format = SAMPLEFORMAT_UINT, samples = 1;
    std::uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (TIFFIsCODECConfigured(compression) == 0)
        codec::fail(name, FailureKind::TiffCompression, {codec::number(compression)});
    if (format == SAMPLEFORMAT_IEEEFP) codec::fail(name, FailureKind::TiffFloatSamples);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
        codec::fail(name, FailureKind::TiffSampleBits, {codec::number(bits)});
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1)
        codec::fail(name, FailureKind::TiffColourModel,
                    {codec::number(photometric), codec::number(samples), codec::number(bits)});
    codec::fail(name, FailureKind::TiffNoColourModel, {codec::number(samples), codec::number(bits)});
}

// ---------------------------------------------------------------------------------------------
// Decoding, each strip and tile exactly once. The library's RGBA interface decodes a strip from its
// start for every band of rows asked of it, so reading a picture of one tall strip a band at a time
// cost the square of its height; here the data are decoded in order and only the interface's
// conversion to RGBA (its "put" routines, which know every colour layout) is used.

// The row, strip or tile (kind) of the given index, counted from 0, that cannot be decoded.
[[noreturn]] void failData(const std::string& name, FailureKind kind, std::uint64_t index,
                           std::uint64_t count) {
    codec::fail(name, kind, {codec::number(index + 1), codec::number(count)});
}

template <class T>
void resizeOrFail(std::vector<T>& buffer, std::size_t size, const std::string& name) {
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        codec::fail(name, FailureKind::NoMemoryToDecode, {"TIFF"});
    } catch (const std::length_error&) {
        codec::fail(name, FailureKind::NoMemoryToDecode, {"TIFF"});
    }
}

struct Decoding {
    TIFFRGBAImage& image;
    Bitmap& picture;
    const std::string& name;
    bool straightAlpha;
    const CmykToSrgb* cmyk;  // CMYK inks handed over as stored (cmykPassThrough), converted by their profile
    std::vector<std::uint32_t> raster;
};

// Where converted pixels go in the picture: rows of w pixels from (x, y).
struct Region {
    int x = 0;
    int y = 0;
    int w = 0;
    int rows = 0;
};

// Lays the region's pixels of the library's packed RGBA on white, or converts its CMYK inks.
void rgbaOnWhite(const std::uint32_t* raster, Region region, const Decoding& d) {
    Bitmap& picture = d.picture;
    const bool straightAlpha = d.straightAlpha;
    for (int r = 0; r < region.rows; ++r) {
        const std::uint32_t* in = raster + static_cast<std::size_t>(r) * static_cast<std::size_t>(region.w);
        std::uint8_t* out = picture.row(region.y + r) + static_cast<std::size_t>(region.x) * 3;
        if (d.cmyk != nullptr) {
            d.cmyk->convertRow(reinterpret_cast<const std::uint8_t*>(in), out, region.w);
            continue;
        }
        for (int i = 0; i < region.w; ++i, out += 3) {
            const std::uint32_t p = in[i];
            const int a = static_cast<int>(TIFFGetA(p));
            const int red = static_cast<int>(TIFFGetR(p));
            const int green = static_cast<int>(TIFFGetG(p));
            const int blue = static_cast<int>(TIFFGetB(p));
            if (straightAlpha) {
                const int paper = 255 * (255 - a);
                out[0] = static_cast<std::uint8_t>((blue * a + paper + 127) / 255);
                out[1] = static_cast<std::uint8_t>((green * a + paper + 127) / 255);
                out[2] = static_cast<std::uint8_t>((red * a + paper + 127) / 255);
            } else {
                // Premultiplied: white shows through by what the alpha leaves uncovered. A damaged file
                // may hold colour above its alpha; it saturates.
                out[0] = static_cast<std::uint8_t>(std::min(255, blue + 255 - a));
                out[1] = static_cast<std::uint8_t>(std::min(255, green + 255 - a));
                out[2] = static_cast<std::uint8_t>(std::min(255, red + 255 - a));
            }
        }
    }
}

// Where the decoded samples of one plane come from.
struct Plane {
    TIFF* tiff = nullptr;
    std::uint16_t sample = 0;
    std::vector<unsigned char> rows;
};

// Strips, read a row after another with TIFFReadScanline (which goes on where the last row ended),
// converted a band at a time. Planes stored apart are read through a handle each, so that each
// plane's strips too are decoded once, in order.
void decodeStripsInOrder(Decoding& d, std::vector<Plane>& planes, tmsize_t scanline) {
    const int width = d.picture.width();
    const int height = d.picture.height();
    const int band = std::min(height, kRowsPerChunk);
    for (Plane& plane : planes)
        resizeOrFail(plane.rows, static_cast<std::size_t>(scanline) * static_cast<std::size_t>(band), d.name);
    resizeOrFail(d.raster, static_cast<std::size_t>(width) * static_cast<std::size_t>(band), d.name);
    for (int top = 0; top < height; top += band) {
        const int rows = std::min(band, height - top);
        for (Plane& plane : planes) {
            for (int r = 0; r < rows; ++r) {
                const auto row = static_cast<std::uint32_t>(top + r);
                if (TIFFReadScanline(plane.tiff, plane.rows.data() + static_cast<std::size_t>(r) * scanline,
                                     row, plane.sample) < 0)
                    failData(d.name, FailureKind::TiffRowDamaged, row, static_cast<std::uint64_t>(height));
            }
        }
        const auto w = static_cast<std::uint32_t>(width);
        const auto y = static_cast<std::uint32_t>(top);
        const auto h = static_cast<std::uint32_t>(rows);
        if (d.image.isContig) {
            d.image.put.contig(&d.image, d.raster.data(), 0, y, w, h, 0, 0, planes[0].rows.data());
        } else {
            unsigned char* red = planes[0].rows.data();
            unsigned char* green = planes.size() > 2 ? planes[1].rows.data() : red;
            unsigned char* blue = planes.size() > 2 ? planes[2].rows.data() : red;
            unsigned char* alpha = d.image.alpha != 0 ? planes.back().rows.data() : nullptr;
            d.image.put.separate(&d.image, d.raster.data(), 0, y, w, h, 0, 0, red, green, blue, alpha);
        }
        rgbaOnWhite(d.raster.data(), {0, top, width, rows}, d);
    }
}

// Strips decoded whole, once each: subsampled YCbCr, whose rows share blocks of samples, and the codecs
// that decode only whole strips (JBIG).
void decodeWholeStrips(Decoding& d, TIFF* tiff, std::uint16_t blockRows) {
    const int width = d.picture.width();
    const int height = d.picture.height();
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const int stripRows = static_cast<int>(std::min<std::uint32_t>(std::max<std::uint32_t>(rowsPerStrip, 1),
                                                                   static_cast<std::uint32_t>(height)));
    // A band a whole number of sample blocks high.
    const int band = std::max<int>(blockRows, kRowsPerChunk / blockRows * blockRows);
    std::vector<unsigned char> strip;
    resizeOrFail(strip, static_cast<std::size_t>(TIFFStripSize(tiff)), d.name);
    resizeOrFail(d.raster, static_cast<std::size_t>(width) * static_cast<std::size_t>(band), d.name);
    const std::uint32_t strips = TIFFNumberOfStrips(tiff);
    for (int top = 0; top < height; top += stripRows) {
        const std::uint32_t index = TIFFComputeStrip(tiff, static_cast<std::uint32_t>(top), 0);
        if (TIFFReadEncodedStrip(tiff, index, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
            failData(d.name, FailureKind::TiffStripDamaged, index, strips);
        const int rowsHere = std::min(stripRows, height - top);
        for (int first = 0; first < rowsHere; first += band) {
            const int rows = std::min(band, rowsHere - first);
            unsigned char* samples = strip.data() + TIFFVStripSize(tiff, static_cast<std::uint32_t>(first));
            d.image.put.contig(&d.image, d.raster.data(), 0, static_cast<std::uint32_t>(top + first),
                               static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows), 0, 0,
                               samples);
            rgbaOnWhite(d.raster.data(), {0, top + first, width, rows}, d);
        }
    }
}

// Tiles, each decoded once and converted on its own.
void decodeTiles(Decoding& d, TIFF* tiff, int planes) {
    const int width = d.picture.width();
    const int height = d.picture.height();
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0)
        codec::fail(d.name, FailureKind::TiffTilesNoSize);
    // A tile's samples may not outgrow the picture's own by much: tiles far larger than the picture
    // are a lie of the header.
    const std::uint64_t pictureBytes =
        static_cast<std::uint64_t>(TIFFScanlineSize64(tiff)) * static_cast<std::uint64_t>(height);
    if (static_cast<std::uint64_t>(tileBytes) >
        std::max<std::uint64_t>(std::uint64_t{64} << 20, 4 * pictureBytes))
        codec::fail(d.name, FailureKind::TiffTilesTooLarge,
                    {codec::number(tileWidth), codec::number(tileHeight)});
    std::vector<std::vector<unsigned char>> samples(static_cast<std::size_t>(planes));
    for (std::vector<unsigned char>& plane : samples)
        resizeOrFail(plane, static_cast<std::size_t>(tileBytes), d.name);
    const std::uint32_t w = std::min<std::uint32_t>(tileWidth, static_cast<std::uint32_t>(width));
    const std::uint32_t h = std::min<std::uint32_t>(tileHeight, static_cast<std::uint32_t>(height));
    resizeOrFail(d.raster, static_cast<std::size_t>(w) * h, d.name);
    const std::uint32_t tiles = TIFFNumberOfTiles(tiff);
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(height); y += tileHeight) {
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(width); x += tileWidth) {
            for (int p = 0; p < planes; ++p) {
                const auto sample = static_cast<std::uint16_t>(p);
                if (TIFFReadTile(tiff, samples[static_cast<std::size_t>(p)].data(), x, y, 0, sample) < 0)
                    failData(d.name, FailureKind::TiffTileDamaged, TIFFComputeTile(tiff, x, y, 0, sample),
                             tiles);
            }
            const std::uint32_t across = std::min(tileWidth, static_cast<std::uint32_t>(width) - x);
            const std::uint32_t down = std::min(tileHeight, static_cast<std::uint32_t>(height) - y);
            const auto skip =
                static_cast<std::int32_t>(tileWidth - across);  // the tile's columns past the picture
            if (d.image.isContig) {
                d.image.put.contig(&d.image, d.raster.data(), x, y, across, down, skip, 0, samples[0].data());
            } else {
                unsigned char* red = samples[0].data();
                unsigned char* green = planes > 2 ? samples[1].data() : red;
                unsigned char* blue = planes > 2 ? samples[2].data() : red;
                unsigned char* alpha = d.image.alpha != 0 ? samples.back().data() : nullptr;
                d.image.put.separate(&d.image, d.raster.data(), x, y, across, down, skip, 0, red, green, blue,
                                     alpha);
            }
            rgbaOnWhite(
                d.raster.data(),
                {static_cast<int>(x), static_cast<int>(y), static_cast<int>(across), static_cast<int>(down)},
                d);
        }
    }
}

}  // namespace

Bitmap decodeTiff(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                  std::int64_t maxPixels, PictureFileNotes* notes) {
    const std::string& name = nameForErrors;
    if (bytes.empty()) codec::fail(name, FailureKind::FileEmpty);

    TiffMemory memory;
    memory.data = bytes.data();
    memory.size = bytes.size();
    TiffErrors errors;
    TiffHandle tiff;
    try {
        tiff = openMemory(name, "r", memory, errors);
    } catch (const std::bad_alloc&) {
        codec::fail(name, FailureKind::NoMemoryToDecode, {"TIFF"});
    }
    if (!tiff) {
        refuseAPaletteWithoutColours(bytes, nullptr, name);
        codec::fail(name, FailureKind::TiffHeaderDamaged);
    }
    // A camera's RAW file shows its small preview as the first page: refused, never drawn from it.
    if (hasCameraRawSignature(bytes) || tiff::holdsCameraRaw(tiff.get()))
        codec::fail(name, FailureKind::CameraRaw);
    refuseAPaletteWithoutColours(bytes, tiff.get(), name);
    if (notes != nullptr) notes->pages = tiff::pageCount(tiff.get());
    errors.message.clear();  // what the walk through the directories met is no fault of the first page

    std::uint32_t width32 = 0, height32 = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width32);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height32);
    codec::checkPictureSize(width32, height32, name, maxPixels);
    const int width = static_cast<int>(width32);
    const int height = static_cast<int>(height32);

    char reason[1024] = {};
    if (TIFFRGBAImageOK(tiff.get(), reason) == 0) failLayout(name, tiff.get());
    RgbaImage rgba;
    if (TIFFRGBAImageBegin(&rgba.image, tiff.get(), 1, reason) == 0) failLayout(name, tiff.get());
    rgba.begun = true;
    // The rows as stored (the conversion routines below never turn them), turned upright at the end
    // by the same rule as every other format's.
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
    Decoding decoding{rgba.image, picture, name, straightAlpha, managedCmyk.usable() ? &managedCmyk : nullptr,
                      {}};
    // The planes the conversion reads: one where samples lie together; else the colour planes (one of
    // grey or a palette, three of colour) and the alpha plane after them.
    const int colourPlanes =
        (rgba.image.photometric == PHOTOMETRIC_MINISBLACK ||
         rgba.image.photometric == PHOTOMETRIC_MINISWHITE || rgba.image.photometric == PHOTOMETRIC_PALETTE)
            ? 1
            : 3;
    const int planes = rgba.image.isContig ? 1 : colourPlanes + (rgba.image.alpha != 0 ? 1 : 0);
    std::uint16_t blockColumns = 1, blockRows = 1;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_YCBCRSUBSAMPLING, &blockColumns, &blockRows);
    const bool subsampled =
        rgba.image.photometric == PHOTOMETRIC_YCBCR && (blockColumns > 1 || blockRows > 1);
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsTiled(tiff.get()) != 0) {
        decodeTiles(decoding, tiff.get(), planes);
    } else if (rgba.image.isContig && (subsampled || compression == COMPRESSION_JBIG)) {
        decodeWholeStrips(decoding, tiff.get(), subsampled ? std::max<std::uint16_t>(blockRows, 1) : 1);
    } else {
        // A handle of its own for every plane after the first, each reading its plane in order.
        std::vector<TiffMemory> memories(static_cast<std::size_t>(planes - 1), memory);
        std::vector<TiffHandle> handles;
        std::vector<Plane> rows(static_cast<std::size_t>(planes));
        rows[0].tiff = tiff.get();
        for (int p = 1; p < planes; ++p) {
            TiffMemory& own = memories[static_cast<std::size_t>(p - 1)];
            own.position = 0;
            try {
                handles.push_back(openMemory(name, "r", own, errors));
            } catch (const std::bad_alloc&) {
                codec::fail(name, FailureKind::NoMemoryToDecode, {"TIFF"});
            }
            if (!handles.back()) codec::fail(name, FailureKind::NoMemoryToDecode, {"TIFF"});
            rows[static_cast<std::size_t>(p)].tiff = handles.back().get();
            // The alpha plane follows the colour planes.
            rows[static_cast<std::size_t>(p)].sample = static_cast<std::uint16_t>(p);
        }
        const tmsize_t scanline = TIFFScanlineSize(tiff.get());
        if (scanline <= 0) codec::fail(name, FailureKind::TiffRowsNoSize);
        decodeStripsInOrder(decoding, rows, scanline);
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
    if (picture.empty()) throw PictureFileError(FailureKind::EmptyPictureNotSaved, {}, {"TIFF"});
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
            throw PictureFileError(FailureKind::CannotEncode, {}, {"TIFF", reasonOf(errors, "no file")});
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
            throw PictureFileError(FailureKind::CannotEncode, {}, {"TIFF", reasonOf(errors, "write failed")});
    } catch (const std::bad_alloc&) {
        throw PictureFileError(FailureKind::NoMemoryToEncode, {}, {"TIFF"});
    }
    out.resize(memory.size);
    return out;
}

}  // namespace gr
