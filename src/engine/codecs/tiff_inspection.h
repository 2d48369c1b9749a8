#pragma once
// What the TIFF reader asks of a file besides its first page's pixels: whether it is a camera's RAW
// file, how many pages it has, how its first page is turned, and how CMYK pixels with a profile of
// their own come out of libtiff's RGBA interface. Kept apart from the reader's pixel loop.

#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace gr::tiff {

// Whether any directory of the file (the main chain and every SubIFD it points to) holds a camera's
// sensor data: a colour filter array or linear raw photometric, a DNG version, a CFA pattern, or one
// of the makers' own RAW compressions. Such a file's first page is only its preview. Leaves the first
// directory current.
bool holdsCameraRaw(TIFF* tiff);
// The pages of the file's main chain (at least 1). Leaves the first directory current.
int pageCount(TIFF* tiff);
// The first page's Orientation tag as an EXIF orientation, 1..8; 1 when absent or out of range.
int orientation(TIFF* tiff);
// The first page's ICC profile when it holds 8-bit CMYK inks in one plane, the layout whose values
// cmykPassThrough hands over unchanged; empty otherwise.
std::vector<std::uint8_t> cmykProfile(TIFF* tiff);
// Makes the begun RGBA image hand each pixel's four CMYK bytes over as they are stored (C, M, Y, K in
// the raster's bytes), for a colour-managed conversion after, instead of its own formula.
void cmykPassThrough(TIFFRGBAImage& image);

}  // namespace gr::tiff
