// JPEG through libjpeg-turbo: full-size decoding straight into the picture's blue-green-red rows, and
// encoding at a fixed quality with the library's defaults (baseline, exact integer DCT, its SIMD code).
//
// libjpeg reports fatal errors through error_exit, which by default calls exit(). Ours jumps back with
// longjmp instead. The C++ rules for that: the function that calls setjmp (guarded below) and every
// frame between it and the longjmp may hold only objects without destructors, so each guarded step is
// a lambda over plain libjpeg calls and pointers; everything that owns memory lives outside.

// jpeglib.h needs size_t and FILE declared before it, and jerror.h needs jpeglib.h.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/codecs/codec_support.h"
#include "engine/codecs/picture_file.h"

namespace gr {

namespace {

struct JpegErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to the whole manager
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;
};

JpegErrorManager& managerOf(j_common_ptr cinfo) {
    return *reinterpret_cast<JpegErrorManager*>(cinfo->err);
}

void onFatalError(j_common_ptr cinfo) {
    JpegErrorManager& manager = managerOf(cinfo);
    manager.code = manager.pub.msg_code;
    (*manager.pub.format_message)(cinfo, manager.message);
    std::longjmp(manager.jump, 1);
}

// Warnings that mean picture data is missing or damaged. libjpeg would carry on and hand back a
// picture with grey or smeared rows; we refuse it rather than pass off a damaged photo as whole.
// (A truncated file shows up as JWRN_JPEG_EOF: the memory source inserts a fake end marker.)
bool damagesPicture(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            return true;
        default:
            // Stray bytes between segments, an unknown JFIF revision or Adobe transform, a bad
            // ICC marker, an odd progression: the pixels still decode completely.
            return false;
    }
}

void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace output, not a problem
    if (damagesPicture(cinfo->err->msg_code)) onFatalError(cinfo);
    cinfo->err->num_warnings++;
}

void installErrorManager(JpegErrorManager& manager) {
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = onFatalError;
    manager.pub.emit_message = onMessage;
    manager.message[0] = '\0';
    manager.code = 0;
}

// Runs one step of libjpeg work; false when libjpeg gave up (the reason is in the manager).
template <class Step>
bool guarded(JpegErrorManager& manager, Step&& step) {
    if (setjmp(manager.jump) != 0) return false;
    step();
    return true;
}

class Decompressor {
  public:
    Decompressor() {
        std::memset(&info, 0, sizeof info);
        installErrorManager(errors);
        info.err = &errors.pub;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }  // safe on a zeroed or half-made object
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct info;
    JpegErrorManager errors;
};

[[noreturn]] void failDecoding(const JpegErrorManager& errors, const std::string& name) {
    if (errors.code == JWRN_JPEG_EOF) codec::fail(name, "the JPEG file is truncated");
    if (errors.code == JERR_OUT_OF_MEMORY) codec::fail(name, "not enough memory to decode the JPEG picture");
    codec::fail(name, std::string("the JPEG picture cannot be decoded: ") + errors.message);
}

