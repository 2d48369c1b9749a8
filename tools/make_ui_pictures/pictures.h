#pragma once
// The drawings behind the interface's pictures. Each drawing is made in its own logical coordinates
// (a tool button is 32 x 32 units) and rendered at 1x and 2x, so the HiDPI variants are the same
// drawing, not an upscaled bitmap.

#include <QImage>
#include <QPainter>
#include <QString>
#include <span>

namespace uipics {

struct NamedDrawing {
    const char* name;  // file name without ".png"
    void (*draw)(QPainter&);
};

// The fourteen tool-button drawings, 32 x 32 units each.
std::span<const NamedDrawing> toolButtonDrawings();

// Renders a drawing of logicalWidth x logicalHeight units at the given scale on a transparent (or,
// with opaque, white) picture.
QImage render(int logicalWidth, int logicalHeight, qreal scale, void (*draw)(QPainter&), bool opaque = false);

// The 512 x 512 light grey tile behind the pictures and the windows; it wraps around seamlessly.
QImage backgroundTile();
// The 1 x 20 column the progress bar is drawn with.
QImage progressStripe();

// 376 x 109 units, on white: the splash window's logo.
void drawLogo(QPainter& p);
// 150 x 52 units: the parameters window's start button with the given words.
QImage startButton(const QString& words, int scale);
// 256 x 256 units: the program's icon.
void drawProgramIcon(QPainter& p);
// 32 x 32 pixels per scale: the open hand shown over pictures that can be dragged; its hot spot is
// (15, 15) at 1x.
QImage handCursor(int scale);

// 1225 x 75 units, on white: the about window's banner (logo, notice line, logo again).
void drawBanner(QPainter& p);
// 124 x 26 units per scale: the donation window's rounded yellow button with the given words.
QImage donateButton(const QString& words, int scale);
// The program's icon as SVG text, for the icon theme's scalable size.
QString programIconSvg();

// Fonts are loaded from files, never picked by name from whatever the machine has, so the pictures
// come out the same wherever the tool runs; a missing file stops the tool.
QString loadFontFile(const QString& path);

}  // namespace uipics
