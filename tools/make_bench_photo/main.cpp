// The photo the whole-process timings (bench/compare) draw: a free sample photo scaled up to a camera's
// size with a little grain, so that it compresses, decodes and filters like a camera's picture and not
// like a smooth enlargement. Run by hand or by bench/compare:
//
//     make_bench_photo INPUT OUTPUT.jpg [WIDTH HEIGHT]      (4000 x 3000 by default)
//
// The same input always gives the same bytes: the grain comes from a fixed generator.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "engine/geometry/geometry.h"

namespace {

// A roughly Gaussian grain of about five levels' spread: the sum of four uniform draws, centred.
class Grain {
  public:
    int next() {
        int sum = 0;
        for (int i = 0; i < 4; ++i) {
            state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
            sum += static_cast<int>((state_ >> 33) % 9);
        }
        return sum - 16;
    }

  private:
    std::uint64_t state_ = 7;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: make_bench_photo INPUT OUTPUT.jpg [WIDTH HEIGHT]\n");
        return 2;
    }
    try {
        const int width = argc == 5 ? std::stoi(argv[3]) : 4000;
        const int height = argc == 5 ? std::stoi(argv[4]) : 3000;
        const gr::Bitmap source = gr::readPictureFile(argv[1]);
        gr::Bitmap photo(width, height, gr::Bitmap::Uninitialized{});
        gr::ResampleBilinear(source, photo);
        Grain grain;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = photo.row(y);
            for (int i = 0; i < 3 * width; ++i)
                row[i] = gr::clampByte(row[i] + grain.next());
        }
        gr::writePictureFile(photo, argv[2], 92);
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "make_bench_photo: %s\n", fault.what());
        return 1;
    }
    return 0;
}
