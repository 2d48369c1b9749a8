// The commands that change the photo before drawing, from the "Modify source image" menu: the quick
// ones run at once on this thread, increase contrast and simplify run on the worker as a job (Busy,
// progress, Escape cancels and the photo stays as it was), and resizesource, which the resize window
// asks for. The session runs all of them through the engine's photo commands, as the command line's
// --before does; this window lays out the view and its menus around them.

#include <QApplication>

#include "engine/pipelines/source_commands.h"
#include "ui/main_window/main_window.h"

namespace gr {

namespace {

// The hourglass while a command keeps this thread.
class WaitCursor {
  public:
    explicit WaitCursor(bool on) : on_(on) {
        if (on_) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (on_) QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    bool on_;
};

}  // namespace

void TForm1::Redimensionnerlimagesource1Click() {
    if (!isBusy()) emit resizeWindowRequested();
}

void TForm1::Softensourceimage1Click() {
    quickSourceCommand(SourceCommand::Soften);
}

void TForm1::Augmenterlanettet1Click() {
    quickSourceCommand(SourceCommand::Sharpen);
}

void TForm1::Increasecoloursaturation1Click() {
    quickSourceCommand(SourceCommand::Saturation);
}

void TForm1::Increasebrightness1Click() {
    quickSourceCommand(SourceCommand::Luminosity);
}

void TForm1::Increasecontrast1Click() {
    startLongSourceCommand(SourceCommand::Contrast);
}

void TForm1::Rduirelebruit1Click() {
    startLongSourceCommand(SourceCommand::Simplify);
}

void TForm1::quickSourceCommand(SourceCommand command) {
    // While a drawing or a long command runs, the photo it works from must not change under it.
    if (isBusy()) return;
    const WaitCursor hourglass(command == SourceCommand::Sharpen || command == SourceCommand::Saturation);
    session_.applyQuickCommand(command);
}

void TForm1::startLongSourceCommand(SourceCommand command) {
    if (isBusy()) return;
    if (command == SourceCommand::Simplify && session_.sourcePicture().empty()) return;
    if (command == SourceCommand::Contrast) setZoom(100);
    session_.startLongCommand(command);
}

void TForm1::sourceCommandFinished(SourceCommand, bool applied) {
    showMenu(MainMenu1);
    // A filter that never reported its last step would leave the progress display up.
    if (!applied || Label2->isVisible()) endProgressDisplay();
}

bool TForm1::resizesource(int width, int height) {
    return session_.resizePhoto(width, height);
}

}  // namespace gr
