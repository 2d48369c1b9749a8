// Picture files: JPEG and BMP decoding of every layout the program accepts, the files written, EXIF
// orientation, and hostile files (truncated, corrupt, lying headers) which must give a message naming
// the file, never a crash or a half-made picture. Every file here is made by the test itself.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using Bytes = std::vector<unsigned char>;

// ---------------------------------------------------------------------------------------------
// Helpers

void expectFileError(const std::function<void()>& action, const std::string& name,
                     const std::string& fragment) {
    // A call that returns normally and a call that throws the wrong message both fail here. Only
    // PictureFileError is caught, so an exception of another type leaves the helper and fails the
    // test by itself. An empty fragment matches at position 0 of every message, so callers passing
    // "" check just the file name. The failures recorded here are non-fatal: the calling test goes
    // on, which the tests that change process limits need.
    try {
        action();
        ADD_FAILURE() << "no error; expected one containing \"" << fragment << "\"";
    } catch (const PictureFileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(name), std::string::npos) << message;
        EXPECT_NE(message.find(fragment), std::string::npos) << message;
    }
}

// Gives one test a folder of its own and removes it with everything inside when the object leaves
// scope, also when an ASSERT returns early.
class TempFolder {
  public:
    TempFolder() {
        std::random_device seed;
        // The process number and a random number together keep test programs running at the same
        // time out of each other's folders.
        path_ = std::filesystem::temp_directory_path() /
                ("gr-codecs-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // With the error_code argument a failed removal is reported through that object instead of
        // as a filesystem_error; an exception leaving a destructor would end the whole test
        // program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Lists whatever lies directly in the folder, including folders, links and leftover temporary
    // files, so comparing with an exact list proves that nothing else was left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            result.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order, so the names are sorted to compare equal to a
        // written list. The order is by byte value: "out.JPEG" comes before "out.bmp" because 'J'
        // is smaller than 'b'.
        std::sort(result.begin(), result.end());
        return result;
    }

  private:
    std::filesystem::path path_;
};

// The stream is flushed and closed when the function returns, so the file can be read at once by
// name. An existing file is cut to nothing first.
void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes fileBytes(const std::string& path) {
    // A file that cannot be opened gives an empty result, not an error. The stream-buffer
    // iterators copy raw bytes; formatted reading would skip bytes that look like white space.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Largest difference of a single channel value anywhere in the picture. The loops run over the
// size of a, so b must be at least as large; callers assert width and height first.
int maxChannelDifference(const Bitmap& a, const Bitmap& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (std::size_t i = 0; i < a.stride(); ++i)
            worst = std::max(worst, std::abs(a.row(y)[i] - b.row(y)[i]));
    return worst;
}

// Channels in the order people write them. Bitmap rows hold blue first, so every crossing between
// the two has to turn the order round.
struct Rgb {
    int red, green, blue;
};

::testing::AssertionResult colourNear(const Bitmap& picture, int x, int y, Rgb expected, int tolerance) {
    // The third byte of a pixel is red and the first is blue, hence the reversed indices in the
    // next statement.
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

// Finds a marker segment (0xFF, code) before the scan data; its offset or npos.
std::size_t findMarker(const Bytes& jpeg, unsigned char code) {
    // Starts behind the two bytes of the start marker. From there each segment is a two-byte
    // marker, a two-byte length and its payload, so a caller finds the first payload byte at the
    // returned offset plus 4.
    std::size_t at = 2;
    // The four bytes read in the loop must exist, and a segment must begin with 0xFF; anything
    // else ends the walk as not found.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == code) return at;
        // After the start-of-scan header comes entropy-coded data, which has no lengths to hop
        // over. The comparison above comes first, so a search for 0xDA itself still succeeds.
        if (jpeg[at + 1] == 0xDA) break;
        // The length is big-endian and counts its own two bytes but not the marker's two. With
        // length bytes 0x00 0x11 (17) the next segment begins 19 bytes further on.
        at += 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3]);
    }
    return std::string::npos;
}

// A JPEG written by libjpeg directly, with colour layouts our own encoder never makes.
struct LibjpegFile {
    // The tests fill this struct by position in braces, so the order of the fields matters: a new
    // one belongs at the end, where it keeps its default in the existing lists.
    int width = 0, height = 0;
    int components = 3;
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_YCbCr;
    bool adobeMarker = true;  // only consulted for CMYK and YCCK, where libjpeg writes it by default
    // Must hold width x height x components bytes, since encode() takes each row straight from
    // this buffer without checking its size.
    std::vector<unsigned char> samples;  // rows top to bottom, components interleaved
    bool progressive = false;

    // Runs libjpeg's compressor into memory. The steps depend on each other: the error manager is
    // needed before the compressor is created, the input colour space before the defaults, and the
    // defaults before every setting that changes them. The standard error manager used here exits
    // the program on a libjpeg error, so the fields must describe a valid picture.
    Bytes encode() const {
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // Starting from a null buffer of size 0, libjpeg allocates the output itself and enlarges
        // it as needed. The buffer then belongs to the caller, hence the free at the end.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = components;
        info.in_color_space = input;
        // Derives its choices from in_color_space, which therefore has to be set already, and
        // resets the settings made below, which therefore have to follow.
        jpeg_set_defaults(&info);
        // Picks the layout inside the file, apart from the layout of the samples handed in. It
        // also sets the number of stored components and the Adobe flag, so the flag can only be
        // overridden afterwards.
        jpeg_set_colorspace(&info, stored);
        if (stored == JCS_CMYK || stored == JCS_YCCK) info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
        // The last argument holds the quantisation values to the 8-bit range a baseline file
        // allows.
        jpeg_set_quality(&info, 95, TRUE);
        // Builds a scan script from the number of components and the stored colour space, so it
        // must come after jpeg_set_colorspace.
        if (progressive) jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        // jpeg_write_scanlines advances next_scanline; that is what moves the row pointer on and
        // ends the loop.
        while (info.next_scanline < info.image_height) {
            // libjpeg declares its input rows as non-const although it only reads them, so the
            // cast lets a const object be encoded.
            JSAMPROW row =
                const_cast<JSAMPROW>(samples.data() + info.next_scanline * static_cast<std::size_t>(width) *
                                                          static_cast<std::size_t>(components));
            jpeg_write_scanlines(&info, &row, 1);
        }
        // Flushes the last bytes and stores the final buffer address and size; before this call
        // neither variable can be relied on.
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        // The bytes are copied before the buffer is freed, so the returned vector owns its data.
        Bytes bytes(buffer, buffer + size);
        std::free(buffer);
        return bytes;
    }
};

