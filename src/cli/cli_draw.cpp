// draw INPUT... -o OUTPUT: turns photos into finished drawings (style pipeline, then the frame step),
// as the program's batch conversion does, several at once. The whole command line, the parameter file
// and the frame picture are checked before any photo is read; a photo that fails is reported and the
// others still convert.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/job_context.h"
#include "engine/core/parallel.h"
#include "engine/frames/frame_step.h"
#include "engine/parameters/parameter_file.h"
#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"

namespace gr::cli {
namespace {

namespace fs = std::filesystem;

constexpr char kHelp[] = R"(Usage: graphitorium-cli draw INPUT... -o OUTPUT [OPTION...]

Turns each photo (JPEG or BMP) into a finished drawing: the style's drawing, then the frame. Without
options the drawing is made as the program starts up: pencil sketch at its preset, soften edges on,
paper texture 1 at normal strength, realistic frame 1 with a margin of 150 pixels.

Output:
  With one INPUT, OUTPUT is the file to write, JPEG (.jpg, .jpeg; quality 90, baseline) or BMP (.bmp)
  by its extension; if OUTPUT is an existing directory (or ends in /) it is used as below.
  With several inputs OUTPUT is a directory (created if missing). Each drawing is written there as
  JPEG, named "Graphitorium - " followed by the input's file name, extension included, as batch
  conversion names them: cat.jpg gives "Graphitorium - cat.jpg". An input whose extension is not .jpg
  or .jpeg gets ".jpg" appended, so that the name says what the file holds: cat.bmp gives
  "Graphitorium - cat.bmp.jpg". When two inputs would give the same name, the first one is drawn.
  An existing output file is left alone and reported as skipped, unless --overwrite is given.

Options:
  -o, --output OUTPUT       the output file or directory (required)
  --style STYLE             pencil, ink, painting1, painting2, painting3 or texture-only
  --params FILE.grh         take the styles' slider presets from a parameter file
  --sliders A,B,C,D         the four slider rows (TrackBar1, TrackBar2, TrackBar5, TrackBar3);
                            each is clamped to its slider's range for the style
  --soften-edges, --no-soften-edges
  --texture N               paper texture N (1..10), on
  --no-texture              no paper texture
  --texture-strength S      light, normal or strong
  --frame FRAME             none, solid, lined or realistic
  --frame-number N          realistic frame picture N (1..5)
  --frame-picture FILE      a frame picture of your own for the realistic frame: a landscape picture
                            whose opening is white and covers the points a quarter and three
                            quarters of the way along its middle row and middle column
  --margin N                margin around the drawing in pixels (0..1000)
  --fill-colour RRGGBB      margin colour (hexadecimal red, green, blue)
  --line-colour RRGGBB      line colour of the lined frame
  --overwrite               replace existing output files
  --jobs N                  photos drawn at the same time (default: the number of cores)

Presets: pencil 35,227,100,135  ink 30,110,90,140  painting1 40,230,20,170
         painting2 50,255,30,127  painting3 50,5,30,127 (its second slider runs 1..10)

Examples:
  graphitorium-cli draw photo.jpg -o sketch.jpg
  graphitorium-cli draw *.jpg -o drawings --style painting3 --frame lined --margin 60
  graphitorium-cli draw cat.bmp -o cat.bmp --style ink --sliders 30,150,90,127 --no-texture

Progress is shown on a terminal. Exit status: 0 every photo drawn (or skipped), 1 a photo, the
parameter file or the frame picture could not be read or written, 2 wrong arguments.
)";

constexpr int kMaxJobs = 256;

struct StyleName {
    const char* name;
    int style;
};
constexpr StyleName kStyles[] = {
    {"pencil", dsPencilSketch}, {"ink", dsPenAndInk},       {"painting1", dsPainting1},
    {"painting2", dsPainting2}, {"painting3", dsPainting3}, {"texture-only", dsFrameAndTextureOnly},
};

struct Options {
    std::vector<std::string> inputs;
    std::string output;
    bool overwrite = false;
    int jobs = 0;
    int style = dsPencilSketch;
    std::optional<std::string> paramsFile;
    std::optional<std::vector<int>> sliders;
    std::optional<std::string> framePictureFile;
    DrawingSettings settings;  // the options other than style and sliders
};

ColourValue parseColour(const std::string& text, const std::string& what) {
    std::string digits = text;
    if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
    bool hex = digits.size() == 6;
    for (char c : digits)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) throw UsageError(what + " \"" + text + "\" is not a colour written RRGGBB, e.g. FCFCF2");
    const unsigned long value = std::stoul(digits, nullptr, 16);
    return rgbColour(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                     static_cast<int>(value & 0xFF));
}

