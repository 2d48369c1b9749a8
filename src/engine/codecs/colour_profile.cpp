// Colour conversion through LittleCMS 2. Each call has a context of its own, so that the library's
// error reports (a damaged profile) go nowhere global and calls on several threads keep apart; the
// transform has no cache, which makes it safe to share between the rows' threads.

#include "engine/codecs/colour_profile.h"

#include <lcms2.h>

#include <array>
#include <memory>
#include <new>

#include "engine/core/parallel.h"

namespace gr {

namespace {

void ignoreLcmsError(cmsContext, cmsUInt32Number, const char*) {
    // A profile that cannot be used is no reason to refuse the photo: it is shown as sRGB.
}

struct ContextCloser {
    void operator()(void* context) const { cmsDeleteContext(static_cast<cmsContext>(context)); }
};
struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(static_cast<cmsHPROFILE>(profile)); }
};
struct TransformCloser {
    void operator()(void* transform) const { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform)); }
};

// Whether the transform leaves colours as they are: the colours of a coarse cube through the whole
// space, every grey, and every value of each channel alone. A photo tagged with sRGB itself then
// keeps its exact bytes.
bool leavesColoursAlone(cmsHTRANSFORM transform) {
    std::array<std::uint8_t, 3 * (9 * 9 * 9 + 4 * 256)> in{};
    std::size_t n = 0;
    const auto add = [&](int b, int g, int r) {
        in[n++] = static_cast<std::uint8_t>(b);
        in[n++] = static_cast<std::uint8_t>(g);
        in[n++] = static_cast<std::uint8_t>(r);
    };
    for (int b = 0; b < 9; ++b)
        for (int g = 0; g < 9; ++g)
            for (int r = 0; r < 9; ++r)
                add(std::min(255, b * 32), std::min(255, g * 32), std::min(255, r * 32));
    for (int v = 0; v < 256; ++v) {
        add(v, v, v);
        add(v, 0, 0);
        add(0, v, 0);
        add(0, 0, v);
    }
    std::array<std::uint8_t, in.size()> out{};
    cmsDoTransform(transform, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size() / 3));
    return in == out;
}

}  // namespace

bool convertToSrgb(Bitmap& picture, std::span<const std::uint8_t> iccProfile) {
    if (iccProfile.empty() || picture.empty()) return false;
    std::unique_ptr<void, ContextCloser> context(cmsCreateContext(nullptr, nullptr));
    if (!context) return false;
    const auto ctx = static_cast<cmsContext>(context.get());
    cmsSetLogErrorHandlerTHR(ctx, ignoreLcmsError);
    std::unique_ptr<void, ProfileCloser> source(
        cmsOpenProfileFromMemTHR(ctx, iccProfile.data(), static_cast<cmsUInt32Number>(iccProfile.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData) return false;
    std::unique_ptr<void, ProfileCloser> srgb(cmsCreate_sRGBProfileTHR(ctx));
    if (!srgb) return false;
    std::unique_ptr<void, TransformCloser> transform(cmsCreateTransformTHR(
        ctx, source.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    if (!transform) return false;
    const auto t = static_cast<cmsHTRANSFORM>(transform.get());
    if (leavesColoursAlone(t)) return false;
    const auto width = static_cast<cmsUInt32Number>(picture.width());
    parallelFor(picture.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            cmsDoTransform(t, picture.row(y), picture.row(y), width);
    });
    return true;
}

CodedColourSpace CodedColourSpace::srgbPrimaries(Curve curve) {
    return {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290, curve};
}

std::vector<std::uint8_t> rgbProfileFor(const CodedColourSpace& space) {
    std::unique_ptr<void, ContextCloser> context(cmsCreateContext(nullptr, nullptr));
    if (!context) return {};
    const auto ctx = static_cast<cmsContext>(context.get());
    cmsSetLogErrorHandlerTHR(ctx, ignoreLcmsError);
    // The curves from code value to light: sRGB's and BT.709's (its camera curve inverted), type 4,
    // Y = (aX + b)^g from X = d up and cX below; the plain powers, type 1, Y = X^g.
    struct Parametric {
        int type;
        double parameters[5];
    };
    Parametric shape{1, {2.2, 0, 0, 0, 0}};
    switch (space.curve) {
        case CodedColourSpace::Curve::Srgb:
            shape = {4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}};
            break;
        case CodedColourSpace::Curve::Bt709:
            shape = {4, {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081}};
            break;
        case CodedColourSpace::Curve::Linear:
            shape = {1, {1.0, 0, 0, 0, 0}};
            break;
        case CodedColourSpace::Curve::Gamma22:
            shape = {1, {2.2, 0, 0, 0, 0}};
            break;
        case CodedColourSpace::Curve::Gamma28:
            shape = {1, {2.8, 0, 0, 0, 0}};
            break;
    }
    cmsToneCurve* curve = cmsBuildParametricToneCurve(ctx, shape.type, shape.parameters);
    if (curve == nullptr) return {};
    const cmsCIExyY white{space.whiteX, space.whiteY, 1.0};
    const cmsCIExyYTRIPLE primaries{
        {space.redX, space.redY, 1.0}, {space.greenX, space.greenY, 1.0}, {space.blueX, space.blueY, 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    std::unique_ptr<void, ProfileCloser> profile(cmsCreateRGBProfileTHR(ctx, &white, &primaries, curves));
    cmsFreeToneCurve(curve);
    if (!profile) return {};
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile.get(), nullptr, &size) == 0 || size == 0) return {};
    std::vector<std::uint8_t> icc(size);
    if (cmsSaveProfileToMem(profile.get(), icc.data(), &size) == 0) return {};
    return icc;
}

CmykToSrgb::CmykToSrgb(std::span<const std::uint8_t> iccProfile, bool inverted) {
    if (iccProfile.empty()) return;
    std::unique_ptr<void, ContextCloser> context(cmsCreateContext(nullptr, nullptr));
    if (!context) return;
    const auto ctx = static_cast<cmsContext>(context.get());
    cmsSetLogErrorHandlerTHR(ctx, ignoreLcmsError);
    std::unique_ptr<void, ProfileCloser> source(
        cmsOpenProfileFromMemTHR(ctx, iccProfile.data(), static_cast<cmsUInt32Number>(iccProfile.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigCmykData) return;
    std::unique_ptr<void, ProfileCloser> srgb(cmsCreate_sRGBProfileTHR(ctx));
    if (!srgb) return;
    // TYPE_CMYK_8_REV reads each byte as 255 minus the ink.
    transform_ = cmsCreateTransformTHR(ctx, source.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                       srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    if (transform_ != nullptr) context_ = context.release();
}

CmykToSrgb::~CmykToSrgb() {
    if (transform_ != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
    if (context_ != nullptr) cmsDeleteContext(static_cast<cmsContext>(context_));
}

void CmykToSrgb::convertRow(const std::uint8_t* cmyk, std::uint8_t* bgr, int width) const {
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), cmyk, bgr, static_cast<cmsUInt32Number>(width));
}

}  // namespace gr
