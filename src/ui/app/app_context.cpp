#include "ui/app/app_context.h"

#include "textdraw/text_rasteriser.h"
#include "ui/batch/batch_window.h"
#include "ui/frames/frames_window.h"
#include "ui/info/about_window.h"
#include "ui/info/donation_window.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/printing/print_window.h"
#include "ui/resize/resize_window.h"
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
    // Later windows read the main window while they are created (the parameters window copies the
    // source picture into its preview), so each is registered as soon as it exists.
    // The windows' font and the text on drawings start with Tahoma, which the program brings along.
    registerTextFonts();
    settings = new TSettingsModel();
    form1 = new TForm1();
    form10 = new TForm10(form1);
    form9 = new TForm9(*settings, form1);
    form2 = new TForm2(form1);
    form8 = new TForm8(form1);
    form3 = new TForm3(form1);
    form4 = new TForm4(*settings, form1);
    form5 = new TForm5(*settings, form1);
    form6 = new TForm6(form1);
    form7 = new TForm7(form1);
}

bool AppContext::batchWindowVisible() const {
    return form2 && form2->isVisible();
}

bool AppContext::closeTextWindow() {
    if (!form9 || !form9->isVisible()) return false;
    form9->close();
    return true;
}

void AppContext::reopenTextWindowAtOrigin() {
    if (!form9 || !form1) return;
    form9->setPositions({0, 0}, form1->ResultWidth(), form1->ResultHeight());
    form9->show();
}

void AppContext::textStepDone(TextPosition position) {
    if (form9 && form1) form9->setPositions(position, form1->ResultWidth(), form1->ResultHeight());
}

void AppContext::showTextWindow() {
    if (!form9 || !form1 || form1->isBusy()) return;
    bringBack(form9);
}

void AppContext::destroyWindows() {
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
    delete settings;
    settings = nullptr;
}

}  // namespace gr
