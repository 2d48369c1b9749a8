// draw's help text and options.

#include "cli/cli_draw_options.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "engine/codecs/picture_limits.h"
#include "engine/parameters/parameter_file.h"
#include "engine/parameters/settings_table.h"

namespace gr::cli {

namespace {

// The writable types' names as --format takes them: jpg, jpeg, png, ...
std::vector<std::string> formatChoices() {
    // The entries of writableExtensions start with a dot, which substr(1) drops: ".png" becomes
    // "png". An empty entry there would make substr throw std::out_of_range.
    std::vector<std::string> names;
    for (const std::string& extension : writableExtensions())
        names.push_back(extension.substr(1));
    return names;
}

// The frame numbers --frame-number takes, for the shells' completions.
std::vector<std::string> frameNumberChoices() {
    // Both ends of the range count, hence <= in the loop. The numbers are listed exactly as
    // --frame-number parses them, without the shift by one that texture numbers have.
    std::vector<std::string> numbers;
    for (int n = kFrameNumberSetting.minimum; n <= kFrameNumberSetting.maximum; ++n)
        numbers.push_back(std::to_string(n));
    return numbers;
}

// Writes a colour as the RRGGBB text that parseColour reads back. The channels are taken out one
// by one, so the result does not depend on how ColourValue stores them; white gives FFFFFF.
std::string hexColour(ColourValue colour) {
    // Six digits and the terminating zero. %02X keeps a leading zero, so a channel of 5 is written
    // 05 and the text stays six digits long.
    char digits[7];
    std::snprintf(digits, sizeof digits, "%02X%02X%02X", colourRed(colour), colourGreen(colour),
                  colourBlue(colour));
    return digits;
}

// Takes the names from kStyleNames, the table parseStyle searches, so the choices offered and the
// names accepted stay the same. The sentence in the --style help entry and the message in
// parseStyle spell the names out by hand and have to be changed along with the table.
std::vector<std::string> styleChoices() {
    std::vector<std::string> names;
    for (const StyleName& style : kStyleNames)
        names.emplace_back(style.name);
    return names;
}

}  // namespace

// Builds the help as data rather than as finished text: drawHelpText lays it out for a terminal,
// and the value kinds and choice lists in the entries describe what each option takes. Limits and
// defaults come mostly from the setting tables and constants the parser uses as well, so a changed
// range shows up here by itself; a new option needs an entry here and a branch in
// parseDrawOptions.
help::Page drawHelp() {
    using help::Entry;
    using help::Value;
    // Spliced into the naming examples below, so that they show the extension planOutputs appends
    // when no --format is given.
    const std::string jpeg = usualExtension(PictureFormat::Jpeg);
    help::Page page;
    page.name = "draw";
    page.summary = "turn photos into finished drawings (pencil, ink, paintings)";
    page.usage = {"draw INPUT... -o OUTPUT [OPTION...]", "draw --from LIST -o DIRECTORY [OPTION...]"};
    // Texture numbers are shown one higher than they are stored, hence the + 1 here and in the
    // --texture entry; a stored default of 0 would read as texture 1. Frame numbers are shown as
    // stored.
    page.blocks = {
        help::paragraph(
            "Turns each photo (" + help::listText(readableExtensions(), " or ") +
            ") into a finished drawing: the style's drawing, then the frame, then a line of text if the text "
            "options ask for one. Without options the drawing is made as the program starts up: pencil "
            "sketch at its preset, soften edges on, paper texture " +
            std::to_string(kTextureNumberSetting.defaultValue + 1) + " at normal strength, realistic frame " +
            std::to_string(kFrameNumberSetting.defaultValue) + " with a margin of " +
            std::to_string(kMarginSetting.defaultValue) + " pixels."),
        help::heading("Inputs"),
        help::paragraph("Each INPUT is a photo, \"-\" for a photo read from standard input, or a directory: "
                        "the pictures in it (the files whose extension names a picture type, hidden ones "
                        "left out), by name; with -r those of its sub-directories too. --from reads more "
                        "names from a file.",
                        2),
        help::heading("Output"),
        help::paragraph("OUTPUT is the drawing's file when it has a picture's extension (" +
                            writableExtensionsText() +
                            ") and there is one photo: its type is the extension's (JPEG baseline, see "
                            "--quality; WebP lossless). \"-o -\" writes the one drawing to standard output, "
                            "as --format says (JPEG by default).",
                        2),
        help::paragraph("Otherwise OUTPUT is a directory, created if missing: a name without an extension, "
                        "one that ends in / or an existing directory; with several photos, a directory "
                        "INPUT or --from it must be one. A name with a picture's extension (out.jpg) is "
                        "refused then, unless it ends in /. Each drawing is written there in the type "
                        "--format names (JPEG by default), named by --output-name: by default "
                        "\"Graphitorium - \" followed by the input's file name, extension included, as "
                        "batch conversion names them: cat.jpg gives \"Graphitorium - cat" +
                            jpeg +
                            "\". A name whose extension is not of that type gets its extension ("
                            "\"" +
                            jpeg + "\") appended: cat.bmp gives \"Graphitorium - cat.bmp" + jpeg +
                            "\". When two inputs give the same name, the second is drawn as "
                            "\"Graphitorium - cat (2).jpg\", the third with (3) and so on, in the order "
                            "given, and the new name is reported. A photo found in a sub-directory of a "
                            "directory INPUT goes into the same sub-directory under OUTPUT.",
                        2),
        help::paragraph("An existing output file is left alone and reported as skipped, unless --overwrite "
                        "is given: a batch run again draws only what is missing. An output that is one of "
                        "the photos is never written: that photo fails. After several photos a "
                        "summary line says how many were drawn, skipped and failed: \"12 drawn, 1 skipped "
                        "(exists), 2 failed\". Messages about the photos come in the photos' order.",
                        2),
        help::heading("Options"),
        help::entries({
            {"-o, --output OUTPUT",
             "the output file or directory, \"-\" for standard output (required)",
             Value::File,
             {},
             {}},
            {"--format TYPE",
             "the type of the drawings written into a directory or to standard output: " +
                 help::listText(formatChoices(), " or ") +
                 " (default jpg); a single output file's own extension decides its type",
             Value::Word,
             formatChoices(),
             {}},
            {"-r, --recursive", "take the pictures of directory INPUTs' sub-directories too", {}, {}, {}},
            {"--from LIST",
             "read more INPUTs from the file LIST, one a line (\"-\": standard input); empty lines are left "
             "out. May be repeated",
             Value::File,
             {},
             {}},
            {"--from0 LIST",
             "the same for names separated by NUL characters (find -print0)",
             Value::File,
             {},
             {}},
            {"--output-name PATTERN",
             "the names of drawings written into a directory, from the tokens {name} (the input's file "
             "name), {stem} (that name without its extension), {ext} (the extension, without its dot) and "
             "{style} (the --style name); default \"Graphitorium - {name}\". A pattern with a \"/\", or that "
             "gives an empty name, \".\" or \"..\", is refused",
             Value::Word,
             {},
             {}},
            {"--report FILE",
             "add one JSON line a photo to FILE (\"-\": standard output), in the photos' order: "
             "{\"input\":...,\"output\":...,\"status\":\"drawn\", \"skipped\" or \"failed\",\"reason\":...,"
             "\"seconds\":...}; a name that is not UTF-8 also comes exactly as hexadecimal bytes, in "
             "\"input_hex\" or \"output_hex\"",
             Value::File,
             {},
             {}},
            {"--style STYLE",
             "pencil, ink, painting1, painting2, painting3 or texture-only",
             Value::Word,
             styleChoices(),
             {}},
            {"--params FILE.grh",
             "take the styles' slider presets from a parameter file",
             Value::File,
             {},
             {}},
            {"--sliders A,B,C,D",
             "the style's four sliders, in the order and with the names, ranges and presets "
             "'graphitorium-cli styles' lists; each is clamped to its slider's range",
             Value::Word,
             {},
             {}},
            {"--soften-edges, --no-soften-edges", "", {}, {}, {}},
            {"--texture N",
             "paper texture N (" + std::to_string(kTextureNumberSetting.minimum + 1) + ".." +
                 std::to_string(kTextureNumberSetting.maximum + 1) + "), on",
             Value::Word,
             {},
             {}},
            {"--no-texture", "no paper texture", {}, {}, {}},
            {"--texture-strength S",
             "light, normal or strong",
             Value::Word,
             {"light", "normal", "strong"},
             {}},
            {"--frame FRAME",
             "none, solid, lined or realistic",
             Value::Word,
             {"none", "solid", "lined", "realistic"},
             {}},
            {"--frame-number N",
             "realistic frame picture N (" + kFrameNumberSetting.rangeText() + ")",
             Value::Word,
             frameNumberChoices(),
             {}},
            {"--frame-picture FILE",
             "a frame picture of your own for the realistic frame: a landscape picture whose opening is "
             "white and covers the points a quarter and three quarters of the way along its middle row and "
             "middle column",
             Value::File,
             {},
             {}},
            {"--margin N",
             "margin around the drawing in pixels (" + kMarginSetting.rangeText() +
                 "), both sides together: 150 puts 75 on the left and 75 on the right (and above and below); "
                 "an odd pixel goes right and below",
             Value::Word,
             {},
             {}},
            {"--fill-colour RRGGBB", "margin colour (hexadecimal red, green, blue)", Value::Word, {}, {}},
            {"--line-colour RRGGBB", "line colour of the lined frame", Value::Word, {}, {}},
            {"--before COMMANDS",
             "change each photo first, as the \"Modify source image\" menu does: the commands in the order "
             "given, separated by commas. May be repeated.",
             Value::Word,
             {},
             {
                 {"soften", "a mild 3 x 3 blur, once", {}, {}, {}},
                 {"sharpen", "3 x 3 sharpening, twice", {}, {}, {}},
                 {"saturation", "saturation raised by 10 %, twice", {}, {}, {}},
                 {"luminosity", "every channel 5 % of the way to white", {}, {}, {}},
                 {"contrast", "local contrast over 10 x 10 blocks", {}, {}, {}},
                 {"simplify", "5 x 5 rank filter, then sharpen twice", {}, {}, {}},
                 {"resize:WxH, resize:Wx, resize:xH",
                  "bilinear scaling; a missing side keeps the photo's proportions, rounded as the resize "
                  "window rounds it (sides of 2 pixels or more; a photo whose other side would come out "
                  "smaller fails)",
                  {},
                  {},
                  {}},
             }},
            {"--overwrite", "replace existing output files", {}, {}, {}},
            {"--quality N",
             "JPEG quality " + kJpegQualitySetting.rangeText() + " (default " +
                 std::to_string(kJpegQualitySetting.defaultValue) + ")",
             Value::Word,
             {},
             {}},
            {"--strip",
             "write no EXIF data into JPEG drawings; by default they carry the photo's (date, camera, "
             "author, copyright...), turned upright, without its thumbnail and without its GPS position",
             {},
             {},
             {}},
            {"--keep-gps", "keep the photo's GPS position in the EXIF data as well", {}, {}, {}},
            {"--max-size N",
             "draw each photo at a working size: made smaller, when it is larger, so that its longest side "
             "is N pixels (never larger; the other side in proportion). Strokes, hatching and textures keep "
             "their size in pixels, so a smaller photo looks more drawn. The frame's margin comes around it",
             Value::Word,
             {},
             {}},
            {"--size WxH, Wx or xH",
             "draw each photo at W x H pixels; with one side given the other keeps the proportions, rounded "
             "as the resize window rounds it. Photos are made smaller, by area averaging, never larger: a "
             "photo smaller than the size fails",
             Value::Word,
             {},
             {}},
            {"-j, --jobs N",
             "photos drawn at the same time (default: the processors this process may use, under taskset "
             "or a container's CPU quota as well); fewer when the memory at hand would not hold them",
             Value::Word,
             {},
             {}},
            {"--threads N",
             "threads each drawing is made with (1.." + std::to_string(kMaxThreads) +
                 "; default: those processors, shared out among the photos drawn at the same time)",
             Value::Word,
             {},
             {}},
            {"--max-pixels N",
             "open photos of up to N pixels (default " + std::to_string(kDefaultMaxPicturePixels) +
                 "; a larger photo is refused before any memory is taken for it)",
             Value::Word,
             {},
             {}},
            {"-q, --quiet", "say only what went wrong: no progress, no summary", {}, {}, {}},
            {"-v, --verbose", "a line for every photo drawn as well, with its time", {}, {}, {}},
            {"--",
             "every argument after it is an INPUT, even one that starts with a dash:",
             {},
             {},
             {{"graphitorium-cli draw -o out -- -photo.jpg", "", {}, {}, {}}}},
        }),
        help::heading("Text (written after the frame, as the program's text window writes it)"),
        help::entries({
            {"--text TEXT",
             "write TEXT (UTF-8) on every drawing after its frame, anti-aliased",
             Value::Word,
             {},
             {}},
            {"--text-placement WHERE",
             "top-left, top-middle, top-right, middle-left, center, middle-right, bottom-left, "
             "bottom-middle, bottom-right (the default) or free; the nine keep 3 pixels clear of the "
             "drawing's edge inside the frame",
             Value::Word,
             {"top-left", "top-middle", "top-right", "middle-left", "center", "middle-right", "bottom-left",
              "bottom-middle", "bottom-right", "free"},
             {}},
            {"--text-pos X,Y",
             "position for the free placement (implies it), clamped to the drawing; the text's cell starts "
             "1 pixel left of X and 5 pixels above Y",
             Value::Word,
             {},
             {}},
            {"--font \"FACE,SIZE,STYLE\"",
             "the text's font: an installed face, SIZE in points (1..300, " +
                 std::to_string(TextFont{}.size) +
                 " if left out), any of bold, italic, underline, strikeout; default \"" + TextFont{}.face +
                 "," + std::to_string(TextFont{}.size) +
                 "\" (DejaVu Sans where Tahoma from fonts-wine is missing)",
             Value::Word,
             {},
             {}},
            {"--text-colour RRGGBB",
             "the text's colour (default " + hexColour(TextSettings{}.colour) + ", white)",
             Value::Word,
             {},
             {}},
        }),
        help::paragraph("The sliders of each style, their ranges and presets: graphitorium-cli styles"),
        help::paragraph("Progress is shown on a terminal (standard error), and not with -q."),
    };
    page.examples = {
        "draw photo.jpg -o sketch.jpg",
        "draw *.jpg -o drawings --style painting3 --frame lined",
        "draw photos -r -o drawings --format png --report drawn.jsonl",
        "draw *.png -o drawings --output-name \"{stem} {style}\"",
        "draw cat.bmp -o cat.bmp --style ink --sliders 30,150,90,127",
        "draw photo.jpg -o sketch.jpg --before contrast,resize:1200x",
        "draw cat.jpg -o signed.jpg --text \"Anna\" --font \"Tahoma,15\"",
        "draw - -o - --style ink < photo.jpg > drawing.jpg",
        "draw --from photos.txt -o drawings -q --report drawn.jsonl",
    };
    // A skipped photo does not count as a failure: runDraw returns kExitFailure only when at least
    // one photo failed, so running a finished batch again without --overwrite ends with 0.
    page.exitStatus =
        "0 every photo drawn (or skipped), 1 a photo, a list, the parameter file or the frame picture could "
        "not "
        "be read or written (or a --before resize does not fit a photo), 2 wrong arguments.";
    return page;
}

// runDraw prints this as soon as it finds a help option before any "--", ahead of
// parseDrawOptions, so help is shown even when the rest of the command line is wrong or
// incomplete.
std::string drawHelpText() {
    return help::terminalText(drawHelp());
}

namespace {

// Reads six hexadecimal digits in either case, with or without one leading #. The caller passes in
// what the words that name the colour in the error message, which quotes the text as typed, #
// included.
ColourValue parseColour(const std::string& text, const std::string& what) {
    std::string digits = text;
    // Only one # is dropped: "##FCFCF2" keeps seven characters and is refused by the length check.
    if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
    // Length and digits are checked before std::stoul sees the text, because stoul alone would
    // accept leading blanks, a sign or a 0x prefix and would stop quietly at the first character
    // that is no digit. "0x12AB" has six characters but fails on the x. The cast to unsigned char
    // matters because isxdigit is undefined for negative values, which bytes of UTF-8 text can be
    // where char is signed.
    bool hex = digits.size() == 6;
    for (char c : digits)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) throw UsageError(what + " \"" + text + "\" is not a colour written RRGGBB, e.g. FCFCF2");
    // Cannot overflow or throw here: six checked digits give at most FFFFFF, 16777215.
    const unsigned long value = std::stoul(digits, nullptr, 16);
    // FCFCF2 is split into 0xFC, 0xFC and 0xF2, that is red 252, green 252, blue 242. rgbColour
    // puts them together, so the typed order need not match the order inside ColourValue.
    return rgbColour(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                     static_cast<int>(value & 0xFF));
}

// --format NAME: any extension writePictureFile writes, without its dot; the drawings get the usual
// extension of its type.
std::string parseFormat(const std::string& text) {
    // One leading dot is allowed, so ".png" and "png" mean the same; the error message still
    // quotes the text as it was typed.
    std::string name = text;
    if (!name.empty() && name.front() == '.') name.erase(0, 1);
    // The made-up file name "x.NAME" lets lowerCaseExtension do the work: "PNG" becomes "x.PNG"
    // and then ".png", the dotted lower-case form in which writableExtensions lists its entries.
    const std::string given = lowerCaseExtension("x." + name);
    const std::vector<std::string> writable = writableExtensions();
    // A name with a slash is refused because it would turn the made-up file name into a path,
    // whose extension would say nothing about what was typed.
    if (name.empty() || name.find('/') != std::string::npos ||
        std::find(writable.begin(), writable.end(), given) == writable.end()) {
        throw UsageError("--format \"" + text + "\" is not a type drawings are written in (" +
                         help::listText(formatChoices(), " or ") + ")");
    }
    // Spellings of one type end as one extension: "jpg" and "jpeg" give the same result. The dot
    // is kept, because planOutputs uses the value as it is, both to find the format and to append
    // it to drawings' names.
    return usualExtension(pictureFormatFromExtension(given));
}

// Matches the whole name, upper and lower case being different, and returns the style's number
// from the table. applyStyleAndSliders uses that number as an index into the presets, so the
// numbers in kStyleNames must stay valid positions there.
int parseStyle(const std::string& text) {
    for (const StyleName& s : kStyleNames) {
        if (text == s.name) return s.style;
    }
    throw UsageError("unknown style \"" + text +
                     "\" (pencil, ink, painting1, painting2, painting3 or texture-only)");
}

}  // namespace