int parseStyle(const std::string& text) {
    for (const StyleName& s : kStyles) {
        if (text == s.name) return s.style;
    }
    throw UsageError("unknown style \"" + text +
                     "\" (pencil, ink, painting1, painting2, painting3 or texture-only)");
}

Options parseOptions(const Arguments& arguments) {
    Options o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            o.inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value and --name value are both accepted.
        std::optional<std::string> attached;
        if (const auto eq = argument.find('='); argument.rfind("--", 0) == 0 && eq != std::string::npos) {
            attached = argument.substr(eq + 1);
            argument.erase(eq);
        }
        auto value = [&]() -> std::string {
            if (attached) return *attached;
            if (i + 1 >= arguments.size()) throw UsageError("option " + argument + " needs a value");
            return arguments[++i];
        };
        auto noValue = [&] {
            if (attached) throw UsageError("option " + argument + " takes no value");
        };
        TDrawingParameters& p = o.settings.parameters;
        if (argument == "-o" || argument == "--output") {
            o.output = value();
            if (o.output.empty()) throw UsageError("the output name is empty");
        } else if (argument == "--style") {
            o.style = parseStyle(value());
        } else if (argument == "--params") {
            o.paramsFile = value();
        } else if (argument == "--sliders") {
            const std::string text = value();
            const std::vector<std::string> fields = splitFields(text, ',');
            if (fields.size() != 4)
                throw UsageError("--sliders needs four numbers A,B,C,D, not \"" + text + "\"");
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
            p.TextureNumber = parseInteger(value(), 1, 10, "texture") - 1;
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
            o.settings.frameNumber = parseInteger(value(), 1, 5, "frame number");
        } else if (argument == "--frame-picture") {
            o.framePictureFile = value();
        } else if (argument == "--margin") {
            o.settings.margin = parseInteger(value(), 0, 1000, "margin");
        } else if (argument == "--fill-colour" || argument == "--fill-color") {
            p.FrameFillColour = parseColour(value(), "fill colour");
        } else if (argument == "--line-colour" || argument == "--line-color") {
            p.FrameLineColour = parseColour(value(), "line colour");
        } else if (argument == "--overwrite") {
            noValue();
            o.overwrite = true;
        } else if (argument == "--jobs" || argument == "-j") {
            o.jobs = parseInteger(value(), 1, kMaxJobs, "jobs");
        } else {
            throw UsageError("unknown option \"" + argument + "\"");
        }
    }
    if (o.inputs.empty()) throw UsageError("draw needs at least one INPUT photo");
    if (o.output.empty())
        throw UsageError("draw needs an OUTPUT: -o FILE, or -o DIRECTORY for several photos");
    return o;
}

// The sliders: the style's preset (start-up or from the parameter file), then --sliders, each clamped
// to its slider's range as the window's sliders clamp what they are given.
void applyStyleAndSliders(Options& o) {
    StylePresets presets = defaultStylePresets();
    if (o.paramsFile) {
        const ParameterFileContents contents = readParameterFile(*o.paramsFile);
        if (contents.error) throw std::runtime_error(*contents.error);
        std::vector<std::string> names(kStyleCount);
        applyParameterFile(contents, names, presets);
    }
    TDrawingParameters& p = o.settings.parameters;
    p.Style = o.style;
    applyPreset(p, presets[static_cast<std::size_t>(o.style)]);
    if (o.sliders) {
        const std::vector<int>& s = *o.sliders;
        p.TrackBar1 = clampToSlider(o.style, SliderRow::TrackBar1, s[0]);
        p.TrackBar2 = clampToSlider(o.style, SliderRow::TrackBar2, s[1]);
        p.TrackBar5 = clampToSlider(o.style, SliderRow::TrackBar5, s[2]);
        p.TrackBar3 = clampToSlider(o.style, SliderRow::TrackBar3, s[3]);
    }
}