// An APP1 segment holding a TIFF header and IFD 0 with one orientation entry (or, with inThumbnail,
// an empty IFD 0 followed by an IFD 1 holding it), spliced in after the start marker.
Bytes withExifOrientation(const Bytes& jpeg, int orientation, bool bigEndian, bool inThumbnail = false) {
    // The TIFF part is built apart from the segment because its offsets count from its own first
    // byte, not from the start of the JPEG.
    Bytes tiff;
    auto put16 = [&](unsigned v) {
        if (bigEndian) {
            tiff.push_back(static_cast<unsigned char>(v >> 8));
            tiff.push_back(static_cast<unsigned char>(v));
        } else {
            tiff.push_back(static_cast<unsigned char>(v));
            tiff.push_back(static_cast<unsigned char>(v >> 8));
        }
    };
    auto put32 = [&](unsigned v) {
        if (bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    // The first two bytes announce the byte order of everything after them: "MM" for big-endian,
    // "II" for little-endian. They are single bytes, so they skip put16.
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(8);  // IFD 0 right after the header
    // Writes a directory of 18 bytes: a two-byte count, one 12-byte entry and the four-byte offset
    // of the next directory, where 0 means there is none.
    auto putOrientationIfd = [&](unsigned next) {
        put16(1);       // one entry
        put16(0x0112);  // Orientation
        put16(3);       // SHORT
        put32(1);
        // A SHORT fills the first two bytes of the four-byte value field, in either byte order,
        // and the other two are padding. Writing it with put32 would put a big-endian value into
        // the wrong half.
        put16(static_cast<unsigned>(orientation));
        put16(0);
        put32(next);
    };
    if (inThumbnail) {
        put16(0);   // IFD 0: no entries
        // The empty directory begins at offset 8 and takes 2 bytes of count and 4 of link, so the
        // next one starts at 8 + 6 = 14.
        put32(14);  // IFD 1 follows
        putOrientationIfd(0);
    } else {
        putOrientationIfd(0);
    }
    // The two zeros after the marker are places for the length, filled in once the size is known.
    Bytes segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The length counts itself but not the marker. With a single directory the TIFF part has 8 +
    // 18 = 26 bytes, the segment 10 + 26 = 36, and the stored length is 34.
    const std::size_t length = segment.size() - 2;
    segment[2] = static_cast<unsigned char>(length >> 8);
    segment[3] = static_cast<unsigned char>(length);
    Bytes out = jpeg;
    // The segment lands at offset 2, so in the finished file the TIFF header begins at 2 + 10 =
    // 12. A test that damages the block depends on this position.
    out.insert(out.begin() + 2, segment.begin(), segment.end());
    return out;
}

// The orientation rule as the EXIF standard words it: where stored row 0 and stored column 0 belong
// in the upright picture. Maps every stored pixel forward to its upright place.
Bitmap uprightByDefinition(const Bitmap& stored, int orientation) {
    const int w = stored.width(), h = stored.height();
    // Orientations 5 to 8 exchange rows and columns, so a stored 48 x 32 picture stands upright as
    // 32 x 48.
    const bool swapped = orientation >= 5;
    Bitmap upright(swapped ? h : w, swapped ? w : h);
    for (int sy = 0; sy < h; ++sy) {
        for (int sx = 0; sx < w; ++sx) {
            int x = 0, y = 0;
            // Expects an orientation from 1 to 8. Each case is a one-to-one mapping, so every
            // upright pixel is written exactly once. Example for 6 with w = 48 and h = 32: the
            // stored pixel (0, 0) goes to x = 32 - 1 - 0 = 31, y = 0, the top right corner.
            switch (orientation) {
                case 1:
                    x = sx, y = sy;
                    break;  // row 0 top, column 0 left
                case 2:
                    x = w - 1 - sx, y = sy;
                    break;  // row 0 top, column 0 right
                case 3:
                    x = w - 1 - sx, y = h - 1 - sy;
                    break;  // row 0 bottom, column 0 right
                case 4:
                    x = sx, y = h - 1 - sy;
                    break;  // row 0 bottom, column 0 left
                case 5:
                    x = sy, y = sx;
                    break;  // row 0 left, column 0 top
                case 6:
                    x = h - 1 - sy, y = sx;
                    break;  // row 0 right, column 0 top
                case 7:
                    x = h - 1 - sy, y = w - 1 - sx;
                    break;  // row 0 right, column 0 bottom
                case 8:
                    x = sy, y = w - 1 - sx;
                    break;  // row 0 left, column 0 bottom
            }
            for (int c = 0; c < 3; ++c)
                upright.row(y)[3 * x + c] = stored.row(sy)[3 * sx + c];
        }
    }
    return upright;
}

// ---------------------------------------------------------------------------------------------
// JPEG

TEST(Jpeg, RoundTripKeepsSizeAndColoursAndWritesBaselineColourAtQuality90) {
    // Neither 61 nor 37 is a multiple of 8, so the last blocks in both directions are only partly
    // covered by the picture.
    const Bitmap picture = test::photoLikePicture(61, 37, 5);
    const Bytes jpeg = encodeJpeg(picture);
    EXPECT_EQ(encodeJpeg(picture), jpeg) << "encoding must be deterministic";
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    // Baseline: a SOF0 frame with 8-bit samples and three components, no progressive frame.
    const std::size_t sof = findMarker(jpeg, 0xC0);
    // The payload starts at sof + 4: one byte of sample precision, two of height, two of width,
    // then the number of components. Height comes before width, so 37 is expected first.
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ(findMarker(jpeg, 0xC2), std::string::npos);
    EXPECT_EQ(jpeg[sof + 4], 8);
    EXPECT_EQ((jpeg[sof + 5] << 8) | jpeg[sof + 6], 37);
    EXPECT_EQ((jpeg[sof + 7] << 8) | jpeg[sof + 8], 61);
    EXPECT_EQ(jpeg[sof + 9], 3);

    // Quality 90 scales the standard luminance table by 20 %: its first entry 16 becomes 3.
    const std::size_t dqt = findMarker(jpeg, 0xDB);
    ASSERT_NE(dqt, std::string::npos);
    // The low half of this byte is the table number and the high half its precision; the 8-bit
    // entries start at the next byte.
    EXPECT_EQ(jpeg[dqt + 4] & 0x0F, 0);  // table 0
    // The exact sum is 16 x 20 / 100 = 3.2, which rounds to 3. Another quality would show here
    // even if the decoded picture still looked right.
    EXPECT_EQ(jpeg[dqt + 5], 3);

    const Bitmap decoded = decodeJpeg(jpeg, "round.jpg");
    ASSERT_EQ(decoded.width(), 61);
    ASSERT_EQ(decoded.height(), 37);
    // JPEG loses detail, so two limits work together: one channel may stray by up to 40, but the
    // mean over all 61 x 37 x 3 = 6771 values, taken below, must stay under 3.
    EXPECT_LE(maxChannelDifference(picture, decoded), 40);
    double total = 0;
    for (int y = 0; y < 37; ++y)
        for (std::size_t i = 0; i < decoded.stride(); ++i)
            total += std::abs(picture.row(y)[i] - decoded.row(y)[i]);
    EXPECT_LT(total / (61.0 * 37 * 3), 3.0);
}

// A single flat colour has no edges to lose, so the tolerance can be much smaller than for a
// detailed picture, and errors at the borders of very small or odd sizes stand out.
TEST(Jpeg, EncodesTinyAndOddSizesAndRefusesEmptyPictures) {
    for (const test::Size size : test::awkwardSizes()) {
        const Bitmap picture = test::uniformPicture(size.width, size.height, 30, 140, 220);
        const Bitmap decoded = decodeJpeg(encodeJpeg(picture), "odd.jpg");
        ASSERT_EQ(decoded.width(), size.width);
        ASSERT_EQ(decoded.height(), size.height);
        EXPECT_LE(maxChannelDifference(picture, decoded), 6) << size.width << "x" << size.height;
    }
    // A picture without pixels must be refused with the codec's own exception type, not turned
    // into a file without rows.
    EXPECT_THROW(encodeJpeg(Bitmap()), PictureFileError);
}

// Greyscale, stored RGB, CMYK with and without the Adobe marker, YCCK and progressive files, each
// written by libjpeg.
TEST(Jpeg, OpensGreyscaleRgbCmykAndYcckFiles) {
    // Two 16 x 16 patches per file so chroma subsampling cannot blur one into the other.
    const int width = 32, height = 16;
    // Amount of each ink, from 0 for none to 255 for full cover.
    struct Ink {
        int c, m, y, k;
    };
    const Ink left{255, 0, 0, 0};    // cyan
    const Ink right{0, 128, 0, 64};  // magenta, a little black
    const Rgb leftRgb{0, 255, 255};
    // Worked for the right patch: black 64 leaves 255 - 64 = 191. Red and blue meet no ink of
    // their own and stay 191; green is (255 - 128) x 191 / 255 = 95.1, so 95.
    const Rgb rightRgb{191, 95, 191};  // each channel: paper left by its ink times that left by black

    // Files with the Adobe marker hold the paper left free instead of the ink: full cyan, 255, is
    // written as 0. The same picture is therefore made in both senses, and each decode has to
    // arrive at the same colours.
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
    // This case and the next differ in both the marker and the sense of the samples. A decoder
    // that ignored the marker would turn one of the two into its negative.
    cases.push_back({"CMYK, Adobe marker, inverted values",
                     {width, height, 4, JCS_CMYK, JCS_CMYK, true, cmykSamples(true)}});
    cases.push_back(
        {"CMYK, no marker, plain ink", {width, height, 4, JCS_CMYK, JCS_CMYK, false, cmykSamples(false)}});
    // The samples handed in are CMYK; libjpeg converts them to YCCK while writing. They are
    // therefore the same inverted samples as in the first Adobe case.
    cases.push_back({"YCCK (always Adobe)", {width, height, 4, JCS_CMYK, JCS_YCCK, true, cmykSamples(true)}});
    {
        // The RGB files are painted with the colours expected from the ink files, so one pair of
        // checks serves every case.
        std::vector<unsigned char> rgb;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgb c = x < 16 ? leftRgb : rightRgb;
                rgb.insert(rgb.end(), {static_cast<unsigned char>(c.red), static_cast<unsigned char>(c.green),
                                       static_cast<unsigned char>(c.blue)});
            }
        cases.push_back(
            {"RGB stored without colour transform", {width, height, 3, JCS_RGB, JCS_RGB, true, rgb}});
        // Same samples as the case above, but stored as YCbCr and spread over several scans.
        cases.push_back(
            {"progressive", {width, height, 3, JCS_RGB, JCS_YCbCr, true, rgb, /*progressive=*/true}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bitmap picture = decodeJpeg(c.file.encode(), "ink.jpg");
        ASSERT_EQ(picture.width(), width);
        ASSERT_EQ(picture.height(), height);
        // Both points lie well inside their patches, which meet at x = 16. Blur across the border
        // cannot reach them, so a narrow tolerance of 4 is enough.
        EXPECT_TRUE(colourNear(picture, 4, 8, leftRgb, 4));
        EXPECT_TRUE(colourNear(picture, 27, 8, rightRgb, 4));
    }

    // Greyscale: one component, every pixel comes out with three equal channels.
    LibjpegFile grey{width, height, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, true, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.samples.push_back(static_cast<unsigned char>(x * 8));
    const Bytes greyJpeg = grey.encode();
    // Offset 9 of the frame header is the number of components. Checking it first proves that the
    // file really is greyscale and not a grey picture stored in three channels.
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
    // All four quadrants differ and the sides are unequal, so each of the eight orientations gives
    // a different arrangement; a mirrored or half-turned result cannot pass for another.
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
    // The encoder's own output carries no orientation entry, and the answer for that is 1, upright
    // as stored.
    EXPECT_EQ(jpegExifOrientation(plain), 1);

    // Colours seen at the upright picture's top-left, top-right, bottom-left, bottom-right corners.
    struct Case {
        int orientation;
        Rgb topLeft, topRight, bottomLeft, bottomRight;
    };
    // Written out by hand, independent of uprightByDefinition, so a mistake shared by that helper
    // and the engine would still show. Example: orientation 6 puts the stored bottom left corner,
    // sx = 0 and sy = 31, at x = 32 - 1 - 31 = 0, y = 0, so blue is expected at the top left.
    const Case cases[] = {
        {1, red, green, blue, white}, {2, green, red, white, blue}, {3, white, blue, green, red},
        {4, blue, white, red, green}, {5, red, blue, green, white}, {6, blue, red, white, green},
        {7, white, green, blue, red}, {8, green, white, red, blue},
    };
    for (const Case& c : cases) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (bigEndian ? " MM" : " II"));
            const Bytes jpeg = withExifOrientation(plain, c.orientation, bigEndian);
            // Reading the tag and applying it are checked apart, so a failure tells which of the
            // two went wrong.
            EXPECT_EQ(jpegExifOrientation(jpeg), c.orientation);
            const Bitmap upright = decodeJpeg(jpeg, "turned.jpg");
            const bool swapped = c.orientation >= 5;
            ASSERT_EQ(upright.width(), swapped ? h : w);
            ASSERT_EQ(upright.height(), swapped ? w : h);
            // Each probe sits four pixels in from its two edges: with a width of 48 the right one
            // is at x = 43, with columns 44 to 47 beyond it. That keeps it clear of the colour
            // borders in the middle.
            const int right = upright.width() - 5, bottom = upright.height() - 5;
            EXPECT_TRUE(colourNear(upright, 4, 4, c.topLeft, 6));
            EXPECT_TRUE(colourNear(upright, right, 4, c.topRight, 6));
            EXPECT_TRUE(colourNear(upright, 4, bottom, c.bottomLeft, 6));
            EXPECT_TRUE(colourNear(upright, right, bottom, c.bottomRight, 6));
            // No tolerance is needed here: both sides start from the same compressed data, and
            // turning only moves decoded pixels without changing them.
            EXPECT_EQ(test::firstDifference(uprightByDefinition(plainDecoded, c.orientation), upright), "");
        }
    }
}

TEST(Jpeg, IgnoresOrientationsThatAreAbsentInvalidOrOnlyTheThumbnails) {
    const Bytes plain = encodeJpeg(test::photoLikePicture(20, 12, 2));
    const Bitmap plainDecoded = decodeJpeg(plain, "plain.jpg");
    // 0 and 9 are the values just outside the valid range 1 to 8. In the third file a valid 6
    // stands in the second directory, which describes the embedded thumbnail and must not turn the
    // main picture.
    for (const Bytes& jpeg : {withExifOrientation(plain, 0, false), withExifOrientation(plain, 9, true),
                              withExifOrientation(plain, 6, false, /*inThumbnail=*/true)}) {
        EXPECT_EQ(jpegExifOrientation(jpeg), 1);
        EXPECT_EQ(decodeJpeg(jpeg, "x.jpg"), plainDecoded);
    }
    // A damaged EXIF block (its TIFF header cut short, its length running past the file) is no reason
    // to refuse the picture.
    Bytes damaged = withExifOrientation(plain, 6, false);
    // Offset 12 is the first byte of the TIFF header, after 2 bytes of start marker, 4 of marker
    // and length and 6 of the Exif name. "XI" names no byte order, so nothing behind it can be
    // interpreted.
    damaged[12] = 'X';
    EXPECT_EQ(jpegExifOrientation(damaged), 1);
    // The segment claims 65535 bytes in a file of eight. The reader has to check the stated length
    // against the real end and fall back to 1.
    EXPECT_EQ(jpegExifOrientation(Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x'}), 1);
    EXPECT_EQ(jpegExifOrientation(Bytes{}), 1);
}

TEST(ExifOrientation, MatchesTheDefinitionOnAwkwardSizesAtAnyThreadCount) {
    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        for (const test::Size size : test::awkwardSizes()) {
            // Random pixels make nearly every misplaced pixel visible; a flat or smooth picture
            // could hide an exchange of neighbours.
            const Bitmap picture = test::randomPicture(size.width, size.height, 11);
            for (int orientation = 1; orientation <= 8; ++orientation) {
                // The reference moves pixels one by one in a plain loop, so it is the same for
                // every thread count, and a difference points to the way the engine divides its
                // work.
                ASSERT_EQ(test::firstDifference(uprightByDefinition(picture, orientation),
                                                applyExifOrientation(picture, orientation)),
                          "")
                    << "orientation " << orientation << ", " << threads << " threads";
            }
        }
    }
    const Bitmap picture = test::randomPicture(5, 3, 1);
    // Values outside 1 to 8 must give the picture back unchanged, the same as orientation 1.
    EXPECT_EQ(applyExifOrientation(picture, 0), picture);
    EXPECT_EQ(applyExifOrientation(picture, 9), picture);
}

TEST(Jpeg, EveryTruncationIsAnErrorNamingTheFile) {
    const Bytes jpeg = encodeJpeg(test::photoLikePicture(24, 17, 8));
    // The loop covers the empty file up to the file lacking just its last byte. A decoder that
    // quietly filled in missing data, or accepted a missing end marker, would fail here.
    for (std::size_t length = 0; length < jpeg.size(); ++length) {
        SCOPED_TRACE("first " + std::to_string(length) + " of " + std::to_string(jpeg.size()) + " bytes");
        const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(length));
        // The message depends on where the cut falls, so only the exception type and the file name
        // are required.
        expectFileError([&] { decodeJpeg(cut, "cut.jpg"); }, "cut.jpg", "");
    }
    // Where the cut lands inside the picture data, the message says so in words.
    const Bytes half(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 3 / 4));
    expectFileError([&] { decodeJpeg(half, "half.jpg"); }, "half.jpg", "truncated");
}

