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
#include "support/test_pictures.h"

namespace gr {
namespace {

using namespace codec_test;

// Odd width; more rows than the TIFF reader decodes at once.
constexpr int kWidth = 7;
constexpr int kHeight = 70;

// The known picture: straight 16-bit red, green, blue, alpha. Alpha runs through 0 and 65535.
std::uint16_t channel16(int x, int y, int c) {
    switch (c) {
        case 0:
            return static_cast<std::uint16_t>(x * 4099 + y * 1301 + 17);
        case 1:
            return static_cast<std::uint16_t>(x * 9001 + y * 733 + 40000);
        case 2:
            return static_cast<std::uint16_t>((x * x * 2113 + y * 3571) ^ 0x5A5A);
        default: {
            const int a = (x * 53 + y * 17) % 300;
            return static_cast<std::uint16_t>(a >= 255 ? 65535 : a * 257 + x);
        }
    }
}
std::uint8_t channel8(int x, int y, int c) {
    return static_cast<std::uint8_t>(channel16(x, y, c) >> 8);
}
int rounded8(std::uint16_t v) {
    return (v * 255 + 32767) / 65535;
}
std::uint8_t grey8(int x, int y) {
    return channel8(x, y, 0);
}

// What a reader must give: straight colour laid on white, rounded.
using Expected = std::function<void(int x, int y, int rgba[4])>;
Bitmap expectedPicture(const Expected& pixel) {
    Bitmap picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int rgba[4];
            pixel(x, y, rgba);
            std::uint8_t* out = picture.row(y) + x * 3;
            for (int c = 0; c < 3; ++c)
                out[2 - c] =
                    static_cast<std::uint8_t>((rgba[c] * rgba[3] + 255 * (255 - rgba[3]) + 127) / 255);
        }
    }
    return picture;
}

// A palette of five colours, the last two partly and fully transparent where the file has alpha.
constexpr int kPaletteSize = 5;
const std::uint8_t kPalette[kPaletteSize][4] = {
    {250, 10, 20, 255}, {0, 128, 255, 255}, {33, 66, 99, 255}, {200, 180, 0, 100}, {9, 9, 9, 0}};
int paletteIndex(int x, int y) {
    return (x + 2 * y) % kPaletteSize;
}

// ---------------------------------------------------------------------------------------------
// PNG fixtures through libpng's own writer

