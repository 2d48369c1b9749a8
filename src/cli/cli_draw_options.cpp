// draw's help text and options.

#include "cli/cli_draw_options.h"

#include <cctype>
#include <stdexcept>

#include "engine/codecs/picture_limits.h"
#include "engine/parameters/parameter_file.h"

namespace gr::cli {

// Turns draw's argument list into a DrawOptions, then fills in the four sliders of the chosen
// style. parseDrawOptions goes through the arguments once, converts and checks values as it meets
// them, and leaves the checks that need several options together until after its loop. It only
// stores the style, the parameter file's name and the slider numbers, so applyStyleAndSliders has
// to run on its result before the drawing settings are complete. A wrong command line ends in
// UsageError, an unreadable parameter file in std::runtime_error. The help text repeats ranges and
// defaults that are set in code, so the two must be changed together.
const char kDrawHelp[] = R"(Usage: graphitorium-cli draw INPUT... -o OUTPUT [OPTION...]

Turns each photo (JPEG, PNG, TIFF, WebP or BMP) into a finished drawing: the
style's drawing, then the frame, then a line of text if the text options ask for
one. Without options the drawing is made as the program starts up: pencil sketch
at its preset, soften edges on, paper texture 1 at normal strength, realistic
frame 1 with a margin of 150 pixels.

Output:
  With one INPUT, OUTPUT is the file to write, by its extension: JPEG (.jpg,
  .jpeg; baseline, see --quality), PNG (.png), TIFF (.tif, .tiff), lossless
  WebP (.webp) or BMP (.bmp); if OUTPUT is an existing directory (or ends in /)
  it is used as below.
  With several inputs OUTPUT is a directory, created if missing; a name with a
  picture's extension (out.jpg) is refused unless it is an existing directory
  or ends in /. Each drawing is written there as JPEG, named by --output-name:
  by default "Graphitorium - " followed by the input's file name, extension
  included, as batch conversion names them: cat.jpg gives
  "Graphitorium - cat.jpg". A name whose extension is not .jpg or .jpeg gets
  ".jpg" appended, so that it says what the file holds: cat.bmp gives
  "Graphitorium - cat.bmp.jpg". When two inputs give the same name, the second
  is drawn as "Graphitorium - cat (2).jpg", the third with (3) and so on, in
  the order given, and the new name is reported.
  An existing output file is left alone and reported as skipped, unless
  --overwrite is given. After several photos a summary line says how many were
  drawn, skipped and failed: "12 drawn, 1 skipped (exists), 2 failed".

Options:
  -o, --output OUTPUT       the output file or directory (required)
  --output-name PATTERN     the names of drawings written into a directory, from
                            the tokens {name} (the input's file name), {stem}
                            (that name without its extension), {ext} (the
                            extension, without its dot) and {style} (the --style
                            name); default "Graphitorium - {name}". A pattern
                            with a "/", or that gives an empty name, "." or
                            "..", is refused
  --style STYLE             pencil, ink, painting1, painting2, painting3 or
                            texture-only
  --params FILE.grh         take the styles' slider presets from a parameter
                            file
  --sliders A,B,C,D         the style's four sliders, in the order and with the
                            names, ranges and presets 'graphitorium-cli styles'
                            lists; each is clamped to its slider's range
  --soften-edges, --no-soften-edges
  --texture N               paper texture N (1..10), on
  --no-texture              no paper texture
  --texture-strength S      light, normal or strong
  --frame FRAME             none, solid, lined or realistic
  --frame-number N          realistic frame picture N (1..5)
  --frame-picture FILE      a frame picture of your own for the realistic frame:
                            a landscape picture whose opening is white and
                            covers the points a quarter and three quarters of
                            the way along its middle row and middle column
  --margin N                margin around the drawing in pixels (0..1000), both
                            sides together: 150 puts 75 on the left and 75 on
                            the right (and above and below); an odd pixel goes
                            right and below
  --fill-colour RRGGBB      margin colour (hexadecimal red, green, blue)
  --line-colour RRGGBB      line colour of the lined frame
  --before COMMANDS         change each photo first, as the "Modify source
                            image" menu does: the commands in the order given,
                            separated by commas. May be repeated.
                              soften      a mild 3 x 3 blur, once
                              sharpen     3 x 3 sharpening, twice
                              saturation  saturation raised by 10 %, twice
                              luminosity  every channel 5 % of the way to white
                              contrast    local contrast over 10 x 10 blocks
                              simplify    5 x 5 rank filter, then sharpen twice
                              resize:WxH, resize:Wx, resize:xH
                                          bilinear scaling; a missing side
                                          keeps the photo's proportions,
                                          rounded as the resize window
                                          rounds it (sides of 2 pixels or
                                          more; a photo whose other side
                                          would come out smaller fails)
  --overwrite               replace existing output files
  --quality N               JPEG quality 1..100 (default 90)
  --strip                   write no EXIF data into JPEG drawings; by default
                            they carry the photo's (date, camera, author,
                            copyright...), turned upright, without its thumbnail
                            and without its GPS position
  --keep-gps                keep the photo's GPS position in the EXIF data as
                            well
  --max-size N              draw each photo at a working size: made smaller,
                            when it is larger, so that its longest side is N
                            pixels (never larger; the other side in proportion).
                            Strokes, hatching and textures keep their size in
                            pixels, so a smaller photo looks more drawn. The
                            frame's margin comes around it
  --size WxH, Wx or xH      draw each photo at W x H pixels; with one side given
                            the other keeps the proportions, rounded as the
                            resize window rounds it. Photos are made smaller,
                            by area averaging, never larger: a photo smaller
                            than the size fails
  --jobs N                  photos drawn at the same time (default: the number
                            of cores)
  --threads N               threads each drawing is made with (1..256; default:
                            the number of cores, shared out among the photos
                            drawn at the same time)
  --max-pixels N            open photos of up to N pixels (default 100000000; a
                            larger photo is refused before any memory is taken
                            for it)
  --                        every argument after it is an INPUT, even one that
                            starts with a dash:
                            graphitorium-cli draw -o out -- -photo.jpg

Text (written after the frame, as the program's text window writes it):
  --text TEXT               write TEXT (UTF-8) on every drawing after its frame,
                            anti-aliased
  --text-placement WHERE    top-left, top-middle, top-right, middle-left,
                            center, middle-right, bottom-left, bottom-middle,
                            bottom-right (the default) or free; the nine keep 3
                            pixels clear of the drawing's edge inside the frame
  --text-pos X,Y            position for the free placement (implies it),
                            clamped to the drawing; the text's cell starts 1
                            pixel left of X and 5 pixels above Y
  --font "FACE,SIZE,STYLE"  the text's font: an installed face, SIZE in points
                            (1..300, 15 if left out), any of bold, italic,
                            underline, strikeout; default "Tahoma,15" (DejaVu
                            Sans where Tahoma from fonts-wine is missing)
  --text-colour RRGGBB      the text's colour (default FFFFFF, white)

The sliders of each style, their ranges and presets: graphitorium-cli styles

Examples:
  graphitorium-cli draw photo.jpg -o sketch.jpg
  graphitorium-cli draw *.jpg -o drawings --style painting3 --frame lined
  graphitorium-cli draw *.png -o drawings --output-name "{stem} {style}"
  graphitorium-cli draw cat.bmp -o cat.bmp --style ink --sliders 30,150,90,127
  graphitorium-cli draw photo.jpg -o sketch.jpg --before contrast,resize:1200x
  graphitorium-cli draw cat.jpg -o signed.jpg --text "Anna" --font "Tahoma,15"

Progress is shown on a terminal. Exit status: 0 every photo drawn (or skipped),
1 a photo, the parameter file or the frame picture could not be read or written
(or a --before resize does not fit a photo), 2 wrong arguments.
)";

namespace {

// Converts six hexadecimal digits to a colour, first digit pair red, last pair blue. "what" names
// the setting in the error, which quotes the text as it was typed. "#FCFCF2" loses its '#' and
// becomes red 252, green 252, blue 242.
ColourValue parseColour(const std::string& text, const std::string& what) {
    std::string digits = text;
    // One leading '#' is dropped; a second one stays, so "##FCFCF2" has seven characters left and
    // is refused.
    if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
    // The length test also keeps the number within 24 bits, so the conversion below cannot
    // overflow.
    bool hex = digits.size() == 6;
    // Every character is tested because std::stoul alone would accept a sign, leading spaces or an
    // "0x" prefix: "0x12AB" has six characters but fails here on its 'x'. The cast matters too,
    // since std::isxdigit is undefined for negative char values such as UTF-8 bytes.
    for (char c : digits)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) throw UsageError(what + " \"" + text + "\" is not a colour written RRGGBB, e.g. FCFCF2");
    const unsigned long value = std::stoul(digits, nullptr, 16);
    return rgbColour(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                     static_cast<int>(value & 0xFF));
}

// The match is exact and case-sensitive, so "Pencil" is refused. The names in the error message
// are written out by hand: a new entry in kStyleNames has to be added there as well.
int parseStyle(const std::string& text) {
    for (const StyleName& s : kStyleNames) {
        if (text == s.name) return s.style;
    }
    throw UsageError("unknown style \"" + text +
                     "\" (pencil, ink, painting1, painting2, painting3 or texture-only)");
}

}  // namespace

