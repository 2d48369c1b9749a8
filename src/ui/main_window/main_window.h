#pragma once
// The main window: the photo on the left, the drawing on the right, the tool bar, the status bar with
// its progress display, and the commands that open, draw, finish and output a picture. It is a view of
// the drawing session, which owns the document (photo, drawing, sizes) and the jobs: its commands call
// the session, and it shows what the session's signals say.

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStringList>
#include <functional>

#include "engine/core/bitmap.h"
#include "engine/pipelines/source_commands.h"
#include "ui/lang/language.h"
#include "ui/main_window/status_panel.h"
#include "ui/session/drawing_session.h"
#include "ui/view/view_box.h"
#include "ui/widgets/image.h"
#include "ui/widgets/interval_timer.h"
#include "ui/widgets/tool_button_image.h"

namespace gr {

class TForm7;
class TSettingsModel;

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    TForm1(TDrawingSession& session, TSettingsModel& settings);
    ~TForm1() override;

    // The full-screen preview this window shows its pictures in.
    void setFullScreenWindow(TForm7* window);

    // The drawing timer (Timer1): one tick starts the drawing job; 0 stops it.
    void startDrawingTimer(int ms);
    // Natural size, zoom 100 and CenterImages.
    void resetZoomTo100();
    void retranslate(Language language);
    // The full-screen preview closed: start the click guard.
    void fullScreenPreviewClosed();

    // --- Start-up and files.
    // The command line's first argument (FormShow).
    void handleCommandLine(const QString& firstArgument);
    // Runs `then` once the window is on screen and painted (or after about two seconds at most).
    void whenPainted(std::function<void()> then, int attemptsLeft = 200);
    // Opens a file without a dialog (command line, drop). Files whose extension names no picture type
    // the engine reads (.jpg, .jpeg, .png, .tif, .tiff, .webp, .bmp) are ignored.
    void LoadImageFile(const QString& path, PhotoChange why = PhotoChange::Loaded);
    // The first file of a drop onto the source box.
    void HandleDropFiles(const QStringList& paths);

    // --- Commands (menu items and tool buttons).
    void Openpicture1Click();
    void Colleruneimagedepuislepressepapier1Click();
    void Reverttooriginalsourceimage1Click();
    void Savepicture1Click();
    void Enregisterledessinsous1Click();
    void Copierledessindanslepressepapier1Click();
    void EnregistrerenfonddcranWindows1Click();
    void Sketchit1Click();
    void Batchprocessing1Click();
    void Imprimer1Click();
    void Quit1Click();
    void Canceloperation1Click();
    void English1Click();
    void Franais1Click();
    void About2Click();   // the about window, F1 and the about tool button
    void Image20Click();  // the donation window, the coffee tool button

    // --- The commands of the "Modify source image" menu. Each is refused while Busy is set.
    void Redimensionnerlimagesource1Click();
    void Softensourceimage1Click();
    void Augmenterlanettet1Click();
    void Increasecoloursaturation1Click();
    void Increasebrightness1Click();
    void Increasecontrast1Click();
    void Rduirelebruit1Click();
    // Resamples the photo to width x height and resets the drawing to it (the session's resizePhoto,
    // its refusals shown here); false when refused.
    bool resizesource(int width, int height);

    // --- The drawing job.
    void Timer1Timer();
    // Progress of the running job: step, steps, stage, stages (stages count from 1).
    void ReportProgress(int step, int steps, int stage, int stages);

    // --- The preview display.
    int zoom() const { return TrackBar3->value(); }
    void setZoom(int z) { TrackBar3->setValue(z); }
    void CenterImages();
    void BoundImages();
    void naturalSize();

    // --- Controls, named as the caption tables and the handlers name them.
    QMenuBar* MainMenu1;
    QMenuBar* MainMenu2;
    QMenu* File1;
    QAction* Openpicture1;
    QAction* Savepicture1;
    QAction* EnregistrerenfonddcranWindows1;
    QAction* Batchprocessing1;
    QAction* Imprimer1;
    QAction* Quit1;
    QAction* N1;
    QMenu* Changelangage1;
    QAction* English1;
    QAction* Franais1;
    QMenu* Edit1;
    QMenu* Improvesourceimage1;
    QAction* Redimensionnerlimagesource1;
    QAction* Softensourceimage1;
    QAction* Augmenterlanettet1;
    QAction* Increasecoloursaturation1;
    QAction* Increasebrightness1;
    QAction* Increasecontrast1;
    QAction* Rduirelebruit1;
    QAction* Reverttooriginalsourceimage1;
    QAction* Copierledessindanslepressepapier1;
    QAction* Colleruneimagedepuislepressepapier1;
    QAction* Ajoutdetexte1;
    QAction* Sketchit1;
    QMenu* About1;
    QAction* About2;
    QAction* Canceloperation1;

