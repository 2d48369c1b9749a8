// JPEG XL through libjxl. The decoder turns the picture upright by the orientation of its code stream
// (the EXIF block the file may also carry is not applied again), converts more than 8 bits to 8, and
// hands the rows to a callback that writes them straight into the picture's blue-green-red rows, on
// the decoder's threads. A lossy (XYB) picture is asked for in sRGB; any other comes with the ICC
// profile of its colours, converted with LittleCMS as for the other formats.

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codecs/codec_support.h"
#include "engine/codecs/colour_profile.h"
#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/parallel.h"

namespace gr {

namespace {

struct DecoderDestroy {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDestroy {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderDestroy>;

// Where the decoder's rows go.
struct Output {
    Bitmap* picture;
    int channels;  // 3, or 4 with alpha
};

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): libjxl's own signature
void writeRow(void* opaque, size_t x, size_t y, size_t count, const void* pixels) {
    const auto* output = static_cast<const Output*>(opaque);
    const auto* in = static_cast<const std::uint8_t*>(pixels);
    std::uint8_t* out = output->picture->row(static_cast<int>(y)) + 3 * x;
    const int width = static_cast<int>(count);
    if (output->channels == 4) {
        codec::rgbaRowOnWhite(in, out, width);
        return;
    }
    for (int i = 0; i < width; ++i, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

[[noreturn]] void failDecoding(JxlDecoderStatus status, const std::string& name) {
    if (status == JXL_DEC_NEED_MORE_INPUT) codec::fail(name, FailureKind::Truncated, {"JPEG XL"});
    codec::fail(name, FailureKind::JxlDamaged);
}

}  // namespace

Bitmap decodeJxl(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                 std::int64_t maxPixels) {
    const std::string& name = nameForErrors;
    if (bytes.empty()) codec::fail(name, FailureKind::FileEmpty);
    Decoder decoder(JxlDecoderCreate(nullptr));
    if (!decoder) codec::fail(name, FailureKind::NoMemoryToDecode, {"JPEG XL"});
    JxlDecoder* d = decoder.get();
    std::unique_ptr<void, RunnerDestroy> runner;
    if (engineThreads() > 1) {
        runner.reset(JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(engineThreads())));
        if (runner) JxlDecoderSetParallelRunner(d, JxlThreadParallelRunner, runner.get());
    }
    if (JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d, bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        codec::fail(name, FailureKind::JxlDecoderNotStarted);
    }
    JxlDecoderCloseInput(d);

    JxlBasicInfo info{};
    JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    Bitmap picture;
    Output output{&picture, 3};
    std::vector<std::uint8_t> profile;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        switch (status) {
            case JXL_DEC_BASIC_INFO: {
                if (JxlDecoderGetBasicInfo(d, &info) != JXL_DEC_SUCCESS) failDecoding(JXL_DEC_ERROR, name);
                if (info.have_animation != 0) codec::fail(name, FailureKind::AnimationNotOpened, {"JPEG XL"});
                // The size before the turn; a quarter turn swaps the sides but not their limits.
                codec::checkPictureSize(info.xsize, info.ysize, name, maxPixels);
                output.channels = info.alpha_bits > 0 ? 4 : 3;
                format.num_channels = static_cast<std::uint32_t>(output.channels);
                if (info.alpha_premultiplied != 0) JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE);
                break;
            }
            case JXL_DEC_COLOR_ENCODING: {
                if (info.uses_original_profile == 0) {
                    JxlColorEncoding srgb{};
                    srgb.color_space =
                        info.num_color_channels == 1 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
                    srgb.white_point = JXL_WHITE_POINT_D65;
                    srgb.primaries = JXL_PRIMARIES_SRGB;
                    srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
                    srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
                    JxlDecoderSetPreferredColorProfile(d, &srgb);
                }
                std::size_t size = 0;
                if (JxlDecoderGetICCProfileSize(d, &format, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
                        JXL_DEC_SUCCESS &&
                    size > 0 && size <= (std::size_t{1} << 24)) {
                    try {
                        profile.resize(size);
                    } catch (const std::bad_alloc&) {
                        codec::fail(name, FailureKind::NoMemoryToDecode, {"JPEG XL"});
                    }
                    if (JxlDecoderGetColorAsICCProfile(d, &format, JXL_COLOR_PROFILE_TARGET_DATA,
                                                       profile.data(), size) != JXL_DEC_SUCCESS)
                        profile.clear();
                }
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
                const auto width = static_cast<int>(turned ? info.ysize : info.xsize);
                const auto height = static_cast<int>(turned ? info.xsize : info.ysize);
                picture = codec::allocatePicture(width, height, name);
                if (JxlDecoderSetImageOutCallback(d, &format, writeRow, &output) != JXL_DEC_SUCCESS)
                    codec::fail(name, FailureKind::PixelLayoutUnreadable, {"JPEG XL"});
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                // The first frame is the picture; an animation was refused above.
                if (picture.empty()) failDecoding(JXL_DEC_ERROR, name);
                convertToSrgb(picture, profile);
                return picture;
            case JXL_DEC_SUCCESS:
                // The stream ended without a picture.
                failDecoding(JXL_DEC_NEED_MORE_INPUT, name);
            default:
                failDecoding(status, name);
        }
    }
}

std::vector<std::uint8_t> jxlExifBlock(std::span<const unsigned char> bytes) {
    Decoder decoder(JxlDecoderCreate(nullptr));
    if (!decoder || bytes.empty()) return {};
    JxlDecoder* d = decoder.get();
    if (JxlDecoderSubscribeEvents(d, JXL_DEC_BOX) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d, bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        return {};
    }
    JxlDecoderCloseInput(d);
    JxlDecoderSetDecompressBoxes(d, JXL_TRUE);  // a "brob" box holds its content compressed
    // Larger than any EXIF block a drawing can carry.
    constexpr std::size_t kMostExif = std::size_t{1} << 20;
    std::vector<std::uint8_t> box;
    bool inExif = false;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        if (status == JXL_DEC_BOX) {
            if (inExif) break;  // the EXIF box ended where the next one starts
            JxlBoxType type{};
            if (JxlDecoderGetBoxType(d, type, JXL_TRUE) != JXL_DEC_SUCCESS) return {};
            if (std::string_view(type, 4) == "Exif") {
                inExif = true;
                box.resize(65536);
                if (JxlDecoderSetBoxBuffer(d, box.data(), box.size()) != JXL_DEC_SUCCESS) return {};
            }
        } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
            const std::size_t used = box.size() - JxlDecoderReleaseBoxBuffer(d);
            if (box.size() >= kMostExif) return {};
            box.resize(box.size() * 2);
            if (JxlDecoderSetBoxBuffer(d, box.data() + used, box.size() - used) != JXL_DEC_SUCCESS) return {};
        } else {
            // The end of the file, or damage: whatever came of the EXIF box is all there is.
            break;
        }
    }
    if (!inExif) return {};
    box.resize(box.size() - JxlDecoderReleaseBoxBuffer(d));
    // The box starts with the offset of the TIFF header from the end of those four bytes.
    if (box.size() < 4 + 8) return {};
    const std::uint32_t offset =
        (std::uint32_t{box[0]} << 24) | (std::uint32_t{box[1]} << 16) | (std::uint32_t{box[2]} << 8) | box[3];
    if (offset > box.size() - 4) return {};
    return exifBlockFromTiffHeader(std::span<const std::uint8_t>(box).subspan(4 + offset));
}

}  // namespace gr