// The loop index is shared with value(), which moves it past an option's separate value. Of the
// options handled directly in the chain below, a repeated one replaces its earlier value, except
// --before, which adds to it. Nothing is returned from a wrong command line: the first problem
// found leaves as an exception.
DrawOptions parseDrawOptions(const Arguments& arguments) {
    DrawOptions o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // Arguments shorter than two characters count as inputs, so a lone "-" does not reach the
        // option tests.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            o.inputs.push_back(argument);
            continue;
        }
        // Only the first "--" ends the options; once the flag is set, a second one is stored as an
        // input by the branch above.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // An option accepted here skips the rest of the loop body, so a branch below with the same
        // name would not be reached.
        if (takeGlobalOption(arguments, i)) continue;
        // --name=value and --name value are both accepted.
        std::optional<std::string> attached;
        // Splits at the first '=' only, so "--text=a=b" becomes the option "--text" with the value
        // "a=b". Short options are not split: "-o=x" stays whole and does not match "-o". An empty
        // value after the '=' still counts as attached, so "--output=" does not go on to take the
        // next argument.
        if (const auto eq = argument.find('='); argument.rfind("--", 0) == 0 && eq != std::string::npos) {
            attached = argument.substr(eq + 1);
            argument.erase(eq);
        }
        // Call this once per option: without an attached value each call consumes another
        // argument. The next argument is taken even if it starts with a dash, so "--margin
        // --overwrite" tries to read "--overwrite" as the margin.
        auto value = [&]() -> std::string {
            if (attached) return *attached;
            if (i + 1 >= arguments.size()) throw UsageError("option " + argument + " needs a value");
            return arguments[++i];
        };
        // Switches call this before they take effect, so "--overwrite=no" is an error and not
        // taken as on.
        auto noValue = [&] {
            if (attached) throw UsageError("option " + argument + " takes no value");
        };
        // A reference into o.settings, so what the branches set through p is part of the returned
        // options.
        TDrawingParameters& p = o.settings.parameters;
        if (argument == "-o" || argument == "--output") {
            o.output = value();
            // The check after the loop takes an empty output to mean that -o was not given, so an
            // empty name is refused here with its own message.
            if (o.output.empty()) throw UsageError("the output name is empty");
        } else if (argument == "--output-name") {
            o.outputName = value();
            // The pattern is checked while parsing, so a bad one stops the command before a photo
            // is drawn.
            if (const std::string problem = drawingNamePatternProblem(*o.outputName); !problem.empty())
                throw UsageError("--output-name \"" + *o.outputName + "\": " + problem);
        } else if (argument == "--style") {
            o.style = parseStyle(value());
        } else if (argument == "--params") {
            o.paramsFile = value();
        } else if (argument == "--sliders") {
            const std::string text = value();
            const std::vector<std::string> fields = splitFields(text, ',');
            // Exactly four fields are required because applyStyleAndSliders indexes the stored
            // vector from 0 to 3 without checking its length.
            if (fields.size() != 4)
                throw UsageError("--sliders needs four numbers A,B,C,D, not \"" + text + "\"");
            // The wide bounds only keep the numbers reasonable. The real slider range depends on
            // the style, and --style may still follow on the command line, so clamping waits for
            // applyStyleAndSliders.
            std::vector<int> values;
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
            // Users count textures from 1 while the field counts from 0: "--texture 3" stores 2.
            p.TextureNumber = parseInteger(value(), 1, kPaperTextureCount, "texture") - 1;
            p.AddTexture = true;
        } else if (argument == "--no-texture") {
            noValue();
            // The texture number is kept. Between --texture and --no-texture, the later one
            // decides whether there is a texture.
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
            // FrameOn is set before the name is known to be valid; that does no harm, because an
            // unknown name throws below and o is discarded. "none" turns the frame off and leaves
            // frameStyle as it was.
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
            // Stores the number without turning the frame on or choosing the realistic style, so
            // "--frame solid --frame-number 3" stays solid.
            o.settings.frameNumber = parseInteger(value(), 1, 5, "frame number");
        } else if (argument == "--frame-picture") {
            o.framePictureFile = value();
        } else if (argument == "--margin") {
            o.settings.margin = parseInteger(value(), 0, 1000, "margin");
        } else if (argument == "--fill-colour" || argument == "--fill-color") {
            p.FrameFillColour = parseColour(value(), "fill colour");
        } else if (argument == "--line-colour" || argument == "--line-color") {
            p.FrameLineColour = parseColour(value(), "line colour");
        } else if (argument == "--before") {
            // Steps are appended, so "--before soften --before contrast,sharpen" gives soften,
            // contrast, sharpen in that order.
            const std::vector<BeforeStep> steps = parseBeforeChain(value());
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
            // The minimum of 1 keeps 0 free to mean "not given", which the conflict check after
            // the loop relies on.
            o.maxSize = parseInteger(value(), 1, kMaxPictureSide, "max-size");
        } else if (argument == "--size") {
            o.size = parseResizeSize(value(), 1, "--size");
        } else if (argument == "--quality") {
            o.quality = parseInteger(value(), 1, 100, "quality");
        } else if (argument == "--jobs" || argument == "-j") {
            // As with --max-size, 0 cannot be entered, so the default of 0 stays distinct from any
            // number given.
            o.jobs = parseInteger(value(), 1, kMaxDrawJobs, "jobs");
        } else if (parseTextOption(argument, value, o.settings, o.text)) {
        } else {
            // Reached only when the global options, the branches above and parseTextOption have
            // all declined. An attached value has been cut off by now, so the message shows the
            // option's name alone.
            throw UsageError("unknown option \"" + argument + "\"");
        }
    }
    // From here on the checks need the whole command line, since options may come in any order.
    // Missing inputs are reported before a missing output.
    if (o.inputs.empty()) throw UsageError("draw needs at least one INPUT photo");
    if (o.output.empty())
        throw UsageError("draw needs an OUTPUT: -o FILE, or -o DIRECTORY for several photos");
    // Runs once all text options have been collected, because their order on the command line is
    // free.
    prepareText(o.settings, o.text);
    // One side is enough for --size to count as given, hence the "or" between width and height.
    if (o.maxSize > 0 && (o.size.width > 0 || o.size.height > 0))
        throw UsageError("--max-size and --size both set the working size: give one of them");
    if (o.strip && o.keepGps)
        throw UsageError("--strip and --keep-gps contradict each other: give one of them");
    return o;
}

