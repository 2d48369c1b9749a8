// How a new source picture arrives: the open command, a path from the command line or a drop, the
// clipboard, and reverting to the file as loaded.

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>

#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "ui/app/app_context.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/widgets/qt_pictures.h"

namespace gr {

bool TForm1::readPicture(const QString& path, bool anyName, Bitmap& picture, QString* error) {
    try {
        // Drops and the command line take only files named as pictures; what the file holds then
        // decides.
        if (!anyName && !hasPictureExtension(QFile::encodeName(path).toStdString())) return false;
        // The engine's readers, as for the command line: a picture opens the same way everywhere, held
        // to the same pixel limit.
        readNotes_ = {};
        picture = readPictureFile(QFile::encodeName(path).toStdString(), &readNotes_);
        return true;
    } catch (...) {
        const QString message = readFailure(path, std::current_exception());
        if (error)
            *error = message;
        else
            showError(message);
    }
    return false;
}

QString TForm1::readFailure(const QString& path, const std::exception_ptr& failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return caption(language_, "TForm1.NoMemoryForPicture").arg(path);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
    }
    return QStringLiteral("%1: could not be read").arg(path);
}

void TForm1::setCurrentFile(const QString& path) {
    setCurrentFile(path, readPhotoExif(QFile::encodeName(path).toStdString()));
    currentNotes_ = readNotes_;
}

void TForm1::setCurrentFile(const QString& path, std::vector<std::uint8_t> exif) {
    currentFileName_ = path;
    sourceExif_ = std::move(exif);
}

std::vector<std::uint8_t> TForm1::drawingExif() const {
    return exifForDrawing(sourceExif_, false);
}

void TForm1::setSourceAndResult(Bitmap picture) {
    setSourceAndResult(std::make_shared<const Bitmap>(std::move(picture)));
}

void TForm1::setSourceAndResult(std::shared_ptr<const Bitmap> source) {
    // The result is the photo itself until a drawing replaces it: no copy, and one screen image over
    // the photo's own rows for both sides. A batch of 12-megapixel photos so holds one picture less
    // per photo and converts none for the screen. Every step that can fail comes first, so the
    // document stays whole.
    const QImage shown = sharedDisplayImage(source);
    source_ = source;
    result_ = std::move(source);
    ownResult_.reset();
    Image1->setPicture(shown);
    Image2->setPicture(shown);
}

Bitmap& TForm1::editableResult() {
    if (!ownResult_ || result_ != ownResult_) {
        auto own = std::make_shared<Bitmap>(*result_);
        Image2->setPicture(sharedDisplayImage(own));
        ownResult_ = own;
        result_ = std::move(own);
    }
    return *ownResult_;
}

void TForm1::resultAreaChanged(int x, int y, int width, int height) {
    Image2->updateArea(*result_, QRect(x, y, width, height));
}

void TForm1::setResult(Bitmap picture) {
    auto own = std::make_shared<Bitmap>(std::move(picture));
    QImage shown = sharedDisplayImage(own);
    ownResult_ = own;
    result_ = std::move(own);
    Image2->setPicture(std::move(shown));
}

void TForm1::setResultToPhoto() {
    QImage shown = sharedDisplayImage(source_);
    result_ = source_;
    ownResult_.reset();
    Image2->setPicture(std::move(shown));
}

void TForm1::setSizeFieldsFromSource() {
    SourceWidth_ = source_->width();
    SourceHeight_ = source_->height();
    ResultWidth_ = SourceWidth_;
    ResultHeight_ = SourceHeight_;
}

void TForm1::setStatusText() {
    QString text = QStringLiteral("%1 - %2x%3").arg(currentFileName_).arg(SourceWidth_).arg(SourceHeight_);
    // A multi-page file or an image collection says that what is shown is one of several.
    if (currentNotes_.pages > 1)
        text += QStringLiteral(" - ") + caption(language_, "TForm1.OtherPages").arg(currentNotes_.pages);
    if (currentNotes_.images > 1)
        text += QStringLiteral(" - ") + caption(language_, "TForm1.OtherImages").arg(currentNotes_.images);
    Label1->setText(text);
}

