#pragma once
// A text rasteriser without a font engine, for the engine's tests: every character is a cell of
// hatched pixels whose pattern depends on the character, so drawn text has edges that the 2 x 2
// averaging mixes, and a wrong offset, size or clip shows in the bytes.

#include <algorithm>

#include "engine/text/text_overlay.h"

namespace gr::test {

class BlockFont : public TextRasteriser {
  public:
    // The advance of one character; bold cells are one pixel wider.
    static int cellWidth(const TextFont& font) { return std::max(1, font.size / 2) + (font.bold ? 1 : 0); }
    static int cellHeight(const TextFont& font) { return std::max(1, font.size + font.size / 3); }

    int textWidth(const TextFont& font, const std::string& text) const override {
        return static_cast<int>(text.size()) * cellWidth(font);
    }
    int textHeight(const TextFont& font, const std::string&) const override { return cellHeight(font); }
    // Italic cells lean right by up to a quarter of their height.
    int overhang(const TextFont& font) const override { return cellHeight(font) / 4 + 1; }
    void drawText(Bitmap& picture, int x, int y, const TextFont& font, ColourValue colour,
                  const std::string& text) const override {
        const int cw = cellWidth(font);
        const int ch = cellHeight(font);
        for (std::size_t k = 0; k < text.size(); ++k) {
            const int code = static_cast<unsigned char>(text[k]);
            if (code == ' ') continue;
            for (int py = 1; py < ch - 1; ++py) {
                // Italic leans: the upper rows move right.
                const int lean = font.italic ? (ch - py) / 4 : 0;
                for (int px = 0; px < cw - 1; ++px) {
                    if ((px * 3 + py * 5 + code) % 4 == 0) continue;  // holes, so edges are everywhere
                    const int X = x + static_cast<int>(k) * cw + px + lean;
                    const int Y = y + py;
                    if (X < 0 || Y < 0 || X >= picture.width() || Y >= picture.height()) continue;
                    std::uint8_t* p = picture.row(Y) + 3 * X;
                    p[0] = static_cast<std::uint8_t>(colourBlue(colour));
                    p[1] = static_cast<std::uint8_t>(colourGreen(colour));
                    p[2] = static_cast<std::uint8_t>(colourRed(colour));
                }
            }
        }
    }
};

}  // namespace gr::test
