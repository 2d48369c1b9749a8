// The drawing session: the document, photos arriving, the photo commands and the drawing job, which
// runs on a worker thread through the engine's one drawing route (the style's pipeline and the
// finishing pass) and ends in Finalize on this thread.

#include "ui/session/drawing_session.h"

#include <QApplication>
#include <QFile>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <mutex>
#include <new>
#include <utility>

#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "engine/resources/builtin_resources.h"
#include "engine/styles/drawing_resources.h"
#include "ui/lang/language.h"
#include "ui/settings/settings_model.h"

namespace gr {

Q_LOGGING_CATEGORY(lcJob, "graphitorium.job", QtWarningMsg)

namespace {

// The built-in sample photo, shown with its drawing until the user opens a picture.
constexpr const char* kSamplePhoto = "sample.jpg";
// Its drawing, made by the program itself (tools/make_sample_drawing) and stored, so start-up does not
// wait for a drawing job; a test keeps it identical to what the engine draws.
constexpr const char* kSampleDrawing = "sample-drawing.jpg";

Bitmap decodeBuiltinJpeg(const char* name) {
    const auto bytes = findBuiltinResource(name);
    if (bytes.empty()) throw PictureFileError(FailureKind::BuiltinPictureMissing, {}, {name});
    return decodeJpeg(bytes, name, kLargestMaxPicturePixels);  // ours: no outside input
}

QString text(const char* key) {
    return caption(currentLanguage(), key);
}

}  // namespace

TDrawingSession::TDrawingSession(TSettingsModel& settings) : settings_(settings) {
    source_ = std::make_shared<const Bitmap>(decodeBuiltinJpeg(kSamplePhoto));
    setResult(decodeBuiltinJpeg(kSampleDrawing));
    setSizeFieldsFromSource();
    job_.setBusy(false);

    // Progress comes from the worker after every row, and the display belongs to this thread. The
    // display changes at most once a percent, so this thread is woken only when the job's percentage
    // moves, and reports pass through one slot, the latest replacing one not yet taken: a 12-megapixel
    // drawing would otherwise wake it some twenty thousand times. A job's first report (which puts the
    // display up) and its last (which takes it down) are always delivered, in order.
    struct ProgressSlot {
        std::mutex mutex;
        std::array<int, 4> latest{};
        long long lastKey = -1;  // the job's percentage at the last report passed on
        bool pending = false;
    };
    auto slot = std::make_shared<ProgressSlot>();
    job_.setProgressSink([this, slot](int step, int steps, int stage, int stages) {
        if ((step == 0 && stage == 1) || (step >= steps && stage >= stages)) {
            {
                const std::lock_guard lock(slot->mutex);
                slot->lastKey = -1;
            }
            QMetaObject::invokeMethod(
                this, [this, step, steps, stage, stages] { emit progress(step, steps, stage, stages); },
                Qt::QueuedConnection);
            return;
        }
        {
            const std::lock_guard lock(slot->mutex);
            slot->latest = {step, steps, stage, stages};
            // All stages together, as the display counts them: a pencil drawing's three stages wake
            // this thread a hundred times, not three hundred.
            const long long key = steps > 0 && stages > 0
                                      ? ((static_cast<long long>(stage - 1) * steps + step) * 100) /
                                            (static_cast<long long>(steps) * stages)
                                      : stage;
            if (slot->pending || key == slot->lastKey) return;
            slot->lastKey = key;
            slot->pending = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, slot] {
                std::array<int, 4> p;
                {
                    const std::lock_guard lock(slot->mutex);
                    p = slot->latest;
                    slot->pending = false;
                }
                emit progress(p[0], p[1], p[2], p[3]);
            },
            Qt::QueuedConnection);
    });
    connect(&jobWatcher_, &QFutureWatcher<TJobOutcome>::finished, this,
            [this] { Finalize(jobWatcher_.future().takeResult()); });
    connect(&commandWatcher_, &QFutureWatcher<TCommandOutcome>::finished, this,
            [this] { finishLongCommand(commandWatcher_.future().takeResult()); });
}

TDrawingSession::~TDrawingSession() {
    waitForJob();
}

// ---------------------------------------------------------------------------------------------------
// The document.

std::vector<std::uint8_t> TDrawingSession::drawingExif() const {
    return exifForDrawing(sourceExif_, false);
}

void TDrawingSession::setSourceAndResult(std::shared_ptr<const Bitmap> source) {
    // The result is the photo itself until a drawing replaces it: no copy, and one screen image over
    // the photo's own rows for both sides. A batch of 12-megapixel photos so holds one picture less
    // per photo and converts none for the screen.
    source_ = source;
    result_ = std::move(source);
    ownResult_.reset();
}

