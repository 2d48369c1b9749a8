// HEIC, AVIF and JPEG XL: files made here by the libraries' own encoders read like their PNG twins
// (within the lossy codecs' error), upright by the container's own turn and never turned twice by
// their EXIF, deep pictures reduced to 8 bits, alpha on white, colours converted from an ICC profile
// or an nclx description, the primary image of a collection; sizes over the limit, truncated files,
// bogus boxes and damaged colour data refused with a message or read without harm.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/codecs/colour_profile.h"
#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "reference/orientation_reference.h"
#include "support/codec_test_files.h"
#include "support/heif_jxl_test_files.h"
#include "support/temp_folder.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using namespace codec_test;
using heif_jxl_test::HeifOptions;
using heif_jxl_test::JxlOptions;

// The mean difference of every channel of every pixel, in steps of 255.
double meanDifference(const Bitmap& a, const Bitmap& b) {
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    if (a.width() != b.width() || a.height() != b.height()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 3; ++i)
            sum += std::abs(a.row(y)[i] - b.row(y)[i]);
    return sum / (3.0 * a.width() * a.height());
}

struct Maker {
    const char* name;
    PictureFormat format;
    std::function<Bytes(const Bitmap&)> make;
    double tolerance;  // the mean difference the codec may make
};

HeifOptions av1(HeifOptions options = {}) {
    options.compression = heif_compression_AV1;
    return options;
}

const std::vector<Maker>& makers() {
    static const std::vector<Maker> all = {
        {"HEIC", PictureFormat::Heif, [](const Bitmap& p) { return heif_jxl_test::heifFile(p); }, 3.0},
        {"AVIF", PictureFormat::Avif, [](const Bitmap& p) { return heif_jxl_test::heifFile(p, av1()); }, 3.0},
        {"JPEG XL lossy", PictureFormat::JpegXl, [](const Bitmap& p) { return heif_jxl_test::jxlFile(p); },
         3.0},
        {"JPEG XL lossless", PictureFormat::JpegXl,
         [](const Bitmap& p) { return heif_jxl_test::jxlFile(p, {.lossless = true}); }, 0.0},
    };
    return all;
}

TEST(HeifJxl, EachFormatReadsLikeItsPngTwinWhateverTheName) {
    const TempFolder folder;
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{37, 29}}) {
        const Bitmap photo = test::photoLikePicture(width, height, 3);
        writePictureFile(photo, folder.file("twin.png"));
        const Bitmap twin = readPictureFile(folder.file("twin.png"));
        for (const Maker& maker : makers()) {
            SCOPED_TRACE(std::string(maker.name) + " " + std::to_string(width) + " x " +
                         std::to_string(height));
            const Bytes file = maker.make(photo);
            EXPECT_EQ(pictureFormatFromContent(file), maker.format);
            // Named as another format: what the file holds decides.
            writeBytes(folder.file("photo.jpg"), file);
            PictureFileNotes notes;
            const Bitmap read = readPictureFile(folder.file("photo.jpg"), &notes);
            EXPECT_LE(meanDifference(twin, read), maker.tolerance);
            EXPECT_EQ(notes.text(), "");
            if (maker.tolerance == 0) {
                EXPECT_EQ(test::firstDifference(twin, read), "");
            }
        }
    }
}

