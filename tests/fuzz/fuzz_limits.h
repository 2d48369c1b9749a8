#pragma once
// What every fuzz target shares: a pixel limit small enough that the fuzzer's many claimed sizes cost
// milliseconds, not seconds (the checks against it are the same at any limit).

#include "engine/codecs/picture_limits.h"
#include "engine/core/parallel.h"

namespace gr::fuzz {

inline void setUp() {
    setMaxPicturePixels(4'000'000);
    setEngineThreads(1);  // one thread: a finding replays the same way
}

}  // namespace gr::fuzz
