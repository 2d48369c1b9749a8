#pragma once
// What every fuzz target shares: a pixel limit small enough that the fuzzer's many claimed sizes cost
// milliseconds, not seconds (the checks against it are the same at any limit), and the reader's round
// trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/codecs/picture_file.h"
#include "engine/codecs/picture_limits.h"
#include "engine/core/parallel.h"

namespace gr::fuzz {

inline void setUp() {
    setMaxPicturePixels(4'000'000);
    setEngineThreads(1);  // one thread: a finding replays the same way
}

// Any bytes must give a picture or a PictureFileError, never a crash, a read past the bytes, a hang or
// undefined behaviour; what was read is written back and read again unchanged (the writer takes any
// picture the reader gives).
template <typename Decode, typename Encode>
void readAndRoundTrip(const std::uint8_t* data, std::size_t size, Decode decode, Encode encode) {
    try {
        const Bitmap picture = decode(std::span<const unsigned char>(data, size));
        if (picture.empty()) std::abort();
        const auto written = encode(picture);
        if (decode(std::span<const unsigned char>(written)) != picture) std::abort();
    } catch (const PictureFileError&) {
    }
}

// The same for readers of formats the program does not write: any bytes give a picture with pixels
// or a PictureFileError.
template <typename Decode>
void readOnly(std::span<const unsigned char> bytes, Decode decode) {
    try {
        if (decode(bytes).empty()) std::abort();
    } catch (const PictureFileError&) {
    }
}

}  // namespace gr::fuzz
