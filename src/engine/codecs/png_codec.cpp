// PNG through libpng. Every colour type comes out as straight red-green-blue-alpha bytes (16-bit
// channels scaled with rounding, palettes and grey expanded, a transparent colour made alpha), which
// is then laid on white.
//
// libpng reports fatal errors through a callback that must not return; ours jumps back with longjmp.
// As with JPEG, the function that calls setjmp and every frame the jump crosses hold only objects
// without destructors: each guarded step is a lambda over plain libpng calls and pointers, and
// everything that owns memory lives outside it.

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/codecs/codec_support.h"
#include "engine/codecs/colour_profile.h"
#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/first_touch.h"

namespace gr {

namespace {

struct PngErrors {
    std::jmp_buf jump;
    char message[256];
    bool truncated;
    bool outOfMemory;
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message != nullptr ? message : "");
    std::longjmp(errors->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) {
    // Unknown or slightly damaged ancillary chunks (text, times, profiles): the pixels still decode.
}

template <class Step>
bool guarded(PngErrors& errors, Step&& step) {
    if (setjmp(errors.jump) != 0) return false;
    step();
    return true;
}

// What the library may still read once the last row is in: the rest of the last data chunk and its
// check sum, which an encoder ends within a few bytes of that row. Data beyond (a deflate stream that
// goes on for gigabytes after the picture) is never inflated.
constexpr std::size_t kBytesAfterTheLastRow = std::size_t{16} << 10;

struct MemorySource {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
    PngErrors* errors;
    std::uint64_t rowsLeft = 0;  // data rows (of every pass) still to come
    bool allRowsIn = false;
    std::size_t bytesAfterTheLastRow = 0;
    bool stoppedAfterTheLastRow = false;  // reading stopped there, every row being in
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (source->allRowsIn) {
        source->bytesAfterTheLastRow += length;
        if (source->bytesAfterTheLastRow > kBytesAfterTheLastRow) {
            source->stoppedAfterTheLastRow = true;
            png_error(png, "the picture is complete");
        }
    }
    if (length > source->size - source->position) {
        source->errors->truncated = true;
        png_error(png, "the file ends early");
    }
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// Called by the library for every data row it has decoded (the last of its transformations), before
// it looks for the end of the data.
void countDataRow(png_structp png, png_row_infop, png_bytep) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (source->rowsLeft > 0 && --source->rowsLeft == 0) source->allRowsIn = true;
}

// The rows the library decodes: every row, or each interlacing pass's rows where the pass has columns.
std::uint64_t dataRows(png_structp png, png_infop info) {
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) return height;
    std::uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass) {
        if (PNG_PASS_COLS(width, pass) > 0) rows += PNG_PASS_ROWS(height, pass);
    }
    return rows;
}

// No chunk the library keeps or decompresses (an ICC profile, EXIF) may ask for more than this; a
// real one is far smaller.
constexpr png_alloc_size_t kMaxPngChunkBytes = png_alloc_size_t{8} << 20;
// Nor may any one block the library takes for a file: a chunk that claims more (a text chunk of 2 GB
// in a 56-byte file) is skipped as a viewer skips it, or found truncated, without the memory being
// taken. The library's row buffers stay far below it.
constexpr png_alloc_size_t kMaxPngAllocation = png_alloc_size_t{16} << 20;
// Ancillary chunks the library keeps from one file.
constexpr png_uint_32 kMaxPngKeptChunks = 64;
// Chunks the program has no use for: skipped unread, whatever size they claim.
constexpr png_byte kUnusedChunks[] = "tEXt\0zTXt\0iTXt\0sPLT\0pCAL\0sCAL";
constexpr int kUnusedChunkCount = 6;

png_voidp allocateWithinLimit(png_structp, png_alloc_size_t size) {
    return size <= kMaxPngAllocation ? std::malloc(size) : nullptr;
}

void freeAllocation(png_structp, png_voidp block) {
    std::free(block);
}

void setChunkLimits(png_structp png) {
    // Any size the format can state reaches our own check, which names the limit in force.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_chunk_cache_max(png, kMaxPngKeptChunks);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks, kUnusedChunkCount);
}

class PngReader {
  public:
    explicit PngReader(PngErrors& errors) {
        png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning, nullptr,
                                       allocateWithinLimit, freeAllocation);
        if (png != nullptr) info = png_create_info_struct(png);
    }
    ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Deflate codes at best 258 repeated bytes in 2 bits: no picture data shrinks further than this.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// The bytes of the picture data chunks (IDAT) the file holds, found by walking its chunk headers.
std::uint64_t compressedDataBytes(std::span<const unsigned char> bytes) {
    std::uint64_t total = 0;
    std::size_t at = 8;  // after the signature
    while (bytes.size() - at >= 8) {
        const std::uint32_t length = png_get_uint_32(bytes.data() + at);
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) total += length;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) break;
        const std::uint64_t next = std::uint64_t{at} + 12 + length;  // length, type, data, check sum
        if (next > bytes.size()) break;
        at = static_cast<std::size_t>(next);
    }
    return std::min<std::uint64_t>(total, bytes.size());
}

