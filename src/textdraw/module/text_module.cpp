// The text module's one function (text_module.h): what graphitorium-cli did itself when it linked Qt.

#include <QGuiApplication>
#include <cstdio>
#include <type_traits>

#include "textdraw/text_module.h"
#include "textdraw/text_rasteriser.h"

#if defined(_WIN32)
#define GR_TEXT_MODULE_EXPORT __declspec(dllexport)
#else
#define GR_TEXT_MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" GR_TEXT_MODULE_EXPORT bool graphitorium_text_start(const char* face,
                                                              const gr::TextRasteriser** rasteriser) {
    // Qt's font engine without a display: the offscreen platform, whatever the environment says.
    if (QGuiApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "graphitorium-cli";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's own notes about the environment (no runtime directory, and the like) are not the
        // user's business; failures reach the user as exceptions.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
        });
        // Lives until the process ends: destroying it among the static objects at exit is unsafe.
        new QGuiApplication(argc, argv);
    }
    gr::registerTextFonts();
    const QString name = QString::fromUtf8(face);
    if (!gr::faceInstalled(name) && name != QStringLiteral("Tahoma")) return false;
    *rasteriser = &gr::textRasteriser();
    return true;
}

// Checked here, where both sides of the call meet.
static_assert(std::is_same_v<decltype(&graphitorium_text_start), TextModuleStart>);