bool hasJpegExtension(const std::string& name) {
    return pictureFormatFromExtension(name) == PictureFormat::Jpeg;
}

// One photo to draw and where its drawing goes; skipReason set when it is not to be drawn.
struct Task {
    std::string input;
    std::string output;
    std::string skipReason;
};

struct Plan {
    std::vector<Task> tasks;
    bool intoDirectory = false;
};

Plan planOutputs(const Options& o) {
    const bool trailingSlash = o.output.back() == '/';
    std::error_code error;
    const bool isDirectory = fs::is_directory(o.output, error);
    Plan plan;
    plan.intoDirectory = o.inputs.size() > 1 || trailingSlash || isDirectory;
    std::vector<Task>& tasks = plan.tasks;
    if (!plan.intoDirectory) {
        if (pictureFormatFromExtension(o.output) == PictureFormat::Unknown) {
            throw UsageError("cannot tell the picture type of \"" + o.output +
                             "\" from its extension: use .jpg, .jpeg or .bmp (or name a directory)");
        }
        tasks.push_back({o.inputs.front(), o.output, {}});
        return plan;
    }
    if (fs::exists(o.output, error) && !isDirectory) {
        throw UsageError("\"" + o.output + "\" is not a directory; with several inputs OUTPUT must be one");
    }
    std::map<std::string, std::string> firstInputOf;
    for (const std::string& input : o.inputs) {
        std::string name = "Graphitorium - " + fs::path(input).filename().string();
        if (!hasJpegExtension(name)) name += ".jpg";  // the drawing is written as JPEG
        const std::string output = (fs::path(o.output) / name).string();
        Task task{input, output, {}};
        const auto [at, inserted] = firstInputOf.emplace(output, input);
        if (!inserted) task.skipReason = "its output name is the same as for an earlier input, " + at->second;
        tasks.push_back(task);
    }
    return plan;
}

// One line on standard error, rewritten in place on a terminal: the share of the work done over all
// photos. Messages about single photos are written above it.
class ProgressLine {
  public:
    ProgressLine(int photos, bool shown) : fractions_(static_cast<std::size_t>(photos), 0.0), shown_(shown) {}

    void update(int photo, double fraction) {
        if (!shown_) return;
        std::lock_guard lock(mutex_);
        fractions_[static_cast<std::size_t>(photo)] = fraction;
        redraw(false);
    }
    void message(const std::string& text) {
        std::lock_guard lock(mutex_);
        if (shown_) std::cerr << "\r\033[K";
        std::cerr << text << '\n';
        if (shown_) redraw(true);
    }
    void finish() {
        if (!shown_) return;
        std::lock_guard lock(mutex_);
        std::cerr << "\r\033[K" << std::flush;
    }

  private:
    void redraw(bool force) {
        double sum = 0;
        int done = 0;
        for (double f : fractions_) {
            sum += f;
            done += f >= 1.0;
        }
        const int percent = static_cast<int>(100.0 * sum / static_cast<double>(fractions_.size()));
        if (!force && percent == lastPercent_ && done == lastDone_) return;
        lastPercent_ = percent;
        lastDone_ = done;
        std::cerr << "\rDrawing: " << percent << " % (" << done << " of " << fractions_.size()
                  << " photos finished)" << std::flush;
    }

    std::mutex mutex_;
    std::vector<double> fractions_;
    bool shown_;
    int lastPercent_ = -1;
    int lastDone_ = -1;
};

// "graphitorium-cli: INPUT: what happened".
std::string aboutInput(const std::string& input, const std::string& what) {
    return std::string(kProgramName) + ": " + input + ": " + what;
}

