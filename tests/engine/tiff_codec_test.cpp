// The TIFF reader on layouts the library writes (strips and tiles, planes together and apart, every
// configured codec, YCbCr subsampling, orientations), each compared with the library's own reading
// of the whole picture at once; palette pictures whose colour map is missing or cut short; damaged
// data named in our words.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "support/codec_test_files.h"
#include "support/format_test_files.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using namespace codec_test;

// What the library itself gives for the whole picture in one call (TIFFReadRGBAImageOriented, top
// row first), laid on white as the reader lays it: grey's alpha straight, every other premultiplied.
Bitmap wholePictureReading(const Bytes& bytes, const TempFolder& folder) {
    const std::string path = folder.file("oracle.tif");
    writeBytes(path, bytes);
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    std::uint32_t width = 0, height = 0;
    std::uint16_t photometric = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    const int read = TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1);
    TIFFClose(tiff);
    if (read == 0) return Bitmap();
    const bool straight = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    Bitmap picture(static_cast<int>(width), static_cast<int>(height));
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t p = raster[y * width + x];
            const int a = static_cast<int>(TIFFGetA(p));
            const int rgb[3] = {static_cast<int>(TIFFGetR(p)), static_cast<int>(TIFFGetG(p)),
                                static_cast<int>(TIFFGetB(p))};
            std::uint8_t* out = picture.row(static_cast<int>(y)) + x * 3;
            for (int c = 0; c < 3; ++c) {
                const int v =
                    straight ? (rgb[c] * a + 255 * (255 - a) + 127) / 255 : std::min(255, rgb[c] + 255 - a);
                out[2 - c] = static_cast<std::uint8_t>(v);
            }
        }
    }
    return picture;
}

std::vector<TiffShape> shapes() {
    std::vector<TiffShape> all = {
        {.name = "grey, one tall strip",
         .height = 300,
         .photometric = PHOTOMETRIC_MINISBLACK,
         .samples = 1,
         .rowsPerStrip = 300},
        {.name = "rgb, planes apart",
         .width = 9,
         .compression = COMPRESSION_LZW,
         .planar = PLANARCONFIG_SEPARATE},
        {.name = "rgba, planes apart, one strip",
         .width = 5,
         .height = 150,
         .samples = 4,
         .planar = PLANARCONFIG_SEPARATE,
         .rowsPerStrip = 150,
         .alpha = EXTRASAMPLE_UNASSALPHA},
        {.name = "grey and alpha, planes apart",
         .photometric = PHOTOMETRIC_MINISBLACK,
         .samples = 2,
         .planar = PLANARCONFIG_SEPARATE,
         .rowsPerStrip = 5,
         .alpha = EXTRASAMPLE_ASSOCALPHA},
        {.name = "rgb 16, tiles cut at the edges", .width = 37, .height = 45, .bits = 16, .rowsPerStrip = 0},
        {.name = "rgba, tiles, planes apart",
         .width = 50,
         .height = 20,
         .samples = 4,
         .planar = PLANARCONFIG_SEPARATE,
         .rowsPerStrip = 0,
         .tileHeight = 32,
         .alpha = EXTRASAMPLE_UNASSALPHA},
        {.name = "palette 4, tiles",
         .width = 40,
         .height = 33,
         .photometric = PHOTOMETRIC_PALETTE,
         .samples = 1,
         .bits = 4,
         .rowsPerStrip = 0},
        {.name = "palette 8, one strip",
         .width = 21,
         .height = 130,
         .photometric = PHOTOMETRIC_PALETTE,
         .samples = 1,
         .rowsPerStrip = 130},
        {.name = "ycbcr 2x2, strips",
         .width = 13,
         .height = 150,
         .photometric = PHOTOMETRIC_YCBCR,
         .compression = COMPRESSION_NONE,
         .rowsPerStrip = 6,
         .subsampling = 0x22},
        {.name = "ycbcr 4x2, one strip",
         .width = 19,
         .height = 101,
         .photometric = PHOTOMETRIC_YCBCR,
         .compression = COMPRESSION_ADOBE_DEFLATE,
         .rowsPerStrip = 101,
         .subsampling = 0x42},
        {.name = "ycbcr 2x1, tiles",
         .width = 35,
         .height = 40,
         .photometric = PHOTOMETRIC_YCBCR,
         .compression = COMPRESSION_NONE,
         .rowsPerStrip = 0,
         .subsampling = 0x21},
        {.name = "jpeg ycbcr",
         .width = 40,
         .height = 150,
         .photometric = PHOTOMETRIC_YCBCR,
         .compression = COMPRESSION_JPEG,
         .subsampling = 0x22},
        {.name = "cmyk", .width = 11, .photometric = PHOTOMETRIC_SEPARATED, .samples = 4, .rowsPerStrip = 70},
        {.name = "bilevel, fax",
         .width = 100,
         .height = 80,
         .photometric = PHOTOMETRIC_MINISWHITE,
         .samples = 1,
         .bits = 1,
         .compression = COMPRESSION_CCITTFAX4,
         .rowsPerStrip = 80},
        {.name = "bottom up, several bands", .height = 150, .orientation = ORIENTATION_BOTLEFT},
        {.name = "right to left, bottom up, tiles",
         .width = 30,
         .height = 70,
         .rowsPerStrip = 0,
         .orientation = ORIENTATION_BOTRIGHT},
        {.name = "right to left", .width = 8, .height = 3, .orientation = ORIENTATION_TOPRIGHT},
    };
    // Every other codec the library has, on one strip of many bands.
    for (const int codec : {COMPRESSION_PACKBITS, COMPRESSION_LZMA, COMPRESSION_ZSTD, COMPRESSION_WEBP,
                            COMPRESSION_LERC, COMPRESSION_JPEG}) {
        if (TIFFIsCODECConfigured(static_cast<std::uint16_t>(codec)) != 0)
            all.push_back({.name = "codec " + std::to_string(codec),
                           .width = 30,
                           .height = 200,
                           .compression = static_cast<std::uint16_t>(codec),
                           .rowsPerStrip = 200});
    }
    if (TIFFIsCODECConfigured(COMPRESSION_JBIG) != 0)
        all.push_back({.name = "bilevel, jbig",
                       .width = 64,
                       .height = 90,
                       .photometric = PHOTOMETRIC_MINISBLACK,
                       .samples = 1,
                       .bits = 1,
                       .compression = COMPRESSION_JBIG,
                       .rowsPerStrip = 90});
    return all;
}

