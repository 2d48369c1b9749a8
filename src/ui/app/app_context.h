#pragma once
// The program's windows, one instance of each, and the little state they share. Windows reach each
// other through small public methods on the instances held here.

#include "ui/lang/language.h"

namespace gr {

class TForm1;
class TForm3;
class TForm4;
class TForm7;
class TForm10;
class TForm8;

struct AppContext {
    TForm1* form1 = nullptr;
    TForm3* form3 = nullptr;
    TForm4* form4 = nullptr;
    TForm7* form7 = nullptr;
    TForm10* form10 = nullptr;
    TForm8* form8 = nullptr;
    // The last language switched to.
    Language language = Language::English;

    bool batchWindowVisible() const { return false; /* the batch window comes later */ }

    // Creates the windows in the program's order (main window first) and registers them here.
    void createWindows();
    // Destroys them, last created first.
    void destroyWindows();
};

// The one instance.
AppContext& appContext();

}  // namespace gr
