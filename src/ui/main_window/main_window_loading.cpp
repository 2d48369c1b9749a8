// How a new source picture arrives: the open command, a path from the command line or a drop, the
// clipboard, and reverting to the file as loaded. The session reads and holds the photo; this window
// shows it.

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>

#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/qt_pictures.h"

namespace gr {

bool TForm1::readPicture(const QString& path, bool anyName, Bitmap& picture, PictureFileNotes* notes) {
    QString error;
    if (TDrawingSession::readPicture(path, anyName, picture, error, notes)) return true;
    if (!error.isEmpty()) showError(error);
    return false;
}

void TForm1::photoShown(PhotoChange why) {
    // Photo and result are one picture now: one screen image over its rows for both sides.
    const QImage shown = sharedDisplayImage(session_.source());
    Image1->setPicture(shown);
    Image2->setPicture(shown);
    // The view of a photo another window brought; this window's own commands lay out theirs.
    switch (why) {
        case PhotoChange::BatchOpened:
            naturalSize();
            setZoom(100);
            setStatusText();
            CenterImages();
            break;
        case PhotoChange::Resized:
            // The drawing is discarded: the right side shows the resized photo at its natural size.
            naturalSize();
            if (!session_.currentFileName().isEmpty()) setStatusText();
            CenterImages();
            break;
        default:
            break;
    }
}

void TForm1::showSource() {
    Image1->setPicture(sharedDisplayImage(session_.source()));
}

void TForm1::showResult() {
    Image2->setPicture(sharedDisplayImage(session_.result()));
}

void TForm1::setStatusText() {
    QString text = QStringLiteral("%1 - %2x%3")
                       .arg(session_.currentFileName())
                       .arg(session_.SourceWidth())
                       .arg(session_.SourceHeight());
    // A multi-page file or an image collection says that what is shown is one of several.
    const PictureFileNotes& notes = session_.currentNotes();
    if (notes.pages > 1)
        text += QStringLiteral(" - ") + caption(language_, "TForm1.OtherPages").arg(notes.pages);
    if (notes.images > 1)
        text += QStringLiteral(" - ") + caption(language_, "TForm1.OtherImages").arg(notes.images);
    Label1->setText(text);
}

void TForm1::Openpicture1Click() {
    if (isBusy()) return;
    session_.closeTextPreview();
    naturalSize();
    OpenPictureDialog1->setNameFilter(
        pictureDialogFilter(language_, "TForm1.OpenPictureDialog1.Filter", readablePictureFormats()));
    // The dialog's file name is the current picture file.
    if (!session_.currentFileName().isEmpty()) OpenPictureDialog1->selectFile(session_.currentFileName());
    if (OpenPictureDialog1->exec() == QDialog::Accepted && !OpenPictureDialog1->selectedFiles().isEmpty()) {
        const QString path = OpenPictureDialog1->selectedFiles().first();
        Bitmap picture;
        PictureFileNotes notes;
        // A file that cannot be read changes nothing, not even the current file name: the status text
        // and revert keep naming the picture that is shown.
        if (readPicture(path, true, picture, &notes)) {
            session_.openPhoto(path, std::move(picture), notes, PhotoChange::Opened);
            setZoom(100);
        }
    }
    if (!session_.currentFileName().isEmpty()) {
        Reverttooriginalsourceimage1->setEnabled(true);
        setStatusText();
    }
    CenterImages();
}

void TForm1::LoadImageFile(const QString& path, PhotoChange why) {
    naturalSize();
    Bitmap picture;
    PictureFileNotes notes;
    // Other types are ignored; errors are shown, and nothing changes.
    if (!readPicture(path, false, picture, &notes)) return;
    // A new photo arriving during a drawing (a drop) stops that drawing: its result would belong to
    // the photo no longer shown.
    if (isBusy()) session_.job().requestCancel();
    session_.closeTextPreview();
    session_.openPhoto(path, std::move(picture), notes, why);
    setZoom(100);
    processPendingPaints();
    Reverttooriginalsourceimage1->setEnabled(true);
    setStatusText();
    CenterImages();
}

void TForm1::Colleruneimagedepuislepressepapier1Click() {
    if (isBusy()) return;
    session_.closeTextPreview();
    Bitmap picture = session_.sourcePicture();
    bool fromClipboard = false;
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    if (clipboard && clipboard->hasImage()) {
        try {
            picture = fromQImage(qvariant_cast<QImage>(clipboard->imageData()));
        } catch (const std::bad_alloc&) {
            showError(caption(language_, "TForm1.NoMemoryForClipboardPicture"));
            return;
        }
        if (picture.empty()) {
            picture = session_.sourcePicture();
        } else {
            fromClipboard = true;
        }
    }
    // Without a picture on the clipboard the photo stays and the drawing is reset to it.
    processPendingPaints();
    QThread::msleep(500);
    processPendingPaints();
    session_.pastePhoto(std::move(picture), fromClipboard);
    naturalSize();
    CenterImages();
}

void TForm1::Reverttooriginalsourceimage1Click() {
    if (isBusy() || !Reverttooriginalsourceimage1->isEnabled()) return;
    Bitmap picture = session_.sourcePicture();
    PictureFileNotes notes;
    const QString& file = session_.currentFileName();
    if (!file.isEmpty() && !readPicture(file, true, picture, &notes)) return;
    processPendingPaints();
    naturalSize();
    session_.revertPhoto(std::move(picture), notes);
    if (!session_.currentFileName().isEmpty()) setStatusText();
    CenterImages();
}

}  // namespace gr