// 10- and 12-bit HEIC, 16-bit JPEG XL: reduced to the 8 bits they were made from, within the codec's
// error. (AVIF's deep pictures take the same way through libheif; Debian's AV1 encoder of this
// version stops on an assertion when asked to make one.)
TEST(HeifJxl, DeepPicturesAreReducedToEightBits) {
    const Bitmap photo = test::photoLikePicture(48, 32, 4);
    struct Case {
        const char* name;
        Bytes file;
        double tolerance;
    };
    const Case cases[] = {
        {"HEIC 10 bits", heif_jxl_test::heifFile(photo, {.bitDepth = 10}), 3.0},
        {"HEIC 12 bits", heif_jxl_test::heifFile(photo, {.bitDepth = 12}), 3.0},
        {"JPEG XL 16 bits lossless", heif_jxl_test::jxlFile(photo, {.lossless = true, .bits = 16}), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap read = decodePicture(c.file, "deep");
        EXPECT_LE(meanDifference(photo, read), c.tolerance);
        if (c.tolerance == 0) {
            EXPECT_EQ(test::firstDifference(photo, read), "");
        }
    }
}

TEST(HeifJxl, AlphaIsLaidOnWhite) {
    const Bitmap photo = test::photoLikePicture(40, 30, 5);
    const auto alpha = [](int x, int y) { return (x * 7 + y * 3) % 256; };
    Bitmap onWhite = photo;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const int a = alpha(x, y);
                onWhite.row(y)[3 * x + c] =
                    static_cast<std::uint8_t>((photo.row(y)[3 * x + c] * a + 255 * (255 - a) + 127) / 255);
            }
    EXPECT_EQ(test::firstDifference(
                  onWhite,
                  decodeJxl(heif_jxl_test::jxlFile(photo, {.lossless = true, .alpha = alpha}), "alpha.jxl")),
              "");
    EXPECT_LE(
        meanDifference(onWhite, decodeHeif(heif_jxl_test::heifFile(photo, {.alpha = alpha}), "alpha.heic")),
        3.0);
    EXPECT_LE(
        meanDifference(onWhite, decodeHeif(heif_jxl_test::heifFile(photo, av1({.alpha = alpha})), "a.avif")),
        3.0);
}

// The turn a container stores (irot and imir, JPEG XL's orientation) is applied once by the library;
// an EXIF orientation in the same file is not applied again.
TEST(HeifJxl, TheContainersOwnTurnIsAppliedOnceForEveryOrientation) {
    const Bitmap photo = test::photoLikePicture(40, 24, 6);
    struct Container {
        const char* name;
        std::function<Bytes(int orientation, const Bytes& exif)> make;
    };
    const Container containers[] = {
        {"HEIC",
         [&](int o, const Bytes& exif) {
             return heif_jxl_test::heifFile(photo, {.orientation = o, .exif = exif});
         }},
        {"AVIF",
         [&](int o, const Bytes& exif) {
             return heif_jxl_test::heifFile(photo, av1({.orientation = o, .exif = exif}));
         }},
        {"JPEG XL",
         [&](int o, const Bytes& exif) {
             return heif_jxl_test::jxlFile(photo, {.lossless = true, .orientation = o, .exif = exif});
         }},
    };
    // An EXIF block saying "turn a quarter clockwise", in the form the containers store it.
    const Bytes turnExif = [] {
        const Bytes jpeg = withExifOrientation(encodeJpeg(test::photoLikePicture(8, 8, 1)), 6, false);
        const auto block = jpegExifBlock(jpeg);
        return Bytes(block.begin() + 6, block.end());  // the TIFF header on
    }();
    for (const Container& container : containers) {
        const Bitmap stored = decodePicture(container.make(1, {}), "stored");
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(container.name) + " orientation " + std::to_string(orientation));
            const Bitmap read = decodePicture(container.make(orientation, turnExif), "turned");
            EXPECT_EQ(test::firstDifference(reference::uprightByExif(stored, orientation), read), "");
        }
    }
}

TEST(HeifJxl, OfACollectionThePrimaryImageIsReadAndTheOthersAreNoted) {
    const Bitmap first = test::photoLikePicture(32, 32, 7);
    const Bitmap second = test::photoLikePicture(48, 32, 8);
    const Bitmap third = test::photoLikePicture(32, 48, 9);
    const Bytes file = heif_jxl_test::heifFile(first, {.moreImages = {second, third}, .primary = 1});
    PictureFileNotes notes;
    const Bitmap read = decodePicture(file, "burst.heic", maxPicturePixels(), &notes);
    EXPECT_LE(meanDifference(second, read), 3.0);
    EXPECT_EQ(notes.images, 3);
    EXPECT_EQ(notes.text(), "it holds 3 images; the primary one is read");
}

// The stored pixels of the wide-gamut fixture (the PNG read without its profile) and what they are in
// sRGB, as LittleCMS's own tool computed them.
struct WideGamut {
    Bitmap stored;
    Bitmap srgb;
    Bytes profile;
};

