// JPEG files: decoding of every colour layout the program accepts, the files written, EXIF
// orientation, and damaged files, which must give a message naming the file, never a crash or a
// half-made picture. Every file here is made by the test itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "reference/orientation_reference.h"
#include "support/codec_test_files.h"
#include "support/comparison.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using namespace codec_test;

int maxChannelDifference(const Bitmap& a, const Bitmap& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (std::size_t i = 0; i < a.stride(); ++i)
            worst = std::max(worst, std::abs(a.row(y)[i] - b.row(y)[i]));
    return worst;
}

struct Rgb {
    int red, green, blue;
};

::testing::AssertionResult colourNear(const Bitmap& picture, int x, int y, Rgb expected, int tolerance) {
    const std::uint8_t* p = picture.row(y) + 3 * x;
    const Rgb got{p[2], p[1], p[0]};
    if (std::abs(got.red - expected.red) <= tolerance && std::abs(got.green - expected.green) <= tolerance &&
        std::abs(got.blue - expected.blue) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is rgb " << got.red << "/" << got.green << "/" << got.blue
           << ", expected " << expected.red << "/" << expected.green << "/" << expected.blue;
}

// ---------------------------------------------------------------------------------------------
// JPEG

TEST(Jpeg, RoundTripKeepsSizeAndColoursAndWritesBaselineColourAtQuality90) {
    const Bitmap picture = test::photoLikePicture(61, 37, 5);
    const Bytes jpeg = encodeJpeg(picture);
    EXPECT_EQ(encodeJpeg(picture), jpeg) << "encoding must be deterministic";
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    // Baseline: a SOF0 frame with 8-bit samples and three components, no progressive frame.
    const std::size_t sof = findMarker(jpeg, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ(findMarker(jpeg, 0xC2), std::string::npos);
    EXPECT_EQ(jpeg[sof + 4], 8);
    EXPECT_EQ((jpeg[sof + 5] << 8) | jpeg[sof + 6], 37);
    EXPECT_EQ((jpeg[sof + 7] << 8) | jpeg[sof + 8], 61);
    EXPECT_EQ(jpeg[sof + 9], 3);

    // Quality 90 scales the standard luminance table by 20 %: its first entry 16 becomes 3.
    const std::size_t dqt = findMarker(jpeg, 0xDB);
    ASSERT_NE(dqt, std::string::npos);
    EXPECT_EQ(jpeg[dqt + 4] & 0x0F, 0);  // table 0
    EXPECT_EQ(jpeg[dqt + 5], 3);

    const Bitmap decoded = decodeJpeg(jpeg, "round.jpg");
    ASSERT_EQ(decoded.width(), 61);
    ASSERT_EQ(decoded.height(), 37);
    EXPECT_LE(maxChannelDifference(picture, decoded), 40);
    double total = 0;
    for (int y = 0; y < 37; ++y)
        for (std::size_t i = 0; i < decoded.stride(); ++i)
            total += std::abs(picture.row(y)[i] - decoded.row(y)[i]);
    EXPECT_LT(total / (61.0 * 37 * 3), 3.0);
}

TEST(Jpeg, EncodesTinyAndOddSizesAndRefusesEmptyPictures) {
    for (const test::Size size : test::awkwardSizes()) {
        const Bitmap picture = test::uniformPicture(size.width, size.height, 30, 140, 220);
        const Bitmap decoded = decodeJpeg(encodeJpeg(picture), "odd.jpg");
        ASSERT_EQ(decoded.width(), size.width);
        ASSERT_EQ(decoded.height(), size.height);
        EXPECT_LE(maxChannelDifference(picture, decoded), 6) << size.width << "x" << size.height;
    }
    EXPECT_THROW(encodeJpeg(Bitmap()), PictureFileError);
}

// Greyscale, stored RGB, CMYK with and without the Adobe marker, YCCK and progressive files, each
// written by libjpeg.
TEST(Jpeg, OpensGreyscaleRgbCmykAndYcckFiles) {
    // Two 16 x 16 patches per file so chroma subsampling cannot blur one into the other.
    const int width = 32, height = 16;
    struct Ink {
        int c, m, y, k;
    };
    const Ink left{255, 0, 0, 0};    // cyan
    const Ink right{0, 128, 0, 64};  // magenta, a little black
    const Rgb leftRgb{0, 255, 255};
    const Rgb rightRgb{191, 95, 191};  // each channel: paper left by its ink times that left by black

    auto cmykSamples = [&](bool inverted) {
        std::vector<unsigned char> samples;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Ink ink = x < 16 ? left : right;
                for (int v : {ink.c, ink.m, ink.y, ink.k}) {
                    samples.push_back(static_cast<unsigned char>(inverted ? 255 - v : v));
                }
            }
        }
        return samples;
    };

    struct Case {
        const char* what;
        LibjpegFile file;
    };
    std::vector<Case> cases;
    cases.push_back({"CMYK, Adobe marker, inverted values",
                     {width, height, 4, JCS_CMYK, JCS_CMYK, true, cmykSamples(true)}});
    cases.push_back(
        {"CMYK, no marker, plain ink", {width, height, 4, JCS_CMYK, JCS_CMYK, false, cmykSamples(false)}});
    cases.push_back({"YCCK (always Adobe)", {width, height, 4, JCS_CMYK, JCS_YCCK, true, cmykSamples(true)}});
    {
        std::vector<unsigned char> rgb;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgb c = x < 16 ? leftRgb : rightRgb;
                rgb.insert(rgb.end(), {static_cast<unsigned char>(c.red), static_cast<unsigned char>(c.green),
                                       static_cast<unsigned char>(c.blue)});
            }
        cases.push_back(
            {"RGB stored without colour transform", {width, height, 3, JCS_RGB, JCS_RGB, true, rgb}});
        cases.push_back(
            {"progressive", {width, height, 3, JCS_RGB, JCS_YCbCr, true, rgb, /*progressive=*/true}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bitmap picture = decodeJpeg(c.file.encode(), "ink.jpg");
        ASSERT_EQ(picture.width(), width);
        ASSERT_EQ(picture.height(), height);
        EXPECT_TRUE(colourNear(picture, 4, 8, leftRgb, 4));
        EXPECT_TRUE(colourNear(picture, 27, 8, rightRgb, 4));
    }

    // Greyscale: one component, every pixel comes out with three equal channels.
    LibjpegFile grey{width, height, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, true, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.samples.push_back(static_cast<unsigned char>(x * 8));
    const Bytes greyJpeg = grey.encode();
    ASSERT_EQ(greyJpeg[findMarker(greyJpeg, 0xC0) + 9], 1);
    const Bitmap picture = decodeJpeg(greyJpeg, "grey.jpg");
    ASSERT_EQ(picture.width(), width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = picture.row(y) + 3 * x;
            ASSERT_EQ(p[0], p[1]);
            ASSERT_EQ(p[1], p[2]);
            ASSERT_NEAR(p[0], x * 8, 3);
        }
    }
}

// Every orientation, both byte orders: the corners land where the EXIF definition puts them, and the
// whole picture equals the plain decode moved pixel by pixel by that definition.
TEST(Jpeg, TurnsPicturesUprightByEveryExifOrientation) {
    // Quadrants of 24 x 16, red top left, green top right, blue bottom left, white bottom right.
    const int w = 48, h = 32;
    Bitmap stored(w, h);
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = y < 16 ? (x < 24 ? red : green) : (x < 24 ? blue : white);
            stored.row(y)[3 * x] = static_cast<std::uint8_t>(c.blue);
            stored.row(y)[3 * x + 1] = static_cast<std::uint8_t>(c.green);
            stored.row(y)[3 * x + 2] = static_cast<std::uint8_t>(c.red);
        }
    const Bytes plain = encodeJpeg(stored);
    const Bitmap plainDecoded = decodeJpeg(plain, "plain.jpg");
    EXPECT_EQ(jpegExifOrientation(plain), 1);

    // Colours seen at the upright picture's top-left, top-right, bottom-left, bottom-right corners.
    struct Case {
        int orientation;
        Rgb topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {1, red, green, blue, white}, {2, green, red, white, blue}, {3, white, blue, green, red},
        {4, blue, white, red, green}, {5, red, blue, green, white}, {6, blue, red, white, green},
        {7, white, green, blue, red}, {8, green, white, red, blue},
    };
    for (const Case& c : cases) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (bigEndian ? " MM" : " II"));
            const Bytes jpeg = withExifOrientation(plain, c.orientation, bigEndian);
            EXPECT_EQ(jpegExifOrientation(jpeg), c.orientation);
            const Bitmap upright = decodeJpeg(jpeg, "turned.jpg");
            const bool swapped = c.orientation >= 5;
            ASSERT_EQ(upright.width(), swapped ? h : w);
            ASSERT_EQ(upright.height(), swapped ? w : h);
            const int right = upright.width() - 5, bottom = upright.height() - 5;
            EXPECT_TRUE(colourNear(upright, 4, 4, c.topLeft, 6));
            EXPECT_TRUE(colourNear(upright, right, 4, c.topRight, 6));
            EXPECT_TRUE(colourNear(upright, 4, bottom, c.bottomLeft, 6));
            EXPECT_TRUE(colourNear(upright, right, bottom, c.bottomRight, 6));
            EXPECT_EQ(test::firstDifference(reference::uprightByExif(plainDecoded, c.orientation), upright),
                      "");
        }
    }
}