struct PngLayout {
    int colourType;
    int depth;
    bool interlaced = false;
    bool transparentPalette = false;
};

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes makePng(const PngLayout& layout) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToVector, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, layout.depth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color colours[kPaletteSize];
        png_byte alphas[kPaletteSize];
        for (int i = 0; i < kPaletteSize; ++i) {
            colours[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};
            alphas[i] = kPalette[i][3];
        }
        png_set_PLTE(png, info, colours, kPaletteSize);
        if (layout.transparentPalette) png_set_tRNS(png, info, alphas, kPaletteSize, nullptr);
    }
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const int bytesPerSample = layout.depth == 16 ? 2 : 1;
    std::vector<Bytes> rows(kHeight, Bytes(png_get_rowbytes(png, info), 0));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
                rows[y][x] = static_cast<png_byte>(paletteIndex(x, y));
            } else if (layout.depth == 1) {
                if ((x + y) % 3 == 0) rows[y][x / 8] |= static_cast<png_byte>(0x80 >> (x % 8));
            } else {
                for (int c = 0; c < channels; ++c) {
                    // Grey is the red channel; grey with alpha takes alpha second.
                    const int source = channels <= 2 && c == 1 ? 3 : c;
                    const std::uint16_t v = channel16(x, y, source);
                    png_byte* at = &rows[y][(x * channels + c) * bytesPerSample];
                    if (bytesPerSample == 2) {
                        at[0] = static_cast<png_byte>(v >> 8);
                        at[1] = static_cast<png_byte>(v & 0xFF);
                    } else {
                        at[0] = static_cast<png_byte>(v >> 8);
                    }
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---------------------------------------------------------------------------------------------
// TIFF fixtures through libtiff's own writer

enum class TiffLayout { Grey8, Palette, Rgb8, Rgba8, Rgb16, TwoPages };

void writeTiffPage(TIFF* tiff, TiffLayout layout, bool decoy) {
    const bool palette = layout == TiffLayout::Palette;
    const bool grey = layout == TiffLayout::Grey8;
    const int channels = grey || palette ? 1 : layout == TiffLayout::Rgba8 ? 4 : 3;
    const int depth = layout == TiffLayout::Rgb16 ? 16 : 8;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, depth);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 grey      ? PHOTOMETRIC_MINISBLACK
                 : palette ? PHOTOMETRIC_PALETTE
                           : PHOTOMETRIC_RGB);
    if (channels == 4) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<std::uint16_t> red(256, 0), green(256, 0), blue(256, 0);
    if (palette) {
        for (int i = 0; i < kPaletteSize; ++i) {
            red[i] = static_cast<std::uint16_t>(kPalette[i][0] * 257);
            green[i] = static_cast<std::uint16_t>(kPalette[i][1] * 257);
            blue[i] = static_cast<std::uint16_t>(kPalette[i][2] * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    const int bytesPerSample = depth / 8;
    Bytes row(static_cast<std::size_t>(kWidth * channels * bytesPerSample));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < channels; ++c) {
                std::uint16_t v = channel16(x, y, c);
                if (decoy) v = static_cast<std::uint16_t>(~v);
                if (palette) {
                    row[x] = static_cast<unsigned char>(paletteIndex(x, y));
                } else if (bytesPerSample == 2) {
                    std::memcpy(&row[(x * channels + c) * 2], &v, 2);  // the writer's own byte order
                } else {
                    row[x * channels + c] = static_cast<unsigned char>(v >> 8);
                }
            }
        }
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFWriteDirectory(tiff);
}

Bytes makeTiff(TiffLayout layout, const TempFolder& folder) {
    const std::string path = folder.file("fixture.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (layout == TiffLayout::TwoPages) {
        writeTiffPage(tiff, TiffLayout::Rgb8, false);
        writeTiffPage(tiff, TiffLayout::Rgb8, true);  // a second page that must not be read
    } else {
        writeTiffPage(tiff, layout, false);
    }
    TIFFClose(tiff);
    return fileBytes(path);
}

// ---------------------------------------------------------------------------------------------
// WebP fixtures, lossless so that the pixels are known exactly

Bytes makeWebp(bool alpha) {
    Bytes rgba(static_cast<std::size_t>(kWidth * kHeight * 4));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 4; ++c)
                rgba[(y * kWidth + x) * 4 + c] = channel8(x, y, c);
            if (!alpha) rgba[(y * kWidth + x) * 4 + 3] = 255;
        }
    }
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), kWidth, kHeight, kWidth * 4, &encoded);
    Bytes out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

// ---------------------------------------------------------------------------------------------

void straight8(int x, int y, int rgba[4]) {
    for (int c = 0; c < 4; ++c)
        rgba[c] = channel8(x, y, c);
}
void opaque8(int x, int y, int rgba[4]) {
    straight8(x, y, rgba);
    rgba[3] = 255;
}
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
void grey16(int x, int y, int rgba[4]) {
    rgba[0] = rgba[1] = rgba[2] = rounded8(channel16(x, y, 0));
    rgba[3] = 255;
}
void blackAndWhite(int x, int y, int rgba[4]) {
    rgba[0] = rgba[1] = rgba[2] = (x + y) % 3 == 0 ? 255 : 0;
    rgba[3] = 255;
}
void paletteOpaque(int x, int y, int rgba[4]) {
    for (int c = 0; c < 3; ++c)
        rgba[c] = kPalette[paletteIndex(x, y)][c];
    rgba[3] = 255;
}
void paletteTransparent(int x, int y, int rgba[4]) {
    for (int c = 0; c < 4; ++c)
        rgba[c] = kPalette[paletteIndex(x, y)][c];
}

struct FormatCase {
    std::string name;
    std::function<Bytes(const TempFolder&)> make;
    Expected expected;
};

