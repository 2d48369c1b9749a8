#pragma once
// The draw command's text options: a line of text written on every drawing after its frame, as the
// program's text window writes it.

#include <functional>
#include <optional>
#include <string>

#include "engine/pipelines/drawing.h"

namespace gr::cli {

// What is checked once all options are read.
struct TextOptions {
    std::optional<TextPosition> position;  // --text-pos
    bool placementNamed = false;           // --text-placement was given
};

// Parses one text option into the settings (it turns the text on). Returns false when argument is not
// a text option; value() fetches the option's value. Throws UsageError for a wrong value.
bool parseTextOption(const std::string& argument, const std::function<std::string()>& value,
                     DrawingSettings& settings, TextOptions& options);
// Checks the text options together once all are read (--text-pos needs the free placement), starts
// the font machinery without a display and checks that the font is installed. Does nothing more when
// the text is off.
void prepareText(DrawingSettings& settings, const TextOptions& options);

}  // namespace gr::cli
