// HEIC and AVIF files through libheif: any bytes must give a picture or a PictureFileError, never a
// crash, a read past the bytes, a hang or undefined behaviour; their EXIF block is looked for too.
// There is no writer of these formats to read back from.

#include <cstddef>
#include <cstdint>

#include "engine/codecs/photo_metadata.h"
#include "fuzz_limits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gr::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    gr::fuzz::readOnly(bytes,
                       [](std::span<const unsigned char> b) { return gr::decodeHeif(b, "fuzz.heic"); });
    gr::heifExifBlock(bytes);
    return 0;
}
