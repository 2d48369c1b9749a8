// PNG files of every colour type, depth and interlacing: any bytes must give a picture or a PictureFileError,
// never a crash, a read past the bytes, a hang or undefined behaviour.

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
    try {
        const gr::Bitmap picture = gr::decodePng(std::span<const unsigned char>(data, size), "fuzz.png");
        if (picture.empty()) std::abort();
        // What was read is written back and read again unchanged: the writer takes any picture.
        if (gr::decodePng(gr::encodePng(picture), "again.png") != picture) std::abort();
    } catch (const gr::PictureFileError&) {
    }
    return 0;
}
