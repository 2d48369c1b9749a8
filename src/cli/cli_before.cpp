/*
 * Turns the text of a resize size or a --before chain into checked steps, then runs those steps on
 * a photo one after another. Parsing needs no photo, so a side left out stays 0 until
 * applyBeforeChain reaches its step and resolveResizeSize fills it in from the picture's current
 * proportions. Wrong text ends in UsageError, a resize the engine refuses in std::runtime_error.
 */
#include "cli/cli_before.h"

#include <stdexcept>
#include <utility>

#include "cli/cli_common.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/job_context.h"

namespace gr::cli {

ResizeSize parseResizeSize(const std::string& text, int minimum, const std::string& what) {
    std::vector<std::string> sides = splitFields(text, 'x');
    if (sides.size() != 2) sides = splitFields(text, 'X');
    // "1200x" splits into "1200" and "", which is enough; a lone "x" gives two empty sides and is
    // refused, as is "1x2x3" with its three fields.
    if (sides.size() != 2 || (sides[0].empty() && sides[1].empty())) {
        throw UsageError(what + ": the size must be written WxH, Wx or xH, e.g. 640x480 or 1200x");
    }
    ResizeSize size;
    if (!sides[0].empty()) size.width = parseInteger(sides[0], minimum, kMaxPictureSide, what + ": width");
    if (!sides[1].empty()) size.height = parseInteger(sides[1], minimum, kMaxPictureSide, what + ": height");
    // Widened to 64 bits before multiplying, since two allowed sides could overflow an int. With
    // one side missing the product is unknown here, so this check is passed over.
    if (size.width > 0 && size.height > 0 && std::int64_t{size.width} * size.height > maxPicturePixels()) {
        throw UsageError(what + ": more than the limit of " + std::to_string(maxPicturePixels()) +
                         " pixels (--max-pixels raises it)");
    }
    return size;
}

ResizeSize resolveResizeSize(ResizeSize size, int photoWidth, int photoHeight) {
    // The given side's own photo dimension goes first, hence the swapped arguments below: width
    // 1200 for a 4000 x 3000 photo gives height 900.
    if (size.height == 0) size.height = keepRatioSide(size.width, photoWidth, photoHeight);
    if (size.width == 0) size.width = keepRatioSide(size.height, photoHeight, photoWidth);
    return size;
}

std::vector<BeforeStep> parseBeforeChain(const std::string& text) {
    std::vector<BeforeStep> steps;
    for (const std::string& field : splitFields(text, ',')) {
        BeforeStep step;
        step.text = field;
        SourceCommand command{};
        if (sourceCommandFromName(field, command)) {
            step.command = command;
        } else if (field.rfind("resize:", 0) == 0) {
            // The resize window's smallest size: a side below 2 pixels leaves a photo unchanged there.
            step.resize = parseResizeSize(field.substr(7), 2, "--before " + field);
        } else {
            throw UsageError("--before: unknown command \"" + field +
                             "\" (soften, sharpen, saturation, luminosity, contrast, simplify, resize:WxH, "
                             "resize:Wx or resize:xH, separated by commas)");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

Bitmap applyBeforeChain(Bitmap photo, const std::vector<BeforeStep>& steps) {
    // Not busy and never cancelled: the drawing's progress line is not interrupted by the commands.
    JobContext job;
    for (const BeforeStep& step : steps) {
        if (step.command) {
            photo = applySourceCommand(*step.command, photo, job);
            continue;
        }
        // Measured on the photo as the earlier steps left it: from 4000 x 3000,
        // "resize:1200x,resize:x450" goes through 1200 x 900 to 600 x 450.
        const ResizeSize size = resolveResizeSize(step.resize, photo.width(), photo.height());
        try {
            photo = resizeSourceImage(photo, size.width, size.height);
        } catch (const SourceResizeError& e) {
            throw std::runtime_error("--before " + step.text + ": " + e.what());
        }
    }
    return photo;
}

}  // namespace gr::cli
