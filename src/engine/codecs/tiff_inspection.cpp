#include "engine/codecs/tiff_inspection.h"

#include <algorithm>
#include <cstring>

namespace gr::tiff {

namespace {

// More directories than any camera writes: a file that claims more is not walked further.
constexpr int kMostDirectories = 64;
constexpr int kMostSubDirectories = 16;
// DNG's linear raw photometric interpretation, which tiff.h does not name.
constexpr std::uint16_t kPhotometricLinearRaw = 34892;

// The makers' own compressions of sensor data (Sony, Samsung, Nikon, Kodak, Pentax).
bool cameraCompression(std::uint16_t compression) {
    switch (compression) {
        case 32767:
        case 32769:
        case 32770:
        case 34713:
        case 65000:
        case 65535:
            return true;
        default:
            return false;
    }
}

// Whether the current directory holds sensor data rather than a picture.
bool sensorData(TIFF* tiff) {
    std::uint16_t photometric = 0;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1 &&
        (photometric == PHOTOMETRIC_CFA || photometric == kPhotometricLinearRaw)) {
        return true;
    }
    std::uint16_t compression = COMPRESSION_NONE;
    if (TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression) == 1 && cameraCompression(compression))
        return true;
    // A DNG says so in every directory; its sensor data may sit in a SubIFD of its own.
    const TIFFField* dng = TIFFFindField(tiff, TIFFTAG_DNGVERSION, TIFF_ANY);
    if (dng != nullptr && TIFFFieldPassCount(dng) == 0) {
        const std::uint8_t* version = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_DNGVERSION, &version) == 1 && version != nullptr) return true;
    }
    return false;
}

}  // namespace

bool holdsCameraRaw(TIFF* tiff) {
    bool found = false;
    for (int directory = 0; !found && directory < kMostDirectories; ++directory) {
        if (TIFFSetDirectory(tiff, static_cast<tdir_t>(directory)) != 1) break;
        found = sensorData(tiff);
        std::uint16_t count = 0;
        toff_t* offsets = nullptr;
        if (found || TIFFGetField(tiff, TIFFTAG_SUBIFD, &count, &offsets) != 1 || offsets == nullptr)
            continue;
        // The offsets belong to this directory: kept before the first SubIFD replaces it.
        toff_t kept[kMostSubDirectories] = {};
        const int subDirectories = std::min<int>(count, kMostSubDirectories);
        std::copy(offsets, offsets + subDirectories, kept);
        for (int i = 0; !found && i < subDirectories; ++i)
            found = TIFFSetSubDirectory(tiff, kept[i]) == 1 && sensorData(tiff);
        // Back on the main chain for the next directory.
        if (TIFFSetDirectory(tiff, static_cast<tdir_t>(directory)) != 1) break;
    }
    TIFFSetDirectory(tiff, 0);
    return found;
}

int pageCount(TIFF* tiff) {
    const tdir_t pages = TIFFNumberOfDirectories(tiff);
    return pages < 1 ? 1 : static_cast<int>(std::min<tdir_t>(pages, 65535));
}

int orientation(TIFF* tiff) {
    std::uint16_t value = ORIENTATION_TOPLEFT;
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &value) != 1) return 1;
    // TIFF's eight orientations are the ones EXIF took over, numbered alike.
    return value >= 1 && value <= 8 ? value : 1;
}

std::vector<std::uint8_t> cmykProfile(TIFF* tiff) {
    std::uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, inks = INKSET_CMYK;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || photometric != PHOTOMETRIC_SEPARATED)
        return {};
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (bits != 8 || planar != PLANARCONFIG_CONTIG || inks != INKSET_CMYK || samples - extraCount != 4)
        return {};
    std::uint32_t length = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) != 1 || profile == nullptr) return {};
    const auto* begin = static_cast<const std::uint8_t*>(profile);
    return {begin, begin + length};
}

namespace {

// libtiff's put routine for contiguous samples, with the CMYK bytes copied instead of converted: each
// raster pixel's four bytes are the stored C, M, Y and K (any alpha after them is left out).
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): libtiff's own signature
void putCmykAsStored(TIFFRGBAImage* image, std::uint32_t* raster, std::uint32_t, std::uint32_t,
                     std::uint32_t width, std::uint32_t height, std::int32_t fromSkew, std::int32_t toSkew,
                     unsigned char* samples) {
    const int perPixel = image->samplesperpixel;
    for (; height > 0; --height) {
        for (std::uint32_t x = 0; x < width; ++x, ++raster, samples += perPixel)
            std::memcpy(raster, samples, 4);
        raster += toSkew;
        samples += static_cast<std::ptrdiff_t>(fromSkew) * perPixel;
    }
}

}  // namespace

void cmykPassThrough(TIFFRGBAImage& image) {
    image.put.contig = putCmykAsStored;
}

}  // namespace gr::tiff
