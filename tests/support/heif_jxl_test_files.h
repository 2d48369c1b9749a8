#pragma once
// HEIC, AVIF and JPEG XL files made by the libraries' own encoders (libheif with x265 and aom, libjxl),
// small and made on the spot: a picture as its blue-green-red rows, with the options a test asks for
// (a turn stored by the container, an EXIF block, a colour profile or an nclx description, 10 or 12
// bits, alpha, more images in the file).

#include <jxl/encode.h>
#include <libheif/heif.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/bitmap.h"

namespace gr::heif_jxl_test {

using Bytes = std::vector<unsigned char>;

// Alpha of a pixel, for files with an alpha channel.
using AlphaOf = std::function<int(int x, int y)>;

struct HeifOptions {
    heif_compression_format compression = heif_compression_HEVC;  // or heif_compression_AV1
    int quality = 92;
    bool lossless = false;
    int orientation = 1;  // stored as irot / imir
    Bytes exif{};         // "Exif\0\0" and a TIFF header, or the TIFF header alone
    Bytes icc{};
    const heif_color_profile_nclx* nclx = nullptr;
    int bitDepth = 8;  // 10 and 12 as the encoders take them
    AlphaOf alpha{};
    std::vector<Bitmap> moreImages{};  // further top-level images
    int primary = 0;                   // which image is the primary one: 0 the picture, 1.. moreImages
};

namespace detail {

inline void check(const heif_error& error, const char* what) {
    if (error.code != heif_error_Ok)
        throw std::runtime_error(std::string(what) + ": " + (error.message != nullptr ? error.message : ""));
}

inline heif_error appendBytes(heif_context*, const void* data, size_t size, void* user) {
    auto* out = static_cast<Bytes*>(user);
    const auto* begin = static_cast<const unsigned char*>(data);
    out->insert(out->end(), begin, begin + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

inline heif_image* heifImage(const Bitmap& picture, const HeifOptions& options) {
    const int w = picture.width(), h = picture.height();
    const bool alpha = static_cast<bool>(options.alpha);
    heif_image* image = nullptr;
    if (options.bitDepth > 8) {
        // Deep pictures as planes of their own, as a 16-bit PNG would be given to the encoder.
        check(heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_444, &image), "heif_image_create");
        const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha};
        const int shift = options.bitDepth - 8;
        for (int c = 0; c < (alpha ? 4 : 3); ++c) {
            check(heif_image_add_plane(image, channels[c], w, h, options.bitDepth), "heif_image_add_plane");
            int stride = 0;
            std::uint8_t* plane = heif_image_get_plane(image, channels[c], &stride);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int v8 = c == 3 ? options.alpha(x, y) : picture.row(y)[3 * x + 2 - c];
                    // The 8-bit value spread over the deeper range, as a camera's would be.
                    const auto v = static_cast<std::uint16_t>((v8 << shift) | (v8 >> (8 - shift)));
                    std::memcpy(plane + y * stride + x * 2, &v, 2);
                }
            }
        }
    } else {
        check(heif_image_create(w, h, heif_colorspace_RGB,
                                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image),
              "heif_image_create");
        check(heif_image_add_plane(image, heif_channel_interleaved, w, h, 8), "heif_image_add_plane");
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const int channels = alpha ? 4 : 3;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* bgr = picture.row(y) + 3 * x;
                const int values[4] = {bgr[2], bgr[1], bgr[0], alpha ? options.alpha(x, y) : 255};
                for (int c = 0; c < channels; ++c)
                    plane[y * stride + x * channels + c] = static_cast<std::uint8_t>(values[c]);
            }
        }
    }
    if (!options.icc.empty())
        check(heif_image_set_raw_color_profile(image, "prof", options.icc.data(), options.icc.size()), "icc");
    if (options.nclx != nullptr) check(heif_image_set_nclx_color_profile(image, options.nclx), "nclx");
    return image;
}

}  // namespace detail

