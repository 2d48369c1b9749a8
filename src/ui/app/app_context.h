#pragma once
// The program's parts, one instance of each: the settings model, the drawing session and the windows,
// which are views of those two. The windows never reach each other; where one brings up another (a
// menu command, a button), it emits a request, and this is where requests meet the windows they show.

namespace gr {

class TDrawingSession;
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
    // The drawing settings the windows choose, and the document with its jobs.
    TSettingsModel* settings = nullptr;
    TDrawingSession* session = nullptr;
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

    // Creates the model, the session and the windows in the program's order (main window first),
    // and connects the windows' requests to the windows they bring up.
    void createWindows();
    // Destroys them, last created first.
    void destroyWindows();

  private:
    void connectRequests();
    void connectLanguageSwitch();
};

// The one instance.
AppContext& appContext();

}  // namespace gr
