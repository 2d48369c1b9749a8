// The drawing job: one tick of the drawing timer draws the photo on a worker thread with the
// parameters window's settings, through the engine's one drawing route (the style's pipeline and the
// finishing pass); the status bar follows its progress, and Finalize ends it on this thread.

#include <QApplication>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"
#include "ui/app/app_context.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/widgets/qt_pictures.h"
#include "ui/widgets/window_stack.h"

namespace gr {

void TForm1::startDrawingTimer(int ms) {
    Timer1->setInterval(ms);
}

void TForm1::Timer1Timer() {
    Timer1->setInterval(0);
    if (isBusy()) return;  // one job at a time
    // The text window's saved background belongs to the picture shown now, not to the new drawing.
    appContext().closeTextWindow();
    TForm4* form4 = appContext().form4;
    const int style = form4 ? form4->drawingParameters().Style : dsNone;
    job_.setBusy(true);
    if (style < 0 || style >= kStyleCount) {
        // No style selected: nothing is drawn, nor taken from elsewhere.
        nextDrawingMade_ = nullptr;
        processPendingPaints();
        job_.setBusy(false);
        ScrollBox1->update();
        ScrollBox2->update();
        emit jobFinished(false, QString());
        return;
    }
    // What each pipeline does to the view before it starts.
    if (style == dsFrameAndTextureOnly) {
        Image2->setAutoSize(true);
        Image2->setStretch(false);
        setZoom(100);
    } else {
        naturalSize();
        if (style != dsPainting2) CenterImages();
    }
    startJob();
}

TForm1::DrawingTask TForm1::drawingTask() const {
    DrawingTask task;
    task.settings = appContext().form4->drawingSettings();
    if (task.settings.paperTexture)
        task.paperTexture = std::make_shared<const Bitmap>(*task.settings.paperTexture);
    if (task.settings.framePicture)
        task.framePicture = std::make_shared<const Bitmap>(*task.settings.framePicture);
    // Pointed at the task's own copies only where it draws: a copied task must not point into another.
    task.settings.paperTexture = nullptr;
    task.settings.framePicture = nullptr;
    task.noMemory = caption(language_, "TForm1.NoMemoryForDrawing").toStdString();
    return task;
}

TJobOutcome TForm1::DrawingTask::draw(const Bitmap& photo, JobContext& job) const {
    TJobOutcome outcome;
    try {
        DrawingSettings own = settings;
        own.paperTexture = paperTexture.get();
        own.framePicture = framePicture.get();
        Drawing drawing = drawPhoto(photo, own, DrawingResources::builtin(), job);
        outcome.drawn = drawing.drawn;
        outcome.cancelled = drawing.cancelled;
        outcome.textWritten = drawing.drawn && own.parameters.AddText;
        outcome.textPosition = drawing.textPosition;
        // Shown as it is, without a screen copy (sharedDisplayImage), once it arrives.
        if (!outcome.cancelled) outcome.result = std::move(drawing.picture);
    } catch (const std::bad_alloc&) {
        outcome.error = noMemory;
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    if (!outcome.error.empty() || outcome.cancelled) outcome.result = Bitmap();
    return outcome;
}

void TForm1::takeNextDrawingFrom(std::function<TJobOutcome()> made) {
    nextDrawingMade_ = std::move(made);
}

void TForm1::startJob() {
    std::shared_ptr<const Bitmap> source = source_;
    qCInfo(lcJob, "drawing started: style %d on %dx%d", appContext().form4->drawingParameters().Style,
           source->width(), source->height());
    cancelClock_.invalidate();
    // The parameters window is hidden while a drawing runs: the filters keep the interface alive and
    // report progress.
    job_.setPreviewMode(false);
    if (nextDrawingMade_) {
        jobWatcher_.setFuture(QtConcurrent::run(&workers_, std::exchange(nextDrawingMade_, nullptr)));
        return;
    }
    jobWatcher_.setFuture(QtConcurrent::run(
        &workers_, [this, task = drawingTask(), source] { return task.draw(*source, job_); }));
}

void TForm1::waitForJob() {
    if (jobWatcher_.isRunning()) jobWatcher_.waitForFinished();
    if (commandWatcher_.isRunning()) commandWatcher_.waitForFinished();
}

void TForm1::Finalize(TJobOutcome outcome) {
    // The job's work pictures were kept for the next drawing; outside a batch there is none coming
    // soon, so their memory goes back to the system.
    if (!appContext().batchWindowVisible()) releaseKeptPixelMemory();
    // A failure inside the job goes back to idle as a cancel does, then says what went wrong.
    if (outcome.cancelled || !outcome.error.empty()) {
        if (!outcome.error.empty()) {
            qCInfo(lcJob, "drawing failed: %s", outcome.error.c_str());
        } else {
            qCInfo(lcJob, "drawing cancelled: ended %lld ms after the cancel request",
                   cancelClock_.isValid() ? cancelClock_.elapsed() : -1LL);
        }
        if (!appContext().batchWindowVisible()) job_.clearCancel();
        setResultToPhoto();
        ResultWidth_ = SourceWidth_;
        ResultHeight_ = SourceHeight_;
        showMenu(MainMenu1);
        ReportProgress(100, 100, 1, 1);
        job_.setBusy(false);
        ScrollBox1->update();
        ScrollBox2->update();
        const QString error = QString::fromStdString(outcome.error);
        if (!error.isEmpty() && !appContext().batchWindowVisible())
            showError(caption(language_, "TForm1.DrawingFailed").arg(error));
        emit jobFinished(outcome.cancelled, error);
        return;
    }

    try {
        setResult(std::move(outcome.result));
    } catch (const std::bad_alloc&) {
        setResultToPhoto();
    }
    ResultWidth_ = result_->width();
    ResultHeight_ = result_->height();
    qCInfo(lcJob, "drawing finished: %dx%d", ResultWidth_, ResultHeight_);
    // A filter that never reported its last step would leave the progress display up.
    if (Label2->isVisible()) ReportProgress(100, 100, 1, 1);
    job_.setBusy(false);
    // A cancel that came after the pipeline had finished is too late to matter: drop it, so it does
    // not stop the next drawing at its first row.
    if (!appContext().batchWindowVisible()) job_.clearCancel();
    TForm4* form4 = appContext().form4;
    // Back from wherever it is, minimised included.
    if (form4 && !appContext().batchWindowVisible()) bringBack(form4);
    CenterImages();
    // The finishing pass's text step ran in the job; the text window follows the new result.
    if (outcome.textWritten) appContext().textStepDone(outcome.textPosition);
    setResultHint(true);
    ScrollBox1->update();
    ScrollBox2->update();
    emit jobFinished(false, QString());
}

void TForm1::ReportProgress(int step, int steps, int stage, int stages) {
    if (!isBusy()) return;
    if (step == 0 && stage == 1) {
        showMenu(MainMenu2);
        Panel2->paintWhite();
        Label2->show();
        Label1->hide();
    }
    if (steps <= 0 || stages <= 0) return;  // nothing to measure
    if (step < steps || stage < stages) {
        const int L = std::max(1, Panel2->width() - 43);  // the bar's full length
        int f;
        if (ProgressRedrawPending) {
            ProgressRedrawPending = false;
            f = 0;
        } else {
            f = (L * (stage - 1)) / stages + ((L / stages) * step) / steps;
        }
        const QString previous = Label2->text();
        Label2->setText(QStringLiteral("%1 %").arg((f * 100) / L + 1));
        // The bar leads the label by one step and is redrawn only when the label changes.
        if (Label2->text() != previous) {
            const int g = (L * (stage - 1)) / stages + ((L / stages) * (step + 1)) / steps;
            Panel2->drawBar(stripe_, g);
            Label2->repaint();
        }
    } else {
        Label2->hide();
        Label1->show();
        Panel2->wipe();
        showMenu(MainMenu1);
    }
}

}  // namespace gr
