#pragma once
// The one fixture of the GUI tests (Qt Test, offscreen): the program's windows made and destroyed, a
// temporary folder with photos written into it, modal windows answered as a user answers them, drops
// and mouse events sent, and a drawing job run while its status bar is watched.
//
// A test class derives from QObject first and from UiFixture second, and calls the fixture's set-up
// from its own initTestCase/init slots (Qt Test runs only the slots the class declares itself).

#include <QByteArray>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/bitmap.h"

class QWidget;

namespace gr {
class TDrawingSession;
class TForm1;
class TForm4;
class TSettingsModel;
}  // namespace gr

namespace gr::test {

QByteArray fileBytes(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// Answers modal windows as they come up. Queued steps answer one window each, in order: a message box
// gets its text recorded and a button pressed; a file dialog gets its proposed file and filters
// recorded and a file typed in (or is cancelled, for an empty name); the full-screen preview is closed.
// With acceptEveryMessageBox, any message box that no queued step waits for is recorded and closed
// with OK; with confirmEveryParametersWindow, so is the parameters window, with its start button.
class ModalAnswerer : public QObject {
  public:
    ModalAnswerer();

    void pressInMessageBox(QMessageBox::StandardButton button);
    // filterIndex, when not -1, picks the dialog's name filter of that number first.
    void chooseInFileDialog(const QString& file, int filterIndex = -1);
    // Several files picked at once in a dialog that takes them (none cancels it).
    void chooseFilesInFileDialog(const QStringList& files);
    void closeFullScreenPreview();
    void acceptEveryMessageBox() { acceptEveryMessageBox_ = true; }
    // The parameters window, wherever it comes up modally, is confirmed with its start button.
    void confirmEveryParametersWindow() { confirmEveryParametersWindow_ = true; }
    bool done() const { return steps_.empty(); }

    QStringList messages;
    QStringList proposed;
    QStringList filters;
    int dialogsSeen = 0;

  private:
    void answer();
    QTimer poll_;
    std::vector<std::function<bool(QWidget*)>> steps_;
    bool acceptEveryMessageBox_ = false;
    bool confirmEveryParametersWindow_ = false;
};

// What a widget answered to a drop: whether it took the drag as it entered and the drop itself, and
// with which action (what the drag's source then does with its files).
struct DropAnswer {
    bool enterAccepted = false;
    Qt::DropAction enterAction = Qt::IgnoreAction;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};
// Files dropped on the middle of a widget, as from a file manager offering the actions given; Shift
// held proposes moving them, as a file manager's user does.
DropAnswer sendDrop(QWidget* target, const QStringList& paths, Qt::DropActions offered = Qt::CopyAction,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// One mouse event at a screen position, with the button held as the event type implies.
void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint global);

// What the status bar showed while a drawing job ran.
struct JobRecord {
    bool sawCancelMenu = false;
    QStringList percentages;
    bool acted = false;     // whileRunning was called while the job ran
    bool finished = false;  // the job ended in time
};

class UiFixture {
  protected:
    // The windows, made in English (the first two set form1 and form4), the settings model and the
    // drawing session.
    void createWindows();
    void destroyWindows();
    // The main window test's start: the program's name, test-mode folders, the windows, the main window
    // shown; and before each test, the main window active with the parameters window hidden.
    void openMainWindow();
    void activateMainWindow();

    QString path(const QString& name) const;
    QString writeJpeg(const QString& name, const Bitmap& picture);
    QString writeBmp(const QString& name, const Bitmap& picture);
    // The picture as the engine reads it back from the file.
    static Bitmap decoded(const QString& file);

    // The session's document is the photo, its source and its result, at its size, and so is the
    // main window's view of it.
    void expectDocumentIsPhoto(const Bitmap& photo);
    // Picks a style from the parameters window's list, as a click on its entry does.
    void chooseStyle(int style);
    // Makes a picture the photo (through the main window's file path) and resets the preview on it.
    void openPhoto(const Bitmap& picture);

    // Runs one drawing job with the style and frame option, recording what the status bar showed: the
    // menu bar's and the percentage label's own show and paint events are watched, so no state is
    // missed however fast the job runs. whileRunning acts while the job runs: the job's worker waits
    // at its first poll of the cancel flag until it has.
    JobRecord runJob(int style, bool frame, const std::function<void()>& whileRunning = {});

    TForm1* form1 = nullptr;
    TForm4* form4 = nullptr;
    TSettingsModel* settings = nullptr;
    TDrawingSession* session = nullptr;
    QTemporaryDir dir;

  private:
    int photoCount_ = 0;
};

}  // namespace gr::test
