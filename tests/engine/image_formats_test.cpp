// PNG, TIFF and WebP: files of every colour type written with the libraries themselves, read back
// against one known picture laid on white by a plain formula; damaged and truncated files refused with
// a message; what our writers write reads back pixel for pixel.

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "support/codec_test_files.h"
#include "support/format_test_files.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using namespace codec_test;

// What a reader must give: straight colour laid on white, rounded.
using Expected = std::function<void(int x, int y, int rgba[4])>;
// Turns one of the formulas below into the Bitmap a reader has to return. Rows are stored as blue,
// green, red, so channel c goes to offset 2 - c.
Bitmap expectedPicture(const Expected& pixel) {
    Bitmap picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int rgba[4];
            pixel(x, y, rgba);
            std::uint8_t* out = picture.row(y) + x * 3;
            // Adding 127 before dividing by 255 rounds to the nearest value. Red 100 at alpha 128
            // gives (12800 + 32385 + 127) / 255 = 177. At alpha 255 the white term is zero and the
            // channel comes back unchanged, so opaque pictures use the same formula.
            for (int c = 0; c < 3; ++c)
                out[2 - c] =
                    static_cast<std::uint8_t>((rgba[c] * rgba[3] + 255 * (255 - rgba[3]) + 127) / 255);
        }
    }
    return picture;
}

// ---------------------------------------------------------------------------------------------

void straight8(int x, int y, int rgba[4]) {
    for (int c = 0; c < 4; ++c)
        rgba[c] = channel8(x, y, c);
}
// Forcing alpha to 255 makes expectedPicture return the colour as it is, which suits files that
// store no alpha.
void opaque8(int x, int y, int rgba[4]) {
    straight8(x, y, rgba);
    rgba[3] = 255;
}
// Each 16-bit channel, alpha included, is brought to 8 bits before expectedPicture blends it. A
// reader that blends at 16 bits and rounds once at the end could differ by a step.
void straight16(int x, int y, int rgba[4]) {
    for (int c = 0; c < 4; ++c)
        rgba[c] = rounded8(channel16(x, y, c));
}
void opaque16(int x, int y, int rgba[4]) {
    straight16(x, y, rgba);
    rgba[3] = 255;
}
void grey(int x, int y, int rgba[4]) {
    rgba[0] = rgba[1] = rgba[2] = grey8(x, y);
    rgba[3] = 255;
}
void greyAlpha(int x, int y, int rgba[4]) {
    rgba[0] = rgba[1] = rgba[2] = grey8(x, y);
    rgba[3] = channel8(x, y, 3);
}
// Grey comes from channel 0 of the 16-bit picture here, not from grey8 as in the 8-bit cases.
void grey16(int x, int y, int rgba[4]) {
    rgba[0] = rgba[1] = rgba[2] = rounded8(channel16(x, y, 0));
    rgba[3] = 255;
}
// White where x + y is a multiple of 3: (0, 0) and (2, 1) are white, (1, 0) is black. The 1-bit
// PNG has to be written with the same pattern.
void blackAndWhite(int x, int y, int rgba[4]) {
    rgba[0] = rgba[1] = rgba[2] = (x + y) % 3 == 0 ? 255 : 0;
    rgba[3] = 255;
}
// The palette's fourth value is left out here, because the files checked against this carry no
// transparency; paletteTransparent uses it as alpha.
void paletteOpaque(int x, int y, int rgba[4]) {
    for (int c = 0; c < 3; ++c)
        rgba[c] = kPalette[paletteIndex(x, y)][c];
    rgba[3] = 255;
}
void paletteTransparent(int x, int y, int rgba[4]) {
    for (int c = 0; c < 4; ++c)
        rgba[c] = kPalette[paletteIndex(x, y)][c];
}

// Pairs a way to make a file with the formula for its pixels. Every maker takes the folder so that
// all share one signature, though only the TIFF ones use it.
struct FormatCase {
    std::string name;
    std::function<Bytes(const TempFolder&)> make;
    Expected expected;
};

