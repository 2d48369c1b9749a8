// Saves what the X display shows as a PNG file: the end-to-end desktop tests leave one for every step
// worth looking at.
//
//     gr_x_screenshot FILE.png     (DISPLAY names the display)

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: gr_x_screenshot FILE.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "gr_x_screenshot: no screen\n");
        return 1;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    if (!screen->grabWindow(0).save(file)) {
        std::fprintf(stderr, "gr_x_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
