// The tool-button drawings. One visual language for all of them: a 1-unit outline a shade darker than
// the fill, a vertical gradient lit from above, and a thin inner highlight. Outlines of odd width sit
// on half units so they land on whole pixels at 1x and 2x alike.

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <array>
#include <cmath>

#include "pictures.h"

namespace uipics {
namespace {

// Paints the tool buttons as vector drawings on a canvas of 32 x 32 units and pairs each with the
// name its picture is saved under. A drawing works from back to front, since later shapes cover
// earlier ones, and mostly uses the shared helpers for gradients, outlined shapes, lines and
// sheets. The painter's pen and brush are shared state: the helpers change them and do not put
// them back, so code that paints directly has to set its own first. toolButtonDrawings hands the
// finished table to the caller, which picks the scale.
const QColor kInk(46, 52, 54);           // darkest outline
const QColor kPaperEdge(110, 118, 124);  // outline of white sheets
const QColor kLine(150, 170, 196);       // text lines on sheets

// y0 and y1 are canvas coordinates, not relative to the shape filled. Beyond them the end colours
// simply continue, so callers can pass rounded bounds such as 3 and 29 for a body from 3.5 to
// 28.5.
QLinearGradient vertical(qreal y0, qreal y1, const QColor& top, const QColor& bottom) {
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// The outline is centred on the path, so the painted shape reaches half the width beyond it: with
// width 1, an edge at 3.5 covers 3 to 4. Pen and brush stay set afterwards.
void shape(QPainter& p, const QPainterPath& path, const QBrush& fill, const QColor& outline,
           qreal width = 1) {
    p.setBrush(fill);
    p.setPen(QPen(outline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// Takes two opposite corners, not a size: 3.5 to 28.5 gives 25 units, or 26 with a 1-unit outline.
QPainterPath roundedRect(qreal x0, qreal y0, qreal x1, qreal y1, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), radius, radius);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        // Without the moveTo, the path would start with a line from (0, 0).
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    // Joins the last point to the first, so callers do not repeat it and the outline has no gap.
    path.closeSubpath();
    return path;
}

// A flat cap stops exactly at the end points, while a round cap adds half the width at each end.
// Only the pen is changed, not the brush.
void line(QPainter& p, qreal x0, qreal y0, qreal x1, qreal y1, const QColor& c, qreal width = 1,
          Qt::PenCapStyle cap = Qt::FlatCap) {
    p.setPen(QPen(c, width, Qt::SolidLine, cap, Qt::RoundJoin));
    p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
}

// A white sheet with a folded top-right corner and a few lines of text.
void sheet(QPainter& p, qreal x0, qreal y0, qreal x1, qreal y1, int lines) {
    const qreal fold = 5;
    // The body leaves out the corner along a diagonal, and the darker triangle drawn next lies
    // inside that diagonal as the turned-down flap. A sheet must therefore be larger than the fold
    // both ways.
    QPainterPath body = polygon({{x0, y0}, {x1 - fold, y0}, {x1, y0 + fold}, {x1, y1}, {x0, y1}});
    shape(p, body, vertical(y0, y1, Qt::white, QColor(232, 236, 240)), kPaperEdge);
    QPainterPath corner = polygon({{x1 - fold, y0}, {x1 - fold, y0 + fold}, {x1, y0 + fold}});
    shape(p, corner, QColor(214, 220, 226), kPaperEdge);
    for (int i = 0; i < lines; ++i) {
        // Lines are 3 units apart and stop 2 units above the bottom edge. On the paste sheet, from
        // 10.5 to 26.5, they fall at 15.5, 18.5, 21.5 and 24.5; a fifth at 27.5 is past the limit
        // and ends the loop.
        const qreal y = y0 + 5 + 3 * i;
        if (y > y1 - 2) break;
        // The last requested line is cut short like the end of a paragraph: on a sheet from 4.5 to
        // 20.5 it stops at 13.3, the others at 17.5.
        const qreal right = (i == lines - 1) ? x0 + (x1 - x0) * 0.55 : x1 - 3;
        line(p, x0 + 3, y, right, y, kLine);
    }
}

// A magnifying glass; the lens is centred at (13, 13).
void magnifier(QPainter& p) {
    // Handle first, so the rim covers its end.
    line(p, 20, 20, 27.5, 27.5, kInk, 6, Qt::RoundCap);
    // The narrower stroke leaves (6 - 2.5) / 2 = 1.75 units of ink on either side as the outline.
    line(p, 20.5, 20.5, 27, 27, QColor(120, 126, 130), 2.5, Qt::RoundCap);
    // The gradient's centre lies up and to the left of the lens's own, which puts the bright spot
    // on the lit side.
    QRadialGradient glass(QPointF(10, 9), 12);
    glass.setColorAt(0, QColor(255, 255, 255));
    glass.setColorAt(1, QColor(196, 220, 244));
    QPainterPath lens;
    lens.addEllipse(QPointF(13, 13), 9.5, 9.5);
    p.setBrush(glass);
    p.setPen(QPen(kInk, 2.5));
    p.drawPath(lens);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, so this
    // glint runs from 100 to 170 degrees, at the upper left.
    p.drawArc(QRectF(6, 6, 14, 14), 100 * 16, 70 * 16);
}

void drawOpen(QPainter& p) {
    const QColor edge(143, 98, 16);
    QPainterPath back =
        polygon({{2.5, 5.5}, {11.5, 5.5}, {13.5, 8.5}, {26.5, 8.5}, {26.5, 26.5}, {2.5, 26.5}});
    shape(p, back, vertical(5, 27, QColor(233, 182, 74), QColor(196, 139, 30)), edge);
    sheet(p, 6.5, 10.5, 24.5, 24.5, 3);
    // Drawn after the sheet, the front hides it from 14.5 down, leaving only its top 4 units in
    // sight. Its top edge is shifted 4 units right of its bottom edge, so the folder looks open.
    QPainterPath front = polygon({{6.5, 14.5}, {30.5, 14.5}, {26.5, 26.5}, {2.5, 26.5}});
    shape(p, front, vertical(14, 27, QColor(252, 216, 112), QColor(233, 170, 48)), edge);
    line(p, 7.5, 15.5, 29, 15.5, QColor(255, 240, 190));
}

void drawSave(QPainter& p) {
    const QColor edge(27, 63, 115);
    shape(p, roundedRect(3.5, 3.5, 28.5, 28.5, 2.5),
          vertical(3, 29, QColor(84, 150, 226), QColor(38, 92, 168)), edge);
    // Metal shutter with its window.
    shape(p, roundedRect(9.5, 3.5, 22.5, 12.5, 1),
          vertical(3, 13, QColor(238, 242, 246), QColor(176, 188, 200)), edge);
    // fillRect uses neither pen nor brush, so the window has no outline and keeps whole-unit
    // edges.
    p.fillRect(QRectF(17, 5, 3, 6), edge);
    // Label.
    shape(p, roundedRect(7.5, 16.5, 24.5, 28.5, 1), vertical(16, 29, Qt::white, QColor(228, 232, 238)), edge);
    line(p, 10, 20.5, 22, 20.5, kLine);
    line(p, 10, 23.5, 22, 23.5, kLine);
    line(p, 4.5, 5, 4.5, 27, QColor(140, 190, 240));
}

void drawCopy(QPainter& p) {
    sheet(p, 4.5, 3.5, 20.5, 23.5, 5);
    // Shifted 7 units right and 5 down, and drawn second so that it lies on top.
    sheet(p, 11.5, 8.5, 27.5, 28.5, 6);
}

void drawPaste(QPainter& p) {
    const QColor wood(107, 74, 38);
    shape(p, roundedRect(5.5, 5.5, 26.5, 29.5, 2),
          vertical(5, 30, QColor(206, 164, 116), QColor(154, 111, 66)), wood);
    sheet(p, 8.5, 10.5, 23.5, 26.5, 5);
    shape(p, roundedRect(11.5, 2.5, 20.5, 8.5, 1.5),
          vertical(2, 9, QColor(238, 238, 236), QColor(136, 138, 133)), QColor(85, 87, 83));
    p.fillRect(QRectF(14, 3, 4, 2), QColor(85, 87, 83));
}

void drawModifySource(QPainter& p) {
    // A photograph of a landscape...
    shape(p, roundedRect(2.5, 5.5, 23.5, 25.5, 1), vertical(5, 26, Qt::white, QColor(226, 230, 234)),
          kPaperEdge);
    const QRectF view(4.5, 7.5, 17, 16);
    // shape left an outline pen set; without this the sky, sun and hills would be outlined too.
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(7, 24, QColor(112, 176, 236), QColor(206, 232, 250)));
    p.drawRect(view);
    p.setBrush(QColor(255, 204, 51));
    p.drawEllipse(QPointF(17, 11.5), 2.2, 2.2);
    QPainterPath hills =
        polygon({{4.5, 23.5}, {4.5, 18}, {9, 13.5}, {13, 17.5}, {15.5, 15.5}, {21.5, 21}, {21.5, 23.5}});
    p.setBrush(vertical(13, 24, QColor(104, 180, 84), QColor(52, 120, 44)));
    p.drawPath(hills);
    // The frame is stroked after the sky and hills to cover their edges, and with no brush so that
    // it does not paint over them.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kPaperEdge, 1));
    p.drawRect(view);
    // ...touched by a magic wand.
    line(p, 14, 29, 26, 13, kInk, 4, Qt::RoundCap);
    line(p, 14, 29, 26, 13, QColor(70, 76, 80), 2, Qt::RoundCap);
    // The white tip is the last fifth of the wand: 26 - 0.2 * 12 = 23.6 and 13 + 0.2 * 16 = 16.2.
    // If the wand moves, this point moves with it.
    line(p, 23.6, 16.2, 26, 13, Qt::white, 2, Qt::RoundCap);
    QPainterPath star =
        polygon({{27, 4}, {28.2, 7.8}, {32, 9}, {28.2, 10.2}, {27, 14}, {25.8, 10.2}, {22, 9}, {25.8, 7.8}});
    shape(p, star, vertical(4, 14, QColor(255, 236, 120), QColor(245, 180, 20)), QColor(176, 118, 0), 0.8);
}

void drawRevert(QPainter& p) {
    // A counter-clockwise arrow: back to how the photo was.
    const QRectF ring(5, 6, 21, 21);
    QPainterPath arc;
    arc.arcMoveTo(ring, 150);
    // Path arcs take whole degrees, unlike drawArc. The negative sweep runs clockwise from 150 to
    // -130 degrees, leaving an 80-degree gap on the left.
    arc.arcTo(ring, 150, -280);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(24, 82, 160), 6, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);
    p.setPen(QPen(QColor(86, 156, 236), 3.5, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);
    // Arrow head at the start of the arc, pointing back against the arc's direction.
    const QPointF tip = arc.pointAtPercent(0);
    const qreal angle = qDegreesToRadians(arc.angleAtPercent(0));
    // The path's angle is counter-clockwise with y upwards, so its direction on the canvas is
    // (cos, -sin), negated here to point backwards. At the start the angle is about 60 degrees,
    // giving roughly (-0.5, 0.87): down and to the left, into the gap.
    const QPointF along(-std::cos(angle), std::sin(angle));  // y grows downwards
    const QPointF across(-along.y(), along.x());
    // The point lies 6 units ahead of the arc's start; the base lies 2.5 behind it and is 12 wide,
    // so it overlaps the end of the stroke.
    QPainterPath head =
        polygon({tip + along * 6.0, tip - along * 2.5 + across * 6.0, tip - along * 2.5 - across * 6.0});
    shape(p, head, vertical(tip.y() - 6, tip.y() + 6, QColor(110, 176, 246), QColor(56, 124, 210)),
          QColor(24, 82, 160));
}

void drawParameters(QPainter& p) {
    const std::array<qreal, 3> ys{7.5, 16.5, 25.5};
    const std::array<qreal, 3> knobs{11, 21, 15};
    const std::array<QColor, 3> colours{QColor(64, 140, 230), QColor(60, 170, 90), QColor(236, 140, 40)};
    // The three arrays are read in step, one slider per index. knobs holds the centres: 11 gives a
    // knob from 7.5 to 14.5.
    for (int i = 0; i < 3; ++i) {
        line(p, 4, ys[i], 28, ys[i], QColor(120, 128, 136), 3, Qt::RoundCap);
        line(p, 4, ys[i], 28, ys[i], QColor(210, 216, 222), 1, Qt::RoundCap);
        const QColor c = colours[i];
        shape(p, roundedRect(knobs[i] - 3.5, ys[i] - 5, knobs[i] + 3.5, ys[i] + 5, 1.5),
              vertical(ys[i] - 5, ys[i] + 5, c.lighter(135), c), c.darker(170));
        line(p, knobs[i] - 1.5, ys[i] - 3, knobs[i] + 1.5, ys[i] - 3, QColor(255, 255, 255, 150));
    }
}

void drawText(QPainter& p) {
    // A bold capital A followed by a text cursor.
    QPainterPath a = polygon({{2.5, 27.5},
                              {11, 4.5},
                              {16, 4.5},
                              {24.5, 27.5},
                              {19.5, 27.5},
                              {17.8, 22.5},
                              {9.2, 22.5},
                              {7.5, 27.5}});
    a.addPath(polygon({{10.5, 18.5}, {16.5, 18.5}, {13.5, 9.5}}));
    // Under the odd-even rule the inner triangle counts as outside the letter, so it stays open
    // whichever way its points run.
    a.setFillRule(Qt::OddEvenFill);
    shape(p, a, vertical(4, 28, QColor(78, 88, 96), QColor(30, 36, 40)), QColor(20, 24, 28));
    line(p, 28.5, 7, 28.5, 28, QColor(47, 128, 237), 2);
    line(p, 26, 6.5, 31, 6.5, QColor(47, 128, 237), 1);
    line(p, 26, 28.5, 31, 28.5, QColor(47, 128, 237), 1);
}

void drawPrint(QPainter& p) {
    const QColor edge(85, 87, 83);
    sheet(p, 8.5, 2.5, 23.5, 14.5, 2);
    shape(p, roundedRect(2.5, 11.5, 29.5, 24.5, 2.5),
          vertical(11, 25, QColor(244, 244, 242), QColor(170, 174, 168)), edge);
    // The slot spans 19 to 21 and the page below starts at 20.5, so the page seems to come out of
    // it.
    p.fillRect(QRectF(7, 19, 18, 2), QColor(60, 62, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(78, 200, 80));
    p.drawEllipse(QPointF(25.5, 15), 1.4, 1.4);
    // The printed page coming out.
    QPainterPath out = polygon({{8.5, 20.5}, {23.5, 20.5}, {23.5, 29.5}, {8.5, 29.5}});
    shape(p, out, vertical(20, 30, QColor(250, 250, 250), Qt::white), kPaperEdge);
    line(p, 11, 23.5, 21, 23.5, kLine);
    line(p, 11, 26.5, 17, 26.5, kLine);
}

void drawAbout(QPainter& p) {
    QRadialGradient g(QPointF(12, 9), 18);
    g.setColorAt(0, QColor(120, 180, 250));
    g.setColorAt(1, QColor(36, 100, 196));
    QPainterPath disc;
    disc.addEllipse(QPointF(16, 16), 13.5, 13.5);
    shape(p, disc, g, QColor(22, 70, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The letter i is put together from overlapping shapes without a pen, so no font is needed and
    // the parts merge.
    p.drawEllipse(QPointF(16, 9.5), 2.4, 2.4);
    p.drawRoundedRect(QRectF(14, 13.5, 4, 11.5), 1, 1);
    p.drawRect(QRectF(12.5, 13.5, 3, 2));
    p.drawRect(QRectF(12.5, 23, 7, 2));
}

void drawDonate(QPainter& p) {
    const QColor edge(92, 64, 51);
    // Steam.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(160, 168, 176), 1.5, Qt::SolidLine, Qt::RoundCap));
    for (qreal x : {10.0, 15.0, 20.0}) {
        QPainterPath s;
        s.moveTo(x, 11);
        s.cubicTo(x - 2.5, 8.5, x + 2.5, 6.5, x, 3);
        p.drawPath(s);
    }
    // Saucer.
    QPainterPath saucer;
    saucer.addEllipse(QRectF(2.5, 25.5, 26, 5));
    shape(p, saucer, vertical(25, 31, QColor(250, 250, 248), QColor(200, 204, 206)), edge);
    // Handle.
    p.setBrush(Qt::NoBrush);
    // A wide dark stroke under a narrower light one leaves a 1-unit outline on both sides. The
    // pen's default square caps carry the ends further left, where the cup drawn next covers them.
    p.setPen(QPen(edge, 4));
    p.drawArc(QRectF(20, 15, 8, 8), -90 * 16, 180 * 16);
    p.setPen(QPen(QColor(240, 236, 230), 2));
    p.drawArc(QRectF(20, 15, 8, 8), -90 * 16, 180 * 16);
    // Cup and coffee.
    QPainterPath cup;
    cup.moveTo(5.5, 12.5);
    cup.lineTo(24.5, 12.5);
    cup.lineTo(23, 24);
    cup.cubicTo(22.5, 27, 20, 28, 17, 28);
    cup.lineTo(13, 28);
    cup.cubicTo(10, 28, 7.5, 27, 7, 24);
    cup.closeSubpath();
    shape(p, cup, vertical(12, 28, Qt::white, QColor(214, 208, 200)), edge);
    QPainterPath coffee;
    coffee.addEllipse(QRectF(6.5, 11.5, 17, 3));
    shape(p, coffee, QColor(111, 78, 55), edge);
    // A small red heart on the cup: it is about giving.
    QPainterPath heart;
    // The heart starts and ends at its lower tip and mirrors itself about x = 15: a control point
    // at 10.5 has its partner at 19.5. Change both sides together.
    heart.moveTo(15, 24.5);
    heart.cubicTo(10.5, 21, 11.5, 17, 13.5, 17.3);
    heart.cubicTo(14.3, 17.4, 14.8, 18, 15, 18.6);
    heart.cubicTo(15.2, 18, 15.7, 17.4, 16.5, 17.3);
    heart.cubicTo(18.5, 17, 19.5, 21, 15, 24.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 60, 60));
    p.drawPath(heart);
}

void drawZoomOut(QPainter& p) {
    magnifier(p);
    // Centred on the lens; with its round caps the bar spans 7.25 to 18.75, clear of the rim.
    line(p, 8.5, 13, 17.5, 13, kInk, 2.5, Qt::RoundCap);
}

void drawZoomIn(QPainter& p) {
    magnifier(p);
    line(p, 8.5, 13, 17.5, 13, kInk, 2.5, Qt::RoundCap);
    line(p, 13, 8.5, 13, 17.5, kInk, 2.5, Qt::RoundCap);
}

void drawZoom100(QPainter& p) {
    magnifier(p);
    // "1:1" built from whole units, readable at 32 x 32.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // x is the left end of the digit's small flag, and the stem starts 1 unit further right: for
    // 8.0 it covers 9 to 10.5. The colon's dots stand between the two digits.
    for (qreal x : {8.0, 15.5}) {
        p.drawRect(QRectF(x + 1, 9, 1.5, 8));
        p.drawRect(QRectF(x, 10, 1, 1.2));
    }
    p.drawRect(QRectF(12.5, 10.5, 1.5, 1.5));
    p.drawRect(QRectF(12.5, 14.5, 1.5, 1.5));
}

// The names become file names, so each must be unique. A new entry here is enough for main to
// write its 1x and 2x pictures.
const NamedDrawing kToolButtons[] = {
    {"open", drawOpen},
    {"save", drawSave},
    {"copy", drawCopy},
    {"paste", drawPaste},
    {"modify", drawModifySource},
    {"revert", drawRevert},
    {"parameters", drawParameters},
    {"text", drawText},
    {"print", drawPrint},
    {"about", drawAbout},
    {"donate", drawDonate},
    {"zoomout", drawZoomOut},
    {"zoom100", drawZoom100},
    {"zoomin", drawZoomIn},
};

}  // namespace

// The span refers to the static table without copying it, so it stays valid while the program
// runs, and its length follows the table.
std::span<const NamedDrawing> toolButtonDrawings() {
    return kToolButtons;
}

}  // namespace uipics
