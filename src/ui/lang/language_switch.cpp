// The language switch: every window rewrites its own texts through retranslate(Language), in a fixed
// order. Windows still to come slot in at their place in that order: main window, batch window,
// about window, drawing parameters window, frames window, print preview window, donation window, text
// window, resize window.

#include <QLocale>

#include "ui/app/app_context.h"
#include "ui/app/tform1.h"
#include "ui/info/tform3.h"
#include "ui/info/tform8.h"
#include "ui/lang/language.h"
#include "ui/parameters/tform4.h"
#include "ui/view/tform10.h"

namespace gr {

void switchLanguage(Language language) {
    AppContext& app = appContext();
    app.language = language;
    if (app.form1) app.form1->retranslate(language);
    if (app.form3) app.form3->retranslate(language);
    // The parameters window's part ends with its activation step: replacing the list entries has
    // cleared both selections, so the pencil sketch and normal strength come back.
    if (app.form4) app.form4->retranslate(language);
    if (app.form8) app.form8->retranslate(language);
    if (app.form10) app.form10->retranslate(language);
}

void chooseStartupLanguage() {
    switchLanguage(languageForLocale(QLocale()));
}

}  // namespace gr
