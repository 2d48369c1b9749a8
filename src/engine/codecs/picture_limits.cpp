/*
 * Keeps the process-wide pixel limit and judges picture sizes against it and against what each
 * file format can hold. Readers' sizes go through pictureSizeFailure with a limit passed in by the
 * caller, while writableSizeFailure picks its bound from the path's extension and ignores the
 * pixel limit. Both give a Failure as data, or nothing when the size fits, and the two Problem
 * functions turn that into text, empty for no problem. The limit also sets how large a picture
 * file may be.
 */
#include "engine/codecs/picture_limits.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "engine/codecs/picture_file.h"

namespace gr {

namespace {

// Atomic so that one thread may change the limit while others read it; relaxed order is enough
// because no other data is published through it.
std::atomic<std::int64_t> gMaxPicturePixels{kDefaultMaxPicturePixels};

}  // namespace

std::int64_t maxPicturePixels() {
    return gMaxPicturePixels.load(std::memory_order_relaxed);
}

void setMaxPicturePixels(std::int64_t pixels) {
    // Zero and negative values become 1, so the limit in force is always positive.
    gMaxPicturePixels.store(std::clamp<std::int64_t>(pixels, 1, kLargestMaxPicturePixels),
                            std::memory_order_relaxed);
}

std::optional<Failure> pictureSizeFailure(std::int64_t width, std::int64_t height, std::int64_t limit) {
    const auto n = [](std::int64_t value) { return std::to_string(value); };
    if (width <= 0 || height <= 0) return Failure{FailureKind::NoPixels, {}, {n(width), n(height)}};
    // Must stay ahead of the multiplication below, so that width * height is only formed from
    // sides within kMaxPictureSide and not from whatever a header claims.
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        return Failure{FailureKind::SideTooLarge, {}, {n(width), n(height), n(kMaxPictureSide)}};
    if (width * height > limit)
        return Failure{FailureKind::OverPixelLimit, {}, {n(width), n(height), n(width * height), n(limit)}};
    return std::nullopt;
}

std::string pictureSizeProblem(std::int64_t width, std::int64_t height, std::int64_t limit) {
    const std::optional<Failure> failure = pictureSizeFailure(width, height, limit);
    return failure ? describe(*failure) : std::string();
}

std::optional<Failure> writableSizeFailure(const std::string& path, std::int64_t width, std::int64_t height) {
    const auto n = [](std::int64_t value) { return std::to_string(value); };
    switch (pictureFormatFromExtension(path)) {
        case PictureFormat::Jpeg:
            if (width > kMaxJpegSide || height > kMaxJpegSide)
                return Failure{
                    FailureKind::TooLargeForFormat, {}, {n(width), n(height), "JPEG", n(kMaxJpegSide)}};
            return std::nullopt;
        case PictureFormat::Webp:
            if (width > kMaxWebpSide || height > kMaxWebpSide)
                return Failure{
                    FailureKind::TooLargeForFormat, {}, {n(width), n(height), "WebP", n(kMaxWebpSide)}};
            return std::nullopt;
        case PictureFormat::Png:
        case PictureFormat::Tiff:  // big pictures are written as BigTIFF
            return std::nullopt;
        case PictureFormat::Bmp: {
            // 24-bit rows padded to 4 bytes, and the file's size in a 32-bit field.
            const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
            // Computed in 64 bits so that the sum can exceed the 32-bit maximum and be caught. A
            // width of 5 takes 15 bytes, padded to 16 a row; 40000 x 40000 needs 4,800,000,000
            // bytes, over 4,294,967,295, and is refused.
            if (rowBytes * static_cast<std::uint64_t>(height) + 54 >
                std::numeric_limits<std::uint32_t>::max())
                return Failure{FailureKind::TooLargeForBmpFile, {}, {n(width), n(height)}};
            return std::nullopt;
        }
        case PictureFormat::Heif:  // not written at all (writePictureFile says so)
        case PictureFormat::Avif:
        case PictureFormat::JpegXl:
        case PictureFormat::Unknown:
            break;
    }
    return std::nullopt;
}

std::string writableSizeProblem(const std::string& path, std::int64_t width, std::int64_t height) {
    const std::optional<Failure> failure = writableSizeFailure(path, width, height);
    return failure ? describe(*failure) : std::string();
}

std::uint64_t maxPictureFileBytes() {
    // Eight bytes a pixel plus a fixed 16 MiB, which keeps small limits from refusing ordinary
    // files: a limit of 1,000,000 pixels allows 24,777,216 bytes. Calls after setMaxPicturePixels
    // follow the new limit.
    return static_cast<std::uint64_t>(maxPicturePixels()) * 8 + (std::uint64_t{16} << 20);
}

}  // namespace gr
