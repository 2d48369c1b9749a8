#include "engine/styles/drawing_resources.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/parallel.h"
#include "engine/resources/builtin_resources.h"

namespace gr {

namespace {

// A built-in picture missing from the binary is a build fault, not a user's; it is reported by name
// instead of handing the filters an empty picture.
Bitmap decodeBuiltin(const std::string& name) {
    const auto bytes = findBuiltinResource(name);
    if (bytes.empty())
        throw std::runtime_error("built-in picture \"" + name + "\" is missing from this program");
    // Ours, no outside input: the user's pixel limit does not apply.
    Bitmap picture = pictureFormatFromExtension(name) == PictureFormat::Jpeg
                         ? decodeJpeg(bytes, name, kLargestMaxPicturePixels)
                         : decodeBmp(bytes, name, kLargestMaxPicturePixels);
    if (picture.empty()) throw std::runtime_error("built-in picture \"" + name + "\" is empty");
    return picture;
}

constexpr int kAll = -2;  // every texture or frame picture

DrawingResources decode(const DrawingResources::Needs& needs) {
    DrawingResources resources;
    struct Item {
        std::string name;
        Bitmap* picture;
    };
    std::vector<Item> items;
    if (needs.hatchingStrip) items.push_back({"hatching.bmp", &resources.hatchingStrip});
    if (needs.inkTiles) {
        for (std::size_t i = 0; i < resources.inkTiles.size(); ++i) {
            items.push_back({"ink" + std::to_string(i) + ".bmp", &resources.inkTiles[i]});
        }
    }
    for (std::size_t i = 0; i < resources.paperTextures.size(); ++i) {
        if (needs.paperTexture == kAll || needs.paperTexture == static_cast<int>(i))
            items.push_back({"texture" + std::to_string(i + 1) + ".bmp", &resources.paperTextures[i]});
    }
    for (std::size_t i = 0; i < resources.framePictures.size(); ++i) {
        if (needs.framePicture == kAll || needs.framePicture == static_cast<int>(i))
            items.push_back({"frame" + std::to_string(i + 1) + ".jpg", &resources.framePictures[i]});
    }
    // The frame pictures' decoding is most of a short drawing's start-up; the files are independent.
    parallelFor(
        static_cast<int>(items.size()),
        [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                Item& item = items[static_cast<std::size_t>(i)];
                *item.picture = decodeBuiltin(item.name);
            }
        },
        1);
    return resources;
}

}  // namespace

const DrawingResources& DrawingResources::builtin() {
    // A throwing initialiser leaves the static uninitialised, so a later call tries again and throws
    // the same message rather than returning half-decoded pictures.
    static const DrawingResources resources = decode({true, true, kAll, kAll});
    return resources;
}

DrawingResources DrawingResources::builtin(const Needs& needs) {
    return decode(needs);
}

}  // namespace gr
