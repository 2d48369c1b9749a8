// A camera's RAW file is refused, by its signature or by its TIFF directories, never drawn from the
// preview it carries, whatever it is named; a multi-page TIFF gives its first page and says how many
// it has.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "support/codec_test_files.h"
#include "support/format_test_files.h"
#include "support/temp_folder.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using namespace codec_test;

// The first bytes of each maker's own format, padded as the rest of a file would be.
Bytes signature(std::initializer_list<unsigned char> start, std::size_t offset = 0) {
    // The first offset bytes are zeros, then comes start, then spaces up to 512 bytes. The resize
    // sets the length outright, so the four-byte {'F', 'O', 'V', 'b'} at offset 0 gets 508 bytes
    // of padding, and anything past 512 would be cut off.
    Bytes bytes(offset, 0);
    bytes.insert(bytes.end(), start);
    bytes.resize(512, 0x20);
    return bytes;
}

// Each signature goes through three checks: the predicate alone, decoding from memory under a JPEG
// name, and reading from disk under a NEF name. Both decoding routes must give the same CameraRaw
// failure, so neither extension changes the outcome.
TEST(CameraRaw, TheMakersOwnSignaturesAreRefusedWhateverTheName) {
    // The first eight bytes are a valid little-endian TIFF header with its first directory at 16.
    // Only the 'C', 'R' at byte 8 tells this file from an ordinary TIFF.
    Bytes cr2 = signature({'I', 'I', 42, 0, 16, 0, 0, 0, 'C', 'R', 2, 0});
    // An ISO media file opens with a box length, here 0x18 = 24 bytes, then the box type ftyp and
    // the brand; the brand crx is what marks it as raw.
    Bytes cr3 = signature({0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'c', 'r', 'x', ' '});
    const std::pair<const char*, Bytes> files[] = {
        {"Canon CR2", cr2},
        {"Canon CR3", cr3},
        {"Canon CRW", signature({'I', 'I', 0x1A, 0, 0, 0, 'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R'})},
        {"Fujifilm RAF",
         signature({'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M', 'C', 'C', 'D', '-', 'R', 'A', 'W'})},
        {"Olympus ORF", signature({'I', 'I', 'R', 'O', 8, 0, 0, 0})},
        {"Panasonic RW2", signature({'I', 'I', 'U', 0, 8, 0, 0, 0})},
        {"Minolta MRW", signature({0, 'M', 'R', 'M'})},
        {"Sigma X3F", signature({'F', 'O', 'V', 'b'})},
    };
    const TempFolder folder;
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(hasCameraRawSignature(bytes));
        expectFileError([&] { decodePicture(bytes, "photo.jpg"); }, "photo.jpg",
                        failureText(FailureKind::CameraRaw));
        // Each round overwrites the same file, so the folder holds just the signature under test.
        writeBytes(folder.file("IMG_0001.NEF"), bytes);
        expectFileError([&] { readPictureFile(folder.file("IMG_0001.NEF")); }, "IMG_0001.NEF",
                        failureText(FailureKind::CameraRaw));
    }
    // The counter-check: real TIFF and JPEG files must not match, or ordinary pictures would be
    // refused as well.
    EXPECT_FALSE(hasCameraRawSignature(encodeTiff(test::photoLikePicture(4, 4, 1))));
    EXPECT_FALSE(hasCameraRawSignature(encodeJpeg(test::photoLikePicture(4, 4, 1))));
}

// The first two differ only in the photometric value of the second directory. DngVersionOnly has
// one directory with a version tag, and None is the bare preview.
enum class Sensor { CfaInSubIfd, LinearRawInSubIfd, DngVersionOnly, None };

// A TIFF whose first page is a small RGB preview, as cameras write them, with the sensor's data
// where the makers put it.
Bytes cameraTiff(Sensor sensor, const TempFolder& folder) {
    // The name is fixed, so each call replaces the last file; callers keep the returned bytes, not
    // the path.
    const std::string path = folder.file("camera.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    const int w = 16, h = 12;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    const bool subIfd = sensor == Sensor::CfaInSubIfd || sensor == Sensor::LinearRawInSubIfd;
    if (sensor == Sensor::DngVersionOnly) {
        const std::uint8_t version[4] = {1, 4, 0, 0};
        TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    }
    if (subIfd) {
        // The zero is a placeholder. Having seen one SubIFD announced, libtiff hangs the next
        // directory written under this one and fills in its offset, instead of chaining it as a
        // second page. The tag must therefore be set before the first TIFFWriteDirectory.
        toff_t offsets[1] = {0};
        TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, offsets);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3, 128);
    for (int y = 0; y < h; ++y)
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    // This ends the preview's directory and starts an empty one, which is why the sensor's size,
    // depth and photometric are all set anew below.
    TIFFWriteDirectory(tiff);
    if (subIfd) {
        // The SubIFD: the sensor's 16-bit values, one a pixel.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 64);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 48);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        // 32803 is TIFF's photometric value for a colour filter array, 34892 the one for linear
        // raw.
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, sensor == Sensor::CfaInSubIfd ? 32803 : 34892);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
        std::vector<std::uint16_t> sensorRow(64, 1000);
        for (int y = 0; y < 48; ++y)
            TIFFWriteScanline(tiff, sensorRow.data(), static_cast<std::uint32_t>(y), 0);
        TIFFWriteDirectory(tiff);
    }
    // Closing flushes the file, so it must come before the bytes are read back.
    TIFFClose(tiff);
    return fileBytes(path);
}

TEST(CameraRaw, TiffFilesHoldingSensorDataAreRefusedNotDrawnFromTheirPreview) {
    const TempFolder folder;
    for (const auto& [what, sensor] :
         {std::pair{"colour filter array in a SubIFD (NEF, ARW, DNG)", Sensor::CfaInSubIfd},
          std::pair{"linear raw in a SubIFD (DNG)", Sensor::LinearRawInSubIfd},
          std::pair{"a DNG version", Sensor::DngVersionOnly}}) {
        SCOPED_TRACE(what);
        const Bytes file = cameraTiff(sensor, folder);
        expectFileError([&] { decodePicture(file, "DSC_0001.NEF"); }, "DSC_0001.NEF",
                        failureText(FailureKind::CameraRaw));
    }
    // The same preview with no sensor data is an ordinary small TIFF.
    EXPECT_EQ(decodePicture(cameraTiff(Sensor::None, folder), "preview.tif").width(), 16);
}

TEST(MultiPageTiff, ThePagesAreCountedAndTheFirstIsRead) {
    const TempFolder folder;
    PictureFileNotes notes;
    const Bitmap first =
        decodeTiff(makeTiff(TiffLayout::TwoPages, folder), "pages.tif", maxPicturePixels(), &notes);
    EXPECT_EQ(notes.pages, 2);
    EXPECT_EQ(notes.text(), "it has 2 pages; the first is read");
    // The two-page file's first page has to equal the one-page Rgb8 picture, which shows that the
    // second page was not read in its place.
    EXPECT_EQ(first, decodeTiff(makeTiff(TiffLayout::Rgb8, folder), "one.tif"));
    // A fresh notes object, so the count of 2 from above cannot carry over into this check.
    PictureFileNotes single;
    decodeTiff(makeTiff(TiffLayout::Rgb8, folder), "one.tif", maxPicturePixels(), &single);
    EXPECT_EQ(single.pages, 1);
    EXPECT_EQ(single.text(), "");
}

}  // namespace
}  // namespace gr
