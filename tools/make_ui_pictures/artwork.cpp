// The larger pictures: background tile, progress stripe, splash logo, start buttons, program icon and
// the hand cursor. The pencil is the program's motif; the logo and the icon draw the same one.

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "pictures.h"

namespace uipics {
namespace {

// Paints pictures with QPainter, or pixel by pixel, and returns them as QImage. drawLogo and
// drawProgramIcon work in logical units on a painter they are given and fit the function pointer
// render() takes; render() owns the image, background and scale. The other pictures create and
// return their own image. The logo and the icon share drawPencil and graphiteStroke, while the
// tile and the strokes take their irregularity from Noise, whose fixed seeds make the order of its
// calls part of the picture.
const QColor kGraphite(58, 63, 68);

QLinearGradient vertical(qreal y0, qreal y1, const QColor& top, const QColor& bottom) {
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// A small deterministic generator, so the tile and the sketchy strokes are the same on every run.
class Noise {
  public:
    // The seed must not be zero: the shifts and xors below would then leave the state at zero for
    // good.
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    // 0..1
    double next() {
        // A xorshift step: three shifts, each folded back into the 32-bit state. Bits shifted out
        // at the left are meant to be lost.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The divisor is the largest 32-bit value, so exactly 1.0 can come out; code that scales
        // the result has to allow for it.
        return static_cast<double>(state_) / 4294967295.0;
    }

  private:
    std::uint32_t state_;
};

// Value noise on a lattice that wraps around the tile, so copies of the tile meet without a seam.
std::vector<double> periodicNoise(int size, int cell, std::uint32_t seed) {
    // The lattice has n x n points. The cell must divide size exactly, or the wrap falls inside a
    // cell and a seam shows: 512 / 128 gives 4, but 512 / 100 gives 5 and leaves 12 pixels over. A
    // cell larger than size would make n zero, and the % below would divide by it.
    const int n = size / cell;
    Noise rnd(seed);
    std::vector<double> lattice(static_cast<std::size_t>(n * n));
    for (double& v : lattice)
        v = rnd.next() * 2 - 1;
    // The index wraps because the last cell asks for lattice point n. With size 512 and cell 128,
    // x = 511 lies in cell 3 and blends towards point 4, which is point 0, the value the next copy
    // of the tile starts with.
    auto at = [&](int i, int j) { return lattice[static_cast<std::size_t>(((j % n) * n) + (i % n))]; };
    // Flat at both ends (0.25 becomes about 0.16), so the slope does not jump where cells meet and
    // the lattice leaves no creases.
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    std::vector<double> out(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        const int j = y / cell;
        const double fy = smooth(static_cast<double>(y % cell) / cell);
        for (int x = 0; x < size; ++x) {
            const int i = x / cell;
            const double fx = smooth(static_cast<double>(x % cell) / cell);
            // Blends the four surrounding lattice points, first across, then down. The weights add
            // up to 1, so the result stays within -1..1. With a cell of 1 both fractions are 0 and
            // each pixel is simply its own lattice value.
            const double top = at(i, j) * (1 - fx) + at(i + 1, j) * fx;
            const double bottom = at(i, j + 1) * (1 - fx) + at(i + 1, j + 1) * fx;
            out[static_cast<std::size_t>(y * size + x)] = top * (1 - fy) + bottom * fy;
        }
    }
    return out;
}

// A pencil lying along +x from its tip at the origin, width w across, length l.
void pencilAlongX(QPainter& p, qreal l, qreal w) {
    // The parts are cut at fixed fractions of the length. For the icon's 232 x 36 pencil the cone
    // ends at 39.4, the lead at 14.2, the ferrule starts at 194.9 and the eraser at 211.1.
    // programIconSvg repeats these fractions, so change both together.
    const qreal h = w / 2;
    const qreal cone = l * 0.17;
    const qreal lead = cone * 0.36;
    const qreal ferrule = l * 0.84;
    const qreal eraser = l * 0.91;
    const QColor outline(70, 52, 24);
    // The outline grows with the pencil but never gets thinner than one unit: width 36 gives 2.25,
    // width 16 gives 1.
    const qreal pen = std::max(1.0, w / 16);

    // Soft shadow on the paper, below and to the right.
    p.save();
    // The offset is in the pencil's own axes and turns with it. At -45 degrees (0.18, 0.32) of the
    // width becomes about (0.35, 0.10), still right and slightly down; a very different angle
    // would throw the shadow elsewhere.
    p.translate(w * 0.18, w * 0.32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 38));
    QPainterPath shadow;
    shadow.moveTo(0, 0);
    shadow.lineTo(cone, -h);
    shadow.lineTo(l - h * 0.6, -h);
    shadow.quadTo(l, -h, l, 0);
    shadow.quadTo(l, h, l - h * 0.6, h);
    shadow.lineTo(cone, h);
    shadow.closeSubpath();
    p.drawPath(shadow);
    p.restore();

    // Body: three facets of the hexagonal barrel, lit from above.
    const QRectF body(QPointF(cone, -h), QPointF(ferrule, h));
    QLinearGradient barrel(0, -h, 0, h);
    // Each pair of stops 0.01 apart makes a sharp edge between flat colours. The edges lie near
    // one and two thirds of the width, where the scallops of the wood meet.
    barrel.setColorAt(0.00, QColor(255, 214, 102));
    barrel.setColorAt(0.32, QColor(255, 214, 102));
    barrel.setColorAt(0.33, QColor(248, 190, 52));
    barrel.setColorAt(0.66, QColor(248, 190, 52));
    barrel.setColorAt(0.67, QColor(214, 148, 24));
    barrel.setColorAt(1.00, QColor(214, 148, 24));
    p.setPen(QPen(outline, pen));
    p.setBrush(barrel);
    p.drawRect(body);

    // Sharpened wood, with the facets' scalloped edge.
    QPainterPath wood;
    // Starts slightly before the end of the lead, so the graphite point painted next covers the
    // joint.
    wood.moveTo(lead * 0.98, -h * 0.36);
    wood.lineTo(cone, -h);
    wood.quadTo(cone - w * 0.12, -h / 3, cone, -h / 3);
    wood.quadTo(cone - w * 0.12, h / 3, cone, h / 3);
    wood.quadTo(cone - w * 0.12, h, cone, h);
    wood.lineTo(lead * 0.98, h * 0.36);
    wood.closeSubpath();
    p.setBrush(vertical(-h, h, QColor(246, 218, 180), QColor(214, 172, 122)));
    p.drawPath(wood);

    // Graphite point.
    QPainterPath point;
    point.moveTo(0, 0);
    // The factor 0.36 is also the lead's share of the cone, so the sides of the point run on in
    // one straight line into the wood.
    point.lineTo(lead, -h * 0.36);
    point.lineTo(lead, h * 0.36);
    point.closeSubpath();
    p.setBrush(vertical(-h, h, QColor(110, 116, 122), QColor(36, 40, 44)));
    p.setPen(QPen(QColor(30, 32, 34), pen * 0.8));
    p.drawPath(point);

    // Ferrule with its rings.
    p.setPen(QPen(QColor(90, 94, 98), pen));
    p.setBrush(vertical(-h, h, QColor(236, 238, 240), QColor(150, 156, 162)));
    p.drawRect(QRectF(QPointF(ferrule, -h), QPointF(eraser, h)));
    p.setPen(QPen(QColor(120, 126, 132), pen * 0.8));
    for (int i = 1; i <= 2; ++i) {
        const qreal x = ferrule + (eraser - ferrule) * i / 3;
        // The rings stop one pen width short of the edges, so they do not run over the ferrule's
        // outline.
        p.drawLine(QPointF(x, -h + pen), QPointF(x, h - pen));
    }

    // Eraser.
    QPainterPath rubber;
    rubber.moveTo(eraser, -h);
    rubber.lineTo(l - h * 0.5, -h);
    rubber.quadTo(l, -h, l, 0);
    rubber.quadTo(l, h, l - h * 0.5, h);
    rubber.lineTo(eraser, h);
    rubber.closeSubpath();
    p.setPen(QPen(QColor(150, 60, 70), pen));
    p.setBrush(vertical(-h, h, QColor(250, 160, 170), QColor(214, 98, 112)));
    p.drawPath(rubber);
}

void drawPencil(QPainter& p, QPointF tip, qreal angleDegrees, qreal length, qreal width) {
    p.save();
    // Moving before turning makes the tip the pivot. Positive angles turn clockwise as y grows
    // downwards, so the negative angles used here raise the eraser end to the upper right.
    p.translate(tip);
    p.rotate(angleDegrees);
    pencilAlongX(p, length, width);
    p.restore();
}

// A graphite stroke: several thin, slightly wandering passes, like a line drawn by hand.
void graphiteStroke(QPainter& p, const QPainterPath& path, qreal width, std::uint32_t seed) {
    Noise rnd(seed);
    p.save();
    p.setBrush(Qt::NoBrush);
    for (int pass = 0; pass < 5; ++pass) {
        // Each pass shifts the whole path by up to 0.35 of the width down or up and 0.25 sideways.
        // Drawing dy, dx and alpha in another order would change every stroke.
        const qreal dy = (rnd.next() - 0.5) * width * 0.7;
        const qreal dx = (rnd.next() - 0.5) * width * 0.5;
        // Gives 90 to 160, so a single pass is translucent and the line darkens where passes
        // overlap.
        const int alpha = 90 + static_cast<int>(rnd.next() * 70);
        p.setPen(QPen(QColor(kGraphite.red(), kGraphite.green(), kGraphite.blue(), alpha), width * 0.45,
                      Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path.translated(dx, dy));
    }
    p.restore();
}

}  // namespace

// Registers the font file with Qt and returns its first family name, throwing std::runtime_error
// if the file does not load or holds no family. Qt needs a QGuiApplication to exist by then.
// Callers keep the result in a function-local static, so each registers its file once; after an
// exception the static stays unset and the next call tries again.
QString loadFontFile(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) throw std::runtime_error("cannot load the font file " + path.toStdString());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) throw std::runtime_error("no font family in " + path.toStdString());
    return families.front();
}