TEST(Jpeg, IgnoresOrientationsThatAreAbsentInvalidOrOnlyTheThumbnails) {
    const Bytes plain = encodeJpeg(test::photoLikePicture(20, 12, 2));
    const Bitmap plainDecoded = decodeJpeg(plain, "plain.jpg");
    for (const Bytes& jpeg : {withExifOrientation(plain, 0, false), withExifOrientation(plain, 9, true),
                              withExifOrientation(plain, 6, false, /*inThumbnail=*/true)}) {
        EXPECT_EQ(jpegExifOrientation(jpeg), 1);
        EXPECT_EQ(decodeJpeg(jpeg, "x.jpg"), plainDecoded);
    }
    // A damaged EXIF block (its TIFF header cut short, its length running past the file) is no reason
    // to refuse the picture.
    Bytes damaged = withExifOrientation(plain, 6, false);
    damaged[12] = 'X';
    EXPECT_EQ(jpegExifOrientation(damaged), 1);
    EXPECT_EQ(jpegExifOrientation(Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x'}), 1);
    EXPECT_EQ(jpegExifOrientation(Bytes{}), 1);
}

struct Orientation {
    int value;
};

std::ostream& operator<<(std::ostream& out, const Orientation& o) {
    return out << "orientation " << o.value;
}

TEST(ExifOrientation, MatchesTheDefinitionOnAwkwardSizesAtAnyThreadCount) {
    test::compareWithReference(
        test::awkwardPictures({.random = 11}),
        std::vector<Orientation>{{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}},
        [](const Bitmap& picture, const Orientation& o) {
            return reference::uprightByExif(picture, o.value);
        },
        [](const Bitmap& picture, const Orientation& o) { return applyExifOrientation(picture, o.value); });
    const Bitmap picture = test::randomPicture(5, 3, 1);
    EXPECT_EQ(applyExifOrientation(picture, 0), picture);
    EXPECT_EQ(applyExifOrientation(picture, 9), picture);
}

TEST(Jpeg, EveryTruncationIsAnErrorNamingTheFile) {
    const Bytes jpeg = encodeJpeg(test::photoLikePicture(24, 17, 8));
    for (std::size_t length = 0; length < jpeg.size(); ++length) {
        SCOPED_TRACE("first " + std::to_string(length) + " of " + std::to_string(jpeg.size()) + " bytes");
        const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(length));
        expectFileError([&] { decodeJpeg(cut, "cut.jpg"); }, "cut.jpg", "");
    }
    // Where the cut lands inside the picture data, the message says so in words.
    const Bytes half(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 3 / 4));
    expectFileError([&] { decodeJpeg(half, "half.jpg"); }, "half.jpg", "truncated");
}

