// Frame and texture only: the photo itself is the drawing and only takes the finishing options.
//
// Plain transcription: reference::TextureOnlyFilter in tests/reference/styles_reference_pencil_ink.cpp.

#include <stdexcept>

#include "engine/core/gated_bands.h"
#include "engine/finishing/paper_texture.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/styles/style_filters.h"

namespace gr {

void TextureOnlyFilter(const Bitmap& source, Bitmap& destination, const StyleEnvironment& env,
                       const JobContext* job) {
    if (env.parameters.AddTexture && env.paperTexture == nullptr) {
        throw std::invalid_argument("TextureOnlyFilter: no paper texture");
    }
    copyUntilCancel(source, destination, job);
    if (job && job->cancelRequested()) return;
    TextureOnlyInPlace(destination, env, job);
}

void TextureOnlyInPlace(Bitmap& picture, const StyleEnvironment& env, const JobContext* job) {
    const TDrawingParameters& parameters = env.parameters;
    if (parameters.AddTexture && env.paperTexture == nullptr) {
        throw std::invalid_argument("TextureOnlyFilter: no paper texture");
    }
    if (parameters.SoftenEdges) Soften3x3(picture, job);
    if (job && job->cancelRequested()) return;
    // Same variant as the painting styles: the texture's last row and column are never used.
    if (parameters.AddTexture) {
        ApplyPaperTexture(picture, *env.paperTexture, textureStrengthValue(parameters.TextureStrength),
                          TextureIndex::LessOne, job);
    }
}

}  // namespace gr
