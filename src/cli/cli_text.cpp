/*
 * Turns the text options into drawing settings in two steps. parseTextOption() handles one
 * argument at a time and writes its value into the settings at once, so a repeated option replaces
 * the earlier value. What depends on several options is kept in TextOptions until prepareText(),
 * which must run after the last argument; it settles position against placement and fetches the
 * rasteriser for the final font. The order of the options therefore does not matter.
 */
#include "cli/cli_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/cli_common.h"
#include "cli/cli_text_module.h"

namespace gr::cli {

namespace {

constexpr int kMaxFontSize = 300;
constexpr int kMaxPosition = 1000000;

struct PlacementName {
    const char* name;
    int placement;
};
// Both spellings of the centre lead to the same placement. "free" is the one name that can be
// combined with --text-pos.
constexpr PlacementName kPlacements[] = {
    {"free", tpUserDefined},
    {"top-left", tpTopLeft},
    {"top-middle", tpTopMiddle},
    {"top-right", tpTopRight},
    {"middle-left", tpMiddleLeft},
    {"center", tpCenter},
    {"centre", tpCenter},
    {"middle-right", tpMiddleRight},
    {"bottom-left", tpBottomLeft},
    {"bottom-middle", tpBottomMiddle},
    {"bottom-right", tpBottomRight},
};

// Removes spaces and tabs at both ends; a text of nothing else becomes empty, which parseFont()
// treats as a field left out.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Accepts six hexadecimal digits with or without one leading "#". "#FF8000" becomes 0xFF8000, and
// the shifts take out red 255, green 128 and blue 0.
ColourValue parseTextColour(const std::string& text) {
    std::string digits = text;
    if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
    bool hex = digits.size() == 6;
    for (char c : digits)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) throw UsageError("text colour \"" + text + "\" is not a colour written RRGGBB, e.g. FFFFFF");
    // Neither an exception nor an overflow can come from here, as exactly six hexadecimal digits
    // were checked before.
    const unsigned long value = std::stoul(digits, nullptr, 16);
    return rgbColour(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                     static_cast<int>(value & 0xFF));
}

// Reads "face,size,style,...", where only the face is required. A blank size keeps the default of
// TextFont, so "Tahoma,,bold" changes just the face and the weight. Styles add up in any order,
// while "regular", "plain" and blank fields set nothing and do not undo an earlier "bold".
TextFont parseFont(const std::string& text) {
    const std::vector<std::string> fields = splitFields(text, ',');
    TextFont font;
    font.face = trimmed(fields[0]);
    if (font.face.empty()) throw UsageError("--font needs a face name first, e.g. \"Tahoma,15,italic\"");
    if (fields.size() >= 2 && !trimmed(fields[1]).empty())
        font.size = parseInteger(trimmed(fields[1]), 1, kMaxFontSize, "font size");
    for (std::size_t i = 2; i < fields.size(); ++i) {
        const std::string style = trimmed(fields[i]);
        if (style == "bold") {
            font.bold = true;
        } else if (style == "italic") {
            font.italic = true;
        } else if (style == "underline") {
            font.underline = true;
        } else if (style == "strikeout") {
            font.strikeOut = true;
        } else if (style != "regular" && style != "plain" && !style.empty()) {
            throw UsageError("font style \"" + style + "\" is not bold, italic, underline or strikeout");
        }
    }
    return font;
}

}  // namespace

// value() is called only inside a matching branch, so an argument that belongs to another parser
// costs no value. The final else returns before AddText is set; any recognised option, even --font
// alone, switches the text on.
bool parseTextOption(const std::string& argument, const std::function<std::string()>& value,
                     DrawingSettings& settings, TextOptions& options) {
    TextSettings& text = settings.text;
    if (argument == "--text") {
        text.text = value();
    } else if (argument == "--text-placement") {
        const std::string name = value();
        bool found = false;
        for (const PlacementName& p : kPlacements) {
            if (name == p.name) {
                text.placement = p.placement;
                found = true;
            }
        }
        if (!found)
            throw UsageError("text placement \"" + name +
                             "\" is not one of top-left, top-middle, top-right, middle-left, center, "
                             "middle-right, bottom-left, bottom-middle, bottom-right, free");
        // Remembers that the placement was asked for, since the settings alone cannot tell a
        // default placement from a chosen one.
        options.placementNamed = true;
    } else if (argument == "--text-pos") {
        const std::string pos = value();
        const std::vector<std::string> fields = splitFields(pos, ',');
        if (fields.size() != 2) throw UsageError("--text-pos needs two numbers X,Y, not \"" + pos + "\"");
        // Braces evaluate from left to right, so when both numbers are wrong the message is about
        // x.
        options.position = TextPosition{parseInteger(fields[0], 0, kMaxPosition, "text x"),
                                        parseInteger(fields[1], 0, kMaxPosition, "text y")};
    } else if (argument == "--font") {
        text.font = parseFont(value());
    } else if (argument == "--text-colour" || argument == "--text-color") {
        text.colour = parseTextColour(value());
    } else {
        return false;
    }
    settings.parameters.AddText = true;
    return true;
}

void prepareText(DrawingSettings& settings, const TextOptions& options) {
    if (options.position) {
        // "--text-pos 10,20" alone is accepted whatever the default placement; together with
        // "--text-placement top-left" it is refused, in either order.
        if (options.placementNamed && settings.text.placement != tpUserDefined)
            throw UsageError("--text-pos places the text freely: it goes with --text-placement free only");
        settings.text.placement = tpUserDefined;
        settings.text.x = options.position->x;
        settings.text.y = options.position->y;
    }
    if (!settings.parameters.AddText) return;
    settings.textRasteriser = &loadTextRasteriser(settings.text.font.face);
}

}  // namespace gr::cli
