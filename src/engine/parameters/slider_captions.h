#pragma once
// The captions of the labels beside the four sliders, per style and language, as the drawing
// parameters window shows them. One table for the window and for the command-line tool's list of
// styles, so that both name a slider alike.

#include "engine/parameters/drawing_parameters.h"

namespace gr {

enum class CaptionLanguage { English, French };

// The caption of a slider row of a style, trailing blanks included (they pad the label against its
// slider); "" for the frame-and-texture style, which has no sliders, and for a style out of range.
const char* sliderCaption(CaptionLanguage language, int style, SliderRow row);

// Whether the style draws with the slider row at all; the window hides the others (the pen-and-ink
// style has no third slider, the frame-and-texture style none).
bool sliderUsed(int style, SliderRow row);

}  // namespace gr
