// make_resources OUTPUT_DIR [PHOTOS_DIR]: writes the pictures the drawing engine carries into
// OUTPUT_DIR (normally resources/engine): the hatching strip, the nine ink tiles, the ten paper
// textures, the five frame pictures and the sample photo (cut from PHOTOS_DIR/astronaut.png;
// PHOTOS_DIR defaults to the photos/ folder beside this file). Deterministic: running it again
// writes the same bytes.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "engine/codecs/picture_file.h"
#include "generators.h"

namespace {

// Frame pictures and the sample are photographs: JPEG at a quality that keeps the carving's detail.
constexpr int kJpegQuality = 92;

void writeBmp(const gr::Bitmap& picture, const std::filesystem::path& path) {
    gr::writeFileAtomically(path.string(), gr::encodeBmp(picture));
    std::printf("%s %dx%d\n", path.filename().c_str(), picture.width(), picture.height());
}

void writeJpeg(const gr::Bitmap& picture, const std::filesystem::path& path) {
    gr::writeFileAtomically(path.string(), gr::encodeJpeg(picture, kJpegQuality));
    std::printf("%s %dx%d\n", path.filename().c_str(), picture.width(), picture.height());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_resources OUTPUT_DIR [PHOTOS_DIR]\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    const std::filesystem::path photos(argc == 3 ? argv[2] : GR_MAKE_RESOURCES_PHOTOS);
    if (!std::filesystem::is_directory(out)) {
        std::fprintf(stderr, "no such folder: %s\n", argv[1]);
        return 2;
    }
    try {
        using namespace gr::tools;
        writeBmp(makeHatchingStrip(), out / "hatching.bmp");
        const auto tiles = makeInkTiles();
        for (std::size_t i = 0; i < tiles.size(); ++i)
            writeBmp(tiles[i], out / ("ink" + std::to_string(i) + ".bmp"));
        const auto textures = makePaperTextures();
        for (std::size_t i = 0; i < textures.size(); ++i) {
            writeBmp(textures[i], out / ("texture" + std::to_string(i + 1) + ".bmp"));
        }
        for (int n = 1; n <= 5; ++n)
            writeJpeg(makeFramePicture(n), out / ("frame" + std::to_string(n) + ".jpg"));
        writeJpeg(makeSamplePhoto((photos / "astronaut.png").string()), out / "sample.jpg");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_resources: %s\n", e.what());
        return 1;
    }
    return 0;
}
