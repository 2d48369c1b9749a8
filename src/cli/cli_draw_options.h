#pragma once
// draw's command line: the help text, the options as given, and the drawing settings they make.

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_before.h"
#include "cli/cli_common.h"
#include "cli/cli_help.h"
#include "cli/cli_text.h"
#include "engine/codecs/picture_file.h"
#include "engine/pipelines/drawing.h"

namespace gr::cli {

// draw's help, and draw --help.
help::Page drawHelp();
std::string drawHelpText();

// The extension drawings of a type get: the first of writableExtensions() that names it (".jpg").
std::string usualExtension(PictureFormat format);

// Photos drawn at the same time at most (--jobs).
inline constexpr int kMaxDrawJobs = 256;

// A file of inputs (--from, --from0): one a line, or NUL-separated; "-" is standard input.
struct InputList {
    std::string file;
    bool nulSeparated = false;
};

// What stands for standard input and output among the file names.
inline constexpr char kStandardStream[] = "-";

struct DrawOptions {
    std::vector<std::string> inputs;  // files and folders, "-" for standard input
    std::vector<InputList> lists;
    bool recursive = false;  // folders' sub-folders too
    std::string output;      // "-" for standard output
    // The drawings' type in a folder and on standard output, as its usual extension (".png"); JPEG
    // when not given. A single output file's own extension decides its type.
    std::optional<std::string> format;
    std::optional<std::string> reportFile;  // --report: one JSON line a photo ("-": standard output)
    std::optional<std::string> outputName;  // the pattern of names in an output directory
    bool overwrite = false;
    int jobs = 0;
    int quality = kDefaultJpegQuality;  // for JPEG output
    bool strip = false;                 // JPEG output without the photo's EXIF
    bool keepGps = false;               // JPEG output keeps the photo's GPS position
    int maxSize = 0;                    // the drawing's longest side at most this (0: as drawn)
    ResizeSize size;                    // the drawing made this small (0 x 0: as drawn)
    int style = dsPencilSketch;
    std::optional<std::string> paramsFile;
    std::optional<std::vector<int>> sliders;
    std::optional<std::string> framePictureFile;
    std::vector<BeforeStep> before;  // photo commands run on each photo before it is drawn
    DrawingSettings settings;        // the options other than style and sliders
    TextOptions text;
};

// Checks the whole command line; a wrong one is a UsageError, before any file is touched.
DrawOptions parseDrawOptions(const Arguments& arguments);

// The sliders: the style's preset (start-up or from the parameter file), then --sliders, each clamped
// to its slider's range as the window's sliders clamp what they are given.
void applyStyleAndSliders(DrawOptions& o);

}  // namespace gr::cli
