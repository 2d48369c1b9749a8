// BMP files: every depth and layout the program accepts, the files written, and hostile files
// (truncated, lying headers), which must give a message naming the file, never a crash or a half-made
// picture. Every file here is made by the test itself.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "support/codec_test_files.h"
#include "support/comparison.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using namespace codec_test;

// Stored rows for palette indices given top row first: bottom-up unless topDown, padded to 4 bytes.
Bytes packIndices(const std::vector<int>& indices, int width, int height, int bits, bool topDown) {
    // Rounds the row's bits up to whole 32-bit words: 9 pixels of 4 bits are 36 bits, (36 + 31) /
    // 32 = 2 words, so 8 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    // The zeros matter twice: the loop below ORs pixels into the bytes, and the padding is never
    // written.
    Bytes out(rowBytes * static_cast<std::size_t>(height), 0);
    for (int stored = 0; stored < height; ++stored) {
        const int y = topDown ? stored : height - 1 - stored;
        for (int x = 0; x < width; ++x) {
            const int bitOffset = x * bits;
            // The leftmost pixel takes the highest bits of its byte: with 4 bits, x = 0 is shifted
            // by 4 and x = 1 by 0. An index must be below 2 to the power of `bits`, or it would
            // spill into its neighbour.
            const int shift = 8 - bits - bitOffset % 8;
            out[rowBytes * stored + bitOffset / 8] |=
                static_cast<unsigned char>(indices[y * width + x] << shift);
        }
    }
    return out;
}

// The expected picture for indices given top row first. Palette entries are copied channel by
// channel without a swap, so they must be in the Bitmap's own order, blue first. Each index must
// lie inside the palette, as nothing here checks it.
Bitmap pictureFromIndices(const std::vector<int>& indices, int width, int height,
                          const std::vector<std::array<std::uint8_t, 3>>& palette) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                picture.row(y)[3 * x + c] = palette[indices[y * width + x]][c];
    return picture;
}

TEST(Bmp, WritesTwentyFourBitBottomUpPaddedRowsAndReadsThemBack) {
    const Bitmap picture = test::randomPicture(5, 3, 21);
    const Bytes bmp = encodeBmp(picture);
    ASSERT_EQ(bmp.size(), 54u + 16 * 3);  // 15 bytes a row padded to 16
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Puts a little-endian 32-bit field together from single bytes, so the check does not depend
    // on the machine's own byte order.
    auto u32 = [&](std::size_t at) {
        return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24;
    };
    // These offsets belong to the format: file size at 2, start of the pixels at 10, header size
    // at 14, width at 18, height at 22, bit count at 28 and compression at 30.
    EXPECT_EQ(u32(2), static_cast<int>(bmp.size()));
    EXPECT_EQ(u32(10), 54);
    EXPECT_EQ(u32(14), 40);
    EXPECT_EQ(u32(18), 5);
    EXPECT_EQ(u32(22), 3);  // positive height: bottom-up
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(u32(30), 0);
    for (int stored = 0; stored < 3; ++stored) {
        // Stored row 0 is the picture's bottom row, hence row 2 - stored. The 15 bytes are
        // compared directly because the file and the Bitmap keep the channels in the same order.
        const unsigned char* row = bmp.data() + 54 + 16 * stored;
        EXPECT_TRUE(std::equal(row, row + 15, picture.row(2 - stored)));
        EXPECT_EQ(row[15], 0);
    }
    // Written and read back, every awkward size is the picture again.
    test::compareWithReference(
        test::awkwardPictures({.random = 4}), std::vector<int>{0},
        [](const Bitmap& original, int) { return original; },
        [](const Bitmap& original, int) { return decodeBmp(encodeBmp(original), "r.bmp"); });
    // A picture without pixels cannot be written and must be refused with the codec's own error
    // type.
    EXPECT_THROW(encodeBmp(Bitmap()), PictureFileError);
}