TEST(Jpeg, CorruptFilesAreErrorsNeverCrashes) {
    const Bytes jpeg = encodeJpeg(test::photoLikePicture(40, 24, 3));
    const std::size_t scan = findMarker(jpeg, 0xDA);
    ASSERT_NE(scan, std::string::npos);

    expectFileError([&] { decodeJpeg(Bytes{'B', 'M', 1, 2, 3}, "b.jpg"); }, "b.jpg", "Not a JPEG file");

    // A marker in the middle of the entropy-coded data cuts a segment short.
    Bytes marker = jpeg;
    // Halfway between the scan header and the end of the file, so the false end marker written
    // here leaves about half of the compressed data behind it.
    const std::size_t middle = (scan + jpeg.size()) / 2;
    marker[middle] = 0xFF;
    marker[middle + 1] = 0xD9;
    expectFileError([&] { decodeJpeg(marker, "m.jpg"); }, "m.jpg", "");

    // A frame header claiming zero rows.
    Bytes zero = jpeg;
    const std::size_t sof = findMarker(jpeg, 0xC0);
    // The two bytes at offset 5 of the frame header are the number of rows. The width and the data
    // stay as they were, so the zero is the only thing wrong.
    zero[sof + 5] = 0;
    zero[sof + 6] = 0;
    expectFileError([&] { decodeJpeg(zero, "z.jpg"); }, "z.jpg", "");

    // Random damage anywhere: an error or a whole picture of the stated size, nothing else.
    std::mt19937 random(77);
    int refused = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Bytes damaged = jpeg;
        // The first two bytes are spared so that the file still begins like a JPEG and the damage
        // reaches the parsing behind the signature check.
        for (int i = 0; i < 3; ++i)
            damaged[2 + random() % (damaged.size() - 2)] = static_cast<unsigned char>(random());
        try {
            const Bitmap picture = decodeJpeg(damaged, "damaged.jpg");
            // Some damage only alters pixel values or writes back the byte that was there, so a
            // decoded picture is a valid outcome as long as it is not empty.
            EXPECT_FALSE(picture.empty());
        } catch (const PictureFileError& error) {
            EXPECT_NE(std::string(error.what()).find("damaged.jpg"), std::string::npos);
            ++refused;
        }
    }
    // Shows that the damage really reached the error paths; without it the test would also pass if
    // every trial decoded.
    EXPECT_GT(refused, 0);
}