std::vector<FormatCase> formatCases() {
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
    for (const auto& [name, bytes] :
         {std::pair{std::string("cut.png"), png}, std::pair{std::string("cut.tif"), tiff},
          std::pair{std::string("cut.webp"), webp}}) {
        // Cut inside the header, and inside the picture data.
        for (std::size_t keep : {std::size_t{10}, bytes.size() / 2, bytes.size() - 20})
            cases.push_back(
                {name, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)), ""});
    }
    Bytes badCrc = png;
    badCrc[40] ^= 0x55;  // inside the first data chunk: its checksum no longer matches
    cases.push_back({"crc.png", badCrc, "PNG"});
    Bytes badIfd = tiff;
    badIfd[4] = badIfd[5] = badIfd[6] = 0x7F;  // the first page's directory lies far beyond the end
    cases.push_back({"directory.tif", badIfd, "TIFF"});
    Bytes badWebp = webp;
    for (std::size_t i = 20; i < badWebp.size(); i += 3)
        badWebp[i] = static_cast<unsigned char>(i * 77);
    cases.push_back({"bits.webp", badWebp, "WebP"});

    for (const Damage& d : cases) {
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

TEST(ImageFormats, ASizeBeyondTheLimitsIsRefusedBeforeDecoding) {
    TempFolder folder;
    // A TIFF that says it is 70000 pixels wide (one row, so the library can write it).
    const std::string path = folder.file("wide.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 70000);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const Bytes row(70000, 128);
    TIFFWriteScanline(tiff, const_cast<unsigned char*>(row.data()), 0, 0);
    TIFFClose(tiff);
    expectFileError([&] { readPictureFile(path); }, "wide.tif", "70000 x 1");

    // A PNG whose header says 100000 x 100000; its checksum is made right so that only the size is wrong.
    Bytes png = makePng({PNG_COLOR_TYPE_RGB, 8});
    for (int i : {16, 20}) {
        png[i] = 0;
        png[i + 1] = 0x01;
        png[i + 2] = 0x86;
        png[i + 3] = 0xA0;
    }
    const png_uint_32 crc = static_cast<png_uint_32>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    expectFileError([&] { decodePng(png, "huge.png"); }, "huge.png", "100000 x 100000");
}

TEST(ImageFormats, WhatTheWritersWriteReadsBackPixelForPixel) {
    TempFolder folder;
    std::uint32_t seed = 1;
    for (const test::Size size :
         {test::Size{1, 1}, test::Size{2, 5}, test::Size{13, 3}, test::Size{31, 70}}) {
        const Bitmap picture = test::randomPicture(size.width, size.height, seed++);
        for (const char* extension : {".png", ".tif", ".tiff", ".webp", ".PNG", ".bmp"}) {
            const std::string path = folder.file("round" + std::string(extension));
            writePictureFile(picture, path);
            EXPECT_EQ(test::firstDifference(picture, readPictureFile(path)), "")
                << extension << " " << size.width << "x" << size.height;
            EXPECT_EQ(pictureFormatFromContent(fileBytes(path)), pictureFormatFromExtension(path))
                << extension;
        }
    }
    EXPECT_EQ(folder.names().size(), 6u);  // no temporary file left behind
}

TEST(ImageFormats, JpegQualityIsTheWritersToChoose) {
    TempFolder folder;
    const Bitmap picture = test::photoLikePicture(64, 48, 3);
    writePictureFile(picture, folder.file("default.jpg"));
    writePictureFile(picture, folder.file("low.jpg"), 20);
    writePictureFile(picture, folder.file("high.jpg"), 98);
    EXPECT_EQ(fileBytes(folder.file("default.jpg")), encodeJpeg(picture, kDefaultJpegQuality));
    EXPECT_EQ(fileBytes(folder.file("low.jpg")), encodeJpeg(picture, 20));
    EXPECT_LT(fileBytes(folder.file("low.jpg")).size(), fileBytes(folder.file("high.jpg")).size());
}

TEST(ImageFormats, AWebpTooLargeForTheFormatIsAMessageAndNoFile) {
    TempFolder folder;
    const Bitmap wide(16384, 1);
    expectFileError([&] { writePictureFile(wide, folder.file("wide.webp")); }, "wide.webp", "16383");
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace gr