// Builds the table without making any file; that happens when the test calls make. A new maker has
// to store its pixels without loss, since the comparison allows no tolerance.
std::vector<FormatCase> formatCases() {
    // The inner lambda outlives this call, so it has to hold layout by copy.
    auto png = [](PngLayout layout) { return [layout](const TempFolder&) { return makePng(layout); }; };
    auto tiff = [](TiffLayout layout) {
        return [layout](const TempFolder& f) { return makeTiff(layout, f); };
    };
    return {
        {"png grey 8", png({PNG_COLOR_TYPE_GRAY, 8}), grey},
        {"png grey 1", png({PNG_COLOR_TYPE_GRAY, 1}), blackAndWhite},
        {"png grey 16", png({PNG_COLOR_TYPE_GRAY, 16}), grey16},
        {"png grey alpha", png({PNG_COLOR_TYPE_GRAY_ALPHA, 8}), greyAlpha},
        {"png palette", png({PNG_COLOR_TYPE_PALETTE, 8}), paletteOpaque},
        {"png palette alpha", png({PNG_COLOR_TYPE_PALETTE, 8, false, true}), paletteTransparent},
        {"png rgb 8", png({PNG_COLOR_TYPE_RGB, 8}), opaque8},
        {"png rgb 8 interlaced", png({PNG_COLOR_TYPE_RGB, 8, true}), opaque8},
        {"png rgba 8", png({PNG_COLOR_TYPE_RGBA, 8}), straight8},
        {"png rgb 16", png({PNG_COLOR_TYPE_RGB, 16}), opaque16},
        {"png rgba 16 interlaced", png({PNG_COLOR_TYPE_RGBA, 16, true}), straight16},
        {"tiff grey 8", tiff(TiffLayout::Grey8), grey},
        {"tiff palette", tiff(TiffLayout::Palette), paletteOpaque},
        {"tiff rgb 8", tiff(TiffLayout::Rgb8), opaque8},
        {"tiff rgba 8", tiff(TiffLayout::Rgba8), straight8},
        {"tiff rgb 16", tiff(TiffLayout::Rgb16), opaque16},
        {"tiff two pages", tiff(TiffLayout::TwoPages), opaque8},
        {"webp rgb", [](const TempFolder&) { return makeWebp(false); }, opaque8},
        {"webp rgba", [](const TempFolder&) { return makeWebp(true); }, straight8},
    };
}

TEST(ImageFormats, EveryColourTypeReadsAsTheKnownPictureOnWhite) {
    TempFolder folder;
    for (const FormatCase& c : formatCases()) {
        const Bytes bytes = c.make(folder);
        const Bitmap expected = expectedPicture(c.expected);
        // By content, under a name that says nothing and under a name that says something else.
        EXPECT_EQ(test::firstDifference(expected, decodePicture(bytes, "picture")), "") << c.name;
        // The same path is rewritten for every case, so it has to be read back before the next
        // one.
        writeBytes(folder.file("wrong name.jpg"), bytes);
        EXPECT_EQ(test::firstDifference(expected, readPictureFile(folder.file("wrong name.jpg"))), "")
            << c.name;
    }
}

TEST(ImageFormats, TruncatedAndDamagedFilesAreRefusedWithAMessage) {
    TempFolder folder;
    struct Damage {
        std::string name;
        Bytes bytes;
        std::string fragment;
    };
    std::vector<Damage> cases;
    const Bytes png = makePng({PNG_COLOR_TYPE_RGB, 8});
    const Bytes tiff = makeTiff(TiffLayout::Rgb8, folder);
    const Bytes webp = makeWebp(false);
    // Three cuts of three files give nine cases. Each file has to be longer than 20 bytes, or the
    // unsigned size() - 20 would wrap round.
    for (const auto& [name, bytes] :
         {std::pair{std::string("cut.png"), png}, std::pair{std::string("cut.tif"), tiff},
          std::pair{std::string("cut.webp"), webp}}) {
        // Cut inside the header, and inside the picture data.
        for (std::size_t keep : {std::size_t{10}, bytes.size() / 2, bytes.size() - 20})
            cases.push_back(
                {name, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)), ""});
    }
    Bytes badCrc = png;
    // The signature and header chunk fill bytes 0 to 32, so index 40 is the last type byte of the
    // chunk after them; a PNG checksum covers the type as well as the data.
    badCrc[40] ^= 0x55;  // inside the first data chunk: its checksum no longer matches
    cases.push_back({"crc.png", badCrc, "PNG"});
    Bytes badIfd = tiff;
    // Bytes 4 to 7 hold the directory's offset. With three of them 0x7F it is at least 0x7F7F7F,
    // over 8 million, in either byte order.
    badIfd[4] = badIfd[5] = badIfd[6] = 0x7F;  // the first page's directory lies far beyond the end
    cases.push_back({"directory.tif", badIfd, "TIFF"});
    Bytes badWebp = webp;
    // Starting at 20 leaves the RIFF header (12 bytes) and the first chunk's header (8) whole, so
    // the file still looks like WebP and the damage is in its contents.
    for (std::size_t i = 20; i < badWebp.size(); i += 3)
        badWebp[i] = static_cast<unsigned char>(i * 77);
    cases.push_back({"bits.webp", badWebp, "WebP"});

    for (const Damage& d : cases) {
        // The cuts of one format share a name and overwrite each other, so each is written just
        // before it is read; the trace adds the length to tell them apart.
        writeBytes(folder.file(d.name), d.bytes);
        SCOPED_TRACE(d.name + " of " + std::to_string(d.bytes.size()) + " bytes");
        expectFileError([&] { readPictureFile(folder.file(d.name)); }, d.name, d.fragment);
    }
    // Each reader names what is wrong in its own words.
    writeBytes(folder.file("half.png"),
               Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
    expectFileError([&] { readPictureFile(folder.file("half.png")); }, "half.png",
                    "the PNG file is truncated");
    writeBytes(folder.file("half.webp"),
               Bytes(webp.begin(), webp.begin() + static_cast<std::ptrdiff_t>(webp.size() / 2)));
    expectFileError([&] { readPictureFile(folder.file("half.webp")); }, "half.webp",
                    "the WebP file is truncated");
    writeBytes(folder.file("half.tif"),
               Bytes(tiff.begin(), tiff.begin() + static_cast<std::ptrdiff_t>(tiff.size() / 2)));
    expectFileError([&] { readPictureFile(folder.file("half.tif")); }, "half.tif", "TIFF");
}

