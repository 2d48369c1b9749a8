// WebP files, lossy and lossless, with and without alpha: any bytes must give a picture or a
// PictureFileError, never a crash, a read past the bytes, a hang or undefined behaviour.

#include <cstddef>
#include <cstdint>

#include "fuzz_limits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gr::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gr::fuzz::readAndRoundTrip(
        data, size, [](std::span<const unsigned char> bytes) { return gr::decodeWebp(bytes, "fuzz.webp"); },
        [](const gr::Bitmap& picture) { return gr::encodeWebp(picture); });
    return 0;
}