// ---------------------------------------------------------------------------------------------
// BMP

// A BMP file put together field by field, so each test states exactly what the header claims.
struct BmpFile {
    // Size of the information header alone; the 14-byte file header in front is not counted. 12
    // selects the old core layout, with 16-bit sizes and three-byte palette entries.
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    // Goes into the header as it stands, independent of how many entries the palette holds, so a
    // test can make the two disagree. In the format 0 means the full palette for the bit count.
    std::uint32_t paletteCount = 0;
    std::vector<std::array<std::uint8_t, 3>> palette;  // blue, green, red
    std::vector<std::uint32_t> masks;                  // red, green, blue(, alpha)
    Bytes pixels;
    // Left empty, this makes bytes() write the true start of the pixels; set, it is written as
    // given, right or wrong. The image size below works the same way.
    std::optional<std::uint32_t> dataOffset;
    std::optional<std::uint32_t> imageSize;

    // Puts the parts down in file order: both headers, colour masks, palette, pixels. Fields that
    // depend on the size of later parts are filled in once those parts have been added. Nothing is
    // checked, since the tests need files that contradict themselves.
    Bytes bytes() const {
        const bool core = headerSize == 12;
        // Room for every field written below even when the stated header size is too small for them.
        Bytes out(14 + std::max<std::uint32_t>(headerSize, core ? 12 : 40), 0);
        // BMP numbers are little-endian, whatever the byte order of the machine. put32 is built
        // from two of these, the low half first.
        auto put16 = [&](std::size_t at, std::uint32_t v) {
            out[at] = static_cast<unsigned char>(v);
            out[at + 1] = static_cast<unsigned char>(v >> 8);
        };
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            put16(at, v & 0xFFFF);
            put16(at + 2, v >> 16);
        };
        out[0] = 'B';
        out[1] = 'M';
        put32(14, headerSize);
        if (core) {
            // The core header has only 16 bits for each side and no fields for compression, image
            // size or palette count, so those members have no effect here.
            put16(18, static_cast<std::uint32_t>(width));
            put16(20, static_cast<std::uint32_t>(height));
            put16(22, 1);
            put16(24, bits);
        } else {
            put32(18, static_cast<std::uint32_t>(width));
            // A negative height goes through the conversion to its two's complement bits, which is
            // how the format marks top-down rows.
            put32(22, static_cast<std::uint32_t>(height));
            put16(26, 1);
            put16(28, bits);
            put32(30, compression);
            put32(34, imageSize.value_or(static_cast<std::uint32_t>(pixels.size())));
            put32(46, paletteCount);
            if (headerSize >= 52) {
                // Headers of 52 bytes and more have the masks inside them, from byte 40 on. The
                // second condition stops at the header's end: with 52 bytes three masks fit, since
                // 40 + 12 = 52, and with 56 a fourth one does.
                for (std::size_t i = 0; i < masks.size() && 40 + 4 * i + 4 <= headerSize; ++i) {
                    put32(14 + 40 + 4 * i, masks[i]);
                }
            }
        }
        // A 40-byte header has no room for masks, so they follow it directly and push the palette
        // and the pixels back by four bytes each.
        if (headerSize == 40) {
            for (std::uint32_t m : masks) {
                out.resize(out.size() + 4);
                put32(out.size() - 4, m);
            }
        }
        for (const auto& entry : palette) {
            out.insert(out.end(), entry.begin(), entry.end());
            // Palette entries are four bytes wide with an unused last byte, except in core files,
            // where they are three.
            if (!core) out.push_back(0);
        }
        // Masks and palette have been added but the pixels have not, so the current size is
        // exactly where the pixels begin.
        put32(10, dataOffset.value_or(static_cast<std::uint32_t>(out.size())));
        out.insert(out.end(), pixels.begin(), pixels.end());
        // The total size comes last, when nothing more is added.
        put32(2, static_cast<std::uint32_t>(out.size()));
        return out;
    }
};

