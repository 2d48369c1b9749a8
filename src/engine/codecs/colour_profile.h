#pragma once
// Photos in other colour spaces than sRGB (a camera set to Adobe RGB, a scan in a printer's space)
// carry an ICC profile; the program draws in sRGB, which is what a picture without a profile is taken
// to be. The readers hand the profile they find to convertToSrgb.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/bitmap.h"

namespace gr {

// Converts picture (blue-green-red) from the RGB colour space the profile describes to sRGB with
// LittleCMS, perceptual intent; the same bytes every time, at any number of threads. An empty
// profile, one that cannot be read, one that is not of an RGB space (a grey or CMYK profile, whose
// pixels the reader has already made RGB) or one that maps every colour to itself leaves the picture
// as it is: such a photo is shown as sRGB, as a viewer without colour management would.
// True when the picture was converted.
bool convertToSrgb(Bitmap& picture, std::span<const std::uint8_t> iccProfile);

// An RGB colour space told by its primaries, white point and tone curve (as HEIF and AVIF files tell
// theirs in an nclx box), for files that carry no ICC profile.
struct CodedColourSpace {
    enum class Curve { Srgb, Bt709, Linear, Gamma22, Gamma28 };
    double redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY;
    Curve curve;
    // sRGB's own primaries and white (those of BT.709) with another curve.
    static CodedColourSpace srgbPrimaries(Curve curve);
};
// An ICC profile of that space, to hand to convertToSrgb; empty when none can be made of it.
std::vector<std::uint8_t> rgbProfileFor(const CodedColourSpace& space);

// CMYK pixels converted through the CMYK profile a file carries, to sRGB, perceptual intent. Without a
// usable profile (empty, damaged, not CMYK) usable() is false and the reader keeps its own formula.
class CmykToSrgb {
  public:
    // inverted: every value is stored as 255 minus the ink, as Adobe's CMYK and YCCK JPEG files store
    // them; otherwise 0 means no ink.
    CmykToSrgb(std::span<const std::uint8_t> iccProfile, bool inverted);
    ~CmykToSrgb();
    CmykToSrgb(const CmykToSrgb&) = delete;
    CmykToSrgb& operator=(const CmykToSrgb&) = delete;

    bool usable() const { return transform_ != nullptr; }
    // width pixels of four bytes (C, M, Y, K) to blue-green-red. Rows may be converted on several
    // threads at once.
    void convertRow(const std::uint8_t* cmyk, std::uint8_t* bgr, int width) const;

  private:
    void* context_ = nullptr;
    void* transform_ = nullptr;
};

}  // namespace gr
