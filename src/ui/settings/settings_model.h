#pragma once
// The drawing settings the windows choose, held in one place: the parameters window writes the style,
// the sliders and the finishing options with its paper texture, the frames window the frame (style,
// margin, number and the two colours), the text window the text. Every drawing, the live preview and
// a batch read settings() from here; no window reads another window's controls to build them.

#include <QObject>
#include <memory>

#include "engine/core/bitmap.h"
#include "engine/pipelines/drawing.h"

namespace gr {

class TSettingsModel : public QObject {
    Q_OBJECT
  public:
    TSettingsModel();
    ~TSettingsModel() override;

    // Everything a drawing is made with, as the windows last wrote it, but for the result size, which
    // belongs to the drawing session (0 here). The paper texture points into this model: a job that
    // outlives the call keeps paperTexture() instead.
    const DrawingSettings& settings() const { return settings_; }
    const std::shared_ptr<const Bitmap>& paperTexture() const { return paperTexture_; }

    // The parameters window's part: the style, the sliders and the finishing options (the frame
    // colours in the parameters are the frames window's and are not taken from here), and the paper
    // texture its arrows chose.
    void setDrawingOptions(const TDrawingParameters& parameters);
    void setPaperTexture(std::shared_ptr<const Bitmap> texture);
    // The frames window's part.
    void setFrame(int style, int margin, int frameNumber);
    void setFrameColours(ColourValue fill, ColourValue line);
    // The text window's part, and the rasteriser its glyphs come from.
    void setText(const TextSettings& text);
    void setTextRasteriser(const TextRasteriser* rasteriser);

  signals:
    // Some part changed.
    void changed();

  private:
    DrawingSettings settings_;
    std::shared_ptr<const Bitmap> paperTexture_;
};

}  // namespace gr
