// make_ui_pictures OUTPUT_DIR: writes every picture of the interface as PNG into OUTPUT_DIR.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <exception>

#include "pictures.h"

namespace {

void save(const QImage& image, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (!image.save(path, "PNG")) throw std::runtime_error("cannot write " + path.toStdString());
    std::printf("%s %dx%d\n", qPrintable(name), image.width(), image.height());
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ui_pictures OUTPUT_DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists()) {
        std::fprintf(stderr, "no such folder: %s\n", argv[1]);
        return 2;
    }
    try {
        using namespace uipics;
        for (const NamedDrawing& button : toolButtonDrawings()) {
            const QString name = QString::fromLatin1(button.name);
            save(render(32, 32, 1, button.draw), dir, name + ".png");
            save(render(32, 32, 2, button.draw), dir, name + "@2x.png");
        }
        save(handCursor(1), dir, "hand.png");
        save(handCursor(2), dir, "hand@2x.png");
        save(backgroundTile(), dir, "background.png");
        save(progressStripe(), dir, "stripe.png");
        save(render(376, 109, 1, drawLogo, true), dir, "logo.png");
        save(render(376, 109, 2, drawLogo, true), dir, "logo@2x.png");
        save(startButton(QStringLiteral("Draw it!"), 1), dir, "start_en.png");
        save(startButton(QStringLiteral("Draw it!"), 2), dir, "start_en@2x.png");
        save(startButton(QStringLiteral("Dessinez !"), 1), dir, "start_fr.png");
        save(startButton(QStringLiteral("Dessinez !"), 2), dir, "start_fr@2x.png");
        save(render(256, 256, 1, drawProgramIcon), dir, "icon.png");
        save(render(256, 256, 48.0 / 256.0, drawProgramIcon), dir, "icon48.png");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_ui_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
