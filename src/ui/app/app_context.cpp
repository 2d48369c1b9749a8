#include "ui/app/app_context.h"

#include "textdraw/text_rasteriser.h"
#include "ui/batch/batch_window.h"
#include "ui/frames/frames_window.h"
#include "ui/info/about_window.h"
#include "ui/info/donation_window.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/printing/print_window.h"
#include "ui/resize/resize_window.h"
#include "ui/session/drawing_session.h"
#include "ui/settings/settings_model.h"
#include "ui/text/text_window.h"
#include "ui/view/full_screen_window.h"
#include "ui/widgets/window_stack.h"

namespace gr {

AppContext& appContext() {
    static AppContext context;
    return context;
}

void AppContext::createWindows() {
    // The windows' font and the text on drawings start with Tahoma, which the program brings along.
    registerTextFonts();
    settings = new TSettingsModel();
    session = new TDrawingSession(*settings);
    form1 = new TForm1(*session, *settings);
    form10 = new TForm10(*session, form1);
    form9 = new TForm9(*session, *settings, form1);
    form2 = new TForm2(*session, form1);
    form8 = new TForm8(form1);
    form3 = new TForm3(form1);
    form4 = new TForm4(*session, *settings, form1);
    form5 = new TForm5(*session, *settings, form1);
    form6 = new TForm6(*session, form1);
    form7 = new TForm7(form1);
    form1->setFullScreenWindow(form7);
    connectRequests();
    connectLanguageSwitch();
}

void AppContext::connectLanguageSwitch() {
    // A switch rewrites the windows in this order. The parameters window's part ends with its
    // activation step: replacing the list entries has cleared both selections, so the pencil sketch
    // and normal strength come back.
    TLanguageSwitch& languages = TLanguageSwitch::instance();
    QObject::connect(&languages, &TLanguageSwitch::switched, form1, &TForm1::retranslate);
    QObject::connect(&languages, &TLanguageSwitch::switched, form2, &TForm2::retranslate);
    QObject::connect(&languages, &TLanguageSwitch::switched, form3, &TForm3::retranslate);
    QObject::connect(&languages, &TLanguageSwitch::switched, form4, &TForm4::retranslate);
    QObject::connect(&languages, &TLanguageSwitch::switched, form5, &TForm5::retranslate);
    QObject::connect(&languages, &TLanguageSwitch::switched, form6, &TForm6::retranslate);
    QObject::connect(&languages, &TLanguageSwitch::switched, form8, &TForm8::retranslate);
    QObject::connect(&languages, &TLanguageSwitch::switched, form9, &TForm9::retranslate);
    QObject::connect(&languages, &TLanguageSwitch::switched, form10, &TForm10::retranslate);
}

void AppContext::connectRequests() {
    // Each window that another brings up, and how it comes: brought back from wherever it is, or
    // run modally.
    QObject::connect(form1, &TForm1::parametersWindowRequested, form4, [this] { bringBack(form4); });
    QObject::connect(form1, &TForm1::textWindowRequested, form9, [this] { bringBack(form9); });
    QObject::connect(form1, &TForm1::batchWindowRequested, form2, [this] {
        // The parameters window comes back for the batch's own parameters step.
        if (form4->isVisible()) form4->close();
        form2->open();
    });
    QObject::connect(form1, &TForm1::printWindowRequested, form6, [this] {
        form6->show();
        form6->raise();
        form6->activateWindow();
    });
    QObject::connect(form1, &TForm1::resizeWindowRequested, form10, [this] { form10->exec(); });
    QObject::connect(form1, &TForm1::aboutWindowRequested, form3, [this] { form3->showWithBanner(); });
    QObject::connect(form1, &TForm1::donationWindowRequested, form8, [this] { form8->showDonation(); });
    QObject::connect(form1, &TForm1::parameterFileOpened, form4, &TForm4::readParameterFile);
    // Modal; the window keeper stacks it above the parameters window, which stays on top.
    QObject::connect(form4, &TForm4::framesWindowRequested, form5, [this] { form5->exec(); });
    QObject::connect(form4, &TForm4::textWindowRequested, form9, [this] { bringBack(form9); });
}

void AppContext::destroyWindows() {
    if (session) session->waitForJob();
    delete form7;
    form7 = nullptr;
    delete form6;
    form6 = nullptr;
    delete form5;
    form5 = nullptr;
    delete form4;
    form4 = nullptr;
    delete form3;
    form3 = nullptr;
    delete form8;
    form8 = nullptr;
    delete form2;
    form2 = nullptr;
    delete form9;
    form9 = nullptr;
    delete form10;
    form10 = nullptr;
    delete form1;
    form1 = nullptr;
    delete session;
    session = nullptr;
    delete settings;
    settings = nullptr;
}

}  // namespace gr
