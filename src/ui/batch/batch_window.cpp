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
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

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

// A batch keeps both cores busy: while a photo is drawn, the next one is read, decoded and drawn too,
// each drawing over its share of the cores, and the drawing before them is written. The session's
// job for a photo drawn ahead hands back that drawing, made from the settings the job would have taken
// through the same route, so the bytes are the same. Failures are reported in the photos' order, when
// the batch reaches them.
struct TForm2::Overlap {
    // The next photo, read and (unless its drawing is the job's own) drawn ahead of its turn.
    struct Ahead {
        int index = -1;
        bool drawn = false;              // drawn ahead, else by the job when its turn comes
        JobContext job;                  // stops when the session's job is cancelled
        std::atomic<bool> shown{false};  // its progress is the session's once its job waits for it
        std::future<TDrawingSession::BatchPhoto> photo;
        std::future<TJobOutcome> drawing;  // last: its end is awaited before the rest goes
    };
    std::shared_ptr<EngineThreadShare> share;  // the cores, between the drawings in flight
    // What every drawing made ahead draws with, taken once the parameters are confirmed: nothing
    // changes the settings while the batch runs.
    std::shared_ptr<const TDrawingSession::DrawingTask> task;
    std::optional<EngineThreadShare::Turn> turn;  // held while the job draws a photo itself
    std::shared_ptr<Ahead> ahead;
    QString writingPath;           // the photo whose drawing is being written
    std::future<QString> writing;  // empty when written, else what went wrong
};

