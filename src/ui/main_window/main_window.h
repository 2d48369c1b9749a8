#pragma once
// The main window: the photo on the left, the drawing on the right, the tool bar, the status bar with
// its progress display, and the commands that open, draw, finish and output a picture. It owns the
// drawing document (source and result pictures and their sizes) and the busy flag.

#include <QElapsedTimer>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStringList>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/pipelines/drawing.h"
#include "engine/pipelines/source_commands.h"
#include "engine/text/text_overlay.h"
#include "ui/lang/language.h"
#include "ui/main_window/status_panel.h"
#include "ui/view/view_box.h"
#include "ui/widgets/image.h"
#include "ui/widgets/interval_timer.h"
#include "ui/widgets/tool_button_image.h"

namespace gr {

// What the drawing job does and when, for whoever watches the program run (off by default; on with
// QT_LOGGING_RULES="graphitorium.job.info=true"): start, cancel request, end and how long the end took
// after the request.
Q_DECLARE_LOGGING_CATEGORY(lcJob)

// What a drawing job hands back to the window.
struct TJobOutcome {
    Bitmap result;             // the framed drawing (normal path only)
    bool drawn = false;        // a style was selected and its pipeline ran
    bool cancelled = false;    // the cancel flag was set when the pipeline returned
    std::string error;         // a failure inside the job, for the message box
    bool textWritten = false;  // the text step wrote the text, at textPosition
    TextPosition textPosition;
};

// What a long photo command (increase contrast, simplify) hands back to the window.
struct TCommandOutcome {
    SourceCommand command = SourceCommand::Contrast;
    std::shared_ptr<const Bitmap> photo;  // the photo it started from
    Bitmap result;                        // the changed photo (normal path only)
    bool cancelled = false;
    bool outOfMemory = false;
    std::string error;  // any other failure, for the message box
};

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    TForm1();
    ~TForm1() override;

    // --- The drawing document, for the other windows.
    const Bitmap& sourcePicture() const { return *source_; }
    const Bitmap& resultPicture() const { return *result_; }
    int SourceWidth() const { return SourceWidth_; }
    int SourceHeight() const { return SourceHeight_; }
    int ResultWidth() const { return ResultWidth_; }
    int ResultHeight() const { return ResultHeight_; }
    bool isBusy() const { return job_.busy(); }
    JobContext& job() { return job_; }
    // The text window draws its preview straight onto the result picture, then names the area it
    // changed so that the screen follows. A result that is still the photo becomes a copy of its own
    // here, so the photo stays as it was.
    Bitmap& editableResult();
    void resultAreaChanged(int x, int y, int width, int height);
    // The current picture file name (the open dialog's file name); empty until a file is opened.
    const QString& currentFileName() const { return currentFileName_; }
    // The EXIF block a JPEG drawing of the photo shown carries, as the command line's default makes it
    // (exifForDrawing: upright, no thumbnail, no GPS position); empty for a picture from the clipboard.
    std::vector<std::uint8_t> drawingExif() const;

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
    void LoadImageFile(const QString& path);
    // Batch conversion's opening of one photo: the source picture and an exact copy as the result, the
    // sizes, zoom 100, centred; the preview crop stays. A failure changes nothing and is handed back.
    bool OpenBatchImage(const QString& path, QString& error);
    // A batch's photo read ahead of its turn, on any thread, while the one before it is drawn: the
    // picture and its EXIF block, or what went wrong, which OpenBatchImage then reports.
    struct BatchPhoto {
        std::shared_ptr<const Bitmap> picture;  // shared with a drawing made ahead of its turn
        std::vector<std::uint8_t> exif;
        PictureFileNotes notes;
        std::exception_ptr failure;
    };
    static BatchPhoto readBatchPhoto(const QString& path);
    bool OpenBatchImage(const QString& path, BatchPhoto photo, QString& error);
    // A drawing job's work: the windows' settings as the job starts, with its own copies of the pictures
    // they point to (those may change on this thread while it runs), to be drawn on any thread.
    struct DrawingTask {
        DrawingSettings settings;
        std::shared_ptr<const Bitmap> paperTexture;
        std::shared_ptr<const Bitmap> framePicture;
        std::string noMemory;  // what a drawing that found no memory says, in the current language
        TJobOutcome draw(const Bitmap& photo, JobContext& job) const;
    };
    DrawingTask drawingTask() const;
    // The next drawing job hands back what `made` returns instead of drawing: a batch's drawing of the
    // photo now open, made ahead of its turn from drawingTask() on another thread. The job waits for it
    // on its worker, as for a drawing of its own.
    void takeNextDrawingFrom(std::function<TJobOutcome()> made);
    // The result as it stands, for a reader on another thread (a batch writes a drawing while the next
    // photo is drawn): from now on an edit of the result works on a copy.
    std::shared_ptr<const Bitmap> frozenResult();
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
    // Resamples the photo to width x height and resets the drawing to it. A side below 2 pixels, a
    // picture larger than the program holds or one there is no memory for is refused with a message
    // and nothing changes; false then (and while Busy is set).
    bool resizesource(int width, int height);

