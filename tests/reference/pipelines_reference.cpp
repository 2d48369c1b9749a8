/*
 * Chains the filters for the chosen style, once for the full drawing and once for the preview. The
 * drawing pipeline leaves its source alone and returns a new picture, while the preview pipeline
 * reads from the bitmap it is given and writes the result back into it. Steps pass their result on
 * through two working bitmaps that can swap roles, so the order of the calls and of their
 * arguments matters.
 */
#include "reference/pipelines_reference.h"

#include "reference/ops_reference.h"
#include "reference/styles_reference_painting.h"
#include "reference/styles_reference_pencil_ink.h"

namespace gr::reference {

Bitmap runDrawingPipeline(const Bitmap& source, const StyleEnvironment& env, JobContext& job) {
    switch (env.parameters.Style) {
        case dsPencilSketch: {
            Bitmap a(source.width(), source.height());
            // RotateImage sets the size of its destination itself, so the size given to a above
            // does not last.
            reference::RotateImage(source, a, 40, job);
            reference::BoxBlur3x3(a);
            Bitmap b(source.width(), source.height());
            reference::PencilSketchFilter(a, b, env, job);
            reference::RotateImage(b, a, -40, job);
            b.resize(source.width(), source.height());
            // Centres the picture that was turned back on the source's size: if a is 140 wide and
            // b 100, the offset is -20 and the margins on both sides fall away.
            b.drawFrom(a, (b.width() - a.width()) / 2, (b.height() - a.height()) / 2);
            reference::BoxBlur3x3(b);
            return b;
        }
        case dsPenAndInk: {
            Bitmap a = source;
            Bitmap b(source.width(), source.height());
            reference::PenAndInkFilter(a, b, env, job);
            return b;
        }
        case dsPainting1: {
            Bitmap a = source;
            Bitmap b(source.width(), source.height());
            reference::RecursivePaintFilter(a, b, env, job);
            return b;
        }
        case dsPainting2: {
            Bitmap a = source;
            Bitmap b(source.width(), source.height());
            reference::BilateralPaintFilter(a, b, env, job);
            return b;
        }
        case dsPainting3: {
            Bitmap a = source;
            // The median goes from a to b, b is sharpened twice, and the painting goes from b back
            // to a, which is why a is returned here.
            Bitmap b = source;
            reference::MedianFilter(a, b, 7, env, job);
            reference::Sharpen3x3(b);
            reference::Sharpen3x3(b);
            reference::BilateralPaintFilter(b, a, env, job);
            return a;
        }
        case dsFrameAndTextureOnly: {
            Bitmap result;
            reference::TextureOnlyFilter(source, result, env);
            return result;
        }
        default:
            // An unknown style returns the source unchanged, unlike the preview, which turns
            // white.
            return source;
    }
}

Bitmap runPreviewPipeline(Bitmap& preview, const StyleEnvironment& env, JobContext& job) {
    Bitmap work(preview.width(), preview.height());
    switch (env.parameters.Style) {
        case dsPencilSketch:
            // The preview is not turned; two softening passes take the place of the turn and the
            // blur before the sketch.
            reference::Soften3x3(preview);
            reference::Soften3x3(preview);
            reference::PencilSketchFilter(preview, work, env, job);
            break;
        case dsPenAndInk:
            reference::PenAndInkFilter(preview, work, env, job);
            break;
        case dsPainting1:
            reference::RecursivePaintFilter(preview, work, env, job);
            break;
        case dsPainting2:
            reference::BilateralPaintFilter(preview, work, env, job);
            break;
        case dsPainting3:
            work = preview;
            reference::MedianFilter(preview, work, 7, env, job);
            reference::Sharpen3x3(work);
            reference::Sharpen3x3(work);
            // The last filter reads from preview, so the sharpened picture has to be moved there
            // first.
            preview = work;
            reference::BilateralPaintFilter(preview, work, env, job);
            break;
        case dsFrameAndTextureOnly:
            work.fillWhite();
            reference::TextureOnlyFilter(preview, work, env);
            break;
        default:
            work.fillWhite();
            break;
    }
    // At most the top left 200 x 200 pixels are replaced, fewer if either bitmap is smaller; the
    // rest of preview keeps what it held.
    for (int y = 0; y < 200 && y < preview.height() && y < work.height(); ++y)
        for (int x = 0; x < 200 && x < preview.width() && x < work.width(); ++x)
            for (int c = 0; c < 3; ++c)
                preview.row(y)[3 * x + c] = work.row(y)[3 * x + c];
    // Must follow the copy, because it blurs preview itself rather than work.
    if (env.parameters.Style == dsPencilSketch) reference::BoxBlur3x3(preview);
    return preview;
}

}  // namespace gr::reference
