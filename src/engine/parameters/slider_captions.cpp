/*
 * Looks up slider captions in two constant tables, one per language, indexed by style and then by
 * slider row, and tells which rows a style uses. The two questions are answered independently: a
 * caption may exist for a row that sliderUsed rejects. Both functions accept any style number and
 * hold no state.
 */
#include "engine/parameters/slider_captions.h"

#include <array>
#include <iterator>

namespace gr {
namespace {

// Per style, in the order of the labels beside TrackBar1, TrackBar2, TrackBar5 and TrackBar3.
using CaptionRow = std::array<const char*, 4>;
// clang-format off
constexpr CaptionRow kEnglish[kStyleCount] = {
    {"Edge threshold       ", "Edge intensity       ", "Colour intensity       ", "Darken/Lighten           "},
    {"Edge threshold       ", "Edge intensity       ", "Colour intensity       ", "Darken/Lighten           "},
    {"Colour blending       ", "Edge intensity       ", "Strength of effect       ", "Darken/Lighten           "},
    {"Colour blending       ", "Precision of paintbrush       ", "Strength of effect       ", "Darken/Lighten           "},
    {"Colour blending       ", "Size of paintbrush       ", "Strength of effect       ", "Darken/Lighten           "},
    {"", "", "", ""},
};
// Rows and columns must match kEnglish one for one, since the same indices serve both tables.
constexpr CaptionRow kFrench[kStyleCount] = {
    {"Détection des contours       ", "Intensité des contours       ", "Intensité des couleurs       ", "Assombrir/Eclaircir          "},
    {"Détection des contours       ", "Intensité des contours       ", "Intensité des couleurs       ", "Assombrir/Eclaircir          "},
    {"Mélange des couleurs       ", "Intensité des contours       ", "Intensité de l'effet       ", "Assombrir/Eclaircir          "},
    {"Mélange des couleurs       ", "Précision du pinceau       ", "Intensité de l'effet       ", "Assombrir/Eclaircir          "},
    {"Mélange des couleurs       ", "Taille du pinceau       ", "Intensité de l'effet       ", "Assombrir/Eclaircir          "},
    {"", "", "", ""},
};
// clang-format on

}  // namespace

const char* sliderCaption(CaptionLanguage language, int style, SliderRow row) {
    // Guards the unchecked table index below. The result points to a string literal, so it stays
    // valid and must not be freed.
    if (style < 0 || style >= kStyleCount) return "";
    const CaptionRow& captions = (language == CaptionLanguage::French ? kFrench : kEnglish)[style];
    // The enumerator's number is the column, so SliderRow must run in the order of CaptionRow.
    return captions[static_cast<std::size_t>(row)];
}

// An empty caption is no substitute for this test, as styles 0 to 4 have text in all four columns.
bool sliderUsed(int style, SliderRow row) {
    if (style < 0 || style >= kStyleCount || style == dsFrameAndTextureOnly) return false;
    return !(style == dsPenAndInk && row == SliderRow::TrackBar5);
}

}  // namespace gr