// Rows handed on as they are decoded (tall photos in segments over several threads, each decoder going
// through the coded data above its own rows): the whole decoder's rows, and its message for a file cut
// off on the way.
TEST(Jpeg, RowsHandedOnAsTheyAreDecodedAreTheWholeDecodersRows) {
    LibjpegFile grey;
    grey.width = 40;
    grey.height = 1700;
    grey.components = 1;
    grey.input = JCS_GRAYSCALE;
    grey.stored = JCS_GRAYSCALE;
    const Bitmap greyPicture = test::photoLikePicture(grey.width, grey.height, 3);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            grey.samples.push_back(greyPicture.row(y)[3 * x]);
    const Bytes files[] = {encodeJpeg(test::photoLikePicture(97, 1601, 1)),
                           encodeJpeg(test::photoLikePicture(64, 1999, 2), 92), grey.encode(),
                           encodeJpeg(test::photoLikePicture(33, 21, 4))};
    for (const int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        for (std::size_t i = 0; i < std::size(files); ++i) {
            const Bitmap expected = decodeJpeg(files[i], "photo.jpg");
            ArrivingPicture arriving = decodeJpegArriving(files[i], nullptr, "photo.jpg");
            EXPECT_EQ(test::firstDifference(expected, arriving.takeWhole()), "")
                << "file " << i << ", " << threads << " threads";
            const Bytes cut(files[i].begin(),
                            files[i].begin() + static_cast<std::ptrdiff_t>(files[i].size() * 3 / 4));
            expectFileError([&] { decodeJpegArriving(cut, nullptr, "cut.jpg").takeWhole(); }, "cut.jpg",
                            "truncated");
        }
    }
}