    // --- The drawing job.
    void Timer1Timer();
    // Progress of the running job: step, steps, stage, stages (stages count from 1).
    void ReportProgress(int step, int steps, int stage, int stages);
    // Ends a job: the frame step's result or the photo again after a cancel.
    void Finalize(TJobOutcome outcome);
    // Waits for a running job's or photo command's worker to return (tests, closing).
    void waitForJob();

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
    // A drawing job ended, the busy flag already cleared: cancelled, or failed with the error (which
    // the window shows itself unless the batch window, which reports it, is open), or drawn.
    void jobFinished(bool cancelled, const QString& error);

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
    // Escape and "Cancel operation": the running job stops at its next poll.
    void requestCancel();
    void showMenu(QMenuBar* menu);

    // Replaces the source picture and makes it the result as well (one picture, one screen image).
    void setSourceAndResult(Bitmap picture);
    void setSourceAndResult(std::shared_ptr<const Bitmap> picture);
    // The photo file now shown: its name and its EXIF block.
    void setCurrentFile(const QString& path);
    // The same with the EXIF block already read.
    void setCurrentFile(const QString& path, std::vector<std::uint8_t> exif);
    // A drawing of its own as the result, shown without a copy.
    void setResult(Bitmap picture);
    // The photo itself as the result again (after a cancel or a failure).
    void setResultToPhoto();
    void setSizeFieldsFromSource();
    // Reads a picture file through the engine's readers, which go by what the file holds. Without
    // anyName, a file whose extension names no picture type is passed over (false, no message).
    // Shows the error (or hands it back in error) and returns false on failure. What the file held
    // besides the picture (other pages or images) goes to readNotes_.
    bool readPicture(const QString& path, bool anyName, Bitmap& picture, QString* error = nullptr);
    // What a failed reading of the picture file at path says to the user.
    QString readFailure(const QString& path, const std::exception_ptr& failure) const;
    void showError(const QString& message);
    void fullScreenPreview(TImage* image, const Bitmap& picture);
    void paintBox(QPainter& painter, TViewBox* box, TImage* image, bool sourceBox);
    void startJob();
    // The quick photo commands run here; the long ones on the worker, as a job.
    void quickSourceCommand(SourceCommand command);
    void startLongSourceCommand(SourceCommand command);
    void finishLongSourceCommand(TCommandOutcome outcome);
    // The photo changed in place: the drawing stays (the old photo itself while it was the drawing).
    void setSource(Bitmap picture);
    // The parameters window's preview follows the changed photo.
    void refreshPreviewAfterCommand();
    void setResultHint(bool on);
    void HandleDropEvent(QDropEvent* event);
    static bool acceptAsCopy(QDropEvent* event);
    // Lets paint events through without letting the user start another command meanwhile.
    static void processPendingPaints();

    std::shared_ptr<const Bitmap> source_;  // shared with a running job, which must not see it change
    // The result: the photo itself (source_, or the photo a command has since replaced) until a
    // drawing replaces it, or a picture of its own (ownResult_), the only one written in place. Both
    // are shown without a copy, so the screen picture shares them too. Never null.
    std::shared_ptr<const Bitmap> result_;
    std::shared_ptr<Bitmap> ownResult_;
    int SourceWidth_ = 0;
    int SourceHeight_ = 0;
    int ResultWidth_ = 0;
    int ResultHeight_ = 0;
    QString currentFileName_;
    std::vector<std::uint8_t> sourceExif_;  // the EXIF block of the photo file shown, as read
    PictureFileNotes readNotes_;            // what the last file read held besides its picture
    PictureFileNotes currentNotes_;         // the same of the photo file shown, for the status text
    Language language_ = Language::English;
    bool resultHintOn_ = true;
    bool commandLineHandled_ = false;
    int wheelRemainder_ = 0;

    JobContext job_;
    QElapsedTimer cancelClock_;  // since the cancel request of the running job
    // The drawing job's and the photo commands' thread. Not Qt's global pool: the interface thread's
    // own painting hands image scaling to that pool and waits for it, which on a machine of one core
    // (one pool thread) would wait for the whole drawing.
    QThreadPool workers_;
    QFutureWatcher<TJobOutcome> jobWatcher_;
    std::function<TJobOutcome()> nextDrawingMade_;  // takeNextDrawingFrom
    QFutureWatcher<TCommandOutcome> commandWatcher_;
    bool parametersShownBeforeCommand_ = false;
    Bitmap backgroundTile_;  // Image10
    QImage stripe_;          // Image19
    TToolButtonImage* HighlightedButton = nullptr;
};

}  // namespace gr
