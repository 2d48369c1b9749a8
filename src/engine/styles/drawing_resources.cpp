#include "engine/styles/drawing_resources.h"

#include <stdexcept>
#include <string>

#include "engine/codecs/picture_file.h"
#include "engine/resources/builtin_resources.h"

namespace gr {

namespace {

// A built-in picture missing from the binary is a build fault, not a user's; it is reported by name
// instead of handing the filters an empty picture.
Bitmap decodeBuiltin(const std::string& name) {
    const auto bytes = findBuiltinResource(name);
    if (bytes.empty())
        throw std::runtime_error("built-in picture \"" + name + "\" is missing from this program");
    Bitmap picture = pictureFormatFromExtension(name) == PictureFormat::Jpeg ? decodeJpeg(bytes, name)
                                                                             : decodeBmp(bytes, name);
    if (picture.empty()) throw std::runtime_error("built-in picture \"" + name + "\" is empty");
    return picture;
}

DrawingResources decodeAll() {
    DrawingResources resources;
    resources.hatchingStrip = decodeBuiltin("hatching.bmp");
    for (std::size_t i = 0; i < resources.inkTiles.size(); ++i) {
        resources.inkTiles[i] = decodeBuiltin("ink" + std::to_string(i) + ".bmp");
    }
    for (std::size_t i = 0; i < resources.paperTextures.size(); ++i) {
        resources.paperTextures[i] = decodeBuiltin("texture" + std::to_string(i + 1) + ".bmp");
    }
    for (std::size_t i = 0; i < resources.framePictures.size(); ++i) {
        resources.framePictures[i] = decodeBuiltin("frame" + std::to_string(i + 1) + ".jpg");
    }
    return resources;
}

}  // namespace

const DrawingResources& DrawingResources::builtin() {
    // A throwing initialiser leaves the static uninitialised, so a later call tries again and throws
    // the same message rather than returning half-decoded pictures.
    static const DrawingResources resources = decodeAll();
    return resources;
}

}  // namespace gr
