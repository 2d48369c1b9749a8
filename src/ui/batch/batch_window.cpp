// The batch window: construction, the file list and the output directory, and the batch itself, a
// chain of steps driven by the drawing session's job.

#include "ui/batch/batch_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/batch/batch_runner.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/parallel.h"
#include "ui/session/drawing_session.h"
#include "ui/widgets/interval_timer.h"
#include "ui/widgets/tiled_background.h"
#include "ui/widgets/up_down.h"
#include "ui/widgets/window_font.h"

namespace gr {

namespace {

constexpr int kClientWidth = 390;
constexpr int kClientHeight = 367;
constexpr int kCloseDelay = 1000;
// The list scrolls sideways over the widest entry, and at least over this many pixels, plus a margin.
constexpr int kMinimumExtent = 320;
constexpr int kExtentMargin = 30;

QString withSeparator(const QString& directory) {
    return directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
}

}  // namespace

// A batch keeps both cores busy, through the engine's batch runner: while a photo is drawn, the next
// one is read, decoded and drawn too, each drawing over its share of the cores, and the drawing
// before them is written. A photo is read and drawn ahead once the one before it is shown, so two
// drawings run at once and three photos are in flight (one written, one shown, one drawn ahead).
// With the runner's turns, each drawn photo waits until the session's job has shown it; the job for
// a photo drawn ahead hands back that drawing, made from the settings the job would have taken
// through the same route, so the bytes are the same; the first photo, open since the parameters
// step, the job draws itself. The runner reports every photo in the photos' order, so failures come
// in that order too: a photo that cannot be read or drawn, or a drawing that cannot be written, ends
// the batch when its turn comes, and the photos after it are neither drawn nor written.
struct TForm2::Run {
    // One entry of the list, handed between this thread and the runner's workers.
    struct Slot {
        QString path;
        std::promise<TDrawingSession::BatchPhoto> read;
        std::future<TDrawingSession::BatchPhoto> photo;  // photos after the first: taken at their turn
        std::promise<TJobOutcome> drawn;
        std::future<TJobOutcome> drawing;  // taken by the session's job when the photo's turn comes
        std::atomic<bool> shown{false};    // its progress is the session's once its job waits for it
        // Set on this thread before the photo is handed on: what the write stage writes.
        std::shared_ptr<const Bitmap> result;
        std::vector<std::uint8_t> exif;
        QString output;
        bool write = false;
        std::atomic<bool> wrote{false};  // the write stage wrote the file
    };
    std::vector<std::shared_ptr<Slot>> entries;
    // What every drawing made ahead draws with, taken once the parameters are confirmed: nothing
    // changes the settings while the batch runs.
    std::shared_ptr<const TDrawingSession::DrawingTask> task;
    bool drawsAhead = false;  // a style is selected (with none the job draws nothing, and takes nothing)
    // The cores, between the drawings in flight: only while a photo is actually drawn (the runner's
    // own share would count a photo waiting for its turn to be read as a drawing).
    EngineThreadShare share;
    std::optional<EngineThreadShare::Turn> turn;  // held while the job draws the first photo itself
    // The photos up to this one have been shown: the one after may be read and drawn.
    std::mutex mutex;
    std::condition_variable changed;
    int shownUpTo = -1;
    bool stopped = false;
    std::unique_ptr<BatchRunner> runner;  // last: it is destroyed first, waiting for its workers

