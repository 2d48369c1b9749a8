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
#include <csetjmp>
#include <cstdio>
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

struct MemorySource {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
    PngErrors* errors;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > source->size - source->position) {
        source->errors->truncated = true;
        png_error(png, "the file ends early");
    }
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

class PngReader {
  public:
    explicit PngReader(PngErrors& errors) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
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

[[noreturn]] void failDecoding(const PngErrors& errors, const std::string& name) {
    if (errors.truncated) codec::fail(name, "the PNG file is truncated");
    if (errors.outOfMemory) codec::fail(name, "not enough memory to decode the PNG picture");
    codec::fail(name, std::string("the PNG picture cannot be decoded: ") + errors.message);
}

}  // namespace

Bitmap decodePng(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                 std::int64_t maxPixels) {
    const std::string& name = nameForErrors;
    if (bytes.empty()) codec::fail(name, "the file is empty");
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) codec::fail(name, "not a PNG picture");

    PngErrors errors{};
    PngReader reader(errors);
    if (reader.png == nullptr || reader.info == nullptr)
        codec::fail(name, "not enough memory to decode the PNG picture");
    png_structp png = reader.png;
    png_infop info = reader.info;
    MemorySource source{bytes.data(), bytes.size(), 0, &errors};
    MemorySource* sourcePointer = &source;
    if (!guarded(errors, [png, info, sourcePointer] {
            png_set_read_fn(png, sourcePointer, readFromMemory);
            // Any size the format can state reaches our own check, which names the limit in force.
            png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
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
        codec::fail(name, "the PNG data of " + std::to_string(data) +
                              " bytes are far too few for a picture of " + codec::sizeText(width, height) +
                              " pixels (it is truncated or its header is wrong)");
    }

    int passes = 1;
    png_size_t rowBytes = 0;
    if (!guarded(errors, [png, info, &passes, &rowBytes] {
            const int colourType = png_get_color_type(png, info);
            const int depth = png_get_bit_depth(png, info);
            if (depth == 16) png_set_scale_16(png);  // rounds, where stripping would cut
            if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
            if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
            if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
            if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_gray_to_rgb(png);
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha already
            passes = png_set_interlace_handling(png);
            png_read_update_info(png, info);
            rowBytes = png_get_rowbytes(png, info);
        })) {
        failDecoding(errors, name);
    }
    const std::size_t rgbaRowBytes = static_cast<std::size_t>(width) * 4;
    if (rowBytes != rgbaRowBytes) codec::fail(name, "the PNG picture has an unsupported pixel layout");

    Bitmap picture = codec::allocatePicture(width, height, name);
    // The decoder fills the rows from the top on this thread; the pages below come in meanwhile.
    const FirstTouchFromTheEnd touch(picture);
    // An interlaced picture arrives in several passes over the whole picture, so it needs all its
    // rows at once; otherwise one row at a time is laid on white as it comes.
    const bool interlaced = passes > 1;
    std::vector<unsigned char> rgba;
    try {
        rgba.resize(rgbaRowBytes * static_cast<std::size_t>(interlaced ? height : 1));
    } catch (const std::bad_alloc&) {
        codec::fail(name, "not enough memory to decode the PNG picture");
    }
    unsigned char* rows = rgba.data();
    std::uint8_t* pixels = picture.data();
    const std::size_t stride = picture.stride();
    if (!guarded(errors, [png, rows, pixels, stride, width, height, passes, interlaced, rgbaRowBytes] {
            if (!interlaced) {
                for (int y = 0; y < height; ++y) {
                    png_read_row(png, rows, nullptr);
                    codec::rgbaRowOnWhite(rows, pixels + static_cast<std::size_t>(y) * stride, width);
                }
                return;
            }
            for (int pass = 0; pass < passes; ++pass) {
                for (int y = 0; y < height; ++y)
                    png_read_row(png, rows + static_cast<std::size_t>(y) * rgbaRowBytes, nullptr);
            }
            for (int y = 0; y < height; ++y) {
                codec::rgbaRowOnWhite(rows + static_cast<std::size_t>(y) * rgbaRowBytes,
                                      pixels + static_cast<std::size_t>(y) * stride, width);
            }
        })) {
        failDecoding(errors, name);
    }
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
    if (picture.empty()) throw PictureFileError("an empty picture cannot be saved as PNG");
    std::vector<unsigned char> out;
    PngErrors errors{};
    PngWriter writer(errors);
    if (writer.png == nullptr || writer.info == nullptr)
        throw PictureFileError("not enough memory to encode the PNG picture");
    try {
        out.reserve(std::max<std::size_t>(65536, picture.byteSize() / 2));
    } catch (const std::bad_alloc&) {
        throw PictureFileError("not enough memory to encode the PNG picture");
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
        if (errors.outOfMemory) throw PictureFileError("not enough memory to encode the PNG picture");
        throw PictureFileError(std::string("the PNG picture cannot be encoded: ") + errors.message);
    }
    return out;
}

}  // namespace gr
