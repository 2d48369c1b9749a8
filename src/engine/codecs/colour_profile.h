#pragma once
// Photos in other colour spaces than sRGB (a camera set to Adobe RGB, a scan in a printer's space)
// carry an ICC profile; the program draws in sRGB, which is what a picture without a profile is taken
// to be. The readers hand the profile they find to convertToSrgb.

#include <cstdint>
#include <span>

#include "engine/core/bitmap.h"

namespace gr {

// Converts picture (blue-green-red) from the RGB colour space the profile describes to sRGB with
// LittleCMS, perceptual intent; the same bytes every time, at any number of threads. An empty
// profile, one that cannot be read, one that is not of an RGB space (a grey or CMYK profile, whose
// pixels the reader has already made RGB) or one that maps every colour to itself leaves the picture
// as it is: such a photo is shown as sRGB, as a viewer without colour management would.
// True when the picture was converted.
bool convertToSrgb(Bitmap& picture, std::span<const std::uint8_t> iccProfile);

}  // namespace gr
