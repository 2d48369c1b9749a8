/*
 * Each setter compares the incoming part with the stored one and returns silently when they are
 * equal. Otherwise it stores the part and emits changed() last, so a directly connected slot reads
 * complete settings. Writing the same value back from such a slot ends there instead of looping.
 */
#include "ui/settings/settings_model.h"

#include <utility>

namespace gr {

TSettingsModel::TSettingsModel() = default;

TSettingsModel::~TSettingsModel() = default;

void TSettingsModel::setDrawingOptions(const TDrawingParameters& parameters) {
    TDrawingParameters next = parameters;
    // Copied in before the comparison, so a caller whose parameters differ only in these two
    // colours causes no signal.
    next.FrameFillColour = settings_.parameters.FrameFillColour;
    next.FrameLineColour = settings_.parameters.FrameLineColour;
    if (next == settings_.parameters) return;
    settings_.parameters = next;
    emit changed();
}

void TSettingsModel::setPaperTexture(std::shared_ptr<const Bitmap> texture) {
    if (texture == paperTexture_) return;
    paperTexture_ = std::move(texture);
    // The settings hold a bare pointer, so it must follow the owner at once: the assignment above
    // may have freed the old texture.
    settings_.paperTexture = paperTexture_.get();
    emit changed();
}

void TSettingsModel::setFrame(int style, int margin, int frameNumber) {
    if (style == settings_.frameStyle && margin == settings_.margin && frameNumber == settings_.frameNumber)
        return;
    settings_.frameStyle = style;
    settings_.margin = margin;
    settings_.frameNumber = frameNumber;
    emit changed();
}

void TSettingsModel::setFrameColours(ColourValue fill, ColourValue line) {
    if (fill == settings_.parameters.FrameFillColour && line == settings_.parameters.FrameLineColour) return;
    settings_.parameters.FrameFillColour = fill;
    settings_.parameters.FrameLineColour = line;
    emit changed();
}

void TSettingsModel::setText(const TextSettings& text) {
    if (text == settings_.text) return;
    settings_.text = text;
    emit changed();
}

// Compared and kept by address without ownership, so the rasteriser must outlive its use through
// the settings.
void TSettingsModel::setTextRasteriser(const TextRasteriser* rasteriser) {
    if (rasteriser == settings_.textRasteriser) return;
    settings_.textRasteriser = rasteriser;
    emit changed();
}

}  // namespace gr
