// Start-up: the splash window, the program's windows in their order, the first language, a short
// pause, the splash fading away, then the main window and the message loop.

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <exception>

#include "graphitorium/version.h"
#include "ui/app/app_context.h"
#include "ui/app/picture_limit_setting.h"
#include "ui/app/tsplashform.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/window_stack.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Every dialog and message box from here on comes up above every window of the program.
    gr::TWindowKeeper::install();
    auto* splash = new gr::TSplashForm();
    splash->show();
    QApplication::setApplicationName(QStringLiteral("Graphitorium"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(GR_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ui/icon.png")));
    gr::applyPictureLimitSetting();
    // Drawn at once, before the slow creation of the windows.
    splash->repaint();
    QApplication::processEvents();

    gr::AppContext& context = gr::appContext();
    try {
        context.createWindows();
        gr::chooseStartupLanguage();
    } catch (const std::exception& e) {
        delete splash;
        QMessageBox::critical(nullptr, QStringLiteral("Graphitorium"),
                              gr::failureMessage(gr::currentLanguage(), e));
        return 1;
    }

    QThread::msleep(500);
    splash->fadeOut();
    delete splash;

    // Showing the main window runs its FormShow, which opens the command line's file.
    context.form1->show();
    const int result = QApplication::exec();
    context.destroyWindows();
    return result;
}
