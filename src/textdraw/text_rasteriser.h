#pragma once
// The text rasteriser of the program and of the command-line tool: Qt's font engine drawing onto a
// copy of the few rows the text covers. Both routes resolve the same face and draw with the same
// settings (pixel sizes, no smoothing, no hinting), so they give the same bytes.
//
// Needs a QGuiApplication (the offscreen platform will do). Usable from any thread once the fonts are
// registered.

#include <QFont>
#include <QString>

#include "engine/text/text_overlay.h"

namespace gr {

// Registers the fonts the program brings along with the system's: Tahoma from /usr/share/wine/fonts
// when the fonts-wine package is installed (fontconfig does not index that folder). Call once the
// QGuiApplication exists, on its thread; later calls do nothing.
void registerTextFonts();

// The face a font is drawn with: its own when installed, else the fallback face. The start font
// Tahoma falls back to this face where fonts-wine is missing.
QString resolvedFace(const QString& face);
inline constexpr const char* kFallbackFace = "DejaVu Sans";
// Whether a face is installed (or registered).
bool faceInstalled(const QString& face);

// The pixel height of a font size in points: MulDiv(size, 96, 72).
int fontPixelSize(int points);
// The Qt font a text font is drawn with: the resolved face at the pixel size, no smoothing.
QFont toQFont(const TextFont& font);
// The text settings' font from a font chosen in a dialog (face, size rounded to whole points, styles).
TextFont fromQFont(const QFont& font);

class QtTextRasteriser : public TextRasteriser {
  public:
    QtTextRasteriser();
    int textWidth(const TextFont& font, const std::string& text) const override;
    int textHeight(const TextFont& font, const std::string& text) const override;
    void drawText(Bitmap& picture, int x, int y, const TextFont& font, ColourValue colour,
                  const std::string& text) const override;
    int overhang(const TextFont& font) const override;
};

// The one instance both routes use.
const QtTextRasteriser& textRasteriser();

}  // namespace gr
