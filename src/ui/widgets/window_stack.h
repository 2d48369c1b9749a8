#pragma once
// How the program's windows behave on a desktop with a window manager. Every window that is shown
// and hidden again uses these, so the rules hold for every window alike:
//
// - Dialogs and message boxes come up above every window of the program, whichever window asked for
//   them and whichever has the focus: the keeper installed at start-up makes each dialog, as it is
//   shown, a transient of the program window on top, which window managers stack above that window.
// - Whatever reopens a window brings it back: restored from minimised, raised and given the focus.
// - Windows of a fixed size carry a title, the system menu and a close button, and nothing to
//   minimise, maximise or resize them with.
// - The main commands answer their shortcuts wherever the focus is within the program.

#include <QObject>
#include <QWidget>
#include <initializer_list>

class QAction;

namespace gr {

// The flags of a window of fixed size, to be or-ed with the window's type (Qt::Window, Qt::Tool,
// Qt::Dialog).
Qt::WindowFlags fixedSizeWindowFlags();

// The program window a new dialog must stay above: a modal dialog already up; else the visible window
// the window manager keeps highest (stays-on-top before tool windows before the others, the active
// one first among equals); nullptr when no window is visible. `except` is never chosen, nor a window
// that belongs to it.
QWidget* topProgramWindow(const QWidget* except = nullptr);

// Makes `dialog` a transient of the top program window, so it is stacked above every window of the
// program. Called by the keeper for every dialog; a window that is not a dialog may call it itself.
void placeAboveProgram(QWidget* dialog);

// Brings a window back wherever it is: out of the minimised state (a maximised window stays
// maximised), shown, raised and activated.
void bringBack(QWidget* window);

// The actions' shortcuts work wherever the focus is within the program, not only in the window whose
// menu holds them. A modal dialog still keeps them to itself.
void makeApplicationWide(std::initializer_list<QAction*> actions);

// Installed once on the application (main() and the GUI tests): every dialog, message box and file
// dialog shown afterwards goes above every program window, and takes its completion list (the file
// name completer's) with it when it closes.
class TWindowKeeper : public QObject {
    Q_OBJECT
  public:
    // Installs the one keeper on the running application; later calls do nothing.
    static void install();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
};

}  // namespace gr