// The same seed gives the same colours in every run. The three values of an entry are in file
// order, blue first.
std::vector<std::array<std::uint8_t, 3>> randomPalette(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::array<std::uint8_t, 3>> palette(count);
    for (auto& entry : palette)
        for (auto& v : entry)
            v = static_cast<std::uint8_t>(random());
    return palette;
}

// Stored rows for palette indices given top row first: bottom-up unless topDown, padded to 4 bytes.
Bytes packIndices(const std::vector<int>& indices, int width, int height, int bits, bool topDown) {
    // Rows are rounded up to whole groups of 32 bits. For 33 pixels of 4 bits: 132 + 31 = 163,
    // divided by 32 gives 5, times 4 makes 20 bytes for 16.5 bytes of data.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    Bytes out(rowBytes * static_cast<std::size_t>(height), 0);
    for (int stored = 0; stored < height; ++stored) {
        const int y = topDown ? stored : height - 1 - stored;
        for (int x = 0; x < width; ++x) {
            const int bitOffset = x * bits;
            // The leftmost pixel sits in the highest bits of its byte. With 4 bits, pixel 0 is
            // shifted by 4 and pixel 1 by 0; with 1 bit, pixel 0 is shifted by 7.
            const int shift = 8 - bits - bitOffset % 8;
            // Neighbouring pixels share a byte, so each is or-ed into the zeroed buffer. An index
            // must fit in the given number of bits, or it would spill into the pixel beside it.
            out[rowBytes * stored + bitOffset / 8] |=
                static_cast<unsigned char>(indices[y * width + x] << shift);
        }
    }
    return out;
}

Bitmap pictureFromIndices(const std::vector<int>& indices, int width, int height,
                          const std::vector<std::array<std::uint8_t, 3>>& palette) {
    // Every index must be below the palette's size; there is no check. Palette entries and bitmap
    // pixels both have blue first, so the channels are copied straight across.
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
    // The bytes are promoted to int, so the result is signed; that is why the file size is cast
    // before the comparison.
    auto u32 = [&](std::size_t at) {
        return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24;
    };
    EXPECT_EQ(u32(2), static_cast<int>(bmp.size()));
    EXPECT_EQ(u32(10), 54);
    EXPECT_EQ(u32(14), 40);
    EXPECT_EQ(u32(18), 5);
    EXPECT_EQ(u32(22), 3);  // positive height: bottom-up
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(u32(30), 0);
    for (int stored = 0; stored < 3; ++stored) {
        const unsigned char* row = bmp.data() + 54 + 16 * stored;
        // Stored row 0 is the bottom row of the picture, so with three rows stored row s is
        // compared with picture row 2 - s. The sixteenth byte is padding and must be zero, not
        // left over from memory.
        EXPECT_TRUE(std::equal(row, row + 15, picture.row(2 - stored)));
        EXPECT_EQ(row[15], 0);
    }
    for (int threads : test::kThreadCounts) {
        test::EngineThreads scoped(threads);
        for (const test::Size size : test::awkwardSizes()) {
            const Bitmap original = test::randomPicture(size.width, size.height, 4);
            // BMP stores the channel values unchanged, so the round trip has to be exact, unlike
            // the JPEG one.
            ASSERT_EQ(test::firstDifference(original, decodeBmp(encodeBmp(original), "r.bmp")), "");
        }
    }
    EXPECT_THROW(encodeBmp(Bitmap()), PictureFileError);
}

