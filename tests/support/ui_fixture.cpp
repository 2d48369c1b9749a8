/*
 * Drives the real main window from a test: creates the windows, feeds them photos, drops and mouse
 * events, runs drawing jobs and answers the modal dialogs that would otherwise block. The fixture
 * keeps plain pointers to the windows and session owned through the app context, so they hold only
 * between creating and destroying the windows. Dialog answers are queued before the action that
 * opens the dialog, and a timer then plays them in order from inside the dialog's own event loop.
 * Drawing runs on other threads, so a job run ends by waiting for the session before its local
 * state goes away.
 */
#include "support/ui_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <span>
#include <thread>

#include "engine/codecs/picture_file.h"
#include "support/test_pictures.h"
#include "ui/app/app_context.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/session/drawing_session.h"
#include "ui/view/full_screen_window.h"

namespace gr::test {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    writeFileAtomically(QFile::encodeName(path).toStdString(),
                        std::span(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size())));
}

ModalAnswerer::ModalAnswerer() {
    // A modal dialog's exec() blocks the test but still runs an event loop, so this timer keeps
    // firing there and can answer the dialog.
    connect(&poll_, &QTimer::timeout, this, [this] { answer(); });
    poll_.start(10);
}

void ModalAnswerer::pressInMessageBox(QMessageBox::StandardButton button) {
    // The step returns false for any other widget, which leaves it queued for a later tick. The
    // box must offer the given button, since the lookup gives null otherwise.
    steps_.push_back([this, button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return false;
        messages << box->text();
        box->button(button)->click();
        return true;
    });
}

void ModalAnswerer::chooseInFileDialog(const QString& file, int filterIndex) {
    steps_.push_back([this, file, filterIndex](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) return false;
        ++dialogsSeen;
        // Recorded before anything is changed, so these are the name and filters the program
        // itself offered.
        proposed << (dialog->selectedFiles().isEmpty() ? QString() : dialog->selectedFiles().first());
        filters << dialog->nameFilters().join(QLatin1Char(';'));
        // An empty name stands for the user cancelling the dialog.
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            // A negative index keeps the dialog's own filter. The filter is picked before the name
            // is entered, so the name typed last is the one accepted.
            if (filterIndex >= 0) dialog->selectNameFilter(dialog->nameFilters().at(filterIndex));
            // Typed into the name field, as a user does (selectFile leaves a focused field alone).
            dialog->selectFile(file);
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(file);
            // QFileDialog declares accept() protected while QDialog has it public. The cast only
            // gets past the access check; the call is virtual and still runs the file dialog's
            // version.
            static_cast<QDialog*>(dialog)->accept();
        }
        return true;
    });
}

// Only the first file's folder is opened and the others are typed as bare names, so all files must
// lie in one folder. For a.bmp and b.bmp the field reads "a.bmp" "b.bmp", quotes included; a
// single name goes in unquoted. An empty list cancels.
void ModalAnswerer::chooseFilesInFileDialog(const QStringList& files) {
    steps_.push_back([this, files](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) return false;
        ++dialogsSeen;
        if (files.isEmpty()) {
            dialog->reject();
            return true;
        }
        // The names typed into the name field of their folder, quoted when there are several.
        dialog->setDirectory(QFileInfo(files.first()).absolutePath());
        QStringList quoted;
        for (const QString& f : files)
            quoted << QLatin1Char('"') + QFileInfo(f).fileName() + QLatin1Char('"');
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(files.size() == 1 ? QFileInfo(files.first()).fileName()
                                            : quoted.join(QLatin1Char(' ')));
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
}

void ModalAnswerer::closeFullScreenPreview() {
    steps_.push_back([](QWidget* w) {
        if (!qobject_cast<TForm7*>(w)) return false;
        QTest::keyClick(w, Qt::Key_Space);
        return true;
    });
}

// Runs on each timer tick and deals with at most the one active modal widget.
void ModalAnswerer::answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // A step is dropped only once it has handled the widget. One that does not match stays in
    // front, and the blanket answers below still get their turn, so a stray message box can be
    // accepted while a file dialog step waits.
    if (!steps_.empty() && steps_.front()(modal)) {
        steps_.erase(steps_.begin());
        return;
    }
    if (acceptEveryMessageBox_) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            box->done(QMessageBox::Ok);
        }
    }
    if (confirmEveryParametersWindow_) {
        if (auto* parameters = qobject_cast<TForm4*>(modal)) parameters->Image1Click();
    }
}

// The drop is sent even when the enter event was refused, so the two answers are independent of
// each other.
DropAnswer sendDrop(QWidget* target, const QStringList& paths, Qt::DropActions offered,
                    Qt::KeyboardModifiers modifiers) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    const QPointF at(target->width() / 2, target->height() / 2);
    DropAnswer answer;
    QDragEnterEvent enter(at.toPoint(), offered, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    answer.enterAccepted = enter.isAccepted();
    answer.enterAction = enter.dropAction();
    QDropEvent drop(at, offered, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    answer.dropAccepted = drop.isAccepted();
    answer.dropAction = drop.dropAction();
    // The events only point at the mime data and never own it, so it is freed here, after both
    // have been delivered.
    delete data;
    return answer;
}

void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint global) {
    const QPointF local = target->mapFromGlobal(QPointF(global));
    // Qt reports the buttons still down after the event: none on release, the given one on press.
    // A move reports it as held but names no button as its cause, which makes it a drag.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void UiFixture::createWindows() {
    appContext().createWindows();
    switchLanguage(Language::English);
    form1 = appContext().form1;
    form4 = appContext().form4;
    settings = appContext().settings;
    session = appContext().session;
}

