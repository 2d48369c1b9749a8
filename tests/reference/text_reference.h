#pragma once
// Plain transcriptions of the text overlay: the placement table line by line, WriteAntiAlias pixel by
// pixel through its two work pictures, and the text step as the text window runs it (activation,
// preview redraw with its saved background, confirmation), every pixel copied on its own.

#include "engine/text/text_overlay.h"

namespace gr::reference {

// SetPos followed by the scroll bars' clamping to 0..maximum.
TextPosition SetPos(int placement, TextPosition current, int W, int H, int SW, int SH,
                    const TextSettings& settings, const TextRasteriser& rasteriser, int maximumX,
                    int maximumY);
void WriteAntiAlias(Bitmap& canvas, int x, int y, const std::string& s, const TextFont& font,
                    ColourValue colour, const TextRasteriser& rasteriser);

// The text window's preview state and its routines, on one result picture.
struct TextWindow {
    Bitmap TextBackground;
    int TextX = 0;
    int TextY = 0;
    bool TextShown = false;
    int ScrollBar1 = 0;
    int ScrollBar2 = 0;
    int ScrollBar1Max = 1000;
    int ScrollBar2Max = 1000;

    void EraseText(Bitmap& result) const;
    void WriteText(Bitmap& result, const TextSettings& settings, const TextRasteriser& rasteriser);
    void PreviewRedraw(Bitmap& result, int SW, int SH, const TextSettings& settings,
                       const TextRasteriser& rasteriser);
    void Activate(Bitmap& result, int SW, int SH, const TextSettings& settings,
                  const TextRasteriser& rasteriser);
    void Confirm(Bitmap& result, const TextSettings& settings, const TextRasteriser& rasteriser);
    void Close(Bitmap& result);
};

// The finishing pass's text step: activation, confirmation, closing.
void ApplyTextOverlay(Bitmap& result, int SW, int SH, TextSettings& settings,
                      const TextRasteriser& rasteriser);

}  // namespace gr::reference