TEST(Bmp, ReadsPaletteFilesOfEveryDepthLayoutAndHeader) {
    std::mt19937 random(5);
    for (int bits : {1, 4, 8}) {
        // The widths end rows at different places within a byte and within the padding. At 1 bit,
        // 9 pixels need two bytes and 33 need five, padded to 4 and 8.
        for (int width : {1, 3, 9, 33}) {
            for (int height : {1, 2, 5}) {
                for (const char* layout : {"bottom-up", "top-down", "core header", "short palette"}) {
                    SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(width) + "x" +
                                 std::to_string(height) + ", " + layout);
                    const std::string kind = layout;
                    // A short palette has 5 entries at 4 and 8 bits. At 1 bit there are only two
                    // possible values, so there it has both.
                    const std::size_t colours = kind == "short palette" ? (bits == 1 ? 2 : 5) : (1u << bits);
                    const auto palette = randomPalette(colours, static_cast<std::uint32_t>(random()));
                    std::vector<int> indices(static_cast<std::size_t>(width * height));
                    for (int& i : indices)
                        i = static_cast<int>(random() % colours);
                    BmpFile file;
                    file.headerSize = kind == "core header" ? 12 : 40;
                    file.width = width;
                    file.height = kind == "top-down" ? -height : height;
                    file.bits = static_cast<std::uint16_t>(bits);
                    file.palette = palette;
                    // Only the short palette states its length. The other layouts write 0, and the
                    // reader must take that as 2, 16 or 256 entries according to the bit count.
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
        // An absent channel counts as 0. Without this return the loop below would look for a set
        // bit that is not there.
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const double maximum = static_cast<double>(mask >> shift);
        // Example: the value 16 in a 5-bit field gives 16 x 255 / 31 = 131.6, so 132. Merely
        // shifting left by 3 would give 128, and full intensity would end at 248 instead of 255.
        return static_cast<int>(std::lround(((pixel & mask) >> shift) * 255.0 / maximum));
    };
    struct Case {
        const char* what;
        std::uint32_t headerSize;
        std::uint16_t bits;
        std::uint32_t compression;
        // Empty for the plain layouts, where the reader has to know the masks by itself; rgb then
        // states which ones those are. A fourth mask is alpha and has no counterpart in rgb,
        // because the result has three channels.
        std::vector<std::uint32_t> masks;  // written into the file
        std::array<std::uint32_t, 3> rgb;  // the masks the pixels mean
    };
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
            // Seven pixels take 14 bytes at 16 bits, padded to 16, and 28 bytes at 32 bits, which
            // need no padding.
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
                    // Every bit of the pixel is random, including alpha and unused ones, so a
                    // reader that let those leak into a colour would differ from the expected
                    // picture.
                    const std::uint32_t pixel =
                        static_cast<std::uint32_t>(random()) & (c.bits == 16 ? 0xFFFFu : ~0u);
                    for (int i = 0; i < bytesPerPixel; ++i) {
                        file.pixels[rowBytes * stored + bytesPerPixel * x + i] =
                            static_cast<unsigned char>(pixel >> (8 * i));
                    }
                    // rgb is in the order red, green, blue and the bitmap begins with blue, so
                    // index 2 goes into the first byte.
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
    for (bool core : {false, true}) {
        BmpFile file;
        file.headerSize = core ? 12 : 40;
        file.width = 6;
        file.height = core ? 4 : -4;
        file.bits = 24;
        for (int stored = 0; stored < 4; ++stored) {
            // The core file is stored bottom-up, so its first stored row is picture row 3; the
            // other has a negative height and starts with row 0.
            const std::uint8_t* row = picture.row(core ? 3 - stored : stored);
            file.pixels.insert(file.pixels.end(), row, row + 18);
            // Six pixels take 18 bytes, and two zeros fill the row up to 20.
            file.pixels.insert(file.pixels.end(), {0, 0});
        }
        EXPECT_EQ(test::firstDifference(picture, decodeBmp(file.bytes(), "t.bmp")), "")
            << (core ? "core" : "top-down");
    }
}

// Run-length files: runs, literal runs with their padding, moves, line and picture ends. The
// expected picture is drawn by hand from the stream's meaning; skipped pixels show palette entry 0.
TEST(Bmp, ReadsRunLengthFilesWithMovesAndSkippedPixels) {
    // Sixteen colours serve both the 4-bit and the 8-bit streams; every index in the cases is
    // below 16.
    const auto palette = randomPalette(16, 3);
    struct Case {
        const char* what;
        int bits;
        int width, height;
        bool topDown;
        // Read in pairs: a count above 0 repeats the following value. After a 0, the second byte
        // means: 0 ends the line, 1 ends the picture, 2 moves by the next two bytes, and 3 or more
        // announces that many literal pixels, padded to an even number of bytes.
        Bytes stream;
        std::vector<int> indices;  // top row first; 0 where the stream skips
    };
    // The move case in steps: the 6 is drawn at x = 0 of the bottom row and leaves the position at
    // x = 1. The move by 2 and 1 leads to x = 3 one row higher, where the 5 is drawn, so it is
    // expected at the right end of the middle row.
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
        file.height = c.topDown ? -c.height : c.height;
        file.bits = static_cast<std::uint16_t>(c.bits);
        // Compression 1 stands for RLE8 and 2 for RLE4; each is valid only with its own bit count.
        file.compression = c.bits == 8 ? 1 : 2;
        file.palette = palette;
        file.paletteCount = 16;
        file.pixels = c.stream;
        EXPECT_EQ(test::firstDifference(pictureFromIndices(c.indices, c.width, c.height, palette),
                                        decodeBmp(file.bytes(), "r.bmp")),
                  "");
    }
}

BmpFile validEightBitFile() {
    // The starting point that the tests of wrong headers change one lie at a time. Its bytes are
    // 14 + 40 of headers, 256 x 4 of palette and 12 of pixels, 1090 in all.
    BmpFile file;
    file.width = 4;  // 4 bytes a row: no padding, so every byte of the file is needed
    file.height = 3;
    file.bits = 8;
    file.palette = randomPalette(256, 1);
    file.pixels = Bytes(12, 7);
    return file;
}

BmpFile validRunLengthFile() {
    BmpFile file = validEightBitFile();
    // Three runs of four pixels, one per row. A line end after the last row would already complete
    // the picture, and a file cut just before its end mark would then decode; leaving it out makes
    // every cut an error.
    file.compression = 1;
    file.pixels = {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1};  // the last row is left without a line end
    return file;
}

TEST(Bmp, EveryTruncationIsAnErrorNamingTheFile) {
    for (const BmpFile& file : {validEightBitFile(), validRunLengthFile()}) {
        const Bytes bmp = file.bytes();
        // The whole file has to decode first; otherwise each cut could fail for some reason other
        // than the cut.
        ASSERT_NO_THROW(decodeBmp(bmp, "whole.bmp"));
        for (std::size_t length = 0; length < bmp.size(); ++length) {
            SCOPED_TRACE("first " + std::to_string(length) + " of " + std::to_string(bmp.size()) + " bytes");
            const Bytes cut(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(length));
            expectFileError([&] { decodeBmp(cut, "cut.bmp"); }, "cut.bmp", "");
        }
    }
}

TEST(Bmp, HeadersThatLieAreErrorsThatSayWhat) {
    struct Case {
        const char* what;
        // Changes the description before the file is built; patch then changes the finished bytes.
        // Most cases need only one of the two, and keep and none fill the other place.
        std::function<void(BmpFile&)> change;
        std::function<void(Bytes&)> patch;  // for lies the builder cannot tell
        const char* fragment;
    };
    auto none = [](Bytes&) {};
    auto keep = [](BmpFile&) {};
    const std::vector<Case> cases = {
        {"no signature", keep, [](Bytes& b) { b[0] = 'P'; }, "not a BMP file"},
        {"unknown header size", [](BmpFile& f) { f.headerSize = 20; }, none, "header size 20"},
        {"zero width", [](BmpFile& f) { f.width = 0; }, none, "no pixels"},
        {"negative width", [](BmpFile& f) { f.width = -4; }, none, "no pixels"},
        {"zero height", [](BmpFile& f) { f.height = 0; }, none, "no pixels"},
        {"most negative height", [](BmpFile& f) { f.height = INT32_MIN; }, none, "larger than"},
        {"absurd width", [](BmpFile& f) { f.width = 70000; }, none, "larger than"},
        {"absurd pixel count", [](BmpFile& f) { f.width = 60000, f.height = 60000; }, none, "larger than"},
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
             // Only 16 entries are written, so the pixels begin at 54 + 64 = 118, while the 256
             // entries claimed would reach to 54 + 1024 = 1078.
             f.paletteCount = 256;
             f.palette.resize(16);
         },
         none, "overlaps the pixel data"},
        {"palette past the end of the file",
         [](BmpFile& f) {
             // The file ends after 54 + 400 = 454 bytes. The data offset is set to 1078, where a
             // full palette would end, so that the missing palette is what gets reported and not
             // an overlap.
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
             // The first two masks share the bit 0x0800. The pixels stay at 12 bytes although
             // 16-bit rows would need 24, so the masks have to be refused before the amount of
             // data is judged.
             f.bits = 16, f.compression = 3, f.palette.clear(), f.masks = {0xF800, 0x0FE0, 0x1F};
         },
         none, "masks are invalid"},
        {"bit-field mask not contiguous",
         [](BmpFile& f) {
             // The red mask has four clear bits between its two groups, so it cannot be read as
             // one number.
             f.bits = 32, f.compression = 3, f.palette.clear(), f.masks = {0xF0F000, 0xF00, 0xF};
         },
         none, "masks are invalid"},
        {"16-bit mask wider than the pixel",
         [](BmpFile& f) {
             f.bits = 16, f.compression = 3, f.palette.clear(), f.masks = {0xFF0000, 0xFF00, 0xFF};
             // Four pixels of two bytes in three rows make 24 bytes, the right amount, which
             // leaves the masks as the only fault.
             f.pixels.resize(24);
         },
         none, "masks are invalid"},
        {"masks cut off by the end of the file",
         [](BmpFile& f) {
             // The cut made below leaves six bytes after the headers: the first mask and half of
             // the second.
             f.bits = 32, f.compression = 3, f.palette.clear(), f.masks.clear(), f.pixels.clear();
         },
         [](Bytes& b) { b.resize(14 + 40 + 6); }, "truncated inside its colour masks"},
        {"run-length data without its end",
         [](BmpFile& f) { f.compression = 1, f.pixels = {2, 1, 0, 0, 2, 1}; }, none,
         "ends before its end-of-picture mark"},
        {"run-length literal past the end",
         [](BmpFile& f) {
             // The literal announces 200 pixels and only two bytes follow, so the reader has to
             // compare the count with what is left before copying.
             f.compression = 1, f.pixels = {0, 200, 1, 2};
         },
         none, "ends before its end-of-picture mark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh valid file for each case, so the lies do not add up and the message can only
        // concern the one just told.
        BmpFile file = validEightBitFile();
        c.change(file);
        Bytes bytes = file.bytes();
        c.patch(bytes);
        expectFileError([&] { decodeBmp(bytes, "liar.bmp"); }, "liar.bmp", c.fragment);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// A header within the accepted limits whose picture the machine cannot hold: a message, not an abort.
// The address-space limit makes that reproducible on any machine (not under AddressSanitizer, which
// reserves more address space than any such limit allows).
TEST(PictureFiles, PicturesTooLargeForMemoryAreErrors) {
    // A run-length file is used because its data may be of any length for a given picture size. An
    // uncompressed one with these sides would be refused as truncated before any memory was asked
    // for.
    BmpFile file = validRunLengthFile();
    file.width = 65535;
    file.height = 16383;  // just under the pixel limit: 3 GB of picture
    const Bytes bmp = file.bytes();

    // A real small file whose frame header is then overwritten; the header is what the decoder
    // learns the size from. 65500 is the largest side libjpeg accepts.
    LibjpegFile small{16, 16, 3, JCS_RGB, JCS_YCbCr, true, std::vector<unsigned char>(16 * 16 * 3, 90)};
    Bytes jpeg = small.encode();
    const std::size_t sof = findMarker(jpeg, 0xC0);
    jpeg[sof + 5] = 0x3F;  // 16383 rows
    jpeg[sof + 6] = 0xFF;
    jpeg[sof + 7] = 0xFF;  // 65500 columns
    jpeg[sof + 8] = 0xDC;

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &previous), 0);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    rlimit limited = previous;
    // 2 GiB, or the hard limit if that is lower, since a soft limit above it would be refused. The
    // BMP alone needs 65535 x 16383 x 3 bytes, about 3.2 billion, so its allocation must fail.
    limited.rlim_cur = std::min(previous.rlim_max, rlim_t{2} << 30);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    auto bmpError = [&] { decodeBmp(bmp, "huge.bmp"); };
    auto jpegError = [&] { decodeJpeg(jpeg, "huge.jpg"); };
    expectFileError(bmpError, "huge.bmp", "not enough memory");
    expectFileError(jpegError, "huge.jpg", "not enough memory");
    // The limit belongs to the whole process, so it has to be put back before later tests run.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &previous), 0);
}
#endif