TEST(Jpeg, CorruptFilesAreErrorsNeverCrashes) {
    const Bytes jpeg = encodeJpeg(test::photoLikePicture(40, 24, 3));
    const std::size_t scan = findMarker(jpeg, 0xDA);
    ASSERT_NE(scan, std::string::npos);

    expectFileError([&] { decodeJpeg(Bytes{'B', 'M', 1, 2, 3}, "b.jpg"); }, "b.jpg", "Not a JPEG file");

    // A marker in the middle of the entropy-coded data cuts a segment short.
    Bytes marker = jpeg;
    const std::size_t middle = (scan + jpeg.size()) / 2;
    marker[middle] = 0xFF;
    marker[middle + 1] = 0xD9;
    expectFileError([&] { decodeJpeg(marker, "m.jpg"); }, "m.jpg", "");

    // A frame header claiming zero rows.
    Bytes zero = jpeg;
    const std::size_t sof = findMarker(jpeg, 0xC0);
    zero[sof + 5] = 0;
    zero[sof + 6] = 0;
    expectFileError([&] { decodeJpeg(zero, "z.jpg"); }, "z.jpg", "");

    // Random damage anywhere: an error or a whole picture of the stated size, nothing else.
    std::mt19937 random(77);
    int refused = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Bytes damaged = jpeg;
        for (int i = 0; i < 3; ++i)
            damaged[2 + random() % (damaged.size() - 2)] = static_cast<unsigned char>(random());
        try {
            const Bitmap picture = decodeJpeg(damaged, "damaged.jpg");
            EXPECT_FALSE(picture.empty());
        } catch (const PictureFileError& error) {
            EXPECT_NE(std::string(error.what()).find("damaged.jpg"), std::string::npos);
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

// ---------------------------------------------------------------------------------------------
// Files that libjpeg decodes without complaint although they are damaged, or made to stall

// RGB samples of a photo-like picture, for LibjpegFile.
std::vector<unsigned char> rgbSamples(const Bitmap& picture) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint8_t* p = picture.row(y) + 3 * x;
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    return rgb;
}

LibjpegFile photoFile(int width, int height, bool progressive, bool arithmetic) {
    LibjpegFile file{
        width, height, 3, JCS_RGB, JCS_YCbCr, true, rgbSamples(test::photoLikePicture(width, height, 9))};
    file.progressive = progressive;
    file.arithmetic = arithmetic;
    return file;
}

// The file cut inside its first scan's data (at `share` of it) and closed with an end-of-image marker.
Bytes cutInFirstScan(const Bytes& jpeg, double share) {
    const std::vector<Scan> scans = findScans(jpeg);
    const Scan scan = scans.front();
    Bytes cut(jpeg.begin(),
              jpeg.begin() + static_cast<std::ptrdiff_t>(
                                 scan.begin + static_cast<std::size_t>(
                                                  static_cast<double>(scan.end - scan.begin) * share)));
    if (cut.back() == 0xFF) cut.pop_back();
    cut.insert(cut.end(), {0xFF, 0xD9});
    return cut;
}

// The file with its scan `index` left out.
Bytes withoutScan(const Bytes& jpeg, std::size_t index) {
    const Scan scan = findScans(jpeg).at(index);
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(scan.begin));
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(scan.end), jpeg.end());
    return out;
}