// Values are layered: start-up presets, then the parameter file, then --sliders, each later layer
// overriding the earlier. Only o.settings.parameters is changed.
void applyStyleAndSliders(DrawOptions& o) {
    // The presets are filled with the start-up values before the parameter file is applied over
    // them.
    StylePresets presets = defaultStylePresets();
    if (o.paramsFile) {
        const ParameterFileContents contents = readParameterFile(*o.paramsFile);
        // A std::runtime_error and not a UsageError: the command line was well formed, and it is
        // the file that failed. The help text gives the two cases different exit statuses.
        if (contents.error) throw std::runtime_error(aboutFile(*o.paramsFile, *contents.error));
        // applyParameterFile needs somewhere to put style names; draw has no use for them and
        // drops them at the end of the block.
        std::vector<std::string> names(kStyleCount);
        applyParameterFile(contents, names, presets);
    }
    TDrawingParameters& p = o.settings.parameters;
    p.Style = o.style;
    // The style serves directly as an index into the presets. It is either the default or a value
    // from kStyleNames, so those values must stay within the presets' size.
    applyPreset(p, presets[static_cast<std::size_t>(o.style)]);
    // Must follow applyPreset, which would otherwise overwrite the numbers given by the user.
    if (o.sliders) {
        const std::vector<int>& s = *o.sliders;
        p.TrackBar1 = clampToSlider(o.style, SliderRow::TrackBar1, s[0]);
        p.TrackBar2 = clampToSlider(o.style, SliderRow::TrackBar2, s[1]);
        // The third number goes to TrackBar5 and the fourth to TrackBar3, so the order is not that
        // of the field names. "--sliders 30,150,90,127" offers 30 to TrackBar1, 150 to TrackBar2,
        // 90 to TrackBar5 and 127 to TrackBar3, each then clamped for the style.
        p.TrackBar5 = clampToSlider(o.style, SliderRow::TrackBar5, s[2]);
        p.TrackBar3 = clampToSlider(o.style, SliderRow::TrackBar3, s[3]);
    }
}

}  // namespace gr::cli