// The same for a failure, naming the input once: the codecs' messages name their file already.
std::string failureOf(const std::string& input, const std::string& what) {
    if (what.find(input) != std::string::npos) return std::string(kProgramName) + ": " + what;
    return aboutInput(input, what);
}

void drawOne(const Task& task, const DrawingSettings& settings,
             const std::shared_future<DrawingResources>& resources, bool overwrite, ProgressLine& progress,
             int index) {
    std::error_code error;
    if (!overwrite && fs::exists(task.output, error)) {
        progress.message(
            aboutInput(task.input, "skipped, \"" + task.output + "\" exists (--overwrite replaces it)"));
        progress.update(index, 1.0);
        return;
    }
    const Bitmap photo = readPictureFile(task.input);
    JobContext job;
    job.setBusy(true);  // the filters report progress only to a running job
    job.setProgressSink([&](int step, int steps, int stage, int stages) {
        if (stages <= 0) return;
        const double within = steps > 0 ? std::clamp(static_cast<double>(step) / steps, 0.0, 1.0) : 1.0;
        progress.update(index, std::min(0.99, (stage - 1 + within) / stages));
    });
    const Drawing drawing = drawPhoto(photo, settings, resources.get(), job);
    writePictureFile(drawing.picture, task.output);
    progress.update(index, 1.0);
}

}  // namespace

int runDraw(const Arguments& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (isHelpOption(argument)) {
            std::cout << kHelp;
            return kExitSuccess;
        }
    }
    Options o = parseOptions(arguments);
    const Plan plan = planOutputs(o);
    const std::vector<Task>& tasks = plan.tasks;

    // Everything shared by the photos is read and checked once, before any photo is drawn.
    applyStyleAndSliders(o);
    Bitmap framePicture;
    if (o.framePictureFile) {
        framePicture = readPictureFile(*o.framePictureFile);
        FramePictures check;
        check[0] = framePicture;
        Bitmap probe(400, 300);
        try {
            AddFrame(probe, 1, check);
        } catch (const FramePictureError&) {
            throw std::runtime_error(
                *o.framePictureFile +
                ": not usable as a frame picture: it needs a white opening that covers the "
                "points a quarter and three quarters of the way along its middle row and "
                "middle column");
        }
        o.settings.framePicture = &framePicture;
    }
    // Only the built-in pictures these settings draw with, decoded while the first photos are read
    // (when the engine may use more than one thread).
    const DrawingResources::Needs needs = resourceNeedsOf(o.settings);
    const std::shared_future<DrawingResources> resources =
        std::async(engineThreads() > 1 ? std::launch::async : std::launch::deferred, [needs] {
            return DrawingResources::builtin(needs);
        }).share();
    if (plan.intoDirectory) {
        std::error_code error;
        fs::create_directories(o.output, error);
        if (error)
            throw std::runtime_error("cannot create the directory \"" + o.output + "\": " + error.message());
    }

    const int jobs = std::clamp(o.jobs > 0 ? o.jobs : static_cast<int>(std::thread::hardware_concurrency()),
                                1, static_cast<int>(tasks.size()));
    ProgressLine progress(static_cast<int>(tasks.size()), isatty(fileno(stderr)) != 0);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    auto worker = [&] {
        for (int i = next++; i < static_cast<int>(tasks.size()); i = next++) {
            const Task& task = tasks[static_cast<std::size_t>(i)];
            if (!task.skipReason.empty()) {
                progress.message(aboutInput(task.input, "skipped, " + task.skipReason));
                progress.update(i, 1.0);
                continue;
            }
            try {
                drawOne(task, o.settings, resources, o.overwrite, progress, i);
            } catch (const std::bad_alloc&) {
                failed = true;
                progress.message(aboutInput(task.input, "not enough memory to draw it"));
                progress.update(i, 1.0);
            } catch (const std::exception& fault) {
                failed = true;
                progress.message(failureOf(task.input, fault.what()));
                progress.update(i, 1.0);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; ++t)
        threads.emplace_back(worker);
    worker();
    for (std::thread& thread : threads)
        thread.join();
    progress.finish();
    return failed ? kExitFailure : kExitSuccess;
}

}  // namespace gr::cli