    QWidget* Client;  // the client area the panels and boxes are laid out in
    QFrame* Panel1;
    TStatusPanel* Panel2;
    TStatusLabel* Label1;  // the status text (file and size)
    QLabel* Label2;
    QLabel* Label3;
    QSlider* TrackBar3;
    TViewBox* ScrollBox1;
    TViewBox* ScrollBox2;
    TImage* Image1;
    TImage* Image2;
    TToolButtonImage* Image5;
    TToolButtonImage* Image6;
    TToolButtonImage* Image7;
    TToolButtonImage* Image8;
    TToolButtonImage* Image9;
    TToolButtonImage* Image11;
    TToolButtonImage* Image12;
    TToolButtonImage* Image18;
    TToolButtonImage* Image14;
    TToolButtonImage* Image13;
    TToolButtonImage* Image20;
    TToolButtonImage* Image15;
    TToolButtonImage* Image16;
    TToolButtonImage* Image17;
    QFileDialog* OpenPictureDialog1;
    QFileDialog* SavePictureDialog1;
    TIntervalTimer* Timer1;
    TIntervalTimer* Timer2;
    TIntervalTimer* Timer3;

    // --- View state (public for the view's own checks).
    bool Panning = false;
    bool FullScreenShown = false;
    bool ProgressRedrawPending = false;
    int ZoomDirection = -1;
    int ZoomRepeat = 1;
    int LastCursorX = 0;
    int LastCursorY = 0;

    // Handlers of the preview display.
    void FormResize();
    void TrackBar3Change(int z);
    void Timer2Timer();
    void Timer3Timer();
    void ImageMouseDown(Qt::MouseButton button, QPoint globalPosition);
    void ImageMouseMove(QPoint globalPosition);
    void ImageMouseUp();
    void Image1DblClick();
    void Image2DblClick();
    void PaintBox1Paint(QPainter& painter);
    void PaintBox2Paint(QPainter& painter);
    void Highlight(TToolButtonImage* button);
    void UnHighlight(TToolButtonImage* button);
    void Press(TToolButtonImage* button);
    void Depress(TToolButtonImage* button);
    // The status text from the current file name and the source size.
    void setStatusText();

  signals:
    // Commands that bring up another window; the program connects them to it.
    void parametersWindowRequested();
    void textWindowRequested();
    void batchWindowRequested();
    void printWindowRequested();
    void resizeWindowRequested();
    void aboutWindowRequested();
    void donationWindowRequested();
    // A parameter file named on the command line, for the parameters window to read.
    void parameterFileOpened(const QString& path);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;  // FormMouseWheel
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void buildBoxes();
    void connectViewHandlers();
    void FormKeyPress(int key);
    bool isBusy() const { return session_.isBusy(); }
    void showMenu(QMenuBar* menu);
    // Takes the progress display down: the status text and the main menu again.
    void endProgressDisplay();

    // The session's signals.
    void photoShown(PhotoChange why);
    void showSource();
    void showResult();
    void drawingStarted(int style);
    void drawingFinished(const TJobEnd& end);
    void sourceCommandFinished(SourceCommand command, bool applied);
    // Reads a picture file through the session; a failure is shown, unless the file's extension names
    // no picture type and anyName is false (then nothing is said). What the file held besides the
    // picture (other pages or images) goes to notes.
    bool readPicture(const QString& path, bool anyName, Bitmap& picture, PictureFileNotes* notes);
    void showError(const QString& message);
    void fullScreenPreview(TImage* image, const Bitmap& picture);
    void paintBox(QPainter& painter, TViewBox* box, TImage* image, bool sourceBox);
    // The quick photo commands run at once; the long ones on the worker, as a job.
    void quickSourceCommand(SourceCommand command);
    void startLongSourceCommand(SourceCommand command);
    void setResultHint(bool on);
    void HandleDropEvent(QDropEvent* event);
    static bool acceptAsCopy(QDropEvent* event);
    // Lets paint events through without letting the user start another command meanwhile.
    static void processPendingPaints();

    TDrawingSession& session_;
    TSettingsModel& settings_;
    TForm7* fullScreen_ = nullptr;
    Language language_ = Language::English;
    bool resultHintOn_ = true;
    bool commandLineHandled_ = false;
    int wheelRemainder_ = 0;

    Bitmap backgroundTile_;  // Image10
    QImage stripe_;          // Image19
    TToolButtonImage* HighlightedButton = nullptr;
};

}  // namespace gr
