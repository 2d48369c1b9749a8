// styles: the drawing styles with their sliders as the drawing parameters window shows them, read
// from the engine's tables (captions, ranges, presets), so that the list never disagrees with them.

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "engine/parameters/drawing_parameters.h"
#include "engine/parameters/parameter_file.h"
#include "engine/parameters/slider_captions.h"

namespace gr::cli {
namespace {

// The order gives the sliders their letters: A, B, C and D are TrackBar1, 2, 5 and 3, not the
// numerical order. The help promises that this is the order of --sliders, so the rows must not be
// sorted.
constexpr SliderRow kRows[] = {SliderRow::TrackBar1, SliderRow::TrackBar2, SliderRow::TrackBar5,
                               SliderRow::TrackBar3};

// Removes spaces at the end only. For a text of nothing but spaces the search returns npos, and
// npos + 1 wraps to 0, so everything is erased.
std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// TrackBar3 leaves the switch and is returned at the end, so that every path returns a value.
int presetValue(const TStylePreset& preset, SliderRow row) {
    switch (row) {
        case SliderRow::TrackBar1:
            return preset.TrackBar1;
        case SliderRow::TrackBar2:
            return preset.TrackBar2;
        case SliderRow::TrackBar5:
            return preset.TrackBar5;
        case SliderRow::TrackBar3:
            break;
    }
    return preset.TrackBar3;
}

}  // namespace

help::Page stylesHelp() {
    help::Page page;
    page.name = "styles";
    page.summary = "list the drawing styles with their sliders, ranges and presets";
    page.usage = {"styles [--params FILE.grh]"};
    page.blocks = {
        help::paragraph(
            "Lists the drawing styles of 'graphitorium-cli draw --style' with their sliders, in the "
            "order 'draw --sliders A,B,C,D' takes them: each slider's name (as the drawing "
            "parameters window shows it), its range and the preset the style starts with. A "
            "slider that a style does not use still takes a value in --sliders, which is "
            "ignored."),
        help::heading("Options"),
        help::entries({{"--params FILE.grh",
                        "list the presets of a parameter file instead of the program's own, clamped to the "
                        "ranges as draw takes them",
                        help::Value::File,
                        {},
                        {}}}),
    };
    page.examples = {"styles", "styles --params mine.grh"};
    page.exitStatus = "0 done, 1 the parameter file could not be read, 2 wrong arguments.";
    return page;
}

// Reads the arguments, settles the presets, then goes over the styles twice: once to measure the
// captions and once to print. The parameter file is read only after all arguments have been
// accepted.
int runStyles(const Arguments& arguments) {
    std::optional<std::string> paramsFile;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (isHelpOption(argument)) {
            std::cout << help::terminalText(stylesHelp());
            return kExitSuccess;
        }
        if (argument == "--params") {
            // The value is taken as it stands, even if it looks like an option. If --params is
            // given more than once, the last one counts.
            if (i + 1 >= arguments.size()) throw UsageError("option --params needs a value");
            paramsFile = arguments[++i];
        } else if (argument.rfind("--params=", 0) == 0) {
            // Nine is the length of "--params=", so "--params=mine.grh" leaves "mine.grh".
            paramsFile = argument.substr(9);
        } else if (takeGlobalOption(arguments, i)) {
        } else if (argument.size() > 1 && argument[0] == '-') {
            throw UsageError("unknown option \"" + argument + "\"");
        } else {
            throw UsageError("styles takes no arguments, not \"" + argument + "\"");
        }
    }
    // The program's own presets are the starting point, and a parameter file is applied over them.
    StylePresets presets = defaultStylePresets();
    if (paramsFile) {
        const ParameterFileContents contents = readParameterFile(*paramsFile);
        if (contents.error) throw std::runtime_error(aboutFile(*paramsFile, *contents.error));
        // applyParameterFile wants a place for the style names as well; nothing below reads them.
        std::vector<std::string> names(kStyleCount);
        applyParameterFile(contents, names, presets);
    }

    // The widest caption over all styles, so that the columns line up from one style to the next.
    // Captions of unused rows are measured too. The padding below subtracts from this width
    // without a sign, so no printed caption may be longer than it.
    std::size_t width = 0;
    for (const StyleName& style : kStyleNames) {
        for (SliderRow row : kRows)
            width =
                std::max(width, trimmed(sliderCaption(CaptionLanguage::English, style.style, row)).size());
    }
    for (const StyleName& style : kStyleNames) {
        std::cout << style.name << '\n';
        // A style that does not use the first slider is taken to have none, and its other rows are
        // not looked at.
        if (!sliderUsed(style.style, SliderRow::TrackBar1)) {
            std::cout << "  no sliders\n";
            continue;
        }
        // The index is the style's enum value, not its place in kStyleNames, so the two orders
        // need not agree.
        const TStylePreset& preset = presets[static_cast<std::size_t>(style.style)];
        char letter = 'A';
        for (SliderRow row : kRows) {
            // The letter moves on for an unused row too, so each letter keeps its place in
            // --sliders.
            std::cout << "  " << letter++ << "  ";
            if (!sliderUsed(style.style, row)) {
                std::cout << "not used by this style\n";
                continue;
            }
            const std::string caption = trimmed(sliderCaption(CaptionLanguage::English, style.style, row));
            const SliderRange range = sliderRange(style.style, row);
            const std::string rangeText =
                std::to_string(range.minimum) + ".." + std::to_string(range.maximum);
            // Pads the range to eight columns and keeps at least one space after it: "0..100" has
            // six characters and gets two spaces, one of seven or more gets one. Without the cap
            // at 7, a range longer than eight would make the unsigned count wrap to a huge number.
            // The preset is clamped here because the value from the table or the file may lie
            // outside the slider's range.
            std::cout << caption << std::string(width + 2 - caption.size(), ' ') << rangeText
                      << std::string(8 - std::min<std::size_t>(rangeText.size(), 7), ' ') << "preset "
                      << clampToSlider(style.style, row, presetValue(preset, row)) << '\n';
        }
    }
    return kExitSuccess;
}

}  // namespace gr::cli
