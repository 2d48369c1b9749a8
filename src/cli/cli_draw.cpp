// draw INPUT... -o OUTPUT: turns photos into finished drawings (style pipeline, then the frame step),
// as the program's batch conversion does, several at once through the batch runner. The whole command
// line, the parameter file and the frame picture are checked before any photo is read; a photo that
// fails is reported (in the photos' order) and the others still convert.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_draw_options.h"
#include "cli/cli_inputs.h"
#include "cli/cli_progress_line.h"
#include "cli/cli_run_record.h"
#include "engine/batch/batch_runner.h"
#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/core/parallel.h"
#include "engine/core/process_resources.h"
#include "engine/frames/frame_step.h"
#include "engine/geometry/area_average.h"
#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"

namespace gr::cli {
namespace {

namespace fs = std::filesystem;

// One photo to draw and where its drawing goes ("-": standard output); renamed when its drawing's
// name has a number because an earlier input's drawing has the plain name.
struct Task {
    std::string input;
    std::string output;
    bool renamed = false;
};

struct Plan {
    std::vector<Task> tasks;
    bool intoDirectory = false;
    PictureFormat format = PictureFormat::Jpeg;  // of drawings into a folder or to standard output
    std::string extension;                       // the format's usual extension
};

// What the photo of standard input is called: in messages, and for the naming rule.
constexpr char kStandardInputName[] = "standard input";
constexpr char kStandardInputStem[] = "stdin";

std::string shownInput(const std::string& input) {
    return input == kStandardStream ? kStandardInputName : input;
}

Plan planOutputs(const DrawOptions& o) {
    Plan plan;
    plan.extension = o.format.value_or(usualExtension(PictureFormat::Jpeg));
    plan.format = pictureFormatFromExtension(plan.extension);
    const GatheredInputs gathered = gatherInputs(o, o.output);
    const std::vector<DrawInput>& photos = gathered.photos;
    if (o.output == kStandardStream) {
        if (photos.size() != 1) {
            throw UsageError("-o - writes one drawing to standard output, and the inputs hold " +
                             std::to_string(photos.size()) + " photos");
        }
        plan.tasks.push_back({photos.front().path, kStandardStream, false});
        return plan;
    }
    const bool trailingSlash = o.output.back() == '/';
    std::error_code error;
    const bool isDirectory = fs::is_directory(o.output, error);
    // A name without an extension is a folder, for one photo as for many: "-o drawings" means the same
    // whether the wildcard before it matched one file or ten.
    plan.intoDirectory = gathered.intoFolder || photos.size() > 1 || trailingSlash || isDirectory ||
                         lowerCaseExtension(o.output).empty();
    if (!plan.intoDirectory) {
        if (const std::string problem = unwritableNameProblem(o.output); !problem.empty())
            throw UsageError(o.output + ": " + problem + "; or end it with / for a directory");
        if (o.outputName) {
            throw UsageError("--output-name names drawings written into a directory, and \"" + o.output +
                             "\" is the drawing's file itself (a directory is written -o NAME/)");
        }
        if (!photos.empty()) plan.tasks.push_back({photos.front().path, o.output, false});
        return plan;
    }
    const std::string what = gathered.intoFolder ? std::string("the photos of a directory or a list")
                                                 : std::to_string(photos.size()) + " inputs";
    if (fs::exists(o.output, error) && !isDirectory)
        throw UsageError(o.output + ": not a directory, and " + what + " need one for OUTPUT");
    // "-o drawing.jpg" with a wildcard that matched more than one photo: a folder of that name is
    // surely not what was meant.
    if (!isDirectory && !trailingSlash && pictureFormatFromExtension(o.output) != PictureFormat::Unknown) {
        throw UsageError(o.output + ": a picture file's name, but " + what +
                         " need a directory for OUTPUT (\"" + o.output +
                         "/\" would create a directory of that name)");
    }
    const std::string pattern = o.outputName.value_or(kDrawingNamePattern);
    // Inputs that give the same name (the same file name in different folders, or a pattern without
    // the name): each gets a drawing of its own, the later ones numbered as file managers number
    // copies, so that no photo is silently left out.
    std::set<std::string> taken;
    for (const DrawInput& photo : photos) {
        std::string name;
        try {
            name = drawingFileName(photo.path == kStandardStream ? kStandardInputStem : photo.path, pattern,
                                   styleOptionName(o.style));
        } catch (const std::invalid_argument& problem) {
            throw UsageError("--output-name \"" + pattern + "\": " + problem.what());
        }
        // The drawing's name says what the file holds.
        if (pictureFormatFromExtension(name) != plan.format) name += plan.extension;
        const fs::path folder = fs::path(o.output) / photo.subfolder;
        Task task{photo.path, (folder / name).string(), false};
        for (int copy = 2; !taken.insert(task.output).second; ++copy) {
            const std::string extension = fs::path(name).extension().string();
            const std::string stem = name.substr(0, name.size() - extension.size());
            std::string numbered = stem;
            numbered.append(" (").append(std::to_string(copy)).append(")").append(extension);
            task.output = (folder / numbered).string();
            task.renamed = true;
        }
        plan.tasks.push_back(task);
    }
    return plan;
}

// "graphitorium-cli: FILE: what happened".
std::string aboutInput(const std::string& file, const std::string& what) {
    return std::string(kProgramName) + ": " + aboutFile(file, what);
}

// A failure in the form of every message about a file: about the output when the message is (a write
// failed), else about the input.
std::string failureText(const Task& task, const std::exception_ptr& failure) {
    std::string what;
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        what = "not enough memory to draw it";
    } catch (const PictureTooLargeError& fault) {
        what = std::string(fault.what()) + kMaxPixelsHint;
    } catch (const std::exception& fault) {
        what = fault.what();
    } catch (...) {
        what = "an unknown failure";
    }
    if (task.output != kStandardStream && what.rfind(task.output + ": ", 0) == 0) return what;
    return aboutFile(shownInput(task.input), what);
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

// The photo as it is drawn: read (with its EXIF block, for the drawing), at its working size, then
// changed by the --before commands.
Bitmap preparedPhoto(const std::string& input, const DrawOptions& o, std::vector<std::uint8_t>& exif,
                     PictureFileNotes& notes) {
    Bitmap photo;
    if (input == kStandardStream) {
        const std::vector<unsigned char> bytes = readStandardInput(maxPictureFileBytes());
        if (bytes.empty())
            throw PictureFileError(std::string(kStandardInputName) + ": holds no picture (it is empty)");
        photo = decodePicture(bytes, kStandardInputName, maxPicturePixels(), &notes);
        exif = photoExifBlock(bytes);
    } else {
        photo = readPictureFile(input, &notes);
        exif = readPhotoExif(input);
    }
    if (const ResizeSize size = workingSizeFor(o, photo.width(), photo.height());
        size.width != photo.width() || size.height != photo.height()) {
        photo = downscaleAreaAverage(photo, size.width, size.height);
    }
    return applyBeforeChain(std::move(photo), o.before);
}

void writeToStandardOutput(std::span<const unsigned char> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t got = ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            throw PictureFileError("standard output: cannot be written (" +
                                   std::generic_category().message(got < 0 ? errno : EIO) + ")");
        }
        written += static_cast<std::size_t>(got);
    }
}

