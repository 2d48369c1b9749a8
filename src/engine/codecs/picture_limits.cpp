#include "engine/codecs/picture_limits.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "engine/codecs/picture_file.h"

namespace gr {

namespace {

std::atomic<std::int64_t> gMaxPicturePixels{kDefaultMaxPicturePixels};

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

std::int64_t maxPicturePixels() {
    return gMaxPicturePixels.load(std::memory_order_relaxed);
}

void setMaxPicturePixels(std::int64_t pixels) {
    gMaxPicturePixels.store(std::clamp<std::int64_t>(pixels, 1, kLargestMaxPicturePixels),
                            std::memory_order_relaxed);
}

std::string pictureSizeProblem(std::int64_t width, std::int64_t height, std::int64_t limit) {
    if (width <= 0 || height <= 0) return "the picture has no pixels (" + sizeText(width, height) + ")";
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        return "the picture size " + sizeText(width, height) + " is larger than the " +
               std::to_string(kMaxPictureSide) + " pixels a side that can be opened";
    }
    if (width * height > limit) {
        return "the picture size " + sizeText(width, height) + " (" + std::to_string(width * height) +
               " pixels) is larger than the limit of " + std::to_string(limit) + " pixels";
    }
    return {};
}

std::string writableSizeProblem(const std::string& path, std::int64_t width, std::int64_t height) {
    switch (pictureFormatFromExtension(path)) {
        case PictureFormat::Jpeg:
            if (width > kMaxJpegSide || height > kMaxJpegSide) {
                return "a picture of " + sizeText(width, height) + " pixels cannot be saved as JPEG, which " +
                       "holds at most " + std::to_string(kMaxJpegSide) + " pixels a side (save it as .png)";
            }
            return {};
        case PictureFormat::Webp:
            if (width > kMaxWebpSide || height > kMaxWebpSide) {
                return "a picture of " + sizeText(width, height) + " pixels cannot be saved as WebP, which " +
                       "holds at most " + std::to_string(kMaxWebpSide) + " pixels a side (save it as .png)";
            }
            return {};
        case PictureFormat::Png:
        case PictureFormat::Tiff:  // big pictures are written as BigTIFF
            return {};
        case PictureFormat::Bmp: {
            // 24-bit rows padded to 4 bytes, and the file's size in a 32-bit field.
            const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
            if (rowBytes * static_cast<std::uint64_t>(height) + 54 >
                std::numeric_limits<std::uint32_t>::max())
                return "a picture of " + sizeText(width, height) + " pixels is too large for a BMP file";
            return {};
        }
        case PictureFormat::Heif:  // not written at all (writePictureFile says so)
        case PictureFormat::Avif:
        case PictureFormat::JpegXl:
        case PictureFormat::Unknown:
            break;
    }
    return {};
}

std::uint64_t maxPictureFileBytes() {
    return static_cast<std::uint64_t>(maxPicturePixels()) * 8 + (std::uint64_t{16} << 20);
}

}  // namespace gr
