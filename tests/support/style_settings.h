#pragma once
// The one way tests build a style environment: a row of a settings table (the sliders and finishing
// options a case changes) on top of the style's start-up parameters, plus the pictures the style reads.

#include <array>
#include <optional>
#include <ostream>

#include "engine/core/bitmap.h"
#include "engine/parameters/drawing_parameters.h"
#include "engine/styles/style_environment.h"

namespace gr::test {

// What a case sets; every field left empty keeps the style's start-up value.
struct StyleSetting {
    int style = dsPencilSketch;
    std::optional<int> trackBar1{}, trackBar2{}, trackBar5{}, trackBar3{};
    std::optional<bool> softenEdges{}, addTexture{};
    std::optional<int> textureStrength{};
    int resultWidth = 0;  // 0: the photo's own size
    int resultHeight = 0;
};

std::ostream& operator<<(std::ostream& out, const StyleSetting& s);

// The pictures a style reads besides the photo; none by default.
struct StylePictures {
    const Bitmap* paperTexture = nullptr;
    const Bitmap* hatchingStrip = nullptr;
    const std::array<Bitmap, 9>* inkTiles = nullptr;
};

// The environment for a setting. The result size is the setting's, else the photo size given (a
// filter that needs no result size leaves both at 0).
StyleEnvironment styleEnvironment(const StyleSetting& setting, const StylePictures& pictures = {},
                                  int photoWidth = 0, int photoHeight = 0);

inline StyleEnvironment styleEnvironment(const StyleSetting& setting, const StylePictures& pictures,
                                         const Bitmap& photo) {
    return styleEnvironment(setting, pictures, photo.width(), photo.height());
}

}  // namespace gr::test
