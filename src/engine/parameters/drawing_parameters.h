#pragma once
// The drawing parameters as plain data: the style, the four slider values, the finishing options, and
// the per-style slider presets with their ranges. The GUI's parameters window holds the live values;
// the engine, the command-line tool and batch conversion read a snapshot of them.

#include <array>
#include <cstdint>

namespace gr {

// Index of the selected style in the style list; -1 when nothing is selected.
enum TDrawingStyle : int {
    dsNone = -1,
    dsPencilSketch = 0,
    dsPenAndInk = 1,
    dsPainting1 = 2,
    dsPainting2 = 3,
    dsPainting3 = 4,
    dsFrameAndTextureOnly = 5,
};
inline constexpr int kStyleCount = 6;

// A colour as the drawing settings store it: red in the lowest byte, then green, then blue.
using ColourValue = std::uint32_t;
constexpr ColourValue rgbColour(int red, int green, int blue) {
    return static_cast<ColourValue>(red) | (static_cast<ColourValue>(green) << 8) |
           (static_cast<ColourValue>(blue) << 16);
}
constexpr int colourRed(ColourValue c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int colourGreen(ColourValue c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int colourBlue(ColourValue c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// The frame colours the program starts with: an off-white margin and black lines.
inline constexpr ColourValue kDefaultFrameFillColour = rgbColour(252, 252, 242);
inline constexpr ColourValue kDefaultFrameLineColour = rgbColour(0, 0, 0);

// The paper textures the program carries; TextureNumber runs 0 .. kPaperTextureCount - 1.
inline constexpr int kPaperTextureCount = 10;

// Texture strength list entries.
enum TTextureStrength : int { tsLight = 0, tsNormal = 1, tsStrong = 2 };

struct TDrawingParameters {
    int Style = dsPencilSketch;
    // The four slider rows in the window's order; their meaning depends on the style.
    int TrackBar1 = 35;
    int TrackBar2 = 227;
    int TrackBar5 = 100;
    int TrackBar3 = 135;
    bool SoftenEdges = true;
    bool FrameOn = true;
    bool AddTexture = true;
    int TextureNumber = 0;  // 0 .. kPaperTextureCount - 1, shown from 1
    int TextureStrength = tsNormal;
    bool AddText = false;
    ColourValue FrameFillColour = kDefaultFrameFillColour;
    ColourValue FrameLineColour = kDefaultFrameLineColour;

    bool operator==(const TDrawingParameters&) const = default;
};

// The stored slider values of one style, in the window's order.
struct TStylePreset {
    std::int32_t TrackBar1 = 0;
    std::int32_t TrackBar2 = 0;
    std::int32_t TrackBar5 = 0;
    std::int32_t TrackBar3 = 0;

    bool operator==(const TStylePreset&) const = default;
};
using StylePresets = std::array<TStylePreset, kStyleCount>;

// The presets the program starts with.
StylePresets defaultStylePresets();

// Which slider row, in the window's order.
enum class SliderRow { TrackBar1, TrackBar2, TrackBar5, TrackBar3 };

struct SliderRange {
    int minimum;
    int maximum;
    int tick;
};
// TrackBar1, 2, 3 run 0..255 and TrackBar5 0..100, ticks of 5; TrackBar2 runs 1..10 (ticks of 1)
// while the style is dsPainting3.
SliderRange sliderRange(int style, SliderRow row);
int clampToSlider(int style, SliderRow row, int value);

// The start-up parameters for a style: its default preset in the sliders and the default options.
TDrawingParameters defaultParameters(int style = dsPencilSketch);
// Puts a preset into the parameters' sliders, clamped to the style's ranges, as the window does.
void applyPreset(TDrawingParameters& parameters, const TStylePreset& preset);

// Strength S for ApplyPaperTexture from the texture strength index: 64/128/256, any other index strong.
int textureStrengthValue(int textureStrength);
// The pen-and-ink style's doubled strengths: 128/256/512.
int inkTextureStrengthValue(int textureStrength);

}  // namespace gr
