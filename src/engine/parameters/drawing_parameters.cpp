#include "engine/parameters/drawing_parameters.h"

#include <algorithm>

namespace gr {

StylePresets defaultStylePresets() {
    StylePresets presets{};
    presets[dsPencilSketch] = {35, 227, 100, 135};
    presets[dsPenAndInk] = {30, 110, 90, 140};
    presets[dsPainting1] = {40, 230, 20, 170};
    presets[dsPainting2] = {50, 255, 30, 127};
    presets[dsPainting3] = {50, 5, 30, 127};
    presets[dsFrameAndTextureOnly] = {0, 0, 0, 0};  // carried along, never shown or used
    return presets;
}

SliderRange sliderRange(int style, SliderRow row) {
    switch (row) {
        case SliderRow::TrackBar5:
            return {0, 100, 5};
        case SliderRow::TrackBar2:
            // The brush size of painting 3 is a small count, so its row narrows to 1..10.
            if (style == dsPainting3) return {1, 10, 1};
            return {0, 255, 5};
        case SliderRow::TrackBar1:
        case SliderRow::TrackBar3:
            break;
    }
    return {0, 255, 5};
}

int clampToSlider(int style, SliderRow row, int value) {
    const SliderRange range = sliderRange(style, row);
    return std::clamp(value, range.minimum, range.maximum);
}

void applyPreset(TDrawingParameters& parameters, const TStylePreset& preset) {
    // Values read from a parameter file are not range-checked; the sliders clamp them when they take them.
    const int style = parameters.Style;
    parameters.TrackBar1 = clampToSlider(style, SliderRow::TrackBar1, preset.TrackBar1);
    parameters.TrackBar2 = clampToSlider(style, SliderRow::TrackBar2, preset.TrackBar2);
    parameters.TrackBar5 = clampToSlider(style, SliderRow::TrackBar5, preset.TrackBar5);
    parameters.TrackBar3 = clampToSlider(style, SliderRow::TrackBar3, preset.TrackBar3);
}

TDrawingParameters defaultParameters(int style) {
    TDrawingParameters parameters;
    parameters.Style = style;
    if (style >= 0 && style < kStyleCount) {
        applyPreset(parameters, defaultStylePresets()[static_cast<std::size_t>(style)]);
    }
    return parameters;
}

int textureStrengthValue(int textureStrength) {
    switch (textureStrength) {
        case tsLight:
            return 64;
        case tsNormal:
            return 128;
        default:  // strong, and any index the list may hold after free typing
            return 256;
    }
}

int inkTextureStrengthValue(int textureStrength) {
    return 2 * textureStrengthValue(textureStrength);
}

}  // namespace gr
