/*
 * Applies one editing command, or a resize, to a photo and returns the result as a new picture.
 * The photo itself is never changed, which lets a cancelled contrast or simplify step give it back
 * whole.
 */
#include "reference/source_commands_reference.h"

#include "reference/ops_reference.h"
#include "reference/styles_reference_painting.h"

namespace gr::reference {

Bitmap applySourceCommand(SourceCommand command, const Bitmap& photo, JobContext& job) {
    Bitmap picture = photo;
    switch (command) {
        case SourceCommand::Soften:  // only when the photo is not empty
            if (!picture.empty()) reference::Soften3x3(picture);
            break;
        case SourceCommand::Sharpen:
            if (!picture.empty()) {
                reference::Sharpen3x3(picture);
                reference::Sharpen3x3(picture);
            }
            break;
        case SourceCommand::Saturation:
            reference::AdjustSaturation(picture, 10, job);
            // The second pass starts from the clamped and truncated values of the first, so one
            // call with 20 would not give the same result.
            reference::AdjustSaturation(picture, 10, job);
            break;
        case SourceCommand::Luminosity:
            reference::Lighten(picture, 5);
            break;
        case SourceCommand::Contrast: {
            Bitmap w = picture;
            reference::BlockContrast(w, 20, job);
            // BlockContrast may have stopped halfway, so its partial result in w is dropped.
            if (job.cancelRequested()) return photo;
            picture = w;
            break;
        }
        case SourceCommand::Simplify: {
            if (picture.empty()) break;
            Bitmap w = picture;
            reference::MedianFilter(picture, w, 5, StyleEnvironment{}, job);
            // This check comes before the sharpening, so a cancelled median is never sharpened or
            // returned.
            if (job.cancelRequested()) return photo;
            picture = w;
            reference::Sharpen3x3(picture);
            reference::Sharpen3x3(picture);
            break;
        }
    }
    return picture;
}

long long keepRatioSide(long long given, long long givenSide, long long otherSide) {
    // Scales in thousandths, truncating twice: 640 given for a side of 1600 makes 400, and another
    // side of 1200 becomes 480. givenSide must not be zero.
    return ((given * 1000) / givenSide * otherSide) / 1000;
}

Bitmap resizeSourceImage(const Bitmap& photo, int width, int height) {
    // The resampling takes its target size from this bitmap, so it must be sized first.
    Bitmap t(width, height);
    reference::ResampleBilinear(photo, t);
    return t;
}

}  // namespace gr::reference
