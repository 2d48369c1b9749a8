// CMYK JPEG and TIFF files with an embedded profile are converted through it. The profile is made
// here: a table from inks to colour sampled from a press of our own (inks that are not pure, dot gain,
// a black that is not neutral), so the colours each CMYK value stands for are known without the
// program; the plain formula used without a profile is far from them.

#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "support/codec_test_files.h"
#include "support/temp_folder.h"

namespace gr {
namespace {

using namespace codec_test;

// Our press: the light each ink lets through of red, green and blue, and how the dots grow.
void pressColour(const double ink[4], double rgb[3]) {
    const double passes[4][3] = {
        {0.10, 0.55, 0.90}, {0.85, 0.15, 0.55}, {0.95, 0.90, 0.10}, {0.08, 0.07, 0.10}};
    for (int channel = 0; channel < 3; ++channel) {
        double light = 1.0;
        for (int i = 0; i < 4; ++i) {
            const double dot = std::pow(ink[i], 0.8);  // dot gain: a 50 % dot covers some 57 %
            light *= 1.0 - dot * (1.0 - passes[i][channel]);
        }
        rgb[channel] = light;
    }
}

// The press's colour of an ink quadruple in sRGB bytes (blue, green, red), through LittleCMS's sRGB.
struct Press {
    cmsHTRANSFORM linearToSrgb;
    Press() {
        cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
        cmsToneCurve* curves[3] = {linear, linear, linear};
        cmsCIExyY d65{0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
        cmsHPROFILE linearRgb = cmsCreateRGBProfile(&d65, &primaries, curves);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        linearToSrgb =
            cmsCreateTransform(linearRgb, TYPE_RGB_DBL, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsCloseProfile(linearRgb);
        cmsCloseProfile(srgb);
        cmsFreeToneCurve(linear);
    }
    ~Press() { cmsDeleteTransform(linearToSrgb); }
    void bgr(const std::uint8_t cmyk[4], std::uint8_t out[3]) const {
        const double ink[4] = {cmyk[0] / 255.0, cmyk[1] / 255.0, cmyk[2] / 255.0, cmyk[3] / 255.0};
        double rgb[3];
        pressColour(ink, rgb);
        cmsDoTransform(linearToSrgb, rgb, out, 1);
    }
};

int sampleToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const double ink[4] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0, in[3] / 65535.0};
    double rgb[3];
    pressColour(ink, rgb);
    cmsCIELab lab;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

// An output-class CMYK profile of the press: A2B0, a table of 9 points an ink.
Bytes pressProfile() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsHPROFILE linearRgb = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(linearRgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* table = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampleToLab, toLab, 0);
    // Curves, table, curves: the shape a version 4 profile stores (the curves leave values alone).
    cmsPipelineInsertStage(table, cmsAT_BEGIN, clut);
    cmsPipelineInsertStage(table, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, table);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsPipelineFree(table);
    cmsCloseProfile(profile);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(linearRgb);
    cmsFreeToneCurve(linear);
    return bytes;
}

constexpr int kWidth = 48, kHeight = 40;

// Inks of every mix: smooth fields, so JPEG's own loss stays small beside the colour questions.
std::vector<std::uint8_t> inks() {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            out.push_back(static_cast<std::uint8_t>(x * 255 / (kWidth - 1)));
            out.push_back(static_cast<std::uint8_t>(y * 255 / (kHeight - 1)));
            out.push_back(static_cast<std::uint8_t>((x + y) * 255 / (kWidth + kHeight - 2)));
            out.push_back(static_cast<std::uint8_t>(((x / 12 + y / 10) % 4) * 60));
        }
    return out;
}

// The root mean square difference from the press's own colours, as a fraction of 255.
double rmseFromPress(const Bitmap& picture) {
    const Press press;
    const std::vector<std::uint8_t> ink = inks();
    double sum = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t expected[3];
            press.bgr(&ink[(static_cast<std::size_t>(y) * kWidth + x) * 4], expected);
            for (int c = 0; c < 3; ++c) {
                const double d = (picture.row(y)[3 * x + c] - expected[c]) / 255.0;
                sum += d * d;
            }
        }
    return std::sqrt(sum / (3.0 * kWidth * kHeight));
}

Bytes cmykJpeg(J_COLOR_SPACE stored, bool adobe, const Bytes& icc) {
    LibjpegFile file{kWidth, kHeight, 4, JCS_CMYK, stored, adobe, inks()};
    // Adobe's files store every value inverted, 255 meaning no ink.
    if (adobe)
        for (unsigned char& v : file.samples)
            v = static_cast<unsigned char>(255 - v);
    file.icc = icc;
    return file.encode();
}

Bytes cmykTiff(const Bytes& icc, const TempFolder& folder) {
    const std::string path = folder.file("cmyk.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    if (!icc.empty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    std::vector<std::uint8_t> ink = inks();
    for (int y = 0; y < kHeight; ++y)
        TIFFWriteScanline(tiff, &ink[static_cast<std::size_t>(y) * kWidth * 4], static_cast<std::uint32_t>(y),
                          0);
    TIFFClose(tiff);
    return fileBytes(path);
}

TEST(CmykProfiles, EmbeddedProfilesGiveThePressesColoursWhereTheFormulaIsFarOff) {
    const Bytes profile = pressProfile();
    const TempFolder folder;
    struct Case {
        const char* name;
        Bytes withProfile, withoutProfile;
        double jpegLoss;  // what the codec itself may add
    };
    const Case cases[] = {
        {"JPEG, Adobe's inverted CMYK", cmykJpeg(JCS_CMYK, true, profile), cmykJpeg(JCS_CMYK, true, {}),
         0.01},
        {"JPEG, Adobe's YCCK", cmykJpeg(JCS_YCCK, true, profile), cmykJpeg(JCS_YCCK, true, {}), 0.01},
        {"JPEG, plain CMYK", cmykJpeg(JCS_CMYK, false, profile), cmykJpeg(JCS_CMYK, false, {}), 0.01},
        {"TIFF", cmykTiff(profile, folder), cmykTiff({}, folder), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double managed = rmseFromPress(decodePicture(c.withProfile, "cmyk"));
        const double formula = rmseFromPress(decodePicture(c.withoutProfile, "cmyk"));
        EXPECT_LE(managed, 0.02 + c.jpegLoss);
        EXPECT_GT(formula, 3 * managed);
    }
}

// A profile that is not of CMYK (an sRGB one on a CMYK file) cannot describe the inks: the formula.
TEST(CmykProfiles, AProfileOfAnotherSpaceLeavesTheFormula) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(srgb, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(srgb, bytes.data(), &size);
    cmsCloseProfile(srgb);
    EXPECT_EQ(decodePicture(cmykJpeg(JCS_CMYK, true, bytes), "x.jpg"),
              decodePicture(cmykJpeg(JCS_CMYK, true, {}), "y.jpg"));
    const Bytes garbage(400, 0x33);
    EXPECT_EQ(decodePicture(cmykJpeg(JCS_CMYK, false, garbage), "x.jpg"),
              decodePicture(cmykJpeg(JCS_CMYK, false, {}), "y.jpg"));
}

}  // namespace
}  // namespace gr