// PNG files made to cost: chunks that claim 2 GB in a file of 56 bytes, a text of 20 MB, compressed
// texts that inflate to 1.6 GB, gigabytes of picture data after the last row, palette indices past
// the palette. Each is refused as what it is, or read as a viewer would show it, without the library
// taking the memory claimed (the fuzz targets run these seeds under a 600 MB limit).
TEST(ImageFormats, HostilePngFilesAreRefusedOrReadAsAViewerShowsThem) {
    struct Case {
        std::string name;
        Bytes bytes;
        std::string fragment;  // the error expected, or "" for the picture
        Expected expected = opaque8;
    };
    std::vector<Case> cases;
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL", "eXIf", "iCCP", "prVt"})
        cases.push_back(
            {std::string(type) + ".png", pngClaimingAChunkOf(type, 0x7FFFFFF0), "the PNG file is truncated"});
    cases.push_back({"long text.png", pngWithTexts(20 << 20, 0, 0), ""});
    cases.push_back({"text bombs.png", pngWithTexts(10, 200, 8 << 20), ""});
    // Reading stops once the last row is in: what follows is never inflated, nor its check sum read.
    cases.push_back({"trailing data.png", pngWithDataAfterTheLastRow(32 << 20, false), ""});
    cases.push_back({"trailing damage.png", pngWithDataAfterTheLastRow(32 << 20, true), ""});
    // Where the data end with the last row, their check sum is still read and must be right.
    cases.push_back({"damaged end.png", pngWithDataAfterTheLastRow(0, true), "CRC"});
    cases.push_back({"short palette.png", pngWithPaletteOf(3), "it uses colour 4 of a palette of 3 colours"});
    cases.push_back({"whole palette.png", pngWithPaletteOf(5), "", paletteOpaque});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fragment.empty()) {
            EXPECT_EQ(test::firstDifference(expectedPicture(c.expected), decodePng(c.bytes, c.name)), "");
        } else {
            expectFileError([&] { decodePng(c.bytes, c.name); }, c.name, c.fragment);
        }
    }
}

