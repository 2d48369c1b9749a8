#pragma once
// The commands that improve a photo before it is drawn (soften, sharpen, colour saturation,
// luminosity, contrast, simplify) and the photo's resizing with the resize window's keep-ratio
// rounding. The main window's menu and the command line's --before chain call these same functions
// in the same order, so a photo changed either way is changed to the same bytes.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/bitmap.h"
#include "engine/core/failure.h"
#include "engine/core/job_context.h"

namespace gr {

enum class SourceCommand {
    Soften,      // Soften3x3 once
    Sharpen,     // Sharpen3x3 twice
    Saturation,  // AdjustSaturation with 10, twice
    Luminosity,  // Lighten with 5
    Contrast,    // BlockContrast with 20: two progress stages, cancellable
    Simplify,    // the 5 x 5 rank filter, then Sharpen3x3 twice: one progress stage, cancellable
};

inline constexpr SourceCommand kSourceCommands[] = {
    SourceCommand::Soften,     SourceCommand::Sharpen,  SourceCommand::Saturation,
    SourceCommand::Luminosity, SourceCommand::Contrast, SourceCommand::Simplify,
};

// The command's name on the command line: "soften", "sharpen", "saturation", "luminosity",
// "contrast", "simplify".
const char* sourceCommandName(SourceCommand command);
// The command of that name; false for any other text.
bool sourceCommandFromName(std::string_view name, SourceCommand& command);

// The long ones: they run as a busy job, report progress, and a cancel leaves the photo as it was.
bool isLongSourceCommand(SourceCommand command);

// The photo after the command. The photo itself is never changed, so a caller can keep showing it
// while the command runs. When job.cancelRequested() is set on return the result is partly done and
// must be discarded (only contrast, simplify and saturation poll the flag). Progress reaches the job
// only while it is busy. An empty photo comes back empty.
Bitmap applySourceCommand(SourceCommand command, const Bitmap& photo, JobContext& job);

// The resize window's keep-ratio rule: the other side for a new side `given`, when the side it
// belongs to measures `givenSide` and the other one `otherSide` in the photo:
// ((given x 1000) div givenSide x otherSide) div 1000, three decimals of the ratio kept. With a
// 1024 x 768 photo a new height of 500 gives the width 666. Computed in 64 bits and clamped to the
// int range, so sizes far past what the window allows cannot wrap; 0 when givenSide is not positive.
int keepRatioSide(int given, int givenSide, int otherSide);

// Whether a photo can be resized to width x height: not with a side below 2 pixels, nor to more than
// a picture of the program may hold (the limits pictures are opened with).
enum class SourceResizeCheck { Allowed, TooSmall, TooLarge };
SourceResizeCheck checkSourceResize(int width, int height);
// Why, in words, or empty when the size is allowed.
std::string sourceResizeRefusal(int width, int height);
// The same as a failure (none when allowed).
std::optional<Failure> sourceResizeFailure(int width, int height);

class SourceResizeError : public FailureError {
  public:
    using FailureError::FailureError;
};

// The photo scaled to width x height by bilinear resampling. Throws SourceResizeError with the reason
// for a size sourceResizeRefusal refuses, or when there is not enough memory for the new picture.
Bitmap resizeSourceImage(const Bitmap& photo, int width, int height);

}  // namespace gr
