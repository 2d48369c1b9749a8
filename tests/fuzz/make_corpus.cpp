// Writes the fuzz targets' seed corpora (tests/fuzz/corpus/), one small file per layout each reader
// takes, all made here. Built with the tests, run by hand: make_fuzz_corpus tests/fuzz/corpus

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "engine/parameters/parameter_file.h"
#include "support/codec_test_files.h"
#include "support/format_test_files.h"
#include "support/heif_jxl_test_files.h"
#include "support/temp_folder.h"
#include "support/test_pictures.h"

namespace {

using namespace gr;
using namespace gr::codec_test;
namespace fs = std::filesystem;

// The folder is made first because an ofstream does not create missing directories. Opening for
// output empties an existing file, so a second run replaces the seeds.
void save(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives interleaved samples without row padding, width x height x components bytes: samples(9, 7,
// 1, 2) is 63 bytes. The callers repeat the dimensions of the LibjpegFile they fill, and the two
// must agree.
std::vector<unsigned char> samples(int width, int height, int components, std::uint32_t seed) {
    const Bitmap picture = test::photoLikePicture(width, height, seed);
    std::vector<unsigned char> out;
    // The picture has three bytes a pixel, so c % 3 wraps round: a fourth component repeats the
    // pixel's first byte, and a single component takes only that byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                out.push_back(picture.row(y)[3 * x + c % 3]);
    return out;
}

// An EXIF block's TIFF header with one orientation, as the containers store it.
Bytes orientationExif(int orientation) {
    const Bytes jpeg = withExifOrientation(encodeJpeg(test::photoLikePicture(4, 4, 1)), orientation, false);
    const auto block = jpegExifBlock(jpeg);
    // In a JPEG six bytes, "Exif" and two zeros, stand ahead of the TIFF header and are skipped
    // here. The bytes are copied while jpeg is still alive.
    return Bytes(block.begin() + 6, block.end());
}

void jpegs(const fs::path& folder) {
    const Bytes plain = encodeJpeg(test::photoLikePicture(16, 16, 1));
    save(folder / "baseline.jpg", plain);
    save(folder / "exif-orientation-6.jpg", withExifOrientation(plain, 6, true));
    // Nine by seven does not fill whole 8 x 8 blocks, so the blocks at the right and bottom edges
    // are only partly picture.
    LibjpegFile grey{9, 7, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, true, samples(9, 7, 1, 2)};
    save(folder / "greyscale.jpg", grey.encode());
    LibjpegFile progressive{24, 16, 3, JCS_RGB, JCS_YCbCr, true, samples(24, 16, 3, 3)};
    progressive.progressive = true;
    save(folder / "progressive.jpg", progressive.encode());
    LibjpegFile arithmetic{16, 16, 3, JCS_RGB, JCS_YCbCr, true, samples(16, 16, 3, 4)};
    arithmetic.arithmetic = true;
    save(folder / "arithmetic.jpg", arithmetic.encode());
    // The same object is written twice: progressive may be switched on only after the first save,
    // or arithmetic.jpg would be progressive as well.
    arithmetic.progressive = true;
    save(folder / "arithmetic-progressive.jpg", arithmetic.encode());
    LibjpegFile cmyk{8, 8, 4, JCS_CMYK, JCS_CMYK, true, samples(8, 8, 4, 5)};
    save(folder / "cmyk-adobe.jpg", cmyk.encode());
}

void bmps(const fs::path& folder) {
    save(folder / "24-bit.bmp", encodeBmp(test::photoLikePicture(5, 3, 6)));
    save(folder / "8-bit.bmp", validEightBitFile().bytes());
    save(folder / "rle8.bmp", validRunLengthFile().bytes());
    BmpFile rle4 = validEightBitFile();
    rle4.bits = 4, rle4.compression = 2, rle4.palette = randomPalette(16, 2), rle4.paletteCount = 16;
    // RLE4 codes: 4, 0x12 is a run of four pixels 1 2 1 2; 0, 0 ends the row; 0, 3 brings three
    // literal pixels 4 5 6 from 0x45 0x60, the last half byte being padding; 0, 2, 1, 0 moves one
    // pixel right and no row up; 0, 1 ends the picture.
    rle4.pixels = {4, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 2, 1, 0, 0, 1};
    save(folder / "rle4.bmp", rle4.bytes());
    BmpFile one = validEightBitFile();
    // Nine 1-bit pixels need two bytes, padded to a four-byte row, so 12 bytes make three rows.
    one.bits = 1, one.palette = randomPalette(2, 3), one.width = 9, one.pixels = Bytes(12, 0xA5);
    save(folder / "1-bit.bmp", one.bytes());
    BmpFile fields;
    // A negative height means that the top row is stored first, and compression 3 that colour
    // masks give the layout, here 5, 6 and 5 bits. Three 2-byte pixels pad to 8 bytes a row, hence
    // 16 bytes for two rows.
    fields.width = 3, fields.height = -2, fields.bits = 16, fields.compression = 3;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    fields.pixels = Bytes(16, 0x5A);
    save(folder / "16-bit-fields-top-down.bmp", fields.bytes());
    BmpFile wide;
    wide.width = 2, wide.height = 2, wide.bits = 32, wide.pixels = Bytes(16, 0x33);
    save(folder / "32-bit.bmp", wide.bytes());
    BmpFile core = validEightBitFile();
    // The 12-byte header is the old core form, with 16-bit dimensions and palette entries of three
    // bytes instead of four.
    core.headerSize = 12;
    save(folder / "core-header.bmp", core.bytes());
}

void pngs(const fs::path& folder) {
    save(folder / "rgb-8.png", encodePng(test::photoLikePicture(6, 5, 7)));
    save(folder / "grey-1.png", makePng({PNG_COLOR_TYPE_GRAY, 1}));
    save(folder / "grey-alpha-8.png", makePng({PNG_COLOR_TYPE_GRAY_ALPHA, 8}));
    save(folder / "palette-alpha.png", makePng({PNG_COLOR_TYPE_PALETTE, 8, false, true}));
    save(folder / "rgba-16-interlaced.png", makePng({PNG_COLOR_TYPE_RGBA, 16, true}));
    // Files made to cost: chunks that claim 2 GB in 56 bytes, compressed texts that inflate far, data
    // going on after the last row, an index past the palette.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL"})
        save(folder / (std::string(type) + "-claiming-2-GB.png"), pngClaimingAChunkOf(type, 0x7FFFFFF0));
    save(folder / "text-bombs.png", pngWithTexts(100, 4, 1 << 20));
    save(folder / "data-after-the-last-row.png", pngWithDataAfterTheLastRow(16 << 20, false));
    save(folder / "index-past-the-palette.png", pngWithPaletteOf(3));
}

void tiffs(const fs::path& folder) {
    // Declared first so that it outlives each call that is handed it.
    const TempFolder scratch;
    save(folder / "rgb-lzw.tif", encodeTiff(test::photoLikePicture(6, 5, 8)));
    save(folder / "grey-8.tif", makeTiff(TiffLayout::Grey8, scratch));
    save(folder / "palette.tif", makeTiff(TiffLayout::Palette, scratch));
    save(folder / "rgba-8.tif", makeTiff(TiffLayout::Rgba8, scratch));
    save(folder / "rgb-16.tif", makeTiff(TiffLayout::Rgb16, scratch));
    save(folder / "rgb-planes-apart.tif",
         makeTiffOf({.name = "", .width = 9, .compression = COMPRESSION_LZW, .planar = PLANARCONFIG_SEPARATE},
                    scratch));
    save(folder / "rgba-tiles-planes-apart.tif", makeTiffOf({.name = "",
                                                             .width = 40,
                                                             .height = 20,
                                                             .samples = 4,
                                                             .planar = PLANARCONFIG_SEPARATE,
                                                             .rowsPerStrip = 0,
                                                             .alpha = EXTRASAMPLE_UNASSALPHA},
                                                            scratch));
    // With 2 x 2 subsampling 13 columns need 7 chroma columns, the last one half used. Six rows a
    // strip keep to the two-row chroma step and give five strips, each of 7 x 3 units of 6 bytes,
    // 126 bytes.
    save(folder / "ycbcr-2x2.tif", makeTiffOf({.name = "",
                                               .width = 13,
                                               .height = 30,
                                               .photometric = PHOTOMETRIC_YCBCR,
                                               .compression = COMPRESSION_NONE,
                                               .rowsPerStrip = 6,
                                               .subsampling = 0x22},
                                              scratch));
    save(folder / "bottom-up.tif", makeTiffOf({.name = "", .orientation = ORIENTATION_BOTLEFT}, scratch));
    // A picture of one flat strip as tall as the fuzz targets' pixel limit (4 MB of samples in a few KB),
    // and a palette picture without its colour map.
    save(folder / "one-tall-strip.tif", makeTiffOf({.name = "",
                                                    .width = 64,
                                                    .height = 62500,
                                                    .photometric = PHOTOMETRIC_MINISBLACK,
                                                    .samples = 1,
                                                    .rowsPerStrip = 62500,
                                                    .flat = true},
                                                   scratch));
    save(folder / "palette-without-colour-map.tif", tiffPaletteWithoutColourMap(scratch));
}

void webps(const fs::path& folder) {
    save(folder / "lossless-bgr.webp", encodeWebp(test::photoLikePicture(6, 5, 9)));
    save(folder / "lossless-alpha.webp", makeWebp(true));
    const Bitmap lossy = test::photoLikePicture(20, 12, 10);
    std::uint8_t* encoded = nullptr;
    // The encoder allocates the output itself, so the bytes are copied into the saved file before
    // WebPFree releases them.
    const std::size_t size = WebPEncodeBGR(lossy.data(), lossy.width(), lossy.height(),
                                           static_cast<int>(lossy.stride()), 75, &encoded);
    save(folder / "lossy.webp", Bytes(encoded, encoded + size));
    WebPFree(encoded);
}

void heifs(const fs::path& folder) {
    using heif_jxl_test::heifFile;
    const Bitmap photo = test::photoLikePicture(16, 12, 10);
    save(folder / "hevc.heic", heifFile(photo));
    // The container's orientation, 6, and the one in the EXIF block, 3, disagree on purpose, so
    // this seed has two competing answers.
    save(folder / "hevc-turned-exif.heic", heifFile(photo, {.orientation = 6, .exif = orientationExif(3)}));
    save(folder / "hevc-10-bit.heic", heifFile(photo, {.bitDepth = 10}));
    // With x below 16 and y below 12 the values run from 0 to 251: the modulo never wraps and no
    // two pixels share an alpha.
    save(folder / "hevc-alpha.heic",
         heifFile(photo, {.alpha = [](int x, int y) { return (x * 16 + y) % 256; }}));
    save(folder / "av1.avif", heifFile(photo, {.compression = heif_compression_AV1}));
    save(folder / "av1-mirrored-two-images.avif",
         heifFile(photo, {.compression = heif_compression_AV1, .orientation = 2, .moreImages = {photo}}));
}

void jxls(const fs::path& folder) {
    using heif_jxl_test::jxlFile;
    const Bitmap photo = test::photoLikePicture(16, 12, 11);
    save(folder / "lossy.jxl", jxlFile(photo));
    save(folder / "lossless-turned.jxl", jxlFile(photo, {.lossless = true, .orientation = 8}));
    save(folder / "lossless-16-bit-alpha.jxl",
         jxlFile(photo,
                 {.lossless = true, .bits = 16, .alpha = [](int x, int y) { return (x + y * 20) % 256; }}));
    // JPEG XL holds EXIF in a box of its container format, which a bare codestream has no place
    // for.
    save(folder / "container-exif.jxl", jxlFile(photo, {.exif = orientationExif(5)}));
}

void parameterFiles(const fs::path& folder) {
    const std::vector<std::string> names = {"Pencil sketch ", "Pen and ink", "Painting 1", "Painting 2",
                                            "Painting 3"};
    const std::string text = formatParameterFile(names, defaultStylePresets());
    save(folder / "default.grh", Bytes(text.begin(), text.end()));
    // The euro sign is three bytes in these UTF-8 names but the single byte 0x80 in Windows-1252,
    // so this seed goes beyond ASCII.
    const std::string french =
        formatParameterFile(std::vector<std::string>{"Croquis au crayon", "Plume et encre",
                                                     "Peinture \xe2\x82\xac", "Peinture 2", "Peinture 3"},
                            defaultStylePresets());
    save(folder / "windows-1252.grh", Bytes(french.begin(), french.end()));
    // Two blocks of a name and four numbers, parted by bare line feeds with none after the last
    // number; signs and blanks around the numbers are part of the test.
    const std::string lf = "Pencil\n35\n227\n100\n135\nInk\n-5\n+110\n 90 \n140";
    save(folder / "lf-and-signs.grh", Bytes(lf.begin(), lf.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
        return 2;
    }
    // Each format gets its own subfolder, so a fuzz target can be pointed at the seeds of its
    // reader alone.
    const fs::path folder = argv[1];
    jpegs(folder / "jpeg");
    bmps(folder / "bmp");
    pngs(folder / "png");
    tiffs(folder / "tiff");
    webps(folder / "webp");
    heifs(folder / "heif");
    jxls(folder / "jxl");
    parameterFiles(folder / "parameter_file");
    return 0;
}
