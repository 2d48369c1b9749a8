/*
 * Changes a photo before it is drawn, either by one named command or by resizing, and returns the
 * result as a new picture while the caller's photo stays as it was. Command names and values are
 * translated through one table. A resize passes through a chain: the size check picks a verdict,
 * the verdict becomes a failure carrying the figures, and that failure is either described in
 * words or thrown before memory is taken for the new picture.
 */
#include "engine/pipelines/source_commands.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "engine/codecs/picture_file.h"
#include "engine/geometry/geometry.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/pixel/pixel_ops.h"
#include "engine/styles/style_filters.h"

namespace gr {

namespace {

struct CommandName {
    SourceCommand command;
    const char* name;
};
// Both lookups walk this table, so the two directions cannot disagree. A command without an entry
// here gets an empty name and cannot be found by text.
constexpr CommandName kNames[] = {
    {SourceCommand::Soften, "soften"},         {SourceCommand::Sharpen, "sharpen"},
    {SourceCommand::Saturation, "saturation"}, {SourceCommand::Luminosity, "luminosity"},
    {SourceCommand::Contrast, "contrast"},     {SourceCommand::Simplify, "simplify"},
};

constexpr int kSaturationStep = 10;
constexpr int kLuminosityStep = 5;
// BlockContrast halves this, so each of its two grids spreads by 10 percent: a channel of 200
// around a pivot of 127 moves by 730 / 100 = 7, to 207.
constexpr unsigned kContrastAmount = 20;  // the amount BlockContrast reports progress for
constexpr int kSimplifySelector = 5;      // the rank filter's fixed 5 x 5 window, one progress stage

}  // namespace

const char* sourceCommandName(SourceCommand command) {
    for (const CommandName& entry : kNames) {
        if (entry.command == command) return entry.name;
    }
    return "";
}

bool sourceCommandFromName(std::string_view name, SourceCommand& command) {
    for (const CommandName& entry : kNames) {
        // The match is exact, case included: "Soften" is not found, and command then keeps its
        // earlier value.
        if (name == entry.name) {
            command = entry.command;
            return true;
        }
    }
    return false;
}

bool isLongSourceCommand(SourceCommand command) {
    return command == SourceCommand::Contrast || command == SourceCommand::Simplify;
}

Bitmap applySourceCommand(SourceCommand command, const Bitmap& photo, JobContext& job) {
    if (photo.empty()) return photo;
    if (command == SourceCommand::Simplify) {
        // The rank filter writes a new picture from the photo's windows; no copy of the photo needed.
        Bitmap simplified(photo.width(), photo.height());
        MedianFilter(photo, simplified, kSimplifySelector, StyleEnvironment{}, job);
        if (job.cancelRequested()) return simplified;
        Sharpen3x3(simplified);
        Sharpen3x3(simplified);
        return simplified;
    }
    // The filters below work in place, so this copy is what keeps the caller's photo unchanged.
    Bitmap changed = photo;
    switch (command) {
        case SourceCommand::Soften:
            Soften3x3(changed);
            break;
        case SourceCommand::Sharpen:
            Sharpen3x3(changed);
            Sharpen3x3(changed);
            break;
        case SourceCommand::Saturation:
            // Twice by 10, not once by 20: the clamps and truncations of the first pass stay in.
            AdjustSaturation(changed, kSaturationStep, job);
            // Each pass takes its grey level from the current pixel. Red 200 with green and blue
            // 100 ends with green at 110, where one pass by 20 would give 111.
            if (!job.cancelRequested()) AdjustSaturation(changed, kSaturationStep, job);
            break;
        case SourceCommand::Luminosity:
            Lighten(changed, kLuminosityStep);
            break;
        case SourceCommand::Contrast:
            BlockContrast(changed, kContrastAmount, job);
            break;
        case SourceCommand::Simplify:
            break;  // above
    }
    return changed;
}

int keepRatioSide(int given, int givenSide, int otherSide) {
    if (givenSide <= 0) return 0;
    // Both divisions truncate toward zero, as the window's integer arithmetic does.
    const std::int64_t ratio = (std::int64_t{given} * 1000) / givenSide;
    // For 500 given on a side of 768 with 1024 as the other, the ratio is 651 and the side 666624
    // / 1000 = 666. A given side under a thousandth of givenSide makes the ratio, and so the
    // result, 0.
    const std::int64_t side = (ratio * otherSide) / 1000;
    return static_cast<int>(
        std::clamp<std::int64_t>(side, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

SourceResizeCheck checkSourceResize(int width, int height) {
    // Tested first, so a size of 1 by a huge number is reported as too small.
    if (width < 2 || height < 2) return SourceResizeCheck::TooSmall;
    if (width > kMaxPictureSide || height > kMaxPictureSide ||
        std::int64_t{width} * height > maxPicturePixels()) {
        return SourceResizeCheck::TooLarge;
    }
    return SourceResizeCheck::Allowed;
}

std::optional<Failure> sourceResizeFailure(int width, int height) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    switch (checkSourceResize(width, height)) {
        case SourceResizeCheck::TooSmall:
            return Failure{FailureKind::ResizeTooSmall, {}, {w, h}};
        case SourceResizeCheck::TooLarge:
            return Failure{FailureKind::ResizeTooLarge,
                           {},
                           {w, h, std::to_string(kMaxPictureSide), std::to_string(maxPicturePixels())}};
        case SourceResizeCheck::Allowed:
            break;
    }
    return std::nullopt;
}

std::string sourceResizeRefusal(int width, int height) {
    const std::optional<Failure> failure = sourceResizeFailure(width, height);
    return failure ? describe(*failure) : std::string();
}

Bitmap resizeSourceImage(const Bitmap& photo, int width, int height) {
    if (std::optional<Failure> failure = sourceResizeFailure(width, height))
        throw SourceResizeError(std::move(*failure));
    Bitmap resized;
    // Only the allocation is covered: running out of memory here becomes a resize failure with the
    // wanted size.
    try {
        resized = Bitmap(width, height);
    } catch (const std::bad_alloc&) {
        throw SourceResizeError(FailureKind::ResizeNoMemory, {},
                                {std::to_string(width), std::to_string(height)});
    }
    ResampleBilinear(photo, resized);
    return resized;
}

}  // namespace gr
