// How a drawing leaves the program: saved as JPEG (or PNG, TIFF, WebP, BMP), copied to the clipboard, or set
// as the wallpaper.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

#include "engine/codecs/picture_file.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/wallpaper.h"
#include "ui/session/save_naming.h"
#include "ui/widgets/qt_pictures.h"

namespace gr {

namespace {

// Encodes by the name's extension, as every writer of the program does, and writes through a
// temporary file, so a failed write leaves an existing file as it was.
void writePicture(const Bitmap& picture, const QString& path, std::span<const std::uint8_t> exif = {}) {
    writePictureFile(picture, QFile::encodeName(path).toStdString(), kDefaultJpegQuality, exif);
}

}  // namespace

void TForm1::Savepicture1Click() {
    processPendingPaints();
    if (isBusy()) return;
    setZoom(100);
    const QStringList filters = saveDialogFilters(language_);
    SavePictureDialog1->setNameFilters(filters);
    SavePictureDialog1->selectNameFilter(filters.first());  // JPEG, whatever was chosen last time
    // Every save starts from the proposed name, next to the opened photo when there is one.
    const QString& file = session_.currentFileName();
    if (!file.isEmpty()) SavePictureDialog1->setDirectory(QFileInfo(file).absolutePath());
    SavePictureDialog1->selectFile(proposedSaveName(file));
    processPendingPaints();
    if (SavePictureDialog1->exec() != QDialog::Accepted || SavePictureDialog1->selectedFiles().isEmpty())
        return;
    const QString name = withSaveTypeExtension(SavePictureDialog1->selectedFiles().first(),
                                               filters.indexOf(SavePictureDialog1->selectedNameFilter()));
    if (QFileInfo::exists(name)) {
        const auto answer = QMessageBox::warning(this, QApplication::applicationName(),
                                                 caption(language_, "TForm1.OverwriteQuestion"),
                                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) return;
    }
    try {
        // The name ends in the chosen type's extension; a JPEG carries the photo's EXIF as the command
        // line's drawings do.
        writePicture(session_.resultPicture(), name, session_.drawingExif());
    } catch (const std::exception& e) {
        showError(failureMessage(language_, e));
    }
}

void TForm1::Enregisterledessinsous1Click() {
    if (!isBusy()) Savepicture1Click();
}

void TForm1::Copierledessindanslepressepapier1Click() {
    if (isBusy()) return;
    naturalSize();
    QThread::msleep(200);
    if (session_.resultPicture().empty()) return;
    try {
        QApplication::clipboard()->setImage(toDisplayImage(session_.resultPicture()));
    } catch (const std::bad_alloc&) {
        showError(caption(language_, "TForm1.NoMemoryToCopy"));
    }
}

void TForm1::EnregistrerenfonddcranWindows1Click() {
    const QString path = wallpaperFilePath();
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        writePicture(session_.resultPicture(), path);  // "Graphitorium.bmp"
    } catch (const std::exception& e) {
        // Nothing was written: the desktop keeps its wallpaper.
        showError(failureMessage(language_, e));
        return;
    }
    processPendingPaints();
    QThread::msleep(500);
    // The desktop portal first: it is the way in on sandboxed and Wayland desktops, and it knows the
    // desktop it serves. Where the user turned the request down there, nothing else is tried.
    const QString parentWindow = QGuiApplication::platformName() == QLatin1String("xcb")
                                     ? QStringLiteral("x11:%1").arg(winId(), 0, 16)
                                     : QString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TPortalAnswer portal = applyWallpaperThroughPortal(path, parentWindow);
    QApplication::restoreOverrideCursor();
    if (portal != TPortalAnswer::Unavailable) return;
    if (!applyWallpaper(path, currentDesktop())) {
        QMessageBox::information(
            this, QApplication::applicationName(),
            caption(language_, "TForm1.WallpaperManual").arg(QDir::toNativeSeparators(path)));
    }
}

void TForm1::Imprimer1Click() {
    if (!isBusy()) emit printWindowRequested();
}

void TForm1::Batchprocessing1Click() {
    if (!isBusy()) emit batchWindowRequested();
}

}  // namespace gr