// Runs a drawing function on a fresh image, with the painter scaled so that the function can keep
// to logical units. It paints in premultiplied ARGB, and converts only after end() has released
// the image: to RGB888 for an opaque picture, otherwise to plain ARGB.
QImage render(int logicalWidth, int logicalHeight, qreal scale, void (*draw)(QPainter&), bool opaque) {
    QImage image(qRound(logicalWidth * scale), qRound(logicalHeight * scale),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled before painting. White stands
    // behind an opaque picture because RGB888 keeps no alpha.
    image.fill(opaque ? QColor(Qt::white) : QColor(Qt::transparent));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    draw(p);
    p.end();
    return opaque ? image.convertToFormat(QImage::Format_RGB888)
                  : image.convertToFormat(QImage::Format_ARGB32);
}

QImage backgroundTile() {
    constexpr int kSize = 512;
    // Broad, faint clouding and a fine grain, like a sheet of grey card; mean about 222, and kept
    // inside 188..244 so it never competes with the pictures in front of it.
    struct Octave {
        // Lattice spacing in pixels; it must divide kSize for the tile to join.
        int cell;
        // Largest deviation in grey levels, either way.
        double amplitude;
    };
    // The amplitudes add up to 15, so the sum stays within 207..237 and the clamp below only comes
    // into play if they are raised.
    const std::array<Octave, 5> octaves{{{128, 4.0}, {64, 3.0}, {16, 2.5}, {4, 2.0}, {1, 3.5}}};
    std::vector<double> sum(kSize * kSize, 222.0);
    std::uint32_t seed = 1969;
    for (const Octave& o : octaves) {
        // A new seed for each octave keeps their lattices unrelated. Reordering the octaves would
        // hand them other seeds and change the tile.
        const std::vector<double> n = periodicNoise(kSize, o.cell, seed++);
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] += n[i] * o.amplitude;
    }
    QImage tile(kSize, kSize, QImage::Format_RGB888);
    for (int y = 0; y < kSize; ++y) {
        uchar* row = tile.scanLine(y);
        for (int x = 0; x < kSize; ++x) {
            const double v = std::clamp(sum[static_cast<std::size_t>(y * kSize + x)], 188.0, 244.0);
            const auto grey = static_cast<uchar>(std::lround(v));
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
        }
    }
    return tile;
}