// ---------------------------------------------------------------------------------------------
// Files by name

TEST(PictureFiles, ExtensionsAreTheLastComponentsLowerCased) {
    EXPECT_EQ(lowerCaseExtension("/photos/Cat.JPEG"), ".jpeg");
    // The dot belongs to the folder, not to the file name, so there is no extension.
    EXPECT_EQ(lowerCaseExtension("a.b/c"), "");
    EXPECT_EQ(lowerCaseExtension("archive.tar.BMP"), ".bmp");
    EXPECT_EQ(lowerCaseExtension("noextension"), "");
    EXPECT_EQ(pictureFormatFromExtension("x.JPG"), PictureFormat::Jpeg);
    EXPECT_EQ(pictureFormatFromExtension("x.jpeg"), PictureFormat::Jpeg);
    EXPECT_EQ(pictureFormatFromExtension("x.Bmp"), PictureFormat::Bmp);
    EXPECT_EQ(pictureFormatFromExtension("x.png"), PictureFormat::Unknown);
    // Only the last extension counts; the one before it does not make the file a JPEG.
    EXPECT_EQ(pictureFormatFromExtension("x.jpg.txt"), PictureFormat::Unknown);
}

TEST(PictureFiles, ReadsByExtensionAndOtherNamesByContent) {
    TempFolder folder;
    const Bitmap picture = test::photoLikePicture(30, 20, 6);
    const Bytes jpeg = encodeJpeg(picture);
    const Bytes bmp = encodeBmp(picture);
    // JPEG changes pixel values, so files holding it are compared with this decode and not with
    // the picture they were made from. The BMP files can be compared with the picture itself.
    const Bitmap fromJpeg = decodeJpeg(jpeg, "x");

    writeBytes(folder.file("upper.JPEG"), jpeg);
    EXPECT_EQ(readPictureFile(folder.file("upper.JPEG")), fromJpeg);
    writeBytes(folder.file("plain.bmp"), bmp);
    EXPECT_EQ(readPictureFile(folder.file("plain.bmp")), picture);
    // An extension that names no known format, and below a name without one, leave the decision to
    // the first bytes of the file.
    writeBytes(folder.file("jpeg.dat"), jpeg);
    EXPECT_EQ(readPictureFile(folder.file("jpeg.dat")), fromJpeg);
    writeBytes(folder.file("bitmap"), bmp);
    EXPECT_EQ(readPictureFile(folder.file("bitmap")), picture);

    // The extension decides when there is one: a BMP named .jpg is a JPEG that fails.
    writeBytes(folder.file("liar.jpg"), bmp);
    expectFileError([&] { readPictureFile(folder.file("liar.jpg")); }, "liar.jpg", "JPEG");
    writeBytes(folder.file("notes.txt"), Bytes{'h', 'e', 'l', 'l', 'o'});
    expectFileError([&] { readPictureFile(folder.file("notes.txt")); }, "notes.txt", "not a JPEG or BMP");
    // An empty file, a missing one and a folder each need their own wording, though none of them
    // yields a picture.
    writeBytes(folder.file("empty.bmp"), Bytes{});
    expectFileError([&] { readPictureFile(folder.file("empty.bmp")); }, "empty.bmp", "empty");
    expectFileError([&] { readPictureFile(folder.file("missing.jpg")); }, "missing.jpg", "No such file");
    std::filesystem::create_directory(folder.file("folder.jpg"));
    expectFileError([&] { readPictureFile(folder.file("folder.jpg")); }, "folder.jpg", "folder");
}

