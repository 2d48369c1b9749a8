#pragma once
// The drawing session: the one document of the program and its jobs. It owns the photo and the
// drawing shown beside it (the result), the photo's file name and EXIF block, the sizes, the job
// context with its busy flag, and runs the drawing job and the long photo commands on a worker. The
// windows are views of it: they call its commands and follow its signals, and none of them reaches
// into another for the document.

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QObject>
#include <QRect>
#include <QString>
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

namespace gr {

class TSettingsModel;

// What the drawing job does and when, for whoever watches the program run (off by default; on with
// QT_LOGGING_RULES="graphitorium.job.info=true"): start, cancel request, end and how long the end took
// after the request.
Q_DECLARE_LOGGING_CATEGORY(lcJob)

// What a drawing job hands back to the session.
struct TJobOutcome {
    Bitmap result;               // the framed drawing (normal path only)
    bool drawn = false;          // a style was selected and its pipeline ran
    bool cancelled = false;      // the cancel flag was set when the pipeline returned
    std::string error;           // a failure inside the job, in the command line's words (the log)
    std::exception_ptr failure;  // the same, to be said in the interface language
    bool textWritten = false;    // the text step wrote the text, at textPosition
    TextPosition textPosition;
};

// How a drawing job ended, as the windows see it (the busy flag already cleared).
struct TJobEnd {
    bool drawn = false;        // a new drawing is the result
    bool cancelled = false;    // stopped by the cancel flag: the photo is the result again
    QString error;             // failed, with what to tell the user: the photo is the result again
    bool textWritten = false;  // the finishing pass wrote the text, at textPosition
    TextPosition textPosition;
};

// What a long photo command (increase contrast, simplify) hands back to the session.
struct TCommandOutcome {
    SourceCommand command = SourceCommand::Contrast;
    std::shared_ptr<const Bitmap> photo;  // the photo it started from
    Bitmap result;                        // the changed photo (normal path only)
    bool cancelled = false;
    bool outOfMemory = false;
    std::exception_ptr failure;  // any other failure, for the message box
};

// Why the photo (and with it the result) was replaced.
enum class PhotoChange {
    Opened,       // the open command
    Loaded,       // a path from the command line
    Dropped,      // a file dropped onto the photo
    Pasted,       // the clipboard
    Reverted,     // back to the file as loaded
    Resized,      // the resize command
    BatchOpened,  // a batch's photo
};

class TDrawingSession : public QObject {
    Q_OBJECT
  public:
    // Starts with the sample photo and its drawing.
    explicit TDrawingSession(TSettingsModel& settings);
    ~TDrawingSession() override;

    // --- The document.
    const Bitmap& sourcePicture() const { return *source_; }
    const Bitmap& resultPicture() const { return *result_; }
    // The same pictures as shared values, for a screen image over their rows.
    const std::shared_ptr<const Bitmap>& source() const { return source_; }
    const std::shared_ptr<const Bitmap>& result() const { return result_; }
    int SourceWidth() const { return SourceWidth_; }
    int SourceHeight() const { return SourceHeight_; }
    int ResultWidth() const { return ResultWidth_; }
    int ResultHeight() const { return ResultHeight_; }
    // The current picture file name; empty until a file is opened.
    const QString& currentFileName() const { return currentFileName_; }
    // What the photo file shown held besides its picture (other pages or images), for the status text.
    const PictureFileNotes& currentNotes() const { return currentNotes_; }
    // The EXIF block a JPEG drawing of the photo shown carries, as the command line's default makes it
    // (exifForDrawing: upright, no thumbnail, no GPS position); empty for a picture from the clipboard.
    std::vector<std::uint8_t> drawingExif() const;
    // The text window draws its preview straight onto the result picture, then names the area it
    // changed. A result that is still the photo becomes a copy of its own here, so the photo stays as
    // it was.
    Bitmap& editableResult();
    void resultAreaChanged(int x, int y, int width, int height);
    // The result as it stands, for a reader on another thread (a batch writes a drawing while the next
    // photo is drawn): from now on an edit of the result works on a copy.
    std::shared_ptr<const Bitmap> frozenResult();
    // Everything a drawing of the result is made with now: the settings model's settings and the
    // current result size. The texture points into the model.
    DrawingSettings drawingSettings() const;

    // --- Photos arriving.
    // Reads a picture file through the engine's readers, which go by what the file holds; without
    // anyName, a file whose extension names no picture type is passed over (false, error left empty).
    // On failure error says what went wrong. What the file held besides the picture goes to notes.
    static bool readPicture(const QString& path, bool anyName, Bitmap& picture, QString& error,
                            PictureFileNotes* notes = nullptr);
    // What a failed reading of the picture file at path says to the user.
    static QString readFailure(const QString& path, const std::exception_ptr& failure);
    // A photo read from its file: it becomes the photo and the result, the file its name and EXIF.
    void openPhoto(const QString& path, Bitmap picture, PictureFileNotes notes, PhotoChange why);
    // The clipboard's picture, or the photo itself again: the file name stays; a clipboard picture
    // is not the photo the EXIF described.
    void pastePhoto(Bitmap picture, bool fromClipboard);
    // The file read again (or the photo itself when there is no file): photo and result.
    void revertPhoto(Bitmap picture, PictureFileNotes notes);
    // Resamples the photo to width x height and resets the drawing to it. A side below 2 pixels, a
    // picture larger than the program holds or one there is no memory for is refused (failed() says
    // why) and nothing changes; false then, and while a job runs. The text window's preview goes
    // first and comes back at the origin of the new picture, whatever happens.
    bool resizePhoto(int width, int height);
    // A batch's photo read ahead of its turn, on any thread, while the one before it is drawn: the
    // picture and its EXIF block, or what went wrong, which OpenBatchImage then reports.
    struct BatchPhoto {
        std::shared_ptr<const Bitmap> picture;  // shared with a drawing made ahead of its turn
        std::vector<std::uint8_t> exif;
        PictureFileNotes notes;
        std::exception_ptr failure;
    };
    static BatchPhoto readBatchPhoto(const QString& path);
    // Batch conversion's opening of one photo: the photo and the result, the sizes. A failure changes
    // nothing and is handed back.
    bool OpenBatchImage(const QString& path, QString& error);
    bool OpenBatchImage(const QString& path, BatchPhoto photo, QString& error);