// The first extension listed for a format is its usual one, so the order of writableExtensions
// decides what drawings are called. A format with no entry there gives an empty string.
std::string usualExtension(PictureFormat format) {
    for (const std::string& extension : writableExtensions()) {
        if (pictureFormatFromExtension(extension) == format) return extension;
    }
    return {};
}

// Goes through the arguments once, left to right, then checks what depends on several options
// together, since they may come in any order. An option given again replaces its earlier value,
// except that INPUTs, --from lists and --before commands add up. The parameter file and the frame
// picture are only noted by name; runDraw has them read afterwards.
DrawOptions parseDrawOptions(const Arguments& arguments) {
    DrawOptions o;
    bool optionsEnded = false;
    // The index does not move by one only: value() steps it over the argument it takes, so an
    // option's value is not looked at again as an INPUT.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A copy, because the part from the = on is cut off below; the branches and the error
        // messages then see the bare option name.
        std::string argument = arguments[i];
        // The length test makes a lone "-" an INPUT, the photo of standard input, and keeps
        // argument[0] from being read in an empty argument. After "--" everything is an INPUT,
        // including a second "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            o.inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Comes before the branches below and gets the argument uncut. The options -q, -v,
        // --threads and --max-pixels of the help have no branch of their own, so one that is not
        // taken here ends as an unknown option.
        if (takeGlobalOption(arguments, i)) continue;
        // --name=value and --name value are both accepted.
        std::optional<std::string> attached;
        // Only names with two dashes are split, and at the first =, so "--output-name={stem}=a"
        // has the value "{stem}=a". "--text=" has an empty value, which is not the same as having
        // none: value() returns it and does not take the next argument.
        if (const auto eq = argument.find('='); argument.rfind("--", 0) == 0 && eq != std::string::npos) {
            attached = argument.substr(eq + 1);
            argument.erase(eq);
        }
        // Takes the next argument whatever it looks like, which is what lets "-o -" work; it also
        // means that "--jobs --overwrite" reads "--overwrite" as the number. Each call without an
        // attached value uses up one argument, so a branch must call it just once and keep the
        // result if it needs it again.
        auto value = [&]() -> std::string {
            if (attached) return *attached;
            if (i + 1 >= arguments.size()) throw UsageError("option " + argument + " needs a value");
            return arguments[++i];
        };
        // Every switch calls this first. Without it "--overwrite=no" would drop the "no" and turn
        // overwriting on.
        auto noValue = [&] {
            if (attached) throw UsageError("option " + argument + " takes no value");
        };
        TDrawingParameters& p = o.settings.parameters;
        if (argument == "-o" || argument == "--output") {
            o.output = value();
            // An empty name has to stop here: planOutputs looks at the last character of the
            // output, which an empty string does not have, and the check after the loop takes an
            // empty output to mean that -o was not given.
            if (o.output.empty()) throw UsageError("the output name is empty");
        } else if (argument == "--output-name") {
            o.outputName = value();
            // Finds what is wrong with the pattern itself. A name that goes wrong only for a
            // certain photo shows up later, in planOutputs, which reports it as a usage error in
            // the same form.
            if (const std::string problem = drawingNamePatternProblem(*o.outputName); !problem.empty())
                throw UsageError("--output-name \"" + *o.outputName + "\": " + problem);
        } else if (argument == "--format") {
            o.format = parseFormat(value());
        } else if (argument == "-r" || argument == "--recursive") {
            noValue();
            o.recursive = true;
        } else if (argument == "--from" || argument == "--from0") {
            // The two options differ only in this flag. Names separated by NUL characters may
            // contain line breaks, which a list with one name a line cannot express.
            const bool nul = argument == "--from0";
            o.lists.push_back({value(), nul});
            if (o.lists.back().file.empty()) throw UsageError("option " + argument + " needs a file name");
        } else if (argument == "--report") {
            o.reportFile = value();
            if (o.reportFile->empty()) throw UsageError("the --report file name is empty");
        } else if (argument == "--style") {
            o.style = parseStyle(value());
        } else if (argument == "--params") {
            o.paramsFile = value();
        } else if (argument == "--sliders") {
            const std::string text = value();
            const std::vector<std::string> fields = splitFields(text, ',');
            // Exactly four numbers, because applyStyleAndSliders reads positions 0 to 3 without
            // checking the length again.
            if (fields.size() != 4)
                throw UsageError("--sliders needs four numbers A,B,C,D, not \"" + text + "\"");
            std::vector<int> values;
            values.reserve(fields.size());
            // The wide limits only keep out text that is no number and absurd sizes. The real
            // range depends on the style, and --style may come later on the command line, so
            // clamping waits for applyStyleAndSliders.
            for (const std::string& field : fields)
                values.push_back(parseInteger(field, -1000000, 1000000, "slider"));
            o.sliders = values;
        } else if (argument == "--soften-edges") {
            noValue();
            p.SoftenEdges = true;
        } else if (argument == "--no-soften-edges") {
            noValue();
            p.SoftenEdges = false;
        } else if (argument == "--texture") {
            // The 1 is the difference between the number typed and the number stored, as in the
            // range the help shows.
            p.TextureNumber = parseSetting(value(), kTextureNumberSetting, 1);
            // Naming a texture also turns it on, so "--no-texture --texture 3" draws with texture
            // 3, while the reverse order draws without one: the last of the two options wins.
            p.AddTexture = true;
        } else if (argument == "--no-texture") {
            noValue();
            p.AddTexture = false;
        } else if (argument == "--texture-strength") {
            const std::string s = value();
            if (s == "light") {
                p.TextureStrength = tsLight;
            } else if (s == "normal") {
                p.TextureStrength = tsNormal;
            } else if (s == "strong") {
                p.TextureStrength = tsStrong;
            } else {
                throw UsageError("texture strength \"" + s + "\" is not light, normal or strong");
            }
        } else if (argument == "--frame") {
            const std::string f = value();
            // "none" only switches the frame off and leaves frameStyle as it was, which is why the
            // last branch lets it through. An unknown name switches the frame on for a moment, but
            // the error then ends the parsing.
            p.FrameOn = f != "none";
            if (f == "solid") {
                o.settings.frameStyle = fsSolid;
            } else if (f == "lined") {
                o.settings.frameStyle = fsLined;
            } else if (f == "realistic") {
                o.settings.frameStyle = fsRealistic;
            } else if (f != "none") {
                throw UsageError("frame \"" + f + "\" is not none, solid, lined or realistic");
            }
        } else if (argument == "--frame-number") {
            // Sets the number only. Neither this option nor --frame-picture turns the frame on or
            // selects the realistic style, so after "--frame lined" the frame stays lined.
            o.settings.frameNumber = parseSetting(value(), kFrameNumberSetting);
        } else if (argument == "--frame-picture") {
            o.framePictureFile = value();
        } else if (argument == "--margin") {
            o.settings.margin = parseSetting(value(), kMarginSetting);
        } else if (argument == "--fill-colour" || argument == "--fill-color") {
            // The spelling "color" is accepted for both colour options although the help lists
            // only "colour".
            p.FrameFillColour = parseColour(value(), "fill colour");
        } else if (argument == "--line-colour" || argument == "--line-color") {
            p.FrameLineColour = parseColour(value(), "line colour");
        } else if (argument == "--before") {
            const std::vector<BeforeStep> steps = parseBeforeChain(value());
            // Appended rather than replaced, so "--before soften --before contrast" does the same
            // as "--before soften,contrast", in that order.
            o.before.insert(o.before.end(), steps.begin(), steps.end());
        } else if (argument == "--overwrite") {
            noValue();
            o.overwrite = true;
        } else if (argument == "--strip") {
            noValue();
            o.strip = true;
        } else if (argument == "--keep-gps") {
            noValue();
            o.keepGps = true;
        } else if (argument == "--max-size") {
            // The lowest value is 1 because 0 stands for "not given": workingSizeFor looks at
            // maxSize only when it is above 0.
            o.maxSize = parseInteger(value(), 1, kMaxPictureSide, "max-size");
        } else if (argument == "--size") {
            // A side of 0 means that it was left out, and both sides 0 that --size was not given
            // at all, in which case workingSizeFor keeps the photo's own size.
            o.size = parseResizeSize(value(), 1, "--size");
        } else if (argument == "--quality") {
            o.quality = parseSetting(value(), kJpegQualitySetting);
        } else if (argument == "--jobs" || argument == "-j") {
            // 0 stays reserved for "not given", when runDraw takes the number of available cores
            // instead. Either way runDraw then limits the count to the number of photos.
            o.jobs = parseInteger(value(), 1, kMaxDrawJobs, "jobs");
        } else if (parseTextOption(argument, value, o.settings, o.text)) {
        } else {
            // Reached when nothing above knew the name. The branch before it has an empty body
            // because parseTextOption has already stored the option by the time it returns true;
            // it is handed value itself, not a value, so that nothing is taken from the arguments
            // beforehand.
            throw UsageError("unknown option \"" + argument + "\"");
        }
    }
    // Asks only for something to look in. A directory or list that turns out to hold no photos
    // passes, and runDraw then says there is nothing to draw and ends with success.
    if (o.inputs.empty() && o.lists.empty())
        throw UsageError("draw needs at least one INPUT photo (or directory, or --from FILE)");
    if (o.output.empty())
        throw UsageError("draw needs an OUTPUT: -o FILE, or -o DIRECTORY for several photos");
    // Standard input holds one thing: a photo, or a list of them.
    int fromStandardInput = static_cast<int>(std::count(o.inputs.begin(), o.inputs.end(), kStandardStream));
    // Each comparison adds 0 or 1. "draw - --from -" and "draw - -" both reach 2 and are refused,
    // because the second reader would find standard input already used up.
    for (const InputList& list : o.lists)
        fromStandardInput += list.file == kStandardStream;
    if (fromStandardInput > 1)
        throw UsageError("standard input (\"-\") can be read once: as one photo, or as one --from list");
    // Counts the INPUTs as typed, so a single directory passes here; planOutputs refuses it later
    // unless exactly one photo was found in it.
    if (o.output == kStandardStream) {
        if (o.inputs.size() != 1 || !o.lists.empty() || o.outputName)
            throw UsageError(
                "-o - writes one drawing to standard output: give one INPUT photo, no --from "
                "and no --output-name");
        // reportFile is optional, and one that was not given never equals "-", so no separate test
        // is needed.
        if (o.reportFile == kStandardStream)
            throw UsageError("--report - and -o - would both write to standard output: name a report file");
        if (isatty(STDOUT_FILENO) != 0)
            throw UsageError(
                "-o -: standard output is a terminal, which a picture would garble; "
                "redirect it to a file or a program");
    }
    // Called after the loop, when all text options have been seen, so their order on the command
    // line does not matter.
    prepareText(o.settings, o.text);
    // workingSizeFor looks at maxSize first and would silently ignore --size if both came through.
    if (o.maxSize > 0 && (o.size.width > 0 || o.size.height > 0))
        throw UsageError("--max-size and --size both set the working size: give one of them");
    // With both set, drawOne would write no EXIF data at all and --keep-gps would have no effect.
    if (o.strip && o.keepGps)
        throw UsageError("--strip and --keep-gps contradict each other: give one of them");
    return o;
}

