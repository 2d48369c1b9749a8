// Every container turns a photo upright as JPEG does: PNG by its eXIf chunk, TIFF by its Orientation
// tag, WebP by its EXIF chunk, each for orientations 1 to 8; an orientation stored as a LONG counts
// like a SHORT one, and a drawing's EXIF always says upright.

#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "reference/orientation_reference.h"
#include "support/codec_test_files.h"
#include "support/exif_test_files.h"
#include "support/temp_folder.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using namespace codec_test;

void putLittle32(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// The TIFF header of an EXIF block with the orientation in IFD 0, as a SHORT or as a LONG.
Bytes orientationTiffHeader(int orientation, bool asLong, bool bigEndian) {
    const auto jpeg =
        withExifOrientation(encodeJpeg(test::photoLikePicture(8, 8, 1)), orientation, bigEndian);
    const auto block = jpegExifBlock(jpeg);
    Bytes tiff(block.begin() + 6, block.end());
    if (asLong) {
        // The entry after the header (8) and the count (2): tag, type, count, value.
        const std::size_t type = 8 + 2 + 2;
        tiff[type] = bigEndian ? 0 : 4;
        tiff[type + 1] = bigEndian ? 4 : 0;
        const std::size_t value = type + 2 + 4;
        for (int i = 0; i < 4; ++i)
            tiff[value + i] = static_cast<unsigned char>(bigEndian ? (i == 3 ? orientation : 0)
                                                                   : (i == 0 ? orientation : 0));
    }
    return tiff;
}

// Our own PNG with an eXIf chunk after the header chunk.
Bytes pngWithExif(const Bitmap& picture, const Bytes& tiffHeader) {
    const Bytes png = encodePng(picture);
    constexpr std::size_t kAfterHeader = 8 + 25;  // the signature and IHDR
    const std::size_t size = tiffHeader.size();
    Bytes out(png.size() + 12 + size);
    std::memcpy(out.data(), png.data(), kAfterHeader);
    unsigned char* chunk = out.data() + kAfterHeader;
    for (int i = 0; i < 4; ++i)
        chunk[i] = static_cast<unsigned char>(size >> (24 - 8 * i));
    std::memcpy(chunk + 4, "eXIf", 4);
    std::memcpy(chunk + 8, tiffHeader.data(), size);
    const auto check = static_cast<std::uint32_t>(crc32(0, chunk + 4, static_cast<unsigned>(4 + size)));
    for (int i = 0; i < 4; ++i)
        chunk[8 + size + i] = static_cast<unsigned char>(check >> (24 - 8 * i));
    std::memcpy(chunk + 12 + size, png.data() + kAfterHeader, png.size() - kAfterHeader);
    return out;
}

// Our own lossless WebP in the extended container, with an EXIF chunk after the picture.
Bytes webpWithExif(const Bitmap& picture, const Bytes& tiffHeader) {
    const Bytes simple = encodeWebp(picture);
    const Bytes bitstream(simple.begin() + 12, simple.end());  // the VP8L chunk, header included
    Bytes body = {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
    putLittle32(body, 10);
    body.insert(body.end(), {0x08, 0, 0, 0});  // flags: EXIF present
    for (const int side : {picture.width() - 1, picture.height() - 1})
        for (int shift = 0; shift < 24; shift += 8)
            body.push_back(static_cast<unsigned char>(side >> shift));
    body.insert(body.end(), bitstream.begin(), bitstream.end());
    body.insert(body.end(), {'E', 'X', 'I', 'F'});
    putLittle32(body, static_cast<std::uint32_t>(tiffHeader.size()));
    body.insert(body.end(), tiffHeader.begin(), tiffHeader.end());
    if (tiffHeader.size() % 2 == 1) body.push_back(0);
    Bytes out = {'R', 'I', 'F', 'F'};
    putLittle32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes tiffWithOrientation(const Bitmap& picture, int orientation, const TempFolder& folder) {
    const std::string path = folder.file("turned.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width());
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height());
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    Bytes row(static_cast<std::size_t>(picture.width()) * 3);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = picture.row(y)[3 * x + 2 - c];
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tiff);
    return fileBytes(path);
}

// Taller than the TIFF reader's chunk of rows, so that a turn done chunk by chunk would show.
TEST(Upright, EveryContainerTurnsThePictureByItsOrientationAsJpegDoes) {
    const TempFolder folder;
    const Bitmap stored = test::photoLikePicture(53, 131, 21);
    struct Container {
        const char* name;
        std::function<Bytes(int orientation, bool bigEndian)> make;
    };
    const Container containers[] = {
        {"PNG eXIf",
         [&](int o, bool big) { return pngWithExif(stored, orientationTiffHeader(o, false, big)); }},
        {"WebP EXIF",
         [&](int o, bool big) { return webpWithExif(stored, orientationTiffHeader(o, false, big)); }},
        {"TIFF Orientation", [&](int o, bool) { return tiffWithOrientation(stored, o, folder); }},
    };
    for (const Container& container : containers) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            for (const bool bigEndian : {false, true}) {
                SCOPED_TRACE(std::string(container.name) + " orientation " + std::to_string(orientation) +
                             (bigEndian ? " MM" : " II"));
                EXPECT_EQ(
                    test::firstDifference(reference::uprightByExif(stored, orientation),
                                          decodePicture(container.make(orientation, bigEndian), "turned")),
                    "");
            }
        }
    }
    // Each container's block is found for the drawing's EXIF too.
    EXPECT_EQ(exifOrientation(photoExifBlock(pngWithExif(stored, orientationTiffHeader(6, false, false)))),
              6);
    EXPECT_EQ(exifOrientation(photoExifBlock(webpWithExif(stored, orientationTiffHeader(7, false, true)))),
              7);
}

// Some writers store the orientation as a LONG: it turns the picture all the same, and the drawing's
// EXIF says upright as a SHORT 1, so that no viewer turns the drawing again.
TEST(Upright, ALongOrientationCountsAndTheDrawingsExifSaysUpright) {
    const Bitmap stored = test::photoLikePicture(24, 16, 22);
    const Bytes plain = encodeJpeg(stored);
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        const Bytes tiff = orientationTiffHeader(6, true, bigEndian);
        Bytes jpeg = withExifOrientation(plain, 6, bigEndian);
        const std::size_t header = findMarker(jpeg, 0xE1) + 4 + 6;
        std::copy(tiff.begin(), tiff.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(header));
        EXPECT_EQ(jpegExifOrientation(jpeg), 6);
        EXPECT_EQ(test::firstDifference(reference::uprightByExif(decodeJpeg(plain, "plain.jpg"), 6),
                                        decodeJpeg(jpeg, "long.jpg")),
                  "");
        EXPECT_EQ(decodePicture(pngWithExif(stored, tiff), "long.png").width(), stored.height());

        const auto block = jpegExifBlock(jpeg);
        const std::vector<std::uint8_t> drawing = exifForDrawing({block.begin(), block.end()}, false);
        ASSERT_FALSE(drawing.empty());
        ExifData* data = exif_data_new_from_data(drawing.data(), static_cast<unsigned int>(drawing.size()));
        const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->format, EXIF_FORMAT_SHORT);
        EXPECT_EQ(exif_get_short(entry->data, exif_data_get_byte_order(data)), 1);
        exif_data_unref(data);
        EXPECT_EQ(exifOrientation(drawing), 1);
    }
}

}  // namespace
}  // namespace gr
