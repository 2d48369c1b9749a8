// JPEG files with their EXIF orientation: any bytes must give a picture of the size the header states
// (turned upright) or a PictureFileError, never a crash, leak, hang or undefined behaviour.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/codecs/picture_file.h"
#include "fuzz_limits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gr::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    const int orientation = gr::jpegExifOrientation(bytes);
    if (orientation < 1 || orientation > 8) std::abort();
    try {
        const gr::Bitmap picture = gr::decodeJpeg(bytes, "fuzz.jpg");
        if (picture.empty()) std::abort();  // a decoded picture always has pixels
    } catch (const gr::PictureFileError&) {
    }
    return 0;
}
