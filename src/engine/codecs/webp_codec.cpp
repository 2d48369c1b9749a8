// WebP through libwebp: lossy and lossless still pictures read (an opaque one straight into the
// picture's blue-green-red rows, one with alpha laid on white, then its colour profile applied),
// lossless written.

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <cstring>
#include <memory>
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

[[noreturn]] void failDecoding(VP8StatusCode status, const std::string& name) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
        case VP8_STATUS_SUSPENDED:
            codec::fail(name, FailureKind::Truncated, {"WebP"});
        case VP8_STATUS_OUT_OF_MEMORY:
            codec::fail(name, FailureKind::NoMemoryToDecode, {"WebP"});
        case VP8_STATUS_INVALID_PARAM:
            codec::fail(name, FailureKind::WebpInvalidParameter);
        case VP8_STATUS_BITSTREAM_ERROR:
            codec::fail(name, FailureKind::WebpDamaged);
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            codec::fail(name, FailureKind::WebpUnsupportedFeature);
        default:
            codec::fail(name, FailureKind::WebpUnknownError);
    }
}

// Declared ahead because decodeWebp calls it before its definition, which stands in the second
// unnamed namespace below.
void decodeOnWhite(std::span<const unsigned char> bytes, Bitmap& picture, const std::string& name);

// The first chunk of an extended-format file of that name (four letters); empty when there is none.
std::vector<std::uint8_t> chunkOf(std::span<const unsigned char> bytes, const char* fourLetters) {
    std::vector<std::uint8_t> content;
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (demuxer == nullptr) return content;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demuxer, fourLetters, 1, &chunk) != 0) {
        try {
            content.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        } catch (const std::bad_alloc&) {
            content.clear();  // a profile or EXIF block left out, as if there were none
        }
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demuxer);
    return content;
}

// The colour profile of an extended-format file (its ICCP chunk); empty when there is none.
std::vector<std::uint8_t> colourProfileOf(std::span<const unsigned char> bytes) {
    return chunkOf(bytes, "ICCP");
}

}  // namespace

Bitmap decodeWebp(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                  std::int64_t maxPixels) {
    const std::string& name = nameForErrors;
    if (bytes.empty()) codec::fail(name, FailureKind::FileEmpty);
    // libwebp also takes a bare bitstream without its container; a .webp file always has one.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WEBP", 4) != 0)
        codec::fail(name, FailureKind::WebpNoHeader);
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) failDecoding(status, name);
    if (features.has_animation != 0) codec::fail(name, FailureKind::AnimationNotOpened, {"WebP"});
    codec::checkPictureSize(features.width, features.height, name, maxPixels);
    const int width = features.width;
    const int height = features.height;

    Bitmap picture = codec::allocatePicture(width, height, name);
    // The decoder fills the rows from the top on this thread; the pages below come in meanwhile.
    const FirstTouchFromTheEnd touch(picture);
    if (features.has_alpha == 0) {
        if (WebPDecodeBGRInto(bytes.data(), bytes.size(), picture.data(), picture.byteSize(),
                              static_cast<int>(picture.stride())) == nullptr) {
            // The simple call says only that it failed; the full decoder says why.
            WebPDecoderConfig config;
            WebPInitDecoderConfig(&config);
            const VP8StatusCode reason = WebPDecode(bytes.data(), bytes.size(), &config);
            WebPFreeDecBuffer(&config.output);
            failDecoding(reason == VP8_STATUS_OK ? VP8_STATUS_BITSTREAM_ERROR : reason, name);
        }
    } else {
        decodeOnWhite(bytes, picture, name);
    }
    convertToSrgb(picture, colourProfileOf(bytes));
    return codec::upright(std::move(picture), exifOrientation(webpExifBlock(bytes)), name);
}

std::vector<std::uint8_t> webpExifBlock(std::span<const unsigned char> bytes) {
    // The chunk holds the TIFF header straight, or (as some writers make it) after JPEG's identifier.
    return exifBlockFromTiffHeader(chunkOf(bytes, "EXIF"));
}

namespace {

void decodeOnWhite(std::span<const unsigned char> bytes, Bitmap& picture, const std::string& name) {
    const int width = picture.width();
    const int height = picture.height();
    std::vector<std::uint8_t> rgba;
    try {
        rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    } catch (const std::bad_alloc&) {
        codec::fail(name, FailureKind::NoMemoryToDecode, {"WebP"});
    }
    const int rgbaStride = width * 4;
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), rgba.data(), rgba.size(), rgbaStride) == nullptr) {
        WebPDecoderConfig config;
        WebPInitDecoderConfig(&config);
        const VP8StatusCode reason = WebPDecode(bytes.data(), bytes.size(), &config);
        WebPFreeDecBuffer(&config.output);
        failDecoding(reason == VP8_STATUS_OK ? VP8_STATUS_BITSTREAM_ERROR : reason, name);
    }
    for (int y = 0; y < height; ++y)
        codec::rgbaRowOnWhite(rgba.data() + static_cast<std::size_t>(y) * rgbaStride, picture.row(y), width);
}

}  // namespace

std::vector<unsigned char> encodeWebp(const Bitmap& picture) {
    if (picture.empty()) throw PictureFileError(FailureKind::EmptyPictureNotSaved, {}, {"WebP"});
    static_assert(kMaxWebpSide == WEBP_MAX_DIMENSION);
    if (picture.width() > kMaxWebpSide || picture.height() > kMaxWebpSide)
        throw PictureFileError(*writableSizeFailure(".webp", picture.width(), picture.height()));
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessBGR(picture.data(), picture.width(), picture.height(),
                                                   static_cast<int>(picture.stride()), &encoded);
    std::unique_ptr<std::uint8_t, decltype(&WebPFree)> owner(encoded, &WebPFree);
    if (size == 0 || encoded == nullptr) throw PictureFileError(FailureKind::EncoderFailed, {}, {"WebP"});
    try {
        return std::vector<unsigned char>(encoded, encoded + size);
    } catch (const std::bad_alloc&) {
        throw PictureFileError(FailureKind::NoMemoryToEncode, {}, {"WebP"});
    }
}

}  // namespace gr