TForm2::TForm2(TDrawingSession& session, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      session_(session) {
    setObjectName(QStringLiteral("TForm2"));
    overlap_ = std::make_unique<Overlap>();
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
    overlap_->share = std::make_shared<EngineThreadShare>();
    // The settings the job takes when a photo's turn comes, with the result size of a freshly opened
    // photo.
    TDrawingSession::DrawingTask task = session_.drawingTask();
    task.settings.resultWidth = 0;
    task.settings.resultHeight = 0;
    overlap_->task = std::make_shared<const TDrawingSession::DrawingTask>(std::move(task));
    convertNext();
}

void TForm2::convertNext() {
    if (!running_) return;  // a step queued before the batch ended
    if (index_ >= ListBox1->count()) {
        if (writingSucceeded()) finishBatch();
        return;
    }
    // The highlight follows the photo being converted.
    ListBox1->setCurrentRow(index_, QItemSelectionModel::ClearAndSelect);
    const QString path = ListBox1->item(index_)->text();
    // The first photo is still open from the parameters step, untouched while that window was modal.
    QString error;
    std::shared_ptr<Overlap::Ahead> ahead;
    if (overlap_->ahead && overlap_->ahead->index == index_) ahead = std::move(overlap_->ahead);
    if (!firstPhotoOpen_ &&
        !session_.OpenBatchImage(path, ahead ? ahead->photo.get() : TDrawingSession::readBatchPhoto(path),
                                 error)) {
        stopFailed(path, error);
        return;
    }
    firstPhotoOpen_ = false;
    if (ahead && ahead->drawn) {
        session_.takeNextDrawingFrom([ahead, &mainJob = session_.job()] {
            // The progress display starts as for a drawing of the job's own, then follows this one.
            // The bar only grows, so the start shows the least of it.
            mainJob.reportProgress(0, 1000, 1, 1);
            ahead->shown = true;
            return ahead->drawing.get();
        });
    } else {
        overlap_->turn.emplace(*overlap_->share);
    }
    if (index_ + 1 < ListBox1->count()) aheadOf(index_ + 1);
    waitingForDrawing_ = true;
    session_.setDrawingTimer(10);
}

void TForm2::aheadOf(int index) {
    auto ahead = std::make_shared<Overlap::Ahead>();
    ahead->index = index;
    // With no style the job draws nothing, and takes nothing.
    const int style = overlap_->task->settings.parameters.Style;
    ahead->drawn = style >= 0 && style < kStyleCount;
    JobContext& mainJob = session_.job();
    ahead->job.followCancelOf(&mainJob);
    ahead->job.setBusy(true);
    ahead->job.setProgressSink([shown = &ahead->shown, &mainJob](int step, int steps, int stage, int stages) {
        if (shown->load()) mainJob.reportProgress(step, steps, stage, stages);
    });
    std::promise<TDrawingSession::BatchPhoto> read;
    ahead->photo = read.get_future();
    ahead->drawing =
        std::async(std::launch::async,
                   [path = ListBox1->item(index)->text(), read = std::move(read), task = overlap_->task,
                    draw = ahead->drawn, job = &ahead->job, share = overlap_->share]() mutable {
                       TDrawingSession::BatchPhoto photo = TDrawingSession::readBatchPhoto(path);
                       const std::shared_ptr<const Bitmap> picture = photo.picture;
                       read.set_value(std::move(photo));
                       if (!draw || !picture) return TJobOutcome{};
                       const EngineThreadShare::Turn turn(*share);
                       return task->draw(*picture, *job);
                   });
    overlap_->ahead = std::move(ahead);
}

void TForm2::drawingFinished(const TJobEnd& end) {
    if (!waitingForDrawing_) return;  // a drawing of the main window's own, not the batch's
    const bool cancelled = end.cancelled;
    const QString& error = end.error;
    waitingForDrawing_ = false;
    overlap_->turn.reset();
    const QString path = ListBox1->item(index_)->text();
    if (!error.isEmpty()) {
        stopFailed(path, error);
        return;
    }
    // A cancelled drawing is not saved.
    if (cancelled || CancelRequested()) {
        stopCancelled();
        return;
    }
    if (!writingSucceeded()) return;
    SaveImage(path);
    ++index_;
    // The next photo after the events the drawing's end queued (the last progress, repaints).
    QTimer::singleShot(0, this, &TForm2::convertNext);
}

void TForm2::SaveImage(const QString& sourcePath) {
    const QString name = outputNameFor(sourcePath);
    // An existing drawing stays unless overwriting was asked for; no message.
    if (QFileInfo::exists(name) && !CheckBox1->isChecked()) return;
    overlap_->writingPath = sourcePath;
    // With the photo's EXIF, as the command line's drawings. Whole or not at all: a failed write
    // leaves no half-written file and an existing one as it was.
    overlap_->writing = std::async(
        std::launch::async,
        [picture = session_.frozenResult(), exif = session_.drawingExif(), name]() -> QString {
            try {
                BitmapRows rows(*picture);
                writeJpegFile(rows, QFile::encodeName(name).toStdString(), kDefaultJpegQuality, exif);
            } catch (const std::bad_alloc&) {
                return QStringLiteral("%1: not enough memory to write this drawing").arg(name);
            } catch (const std::exception& e) {
                return QString::fromStdString(e.what());
            }
            return {};
        });
}

bool TForm2::writingSucceeded() {
    if (!overlap_->writing.valid()) return true;
    const QString error = overlap_->writing.get();
    if (error.isEmpty()) {
        ++written_;
        return true;
    }
    stopFailed(overlap_->writingPath, error);
    return false;
}

void TForm2::finishBatch() {
    ListBox1->clear();
    updateHorizontalExtent();
    endBatch();
    close();
}

void TForm2::stopCancelled() {
    // The drawing finished before the cancel is still written; its failure is worth a message.
    if (!writingSucceeded()) return;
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
    // The drawing before this photo's is still being written: a failure there came first.
    if (!writingSucceeded()) return;
    // The list keeps its entries, so the user can see where the batch stopped and try again.
    endBatch();
    showMessage(caption(language_, "TForm2.Failed").arg(QDir::toNativeSeparators(file), error).arg(written_));
}

void TForm2::endBatch() {
    // Every end has waited for the drawing being written; the photo read and drawn ahead is not
    // needed, nor a drawing the main window was to take.
    if (overlap_->ahead) overlap_->ahead->job.requestCancel();
    overlap_->ahead.reset();
    session_.takeNextDrawingFrom(nullptr);
    overlap_->turn.reset();
    overlap_->share.reset();
    overlap_->task.reset();
    running_ = false;
    firstPhotoOpen_ = false;
    waitingForDrawing_ = false;
    waitingForParameters_ = false;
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
