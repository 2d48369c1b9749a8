// filter INPUT OUTPUT OPERATION...: reads a picture, runs engine operations on it in the order given
// and writes the result. The whole command line is checked before any file is touched, the input and
// texture files are read before the work starts, and the output is replaced only once it is complete.

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_before.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/finishing/paper_texture.h"
#include "engine/geometry/geometry.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/pixel/pixel_ops.h"
#include "engine/resources/builtin_resources.h"
#include "engine/styles/style_filters.h"

namespace gr::cli {
namespace {

// Percent amounts: wide enough for any effect (the engine's callers use -250..100), narrow enough that
// the engine's integer products cannot overflow.
constexpr int kMaxAmount = 1000;
// One full turn either way is accepted, so rotate:-90 and rotate:270 both pass the check while
// rotate:361 is a UsageError.
constexpr int kMaxDegrees = 360;
constexpr int kMaxTextureStrength = 1024;

// One step of the chain: load reads what the step needs from files, apply changes the picture, and
// resize (when set) gives the size the step makes of a picture of the size given.
struct Operation {
    // The operation as typed, kept so that messages raised long after parsing can still quote it.
    std::string text;
    // Empty for a step that needs no file, so it has to be tested before it is called: calling an
    // empty std::function throws.
    std::function<void()> load;
    // Works in place. A step that changes the size builds a second bitmap and moves it into the
    // one passed, so the caller keeps using the same object.
    std::function<void(Bitmap&)> apply;
    // Empty when the step leaves the size alone. It must agree with what apply really does,
    // because runFilter relies on it to refuse a chain before any pixel is worked on.
    std::function<RotatedSize(int, int)> resize;
};

// Counts the name as a field: "contrast:127:10" splits into 3, which is why a step with two values
// asks for 3 and one without values asks for 1.
void expectFields(const std::vector<std::string>& fields, std::size_t count, const std::string& text,
                  const char* form) {
    if (fields.size() != count) throw UsageError("operation \"" + text + "\" must be written " + form);
}

// Gets a texture either from a picture file or, when the source is nothing but digits, from the
// resources built into the program. parseOperation applies the same digits test, so a number
// arriving here has already been range-checked; change the two tests together.
Bitmap loadTexture(const std::string& source) {
    // Starts false for an empty source: the loop would not run, and std::stoi throws on an empty
    // string.
    bool isNumber = !source.empty();
    for (char c : source)
        isNumber = isNumber && c >= '0' && c <= '9';
    if (!isNumber) return readPictureFile(source);
    // For "3" this gives 3, and the resource looked up is texture3.bmp.
    const int number = std::stoi(source);  // checked against 1..10 while parsing
    const std::string name = "texture" + std::to_string(number) + ".bmp";
    const auto bytes = findBuiltinResource(name);
    // An empty result means the resource was not found; stopping here names the missing texture
    // instead of leaving the decoder to complain about empty data.
    if (bytes.empty()) {
        throw std::runtime_error("built-in texture " + std::to_string(number) + " is missing (no " + name +
                                 " in this build)");
    }
    // The limit passed is the fixed kLargestMaxPicturePixels and not maxPicturePixels(), so the
    // limit in force for the user's pictures does not decide whether a built-in texture opens.
    return decodeBmp(bytes, name, kLargestMaxPicturePixels);  // ours: no outside input
}

// Turns one argument into an Operation: the name picks the branch, the branch checks its fields
// and stores the parsed values in the lambdas by value. No picture is read here. Several lambdas
// hold job by reference, so the caller's JobContext must outlive the Operation returned.
Operation parseOperation(const std::string& text, JobContext& job) {
    const std::vector<std::string> fields = splitFields(text, ':');
    // Relies on splitFields giving at least one field, even for a name without colons.
    const std::string& name = fields.front();
    // Puts the operation in front of the value at fault, so a bad amount in "lighten:2000" is
    // reported as "lighten:2000: amount".
    const std::string prefix = text + ": ";
    // The three functions start empty; every branch that returns sets apply, while load and resize
    // stay empty unless the step needs them.
    Operation op{text, nullptr, nullptr, nullptr};

    if (name == "box-blur" || name == "soften" || name == "sharpen") {
        expectFields(fields, 1, text, "without arguments");
        // The preset is what "sharpen" gets; the two tests below replace it for the other names. A
        // name added to the condition above without a test of its own would silently sharpen.
        void (*pass)(Bitmap&) = Sharpen3x3;
        if (name == "box-blur") pass = BoxBlur3x3;
        if (name == "soften") pass = Soften3x3;
        op.apply = pass;
    } else if (name == "lighten") {
        expectFields(fields, 2, text, "lighten:A");
        const int amount = parseInteger(fields[1], -kMaxAmount, kMaxAmount, prefix + "amount");
        op.apply = [amount](Bitmap& p) { Lighten(p, amount); };
    } else if (name == "saturation") {
        expectFields(fields, 2, text, "saturation:A");
        const int amount = parseInteger(fields[1], -kMaxAmount, kMaxAmount, prefix + "amount");
        op.apply = [amount, &job](Bitmap& p) { AdjustSaturation(p, amount, job); };
    } else if (name == "contrast") {
        // The pivot is a channel level, hence 0 to 255 and no sign, while the amount is a
        // percentage like that of the other tone steps.
        expectFields(fields, 3, text, "contrast:PIVOT:A");
        const int pivot = parseInteger(fields[1], 0, 255, prefix + "pivot");
        const int amount = parseInteger(fields[2], -kMaxAmount, kMaxAmount, prefix + "amount");
        op.apply = [pivot, amount](Bitmap& p) { PivotContrast(p, pivot, amount); };
    } else if (name == "local-contrast") {
        expectFields(fields, 2, text, "local-contrast:A");
        // The lower bound of 0 is what makes the cast harmless: a negative amount would turn into
        // a huge unsigned number.
        const auto amount = static_cast<unsigned>(parseInteger(fields[1], 0, kMaxAmount, prefix + "amount"));
        op.apply = [amount, &job](Bitmap& p) { BlockContrast(p, amount, job); };
    } else if (name == "median") {
        expectFields(fields, 2, text, "median:N");
        const int size =
            parseInteger(fields[1], kSmallestRankWindow, kLargestRankWindow, prefix + "window size");
        // The filter reads every window before it writes.
        op.apply = [size, &job](Bitmap& p) { RankFilter(p, p, size, job); };
    } else if (name == "resize") {
        expectFields(fields, 2, text, "resize:WxH");
        // May still lack one side, as in "resize:800x". The missing side cannot be filled in yet,
        // since it depends on the picture that reaches this step.
        const ResizeSize given = parseResizeSize(fields[1], 1, text);
        // Uses the same resolveResizeSize as apply below, so the size forecast and the size made
        // agree.
        op.resize = [given](int width, int height) {
            const ResizeSize size = resolveResizeSize(given, width, height);
            return RotatedSize{size.width, size.height};
        };
        op.apply = [given, text](Bitmap& p) {
            // One side given: the other follows the picture's proportions as they are at this step.
            const ResizeSize size = resolveResizeSize(given, p.width(), p.height());
            const std::string sizeText = std::to_string(size.width) + " x " + std::to_string(size.height);
            // Keeping the proportions can leave nothing of a very flat picture: 3000 x 1 brought
            // to a width of 100 would be about 0.03 pixels high.
            if (size.width < 1 || size.height < 1) {
                throw std::runtime_error(text + ": a picture of " + std::to_string(p.width()) + " x " +
                                         std::to_string(p.height()) + " pixels would become " + sizeText +
                                         " pixels (nothing is left)");
            }
            if (size.width > kMaxPictureSide || size.height > kMaxPictureSide ||
                std::int64_t{size.width} * size.height > maxPicturePixels()) {
                // Thrown before the new bitmap is created, so no memory is asked for a size over
                // the limit. The product is taken in 64 bits because two sides that each fit an
                // int can overflow it together: 50000 x 50000 is 2,500,000,000.
                throw PictureTooLargeError(text + ": " + sizeText + " pixels is more than the limit of " +
                                           std::to_string(maxPicturePixels()) + " pixels");
            }
            // The resampler reads p while it fills the result, so it needs a separate target; p
            // takes that over only when it is complete.
            Bitmap resized(size.width, size.height);
            ResampleBilinear(p, resized);
            p = std::move(resized);
        };
    } else if (name == "rotate") {
        expectFields(fields, 2, text, "rotate:DEGREES");
        const int degrees = parseInteger(fields[1], -kMaxDegrees, kMaxDegrees, prefix + "degrees");
        op.resize = [degrees](int width, int height) { return RotatedImageSize(width, height, degrees); };
        op.apply = [degrees, text, &job](Bitmap& p) {
            // The size is worked out again from the picture as it is now, to catch an empty result
            // before RotateImage runs. The result is smaller than the turned picture, so a tiny
            // one can vanish.
            const RotatedSize size = RotatedImageSize(p.width(), p.height(), degrees);
            if (size.width < 1 || size.height < 1) {
                throw std::runtime_error(text + ": a picture of " + std::to_string(p.width()) + " x " +
                                         std::to_string(p.height()) +
                                         " pixels is too small to turn (nothing is left)");
            }
            // Left without a size here, unlike the resize target: RotateImage is handed it empty.
            Bitmap turned;
            RotateImage(p, turned, degrees, job);
            p = std::move(turned);
        };
    } else if (name == "texture") {
        // The source may itself hold colons (a path): strength and variant are the last two fields.
        if (fields.size() < 4)
            throw UsageError("operation \"" + text + "\" must be written texture:SOURCE:S:VARIANT");
        // Counted from the end, because a source with colons shifts the positions counted from the
        // front.
        const std::string& variantText = fields[fields.size() - 1];
        const std::string& strengthText = fields[fields.size() - 2];
        // Cuts the source out of the original text, so its own colons survive. For
        // "texture:3:128:full" the length is 18 - 7 - 1 - 4 - 3 - 2 = 1, giving "3"; the final 2
        // stands for the colons before strength and variant. "texture:C:/a.bmp:64:full" gives 24 -
        // 7 - 1 - 4 - 2 - 2 = 8, the whole "C:/a.bmp".
        const std::string source = text.substr(
            name.size() + 1, text.size() - name.size() - 1 - variantText.size() - strengthText.size() - 2);
        // Needed before the digits test below, which an empty source would pass.
        if (source.empty()) throw UsageError(prefix + "the texture source is empty");
        bool isNumber = true;
        for (char c : source)
            isNumber = isNumber && c >= '0' && c <= '9';
        // Called for its check alone; the result is dropped and loadTexture converts the text
        // again. A source such as "./3" is not all digits, so it skips this and is opened as a
        // file.
        if (isNumber) parseInteger(source, 1, kPaperTextureCount, prefix + "built-in texture");
        const int strength = parseInteger(strengthText, 1, kMaxTextureStrength, prefix + "strength");
        TextureIndex variant;
        if (variantText == "full") {
            variant = TextureIndex::Full;
        } else if (variantText == "less-one") {
            variant = TextureIndex::LessOne;
        } else {
            throw UsageError(prefix + "the variant \"" + variantText + "\" is neither full nor less-one");
        }
        // Shared by the two lambdas: load fills the bitmap that apply reads later, and copies of
        // the Operation still point to the same one. Until load has run the bitmap is empty, so
        // load must come first.
        auto texture = std::make_shared<Bitmap>();
        op.load = [texture, source] { *texture = loadTexture(source); };
        op.apply = [texture, strength, variant](Bitmap& p) {
            ApplyPaperTexture(p, *texture, strength, variant);
        };
    } else {
        throw UsageError("unknown operation \"" + text + "\" (see --help)");
    }
    return op;
}

// OUTPUT must not be INPUT under another name (a link, "./", a swapped pair of arguments): the
// picture would be replaced by its own result, or the photo by the wrong file.
bool sameFile(const std::string& a, const std::string& b) {
    // The test of first matters: two files without an identity would otherwise compare equal. When
    // INPUT has none the answer is false, and the run goes on to the point where reading INPUT
    // reports the trouble.
    const std::optional<FileIdentity> first = fileIdentity(a);
    return first && first == fileIdentity(b);
}

}  // namespace

// Builds the page from the constants the parser checks against, so the ranges shown follow the
// ranges accepted. The operation names are written out by hand, both here and in parseOperation,
// and need changing together.
help::Page filterHelp() {
    using help::Entry;
    using help::Value;
    help::Page page;
    page.name = "filter";
    page.summary = "image operations on one picture (blur, sharpen, tone, resize, ...)";
    page.usage = {"filter INPUT OUTPUT [OPERATION...] [--quality N]"};
    page.blocks = {
        help::paragraph("Reads INPUT (" + help::listText(readableExtensions(), " or ") +
                        "), applies the operations in the order given and writes OUTPUT in the type its "
                        "extension names (" +
                        writableExtensionsText() +
                        "; JPEG baseline at --quality, WebP lossless, BMP 24-bit). Without operations the "
                        "picture is only converted. An existing OUTPUT is left alone and reported as "
                        "skipped (exit status 0) unless --overwrite is given, and then replaced only once "
                        "the new file is complete; OUTPUT may never be INPUT itself."),
        help::heading("Options (anywhere before a \"--\", after which every argument is a file name or an "
                      "operation)"),
        help::entries({
            {"--overwrite", "replace an existing OUTPUT", {}, {}, {}},
            {"--quality N",
             "JPEG quality " + kJpegQualitySetting.rangeText() + " (default " +
                 std::to_string(kJpegQualitySetting.defaultValue) + ")",
             Value::Word,
             {},
             {}},
            {"--threads N",
             "threads the engine works with (1.." + std::to_string(kMaxThreads) +
                 "; default: the processors this process may use)",
             Value::Word,
             {},
             {}},
            {"--max-pixels N",
             "open pictures of up to N pixels (default " + std::to_string(kDefaultMaxPicturePixels) +
                 "; a picture over the limit is refused before any memory is taken for it)",
             Value::Word,
             {},
             {}},
            {"-q, --quiet", "no message about a skipped OUTPUT", {}, {}, {}},
        }),
        help::heading("Operations (A is a signed percentage, -" + std::to_string(kMaxAmount) + ".." +
                      std::to_string(kMaxAmount) + ")"),
        help::entries({
            {"box-blur", "each pixel becomes the mean of its 3 x 3 neighbourhood", {}, {}, {}},
            {"soften", "mild blur: a third of the pixel, two thirds of the 3 x 3 mean", {}, {}, {}},
            {"sharpen", "sharpens against the mean of the eight neighbours", {}, {}, {}},
            {"lighten:A", "moves every channel A% of the way to white (negative A: darker)", {}, {}, {}},
            {"saturation:A", "spreads the three channels A% away from their grey level", {}, {}, {}},
            {"contrast:PIVOT:A", "spreads every channel A% away from the level PIVOT (0..255)", {}, {}, {}},
            {"local-contrast:A",
             "raises contrast block by block over 10 x 10 blocks (A 0.." + std::to_string(kMaxAmount) + ")",
             {},
             {},
             {}},
            {"median:N",
             "each channel takes the lower middle value of the N x N window around the pixel (N " +
                 std::to_string(kSmallestRankWindow) + ".." + std::to_string(kLargestRankWindow) +
                 "; the (N*N-1)/2-th smallest); for even N the window reaches one pixel further up and left; "
                 "past the right and bottom edges it reads white, past the top and left edges the first rows "
                 "and columns",
             {},
             {},
             {}},
            {"resize:WxH",
             "scales to W x H pixels, bilinear (W, H 1.." + std::to_string(kMaxPictureSide) +
                 ", at most the pixel limit in all; at most " + std::to_string(kMaxJpegSide) +
                 " each for a JPEG OUTPUT); resize:Wx and resize:xH keep the proportions, the missing side "
                 "rounded as the resize window rounds it",
             {},
             {},
             {}},
            {"rotate:DEGREES",
             "turns clockwise about the centre (negative: anticlockwise, -" + std::to_string(kMaxDegrees) +
                 ".." + std::to_string(kMaxDegrees) +
                 ") onto a white background; the result is two pixels smaller each way than the turned "
                 "picture",
             {},
             {},
             {}},
            {"texture:SOURCE:S:VARIANT",
             "paper texture of strength S (1.." + std::to_string(kMaxTextureStrength) +
                 "; the styles use 64 light, 128 normal, 256 strong); SOURCE is a built-in texture 1.." +
                 std::to_string(kPaperTextureCount) +
                 " or a picture file (write ./3 for a file named 3); VARIANT is full (the texture repeats "
                 "whole) or less-one (its last row and column unused)",
             {},
             {},
             {}},
        }),
    };
    page.examples = {"filter photo.jpg out.bmp soften sharpen lighten:10 rotate:40",
                     "filter photo.bmp out.jpg contrast:127:10 texture:3:128:full"};
    page.exitStatus =
        "0 done (or OUTPUT existed and was left alone), 1 a file could not be read or written, "
        "2 wrong arguments (OUTPUT the same file as INPUT among them).";
    // Collects page.words from the entries above, so an operation added there is picked up without
    // a second list. "rotate:DEGREES" becomes "rotate:" and "box-blur" stays whole.
    for (const help::Block& block : page.blocks) {
        for (const help::Entry& entry : block.entries) {
            // An operation's name, with its colon when it takes values: "lighten:".
            const std::size_t colon = entry.term.find(':');
            // Option entries such as "--quality N" begin with a dash and are left out.
            if (entry.term.front() != '-')
                page.words.push_back(colon == std::string::npos ? entry.term
                                                                : entry.term.substr(0, colon + 1));
        }
    }
    return page;
}

// Runs the command in stages whose order matters: arguments, then the checks on OUTPUT, then
// reading INPUT and textures, then a forecast of the sizes, and only then the pixel work and the
// writing. Each stage is cheaper to fail in than the next. Failures leave as exceptions; a
// returned value means success, help and a skipped OUTPUT included.
int runFilter(const Arguments& arguments) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    int quality = kDefaultJpegQuality;
    bool overwrite = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Arguments are taken from left to right, so a wrong option standing before --help is
        // still reported as an error.
        if (!optionsEnded && isHelpOption(argument)) {
            std::cout << help::terminalText(filterHelp());
            return kExitSuccess;
        }
        if (!optionsEnded && argument == "--") {
            // The first "--" is dropped; a second one is an ordinary positional argument.
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--quality") {
            if (i + 1 >= arguments.size()) throw UsageError("option --quality needs a value");
            // Steps i past the value, so the loop does not take it for a file name or an
            // operation.
            quality = parseSetting(arguments[++i], kJpegQualitySetting);
        } else if (!optionsEnded && argument.rfind("--quality=", 0) == 0) {
            // 10 is the length of "--quality=", so "--quality=85" leaves "85".
            quality = parseSetting(argument.substr(10), kJpegQualitySetting);
        } else if (!optionsEnded && argument == "--overwrite") {
            overwrite = true;
        } else if (!optionsEnded && takeGlobalOption(arguments, i)) {
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is not caught here, being one character long, and counts as a positional
            // argument. Negative amounts are not mistaken for options either, since "lighten:-10"
            // begins with its name.
            throw UsageError("unknown option \"" + argument + "\"");
        } else {
            positional.push_back(argument);
        }
    }
    // Two are enough: with no operation the chain is empty and the picture is just converted.
    if (positional.size() < 2) throw UsageError("filter needs an INPUT and an OUTPUT file");
    const std::string& input = positional[0];
    const std::string& output = positional[1];
    if (const std::string problem = unwritableNameProblem(output); !problem.empty())
        throw UsageError(output + ": " + problem);

    // Declared before the operations, which keep references to it, and therefore destroyed after
    // them.
    JobContext job;  // not busy: the operations report no progress
    std::vector<Operation> operations;
    for (std::size_t i = 2; i < positional.size(); ++i)
        operations.push_back(parseOperation(positional[i], job));

    // Comes before the test for an existing OUTPUT on purpose. That test would otherwise pass over
    // the mistake as a skipped file with exit status 0, and with --overwrite nothing would stop
    // INPUT from being replaced.
    if (sameFile(input, output)) {
        throw UsageError(output + ": is the INPUT file itself; name another OUTPUT");
    }
    // Passing this makes the lookups below report failure by value instead of throwing; a lookup
    // that fails counts as "no" and the run goes on.
    std::error_code error;
    // Has to precede the test for existence, or a folder would count as a finished OUTPUT. That
    // test looks at the name without following links, so even a link to nothing counts as
    // existing.
    if (std::filesystem::is_directory(output, error))
        throw PictureFileError(output + ": cannot write the file: it is a folder");
    // The rule of every command: an existing output is left alone and the run counts as done, so that
    // a batch run again does only what is missing.
    if (!overwrite && std::filesystem::exists(std::filesystem::symlink_status(output, error))) {
        // Quiet drops the message and nothing else: the file is still skipped with success.
        if (verbosity() != Verbosity::Quiet)
            printError(output + ": exists; skipped (--overwrite replaces it)");
        return kExitSuccess;
    }

    PictureFileNotes notes;
    Bitmap picture = readPictureFile(input, &notes);
    // Notes do not stop the run; the picture was read and is used.
    if (const std::string note = notes.text(); !note.empty()) printError(aboutFile(input, note));
    // All textures are read before the first step runs, so a missing one costs no work on the
    // picture.
    for (const Operation& op : operations) {
        if (op.load) op.load();
    }
    // Whether the result can be saved at all is known before the work: say so now, not after it.
    RotatedSize size{picture.width(), picture.height()};
    // Passes the size from step to step as the picture itself will go. A 4000 x 3000 picture under
    // "resize:2000x" becomes 2000 x 1500, and a following rotate is asked about 2000 x 1500, not
    // about the size of INPUT.
    for (const Operation& op : operations) {
        if (!op.resize) continue;
        size = op.resize(size.width, size.height);
        // Leaving the loop also keeps an empty size from being handed to a later step.
        if (size.width < 1 || size.height < 1) break;  // the step itself says why, when it runs
        const std::string sizeText = std::to_string(size.width) + " x " + std::to_string(size.height);
        // The side is tested apart from the pixel count because a long, narrow picture can exceed
        // the one while staying within the other.
        if (size.width > kMaxPictureSide || size.height > kMaxPictureSide) {
            throw std::runtime_error(
                aboutFile(input, op.text + ": " + sizeText + " pixels is more than a picture may hold (" +
                                     std::to_string(kMaxPictureSide) + " pixels a side)"));
        }
        if (std::int64_t{size.width} * size.height > maxPicturePixels()) {
            throw PictureTooLargeError(aboutFile(input, op.text + ": " + sizeText +
                                                            " pixels is more than the limit of " +
                                                            std::to_string(maxPicturePixels()) + " pixels"));
        }
    }
    if (const std::string problem = writableSizeProblem(output, size.width, size.height);
        size.width >= 1 && size.height >= 1 && !problem.empty()) {
        // Not reached for an empty size, whose message comes from the step itself. Without
        // operations the size is that of INPUT, so a plain conversion is checked here as well.
        throw PictureFileError(output + ": " + problem);
    }
    // What an operation finds wrong is about the picture: the input's name goes first, as in every
    // message about a file.
    try {
        // Runs in the order typed, each step working on what the one before left in picture.
        for (const Operation& op : operations)
            op.apply(picture);
    } catch (const PictureTooLargeError& e) {
        // Thrown again as the same type, so a caller can still tell a picture over the limit from
        // other failures.
        throw PictureTooLargeError(aboutFile(input, e.what()));
    } catch (const PictureFileError&) {
        // Goes on unchanged. This handler must stay ahead of the general one below, which would
        // put the input's name in front and lose the type.
        throw;
    } catch (const std::runtime_error& e) {
        // Exceptions that are not a runtime_error, such as std::bad_alloc, pass through without
        // the input's name.
        throw std::runtime_error(aboutFile(input, e.what()));
    }
    // Without --overwrite the file is given its name only where none is there, in one step: another
    // run writing the same OUTPUT meanwhile keeps its file.
    try {
        // Refuse covers the time since the earlier test for an existing OUTPUT, which may be out
        // of date after long work.
        writePictureFile(picture, output, quality, {},
                         overwrite ? WhenFileExists::Replace : WhenFileExists::Refuse);
    } catch (const FileExistsError&) {
        // An error here, unlike the early skip: the work was done and its result is not saved, so
        // the run must not count as success.
        throw std::runtime_error(output + ": exists; nothing was written (--overwrite replaces it)");
    }
    return kExitSuccess;
}

}  // namespace gr::cli