void TDrawingSession::setSizeFieldsFromSource() {
    SourceWidth_ = source_->width();
    SourceHeight_ = source_->height();
    ResultWidth_ = SourceWidth_;
    ResultHeight_ = SourceHeight_;
}

void TDrawingSession::setResult(Bitmap picture) {
    auto own = std::make_shared<Bitmap>(std::move(picture));
    ownResult_ = own;
    result_ = std::move(own);
    emit resultChanged();
}

void TDrawingSession::setResultToPhoto() {
    result_ = source_;
    ownResult_.reset();
    emit resultChanged();
}

void TDrawingSession::setSource(Bitmap picture) {
    source_ = std::make_shared<const Bitmap>(std::move(picture));
    emit sourceChanged();
}

Bitmap& TDrawingSession::editableResult() {
    if (!ownResult_ || result_ != ownResult_) {
        auto own = std::make_shared<Bitmap>(*result_);
        ownResult_ = own;
        result_ = std::move(own);
        emit resultChanged();
    }
    return *ownResult_;
}

void TDrawingSession::resultAreaChanged(int x, int y, int width, int height) {
    emit resultAreaUpdated(QRect(x, y, width, height));
}

std::shared_ptr<const Bitmap> TDrawingSession::frozenResult() {
    ownResult_.reset();
    return result_;
}

DrawingSettings TDrawingSession::drawingSettings() const {
    DrawingSettings settings = settings_.settings();
    settings.resultWidth = ResultWidth_;
    settings.resultHeight = ResultHeight_;
    return settings;
}

// ---------------------------------------------------------------------------------------------------
// Photos arriving.

bool TDrawingSession::readPicture(const QString& path, bool anyName, Bitmap& picture, QString& error,
                                  PictureFileNotes* notes) {
    error.clear();
    try {
        // Drops and the command line take only files named as pictures; what the file holds then
        // decides.
        if (!anyName && !hasPictureExtension(QFile::encodeName(path).toStdString())) return false;
        // The engine's readers, as for the command line: a picture opens the same way everywhere, held
        // to the same pixel limit.
        picture = readPictureFile(QFile::encodeName(path).toStdString(), notes);
        return true;
    } catch (...) {
        error = readFailure(path, std::current_exception());
    }
    return false;
}

QString TDrawingSession::readFailure(const QString& path, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return text("TForm1.NoMemoryForPicture").arg(path);
    } catch (const std::exception& e) {
        return failureMessage(currentLanguage(), e);
    } catch (...) {
    }
    return QStringLiteral("%1: could not be read").arg(path);
}

void TDrawingSession::openPhoto(const QString& path, Bitmap picture, PictureFileNotes notes,
                                PhotoChange why) {
    currentFileName_ = path;
    sourceExif_ = readPhotoExif(QFile::encodeName(path).toStdString());
    currentNotes_ = notes;
    setSourceAndResult(std::make_shared<const Bitmap>(std::move(picture)));
    setSizeFieldsFromSource();
    emit photoChanged(why);
}

void TDrawingSession::pastePhoto(Bitmap picture, bool fromClipboard) {
    if (fromClipboard) sourceExif_.clear();
    setSourceAndResult(std::make_shared<const Bitmap>(std::move(picture)));
    setSizeFieldsFromSource();
    emit photoChanged(PhotoChange::Pasted);
}

void TDrawingSession::revertPhoto(Bitmap picture, PictureFileNotes notes) {
    if (!currentFileName_.isEmpty()) {
        sourceExif_ = readPhotoExif(QFile::encodeName(currentFileName_).toStdString());
        currentNotes_ = notes;
    }
    setSourceAndResult(std::make_shared<const Bitmap>(std::move(picture)));
    setSizeFieldsFromSource();
    emit photoChanged(PhotoChange::Reverted);
}

bool TDrawingSession::resizePhoto(int width, int height) {
    // The text window's preview belongs to the picture about to change: closed now, open again at the
    // end whatever happens, its positions back at the origin of the new picture.
    struct ReopenText {
        TDrawingSession* session;
        bool open;
        ~ReopenText() {
            if (open) emit session->textPreviewMustReopen();
        }
    } reopenText{this, closeTextPreview()};
    if (isBusy()) {
        emit failed(text("TForm1.ResizeWhileBusy"));
        return false;
    }
    const QString size = QStringLiteral("%1 x %2").arg(width).arg(height);
    switch (checkSourceResize(width, height)) {
        case SourceResizeCheck::TooSmall:
            emit failed(text("TForm1.ResizeTooSmall").arg(size));
            return false;
        case SourceResizeCheck::TooLarge:
            emit failed(text("TForm1.ResizeTooLarge")
                            .arg(size)
                            .arg(kMaxPictureSide)
                            .arg(static_cast<qlonglong>(maxPicturePixels())));
            return false;
        case SourceResizeCheck::Allowed:
            break;
    }
    processPendingPaints();
    try {
        setSourceAndResult(std::make_shared<const Bitmap>(resizeSourceImage(*source_, width, height)));
    } catch (const std::exception&) {  // no memory for the new picture or its copies
        emit failed(text("TForm1.ResizeNoMemory").arg(size));
        return false;
    }
    // The drawing is discarded: the right side shows the resized photo.
    setSizeFieldsFromSource();
    emit photoChanged(PhotoChange::Resized);
    return true;
}

