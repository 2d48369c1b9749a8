#include "engine/styles/drawing_resources.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/parallel.h"
#include "engine/geometry/area_average.h"
#include "engine/resources/builtin_resources.h"

namespace gr {

namespace {

// A built-in picture missing from the binary is a build fault, not a user's; it is reported by name
// instead of handing the filters an empty picture.
Bitmap decodeBuiltin(const std::string& name) {
    const auto bytes = findBuiltinResource(name);
    if (bytes.empty()) throw FailureError(FailureKind::BuiltinPictureMissing, {}, {name});
    // Ours, no outside input: the user's pixel limit does not apply.
    // A JPEG (the 4800 x 3600 frame pictures) decoded over three threads where it is tall enough: a
    // drawing's frame step waits for it.
    Bitmap picture = pictureFormatFromExtension(name) == PictureFormat::Jpeg
                         ? decodeJpegArriving(bytes, nullptr, name, kLargestMaxPicturePixels).takeWhole()
                         : decodeBmp(bytes, name, kLargestMaxPicturePixels);
    if (picture.empty()) throw FailureError(FailureKind::BuiltinPictureEmpty, {}, {name});
    return picture;
}

constexpr int kAll = -2;  // every texture

std::string frameFileName(std::size_t index) {
    return "frame" + std::to_string(index + 1) + ".jpg";
}

// Frame number 1..5 as an index into the pictures; any other number chooses frame 1.
std::size_t frameIndex(int number) {
    const int count = static_cast<int>(std::tuple_size_v<FramePictures>);
    return static_cast<std::size_t>(number >= 1 && number <= count ? number - 1 : 0);
}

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
    // The files are independent.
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

struct DrawingResources::LazyFrames {
    FramePictures pictures;
    FramePictures previews;
    std::array<std::once_flag, std::tuple_size_v<FramePictures>> decoded;
    std::array<std::once_flag, std::tuple_size_v<FramePictures>> reduced;
};

const FramePictures& DrawingResources::framePicturesWith(int number) const {
    if (!lazyFrames_) return framePictures;
    LazyFrames& lazy = *lazyFrames_;
    const std::size_t i = frameIndex(number);
    // A decoding that throws leaves the flag unset: the next drawing tries again and says the same.
    std::call_once(lazy.decoded[i], [&] { lazy.pictures[i] = decodeBuiltin(frameFileName(i)); });
    return lazy.pictures;
}

const FramePictures& DrawingResources::framePreviewPicturesWith(int number) const {
    if (!lazyFrames_) return framePictures;
    LazyFrames& lazy = *lazyFrames_;
    const std::size_t i = frameIndex(number);
    std::call_once(lazy.reduced[i], [&] {
        const Bitmap whole = decodeBuiltin(frameFileName(i));
        lazy.previews[i] = downscaleAreaAverage(whole, std::max(1, whole.width() / kFramePreviewReduction),
                                                std::max(1, whole.height() / kFramePreviewReduction));
    });
    return lazy.previews;
}

const DrawingResources& DrawingResources::builtin() {
    // A throwing initialiser leaves the static uninitialised, so a later call tries again and throws
    // the same message rather than returning half-decoded pictures.
    static const DrawingResources resources = builtin({true, true, kAll});
    return resources;
}

DrawingResources DrawingResources::builtin(const Needs& needs) {
    DrawingResources set = decode(needs);
    set.lazyFrames_ = std::make_shared<LazyFrames>();
    return set;
}

}  // namespace gr