TEST(Bmp, ReadsPaletteFilesOfEveryDepthLayoutAndHeader) {
    std::mt19937 random(5);
    for (int bits : {1, 4, 8}) {
        // The widths end rows at different places: with 1 bit, 9 pixels run into a second byte and
        // 33 into a second 4-byte word, while 1 and 3 leave most of a byte unused.
        for (int width : {1, 3, 9, 33}) {
            for (int height : {1, 2, 5}) {
                for (const char* layout : {"bottom-up", "top-down", "core header", "short palette"}) {
                    SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(width) + "x" +
                                 std::to_string(height) + ", " + layout);
                    const std::string kind = layout;
                    // A short palette has 5 colours, but 1-bit pixels can only choose between 2.
                    // There the palette is really complete and only the count written in the
                    // header differs from the other layouts.
                    const std::size_t colours = kind == "short palette" ? (bits == 1 ? 2 : 5) : (1u << bits);
                    const auto palette = randomPalette(colours, static_cast<std::uint32_t>(random()));
                    std::vector<int> indices(static_cast<std::size_t>(width * height));
                    // Indices are drawn below the number of colours, so even with a short palette
                    // no pixel points past its end.
                    for (int& i : indices)
                        i = static_cast<int>(random() % colours);
                    BmpFile file;
                    file.headerSize = kind == "core header" ? 12 : 40;
                    file.width = width;
                    // A negative height is how the format marks rows stored from the top down.
                    file.height = kind == "top-down" ? -height : height;
                    file.bits = static_cast<std::uint16_t>(bits);
                    file.palette = palette;
                    // A count of 0 stands for the full table of 2 to the power of `bits` colours,
                    // so a shorter one has to be stated.
                    file.paletteCount = kind == "short palette" ? static_cast<std::uint32_t>(colours) : 0;
                    file.pixels = packIndices(indices, width, height, bits, kind == "top-down");
                    ASSERT_EQ(test::firstDifference(pictureFromIndices(indices, width, height, palette),
                                                    decodeBmp(file.bytes(), "p.bmp")),
                              "");
                }
            }
        }
    }
}

TEST(Bmp, ReadsSixteenTwentyFourAndThirtyTwoBitFilesWithTheirMasks) {
    // Expected channel values from the plain definition: a field of n bits scaled to 0..255, rounded.
    auto scaled = [](std::uint32_t pixel, std::uint32_t mask) {
        // Without this return the loop below would look for a set bit in a zero mask and never
        // find one.
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        // The field's largest value maps to 255. For mask 0x03E0 the shift is 5 and the maximum
        // 31, so a field of 16 gives 16 x 255 / 31 = 131.6, rounded to 132.
        const double maximum = static_cast<double>(mask >> shift);
        return static_cast<int>(std::lround(((pixel & mask) >> shift) * 255.0 / maximum));
    };
    struct Case {
        const char* what;
        std::uint32_t headerSize;
        std::uint16_t bits;
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;  // written into the file
        std::array<std::uint32_t, 3> rgb;  // the masks the pixels mean
    };
    // Plain files write no masks and the reader has to supply the usual ones, so `masks` is empty
    // there while `rgb` is not. A fourth mask is alpha: it is written into the file but has no
    // part in the expected colours.
    const Case cases[] = {
        {"16-bit plain (5-5-5)", 40, 16, 0, {}, {0x7C00, 0x03E0, 0x001F}},
        {"16-bit 5-6-5 bit fields", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F}},
        {"16-bit 4-4-4 in a version 3 header",
         56,
         16,
         3,
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         {0x0F00, 0x00F0, 0x000F}},
        {"16-bit alpha bit fields", 40, 16, 6, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x7C00, 0x03E0, 0x001F}},
        {"32-bit plain", 40, 32, 0, {}, {0xFF0000, 0xFF00, 0xFF}},
        {"32-bit bit fields, other order", 40, 32, 3, {0xFF, 0xFF00, 0xFF0000}, {0xFF, 0xFF00, 0xFF0000}},
        {"32-bit 10-10-10 in a version 5 header",
         124,
         32,
         3,
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         {0x3FF00000, 0x000FFC00, 0x000003FF}},
        {"32-bit plain in a version 4 header", 108, 32, 0, {}, {0xFF0000, 0xFF00, 0xFF}},
    };
    std::mt19937 random(9);
    for (const Case& c : cases) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (topDown ? ", top-down" : ", bottom-up"));
            const int width = 7, height = 3;
            const int bytesPerPixel = c.bits / 8;
            // Seven 16-bit pixels take 14 bytes and are padded to 16; seven 32-bit pixels take 28
            // and need no padding.
            const std::size_t rowBytes = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
            BmpFile file;
            file.headerSize = c.headerSize;
            file.width = width;
            file.height = topDown ? -height : height;
            file.bits = c.bits;
            file.compression = c.compression;
            file.masks = c.masks;
            file.pixels.assign(rowBytes * height, 0);
            Bitmap expected(width, height);
            for (int stored = 0; stored < height; ++stored) {
                const int y = topDown ? stored : height - 1 - stored;
                for (int x = 0; x < width; ++x) {
                    // All bits of the pixel are random, including those outside the colour masks,
                    // so a reader that lets alpha or unused bits into a channel gives a wrong
                    // value.
                    const std::uint32_t pixel =
                        static_cast<std::uint32_t>(random()) & (c.bits == 16 ? 0xFFFFu : ~0u);
                    for (int i = 0; i < bytesPerPixel; ++i) {
                        // Pixels are stored with the low byte first.
                        file.pixels[rowBytes * stored + bytesPerPixel * x + i] =
                            static_cast<unsigned char>(pixel >> (8 * i));
                    }
                    // The masks are listed red, green, blue but the Bitmap keeps blue first, so
                    // the indices run backwards.
                    expected.row(y)[3 * x] = static_cast<std::uint8_t>(scaled(pixel, c.rgb[2]));
                    expected.row(y)[3 * x + 1] = static_cast<std::uint8_t>(scaled(pixel, c.rgb[1]));
                    expected.row(y)[3 * x + 2] = static_cast<std::uint8_t>(scaled(pixel, c.rgb[0]));
                }
            }
            EXPECT_EQ(test::firstDifference(expected, decodeBmp(file.bytes(), "m.bmp")), "");
        }
    }

    // 24 bits, top-down and through the old 12-byte header.
    const Bitmap picture = test::randomPicture(6, 4, 2);
    // The 12-byte header cannot hold a negative height, so that file is stored bottom-up; the
    // 40-byte one uses -4 and is stored top-down.
    for (bool core : {false, true}) {
        BmpFile file;
        file.headerSize = core ? 12 : 40;
        file.width = 6;
        file.height = core ? 4 : -4;
        file.bits = 24;
        for (int stored = 0; stored < 4; ++stored) {
            const std::uint8_t* row = picture.row(core ? 3 - stored : stored);
            file.pixels.insert(file.pixels.end(), row, row + 18);
            // Six pixels take 18 bytes; two more fill the row to a multiple of 4.
            file.pixels.insert(file.pixels.end(), {0, 0});
        }
        EXPECT_EQ(test::firstDifference(picture, decodeBmp(file.bytes(), "t.bmp")), "")
            << (core ? "core" : "top-down");
    }
}