// Sizes are tried from both sides of the limits: a side too long, too many pixels, too little data
// for the pixels, and a highly compressed picture that has to open.
TEST(ImageFormats, ASizeBeyondTheLimitsIsRefusedBeforeDecoding) {
    TempFolder folder;
    // A TIFF that says it is 70000 pixels wide (one row, so the library can write it).
    const std::string path = folder.file("wide.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 70000);
    // One row makes only 70000 pixels, far below the default limit of 100000000, so it is the
    // width that has to be refused.
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const Bytes row(70000, 128);
    TIFFWriteScanline(tiff, const_cast<unsigned char*>(row.data()), 0, 0);
    // Closing writes out the directory with the size in it, so it has to come before the read.
    TIFFClose(tiff);
    expectFileError([&] { readPictureFile(path); }, "wide.tif", "70000 x 1");

    // A PNG whose header says 100000 x 100000; its checksum is made right so that only the size is wrong.
    Bytes png = makePng({PNG_COLOR_TYPE_RGB, 8});
    // Width is at offset 16 and height at 20, both big-endian: 0x000186A0 is 100000.
    for (int i : {16, 20}) {
        png[i] = 0;
        png[i + 1] = 0x01;
        png[i + 2] = 0x86;
        png[i + 3] = 0xA0;
    }
    // The header chunk's checksum covers its 4 type bytes and 13 data bytes, 17 from offset 12,
    // and is stored big-endian at 29. It has to be computed after the size is changed.
    const png_uint_32 crc = static_cast<png_uint_32>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    expectFileError([&] { decodePng(png, "huge.png"); }, "huge.png", "100000 x 100000");

    // Within the limit, but the data of a few hundred bytes cannot hold 10000 x 10000 pixels however
    // well they were compressed: refused before the picture's 300 MB are taken.
    for (int i : {16, 20}) {
        // 0x00002710 is 10000, and 10000 x 10000 is exactly the default limit, which is still
        // allowed, so the check on the data's length has to do the refusing.
        png[i] = 0;
        png[i + 1] = 0;
        png[i + 2] = 0x27;
        png[i + 3] = 0x10;
    }
    const png_uint_32 crc2 = static_cast<png_uint_32>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<unsigned char>(crc2 >> (24 - 8 * i));
    expectFileError([&] { decodePng(png, "bomb.png"); }, "bomb.png",
                    "far too few for a picture of 10000 x 10000");
    // A real picture as flat as can be compresses close to that floor, and still opens.
    Bitmap white(4000, 3000);
    std::memset(white.data(), 255, white.byteSize());
    const Bytes flat = encodePng(white);
    // Makes sure the picture really tests that floor: 36,000,000 bytes have to shrink below
    // 72,000. Deflate can reach roughly 1032 to 1, so a check much stricter than that would turn
    // such files away.
    EXPECT_LT(flat.size() * 500, white.byteSize());
    EXPECT_EQ(decodePng(flat, "white.png"), white);
}

TEST(ImageFormats, WhatTheWritersWriteReadsBackPixelForPixel) {
    TempFolder folder;
    std::uint32_t seed = 1;
    // Rows of 3, 6, 39 and 93 bytes are not multiples of 4, so the BMP files need padding at the
    // end of each row.
    for (const test::Size size :
         {test::Size{1, 1}, test::Size{2, 5}, test::Size{13, 3}, test::Size{31, 70}}) {
        const Bitmap picture = test::randomPicture(size.width, size.height, seed++);
        // JPEG is left out because it loses detail. The capital .PNG checks that the case of the
        // extension does not matter.
        for (const char* extension : {".png", ".tif", ".tiff", ".webp", ".PNG", ".bmp"}) {
            const std::string path = folder.file("round" + std::string(extension));
            writePictureFile(picture, path);
            EXPECT_EQ(test::firstDifference(picture, readPictureFile(path)), "")
                << extension << " " << size.width << "x" << size.height;
            // Reading goes by content, so a file written in the wrong format would still pass the
            // comparison above; this check catches it.
            EXPECT_EQ(pictureFormatFromContent(fileBytes(path)), pictureFormatFromExtension(path))
                << extension;
        }
    }
    // Later sizes overwrite the files of earlier ones, leaving one per extension, with .png and
    // .PNG counted separately.
    EXPECT_EQ(folder.names().size(), 6u);  // no temporary file left behind
}

TEST(ImageFormats, JpegQualityIsTheWritersToChoose) {
    TempFolder folder;
    const Bitmap picture = test::photoLikePicture(64, 48, 3);
    writePictureFile(picture, folder.file("default.jpg"));
    writePictureFile(picture, folder.file("low.jpg"), 20);
    writePictureFile(picture, folder.file("high.jpg"), 98);
    // Comparing whole files works because encodeJpeg gives the same bytes for the same picture and
    // quality.
    EXPECT_EQ(fileBytes(folder.file("default.jpg")), encodeJpeg(picture, kDefaultJpegQuality));
    EXPECT_EQ(fileBytes(folder.file("low.jpg")), encodeJpeg(picture, 20));
    EXPECT_LT(fileBytes(folder.file("low.jpg")).size(), fileBytes(folder.file("high.jpg")).size());
}

TEST(ImageFormats, AWebpTooLargeForTheFormatIsAMessageAndNoFile) {
    TempFolder folder;
    // One pixel over the 16383 that WebP allows a side; a single row keeps the picture small.
    const Bitmap wide(16384, 1);
    expectFileError([&] { writePictureFile(wide, folder.file("wide.webp")); }, "wide.webp", "16383");
    // An empty folder shows that the refusal left neither the target nor a temporary file.
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace gr