// One pixel wide, since the colour changes only from row to row: pale at both ends and deepest
// around the middle.
QImage progressStripe() {
    // Top row first, as red, green, blue: the green band the progress bar is drawn with.
    static const int kColours[20][3] = {
        {199, 213, 190}, {184, 213, 173}, {169, 219, 161}, {158, 227, 150}, {139, 223, 134},
        {119, 219, 116}, {99, 217, 96},   {74, 211, 66},   {54, 205, 44},   {38, 201, 27},
        {31, 198, 20},   {28, 198, 20},   {32, 199, 24},   {47, 204, 40},   {70, 212, 64},
        {95, 217, 91},   {122, 219, 121}, {154, 225, 152}, {186, 233, 183}, {196, 225, 195},
    };
    QImage stripe(1, 20, QImage::Format_RGB888);
    for (int y = 0; y < 20; ++y) {
        // Rows of a QImage are padded to four bytes, here three of colour and one unused, so each
        // row's start has to come from scanLine.
        uchar* px = stripe.scanLine(y);
        for (int c = 0; c < 3; ++c)
            px[c] = static_cast<uchar>(kColours[y][c]);
    }
    return stripe;
}

// Lays the logo out from the measured width of the name: underline and pencil move along if font
// or name change. It leaves its pen, brush and font set on the painter, so a caller that goes on
// drawing should save and restore, as drawSmallLogo does.
void drawLogo(QPainter& p) {
    static const QString family = loadFontFile("/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf");
    const QString name = QStringLiteral("Graphitorium");
    QFont font(family);
    font.setStyleName(QStringLiteral("Demi"));
    font.setPixelSize(42);
    // Has to be set before the metrics are taken, because textWidth must include the spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    const QFontMetricsF metrics(font);
    const qreal left = 12;
    const qreal baseline = 62;
    const qreal textWidth = metrics.horizontalAdvance(name);

    QPainterPath text;
    // Text as a path can be filled with a gradient and scales as a shape.
    text.addText(left, baseline, font, name);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(baseline - metrics.ascent(), baseline, QColor(88, 96, 104), QColor(40, 44, 48)));
    p.drawPath(text);

    // The underline the pencil has just drawn, ending at its point.
    const QPointF tip(left + textWidth + 14, 84);
    QPainterPath underline;
    underline.moveTo(left + 2, 82);
    // The control points lie below and then above the line, which gives it a slight wave.
    underline.cubicTo(left + textWidth * 0.35, 86, left + textWidth * 0.7, 80, tip.x(), tip.y());
    graphiteStroke(p, underline, 4.5, 7);

    // Painted after the underline, so the point covers the stroke's end. The eraser end comes out
    // about 57 units right of the tip and 72 above it.
    drawPencil(p, tip, -52, 92, 16);

    p.setPen(QColor(140, 146, 152));
    QFont small(family);
    small.setStyleName(QStringLiteral("Demi"));
    small.setPixelSize(12);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(small);
    p.drawText(QPointF(left + 3, 102), QStringLiteral("PHOTO  \u2192  DRAWING"));
}