// A HEIC (HEVC) or AVIF (AV1) file of the picture.
inline Bytes heifFile(const Bitmap& picture, const HeifOptions& options = {}) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    detail::check(heif_context_get_encoder_for_format(context, options.compression, &encoder), "encoder");
    if (options.lossless) {
        heif_encoder_set_lossless(encoder, 1);
    } else {
        heif_encoder_set_lossy_quality(encoder, options.quality);
    }
    // 4:2:0, as phones store them (the AV1 encoder's other choices trip its own checks for deep
    // pictures).
    if (!options.lossless) heif_encoder_set_parameter_string(encoder, "chroma", "420");
    // One thread: x265's thread pool races on its own data (ThreadSanitizer says so), and fixtures
    // this small gain nothing from it.
    if (options.compression == heif_compression_HEVC) {
        heif_encoder_set_parameter_string(encoder, "x265:pools", "none");
        heif_encoder_set_parameter_string(encoder, "x265:frame-threads", "1");
    }
    heif_encoding_options* encoding = heif_encoding_options_alloc();
    encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
    // Stored as YCbCr of BT.601, full range, as the program's own tools and phones write them.
    heif_color_profile_nclx* stored = heif_nclx_color_profile_alloc();
    stored->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    stored->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    stored->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    stored->full_range_flag = 1;
    if (options.nclx == nullptr && !options.lossless) encoding->output_nclx_profile = stored;
    std::vector<heif_image_handle*> handles;
    std::vector<Bitmap> pictures = {picture};
    pictures.insert(pictures.end(), options.moreImages.begin(), options.moreImages.end());
    for (const Bitmap& one : pictures) {
        heif_image* image = detail::heifImage(one, options);
        heif_image_handle* handle = nullptr;
        detail::check(heif_context_encode_image(context, image, encoder, encoding, &handle), "encode");
        heif_image_release(image);
        handles.push_back(handle);
    }
    detail::check(heif_context_set_primary_image(context, handles[static_cast<std::size_t>(options.primary)]),
                  "primary");
    if (!options.exif.empty()) {
        detail::check(
            heif_context_add_exif_metadata(context, handles[static_cast<std::size_t>(options.primary)],
                                           options.exif.data(), static_cast<int>(options.exif.size())),
            "exif");
    }
    for (heif_image_handle* handle : handles)
        heif_image_handle_release(handle);
    heif_encoding_options_free(encoding);
    heif_nclx_color_profile_free(stored);
    heif_encoder_release(encoder);
    Bytes out;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = detail::appendBytes;
    detail::check(heif_context_write(context, &writer, &out), "write");
    heif_context_free(context);
    return out;
}

struct JxlOptions {
    bool lossless = false;
    float distance = 1.0f;  // lossy quality: 1 is visually lossless
    int orientation = 1;    // stored in the code stream's header
    Bytes exif{};           // the TIFF header and what follows, stored in an "Exif" box
    Bytes icc{};            // the picture's colours are in this profile's space (lossless only)
    int bits = 8;           // 16: the samples spread over 16 bits
    AlphaOf alpha{};
    bool container = false;  // the ISO box container even without boxes
};

// A JPEG XL file of the picture.
inline Bytes jxlFile(const Bitmap& picture, const JxlOptions& options = {}) {
    const int w = picture.width(), h = picture.height();
    const bool alpha = static_cast<bool>(options.alpha);
    const std::uint32_t channels = alpha ? 4 : 3;
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    if (options.container || !options.exif.empty()) JxlEncoderUseContainer(encoder, JXL_TRUE);
    if (!options.exif.empty()) JxlEncoderUseBoxes(encoder);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(w);
    info.ysize = static_cast<std::uint32_t>(h);
    info.bits_per_sample = static_cast<std::uint32_t>(options.bits);
    info.orientation = static_cast<JxlOrientation>(options.orientation);
    info.uses_original_profile = options.lossless ? JXL_TRUE : JXL_FALSE;
    if (alpha) {
        info.num_extra_channels = 1;
        info.alpha_bits = static_cast<std::uint32_t>(options.bits);
    }
    if (JxlEncoderSetBasicInfo(encoder, &info) != JXL_ENC_SUCCESS) throw std::runtime_error("basic info");
    if (!options.icc.empty()) {
        if (JxlEncoderSetICCProfile(encoder, options.icc.data(), options.icc.size()) != JXL_ENC_SUCCESS)
            throw std::runtime_error("icc");
    } else {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        JxlEncoderSetColorEncoding(encoder, &srgb);
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    if (options.lossless) {
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    } else {
        JxlEncoderSetFrameDistance(settings, options.distance);
    }
    if (!options.exif.empty()) {
        Bytes box = {0, 0, 0, 0};  // the TIFF header right after the offset
        box.insert(box.end(), options.exif.begin(), options.exif.end());
        JxlEncoderAddBox(encoder, "Exif", box.data(), box.size(), JXL_FALSE);
        JxlEncoderCloseBoxes(encoder);
    }
    const bool wide = options.bits > 8;
    const JxlPixelFormat format{channels, wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    Bytes samples(static_cast<std::size_t>(w) * h * channels * (wide ? 2 : 1));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* bgr = picture.row(y) + 3 * x;
            const int values[4] = {bgr[2], bgr[1], bgr[0], alpha ? options.alpha(x, y) : 255};
            for (std::uint32_t c = 0; c < channels; ++c) {
                const std::size_t at = (static_cast<std::size_t>(y) * w + x) * channels + c;
                if (wide) {
                    const auto v = static_cast<std::uint16_t>(values[c] * 257);
                    std::memcpy(&samples[at * 2], &v, 2);
                } else {
                    samples[at] = static_cast<unsigned char>(values[c]);
                }
            }
        }
    }
    if (JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size()) != JXL_ENC_SUCCESS)
        throw std::runtime_error("frame");
    JxlEncoderCloseInput(encoder);
    Bytes out(4096);
    std::uint8_t* next = out.data();
    std::size_t left = out.size();
    for (;;) {
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &left);
        if (status == JXL_ENC_SUCCESS) break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) throw std::runtime_error("encode");
        const std::size_t used = static_cast<std::size_t>(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        left = out.size() - used;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
    JxlEncoderDestroy(encoder);
    return out;
}

}  // namespace gr::heif_jxl_test