    // --- The photo commands. The quick ones run at once, the long ones (increase contrast, simplify)
    // as a job on the worker; each is refused while a job runs.
    void applyQuickCommand(SourceCommand command);
    void startLongCommand(SourceCommand command);

    // --- The drawing job.
    bool isBusy() const { return job_.busy(); }
    JobContext& job() { return job_; }
    // Starts a drawing of the photo with the settings model's settings, unless a job runs: with no
    // style selected nothing is drawn and the job ends at once.
    void startDrawing();
    // A drawing job's work: the settings as the job starts, with its own references to the pictures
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
    // Ends a drawing job: the frame step's result, or the photo again after a cancel or a failure.
    void Finalize(TJobOutcome outcome);
    // Escape and "Cancel operation": the running job stops at its next poll.
    void requestCancel();
    // Waits for a running job's or photo command's worker to return (tests, closing).
    void waitForJob();

    // --- Requests between the windows that the session passes on.
    // The drawing timer of the main window: a drawing starts ms from now; 0 stops it.
    void setDrawingTimer(int ms);
    // The main window's pictures back at natural size and centred (before a drawing or a resize).
    void requestZoomReset();
    // The text window draws its preview onto the result: before the result changes under it, or
    // another window takes over, it must go. Tells whether it was open.
    bool closeTextPreview();
    // The text window is shown or hidden (it says so itself).
    void setTextWindowOpen(bool open) { textWindowOpen_ = open; }
    // The batch window is open: a batch is being prepared or converted (it says so itself).
    void setBatchWindowOpen(bool open) { batchWindowOpen_ = open; }
    bool batchWindowOpen() const { return batchWindowOpen_; }
    // The batch's parameters step: the parameters window comes up modally; its start button confirms
    // the parameters for the whole batch, and the batch goes on.
    void askForBatchParameters();
    void confirmBatchParameters();
    // The batch has ended: the parameters window goes, whatever step the batch was at.
    void batchEnded();

  signals:
    // The photo was replaced, and the result is that photo now; the sizes and file follow.
    void photoChanged(gr::PhotoChange why);
    // The photo changed in place (a photo command); the result stays.
    void sourceChanged();
    // The result picture was replaced (a drawing, the photo again, a copy of its own to edit).
    void resultChanged();
    // Part of the result was redrawn in place (the text preview).
    void resultAreaUpdated(const QRect& area);
    // A drawing job started (the busy flag set), for the style.
    void jobStarted(int style);
    // Progress of the running job: step, steps, stage, stages (stages count from 1).
    void progress(int step, int steps, int stage, int stages);
    // A drawing job ended, the busy flag already cleared.
    void jobFinished(const gr::TJobEnd& end);
    // A long photo command started (the busy flag set).
    void commandStarted(gr::SourceCommand command);
    // A photo command ended (the busy flag cleared): applied, or cancelled or failed.
    void commandFinished(gr::SourceCommand command, bool applied);
    // A command of the document failed; the message says why, in the interface language.
    void failed(const QString& message);

    void drawingTimerRequested(int ms);
    void zoomResetRequested();
    void textPreviewMustClose();
    // After a resize: the text window comes back, its positions at the origin of the new picture.
    void textPreviewMustReopen();
    void batchParametersWanted();
    void batchParametersConfirmed();
    void batchStopped();

  private:
    // Replaces the photo and makes it the result as well (one picture, one screen image).
    void setSourceAndResult(std::shared_ptr<const Bitmap> picture);
    void setSizeFieldsFromSource();
    // A drawing of its own as the result.
    void setResult(Bitmap picture);
    // The photo itself as the result again (after a cancel or a failure).
    void setResultToPhoto();
    // The photo changed in place: the drawing stays (the old photo itself while it was the drawing).
    void setSource(Bitmap picture);
    void finishLongCommand(TCommandOutcome outcome);
    // Lets paint events through without letting the user start another command meanwhile.
    static void processPendingPaints();

    TSettingsModel& settings_;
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
    PictureFileNotes currentNotes_;         // what the photo file shown held besides its picture
    bool textWindowOpen_ = false;
    bool batchWindowOpen_ = false;

    JobContext job_;
    QElapsedTimer cancelClock_;  // since the cancel request of the running job
    // The drawing job's and the photo commands' thread. Not Qt's global pool: the interface thread's
    // own painting hands image scaling to that pool and waits for it, which on a machine of one core
    // (one pool thread) would wait for the whole drawing.
    QThreadPool workers_;
    QFutureWatcher<TJobOutcome> jobWatcher_;
    std::function<TJobOutcome()> nextDrawingMade_;  // takeNextDrawingFrom
    QFutureWatcher<TCommandOutcome> commandWatcher_;
};

}  // namespace gr