TDrawingSession::BatchPhoto TDrawingSession::readBatchPhoto(const QString& path) {
    BatchPhoto photo;
    try {
        const std::string name = QFile::encodeName(path).toStdString();
        photo.picture = std::make_shared<const Bitmap>(readPictureFile(name, &photo.notes));
        photo.exif = readPhotoExif(name);
    } catch (...) {
        photo.failure = std::current_exception();
    }
    return photo;
}

bool TDrawingSession::OpenBatchImage(const QString& path, QString& error) {
    return OpenBatchImage(path, readBatchPhoto(path), error);
}

bool TDrawingSession::OpenBatchImage(const QString& path, BatchPhoto photo, QString& error) {
    if (photo.failure) {
        error = readFailure(path, photo.failure);
        return false;
    }
    currentFileName_ = path;
    sourceExif_ = std::move(photo.exif);
    currentNotes_ = photo.notes;
    setSourceAndResult(std::move(photo.picture));
    setSizeFieldsFromSource();
    emit photoChanged(PhotoChange::BatchOpened);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The photo commands.

void TDrawingSession::applyQuickCommand(SourceCommand command) {
    // While a drawing or a long command runs, the photo it works from must not change under it.
    if (isBusy()) return;
    // Not busy and never cancelled: a quick command shows no progress and always finishes.
    JobContext quick;
    try {
        setSource(applySourceCommand(command, *source_, quick));
    } catch (const std::bad_alloc&) {
        emit failed(text("TForm1.CommandNoMemory"));
        return;
    }
    emit commandFinished(command, true);
}

void TDrawingSession::startLongCommand(SourceCommand command) {
    if (isBusy()) return;
    if (command == SourceCommand::Simplify && source_->empty()) return;
    job_.setBusy(true);
    // The parameters window is hidden while the command runs, as during a drawing, so the filter
    // reports progress and polls the cancel flag.
    emit commandStarted(command);
    job_.setPreviewMode(false);
    std::shared_ptr<const Bitmap> photo = source_;
    commandWatcher_.setFuture(QtConcurrent::run(&workers_, [this, command, photo] {
        TCommandOutcome outcome;
        outcome.command = command;
        outcome.photo = photo;
        try {
            outcome.result = applySourceCommand(command, *photo, job_);
            outcome.cancelled = job_.cancelRequested();
        } catch (const std::bad_alloc&) {
            outcome.outOfMemory = true;
        } catch (const std::exception&) {
            outcome.failure = std::current_exception();
        }
        if (outcome.cancelled || outcome.outOfMemory || outcome.failure) outcome.result = Bitmap();
        return outcome;
    }));
}

void TDrawingSession::finishLongCommand(TCommandOutcome outcome) {
    // A photo that arrived while the command ran (a drop) has cancelled it and stays.
    const bool photoReplaced = outcome.photo != source_;
    if (outcome.cancelled || outcome.outOfMemory || outcome.failure || photoReplaced) {
        if (!batchWindowOpen_) job_.clearCancel();
        job_.setBusy(false);
        emit commandFinished(outcome.command, false);
        if (outcome.outOfMemory) {
            emit failed(text("TForm1.CommandNoMemory"));
        } else if (outcome.failure) {
            emit failed(failureMessage(currentLanguage(), outcome.failure));
        }
        return;
    }
    setSource(std::move(outcome.result));
    job_.setBusy(false);
    // A cancel that came after the filter had finished is too late to matter.
    if (!batchWindowOpen_) job_.clearCancel();
    emit commandFinished(outcome.command, true);
}

// ---------------------------------------------------------------------------------------------------
// The drawing job.

void TDrawingSession::startDrawing() {
    if (isBusy()) return;  // one job at a time
    const int style = settings_.settings().parameters.Style;
    job_.setBusy(true);
    emit jobStarted(style);
    if (style < 0 || style >= kStyleCount) {
        // No style selected: nothing is drawn, nor taken from elsewhere.
        nextDrawingMade_ = nullptr;
        processPendingPaints();
        job_.setBusy(false);
        emit jobFinished(TJobEnd{});
        return;
    }
    qCInfo(lcJob, "drawing started: style %d on %dx%d", style, source_->width(), source_->height());
    cancelClock_.invalidate();
    // The parameters window is hidden while a drawing runs: the filters keep the interface alive and
    // report progress.
    job_.setPreviewMode(false);
    if (nextDrawingMade_) {
        jobWatcher_.setFuture(QtConcurrent::run(&workers_, std::exchange(nextDrawingMade_, nullptr)));
        return;
    }
    jobWatcher_.setFuture(QtConcurrent::run(
        &workers_, [this, task = drawingTask(), source = source_] { return task.draw(*source, job_); }));
}

TDrawingSession::DrawingTask TDrawingSession::drawingTask() const {
    DrawingTask task;
    task.settings = drawingSettings();
    // The model replaces its texture rather than changing it: the task shares it.
    if (task.settings.paperTexture) task.paperTexture = settings_.paperTexture();
    if (task.settings.framePicture)
        task.framePicture = std::make_shared<const Bitmap>(*task.settings.framePicture);
    // Pointed at the task's own pictures only where it draws: a copied task must not point elsewhere.
    task.settings.paperTexture = nullptr;
    task.settings.framePicture = nullptr;
    task.noMemory = text("TForm1.NoMemoryForDrawing").toStdString();
    return task;
}

TJobOutcome TDrawingSession::DrawingTask::draw(const Bitmap& photo, JobContext& job) const {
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
        outcome.failure = std::current_exception();
    }
    if (!outcome.error.empty() || outcome.cancelled) outcome.result = Bitmap();
    return outcome;
}