TEST(PictureFiles, WritesByExtensionThroughATemporaryFileThatNeverStays) {
    TempFolder folder;
    const Bitmap picture = test::photoLikePicture(17, 11, 7);
    writePictureFile(picture, folder.file("out.bmp"));
    writePictureFile(picture, folder.file("out.JPEG"));
    // The file has to match the in-memory encoder byte for byte, so nothing is added or lost on
    // the way to disk; for JPEG this also fixes the quality at 90.
    EXPECT_EQ(fileBytes(folder.file("out.bmp")), encodeBmp(picture));
    EXPECT_EQ(fileBytes(folder.file("out.JPEG")), encodeJpeg(picture, 90));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"out.JPEG", "out.bmp"}));

    // Replacing keeps the old file's permissions; a link is followed, not replaced.
    ::chmod(folder.file("out.bmp").c_str(), 0640);
    writePictureFile(test::randomPicture(3, 3, 1), folder.file("out.bmp"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.file("out.bmp").c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the nine permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The target is relative and resolves from the folder of the link. Putting the new file in the
    // link's own place would leave out.bmp with its old content, which the two checks below would
    // reveal.
    std::filesystem::create_symlink("out.bmp", folder.file("link.bmp"));
    writePictureFile(picture, folder.file("link.bmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.bmp")));
    EXPECT_EQ(readPictureFile(folder.file("out.bmp")), picture);

    expectFileError([&] { writePictureFile(picture, folder.file("out.png")); }, "out.png", "\".png\"");
    expectFileError([&] { writePictureFile(Bitmap(), folder.file("empty.bmp")); }, "empty.bmp", "no pixels");
    // The folder is not created on the way; the system's own reason has to reach the message.
    expectFileError([&] { writePictureFile(picture, folder.file("no/such/folder.bmp")); }, "folder.bmp",
                    "No such file");
    std::filesystem::create_directory(folder.file("dir.bmp"));
    expectFileError([&] { writePictureFile(picture, folder.file("dir.bmp")); }, "dir.bmp", "folder");
    // After three refused writes and one onto a folder, the list shows that none of them left a
    // temporary file or a partial result.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"dir.bmp", "link.bmp", "out.JPEG", "out.bmp"}));
}

// A write that fails half way (here: the file-size limit) leaves the old file as it was and no
// temporary behind.
TEST(PictureFiles, AFailedWriteLeavesTheOldFileWhole) {
    TempFolder folder;
    const std::string path = folder.file("keep.bmp");
    const Bitmap old = test::randomPicture(4, 4, 1);
    writePictureFile(old, path);
    // The bytes are kept, not the decoded picture, so even a change that decodes the same would be
    // noticed.
    const Bytes before = fileBytes(path);

    // Going over the size limit sends SIGXFSZ, which ends the process by default. When it is
    // ignored, the write call fails with an error that the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // 1000 bytes are far less than the 54 + 100 x 300 = 30054 the new picture needs, so the write
    // starts and breaks off part way.
    limited.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto bigWrite = [&] { writePictureFile(test::randomPicture(100, 100, 2), path); };
    expectFileError(bigWrite, "keep.bmp", "cannot write");
    // The limit is lifted before the signal handler is put back; in the other order a write in
    // between could still end the program.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(fileBytes(path), before);
    // The old file is the only name left, so the temporary one was removed on the failure path
    // too.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"keep.bmp"});
}

}  // namespace
}  // namespace gr
