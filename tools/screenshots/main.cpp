// Writes pictures of the program's windows into a folder: each window in both languages
// (parameters_en.png, parameters_fr.png, frames_en.png, ...), the about window's whole banner
// (about_banner_en.png, about_banner_fr.png) and main.png. The windows are made as at
// start-up, with the sample photo and its drawing.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSize>
#include <QTextStream>
#include <exception>

#include "ui/app/app_context.h"
#include "ui/batch/batch_window.h"
#include "ui/frames/frames_window.h"
#include "ui/info/about_window.h"
#include "ui/info/donation_window.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/printing/print_window.h"
#include "ui/resize/resize_window.h"
#include "ui/text/text_window.h"

namespace {

void settle() {
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// Shows the window, lets it lay itself out (at the size given, after the one it takes when first
// shown) and paint, and saves what it shows.
bool save(QWidget* window, const QString& path, QSize size = {}) {
    window->show();
    settle();
    if (size.isValid()) {
        window->resize(size);
        settle();
    }
    if (!window->grab().save(path)) {
        QTextStream(stderr) << "screenshots: cannot write " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Graphitorium"));
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: screenshots FOLDER\n"
                               "Writes each window in English and French (parameters_en.png, ...) and\n"
                               "main.png into FOLDER.\n";
        return 2;
    }
    const QDir folder(arguments[1]);
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "screenshots: cannot make the folder " << folder.path() << "\n";
        return 1;
    }

    gr::AppContext& context = gr::appContext();
    try {
        context.createWindows();
    } catch (const std::exception& e) {
        QTextStream(stderr) << "screenshots: " << e.what() << "\n";
        return 1;
    }
    bool written = true;
    struct Window {
        const char* name;
        QWidget* widget;
    };
    const Window windows[] = {{"batch", context.form2},  {"about", context.form3},  {"frames", context.form5},
                              {"print", context.form6},  {"donate", context.form8}, {"text", context.form9},
                              {"resize", context.form10}};
    for (const gr::Language language : {gr::Language::English, gr::Language::French}) {
        gr::switchLanguage(language);
        const QString suffix = language == gr::Language::English ? "_en.png" : "_fr.png";
        context.form4->show();
        context.form4->Timer1Timer();  // the preview drawn now, not after the window's delay
        written = save(context.form4, folder.filePath(QStringLiteral("parameters") + suffix)) && written;
        context.form4->hide();
        for (const Window& w : windows) {
            written = save(w.widget, folder.filePath(QLatin1String(w.name) + suffix)) && written;
            w.widget->hide();
        }
        // The about window's banner shows a window's width at a time: the whole of it, notice included.
        written =
            context.form3->Image1->grab().save(folder.filePath(QStringLiteral("about_banner") + suffix)) &&
            written;
    }
    gr::switchLanguage(gr::Language::English);
    written = save(context.form1, folder.filePath(QStringLiteral("main.png")), QSize(1000, 700)) && written;
    context.session->waitForJob();
    context.destroyWindows();
    return written ? 0 : 1;
}
