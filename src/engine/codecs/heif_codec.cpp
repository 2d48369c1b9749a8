// HEIC (HEVC) and AVIF (AV1) photos through libheif and the decoders it is built with. libheif applies
// the container's own turn and mirror (irot, imir) and crop while it decodes: the picture comes out
// upright, so the EXIF orientation such a file may also carry is not applied again. Of an image
// collection the primary image is read, as a viewer shows it. 10- and 12-bit pictures are reduced to
// 8 bits by libheif; alpha is laid on white; the colour profile (ICC, or the coded primaries and curve
// of an nclx box) is converted to sRGB as with the other formats.

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/codecs/codec_support.h"
#include "engine/codecs/colour_profile.h"
#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"

namespace gr {

namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(const heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// "HEIC" or "AVIF", as the file's brands say, for messages.
std::string formatName(std::span<const unsigned char> bytes) {
    return pictureFormatFromContent(bytes) == PictureFormat::Avif ? "AVIF" : "HEIC";
}

[[noreturn]] void failWith(const heif_error& error, const std::string& name, const std::string& format) {
    if (error.code == heif_error_Memory_allocation_error)
        codec::fail(name, FailureKind::NoMemoryToDecode, {format});
    if (error.subcode == heif_suberror_End_of_data) codec::fail(name, FailureKind::Truncated, {format});
    // libheif's own words, where it has some.
    if (error.message == nullptr || error.message[0] == '\0')
        codec::fail(name, FailureKind::DamagedData, {format});
    codec::fail(name, FailureKind::CannotDecode, {format, error.message});
}

CodedColourSpace::Curve curveOf(heif_transfer_characteristics transfer) {
    switch (transfer) {
        case heif_transfer_characteristic_ITU_R_BT_709_5:
        case heif_transfer_characteristic_ITU_R_BT_601_6:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
            return CodedColourSpace::Curve::Bt709;
        case heif_transfer_characteristic_linear:
            return CodedColourSpace::Curve::Linear;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
            return CodedColourSpace::Curve::Gamma22;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
            return CodedColourSpace::Curve::Gamma28;
        default:
            // sRGB's own curve, and those an 8-bit picture cannot show as meant (PQ, HLG): taken as sRGB.
            return CodedColourSpace::Curve::Srgb;
    }
}

// The profile the picture's colours are in: the ICC profile the file carries, else one made from its
// nclx description; empty for sRGB or nothing said.
std::vector<std::uint8_t> colourProfileOf(const heif_image_handle* handle, const heif_image* image) {
    std::vector<std::uint8_t> icc;
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        icc.resize(heif_image_handle_get_raw_color_profile_size(handle));
        if (!icc.empty() && heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            return icc;
        icc.clear();
    }
    heif_color_profile_nclx* found = nullptr;
    if (heif_image_get_nclx_color_profile(image, &found).code != heif_error_Ok || found == nullptr)
        heif_image_handle_get_nclx_color_profile(handle, &found);
    const std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(found);
    if (!nclx) return icc;
    const bool srgbPrimaries = nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                               nclx->color_primaries == heif_color_primaries_unspecified;
    const CodedColourSpace::Curve curve = curveOf(nclx->transfer_characteristics);
    if (srgbPrimaries && curve == CodedColourSpace::Curve::Srgb) return icc;
    CodedColourSpace space{};
    if (srgbPrimaries) {
        space = CodedColourSpace::srgbPrimaries(curve);
    } else {
        space = {nclx->color_primary_red_x,   nclx->color_primary_red_y,   nclx->color_primary_green_x,
                 nclx->color_primary_green_y, nclx->color_primary_blue_x,  nclx->color_primary_blue_y,
                 nclx->color_primary_white_x, nclx->color_primary_white_y, curve};
    }
    return rgbProfileFor(space);
}

}  // namespace

Bitmap decodeHeif(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                  std::int64_t maxPixels, PictureFileNotes* notes) {
    const std::string& name = nameForErrors;
    if (bytes.empty()) codec::fail(name, FailureKind::FileEmpty);
    const std::string format = formatName(bytes);
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) codec::fail(name, FailureKind::NoMemoryToDecode, {format});
    // Past the largest side we open, libheif refuses the file itself; our own check below names the
    // limit in force.
    heif_context_set_maximum_image_size_limit(context.get(), kMaxPictureSide + 1);
    heif_error error =
        heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr);
    if (error.code != heif_error_Ok) failWith(error, name, format);

    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    const std::unique_ptr<const heif_image_handle, HandleRelease> handle(primary);
    if (error.code != heif_error_Ok || !handle) failWith(error, name, format);
    // The size after the container's turn and crop, as the picture will be.
    codec::checkPictureSize(heif_image_handle_get_width(handle.get()),
                            heif_image_handle_get_height(handle.get()), name, maxPixels);
    if (notes != nullptr)
        notes->images = std::max(1, heif_context_get_number_of_top_level_images(context.get()));

    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) codec::fail(name, FailureKind::NoMemoryToDecode, {format});
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
    heif_image* decoded = nullptr;
    error =
        heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    const std::unique_ptr<const heif_image, ImageRelease> image(decoded);
    if (error.code != heif_error_Ok || !image) failWith(error, name, format);

    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // The decoder's own picture may differ from what the header said; it is held to the same limit.
    codec::checkPictureSize(width, height, name, maxPixels);
    int stride = 0;
    const std::uint8_t* pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8 ||
        stride < width * (alpha ? 4 : 3)) {
        codec::fail(name, FailureKind::PixelLayoutUnreadable, {format});
    }
    Bitmap picture = codec::allocatePicture(width, height, name);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        std::uint8_t* out = picture.row(y);
        if (!alpha) {
            for (int x = 0; x < width; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else if (premultiplied) {
            codec::premultipliedRgbaRowOnWhite(in, out, width);
        } else {
            codec::rgbaRowOnWhite(in, out, width);
        }
    }
    convertToSrgb(picture, colourProfileOf(handle.get(), image.get()));
    return picture;
}

std::vector<std::uint8_t> heifExifBlock(std::span<const unsigned char> bytes) {
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context || bytes.empty()) return {};
    heif_context_set_maximum_image_size_limit(context.get(), kMaxPictureSide + 1);
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
        heif_error_Ok)
        return {};
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) return {};
    const std::unique_ptr<const heif_image_handle, HandleRelease> handle(primary);
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) != 1) return {};
    const std::size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
    // The item starts with the offset of the TIFF header from the end of those four bytes.
    if (size < 4 + 8 || size > (std::size_t{1} << 20)) return {};
    std::vector<std::uint8_t> item(size);
    if (heif_image_handle_get_metadata(handle.get(), id, item.data()).code != heif_error_Ok) return {};
    const std::uint32_t offset = (std::uint32_t{item[0]} << 24) | (std::uint32_t{item[1]} << 16) |
                                 (std::uint32_t{item[2]} << 8) | item[3];
    if (offset > size - 4) return {};
    return exifBlockFromTiffHeader(std::span<const std::uint8_t>(item).subspan(4 + offset));
}

}  // namespace gr