// Adobe applications store CMYK (and YCCK) JPEGs with every value inverted, 255 meaning no ink, and say
// so with their APP14 marker; other writers store plain ink amounts.
void cmykRowToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Now 255 means no ink: each channel is its own paper-coverage times black's, rounded.
        bgr[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        bgr[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        bgr[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

}  // namespace

Bitmap decodeJpeg(std::span<const unsigned char> bytes, const std::string& nameForErrors) {
    const std::string& name = nameForErrors;
    if (bytes.empty()) codec::fail(name, "the file is empty");

    Decompressor d;
    jpeg_decompress_struct* info = &d.info;
    const unsigned char* data = bytes.data();
    const auto size = static_cast<unsigned long>(bytes.size());
    if (!guarded(d.errors, [info, data, size] {
            jpeg_create_decompress(info);
            jpeg_mem_src(info, data, size);
            jpeg_read_header(info, TRUE);
        })) {
        failDecoding(d.errors, name);
    }

    codec::checkPictureSize(info->image_width, info->image_height, name);
    bool cmyk = false;
    switch (info->jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            info->out_color_space = JCS_EXT_BGR;  // libjpeg-turbo writes our byte order directly
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info->out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default:
            codec::fail(name, "the JPEG picture has an unsupported colour layout (" +
                                  std::to_string(info->num_components) + " components)");
    }
    const bool inverted = info->saw_Adobe_marker != 0;

    const int width = static_cast<int>(info->image_width);
    const int height = static_cast<int>(info->image_height);
    Bitmap picture = codec::allocatePicture(width, height, name);
    std::vector<JSAMPLE> cmykRow;
    if (cmyk) {
        try {
            cmykRow.resize(static_cast<std::size_t>(width) * 4);
        } catch (const std::bad_alloc&) {
            codec::fail(name, "not enough memory to decode the JPEG picture");
        }
    }

    std::uint8_t* pixels = picture.data();
    const std::size_t stride = picture.stride();
    JSAMPLE* cmykBuffer = cmykRow.data();
    if (!guarded(d.errors, [info, pixels, stride, cmykBuffer, inverted] {
            jpeg_start_decompress(info);
            const int rows = static_cast<int>(info->output_height);
            const int columns = static_cast<int>(info->output_width);
            if (cmykBuffer != nullptr) {
                JSAMPROW line = cmykBuffer;
                while (static_cast<int>(info->output_scanline) < rows) {
                    const int y = static_cast<int>(info->output_scanline);
                    if (jpeg_read_scanlines(info, &line, 1) != 1) break;
                    cmykRowToBgr(cmykBuffer, pixels + static_cast<std::size_t>(y) * stride, columns,
                                 inverted);
                }
            } else {
                // Several rows per call where the library can give them (it decodes in row groups).
                constexpr int kBatch = 16;
                JSAMPROW lines[kBatch];
                while (static_cast<int>(info->output_scanline) < rows) {
                    const int y = static_cast<int>(info->output_scanline);
                    const int count = std::min(kBatch, rows - y);
                    for (int i = 0; i < count; ++i)
                        lines[i] = pixels + static_cast<std::size_t>(y + i) * stride;
                    if (jpeg_read_scanlines(info, lines, static_cast<JDIMENSION>(count)) == 0) break;
                }
            }
            jpeg_finish_decompress(info);
        })) {
        failDecoding(d.errors, name);
    }
    if (info->output_scanline < info->output_height) codec::fail(name, "the JPEG file is truncated");

    const int orientation = jpegExifOrientation(bytes);
    if (orientation != 1) {
        try {
            return applyExifOrientation(picture, orientation);
        } catch (const std::bad_alloc&) {
            codec::fail(name, "not enough memory to turn the picture upright");
        }
    }
    return picture;
}

namespace {

// Collects the encoder's output in a vector; libjpeg's own memory destination cannot be freed safely
// after an error, ours is freed with the vector.
struct VectorDestination {
    jpeg_destination_mgr pub;  // first, see JpegErrorManager
    std::vector<unsigned char>* out;
};

void startDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
    destination->pub.next_output_byte = destination->out->data();
    destination->pub.free_in_buffer = destination->out->size();
}

boolean growDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
    std::vector<unsigned char>& out = *destination->out;
    const std::size_t used = out.size();
    bool grown = false;
    try {
        out.resize(used * 2);
        grown = true;
    } catch (const std::bad_alloc&) {
    }
    // The jump out of libjpeg happens only after the exception above is fully handled.
    if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    destination->pub.next_output_byte = out.data() + used;
    destination->pub.free_in_buffer = out.size() - used;
    return TRUE;
}

void finishDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
    destination->out->resize(destination->out->size() - destination->pub.free_in_buffer);
}

class Compressor {
  public:
    Compressor() {
        std::memset(&info, 0, sizeof info);
        installErrorManager(errors);
        info.err = &errors.pub;
    }
    ~Compressor() { jpeg_destroy_compress(&info); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    jpeg_compress_struct info;
    JpegErrorManager errors;
};

}  // namespace

std::vector<unsigned char> encodeJpeg(const Bitmap& picture, int quality) {
    if (picture.empty()) throw PictureFileError("an empty picture cannot be saved as JPEG");

    std::vector<unsigned char> out;
    try {
        // About a third of a byte a pixel covers most photos at quality 90 without growing.
        out.resize(std::max<std::size_t>(65536, picture.byteSize() / 8));
    } catch (const std::bad_alloc&) {
        throw PictureFileError("not enough memory to encode the JPEG picture");
    }
    VectorDestination destination{};
    destination.pub.init_destination = startDestination;
    destination.pub.empty_output_buffer = growDestination;
    destination.pub.term_destination = finishDestination;
    destination.out = &out;

    Compressor c;
    jpeg_compress_struct* info = &c.info;
    jpeg_destination_mgr* dest = &destination.pub;
    const std::uint8_t* pixels = picture.data();
    const std::size_t stride = picture.stride();
    const auto width = static_cast<JDIMENSION>(picture.width());
    const auto height = static_cast<JDIMENSION>(picture.height());
    const int clampedQuality = std::clamp(quality, 1, 100);
    if (!guarded(c.errors, [info, dest, pixels, stride, width, height, clampedQuality] {
            jpeg_create_compress(info);
            info->dest = dest;
            info->image_width = width;
            info->image_height = height;
            info->input_components = 3;
            info->in_color_space = JCS_EXT_BGR;
            jpeg_set_defaults(info);
            jpeg_set_quality(info, clampedQuality, TRUE);
            jpeg_start_compress(info, TRUE);
            constexpr JDIMENSION kBatch = 16;
            JSAMPROW lines[kBatch];
            while (info->next_scanline < info->image_height) {
                const JDIMENSION y = info->next_scanline;
                const JDIMENSION count = std::min(kBatch, info->image_height - y);
                for (JDIMENSION i = 0; i < count; ++i) {
                    // libjpeg takes non-const rows but only reads them.
                    lines[i] = const_cast<JSAMPROW>(pixels + static_cast<std::size_t>(y + i) * stride);
                }
                jpeg_write_scanlines(info, lines, count);
            }
            jpeg_finish_compress(info);
        })) {
        if (c.errors.code == JERR_OUT_OF_MEMORY)
            throw PictureFileError("not enough memory to encode the JPEG picture");
        throw PictureFileError(std::string("the JPEG picture cannot be encoded: ") + c.errors.message);
    }
    return out;
}

}  // namespace gr