void TForm1::Openpicture1Click() {
    if (isBusy()) return;
    appContext().closeTextWindow();
    naturalSize();
    OpenPictureDialog1->setNameFilter(
        pictureDialogFilter(language_, "TForm1.OpenPictureDialog1.Filter", readablePictureFormats()));
    // The dialog's file name is the current picture file.
    if (!currentFileName_.isEmpty()) OpenPictureDialog1->selectFile(currentFileName_);
    if (OpenPictureDialog1->exec() == QDialog::Accepted && !OpenPictureDialog1->selectedFiles().isEmpty()) {
        const QString path = OpenPictureDialog1->selectedFiles().first();
        Bitmap picture;
        // A file that cannot be read changes nothing, not even the current file name: the status text
        // and revert keep naming the picture that is shown.
        if (readPicture(path, true, picture)) {
            setCurrentFile(path);
            setSourceAndResult(std::move(picture));
            setSizeFieldsFromSource();
            setZoom(100);
            if (TForm4* form4 = appContext().form4) form4->previewReset();
        }
    }
    if (!currentFileName_.isEmpty()) {
        Reverttooriginalsourceimage1->setEnabled(true);
        setStatusText();
    }
    CenterImages();
}

void TForm1::LoadImageFile(const QString& path) {
    naturalSize();
    Bitmap picture;
    if (!readPicture(path, false, picture)) return;  // other types ignored; errors shown, nothing changed
    // A new photo arriving during a drawing (a drop) stops that drawing: its result would belong to
    // the photo no longer shown.
    if (isBusy()) job_.requestCancel();
    setCurrentFile(path);
    appContext().closeTextWindow();
    setSourceAndResult(std::move(picture));
    setZoom(100);
    processPendingPaints();
    setSizeFieldsFromSource();
    Reverttooriginalsourceimage1->setEnabled(true);
    setStatusText();
    CenterImages();
}

void TForm1::Colleruneimagedepuislepressepapier1Click() {
    if (isBusy()) return;
    appContext().closeTextWindow();
    Bitmap picture = *source_;
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    if (clipboard && clipboard->hasImage()) {
        try {
            picture = fromQImage(qvariant_cast<QImage>(clipboard->imageData()));
        } catch (const std::bad_alloc&) {
            showError(caption(language_, "TForm1.NoMemoryForClipboardPicture"));
            return;
        }
        if (picture.empty()) {
            picture = *source_;
        } else {
            sourceExif_.clear();  // the clipboard's picture is not the photo the EXIF describes
        }
    }
    // Without a picture on the clipboard the photo stays and the drawing is reset to it.
    processPendingPaints();
    QThread::msleep(500);
    processPendingPaints();
    setSourceAndResult(std::move(picture));
    naturalSize();
    setSizeFieldsFromSource();
    CenterImages();
    if (TForm4* form4 = appContext().form4) form4->previewReset();
}

void TForm1::Reverttooriginalsourceimage1Click() {
    if (isBusy() || !Reverttooriginalsourceimage1->isEnabled()) return;
    Bitmap picture = *source_;
    if (!currentFileName_.isEmpty() && !readPicture(currentFileName_, true, picture)) return;
    if (!currentFileName_.isEmpty()) setCurrentFile(currentFileName_);
    processPendingPaints();
    naturalSize();
    setSourceAndResult(std::move(picture));
    setSizeFieldsFromSource();
    if (!currentFileName_.isEmpty()) setStatusText();
    CenterImages();
    TForm4* form4 = appContext().form4;
    if (form4 && form4->isVisible()) form4->setPreviewTimer(200);
}

TForm1::BatchPhoto TForm1::readBatchPhoto(const QString& path) {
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

bool TForm1::OpenBatchImage(const QString& path, QString& error) {
    return OpenBatchImage(path, readBatchPhoto(path), error);
}

bool TForm1::OpenBatchImage(const QString& path, BatchPhoto photo, QString& error) {
    if (photo.failure) {
        error = readFailure(path, photo.failure);
        return false;
    }
    naturalSize();
    setCurrentFile(path, std::move(photo.exif));
    currentNotes_ = photo.notes;
    setSourceAndResult(std::move(photo.picture));
    setSizeFieldsFromSource();
    setZoom(100);
    setStatusText();
    CenterImages();
    return true;
}

std::shared_ptr<const Bitmap> TForm1::frozenResult() {
    ownResult_.reset();
    return result_;
}

}  // namespace gr