WideGamut wideGamut() {
    const std::string folder = std::string(GR_FIXTURE_DIR) + "/colour/";
    Bytes png = fileBytes(folder + "wide-gamut.png");
    // The iCCP chunk renamed to a private chunk libpng passes over: the same pixels, no profile.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length =
            (std::size_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        if (std::memcmp(&png[at + 4], "iCCP", 4) == 0) std::memcpy(&png[at + 4], "icCP", 4);
        at += 12 + length;
    }
    return {decodePng(png, "stored.png"), readPictureFile(folder + "wide-gamut-srgb.tif"),
            fileBytes(folder + "wide-gamut.icc")};
}

TEST(HeifJxl, EmbeddedProfilesAreConvertedToSrgb) {
    const WideGamut wide = wideGamut();
    // Lossless with its profile: exactly the values LittleCMS computed.
    EXPECT_EQ(
        test::firstDifference(
            wide.srgb, decodeJxl(heif_jxl_test::jxlFile(wide.stored, {.lossless = true, .icc = wide.profile}),
                                 "wide.jxl")),
        "");
    // Lossy with its profile: near them, where the same file without one is far off.
    for (const heif_compression_format compression : {heif_compression_HEVC, heif_compression_AV1}) {
        SCOPED_TRACE(compression);
        const Bitmap managed = decodeHeif(
            heif_jxl_test::heifFile(wide.stored, {.compression = compression, .icc = wide.profile}), "w");
        const Bitmap plain =
            decodeHeif(heif_jxl_test::heifFile(wide.stored, {.compression = compression}), "p");
        EXPECT_LE(meanDifference(wide.srgb, managed), 3.0);
        EXPECT_GT(meanDifference(wide.srgb, plain), 2 * meanDifference(wide.srgb, managed) + 2);
    }
}