// Settles the slider values in three layers, each over the one before: the built-in presets, those
// of the parameter file, then --sliders. runDraw calls it once, after the outputs are planned and
// before any photo is read, so a bad parameter file stops the run before any drawing is made.
void applyStyleAndSliders(DrawOptions& o) {
    StylePresets presets = defaultStylePresets();
    if (o.paramsFile) {
        const ParameterFileContents contents = readParameterFile(*o.paramsFile);
        // A file that cannot be used is reported through contents.error rather than only by an
        // exception, so it has to be checked before the contents are applied.
        if (contents.error) throw std::runtime_error(aboutFile(*o.paramsFile, *contents.error));
        // One place for each style, as applyParameterFile is also handed a list of names. Only the
        // presets are used afterwards; the names are dropped.
        std::vector<std::string> names(kStyleCount);
        applyParameterFile(contents, names, presets);
    }
    TDrawingParameters& p = o.settings.parameters;
    p.Style = o.style;
    // Has to come before the sliders below, or the preset would overwrite the values the user
    // gave. Without --sliders the preset's values stand.
    applyPreset(p, presets[static_cast<std::size_t>(o.style)]);
    if (o.sliders) {
        // Holds exactly four values, since parseDrawOptions refuses any other count.
        const std::vector<int>& s = *o.sliders;
        // A value outside the slider's range for this style is moved to the nearest end instead of
        // being refused, as the help promises.
        p.TrackBar1 = clampToSlider(o.style, SliderRow::TrackBar1, s[0]);
        p.TrackBar2 = clampToSlider(o.style, SliderRow::TrackBar2, s[1]);
        // The third value goes to TrackBar5 and the fourth to TrackBar3: the order typed is not
        // the order of the field numbers. "--sliders 30,150,90,127" means TrackBar1 30, TrackBar2
        // 150, TrackBar5 90 and TrackBar3 127, before clamping. Sorting these lines by number and
        // renumbering the positions would swap the last two sliders.
        p.TrackBar5 = clampToSlider(o.style, SliderRow::TrackBar5, s[2]);
        p.TrackBar3 = clampToSlider(o.style, SliderRow::TrackBar3, s[3]);
    }
}

}  // namespace gr::cli