// The files of the photos being drawn: no drawing may replace one, whatever name (a link, "./", a
// pattern giving a photo's own name) its output goes by.
std::vector<FileIdentity> photoFilesOf(const std::vector<Task>& tasks) {
    std::vector<FileIdentity> photos;
    for (const Task& task : tasks) {
        if (task.input == kStandardStream) continue;
        if (const std::optional<FileIdentity> identity = fileIdentity(task.input))
            photos.push_back(*identity);
    }
    return photos;
}

void refuseReplacingAPhoto(const Task& task, const std::vector<FileIdentity>& photos) {
    if (task.output == kStandardStream) return;
    const std::optional<FileIdentity> output = fileIdentity(task.output);
    if (output && std::find(photos.begin(), photos.end(), *output) != photos.end()) {
        throw std::runtime_error(task.output +
                                 ": is a photo being drawn, which a drawing never replaces (name "
                                 "another output)");
    }
}

// Reads, draws and writes one photo: the runner's draw stage.
void drawOne(BatchRunner::Photo& photo, const Task& task, const Plan& plan, const DrawOptions& o,
             const std::shared_future<DrawingResources>& resources, ProgressLine& progress,
             const std::vector<FileIdentity>& photoFiles) {
    const DrawingSettings& settings = o.settings;
    const bool toStandardOutput = task.output == kStandardStream;
    refuseReplacingAPhoto(task, photoFiles);
    std::error_code error;
    if (!o.overwrite && !toStandardOutput && fs::exists(fs::symlink_status(task.output, error))) {
        photo.skip(aboutFile(task.output, "exists; skipped (--overwrite replaces it)"));
        return;
    }
    std::vector<std::uint8_t> exifBlock;
    PictureFileNotes notes;
    // A photo file drawn as it is read has its rows handed on as they are decoded, so that a style that
    // can start on the first rows does; one that is made smaller or changed first comes whole.
    const bool asRead = task.input != kStandardStream && o.before.empty() && o.maxSize <= 0 &&
                        o.size.width == 0 && o.size.height == 0;
    ArrivingPicture picture = asRead ? readPictureFileArriving(task.input, &notes)
                                     : ArrivingPicture(preparedPhoto(task.input, o, exifBlock, notes));
    if (asRead) exifBlock = readPhotoExif(task.input);
    // Other pages or images of the file: said beside its name, the first or primary one drawn.
    if (const std::string note = notes.text(); !note.empty() && verbosity() != Verbosity::Quiet)
        progress.message(aboutInput(task.input, note));
    photo.needMemory(drawingMemoryEstimate(settings, picture.width(), picture.height()));
    // The drawing is at least the photo's size: one too large for the output's format is refused now,
    // not after the work.
    const std::string typeName = toStandardOutput ? "drawing" + plan.extension : task.output;
    if (const std::string problem = writableSizeProblem(typeName, picture.width(), picture.height());
        !problem.empty()) {
        throw PictureFileError((toStandardOutput ? std::string("standard output") : task.output) + ": " +
                               problem);
    }
    JobContext& job = photo.job();
    const int index = photo.index();
    job.setProgressSink([&progress, index](int step, int steps, int stage, int stages) {
        if (stages <= 0) return;
        const double within = steps > 0 ? std::clamp(static_cast<double>(step) / steps, 0.0, 1.0) : 1.0;
        progress.update(index, std::min(0.99, (stage - 1 + within) / stages));
    });
    // The photo is not read again: its memory serves the drawing. The framed drawing goes to the file
    // a band of rows at a time, never whole.
    DrawingRows drawing = drawPhotoRows(std::move(picture), settings, resources.get(), job);
    // The memory the drawing's work pictures left for the next photo serves nothing once no photo is
    // left to start: it goes back before the drawing is written (the pencil style's turned photo, twice
    // the photo's size, would otherwise stay through the encoding).
    if (photo.lastToStart()) releaseKeptPixelMemory();
    const std::vector<std::uint8_t> exif =
        o.strip ? std::vector<std::uint8_t>{} : exifForDrawing(exifBlock, o.keepGps);
    if (toStandardOutput) {
        const std::vector<unsigned char> bytes = encodePicture(drawing, plan.format, o.quality, exif);
        drawing.rethrowFailure();  // rows that could not be made: nothing is written
        writeToStandardOutput(bytes);
        return;
    }
    // Without --overwrite the drawing takes its name only where none is there, in one step: a file
    // another run wrote meanwhile stays.
    try {
        writePictureFile(drawing, task.output, o.quality, exif,
                         o.overwrite ? WhenFileExists::Replace : WhenFileExists::Refuse);
    } catch (const FileExistsError&) {
        photo.skip(aboutFile(task.output, "exists; skipped (--overwrite replaces it)"));
    }
}