// Draws a button of 150 x 52 units, back to front, at a whole-number scale. The layout is fixed;
// only the size of the words adapts.
QImage startButton(const QString& words, int scale) {
    static const QString family = loadFontFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf");
    QImage image(150 * scale, 52 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    // The button: a soft drop shadow, a light face and a thin border.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawRoundedRect(QRectF(2, 3, 147, 48), 9, 9);
    p.setBrush(vertical(1, 49, QColor(255, 255, 255), QColor(222, 228, 232)));
    p.setPen(QPen(QColor(140, 150, 160), 1));
    // The half-unit inset lets the one-unit border cover whole pixels, 0 to 1, instead of blurring
    // over two.
    p.drawRoundedRect(QRectF(0.5, 0.5, 147, 48), 8.5, 8.5);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.drawLine(QPointF(8, 1.5), QPointF(140, 1.5));

    // The green tick in its disc.
    QRadialGradient disc(QPointF(21, 17), 20);
    disc.setColorAt(0, QColor(118, 214, 96));
    disc.setColorAt(1, QColor(38, 150, 40));
    p.setBrush(disc);
    p.setPen(QPen(QColor(28, 110, 30), 1));
    p.drawEllipse(QPointF(25, 24.5), 15.5, 15.5);
    QPainterPath tick;
    tick.moveTo(17, 25);
    tick.lineTo(23, 31);
    tick.lineTo(34, 17.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 90, 24, 120), 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A wider, darker copy slightly lower gives the white tick a soft rim.
    p.drawPath(tick.translated(0, 0.8));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);

    // The words, as large as fit beside the tick.
    QFont font(family);
    font.setStyleName(QStringLiteral("Bold"));
    const QRectF room(46, 4, 98, 42);
    // Tries 22 down to 11 and keeps the first size at which the words take at most 98 units. Words
    // too wide even at 11 stay at 11, so 11 is the smallest size used. The metrics for centring
    // must be taken after this loop.
    int size = 22;
    for (; size > 10; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(words) <= room.width()) break;
    }
    const QFontMetricsF metrics(font);
    QPainterPath text;
    const qreal x = room.left() + (room.width() - metrics.horizontalAdvance(words)) / 2;
    // Centres the capitals, not the full line height: the baseline sits half a capital's height
    // below the middle, y = 25.
    const qreal baseline = room.center().y() + (metrics.capHeight()) / 2;
    text.addText(x, baseline, font, words);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    // A pale copy one unit lower makes the words look pressed in.
    p.drawPath(text.translated(0, 1));
    p.setBrush(vertical(baseline - metrics.capHeight(), baseline, QColor(60, 68, 76), QColor(30, 34, 38)));
    p.drawPath(text);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Works in a 256-unit square, from the shadow up to the pencil. programIconSvg holds the same