// Lays decoded rows on white: straight red-green-blue-alpha from the library, or a palette picture's
// indices looked up here, with the palette's transparency. (The library would draw an index beyond the
// palette black, where the format calls the file damaged.)
class RowsOnWhite {
  public:
    RowsOnWhite(png_structp png, png_infop info, int width)
        : width_(width), palette_(png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
        if (!palette_) return;
        png_colorp colours = nullptr;
        if (png_get_PLTE(png, info, &colours, &colours_) == 0) colours_ = 0;
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) == 0) alphaCount = 0;
        for (int i = 0; i < colours_ && i < 256; ++i) {
            const std::uint8_t rgba[4] = {colours[i].red, colours[i].green, colours[i].blue,
                                          i < alphaCount ? alphas[i] : std::uint8_t{255}};
            codec::rgbaRowOnWhite(rgba, onWhite_[static_cast<std::size_t>(i)].data(), 1);
        }
    }
    // What the library hands over a row: an 8-bit index a pixel, or four bytes.
    std::size_t rowBytes() const { return static_cast<std::size_t>(width_) * (palette_ ? 1 : 4); }
    void lay(const std::uint8_t* row, std::uint8_t* bgr) {
        if (!palette_) {
            codec::rgbaRowOnWhite(row, bgr, width_);
            return;
        }
        int highest = highest_;
        for (int x = 0; x < width_; ++x, bgr += 3) {
            const int index = row[x];
            highest = std::max(highest, index);
            const std::array<std::uint8_t, 3>& colour = onWhite_[static_cast<std::size_t>(index)];
            bgr[0] = colour[0];
            bgr[1] = colour[1];
            bgr[2] = colour[2];
        }
        highest_ = highest;
    }
    void refuseIndicesBeyondThePalette(const std::string& name) const {
        if (!palette_ || highest_ < colours_) return;
        codec::fail(name, FailureKind::PngPaletteIndex, {codec::number(highest_), codec::number(colours_)});
    }

  private:
    int width_;
    bool palette_;
    int colours_ = 0;
    int highest_ = -1;
    std::array<std::array<std::uint8_t, 3>, 256> onWhite_{};
};

[[noreturn]] void failDecoding(const PngErrors& errors, const std::string& name) {
    if (errors.truncated) codec::fail(name, FailureKind::Truncated, {"PNG"});
    if (errors.outOfMemory) codec::fail(name, FailureKind::NoMemoryToDecode, {"PNG"});
    codec::fail(name, FailureKind::CannotDecode, {"PNG", errors.message});
}

}  // namespace

