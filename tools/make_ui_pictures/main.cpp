// make_ui_pictures OUTPUT_DIR [DESKTOP_DIR]: writes every picture of the interface as PNG into
// OUTPUT_DIR and, given DESKTOP_DIR, the program's icon at the icon theme's sizes into
// DESKTOP_DIR/icons (NxN.png and scalable.svg).

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <exception>

#include "pictures.h"

namespace {

// Throws on a failed write, which the catch in main turns into a message and exit code 1. The
// first failure therefore ends the run, and pictures saved before it stay in the folder.
void save(const QImage& image, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (!image.save(path, "PNG")) throw std::runtime_error("cannot write " + path.toStdString());
    std::printf("%s %dx%d\n", qPrintable(name), image.width(), image.height());
}

}  // namespace

int main(int argc, char** argv) {
    // Built before the arguments are counted because Qt removes the options it handles itself from
    // argc and argv. It also has to exist before text is drawn with fonts.
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_ui_pictures OUTPUT_DIR [DESKTOP_DIR]\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // The output folder must already exist, whereas the icons folder further down is created when
    // missing.
    if (!dir.exists()) {
        std::fprintf(stderr, "no such folder: %s\n", argv[1]);
        return 2;
    }
    try {
        using namespace uipics;
        // Both sizes come from the same drawing function. The @2x suffix is the one Qt looks for
        // on high-density screens.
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
        // The scale is a fraction here: 256 units times 48/256 (0.1875) gives 48 pixels.
        save(render(256, 256, 48.0 / 256.0, drawProgramIcon), dir, "icon48.png");
        save(render(1225, 75, 1, drawBanner, true), dir, "banner.png");
        save(render(1225, 75, 2, drawBanner, true), dir, "banner@2x.png");
        save(donateButton(QStringLiteral("Donate"), 1), dir, "donate_en.png");
        save(donateButton(QStringLiteral("Donate"), 2), dir, "donate_en@2x.png");
        save(donateButton(QStringLiteral("Faire un don"), 1), dir, "donate_fr.png");
        save(donateButton(QStringLiteral("Faire un don"), 2), dir, "donate_fr@2x.png");
        if (argc == 3) {
            QDir desktop(QString::fromLocal8Bit(argv[2]));
            // mkpath also succeeds when the folder is already there, so the tool can be run again
            // over its earlier output.
            if (!desktop.mkpath(QStringLiteral("icons")))
                throw std::runtime_error("cannot make the folder icons in " + std::string(argv[2]));
            desktop.cd(QStringLiteral("icons"));
            // Dividing by 256.0 keeps the fraction, as 16 / 256.0 = 0.0625; integer division would
            // give 0 for sizes below 256. The one arg call fills both %1 marks, so 48 becomes
            // 48x48.png.
            for (const int size : {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512})
                save(render(256, 256, size / 256.0, drawProgramIcon), desktop,
                     QStringLiteral("%1x%1.png").arg(size));
            QFile svg(desktop.filePath(QStringLiteral("scalable.svg")));
            // The write is tried only once the file is open, and a negative result means failure.
            if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                svg.write(programIconSvg().toUtf8()) < 0)
                throw std::runtime_error("cannot write " + svg.fileName().toStdString());
            std::printf("scalable.svg\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_ui_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