// coordinates as text, so a change to a shape or colour here has to be made there too.
void drawProgramIcon(QPainter& p) {
    // A card whose upper-left half is a colour photo and lower-right half the same scene in pencil,
    // with the pencil lying on the boundary: photo in, drawing out.
    const QRectF card(16, 16, 224, 224);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 34, 34);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawPath(cardPath.translated(0, 5));

    QPainterPath hills;
    // Runs from edge to edge of the square, beyond the card on both sides; the clip paths trim it.
    hills.moveTo(0, 170);
    hills.cubicTo(50, 118, 104, 112, 146, 146);
    hills.cubicTo(178, 170, 210, 150, 256, 126);
    hills.lineTo(256, 256);
    hills.lineTo(0, 256);
    hills.closeSubpath();
    QPainterPath front;
    front.moveTo(0, 214);
    front.cubicTo(70, 184, 150, 186, 256, 204);
    front.lineTo(256, 256);
    front.lineTo(0, 256);
    front.closeSubpath();
    const QPointF sun(82, 82);

    QPainterPath upperLeft;
    // Both triangles share the diagonal x + y = 256.
    upperLeft.moveTo(0, 0);
    upperLeft.lineTo(256, 0);
    upperLeft.lineTo(0, 256);
    upperLeft.closeSubpath();
    QPainterPath lowerRight;
    lowerRight.moveTo(256, 0);
    lowerRight.lineTo(256, 256);
    lowerRight.lineTo(0, 256);
    lowerRight.closeSubpath();

    // Photo half.
    p.save();
    // setClipPath replaces the earlier clip, so card and triangle are intersected as paths first.
    p.setClipPath(cardPath.intersected(upperLeft));
    p.fillRect(QRectF(0, 0, 256, 256), vertical(16, 190, QColor(96, 164, 232), QColor(206, 232, 250)));
    QRadialGradient glow(sun, 30);
    glow.setColorAt(0, QColor(255, 230, 110));
    glow.setColorAt(0.75, QColor(255, 196, 40));
    glow.setColorAt(1, QColor(240, 160, 20));
    p.setBrush(glow);
    // The radius 24 is smaller than the glow's 30, so the rim stops at 0.8 of the gradient, just
    // past the 0.75 stop.
    p.drawEllipse(sun, 24, 24);
    p.setBrush(vertical(112, 256, QColor(124, 194, 98), QColor(62, 132, 50)));
    p.drawPath(hills);
    p.setBrush(vertical(186, 256, QColor(72, 146, 58), QColor(40, 100, 36)));
    p.drawPath(front);
    p.restore();

    // Drawing half.
    p.save();
    p.setClipPath(cardPath.intersected(lowerRight));
    p.fillRect(QRectF(0, 0, 256, 256), vertical(16, 240, QColor(255, 255, 253), QColor(240, 238, 232)));
    // Narrowed to the front hill for the hatching, then set back to the whole half for the
    // outlines.
    p.setClipPath(cardPath.intersected(lowerRight).intersected(front));
    p.setPen(QPen(QColor(140, 146, 154), 2.5));
    // Each line follows x + y = k + 256, parallel to the diagonal. Starting at -256 brings the
    // lines in from the upper left corner, so the whole square is covered before clipping.
    for (int k = -256; k < 256; k += 10)
        p.drawLine(QPointF(k, 256), QPointF(k + 256, 0));
    p.setClipPath(cardPath.intersected(lowerRight));
    // The hill's upper edge again, as an open path: stroking the closed one would also draw its
    // sides and bottom.
    QPainterPath hillLine;
    hillLine.moveTo(0, 170);
    hillLine.cubicTo(50, 118, 104, 112, 146, 146);
    hillLine.cubicTo(178, 170, 210, 150, 256, 126);
    graphiteStroke(p, hillLine, 7, 11);
    QPainterPath frontLine;
    frontLine.moveTo(0, 214);
    frontLine.cubicTo(70, 184, 150, 186, 256, 204);
    graphiteStroke(p, frontLine, 7, 12);
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(150, 156, 162), 2));
    // Drawn after the clip is gone, so the border covers the edges of both halves.
    p.drawPath(cardPath);

    // The tip (46, 210) satisfies x + y = 256, so at -45 degrees the pencil's axis lies exactly on
    // the boundary, its far end near (210, 46).
    drawPencil(p, QPointF(46, 210), -45, 232, 36);
}