// The last line of a run of several photos, or of one that was not drawn.
std::string summaryOf(int drawn, int skipped, int failed) {
    std::string text = std::string(kProgramName) + ": " + std::to_string(drawn) + " drawn";
    if (skipped > 0) text += ", " + std::to_string(skipped) + " skipped (exists)";
    if (failed > 0) text += ", " + std::to_string(failed) + " failed";
    return text;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

}  // namespace

int runDraw(const Arguments& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (isHelpOption(argument)) {
            std::cout << drawHelpText();
            return kExitSuccess;
        }
    }
    DrawOptions o = parseDrawOptions(arguments);
    const Plan plan = planOutputs(o);
    const std::vector<Task>& tasks = plan.tasks;
    const bool quiet = verbosity() == Verbosity::Quiet;
    if (tasks.empty()) {
        if (!quiet) printError("no photos to draw");
        return kExitSuccess;
    }
    const std::vector<FileIdentity> photoFiles = photoFilesOf(tasks);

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
    std::optional<RunRecord> record;
    if (o.reportFile) record.emplace(*o.reportFile);
    // Only the built-in pictures these settings draw with, decoded while the first photos are read
    // (when the engine may use more than one thread). A realistic frame's picture, the largest of
    // them, waits for the first frame step: decoded with the others it would sit in memory beside
    // the style's work pictures.
    const DrawingResources::Needs needs = resourceNeedsOf(o.settings);
    const std::shared_future<DrawingResources> resources =
        std::async(engineThreads() > 1 ? std::launch::async : std::launch::deferred, [needs] {
            return DrawingResources::builtin(needs);
        }).share();
    if (plan.intoDirectory) {
        std::set<std::string> folders = {o.output};
        for (const Task& task : tasks)
            folders.insert(fs::path(task.output).parent_path().string());
        for (const std::string& folder : folders) {
            std::error_code error;
            fs::create_directories(folder, error);
            if (error)
                throw std::runtime_error(
                    aboutFile(folder, "cannot create the directory (" + error.message() + ")"));
        }
    }

    const int photos = static_cast<int>(tasks.size());
    // The processors this process may use, not the machine's (taskset, a container's quota), and no
    // more photos at once than the memory at hand holds: a quarter of it is left to everything else.
    const int jobs = std::clamp(o.jobs > 0 ? o.jobs : availableCores(), 1, photos);
    const std::optional<std::int64_t> memory = availableMemory();
    ProgressLine progress(photos, !quiet && isatty(fileno(stderr)) != 0);
    int drawn = 0;
    int skipped = 0;
    int failed = 0;
    BatchRunner::Stages stages;
    stages.draw = [&](BatchRunner::Photo& photo) {
        drawOne(photo, tasks[static_cast<std::size_t>(photo.index())], plan, o, resources, progress,
                photoFiles);
    };
    stages.report = [&](const BatchReport& report) {
        const Task& task = tasks[static_cast<std::size_t>(report.index)];
        progress.update(report.index, 1.0);
        const std::string output = task.output == kStandardStream ? "standard output" : task.output;
        std::string reason;
        const char* status = "drawn";
        switch (report.status) {
            case BatchStatus::Drawn:
                ++drawn;
                if (task.renamed && !quiet) {
                    progress.message(aboutInput(task.input, "drawn as \"" + task.output +
                                                                "\" (an earlier input gives the same name)"));
                } else if (verbosity() == Verbosity::Verbose) {
                    progress.message(
                        aboutInput(shownInput(task.input),
                                   "drawn as \"" + output + "\" (" + secondsText(report.seconds) + ")"));
                }
                break;
            case BatchStatus::Skipped:
                ++skipped;
                status = "skipped";
                reason = report.reason;
                if (!quiet) progress.message(std::string(kProgramName) + ": " + reason);
                break;
            case BatchStatus::Failed:
                ++failed;
                status = "failed";
                reason = failureText(task, report.failure);
                progress.message(std::string(kProgramName) + ": " + reason);
                break;
        }
        if (record) record->add(task.input, task.output, status, reason, report.seconds);
    };
    BatchRunner::Options options;
    options.photos = photos;
    options.inFlight = jobs;
    options.memoryBudget = memory ? *memory / 4 * 3 : 0;
    // Photos drawn at the same time share the cores. --threads keeps its own count.
    options.shareCores = !engineThreadsGiven() && jobs > 1;
    BatchRunner runner(options, stages);
    runner.run();
    progress.finish();
    if (!quiet && (photos > 1 || drawn < photos)) progress.message(summaryOf(drawn, skipped, failed));
    return failed > 0 ? kExitFailure : kExitSuccess;
}

}  // namespace gr::cli