// The file with its last scan repeated until it has `total` scans.
Bytes withScans(const Bytes& jpeg, std::size_t total) {
    const std::vector<Scan> scans = findScans(jpeg);
    const Scan last = scans.back();
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(last.end));
    for (std::size_t i = scans.size(); i < total; ++i)
        out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(last.begin),
                   jpeg.begin() + static_cast<std::ptrdiff_t>(last.end));
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(last.end), jpeg.end());
    return out;
}

// A header claiming width x height over the data of a small file.
Bytes claimingSize(Bytes jpeg, int width, int height) {
    std::size_t sof = findMarker(jpeg, 0xC0);
    if (sof == std::string::npos) sof = findMarker(jpeg, 0xC2);
    jpeg[sof + 5] = static_cast<unsigned char>(height >> 8);
    jpeg[sof + 6] = static_cast<unsigned char>(height);
    jpeg[sof + 7] = static_cast<unsigned char>(width >> 8);
    jpeg[sof + 8] = static_cast<unsigned char>(width);
    return jpeg;
}

TEST(Jpeg, DamageLibjpegWouldPassOffAsAWholePictureIsRefused) {
    const Bytes arithmetic = photoFile(48, 256, false, true).encode();
    const Bytes progressive = photoFile(48, 64, true, false).encode();
    const Bytes progressiveArithmetic = photoFile(48, 256, true, true).encode();
    const Bytes small = photoFile(16, 16, false, false).encode();
    struct Case {
        const char* what;
        Bytes bytes;
        const char* fragment;
    };
    const std::vector<Case> cases = {
        {"arithmetic scan cut at a third, end marker appended", cutInFirstScan(arithmetic, 0.33),
         "data end early"},
        {"arithmetic scan cut at two thirds", cutInFirstScan(arithmetic, 0.66), "data end early"},
        {"progressive arithmetic DC scan cut at a half", cutInFirstScan(progressiveArithmetic, 0.5),
         "data end early"},
        {"progressive file without its DC scan", withoutScan(progressive, 0), "lacks the first scan"},
        {"progressive file with 501 scans", withScans(progressive, 501), "more than 500 scans"},
        {"progressive file with 3000 scans", withScans(progressive, 3000), "more than 500 scans"},
        {"header claiming 9000 x 9000 over 16 x 16 of data", claimingSize(small, 9000, 9000),
         "far too small"},
        {"header claiming 65500 x 16383", claimingSize(small, 65500, 16383), "larger than the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectFileError([&] { decodeJpeg(c.bytes, "hostile.jpg"); }, "hostile.jpg", c.fragment);
    }
}

// The other side of the checks above: legitimate files just inside them open. A flat picture coded
// arithmetically takes almost no bytes for many rows, so its decoder meets the end marker early
// without any damage.
TEST(Jpeg, ArithmeticFilesAndFilesOfManyScansWithinTheLimitOpen) {
    struct Case {
        const char* what;
        LibjpegFile file;
    };
    std::vector<Case> cases;
    for (const test::Size size : test::awkwardSizes())
        cases.push_back({"arithmetic, awkward size", photoFile(size.width, size.height, false, true)});
    cases.push_back({"arithmetic, progressive", photoFile(61, 203, true, true)});
    for (const auto& [w, h] : {std::pair{8, 2000}, std::pair{2000, 8}, std::pair{16, 4000}}) {
        LibjpegFile flat{w, h, 3, JCS_RGB, JCS_YCbCr, true, std::vector<unsigned char>(w * h * 3, 255)};
        flat.arithmetic = true;
        cases.push_back({"arithmetic, flat white", flat});
        flat.progressive = true;
        cases.push_back({"arithmetic, flat white, progressive", flat});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.file.width) + "x" +
                     std::to_string(c.file.height));
        const Bitmap picture = decodeJpeg(c.file.encode(), "fine.jpg");
        EXPECT_EQ(picture.width(), c.file.width);
        EXPECT_EQ(picture.height(), c.file.height);
    }
    const Bytes progressive = photoFile(48, 64, true, false).encode();
    EXPECT_EQ(decodeJpeg(withScans(progressive, 500), "many.jpg").width(), 48);
}

