#pragma once
// draw's command line: the help text, the options as given, and the drawing settings they make.

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_before.h"
#include "cli/cli_common.h"
#include "cli/cli_text.h"
#include "engine/codecs/picture_file.h"
#include "engine/pipelines/drawing.h"

namespace gr::cli {

extern const char kDrawHelp[];

// Photos drawn at the same time at most (--jobs).
inline constexpr int kMaxDrawJobs = 256;

struct DrawOptions {
    std::vector<std::string> inputs;
    std::string output;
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