TEST(TiffCodec, EveryLayoutReadsAsTheLibrarysOwnWholePictureReading) {
    TempFolder folder;
    for (const TiffShape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        const Bytes bytes = makeTiffOf(shape, folder);
        const Bitmap expected = wholePictureReading(bytes, folder);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(test::firstDifference(expected, decodeTiff(bytes, shape.name)), "");
    }
}

// A picture of one strip as tall as the pixel limit of the fuzz targets allows, and one of 4000 x
// 1000 in one strip: each strip is decoded once (reading one band at a time from the strip's start
// took 11 s for the first).
TEST(TiffCodec, TallSingleStripsReadWhole) {
    TempFolder folder;
    for (const TiffShape& shape :
         {TiffShape{.name = "64 x 62500",
         .width = 64,
         .height = 62500,
         .photometric = PHOTOMETRIC_MINISBLACK,
         .samples = 1,
         .rowsPerStrip = 62500},
          TiffShape{.name = "4000 x 1000", .width = 4000, .height = 1000, .rowsPerStrip = 1000}}) {
        SCOPED_TRACE(shape.name);
        const Bytes bytes = makeTiffOf(shape, folder);
        EXPECT_EQ(test::firstDifference(wholePictureReading(bytes, folder), decodeTiff(bytes, shape.name)),
                  "");
    }
}

// A palette picture whose colour map is missing or cut short is no grey picture: refused, naming the
// colour map. So is every truncation of such a file (the directory lies at its end).
TEST(TiffCodec, APalettePictureWithoutItsColourMapIsRefused) {
    TempFolder folder;
    const Bytes palette = makeTiff(TiffLayout::Palette, folder);
    ASSERT_EQ(palette[0], 'I');
    const std::size_t colourMap = tiffEntryOf(palette, TIFFTAG_COLORMAP);
    ASSERT_NE(colourMap, 0u);
    Bytes shortMap = palette;
    shortMap[colourMap + 4] = 48;  // 3 x 16 values for a picture of 8 bits a sample
    shortMap[colourMap + 5] = 0;
    const Bytes noMap = tiffPaletteWithoutColourMap(folder);
    for (const auto& [name, bytes] :
         {std::pair{std::string("short map.tif"), shortMap}, std::pair{std::string("no map.tif"), noMap}}) {
        expectFileError([&] { decodeTiff(bytes, name); }, name, "colour map is missing or cut short");
    }
    int refusedForTheMap = 0;
    for (std::size_t keep = 8; keep < palette.size(); ++keep) {
        SCOPED_TRACE(keep);
        const Bytes cut(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(keep));
        try {
            decodeTiff(cut, "cut.tif");
            ADD_FAILURE() << "a picture from the first " << keep << " of " << palette.size() << " bytes";
        } catch (const PictureFileError& error) {
            refusedForTheMap += std::string(error.what()).find("colour map") != std::string::npos;
        }
    }
    EXPECT_GT(refusedForTheMap, 0);
}

// The library's messages name the file again and give numbers such as "got 18446744073558172032
// bytes"; ours say what is wrong, once.
TEST(TiffCodec, DamagedDataAreNamedInOurWords) {
    TempFolder folder;
    const Bytes rgb =
        makeTiffOf({.name = "plain", .compression = COMPRESSION_NONE, .rowsPerStrip = 70}, folder);
    ASSERT_EQ(rgb[0], 'I');
    Bytes beyond = rgb;  // the strip's data said to start far beyond the end
    const std::size_t offsets = tiffEntryOf(beyond, TIFFTAG_STRIPOFFSETS);
    ASSERT_NE(offsets, 0u);
    beyond[offsets + 8] = 0xF0;
    beyond[offsets + 11] = 0x7F;
    Bytes lzw = makeTiffOf({.name = "lzw", .compression = COMPRESSION_LZW, .rowsPerStrip = 70}, folder);
    for (std::size_t i = 20; i < lzw.size() / 2; ++i)
        lzw[i] = static_cast<unsigned char>(i * 131);  // the coded data, scrambled
    struct Case {
        std::string name;
        Bytes bytes;
        std::string fragment;
    };
    for (const Case& c :
         {Case{"beyond.tif", beyond, "the TIFF picture data is damaged or truncated (row 1 of 70"},
          Case{"scrambled.tif", lzw, "the TIFF picture data is damaged or truncated (row"},
          Case{"header.tif", Bytes(rgb.begin(), rgb.begin() + 9), "its header or its first directory"}}) {
        SCOPED_TRACE(c.name);
        try {
            decodeTiff(c.bytes, c.name);
            ADD_FAILURE() << "no error";
        } catch (const PictureFileError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind(c.name + ": ", 0), 0u) << message;
            EXPECT_EQ(message.find(c.name, 1), std::string::npos) << message;
            EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
            EXPECT_EQ(message.find("got "), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace gr
