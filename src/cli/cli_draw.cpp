// draw INPUT... -o OUTPUT: turns photos into finished drawings (style pipeline, then the frame step),
// as the program's batch conversion does, several at once. The whole command line, the parameter file
// and the frame picture are checked before any photo is read; a photo that fails is reported and the
// others still convert.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_draw_options.h"
#include "cli/cli_progress_line.h"
#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/core/parallel.h"
#include "engine/frames/frame_step.h"
#include "engine/geometry/area_average.h"
#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"

namespace gr::cli {
namespace {

namespace fs = std::filesystem;

bool hasJpegExtension(const std::string& name) {
    return pictureFormatFromExtension(name) == PictureFormat::Jpeg;
}

// One photo to draw and where its drawing goes; renamed when its drawing's name has a number because
// an earlier input's drawing has the plain name.
struct Task {
    std::string input;
    std::string output;
    bool renamed = false;
};

enum class Outcome { Drawn, Skipped, Failed };

struct Plan {
    std::vector<Task> tasks;
    bool intoDirectory = false;
};

Plan planOutputs(const DrawOptions& o) {
    const bool trailingSlash = o.output.back() == '/';
    std::error_code error;
    const bool isDirectory = fs::is_directory(o.output, error);
    Plan plan;
    plan.intoDirectory = o.inputs.size() > 1 || trailingSlash || isDirectory;
    std::vector<Task>& tasks = plan.tasks;
    if (!plan.intoDirectory) {
        if (pictureFormatFromExtension(o.output) == PictureFormat::Unknown) {
            throw UsageError("cannot tell the picture type of \"" + o.output + "\" from its extension: use " +
                             writableExtensionsText() + " (or name a directory)");
        }
        if (o.outputName) {
            throw UsageError("--output-name names drawings written into a directory, and \"" + o.output +
                             "\" is the drawing's file itself (a directory is written -o NAME/)");
        }
        tasks.push_back({o.inputs.front(), o.output, false});
        return plan;
    }
    if (fs::exists(o.output, error) && !isDirectory) {
        throw UsageError(o.output + ": not a directory, and several inputs need one for OUTPUT");
    }
    // "-o drawing.jpg" with a wildcard that matched more than one photo: a directory of that name is
    // surely not what was meant.
    if (!isDirectory && !trailingSlash && pictureFormatFromExtension(o.output) != PictureFormat::Unknown) {
        throw UsageError(o.output + ": a picture file's name, but " + std::to_string(o.inputs.size()) +
                         " inputs need a directory for OUTPUT (\"" + o.output +
                         "/\" would create a directory of that name)");
    }
    const std::string pattern = o.outputName.value_or(kDrawingNamePattern);
    // Inputs that give the same name (the same file name in different folders, or a pattern without
    // the name): each gets a drawing of its own, the later ones numbered as file managers number
    // copies, so that no photo is silently left out.
    std::set<std::string> taken;
    for (const std::string& input : o.inputs) {
        std::string name;
        try {
            name = drawingFileName(input, pattern, styleOptionName(o.style));
        } catch (const std::invalid_argument& problem) {
            throw UsageError("--output-name \"" + pattern + "\": " + problem.what());
        }
        if (!hasJpegExtension(name)) name += ".jpg";  // the drawing is written as JPEG
        Task task{input, (fs::path(o.output) / name).string(), false};
        for (int copy = 2; !taken.insert(task.output).second; ++copy) {
            const std::string extension = fs::path(name).extension().string();
            const std::string stem = name.substr(0, name.size() - extension.size());
            task.output =
                (fs::path(o.output) / (stem + " (" + std::to_string(copy) + ")" + extension)).string();
            task.renamed = true;
        }
        tasks.push_back(task);
    }
    return plan;
}

// "graphitorium-cli: FILE: what happened".
std::string aboutInput(const std::string& file, const std::string& what) {
    return std::string(kProgramName) + ": " + aboutFile(file, what);
}

// The same for a failure: about the output when the message is (a write failed), else the input.
std::string failureOf(const Task& task, const std::string& what) {
    if (what.rfind(task.output + ": ", 0) == 0) return std::string(kProgramName) + ": " + what;
    return aboutInput(task.input, what);
}

// The working size a photo of width x height is drawn at: its own, or as --max-size or --size ask.
ResizeSize workingSizeFor(const DrawOptions& o, int width, int height) {
    if (o.maxSize > 0) {
        if (std::max(width, height) <= o.maxSize) return {width, height};
        const ResizeSize size = resolveResizeSize(
            width >= height ? ResizeSize{o.maxSize, 0} : ResizeSize{0, o.maxSize}, width, height);
        return {std::max(1, size.width), std::max(1, size.height)};
    }
    if (o.size.width == 0 && o.size.height == 0) return {width, height};
    ResizeSize size = resolveResizeSize(o.size, width, height);
    size = {std::max(1, size.width), std::max(1, size.height)};
    if (size.width > width || size.height > height) {
        throw std::runtime_error("the photo is " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels, smaller than --size " + std::to_string(size.width) + " x " +
                                 std::to_string(size.height) + " (photos are made smaller, never larger)");
    }
    return size;
}

// The photo as it is drawn: at its working size, then changed by the --before commands.
Bitmap preparedPhoto(const std::string& input, const DrawOptions& o) {
    Bitmap photo = readPictureFile(input);
    if (const ResizeSize size = workingSizeFor(o, photo.width(), photo.height());
        size.width != photo.width() || size.height != photo.height()) {
        photo = downscaleAreaAverage(photo, size.width, size.height);
    }
    return applyBeforeChain(std::move(photo), o.before);
}

// started: how many photos the workers have taken so far, of photos.
Outcome drawOne(const Task& task, const DrawOptions& o, const std::shared_future<DrawingResources>& resources,
                ProgressLine& progress, int index, const std::atomic<int>& started, int photos) {
    const DrawingSettings& settings = o.settings;
    const bool overwrite = o.overwrite;
    std::error_code error;
    if (!overwrite && fs::exists(fs::symlink_status(task.output, error))) {
        progress.message(aboutInput(task.output, "exists; skipped (--overwrite replaces it)"));
        progress.update(index, 1.0);
        return Outcome::Skipped;
    }
    if (task.renamed) {
        progress.message(aboutInput(
            task.input, "drawn as \"" + task.output + "\" (an earlier input gives the same name)"));
    }
    Bitmap photo = preparedPhoto(task.input, o);
    // The drawing is at least the photo's size: one too large for the output's format is refused now,
    // not after the work.
    if (const std::string problem = writableSizeProblem(task.output, photo.width(), photo.height());
        !problem.empty()) {
        throw PictureFileError(task.output + ": " + problem);
    }
    JobContext job;
    job.setBusy(true);  // the filters report progress only to a running job
    job.setProgressSink([&](int step, int steps, int stage, int stages) {
        if (stages <= 0) return;
        const double within = steps > 0 ? std::clamp(static_cast<double>(step) / steps, 0.0, 1.0) : 1.0;
        progress.update(index, std::min(0.99, (stage - 1 + within) / stages));
    });
    // The photo is not read again: its memory serves the drawing. The framed drawing goes to the file
    // a band of rows at a time, never whole.
    DrawingRows drawing = drawPhotoRows(std::move(photo), settings, resources.get(), job);
    // The memory the drawing's work pictures left for the next photo serves nothing once no photo is
    // left to start: it goes back before the drawing is written (the pencil style's turned photo, twice
    // the photo's size, would otherwise stay through the encoding).
    if (started.load() >= photos) releaseKeptPixelMemory();
    const std::vector<std::uint8_t> exif =
        o.strip ? std::vector<std::uint8_t>{} : exifForDrawing(readPhotoExif(task.input), o.keepGps);
    writePictureFile(drawing, task.output, o.quality, exif);
    progress.update(index, 1.0);
    return Outcome::Drawn;
}

// The last line of a run of several photos, or of one that was not drawn.
std::string summaryOf(int drawn, int skipped, int failed) {
    std::string text = std::string(kProgramName) + ": " + std::to_string(drawn) + " drawn";
    if (skipped > 0) text += ", " + std::to_string(skipped) + " skipped (exists)";
    if (failed > 0) text += ", " + std::to_string(failed) + " failed";
    return text;
}

}  // namespace

int runDraw(const Arguments& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (isHelpOption(argument)) {
            std::cout << kDrawHelp;
            return kExitSuccess;
        }
    }
    DrawOptions o = parseDrawOptions(arguments);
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
            throw std::runtime_error(
                aboutFile(o.output, "cannot create the directory (" + error.message() + ")"));
    }

    const int jobs = std::clamp(o.jobs > 0 ? o.jobs : static_cast<int>(std::thread::hardware_concurrency()),
                                1, static_cast<int>(tasks.size()));
    ProgressLine progress(static_cast<int>(tasks.size()), isatty(fileno(stderr)) != 0);
    std::atomic<int> next{0};
    std::atomic<int> drawn{0};
    std::atomic<int> skipped{0};
    std::atomic<int> failed{0};
    // Photos drawn at the same time share the cores (EngineThreadShare). --threads keeps its own count.
    std::optional<EngineThreadShare> share;
    if (!engineThreadsGiven() && jobs > 1) share.emplace();
    auto worker = [&] {
        for (int i = next++; i < static_cast<int>(tasks.size()); i = next++) {
            const Task& task = tasks[static_cast<std::size_t>(i)];
            std::optional<EngineThreadShare::Turn> turn;
            if (share) turn.emplace(*share);
            try {
                const Outcome outcome =
                    drawOne(task, o, resources, progress, i, next, static_cast<int>(tasks.size()));
                ++(outcome == Outcome::Drawn ? drawn : skipped);
            } catch (const std::bad_alloc&) {
                ++failed;
                progress.message(aboutInput(task.input, "not enough memory to draw it"));
                progress.update(i, 1.0);
            } catch (const PictureTooLargeError& fault) {
                ++failed;
                progress.message(failureOf(task, std::string(fault.what()) + kMaxPixelsHint));
                progress.update(i, 1.0);
            } catch (const std::exception& fault) {
                ++failed;
                progress.message(failureOf(task, fault.what()));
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
    const int photos = static_cast<int>(tasks.size());
    if (photos > 1 || drawn < photos) progress.message(summaryOf(drawn, skipped, failed));
    return failed > 0 ? kExitFailure : kExitSuccess;
}

}  // namespace gr::cli
