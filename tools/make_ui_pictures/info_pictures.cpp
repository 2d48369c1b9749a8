// The information windows' pictures (the about window's scrolling banner, the donation buttons) and
// the program's icon for the desktop: PNGs at every size a desktop's icon theme asks for, and the
// same card, photo half and pencil written out as SVG for the scalable slot.

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QStringList>
#include <QTextStream>
#include <algorithm>

#include "pictures.h"

namespace uipics {
namespace {

QLinearGradient vertical(qreal y0, qreal y1, const QColor& top, const QColor& bottom) {
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// The splash logo at 0.62 of its size, 233 x 68 units from (left, 3): one window's width.
void drawSmallLogo(QPainter& p, qreal left) {
    p.save();
    p.translate(left, 3);
    p.scale(0.62, 0.62);
    drawLogo(p);
    p.restore();
}

}  // namespace

void drawBanner(QPainter& p) {
    // The window shows 233 units of the banner at a time and scrolls it 1000 units to the left before
    // jumping back: the logo stands at both ends, so the jump lands on the picture it left.
    p.fillRect(QRectF(0, 0, 1225, 75), Qt::white);
    drawSmallLogo(p, 0);
    drawSmallLogo(p, 1000);

    // Between the two logos the about window writes the author's notice, in the interface language,
    // from 250 to 985 units; under it, a pencil line drawn as the logo's underline is.
    const qreal left = 250;
    const qreal right = 985;
    p.setPen(QPen(QColor(170, 174, 178), 1.2, Qt::SolidLine, Qt::RoundCap));
    QPainterPath line;
    line.moveTo(left, 52);
    line.cubicTo(left + 250, 55, left + 480, 49, right, 52);
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
}

QImage donateButton(const QString& words, int scale) {
    // A rounded yellow button: a warm gradient, a darker rim, the words in dark blue, bold.
    static const QString family = loadFontFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf");
    QImage image(124 * scale, 26 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const QRectF face(0.5, 0.5, 123, 25);
    p.setPen(QPen(QColor(196, 140, 20), 1));
    p.setBrush(vertical(0, 26, QColor(255, 236, 160), QColor(252, 190, 40)));
    p.drawRoundedRect(face, 12.5, 12.5);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    p.drawLine(QPointF(12, 2), QPointF(112, 2));

    QFont font(family);
    font.setStyleName(QStringLiteral("Bold"));
    int size = 15;
    for (; size > 8; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(words) <= 104) break;
    }
    const QFontMetricsF metrics(font);
    QPainterPath text;
    text.addText((124 - metrics.horizontalAdvance(words)) / 2, 13 + metrics.capHeight() / 2, font, words);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawPath(text.translated(0, 0.8));
    p.setBrush(QColor(20, 48, 110));
    p.drawPath(text);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QString programIconSvg() {
    // The same drawing as drawProgramIcon in the same 256-unit square: a rounded card, the photo half
    // upper left (sky, sun, two hills), the pencil half lower right (hatched front hill, graphite
    // lines), and the pencil on the diagonal.
    const QString hills = QStringLiteral("M0 170C50 118 104 112 146 146C178 170 210 150 256 126");
    const QString front = QStringLiteral("M0 214C70 184 150 186 256 204");
    QString hatching;
    for (int k = -256; k < 256; k += 10)
        hatching += QStringLiteral("M%1 256L%2 0").arg(k).arg(k + 256);

    // The pencil lies along +x from its point, then is turned by -45 degrees about (46, 210).
    const double l = 232, w = 36, h = w / 2;
    const double cone = l * 0.17, lead = cone * 0.36, ferrule = l * 0.84, eraser = l * 0.91;
    const auto n = [](double v) { return QString::number(v, 'f', 2); };

    QString svg;
    QTextStream s(&svg);
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
      << "<defs>\n"
      << " <clipPath id=\"card\"><rect x=\"16\" y=\"16\" width=\"224\" height=\"224\" "
         "rx=\"34\"/></clipPath>\n"
      << " <clipPath id=\"upperLeft\"><path d=\"M0 0L256 0L0 256Z\"/></clipPath>\n"
      << " <clipPath id=\"lowerRight\"><path d=\"M256 0L256 256L0 256Z\"/></clipPath>\n"
      << " <clipPath id=\"frontHill\"><path d=\"" << front << "L256 256L0 256Z\"/></clipPath>\n"
      << " <linearGradient id=\"sky\" x1=\"0\" y1=\"16\" x2=\"0\" y2=\"190\" "
         "gradientUnits=\"userSpaceOnUse\">"
      << "<stop offset=\"0\" stop-color=\"#60a4e8\"/><stop offset=\"1\" "
         "stop-color=\"#cee8fa\"/></linearGradient>\n"
      << " <linearGradient id=\"hill\" x1=\"0\" y1=\"112\" x2=\"0\" y2=\"256\" "
         "gradientUnits=\"userSpaceOnUse\">"
      << "<stop offset=\"0\" stop-color=\"#7cc262\"/><stop offset=\"1\" "
         "stop-color=\"#3e8432\"/></linearGradient>\n"
      << " <linearGradient id=\"field\" x1=\"0\" y1=\"186\" x2=\"0\" y2=\"256\" "
         "gradientUnits=\"userSpaceOnUse\">"
      << "<stop offset=\"0\" stop-color=\"#48923a\"/><stop offset=\"1\" "
         "stop-color=\"#286424\"/></linearGradient>\n"
      << " <linearGradient id=\"paper\" x1=\"0\" y1=\"16\" x2=\"0\" y2=\"240\" "
         "gradientUnits=\"userSpaceOnUse\">"
      << "<stop offset=\"0\" stop-color=\"#fffffd\"/><stop offset=\"1\" "
         "stop-color=\"#f0eee8\"/></linearGradient>\n"
      << " <radialGradient id=\"sun\" cx=\"82\" cy=\"82\" r=\"30\" gradientUnits=\"userSpaceOnUse\">"
      << "<stop offset=\"0\" stop-color=\"#ffe66e\"/><stop offset=\"0.75\" stop-color=\"#ffc428\"/>"
      << "<stop offset=\"1\" stop-color=\"#f0a014\"/></radialGradient>\n"
      << " <linearGradient id=\"barrel\" x1=\"0\" y1=\"" << n(-h) << "\" x2=\"0\" y2=\"" << n(h)
      << "\" gradientUnits=\"userSpaceOnUse\">"
      << "<stop offset=\"0\" stop-color=\"#ffd666\"/><stop offset=\"0.32\" stop-color=\"#ffd666\"/>"
      << "<stop offset=\"0.33\" stop-color=\"#f8be34\"/><stop offset=\"0.66\" stop-color=\"#f8be34\"/>"
      << "<stop offset=\"0.67\" stop-color=\"#d69418\"/><stop offset=\"1\" "
         "stop-color=\"#d69418\"/></linearGradient>\n"
      << "</defs>\n"
      << "<rect x=\"16\" y=\"21\" width=\"224\" height=\"224\" rx=\"34\" fill=\"#000\" "
         "fill-opacity=\"0.16\"/>\n"
      << "<g clip-path=\"url(#card)\">\n"
      << " <g clip-path=\"url(#upperLeft)\">\n"
      << "  <rect width=\"256\" height=\"256\" fill=\"url(#sky)\"/>\n"
      << "  <circle cx=\"82\" cy=\"82\" r=\"24\" fill=\"url(#sun)\"/>\n"
      << "  <path d=\"" << hills << "L256 256L0 256Z\" fill=\"url(#hill)\"/>\n"
      << "  <path d=\"" << front << "L256 256L0 256Z\" fill=\"url(#field)\"/>\n"
      << " </g>\n"
      << " <g clip-path=\"url(#lowerRight)\">\n"
      << "  <rect width=\"256\" height=\"256\" fill=\"url(#paper)\"/>\n"
      << "  <path clip-path=\"url(#frontHill)\" d=\"" << hatching
      << "\" stroke=\"#8c929a\" stroke-width=\"2.5\" fill=\"none\"/>\n"
      << "  <g fill=\"none\" stroke=\"#3a3f44\" stroke-opacity=\"0.75\" stroke-width=\"4\" "
         "stroke-linecap=\"round\">"
      << "<path d=\"" << hills << "\"/><path d=\"" << front << "\"/></g>\n"
      << " </g>\n"
      << "</g>\n"
      << "<rect x=\"16\" y=\"16\" width=\"224\" height=\"224\" rx=\"34\" fill=\"none\" stroke=\"#969ca2\" "
         "stroke-width=\"2\"/>\n"
      << "<g transform=\"translate(46 210) rotate(-45)\" stroke=\"#463418\" stroke-width=\"2.25\" "
         "stroke-linejoin=\"round\">\n"
      << " <path transform=\"translate(" << n(w * 0.18) << ' ' << n(w * 0.32) << ")\" stroke=\"none\" "
      << "fill=\"#000\" fill-opacity=\"0.15\" d=\"M0 0L" << n(cone) << ' ' << n(-h) << "L" << n(l - h * 0.6)
      << ' ' << n(-h) << "Q" << n(l) << ' ' << n(-h) << ' ' << n(l) << " 0Q" << n(l) << ' ' << n(h) << ' '
      << n(l - h * 0.6) << ' ' << n(h) << "L" << n(cone) << ' ' << n(h) << "Z\"/>\n"
      << " <rect x=\"" << n(cone) << "\" y=\"" << n(-h) << "\" width=\"" << n(ferrule - cone)
      << "\" height=\"" << n(w) << "\" fill=\"url(#barrel)\"/>\n"
      << " <path fill=\"#ecc896\" d=\"M" << n(lead * 0.98) << ' ' << n(-h * 0.36) << "L" << n(cone) << ' '
      << n(-h) << "L" << n(cone) << ' ' << n(h) << "L" << n(lead * 0.98) << ' ' << n(h * 0.36) << "Z\"/>\n"
      << " <path fill=\"#3c4044\" stroke=\"#1e2022\" d=\"M0 0L" << n(lead) << ' ' << n(-h * 0.36) << "L"
      << n(lead) << ' ' << n(h * 0.36) << "Z\"/>\n"
      << " <rect x=\"" << n(ferrule) << "\" y=\"" << n(-h) << "\" width=\"" << n(eraser - ferrule)
      << "\" height=\"" << n(w) << "\" fill=\"#c4c8cc\" stroke=\"#5a5e62\"/>\n"
      << " <path fill=\"#e87482\" stroke=\"#963c46\" d=\"M" << n(eraser) << ' ' << n(-h) << "L"
      << n(l - h * 0.5) << ' ' << n(-h) << "Q" << n(l) << ' ' << n(-h) << ' ' << n(l) << " 0Q" << n(l) << ' '
      << n(h) << ' ' << n(l - h * 0.5) << ' ' << n(h) << "L" << n(eraser) << ' ' << n(h) << "Z\"/>\n"
      << "</g>\n"
      << "</svg>\n";
    return svg;
}

}  // namespace uipics