// Run-length files: runs, literal runs with their padding, moves, line and picture ends. The
// expected picture is drawn by hand from the stream's meaning; skipped pixels show palette entry 0.
TEST(Bmp, ReadsRunLengthFilesWithMovesAndSkippedPixels) {
    const auto palette = randomPalette(16, 3);
    struct Case {
        const char* what;
        int bits;
        int width, height;
        bool topDown;
        Bytes stream;
        std::vector<int> indices;  // top row first; 0 where the stream skips
    };
    // A pair with a non-zero first byte is a run: count, then value. After a zero, 0 ends the
    // line, 1 ends the picture, 2 is followed by a move right and up, and 3 or more is a literal
    // of that many pixels, padded to an even number of bytes. In the second case the run leaves x
    // at 1, the move by 2 and 1 leads to x = 3 one row up, and the 5 lands in the last column of
    // the middle row.
    const std::vector<Case> cases = {
        {"RLE8 runs, literal with padding, move, line ends",
         8,
         5,
         3,
         false,
         // bottom row: run of 2 x 7, literal 3, 4, 5 (padded); then a line end
         {2, 7, 0, 3, 3, 4, 5, 0, 0, 0,
          // middle row: move right 1 and up 0, run 2 x 9, line end
          0, 2, 1, 0, 2, 9, 0, 0,
          // top row: literal 1, 2, 3, 4 (no padding needed), then end of picture
          0, 4, 1, 2, 3, 4, 0, 1},
         {1, 2, 3, 4, 0,  //
          0, 9, 9, 0, 0,  //
          7, 7, 3, 4, 5}},
        {"RLE8 move jumps a row, the picture ends early",
         8,
         4,
         3,
         false,
         {1, 6, 0, 2, 2, 1, 1, 5, 0, 1},  // (0,bottom)=6, move by (2,1), one 5, end
         {0, 0, 0, 0,                     //
          0, 0, 0, 5,                     //
          6, 0, 0, 0}},
        {"RLE8 top-down", 8, 3, 2, true, {3, 2, 0, 0, 2, 8, 0, 1}, {2, 2, 2, 8, 8, 0}},
        {"RLE4 run alternates nibbles, odd literal padded",
         4,
         7,
         2,
         false,
         // bottom row: run of 5 from 0x3A gives 3 A 3 A 3; literal 3 pixels 1 2 5 (2 bytes, padded to 2)
         {5, 0x3A, 0, 3, 0x12, 0x50, 0, 0,
          // top row: literal 5 pixels 6 7 8 9 A (3 bytes, padded to 4), end
          0, 5, 0x67, 0x89, 0xA0, 0, 0, 1},
         {6, 7, 8, 9, 10, 0, 0,  //
          3, 10, 3, 10, 3, 1, 2}},
        {"runs past the right edge are clipped, rows past the top are dropped",
         8,
         2,
         1,
         false,
         {4, 3, 0, 0, 2, 5, 0, 1},
         {3, 3}},
        {"line ends covering every row need no end mark",
         8,
         2,
         2,
         false,
         {2, 1, 0, 0, 2, 2, 0, 0},
         {2, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpFile file;
        file.width = c.width;
        // Rows of a top-down file are filled from the top, so there a line end steps down the
        // picture instead of up.
        file.height = c.topDown ? -c.height : c.height;
        file.bits = static_cast<std::uint16_t>(c.bits);
        // Compression 1 is RLE8 and 2 is RLE4; each goes with its own bit count, and the lying
        // headers below try them crossed.
        file.compression = c.bits == 8 ? 1 : 2;
        file.palette = palette;
        file.paletteCount = 16;
        file.pixels = c.stream;
        EXPECT_EQ(test::firstDifference(pictureFromIndices(c.indices, c.width, c.height, palette),
                                        decodeBmp(file.bytes(), "r.bmp")),
                  "");
    }
}

TEST(Bmp, EveryTruncationIsAnErrorNamingTheFile) {
    for (const BmpFile& file : {validEightBitFile(), validRunLengthFile()}) {
        const Bytes bmp = file.bytes();
        // The whole file must decode first; otherwise the errors below could come from a bad file
        // and not from the cut.
        ASSERT_NO_THROW(decodeBmp(bmp, "whole.bmp"));
        // Lengths run from an empty file to one that lacks only its last byte, so the cuts fall
        // inside every header field, the palette and the pixel data.
        for (std::size_t length = 0; length < bmp.size(); ++length) {
            SCOPED_TRACE("first " + std::to_string(length) + " of " + std::to_string(bmp.size()) + " bytes");
            const Bytes cut(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(length));
            expectFileError([&] { decodeBmp(cut, "cut.bmp"); }, "cut.bmp", "");
        }
    }
}

TEST(Bmp, HeadersThatLieAreErrorsThatSayWhat) {
    // Each case tells one lie. `change` edits the description before the bytes are built, `patch`
    // edits the finished bytes, and `fragment` is text from the message that the lie should bring.
    struct Case {
        const char* what;
        std::function<void(BmpFile&)> change;
        std::function<void(Bytes&)> patch;  // for lies the builder cannot tell
        const char* fragment;
    };
    // Cases that need only one of the two steps fill the other with these, because calling an
    // empty std::function throws.
    auto none = [](Bytes&) {};
    auto keep = [](BmpFile&) {};
    // Several sizes sit where arithmetic goes wrong: INT32_MIN has no positive counterpart in 32
    // bits, and 60000 x 60000 = 3600000000 does not fit a signed 32-bit int, yet the message must
    // show it correctly.
    const std::vector<Case> cases = {
        {"no signature", keep, [](Bytes& b) { b[0] = 'P'; }, "not a BMP file"},
        {"unknown header size", [](BmpFile& f) { f.headerSize = 20; }, none, "header size 20"},
        {"zero width", [](BmpFile& f) { f.width = 0; }, none, "no pixels"},
        {"negative width", [](BmpFile& f) { f.width = -4; }, none, "no pixels"},
        {"zero height", [](BmpFile& f) { f.height = 0; }, none, "no pixels"},
        {"most negative height", [](BmpFile& f) { f.height = INT32_MIN; }, none, "larger than"},
        {"absurd width", [](BmpFile& f) { f.width = 70000; }, none, "larger than the 65535 pixels a side"},
        {"absurd pixel count", [](BmpFile& f) { f.width = 60000, f.height = 60000; }, none,
         "60000 x 60000 (3600000000 pixels) is larger than the limit of 100000000 pixels"},
        {"run-length file claiming 65500 x 16383",
         [](BmpFile& f) {
             // Both sides are within 65535, but their product, 1073086500, is over the pixel
             // limit.
             f.compression = 1, f.width = 65500, f.height = 16383, f.pixels = {0, 1};
         },
         none, "larger than the limit"},
        {"run-length file claiming 10000 x 10000 with 12 bytes of data",
         [](BmpFile& f) {
             // 10000 x 10000 is exactly the limit of 100000000 pixels, so the size alone is
             // acceptable. The stream is well formed and has its end mark, which leaves the small
             // amount of data as the only ground for refusal.
             f.compression = 1, f.width = 10000, f.height = 10000;
             f.pixels = {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1};
         },
         none, "data of 12 bytes are far too few for a picture of 10000 x 10000"},
        {"bit count 7", [](BmpFile& f) { f.bits = 7; }, none, "bit count 7"},
        {"RLE8 with 4 bits", [](BmpFile& f) { f.compression = 1, f.bits = 4; }, none,
         "RLE8 data with 4 bits"},
        {"RLE4 with 8 bits", [](BmpFile& f) { f.compression = 2; }, none, "RLE4 data with 8 bits"},
        {"bit fields with 24 bits", [](BmpFile& f) { f.compression = 3, f.bits = 24, f.palette.clear(); },
         none, "bit-field data with 24 bits"},
        {"embedded JPEG", [](BmpFile& f) { f.compression = 4; }, none, "JPEG data are not supported"},
        {"unknown compression", [](BmpFile& f) { f.compression = 9; }, none, "unknown BMP compression 9"},
        {"palette count beyond the bit count", [](BmpFile& f) { f.paletteCount = 300; }, none,
         "300 palette colours"},
        {"palette count past the data offset",
         [](BmpFile& f) {
             // The header claims 256 entries of 4 bytes, which would end at 14 + 40 + 1024 = 1078,
             // while the 16 entries really written end at 118.
             f.paletteCount = 256;
             f.palette.resize(16);
         },
         none, "overlaps the pixel data"},
        {"palette past the end of the file",
         [](BmpFile& f) {
             // Here the data offset does leave room for 256 entries, but the file stops after 100
             // of them, at byte 454.
             f.palette.resize(100);
             f.pixels.clear();
             f.dataOffset = 14 + 40 + 1024;
         },
         none, "truncated inside its palette"},
        {"data offset into the header", [](BmpFile& f) { f.dataOffset = 30; }, none,
         "points into its header"},
        {"data offset past the end", [](BmpFile& f) { f.dataOffset = 100000; }, none, "truncated"},
        {"pixels cut short", [](BmpFile& f) { f.pixels.resize(7); }, none, "truncated"},
        {"height larger than the data", [](BmpFile& f) { f.height = 40; }, none, "truncated"},
        {"bit-field masks overlapping",
         [](BmpFile& f) {
             // The first two masks share bit 0x0800.
             f.bits = 16, f.compression = 3, f.palette.clear(), f.masks = {0xF800, 0x0FE0, 0x1F};
         },
         none, "masks are invalid"},
        {"bit-field mask not contiguous",
         [](BmpFile& f) {
             // The first mask has a gap: bits 12 to 15 and 20 to 23 are set, 16 to 19 are not.
             f.bits = 32, f.compression = 3, f.palette.clear(), f.masks = {0xF0F000, 0xF00, 0xF};
         },
         none, "masks are invalid"},
        {"16-bit mask wider than the pixel",
         [](BmpFile& f) {
             // The first mask lies wholly above bit 15, where a 16-bit pixel has nothing.
             f.bits = 16, f.compression = 3, f.palette.clear(), f.masks = {0xFF0000, 0xFF00, 0xFF};
             f.pixels.resize(24);
         },
         none, "masks are invalid"},
        {"masks cut off by the end of the file",
         [](BmpFile& f) {
             // With palette, masks and pixels gone, the patch leaves 6 bytes after the 54 of the
             // headers: one and a half masks where three need 12.
             f.bits = 32, f.compression = 3, f.palette.clear(), f.masks.clear(), f.pixels.clear();
         },
         [](Bytes& b) { b.resize(14 + 40 + 6); }, "truncated inside its colour masks"},
        {"run-length data without its end",
         [](BmpFile& f) { f.compression = 1, f.pixels = {2, 1, 0, 0, 2, 1}; }, none,
         "ends before its end-of-picture mark"},
        {"run-length literal past the end",
         [](BmpFile& f) {
             // The literal announces 200 pixels and only two bytes follow.
             f.compression = 1, f.pixels = {0, 200, 1, 2};
         },
         none, "ends before its end-of-picture mark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh valid file for each case keeps one lie from carrying over into the next.
        BmpFile file = validEightBitFile();
        c.change(file);
        // The order matters: `change` has to come before the bytes are built and `patch` after, or
        // its edits would be lost.
        Bytes bytes = file.bytes();
        c.patch(bytes);
        expectFileError([&] { decodeBmp(bytes, "liar.bmp"); }, "liar.bmp", c.fragment);
    }
}

}  // namespace
}  // namespace gr