QImage handCursor(int scale) {
    // An open hand, palm towards the user: "grab the picture and move it". A cursor must be crisp,
    // so it is pixel art: the inside of the hand is listed row by row, the black outline is every
    // pixel beside the inside (edge neighbours only, which rounds the finger tips), and the gaps
    // between the fingers fall out as outline too.
    struct Span {
        // One run of inside pixels on row y, from x0 to x1 with both ends included.
        int y, x0, x1;
    };
    std::vector<Span> inside;
    // The fingers stand one column apart (12, 16 and 20 stay free) and run down to row 14, where
    // the palm's full rows take over from 15.
    const int fingerTop[4] = {5, 3, 4, 7};
    const int fingerX[4] = {9, 13, 17, 21};
    const int fingerWidth[4] = {3, 3, 3, 2};
    for (int f = 0; f < 4; ++f)
        for (int y = fingerTop[f]; y <= 14; ++y)
            inside.push_back({y, fingerX[f], fingerX[f] + fingerWidth[f] - 1});
    const Span palmAndThumb[] = {{11, 3, 5},  {12, 3, 6},  {13, 4, 7},   {14, 5, 8},
                                 {15, 6, 22}, {16, 7, 22}, {17, 7, 22},  {18, 8, 22},
                                 {19, 8, 22}, {20, 8, 22}, {21, 9, 22},  {22, 9, 22},
                                 {23, 9, 22}, {24, 9, 21}, {25, 10, 21}, {26, 11, 20}};
    inside.insert(inside.end(), std::begin(palmAndThumb), std::end(palmAndThumb));

    constexpr int kSize = 32;
    bool mask[kSize][kSize] = {};
    // Nothing checks the spans here, so they must stay within 0..31, and within 1..30 to leave
    // room for the outline. They now reach columns 3..22 and rows 3..26.
    for (const Span& s : inside)
        for (int x = s.x0; x <= s.x1; ++x)
            mask[s.y][x] = true;
    // Counts anything beyond the grid as outside, so the neighbour tests below can look past the
    // edge.
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize && mask[y][x]; };

    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Inside is tested first, so only outside pixels can turn black. Pixel (12, 10),
            // between two fingers, has inside pixels left and right and becomes outline.
            if (in(x, y))
                image.setPixel(x, y, qRgba(255, 255, 255, 255));
            else if (in(x - 1, y) || in(x + 1, y) || in(x, y - 1) || in(x, y + 1))
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    // Fast transformation repeats pixels without blending, so at a whole scale each becomes a
    // solid block and no grey edges appear.
    return scale == 1
               ? image
               : image.scaled(kSize * scale, kSize * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace uipics