// An nclx description instead of a profile: Display P3's primaries with sRGB's curve, converted as a
// P3 profile built here from the published primaries converts them.
TEST(HeifJxl, AnNclxDescriptionIsConvertedLikeTheProfileItDescribes) {
    const Bitmap photo = test::photoLikePicture(48, 32, 10);
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries_SMPTE_EG_432_1;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    const Bytes p3File = heif_jxl_test::heifFile(photo, av1({.nclx = nclx}));
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    const Bytes srgbFile = heif_jxl_test::heifFile(photo, av1({.nclx = nclx}));
    heif_nclx_color_profile_free(nclx);

    const Bitmap asSrgb = decodeHeif(srgbFile, "srgb.avif");
    EXPECT_LE(meanDifference(photo, asSrgb), 3.0);  // sRGB's own primaries: left as decoded
    cmsToneCurve* curve = nullptr;
    {
        const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    }
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE p3{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p3Profile = cmsCreateRGBProfile(&d65, &p3, curves);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM toSrgb = cmsCreateTransform(p3Profile, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    Bitmap expected = asSrgb;  // the decoded values, taken as P3
    for (int y = 0; y < expected.height(); ++y)
        cmsDoTransform(toSrgb, expected.row(y), expected.row(y),
                       static_cast<cmsUInt32Number>(expected.width()));
    cmsDeleteTransform(toSrgb);
    cmsCloseProfile(srgb);
    cmsCloseProfile(p3Profile);
    cmsFreeToneCurve(curve);
    const Bitmap asP3 = decodeHeif(p3File, "p3.avif");
    EXPECT_LE(meanDifference(expected, asP3), 1.5);
    EXPECT_GT(meanDifference(asSrgb, asP3), 3.0);  // the conversion did something
}

TEST(HeifJxl, EveryExifBlockIsFoundInJpegsForm) {
    const Bytes jpeg = withExifOrientation(encodeJpeg(test::photoLikePicture(8, 8, 1)), 3, true);
    const auto block = jpegExifBlock(jpeg);
    const Bytes tiffHeader(block.begin() + 6, block.end());
    const Bitmap photo = test::photoLikePicture(16, 16, 2);
    for (const auto& [what, file] :
         {std::pair{"HEIC", heif_jxl_test::heifFile(photo, {.exif = tiffHeader})},
          std::pair{"JPEG XL", heif_jxl_test::jxlFile(photo, {.exif = tiffHeader})}}) {
        SCOPED_TRACE(what);
        const std::vector<std::uint8_t> found = photoExifBlock(file);
        EXPECT_EQ(Bytes(found.begin(), found.end()), Bytes(block.begin(), block.end()));
        EXPECT_EQ(exifOrientation(found), 3);
    }
    EXPECT_TRUE(photoExifBlock(heif_jxl_test::heifFile(photo)).empty());
    EXPECT_TRUE(photoExifBlock(heif_jxl_test::jxlFile(photo, {.container = true})).empty());
}

TEST(HeifJxl, SizesOverTheLimitAreRefusedFromTheHeader) {
    const Bitmap photo = test::photoLikePicture(64, 48, 11);
    for (const Maker& maker : makers()) {
        SCOPED_TRACE(maker.name);
        const Bytes file = maker.make(photo);
        EXPECT_THROW(decodePicture(file, "big", 64 * 48 - 1), PictureTooLargeError);
        EXPECT_NO_THROW(decodePicture(file, "fits", 64 * 48));
    }
    // A HEIF header claiming 60000 x 60000 pixels for a few bytes of picture data: every size box
    // (the picture's, and its tile's where the encoder wraps it in a grid) says so.
    Bytes huge = heif_jxl_test::heifFile(photo);
    int patched = 0;
    for (std::size_t at = 0; at + 16 <= huge.size(); ++at) {
        if (std::memcmp(&huge[at], "ispe", 4) != 0) continue;
        for (std::size_t field = at + 8; field < at + 16; field += 4) {  // after the version and flags
            const unsigned char side[4] = {0, 0, 0xEA, 0x60};
            std::memcpy(&huge[field], side, 4);
        }
        ++patched;
    }
    ASSERT_GT(patched, 0);
    EXPECT_THROW(decodePicture(huge, "huge.heic"), PictureFileError);
}

TEST(HeifJxl, TruncatedAndDamagedFilesAreRefusedWithAMessageNamingTheFormat) {
    const Bitmap photo = test::photoLikePicture(48, 40, 12);
    for (const Maker& maker : makers()) {
        SCOPED_TRACE(maker.name);
        const Bytes file = maker.make(photo);
        const std::string format = maker.format == PictureFormat::JpegXl ? "JPEG XL"
                                   : maker.format == PictureFormat::Avif ? "AVIF"
                                                                         : "HEIC";
        for (const std::size_t kept : {std::size_t{16}, file.size() / 4, file.size() / 2, file.size() - 1}) {
            SCOPED_TRACE(kept);
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kept));
            expectFileError([&] { decodePicture(cut, "cut.file"); }, "cut.file", format);
        }
        // Every byte of the second half flipped, in turn over a few places: a picture or a message.
        for (std::size_t at = file.size() / 2; at < file.size(); at += file.size() / 7 + 1) {
            Bytes damaged = file;
            damaged[at] ^= 0xFF;
            try {
                const Bitmap read = decodePicture(damaged, "damaged");
                EXPECT_FALSE(read.empty());
            } catch (const PictureFileError& error) {
                EXPECT_NE(std::string(error.what()).find("damaged: "), std::string::npos);
            }
        }
    }
    // Bogus boxes: a HEIF signature and nothing sound after it.
    Bytes bogus = {0,   0,   0,   0x18, 'f', 't', 'y', 'p', 'h',  'e',  'i',  'c',  0,   0,   0,   0,
                   'm', 'i', 'f', '1',  'h', 'e', 'i', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 'm', 'e', 't', 'a'};
    bogus.resize(200, 0x41);
    expectFileError([&] { decodePicture(bogus, "bogus.heic"); }, "bogus.heic", "HEIC");
    const Bytes bogusJxl = {0xFF, 0x0A, 0xFA, 0x7F, 0x00, 0x00, 0x12, 0x34};
    expectFileError([&] { decodePicture(bogusJxl, "bogus.jxl"); }, "bogus.jxl", "JPEG XL");
}

// A colour profile that cannot be used is no reason to refuse the photo: it is shown as sRGB.
TEST(HeifJxl, DamagedColourDataLeaveThePictureAsDecoded) {
    const Bitmap photo = test::photoLikePicture(32, 24, 13);
    const Bytes garbage(300, 0x5A);
    const Bitmap plain = decodeHeif(heif_jxl_test::heifFile(photo), "plain.heic");
    EXPECT_EQ(decodeHeif(heif_jxl_test::heifFile(photo, {.icc = garbage}), "garbage.heic"), plain);
}

}  // namespace
}  // namespace gr