void TDrawingSession::takeNextDrawingFrom(std::function<TJobOutcome()> made) {
    nextDrawingMade_ = std::move(made);
}

void TDrawingSession::waitForJob() {
    if (jobWatcher_.isRunning()) jobWatcher_.waitForFinished();
    if (commandWatcher_.isRunning()) commandWatcher_.waitForFinished();
}

void TDrawingSession::requestCancel() {
    if (isBusy() && !job_.cancelRequested()) {
        qCInfo(lcJob, "cancel requested");
        cancelClock_.start();
    }
    job_.requestCancel();
}

void TDrawingSession::Finalize(TJobOutcome outcome) {
    // The job's work pictures were kept for the next drawing; outside a batch there is none coming
    // soon, so their memory goes back to the system.
    if (!batchWindowOpen_) releaseKeptPixelMemory();
    TJobEnd end;
    // A failure inside the job goes back to idle as a cancel does, then says what went wrong.
    if (outcome.cancelled || !outcome.error.empty()) {
        if (!outcome.error.empty()) {
            qCInfo(lcJob, "drawing failed: %s", outcome.error.c_str());
        } else {
            qCInfo(lcJob, "drawing cancelled: ended %lld ms after the cancel request",
                   cancelClock_.isValid() ? cancelClock_.elapsed() : -1LL);
        }
        if (!batchWindowOpen_) job_.clearCancel();
        setResultToPhoto();
        ResultWidth_ = SourceWidth_;
        ResultHeight_ = SourceHeight_;
        job_.setBusy(false);
        end.cancelled = outcome.cancelled;
        end.error = outcome.failure ? failureMessage(currentLanguage(), outcome.failure)
                                    : QString::fromStdString(outcome.error);
        emit jobFinished(end);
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
    job_.setBusy(false);
    // A cancel that came after the pipeline had finished is too late to matter: drop it, so it does
    // not stop the next drawing at its first row.
    if (!batchWindowOpen_) job_.clearCancel();
    end.drawn = true;
    end.textWritten = outcome.textWritten;
    end.textPosition = outcome.textPosition;
    emit jobFinished(end);
}

// ---------------------------------------------------------------------------------------------------
// Requests between the windows.

void TDrawingSession::setDrawingTimer(int ms) {
    emit drawingTimerRequested(ms);
}

void TDrawingSession::requestZoomReset() {
    emit zoomResetRequested();
}

bool TDrawingSession::closeTextPreview() {
    if (!textWindowOpen_) return false;
    emit textPreviewMustClose();
    return true;
}

void TDrawingSession::askForBatchParameters() {
    emit batchParametersWanted();
}

void TDrawingSession::confirmBatchParameters() {
    emit batchParametersConfirmed();
}

void TDrawingSession::batchEnded() {
    emit batchStopped();
}

void TDrawingSession::processPendingPaints() {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace gr