Bitmap decodePng(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                 std::int64_t maxPixels) {
    const std::string& name = nameForErrors;
    if (bytes.empty()) codec::fail(name, FailureKind::FileEmpty);
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) codec::fail(name, FailureKind::PngNotPng);

    PngErrors errors{};
    PngReader reader(errors);
    if (reader.png == nullptr || reader.info == nullptr)
        codec::fail(name, FailureKind::NoMemoryToDecode, {"PNG"});
    png_structp png = reader.png;
    png_infop info = reader.info;
    MemorySource source{bytes.data(), bytes.size(), 0, &errors};
    MemorySource* sourcePointer = &source;
    if (!guarded(errors, [png, info, sourcePointer] {
            png_set_read_fn(png, sourcePointer, readFromMemory);
            setChunkLimits(png);
            png_read_info(png, info);
        })) {
        failDecoding(errors, name);
    }
    codec::checkPictureSize(png_get_image_width(png, info), png_get_image_height(png, info), name, maxPixels);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    const std::uint64_t pixelBits = std::uint64_t{png_get_channels(png, info)} * png_get_bit_depth(png, info);
    const std::uint64_t rawBytes = (std::uint64_t{static_cast<std::uint32_t>(width)} * pixelBits + 7) / 8 *
                                   static_cast<std::uint32_t>(height);
    if (const std::uint64_t data = compressedDataBytes(bytes); data * kMaxDeflateRatio < rawBytes) {
        codec::fail(name, FailureKind::PngFarTooFew,
                    {codec::number(data), codec::number(width), codec::number(height)});
    }

    int passes = 1;
    png_size_t rowBytes = 0;
    if (!guarded(errors, [png, info, &passes, &rowBytes] {
            const int colourType = png_get_color_type(png, info);
            const int depth = png_get_bit_depth(png, info);
            if (colourType == PNG_COLOR_TYPE_PALETTE) {
                if (depth < 8) png_set_packing(png);  // an index a byte, looked up by RowsOnWhite
            } else {
                if (depth == 16) png_set_scale_16(png);  // rounds, where stripping would cut
                if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
                if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
                if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                    png_set_gray_to_rgb(png);
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha already
            }
            passes = png_set_interlace_handling(png);
            png_set_read_user_transform_fn(png, countDataRow);
            png_read_update_info(png, info);
            rowBytes = png_get_rowbytes(png, info);
        })) {
        failDecoding(errors, name);
    }
    RowsOnWhite onWhite(png, info, width);
    const std::size_t decodedRowBytes = onWhite.rowBytes();
    if (rowBytes != decodedRowBytes) codec::fail(name, FailureKind::PngPixelLayout);

    Bitmap picture = codec::allocatePicture(width, height, name);
    // The decoder fills the rows from the top on this thread; the pages below come in meanwhile.
    const FirstTouchFromTheEnd touch(picture);
    // An interlaced picture arrives in several passes over the whole picture, so it needs all its
    // rows at once; otherwise one row at a time is laid on white as it comes.
    const bool interlaced = passes > 1;
    std::vector<unsigned char> decoded;
    try {
        decoded.resize(decodedRowBytes * static_cast<std::size_t>(interlaced ? height : 1));
    } catch (const std::bad_alloc&) {
        codec::fail(name, FailureKind::NoMemoryToDecode, {"PNG"});
    }
    unsigned char* rows = decoded.data();
    RowsOnWhite* lay = &onWhite;
    std::uint8_t* pixels = picture.data();
    const std::size_t stride = picture.stride();
    source.rowsLeft = dataRows(png, info);
    int laidOnWhite = 0;  // rows of a picture that is not interlaced, as they come
    int* laid = &laidOnWhite;
    if (!guarded(errors,
                 [png, rows, pixels, stride, height, passes, interlaced, decodedRowBytes, lay, laid] {
                     if (!interlaced) {
                         for (int y = 0; y < height; ++y) {
                             png_read_row(png, rows, nullptr);
                             lay->lay(rows, pixels + static_cast<std::size_t>(y) * stride);
                             *laid = y + 1;
                         }
                         return;
                     }
                     for (int pass = 0; pass < passes; ++pass) {
                         for (int y = 0; y < height; ++y)
                             png_read_row(png, rows + static_cast<std::size_t>(y) * decodedRowBytes, nullptr);
                     }
                 }) &&
        !source.stoppedAfterTheLastRow) {
        failDecoding(errors, name);
    }
    // Stopped while the library looked past the last row, which it had already handed over.
    if (!interlaced && laidOnWhite == height - 1)
        onWhite.lay(rows, pixels + static_cast<std::size_t>(height - 1) * stride);
    if (interlaced) {
        for (int y = 0; y < height; ++y)
            onWhite.lay(rows + static_cast<std::size_t>(y) * decodedRowBytes,
                        pixels + static_cast<std::size_t>(y) * stride);
    }
    onWhite.refuseIndicesBeyondThePalette(name);
    png_charp profileName = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &profileName, &compression, &profile, &profileLength) != 0)
        convertToSrgb(picture, std::span<const std::uint8_t>(profile, profileLength));
    return codec::upright(std::move(picture), exifOrientation(pngExifBlock(bytes)), name);
}

namespace {

struct VectorSink {
    std::vector<unsigned char>* out;
    PngErrors* errors;
};

void writeToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<VectorSink*>(png_get_io_ptr(png));
    bool stored = false;
    try {
        sink->out->insert(sink->out->end(), data, data + length);
        stored = true;
    } catch (const std::bad_alloc&) {
    }
    // The jump out of libpng happens only after the exception above is fully handled.
    if (!stored) {
        sink->errors->outOfMemory = true;
        png_error(png, "out of memory");
    }
}

void flushNothing(png_structp) {}

class PngWriter {
  public:
    explicit PngWriter(PngErrors& errors) {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
        if (png != nullptr) info = png_create_info_struct(png);
    }
    ~PngWriter() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

}  // namespace

std::vector<unsigned char> encodePng(const Bitmap& picture) {
    if (picture.empty()) throw PictureFileError(FailureKind::EmptyPictureNotSaved, {}, {"PNG"});
    std::vector<unsigned char> out;
    PngErrors errors{};
    PngWriter writer(errors);
    if (writer.png == nullptr || writer.info == nullptr)
        throw PictureFileError(FailureKind::NoMemoryToEncode, {}, {"PNG"});
    try {
        out.reserve(std::max<std::size_t>(65536, picture.byteSize() / 2));
    } catch (const std::bad_alloc&) {
        throw PictureFileError(FailureKind::NoMemoryToEncode, {}, {"PNG"});
    }
    VectorSink sink{&out, &errors};
    VectorSink* sinkPointer = &sink;
    png_structp png = writer.png;
    png_infop info = writer.info;
    const std::uint8_t* pixels = picture.data();
    const std::size_t stride = picture.stride();
    const auto width = static_cast<png_uint_32>(picture.width());
    const auto height = static_cast<png_uint_32>(picture.height());
    if (!guarded(errors, [png, info, sinkPointer, pixels, stride, width, height] {
            png_set_write_fn(png, sinkPointer, writeToVector, flushNothing);
            png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            png_set_bgr(png);  // our rows are blue-green-red
            for (png_uint_32 y = 0; y < height; ++y) {
                // libpng takes non-const rows but only reads them.
                png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * stride));
            }
            png_write_end(png, nullptr);
        })) {
        if (errors.outOfMemory) throw PictureFileError(FailureKind::NoMemoryToEncode, {}, {"PNG"});
        throw PictureFileError(FailureKind::CannotEncode, {}, {"PNG", errors.message});
    }
    return out;
}

}  // namespace gr