    ~Run() { stop(); }
    void show(int index) {
        {
            const std::lock_guard lock(mutex);
            shownUpTo = index;
        }
        changed.notify_all();
    }
    void stop() {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        if (runner) runner->cancel();
    }
};

namespace {

// The runner's draw stage for one photo: read it once the photo before it is shown, then draw it.
void drawAhead(TForm2::Run* run, BatchRunner::Photo& photo, JobContext& mainJob) {
    TForm2::Run::Slot& slot = *run->entries[static_cast<std::size_t>(photo.index())];
    {
        std::unique_lock lock(run->mutex);
        run->changed.wait(lock, [&] { return run->stopped || run->shownUpTo >= photo.index() - 1; });
        if (run->stopped) return;
    }
    // The first photo is open already (the parameters step showed it): the job draws it itself.
    if (photo.index() == 0) return;
    photo.job().followCancelOf(&mainJob);  // Escape and Cancel stop the drawings made ahead too
    photo.job().setProgressSink([&slot, &mainJob](int step, int steps, int stage, int stages) {
        if (slot.shown.load()) mainJob.reportProgress(step, steps, stage, stages);
    });
    TDrawingSession::BatchPhoto read = TDrawingSession::readBatchPhoto(slot.path);
    const std::shared_ptr<const Bitmap> picture = read.picture;
    const std::exception_ptr unread = read.failure;
    slot.read.set_value(std::move(read));
    if (unread) std::rethrow_exception(unread);
    if (!run->drawsAhead) return;
    TJobOutcome outcome;
    {
        const EngineThreadShare::Turn turn(run->share);
        outcome = run->task->draw(*picture, photo.job());
    }
    // A failure goes on as the runner's, to be reported in its turn: as data where it is.
    const std::exception_ptr failure = outcome.failure;
    const std::string error = outcome.error;
    slot.drawn.set_value(std::move(outcome));
    if (failure) std::rethrow_exception(failure);
    if (!error.empty()) throw std::runtime_error(error);
}

// The runner's write stage: the drawing as a JPEG file, with the photo's EXIF as the command line's
// drawings. Whole or not at all: a failed write leaves no half-written file and an existing one as it
// was.
void writeDrawing(TForm2::Run::Slot& slot) {
    const std::shared_ptr<const Bitmap> result = std::move(slot.result);
    if (!slot.write) return;
    try {
        BitmapRows rows(*result);
        writeJpegFile(rows, QFile::encodeName(slot.output).toStdString(), kDefaultJpegQuality, slot.exif);
    } catch (const std::bad_alloc&) {
        throw FailureError(FailureKind::NoMemoryToWriteDrawing, QFile::encodeName(slot.output).toStdString());
    }
    slot.wrote = true;
}

}  // namespace

TForm2::TForm2(TDrawingSession& session, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      session_(session) {
    setObjectName(QStringLiteral("TForm2"));
    setFont(windowFont());
    setFixedSize(kClientWidth, kClientHeight);
    setWindowModality(Qt::ApplicationModal);
    buildControls();

    Timer1 = new TIntervalTimer(this);
    connect(Timer1, &TIntervalTimer::timeout, this, &TForm2::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm2::Button5Click);
    connect(Edit1, &QLineEdit::editingFinished, this, &TForm2::Edit1Exit);
    connect(&session_, &TDrawingSession::jobFinished, this, &TForm2::drawingFinished);
    connect(&session_, &TDrawingSession::batchParametersConfirmed, this, &TForm2::startConversion);
    cancel_ = false;
}

TForm2::~TForm2() = default;

void TForm2::buildControls() {
    Client = new TTiledBackground(QStringLiteral("background.png"), palette().color(QPalette::Window), this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setGeometry(0, 0, kClientWidth, kClientHeight);

    Label1 = place(new QLabel(Client), "Label1", 8, 8);
    ListBox1 = place(new QListWidget(Client), "ListBox1", 8, 27);
    ListBox1->resize(241, 262);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Button1 = place(new QPushButton(Client), "Button1", 257, 27);
    Button1->resize(123, 34);
    Button4 = place(new QPushButton(Client), "Button4", 257, 185);
    Button4->resize(123, 30);
    Button5 = place(new QPushButton(Client), "Button5", 257, 222);
    Button5->resize(123, 67);
    Button5->setStyleSheet(QStringLiteral("font-weight: bold; color: #800000"));
    CheckBox1 = place(new QCheckBox(Client), "CheckBox1", 8, 302);
    CheckBox1->resize(241, 17);
    Label2 = place(new QLabel(Client), "Label2", 8, 325);
    Edit1 = place(new QLineEdit(Client), "Edit1", 8, 344);
    Edit1->resize(345, 19);
    Button2 = place(new QPushButton(QStringLiteral("..."), Client), "Button2", 351, 343);
    Button2->resize(29, 21);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    FolderDialog1 = new QFileDialog(this);
    FolderDialog1->setObjectName(QStringLiteral("FolderDialog1"));
    FolderDialog1->setFileMode(QFileDialog::Directory);
    FolderDialog1->setOption(QFileDialog::ShowDirsOnly, true);
    updateHorizontalExtent();
}

void TForm2::retranslate(Language language) {
    language_ = language;
    const auto text = [language](const char* key) { return caption(language, key); };
    setWindowTitle(text("TForm2.Caption"));
    Label1->setText(text("TForm2.Label1"));
    Label1->adjustSize();
    Label2->setText(text("TForm2.Label2"));
    Label2->adjustSize();
    CheckBox1->setText(text("TForm2.CheckBox1"));
    Button1->setText(text("TForm2.Button1"));
    Button4->setText(text("TForm2.Button4"));
    Button5->setText(text("TForm2.Button5"));
    const PictureFormat jpeg[] = {PictureFormat::Jpeg};
    OpenDialog1->setNameFilters(
        {pictureDialogFilter(language, "TForm2.OpenDialog1.Filter", jpeg),
         pictureDialogFilter(language, "TForm2.AllPictures.Filter", readablePictureFormats())});
    FolderDialog1->setWindowTitle(text("TForm2.FolderDialog.Title"));
}

// ---------------------------------------------------------------------------------------------------
// The list and the output directory.

QStringList TForm2::files() const {
    QStringList list;
    for (int i = 0; i < ListBox1->count(); ++i)
        list << ListBox1->item(i)->text();
    return list;
}

void TForm2::addFiles(const QStringList& paths) {
    for (const QString& path : paths)
        ListBox1->addItem(QDir::toNativeSeparators(path));
    updateHorizontalExtent();
}

void TForm2::updateHorizontalExtent() {
    const QFontMetrics metrics(ListBox1->font());
    int widest = 0;
    for (int i = 0; i < ListBox1->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(ListBox1->item(i)->text()));
    horizontalExtent_ = std::max(widest, kMinimumExtent) + kExtentMargin;
    // Every row as wide as the extent: the list scrolls sideways over exactly that width.
    for (int i = 0; i < ListBox1->count(); ++i) {
        QListWidgetItem* item = ListBox1->item(i);
        item->setSizeHint(QSize(horizontalExtent_, metrics.height() + 2));
    }
}

void TForm2::Button1Click() {
    if (session_.isBusy()) return;
    if (running_) return;
    QStringList chosen;
    if (OpenDialog1->exec() == QDialog::Accepted) chosen = OpenDialog1->selectedFiles();
    addFiles(chosen);
    // The first files chosen also name the output directory; later ones leave it as it is.
    if (Edit1->text().isEmpty() && !chosen.isEmpty())
        Edit1->setText(QDir::toNativeSeparators(withSeparator(QFileInfo(chosen.first()).absolutePath())));
}

void TForm2::Button2Click() {
    if (session_.isBusy()) return;
    if (running_) return;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    FolderDialog1->setDirectory(QFileInfo(desktop).isDir() ? desktop : QDir::homePath());
    if (FolderDialog1->exec() != QDialog::Accepted || FolderDialog1->selectedFiles().isEmpty()) return;
    Edit1->setText(QDir::toNativeSeparators(withSeparator(FolderDialog1->selectedFiles().first())));
}

void TForm2::Edit1Exit() {
    const QString text = Edit1->text().trimmed();
    if (!text.isEmpty() && !QFileInfo(QDir::fromNativeSeparators(text)).isDir()) Edit1->clear();
}

QString TForm2::outputNameFor(const QString& sourcePath) const {
    const QString directory =
        running_ ? outputDirectory_ : withSeparator(QDir::fromNativeSeparators(Edit1->text().trimmed()));
    // The drawing is a JPEG file: a photo of another type gets ".jpg" after its own extension, as the
    // command line names it ("cat.bmp" gives "Graphitorium - cat.bmp.jpg").
    const std::string name =
        withJpegFileExtension(drawingFileName(QFile::encodeName(sourcePath).toStdString()));
    return directory + QFile::decodeName(name.c_str());
}

// ---------------------------------------------------------------------------------------------------
// Cancel and closing.

bool TForm2::CancelRequested() const {
    return cancel_ || session_.job().cancelRequested();
}

void TForm2::clearCancel() {
    cancel_ = false;
    // A running drawing keeps its flag: it is being stopped.
    if (!session_.isBusy()) session_.job().clearCancel();
}

void TForm2::Button4Click() {
    cancel_ = true;
    session_.job().requestCancel();
    Timer1->setInterval(kCloseDelay);
}

void TForm2::Timer1Timer() {
    if (!CancelRequested()) return;
    Timer1->setInterval(0);
    ListBox1->clear();
    updateHorizontalExtent();
    close();
}

void TForm2::showEvent(QShowEvent* event) {
    session_.setBatchWindowOpen(true);
    QDialog::showEvent(event);
    if (parentWidget()) {
        QRect mine = frameGeometry();
        mine.moveCenter(parentWidget()->frameGeometry().center());
        move(mine.topLeft());
    }
    if (!running_) clearCancel();
}

void TForm2::hideEvent(QHideEvent* event) {
    session_.setBatchWindowOpen(false);
    QDialog::hideEvent(event);
}

void TForm2::FormClose() {
    // Closing during a batch stops it: the running drawing at its next row, the chain before its next
    // step. The batch itself clears the flags when it has stopped, so no second drawing can start.
    if (running_) {
        cancel_ = true;
        session_.job().requestCancel();
    } else {
        clearCancel();
    }
}

void TForm2::reject() {
    FormClose();
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------------------
// The batch.

void TForm2::Button5Click() {
    if (session_.isBusy() || running_) return;
    // Refused before anything changes: nothing to convert, or nowhere to write.
    if (ListBox1->count() == 0) {
        showMessage(caption(language_, "TForm2.EmptyList"));
        return;
    }
    Edit1Exit();
    const QString directory = QDir::fromNativeSeparators(Edit1->text().trimmed());
    if (directory.isEmpty()) {
        showMessage(caption(language_, "TForm2.EmptyDirectory"));
        return;
    }
    outputDirectory_ = withSeparator(directory);
    Edit1->setText(QDir::toNativeSeparators(outputDirectory_));

    // A close still pending from an earlier Cancel must not end this batch.
    Timer1->setInterval(0);
    clearCancel();
    running_ = true;
    index_ = 0;
    written_ = 0;
    QString error;
    const QString first = ListBox1->item(0)->text();
    if (!session_.OpenBatchImage(first, error)) {
        stopFailed(first, error);
        return;
    }
    firstPhotoOpen_ = true;
    // The parameters for the whole batch: the parameters window, modal; its start button confirms
    // them, and startConversion follows.
    waitingForParameters_ = true;
    session_.askForBatchParameters();
}

void TForm2::startConversion() {
    if (!waitingForParameters_) return;
    waitingForParameters_ = false;
    // No drawing starts on its own.
    session_.setDrawingTimer(0);
    if (CancelRequested()) {
        stopCancelled();
        return;
    }
    run_ = std::make_unique<Run>();
    Run* run = run_.get();
    for (int i = 0; i < ListBox1->count(); ++i) {
        auto slot = std::make_shared<Run::Slot>();
        slot->path = ListBox1->item(i)->text();
        slot->photo = slot->read.get_future();
        slot->drawing = slot->drawn.get_future();
        run->entries.push_back(std::move(slot));
    }
    // The settings the job takes when a photo's turn comes, with the result size of a freshly opened
    // photo.
    TDrawingSession::DrawingTask task = session_.drawingTask();
    task.settings.resultWidth = 0;
    task.settings.resultHeight = 0;
    const int style = task.settings.parameters.Style;
    run->drawsAhead = style >= 0 && style < kStyleCount;
    run->task = std::make_shared<const TDrawingSession::DrawingTask>(std::move(task));
    reportedUpTo_ = -1;
    pendingEnd_ = PendingEnd::None;

    BatchRunner::Options options;
    options.photos = ListBox1->count();
    options.inFlight = 3;  // one written, one shown, one drawn ahead
    options.turns = true;
    options.stopAtFailure = true;
    options.shareCores = false;  // the run's own share, held only while a photo is drawn
    BatchRunner::Stages stages;
    stages.draw = [run, &mainJob = session_.job()](BatchRunner::Photo& photo) {
        drawAhead(run, photo, mainJob);
    };
    stages.write = [run](BatchRunner::Photo& photo) {
        writeDrawing(*run->entries[static_cast<std::size_t>(photo.index())]);
    };
    // On a worker, in the photos' order: to this thread, which may have ended the batch meanwhile
    // (and begun another).
    stages.report = [this, batch = ++batches_](const BatchReport& report) {
        QMetaObject::invokeMethod(
            this,
            [this, batch, report] {
                if (running_ && batch == batches_) photoReported(report);
            },
            Qt::QueuedConnection);
    };
    run->runner = std::make_unique<BatchRunner>(options, std::move(stages));
    run->runner->start();
    convertNext();
}

void TForm2::convertNext() {
    if (!running_ || !run_) return;  // a step queued before the batch ended
    // Every photo has been shown; the batch ends with the last one's report.
    if (index_ >= ListBox1->count()) return;
    // The highlight follows the photo being converted.
    ListBox1->setCurrentRow(index_, QItemSelectionModel::ClearAndSelect);
    Run::Slot& slot = *run_->entries[static_cast<std::size_t>(index_)];
    // The first photo is still open from the parameters step, untouched while that window was modal.
    if (!firstPhotoOpen_) {
        QString error;
        // A photo that cannot be read is reported in its turn, after the ones before it: the batch
        // waits for that report.
        if (!session_.OpenBatchImage(slot.path, slot.photo.get(), error)) return;
    }
    if (firstPhotoOpen_ || !run_->drawsAhead) {
        run_->turn.emplace(run_->share);
    } else {
        session_.takeNextDrawingFrom(
            [slot = run_->entries[static_cast<std::size_t>(index_)], &mainJob = session_.job()] {
                // The progress display starts as for a drawing of the job's own, then follows this one.
                // The bar only grows, so the start shows the least of it.
                mainJob.reportProgress(0, 1000, 1, 1);
                slot->shown = true;
                return slot->drawing.get();
            });
    }
    firstPhotoOpen_ = false;
    // The next photo may be read and drawn now.
    run_->show(index_);
    waitingForDrawing_ = true;
    session_.setDrawingTimer(10);
}

void TForm2::drawingFinished(const TJobEnd& end) {
    if (!waitingForDrawing_) return;  // a drawing of the main window's own, not the batch's
    waitingForDrawing_ = false;
    run_->turn.reset();
    if (!end.error.isEmpty()) {
        // The first photo's drawing was the job's own; a drawing made ahead that failed is reported
        // in its turn, after the photos before it.
        if (index_ == 0) stopFailed(ListBox1->item(0)->text(), end.error);
        return;
    }
    // A cancelled drawing is not saved; the drawing before it is still written, and its failure is
    // worth a message.
    if (end.cancelled || CancelRequested()) {
        if (reportedUpTo_ >= index_ - 1) {
            stopCancelled();
        } else {
            pendingEnd_ = PendingEnd::Cancel;
        }
        return;
    }
    SaveImage(ListBox1->item(index_)->text());
    ++index_;
    // The next photo after the events the drawing's end queued (the last progress, repaints).
    QTimer::singleShot(0, this, &TForm2::convertNext);
}

void TForm2::SaveImage(const QString& sourcePath) {
    Run::Slot& slot = *run_->entries[static_cast<std::size_t>(index_)];
    slot.output = outputNameFor(sourcePath);
    // An existing drawing stays unless overwriting was asked for; no message.
    slot.write = !QFileInfo::exists(slot.output) || CheckBox1->isChecked();
    if (slot.write) {
        slot.result = session_.frozenResult();
        slot.exif = session_.drawingExif();
    }
    run_->runner->handOn(index_);
}

void TForm2::photoReported(const BatchReport& report) {
    if (!running_) return;
    reportedUpTo_ = report.index;
    const Run::Slot& slot = *run_->entries[static_cast<std::size_t>(report.index)];
    if (report.status == BatchStatus::Failed) {
        stopFailed(slot.path, TDrawingSession::readFailure(slot.path, report.failure));
        return;
    }
    if (slot.wrote) ++written_;
    if (pendingEnd_ == PendingEnd::Cancel && reportedUpTo_ >= index_ - 1) {
        stopCancelled();
        return;
    }
    if (report.index == ListBox1->count() - 1) finishBatch();
}

void TForm2::finishBatch() {
    ListBox1->clear();
    updateHorizontalExtent();
    endBatch();
    close();
}

void TForm2::stopCancelled() {
    ListBox1->clear();
    updateHorizontalExtent();
    const bool shown = isVisible();
    endBatch();
    // The window closes itself a second later, as after a Cancel; a window already closed stays so.
    if (shown) {
        cancel_ = true;
        Timer1->setInterval(kCloseDelay);
    }
}

void TForm2::stopFailed(const QString& file, const QString& error) {
    // The list keeps its entries, so the user can see where the batch stopped and try again.
    endBatch();
    showMessage(caption(language_, "TForm2.Failed").arg(QDir::toNativeSeparators(file), error).arg(written_));
}

void TForm2::endBatch() {
    // The photos read and drawn ahead are not needed, nor a drawing the main window was to take, nor
    // one about to start (a failure reported while the next photo's drawing waited for its timer); a
    // drawing being written is finished first.
    session_.setDrawingTimer(0);
    session_.takeNextDrawingFrom(nullptr);
    if (run_) {
        run_->stop();
        run_.reset();
    }
    running_ = false;
    firstPhotoOpen_ = false;
    waitingForDrawing_ = false;
    waitingForParameters_ = false;
    pendingEnd_ = PendingEnd::None;
    // The parameters window goes, whatever step the batch was at.
    session_.batchEnded();
    // A batch stopped by closing its window leaves nothing behind for the next work.
    if (!isVisible()) clearCancel();
    emit batchEnded();
}

void TForm2::showMessage(const QString& text) {
    QMessageBox::warning(isVisible() ? static_cast<QWidget*>(this) : parentWidget(),
                         QApplication::applicationName(), text);
}

}  // namespace gr