// Just under, at and over the limit, as set by the command-line option or the GUI's setting; the
// headers of every format alike, checked before the data (which here would not even be enough).
TEST(PictureLimits, PicturesOverThePixelLimitAreRefusedBeforeAnythingIsAllocated) {
    const Bitmap picture = test::photoLikePicture(20, 10, 4);
    const Bytes jpeg = encodeJpeg(picture);
    const std::vector<std::pair<std::string, Bytes>> files = {{"a.jpg", jpeg},
                                                              {"a.bmp", encodeBmp(picture)},
                                                              {"a.png", encodePng(picture)},
                                                              {"a.tif", encodeTiff(picture)},
                                                              {"a.webp", encodeWebp(picture)}};
    struct Case {
        std::int64_t limit;
        bool opens;
    };
    for (const Case c : {Case{201, true}, Case{200, true}, Case{199, false}, Case{1, false}}) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        const ScopedPixelLimit limit(c.limit);
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name);
            auto decode = [&name, &bytes] { return decodePicture(bytes, name); };
            if (c.opens) {
                EXPECT_EQ(decode().width(), 20);
            } else {
                EXPECT_THROW(decode(), PictureTooLargeError);
                expectFileError(decode, name,
                                "20 x 10 (200 pixels) is larger than the limit of " +
                                    std::to_string(c.limit) + " pixels");
            }
        }
    }
    EXPECT_EQ(maxPicturePixels(), kDefaultMaxPicturePixels);
    // The default: 10000 x 10000 is within it (the data then fall short), one row more is not.
    expectFileError([&] { decodeJpeg(claimingSize(jpeg, 10000, 10000), "d.jpg"); }, "d.jpg", "far too small");
    expectFileError([&] { decodeJpeg(claimingSize(jpeg, 10000, 10001), "d.jpg"); }, "d.jpg",
                    "larger than the limit of 100000000 pixels");
    // The largest limit still has sides the formats can say.
    const ScopedPixelLimit largest(kLargestMaxPicturePixels * 2);
    EXPECT_EQ(maxPicturePixels(), kLargestMaxPicturePixels);
}

// JPEG holds at most 65500 pixels a side: such a picture is refused before it is encoded.
TEST(Jpeg, SizesJpegCannotHoldAreRefusedUpFront) {
    EXPECT_EQ(writableSizeProblem("x.jpg", 65500, 3), "");
    for (const auto& [w, h] : {std::pair{65501, 1}, std::pair{1, 65535}}) {
        const Bitmap tall(w, h);
        expectFileError([&] { encodeJpeg(tall); }, "", "at most 65500 pixels a side");
        EXPECT_NE(writableSizeProblem("x.JPG", w, h), "");
        EXPECT_EQ(writableSizeProblem("x.bmp", w, h), "");
    }
}

}  // namespace
}  // namespace gr
