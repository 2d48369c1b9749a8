#pragma once
// The settings that have a range or a default, each written once, here: the windows' controls, the
// command line's bounds and help lines, and the engine's clamps read them. The slider rows have their
// own table (sliderRange), the text's defaults are TextSettings' own (engine/text/text_overlay.h).

#include <string>

#include "engine/codecs/picture_file.h"
#include "engine/parameters/drawing_parameters.h"

namespace gr {

struct SettingRange {
    const char* name;  // as the command line's messages name it
    int minimum;
    int maximum;
    int defaultValue;

    constexpr bool contains(int value) const { return value >= minimum && value <= maximum; }
    constexpr int clamp(int value) const {
        return value < minimum ? minimum : value > maximum ? maximum : value;
    }
    // "minimum..maximum", as help lines write a range.
    std::string rangeText() const { return std::to_string(minimum) + ".." + std::to_string(maximum); }
};

// The frame's margin in pixels of the result, both sides together.
inline constexpr SettingRange kMarginSetting{"margin", 0, 1000, 150};
// The realistic frame picture, numbered from 1 (the program carries this many).
inline constexpr SettingRange kFrameNumberSetting{"frame number", 1, 5, 1};
// The paper texture, TextureNumber: 0 .. kPaperTextureCount - 1, shown to the user from 1.
inline constexpr SettingRange kTextureNumberSetting{"texture", 0, kPaperTextureCount - 1, 0};
// The main window's zoom, in per cent.
inline constexpr SettingRange kZoomSetting{"zoom", 5, 1000, 100};
// The quality JPEG drawings are written at.
inline constexpr SettingRange kJpegQualitySetting{"quality", kJpegQualityMinimum, kJpegQualityMaximum,
                                                  kDefaultJpegQuality};

}  // namespace gr
