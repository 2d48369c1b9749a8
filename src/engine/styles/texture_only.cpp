// Frame and texture only: the photo itself is the drawing and only takes the finishing options.
//
// Plain transcription: reference::TextureOnlyFilter in tests/reference/styles_reference_pencil_ink.cpp.

#include <algorithm>
#include <optional>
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

namespace {

class TextureOnlyRows final : public DrawingFromTheTop {
  public:
    TextureOnlyRows(ArrivingPicture& photo, const StyleEnvironment& env) : photo_(&photo) {
        const TDrawingParameters& p = env.parameters;
        if (p.AddTexture && env.paperTexture == nullptr)
            throw std::invalid_argument("TextureOnlyFilter: no paper texture");
        if (p.SoftenEdges) soften_.emplace(photo.picture(), Filter3x3FromTheTop::Kind::Soften);
        if (p.AddTexture) {
            texture_ = env.paperTexture;
            strength_ = textureStrengthValue(p.TextureStrength);
        }
    }
    const Bitmap& picture() const override { return photo_->picture(); }
    void drawUpTo(int end) override {
        Bitmap& picture = photo_->picture();
        end = std::min(end, picture.height());
        if (end <= done_) return;
        photo_->await(std::min(picture.height(), end + 1));  // the softening reads the row below
        if (soften_) soften_->advance(end);
        // The paper on rows already softened: the softening of the next rows reads its own copy of
        // the last row as it was.
        if (texture_) ApplyPaperTextureRows(picture, *texture_, strength_, TextureIndex::LessOne, done_, end);
        done_ = end;
    }
    // The softening keeps its own copy of the last row it softened.
    void doneWith(int end) override { photo_->picture().releaseRowsAbove(std::min(end, done_)); }

  private:
    ArrivingPicture* photo_;
    std::optional<Filter3x3FromTheTop> soften_;
    const Bitmap* texture_ = nullptr;
    int strength_ = 0;
    int done_ = 0;
};

}  // namespace

std::unique_ptr<DrawingFromTheTop> TextureOnlyFromTheTop(ArrivingPicture& photo,
                                                         const StyleEnvironment& env) {
    return std::make_unique<TextureOnlyRows>(photo, env);
}

}  // namespace gr
