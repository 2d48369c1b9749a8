#include "textdraw/text_rasteriser.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <mutex>

namespace gr {
namespace {

constexpr const char* kBundledFontFolder = "/usr/share/wine/fonts";
constexpr const char* kBundledFontFiles[] = {"tahoma.ttf", "tahomabd.ttf"};

}  // namespace

void registerTextFonts() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* file : kBundledFontFiles) {
            const QString path =
                QDir(QString::fromLatin1(kBundledFontFolder)).filePath(QString::fromLatin1(file));
            if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
        }
    });
}

bool faceInstalled(const QString& face) {
    return !face.isEmpty() && QFontDatabase::hasFamily(face);
}

QString resolvedFace(const QString& face) {
    return faceInstalled(face) ? face : QString::fromLatin1(kFallbackFace);
}

int fontPixelSize(int points) {
    // MulDiv(points, 96, 72): the product over the divisor, rounded half away from zero.
    const long long product = static_cast<long long>(std::max(1, points)) * 96;
    return static_cast<int>((2 * product + 72) / 144);
}

QFont toQFont(const TextFont& font) {
    QFont q(resolvedFace(QString::fromStdString(font.face)));
    q.setPixelSize(fontPixelSize(font.size));
    q.setBold(font.bold);
    q.setItalic(font.italic);
    q.setUnderline(font.underline);
    q.setStrikeOut(font.strikeOut);
    // Hard pixels and unhinted outlines: the anti-aliasing is our own (2 x 2 blocks), and the program
    // and the command-line tool must draw the same bytes. Hinting would not give that: how Qt hints
    // depends on the application object and the platform's settings, and the two differ.
    q.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(true);
    return q;
}

TextFont fromQFont(const QFont& font) {
    TextFont t;
    t.face = font.family().toStdString();
    if (font.pointSize() > 0) {
        t.size = font.pointSize();
    } else if (font.pixelSize() > 0) {
        t.size = std::max(1, (font.pixelSize() * 72 + 48) / 96);
    }
    t.bold = font.bold();
    t.italic = font.italic();
    t.underline = font.underline();
    t.strikeOut = font.strikeOut();
    return t;
}

QtTextRasteriser::QtTextRasteriser() {
    registerTextFonts();
}

int QtTextRasteriser::textWidth(const TextFont& font, const std::string& text) const {
    if (text.empty()) return 0;
    return QFontMetrics(toQFont(font)).horizontalAdvance(QString::fromStdString(text));
}

int QtTextRasteriser::textHeight(const TextFont& font, const std::string&) const {
    return QFontMetrics(toQFont(font)).height();
}

void QtTextRasteriser::drawText(Bitmap& picture, int x, int y, const TextFont& font, ColourValue colour,
                                const std::string& text) const {
    if (text.empty() || picture.empty()) return;
    const QFont q = toQFont(font);
    const QFontMetrics metrics(q);
    const QString string = QString::fromStdString(text);
    // The rows and columns the glyphs can reach: the advance and the cell, with a cell's height of
    // room on every side for slanted and overhanging letters. Only that part of the picture is copied
    // out, drawn on and copied back.
    const int pad = overhang(font);
    const int x0 = std::max(0, x - pad);
    const int y0 = std::max(0, y - pad);
    const long long right = static_cast<long long>(x) + metrics.horizontalAdvance(string) + pad;
    const long long bottom = static_cast<long long>(y) + metrics.height() + pad;
    const int x1 = static_cast<int>(std::min<long long>(picture.width(), right));
    const int y1 = static_cast<int>(std::min<long long>(picture.height(), bottom));
    if (x1 <= x0 || y1 <= y0) return;

    QImage work(x1 - x0, y1 - y0, QImage::Format_RGB32);
    if (work.isNull()) throw std::bad_alloc();
    work.setDotsPerMeterX(3780);  // 96 dots per inch; the font has a pixel size anyway
    work.setDotsPerMeterY(3780);
    for (int row = y0; row < y1; ++row) {
        const std::uint8_t* in = picture.row(row) + 3 * x0;
        auto* out = reinterpret_cast<QRgb*>(work.scanLine(row - y0));
        for (int i = 0; i < x1 - x0; ++i, in += 3)
            out[i] = qRgb(in[2], in[1], in[0]);
    }
    {
        QPainter painter(&work);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(q);
        painter.setPen(QColor(colourRed(colour), colourGreen(colour), colourBlue(colour)));
        painter.setBrush(Qt::NoBrush);
        painter.drawText(QPoint(x - x0, y - y0 + metrics.ascent()), string);
    }
    for (int row = y0; row < y1; ++row) {
        const auto* in = reinterpret_cast<const QRgb*>(work.constScanLine(row - y0));
        std::uint8_t* out = picture.row(row) + 3 * x0;
        for (int i = 0; i < x1 - x0; ++i, out += 3) {
            out[0] = static_cast<std::uint8_t>(qBlue(in[i]));
            out[1] = static_cast<std::uint8_t>(qGreen(in[i]));
            out[2] = static_cast<std::uint8_t>(qRed(in[i]));
        }
    }
}

int QtTextRasteriser::overhang(const TextFont& font) const {
    const QFontMetrics metrics(toQFont(font));
    return metrics.height() + metrics.maxWidth();
}

const QtTextRasteriser& textRasteriser() {
    static const QtTextRasteriser rasteriser;
    return rasteriser;
}

}  // namespace gr
