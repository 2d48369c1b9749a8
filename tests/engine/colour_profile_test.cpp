// Photos with a colour profile are converted to sRGB on reading. The fixtures (made by
// tools/make_colour_fixtures) hold one picture in a wide-gamut space, in every format that carries a
// profile, and the sRGB values LittleCMS's own tificc computed for it once.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/codecs/colour_profile.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "support/codec_test_files.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using namespace codec_test;

std::string fixture(const std::string& name) {
    return std::string(GR_FIXTURE_DIR) + "/colour/" + name;
}

// The largest difference of any channel of any pixel.
int largestDifference(const Bitmap& a, const Bitmap& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 3; ++i)
            largest = std::max(largest, std::abs(a.row(y)[i] - b.row(y)[i]));
    return largest;
}

Bytes savedProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The picture as stored, its profile ignored: the JPEG with its profile's segment cut out.
Bytes withoutProfileSegment(const Bytes& jpeg) {
    const std::size_t app2 = findMarker(jpeg, 0xE2);
    EXPECT_NE(app2, std::string::npos);
    const std::size_t length = (std::size_t{jpeg[app2 + 2]} << 8) | jpeg[app2 + 3];
    Bytes out = jpeg;
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(app2),
              out.begin() + static_cast<std::ptrdiff_t>(app2 + 2 + length));
    return out;
}

TEST(ColourProfiles, EveryFormatsProfileGivesTheSrgbValuesLittleCmsComputed) {
    const Bitmap expected = readPictureFile(fixture("wide-gamut-srgb.tif"));
    ASSERT_EQ(expected.width(), 32);
    for (const char* name : {"wide-gamut.tif", "wide-gamut.png", "wide-gamut.webp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::firstDifference(expected, readPictureFile(fixture(name))), "");
    }
    // JPEG is lossy even at quality 100: within a step or two of the expected values, where the same
    // file read without its profile is far off (its greens and skin tones are the wide space's).
    const Bytes jpeg = fileBytes(fixture("wide-gamut.jpg"));
    EXPECT_LE(largestDifference(expected, decodeJpeg(jpeg, "wide-gamut.jpg")), 2);
    EXPECT_GT(largestDifference(expected, decodeJpeg(withoutProfileSegment(jpeg), "plain.jpg")), 20);
}

TEST(ColourProfiles, TheConversionIsTheSameAtAnyNumberOfThreads) {
    const Bytes profile = fileBytes(fixture("wide-gamut.icc"));
    const Bitmap photo = test::randomPicture(257, 199, 7);
    std::vector<Bitmap> results;
    for (const int threads : test::kThreadCounts) {
        const test::EngineThreads scoped(threads);
        Bitmap picture = photo;
        EXPECT_TRUE(convertToSrgb(picture, profile));
        results.push_back(std::move(picture));
    }
    EXPECT_NE(test::firstDifference(results.front(), photo), "");
    for (const Bitmap& result : results)
        EXPECT_EQ(test::firstDifference(results.front(), result), "");
}

// A profile that describes sRGB, that is not of an RGB space, or that cannot be read leaves the
// pixels exactly as they are.
TEST(ColourProfiles, ProfilesThatChangeNothingOrCannotBeUsedLeaveThePixelsAlone) {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    const Bytes grey = savedProfile(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    cmsFreeToneCurve(gamma);
    const Bytes srgb = savedProfile(cmsCreate_sRGBProfile());
    Bytes damaged = fileBytes(fixture("wide-gamut.icc"));
    damaged.resize(damaged.size() / 2);
    const Bytes garbage(300, 0x5A);
    const Bitmap photo = test::randomPicture(31, 17, 3);
    for (const auto& [what, profile] :
         {std::pair{"none", Bytes{}}, std::pair{"sRGB", srgb}, std::pair{"grey", grey},
          std::pair{"cut in half", damaged}, std::pair{"garbage", garbage}}) {
        SCOPED_TRACE(what);
        Bitmap picture = photo;
        EXPECT_FALSE(convertToSrgb(picture, profile));
        EXPECT_EQ(picture, photo);
    }
}

}  // namespace
}  // namespace gr
