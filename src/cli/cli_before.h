#pragma once
// The photo commands that may precede a drawing (draw --before), and resize sizes with one side left
// out, which the photo's proportions then give with the resize window's rounding. Both run the engine
// functions the main window's "Modify source image" menu runs, so the bytes are the same.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/pipelines/source_commands.h"

namespace gr::cli {

// A resize size; a side of 0 is to be kept in ratio with the other one.
struct ResizeSize {
    int width = 0;
    int height = 0;
};

// "WxH", "Wx" or "xH" (x or X), each side given within minimum..kMaxPictureSide. Throws UsageError
// whose message starts with what.
ResizeSize parseResizeSize(const std::string& text, int minimum, const std::string& what);
// The size for a photo of photoWidth x photoHeight: a missing side from the given one, as the
// resize window's keep-ratio option computes it.
ResizeSize resolveResizeSize(ResizeSize size, int photoWidth, int photoHeight);

// One step of a --before chain: a photo command, or a resize when command is empty.
struct BeforeStep {
    std::optional<SourceCommand> command;
    ResizeSize resize;
    std::string text;  // as written, for messages
};

// "soften,sharpen,resize:1200x": the steps in order. Throws UsageError for an unknown command or a
// badly written size.
std::vector<BeforeStep> parseBeforeChain(const std::string& text);
// The photo after the steps. A resize the photo's size makes impossible (a side below 2 pixels, more
// than a picture may hold, no memory) throws std::runtime_error naming the step.
Bitmap applyBeforeChain(Bitmap photo, const std::vector<BeforeStep>& steps);

}  // namespace gr::cli