void UiFixture::destroyWindows() {
    // The job is waited for while the windows still exist, so no worker outlives what it draws
    // for.
    if (session) session->waitForJob();
    appContext().destroyWindows();
    form1 = nullptr;
    form4 = nullptr;
    settings = nullptr;
    session = nullptr;
}

void UiFixture::openMainWindow() {
    QApplication::setApplicationName(QStringLiteral("Graphitorium"));
    // Set before the windows are created, so standard locations they look up are the test ones and
    // not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(dir.isValid());
    createWindows();
    form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(form1));
}

void UiFixture::activateMainWindow() {
    form4->hide();
    form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form1));
}

QString UiFixture::path(const QString& name) const {
    return dir.filePath(name);
}

QString UiFixture::writeJpeg(const QString& name, const Bitmap& picture) {
    writeFileAtomically(QFile::encodeName(path(name)).toStdString(), encodeJpeg(picture, 95));
    return path(name);
}

QString UiFixture::writeBmp(const QString& name, const Bitmap& picture) {
    writeFileAtomically(QFile::encodeName(path(name)).toStdString(), encodeBmp(picture));
    return path(name);
}

Bitmap UiFixture::decoded(const QString& file) {
    return readPictureFile(QFile::encodeName(file).toStdString());
}

// Compares exact pixels, so for a photo stored as JPEG pass the decoded file and not the picture
// it was encoded from. A failed QCOMPARE returns from this function only; the calling test goes
// on.
void UiFixture::expectDocumentIsPhoto(const Bitmap& photo) {
    QCOMPARE(session->sourcePicture(), photo);
    QCOMPARE(session->resultPicture(), photo);
    QCOMPARE(session->SourceWidth(), photo.width());
    QCOMPARE(session->SourceHeight(), photo.height());
    QCOMPARE(session->ResultWidth(), photo.width());
    QCOMPARE(session->ResultHeight(), photo.height());
    QCOMPARE(form1->Image1->size(), QSize(photo.width(), photo.height()));
    QCOMPARE(form1->Image2->size(), QSize(photo.width(), photo.height()));
}

void UiFixture::chooseStyle(int style) {
    form4->ComboBox1->setCurrentIndex(style);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
    // emitted by hand.
    emit form4->ComboBox1->activated(style);
}

void UiFixture::openPhoto(const Bitmap& picture) {
    // The counter gives each photo its own file name, so a later one does not overwrite an earlier
    // one.
    const QString file = path(QStringLiteral("photo%1.bmp").arg(photoCount_++));
    writePictureFile(picture, QFile::encodeName(file).toStdString());
    form1->LoadImageFile(file);
    QCOMPARE(session->SourceWidth(), picture.width());
    form4->previewReset();
    form4->setPreviewTimer(0);
}

namespace {

// Notes what the user would see during a job, from the widgets' own events. The record is held by
// reference and must outlive the watcher.
class DisplayWatcher : public QObject {
  public:
    DisplayWatcher(TForm1* form, JobRecord& record) : form_(form), record_(record) {
        form_->MainMenu2->installEventFilter(this);
        form_->Label2->installEventFilter(this);
    }
    ~DisplayWatcher() override {
        form_->MainMenu2->removeEventFilter(this);
        form_->Label2->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == form_->MainMenu2 && event->type() == QEvent::Show) record_.sawCancelMenu = true;
        if (watched == form_->Label2 && event->type() == QEvent::Paint) {
            const QString text = form_->Label2->text();
            // Repaints of an unchanged text are skipped: paints of 5%, 5%, 6% leave two entries.
            // Only the last entry is compared, so a text that returns later is noted again.
            if (record_.percentages.isEmpty() || record_.percentages.last() != text)
                record_.percentages << text;
        }
        // False lets the event go on to the widget, so watching changes nothing.
        return false;
    }

  private:
    TForm1* form_;
    JobRecord& record_;
};

}  // namespace

JobRecord UiFixture::runJob(int style, bool frame, const std::function<void()>& whileRunning) {
    form4->ComboBox1->setCurrentIndex(style);
    form4->CheckBox1->setChecked(frame);
    JobRecord record;
    DisplayWatcher watcher(form1, record);
    // The job's worker waits at its first poll until whileRunning has acted, so that it acts while
    // the job runs however fast the machine draws (and however few cores the interface thread shares).
    // Polls on the interface thread (a cancel request reads the flag) never wait.
    std::atomic<bool> parked{false};
    // Starts out true when there is nothing to run meanwhile, so no poll waits.
    std::atomic<bool> released{!whileRunning};
    const std::thread::id interfaceThread = std::this_thread::get_id();
    if (whileRunning) {
        session->job().setPollWatcher([&](long long) {
            if (released.load() || std::this_thread::get_id() == interfaceThread) return;
            parked.store(true);
            released.wait(false);
        });
    }
    const auto release = [&] {
        released.store(true);
        released.notify_all();
    };
    form1->startDrawingTimer(1);
    record.finished = QTest::qWaitFor(
        [&] {
            // Acts once, on the interface thread, and only when a worker is known to be parked
            // inside a running job.
            if (whileRunning && !record.acted && parked.load() && session->isBusy()) {
                record.acted = true;
                whileRunning();
                release();
            }
            // The timer is checked as well because the session is not yet busy before it fires;
            // the busy flag alone could end the wait before the job starts.
            return !form1->Timer1->isActive() && !session->isBusy();
        },
        120000);
    // Needed when the wait timed out before whileRunning acted: a worker still parked would make
    // waitForJob hang.
    release();
    session->waitForJob();
    // Removed only after the job has ended, because the watcher refers to locals of this function
    // that workers may still be using until then.
    session->job().setPollWatcher({});
    return record;
}

}  // namespace gr::test
