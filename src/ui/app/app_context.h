#pragma once
// The program's windows, one instance of each, and the little state they share. Windows reach each
// other through small public methods on the instances held here.

#include "engine/text/text_overlay.h"
#include "ui/lang/language.h"

namespace gr {

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm9;
class TForm10;
class TForm8;
class TSettingsModel;

struct AppContext {
    // The drawing settings the windows choose.
    TSettingsModel* settings = nullptr;
    TForm1* form1 = nullptr;
    TForm2* form2 = nullptr;
    TForm3* form3 = nullptr;
    TForm4* form4 = nullptr;
    TForm5* form5 = nullptr;
    TForm6* form6 = nullptr;
    TForm7* form7 = nullptr;
    TForm10* form10 = nullptr;
    TForm9* form9 = nullptr;
    TForm8* form8 = nullptr;
    // The last language switched to.
    Language language = Language::English;

    // The batch window is open: a batch is being prepared or converted.
    bool batchWindowVisible() const;

    // Closes the text window if it is open (its preview leaves the picture); tells whether it was.
    bool closeTextWindow();
    // Shows the text window again after the picture changed under it, its positions at 0 and its
    // ranges the result's size.
    void reopenTextWindowAtOrigin();
    // After the finishing pass wrote the text: the text window's positions and ranges follow.
    void textStepDone(TextPosition position);
    // Shows the text window, unless a drawing runs.
    void showTextWindow();

    // Creates the windows in the program's order (main window first) and registers them here.
    void createWindows();
    // Destroys them, last created first.
    void destroyWindows();
};

// The one instance.
AppContext& appContext();

}  // namespace gr
