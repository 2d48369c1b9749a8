// The commands that change the photo before drawing, from the "Modify source image" menu: the quick
// ones run at once on this thread, increase contrast and simplify run on the worker as a job (Busy,
// progress, Escape cancels and the photo stays as it was), and resizesource, which the resize window
// calls. All of them go through the engine's photo commands, as the command line's --before does.

#include <QApplication>
#include <QtConcurrent/QtConcurrentRun>

#include "engine/codecs/picture_file.h"
#include "engine/pipelines/source_commands.h"
#include "ui/app/app_context.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/resize/resize_window.h"
#include "ui/widgets/qt_pictures.h"

namespace gr {

namespace {

constexpr int kPreviewAfterCommandMs = 300;
constexpr int kPreviewAfterResizeMs = 200;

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

void TForm1::setSource(Bitmap picture) {
    auto source = std::make_shared<const Bitmap>(std::move(picture));
    QImage shown = sharedDisplayImage(source);
    source_ = std::move(source);
    Image1->setPicture(std::move(shown));
}

void TForm1::refreshPreviewAfterCommand() {
    if (TForm4* form4 = appContext().form4) form4->setPreviewTimer(kPreviewAfterCommandMs);
}

void TForm1::Redimensionnerlimagesource1Click() {
    if (isBusy()) return;
    if (TForm10* form10 = appContext().form10) form10->exec();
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
    {
        const WaitCursor hourglass(command == SourceCommand::Sharpen || command == SourceCommand::Saturation);
        // Not busy and never cancelled: a quick command shows no progress and always finishes.
        JobContext quick;
        try {
            setSource(applySourceCommand(command, *source_, quick));
        } catch (const std::bad_alloc&) {
            showError(caption(language_, "TForm1.CommandNoMemory"));
            return;
        }
    }
    refreshPreviewAfterCommand();
}

void TForm1::startLongSourceCommand(SourceCommand command) {
    if (isBusy()) return;
    if (command == SourceCommand::Simplify && source_->empty()) return;
    if (command == SourceCommand::Contrast) setZoom(100);
    job_.setBusy(true);
    // The parameters window is hidden while the command runs, as during a drawing, so the filter
    // reports progress and polls the cancel flag.
    TForm4* form4 = appContext().form4;
    parametersShownBeforeCommand_ = form4 && form4->isVisible();
    if (form4) form4->hide();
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
        } catch (const std::exception& e) {
            outcome.error = e.what();
        }
        if (outcome.cancelled || outcome.outOfMemory || !outcome.error.empty()) outcome.result = Bitmap();
        return outcome;
    }));
}

void TForm1::finishLongSourceCommand(TCommandOutcome outcome) {
    TForm4* form4 = appContext().form4;
    // A photo that arrived while the command ran (a drop) has cancelled it and stays.
    const bool photoReplaced = outcome.photo != source_;
    if (outcome.cancelled || outcome.outOfMemory || !outcome.error.empty() || photoReplaced) {
        if (!appContext().batchWindowVisible()) job_.clearCancel();
        showMenu(MainMenu1);
        ReportProgress(100, 100, 1, 1);
        job_.setBusy(false);
        // After a cancelled simplify the window comes back with its preview; after a cancelled
        // contrast it stays hidden until the user asks for it.
        if (outcome.command == SourceCommand::Simplify) {
            refreshPreviewAfterCommand();
            if (form4 && parametersShownBeforeCommand_) form4->show();
        }
        if (outcome.outOfMemory) {
            showError(caption(language_, "TForm1.CommandNoMemory"));
        } else if (!outcome.error.empty()) {
            showError(QString::fromStdString(outcome.error));
        }
        return;
    }
    setSource(std::move(outcome.result));
    refreshPreviewAfterCommand();
    // A filter that never reported its last step would leave the progress display up.
    if (Label2->isVisible()) ReportProgress(100, 100, 1, 1);
    showMenu(MainMenu1);
    job_.setBusy(false);
    // A cancel that came after the filter had finished is too late to matter.
    if (!appContext().batchWindowVisible()) job_.clearCancel();
    if (form4 && parametersShownBeforeCommand_) form4->show();
}

bool TForm1::resizesource(int width, int height) {
    // The text window's preview belongs to the picture about to change: closed now, open again at the
    // end whatever happens, its positions back at the origin of the new picture.
    struct ReopenText {
        bool open;
        ~ReopenText() {
            if (open) appContext().reopenTextWindowAtOrigin();
        }
    } reopenText{appContext().closeTextWindow()};
    if (isBusy()) {
        showError(caption(language_, "TForm1.ResizeWhileBusy"));
        return false;
    }
    const QString size = QStringLiteral("%1 x %2").arg(width).arg(height);
    switch (checkSourceResize(width, height)) {
        case SourceResizeCheck::TooSmall:
            showError(caption(language_, "TForm1.ResizeTooSmall").arg(size));
            return false;
        case SourceResizeCheck::TooLarge:
            showError(caption(language_, "TForm1.ResizeTooLarge")
                          .arg(size)
                          .arg(kMaxPictureSide)
                          .arg(static_cast<qlonglong>(maxPicturePixels())));
            return false;
        case SourceResizeCheck::Allowed:
            break;
    }
    processPendingPaints();
    try {
        setSourceAndResult(resizeSourceImage(*source_, width, height));
    } catch (const std::exception&) {  // no memory for the new picture or its copies
        showError(caption(language_, "TForm1.ResizeNoMemory").arg(size));
        return false;
    }
    // The drawing is discarded: the right side shows the resized photo at its natural size.
    naturalSize();
    setSizeFieldsFromSource();
    TForm4* form4 = appContext().form4;
    if (form4) form4->previewCropAfterResize();
    if (!currentFileName_.isEmpty()) setStatusText();
    CenterImages();
    if (form4 && form4->isVisible()) form4->setPreviewTimer(kPreviewAfterResizeMs);
    return true;
}

}  // namespace gr
