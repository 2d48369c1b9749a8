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
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_draw_options.h"
#include "cli/cli_progress_line.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/job_context.h"
#include "engine/core/parallel.h"
#include "engine/frames/frame_step.h"
#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"

namespace gr::cli {
namespace {

namespace fs = std::filesystem;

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
        tasks.push_back({o.inputs.front(), o.output, {}});
        return plan;
    }
    if (fs::exists(o.output, error) && !isDirectory) {
        throw UsageError("\"" + o.output + "\" is not a directory; with several inputs OUTPUT must be one");
    }
    std::map<std::string, std::string> firstInputOf;
    for (const std::string& input : o.inputs) {
        std::string name = drawingFileName(input);
        if (!hasJpegExtension(name)) name += ".jpg";  // the drawing is written as JPEG
        const std::string output = (fs::path(o.output) / name).string();
        Task task{input, output, {}};
        const auto [at, inserted] = firstInputOf.emplace(output, input);
        if (!inserted) task.skipReason = "its output name is the same as for an earlier input, " + at->second;
        tasks.push_back(task);
    }
    return plan;
}

// "graphitorium-cli: INPUT: what happened".
std::string aboutInput(const std::string& input, const std::string& what) {
    return std::string(kProgramName) + ": " + input + ": " + what;
}

// The same for a failure, naming the input once: the codecs' messages name their file already.
std::string failureOf(const std::string& input, const std::string& what) {
    if (what.find(input) != std::string::npos) return std::string(kProgramName) + ": " + what;
    return aboutInput(input, what);
}

void drawOne(const Task& task, const DrawingSettings& settings, const std::vector<BeforeStep>& before,
             const std::shared_future<DrawingResources>& resources, bool overwrite, int quality,
             ProgressLine& progress, int index) {
    std::error_code error;
    if (!overwrite && fs::exists(task.output, error)) {
        progress.message(
            aboutInput(task.input, "skipped, \"" + task.output + "\" exists (--overwrite replaces it)"));
        progress.update(index, 1.0);
        return;
    }
    const Bitmap photo = applyBeforeChain(readPictureFile(task.input), before);
    JobContext job;
    job.setBusy(true);  // the filters report progress only to a running job
    job.setProgressSink([&](int step, int steps, int stage, int stages) {
        if (stages <= 0) return;
        const double within = steps > 0 ? std::clamp(static_cast<double>(step) / steps, 0.0, 1.0) : 1.0;
        progress.update(index, std::min(0.99, (stage - 1 + within) / stages));
    });
    const Drawing drawing = drawPhoto(photo, settings, resources.get(), job);
    writePictureFile(drawing.picture, task.output, quality);
    progress.update(index, 1.0);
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
                drawOne(task, o.settings, o.before, resources, o.overwrite, o.quality, progress, i);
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
