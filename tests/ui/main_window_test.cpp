// The main window driven as a user drives it: start-up state, every way a photo arrives, the drawing
// job with its progress and cancel, the busy guard, saving, copying, the wallpaper, and the preview
// display's zoom, panning, shadow and full-screen preview.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <functional>

#include "engine/codecs/picture_file.h"
#include "engine/pixel/pixel_ops.h"
#include "ui/app/app_context.h"
#include "ui/app/save_naming.h"
#include "ui/app/tform1.h"
#include "ui/app/wallpaper.h"
#include "ui/lang/language.h"
#include "ui/parameters/tform4.h"
#include "ui/view/box_background.h"
#include "ui/view/qt_pictures.h"
#include "ui/view/tform7.h"
#include "ui/view/view_geometry.h"

using namespace gr;

namespace {

// A picture with some structure: gradients and a few blocks, so a drawing differs from it.
Bitmap testPhoto(int width, int height, int seed = 0) {
    // The content depends on the size and the seed alone, so two calls with the same arguments
    // give equal pictures. Tests use this to compare a loaded document with a freshly made one.
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            // Cells of 23 x 17 pixels, of which one in three along a row or column is a block.
            // With seed 0 the cell at (0, 0) is one, its right neighbour gives 1 and is not, and
            // (46, 17) gives 2 + 1 = 3 and is one again. Another seed shifts the pattern.
            const bool block = ((x / 23 + y / 17 + seed) % 3) == 0;
            // Runs from 0 in the first column to 255 in the last: at width 240, x = 120 gives
            // 30600 / 239 = 128. The max keeps a picture one pixel wide from dividing by zero.
            row[3 * x] = static_cast<std::uint8_t>((x * 255) / std::max(1, width - 1));
            row[3 * x + 1] = static_cast<std::uint8_t>((y * 255) / std::max(1, height - 1));
            // The seed also shifts these two levels. The seeds used here go up to 12, giving 52
            // and 188, well inside a byte; a seed above 200 would wrap around.
            row[3 * x + 2] = static_cast<std::uint8_t>(block ? 40 + seed : 200 - seed);
        }
    }
    return picture;
}

// Goes through the engine's own writer, which takes a native path, hence encodeName.
void writeFile(const QString& path, const std::vector<unsigned char>& bytes) {
    writeFileAtomically(QFile::encodeName(path).toStdString(), bytes);
}

// A file that cannot be opened gives an empty array, so a comparison with expected content fails
// by itself without a separate existence check.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Answers modal windows as they come up, one step per window, in order: a message box gets its
// text recorded and a button pressed; a file dialog gets its proposed file recorded and then a
// file chosen (or is cancelled, for an empty name).
class ModalAnswerer : public QObject {
  public:
    ModalAnswerer() {
        connect(&poll_, &QTimer::timeout, this, [this] { answer(); });
        // Polling by timer works while a dialog blocks the test, because the dialog's own event
        // loop keeps delivering timer events.
        poll_.start(10);
    }
    // The step returns false for a window of another kind and then stays at the head of the queue,
    // so the answers must be queued in the order in which the windows will appear.
    void pressInMessageBox(QMessageBox::StandardButton button) {
        steps_.push_back([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return false;
            messages << box->text();
            // Comes after the text is recorded, since the click closes the box. The box must have
            // the requested button, because QMessageBox::button returns null for one it lacks.
            box->button(button)->click();
            return true;
        });
    }
    void chooseInFileDialog(const QString& file) {
        steps_.push_back([this, file](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) return false;
            // Read before a file is chosen, which would replace the proposal. An empty entry is
            // added when nothing was proposed, so entry n belongs to the nth dialog.
            proposed << (dialog->selectedFiles().isEmpty() ? QString() : dialog->selectedFiles().first());
            filters << dialog->nameFilters().join(QLatin1Char(';'));
            if (file.isEmpty()) {
                // An empty name plays the user pressing Cancel.
                dialog->reject();
            } else {
                // Typed into the name field, as a user does (selectFile leaves a focused field alone).
                dialog->selectFile(file);
                // This is the object name of the name field inside Qt's own dialog; where no such
                // field is found, selectFile above is all that sets the name.
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(file);
                // QFileDialog makes accept() protected, while it is public in QDialog. The cast
                // gets past that, and as the function is virtual the file dialog's own checks
                // still run.
                static_cast<QDialog*>(dialog)->accept();
            }
            return true;
        });
    }
    // Waits for the full-screen window and sends it a space, which has to close it.
    void closeWindow() {
        steps_.push_back([](QWidget* w) {
            if (!qobject_cast<TForm7*>(w)) return false;
            QTest::keyClick(w, Qt::Key_Space);
            return true;
        });
    }
    // True once the last queued step has succeeded. Tests also use it the other way round: a
    // queued answer still waiting shows that no matching window came up.
    bool done() const { return steps_.empty(); }

    // The three lists grow over the whole life of the object, so after several commands last() is
    // the newest entry and size() counts the earlier ones too.
    QStringList messages;
    QStringList proposed;
    QStringList filters;

  private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        // Does nothing while no window is up, so a step simply waits for a later tick. An
        // invisible modal window is one that is still opening or already closing.
        if (!modal || steps_.empty() || !modal->isVisible()) return;
        // At most one step per tick, and it is erased only after it returns, because the function
        // being run is stored in the vector itself.
        if (steps_.front()(modal)) steps_.erase(steps_.begin());
    }
    QTimer poll_;
    // The front is the next step; each one reports whether it accepted the window it was given.
    std::vector<std::function<bool(QWidget*)>> steps_;
};

// Plays a file manager's drag by sending the enter and drop events straight to the widget, so
// neither a real mouse nor another program is needed.
void sendDrop(QWidget* target, const QStringList& paths) {
    // The events only point to this object, so it must live until both have been handled and is
    // deleted here afterwards.
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    const QPointF at(target->width() / 2, target->height() / 2);
    // A drop is preceded by an enter event in real use, and that is where a widget accepts or
    // refuses the data.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    delete data;
}

// Takes a screen position and works out the local one. A picture moves under the pointer while it
// is panned, so a local position would mean another place on screen after each step.
void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint global) {
    const QPointF local = target->mapFromGlobal(QPointF(global));
    // Follows Qt's convention: a move names no button of its own but lists those held, and after a
    // release of the only button none is held.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

// Qt Test runs the slots in the order they are declared, on one window that lives for the whole
// run. The start-up test stands first because it needs the untouched sample; later tests load
// their own photos and set the busy flag, the zoom and the language back for those that follow.
// The helpers above the slots write test files, read them back through the engine and run a
// drawing job to its end.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // Both windows belong to the application context. The pointers are set in initTestCase and
    // must not be used after cleanupTestCase.
    TForm1* form1 = nullptr;
    TForm4* form4 = nullptr;
    // Removed with its content when the test object is destroyed. The tests share it, so the file
    // names they use must not clash.
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // JPEG loses detail even at quality 95, so tests compare with decoded(file) and not with the
    // picture passed in.
    QString writeJpeg(const QString& name, const Bitmap& picture) {
        writeFile(path(name), encodeJpeg(picture, 95));
        return path(name);
    }
    QString writeBmp(const QString& name, const Bitmap& picture) {
        writeFile(path(name), encodeBmp(picture));
        return path(name);
    }
    // The picture as the engine reads it back from the file.
    static Bitmap decoded(const QString& file) {
        return readPictureFile(QFile::encodeName(file).toStdString());
    }

    // The state after a photo was opened, pasted or restored: the drawing equals the source, and
    // both views have the picture's own size, which holds only at 100 % zoom. A failed comparison
    // marks the test as failed but returns from this helper alone.
    void expectDocumentIsPhoto(const Bitmap& photo) {
        QCOMPARE(form1->sourcePicture(), photo);
        QCOMPARE(form1->resultPicture(), photo);
        QCOMPARE(form1->SourceWidth(), photo.width());
        QCOMPARE(form1->SourceHeight(), photo.height());
        QCOMPARE(form1->ResultWidth(), photo.width());
        QCOMPARE(form1->ResultHeight(), photo.height());
        QCOMPARE(form1->Image1->size(), QSize(photo.width(), photo.height()));
        QCOMPARE(form1->Image2->size(), QSize(photo.width(), photo.height()));
    }

    // Runs one drawing job with the style and frame option, recording what the status bar showed:
    // the menu bar's and the percentage label's own show and paint events are watched, so no state
    // is missed however fast the job runs. whileRunning acts once the "Cancel operation" menu is up.
    struct JobRecord {
        // Set by the menu bar's show event, so it stays true after the menu has gone again.
        bool sawCancelMenu = false;
        // The texts in the order they were painted, without direct repeats.
        QStringList percentages;
        bool acted = false;     // whileRunning was called while the job ran
        bool finished = false;  // the job ended in time
    };
    class DisplayWatcher : public QObject {
      public:
        // Keeps a reference to the record, so the record must outlive the watcher; runJob declares
        // them in that order.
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
                // Takes the text when the label is painted, so it holds what was really on screen.
                // A label may be painted again with the same text, which is why an entry equal to
                // the last one is skipped.
                const QString text = form_->Label2->text();
                if (record_.percentages.isEmpty() || record_.percentages.last() != text)
                    record_.percentages << text;
            }
            // False lets the event go on to the widget; true would swallow it, and the label would
            // not be drawn.
            return false;
        }

      private:
        TForm1* form_;
        JobRecord& record_;
    };
    // The style is passed as an index into the combo box. The settings are made before the timer
    // starts, since the job reads them when it begins.
    JobRecord runJob(int style, bool frame, const std::function<void()>& whileRunning = {}) {
        form4->ComboBox1->setCurrentIndex(style);
        form4->CheckBox1->setChecked(frame);
        JobRecord record;
        DisplayWatcher watcher(form1, record);
        // Starts the job by way of its timer, as the program does, so the job is not yet running
        // when this call returns.
        form1->startDrawingTimer(1);
        // The end means that the timer has stopped and no job is busy. Checking busy alone would
        // end the wait before the job had begun. The limit is two minutes.
        record.finished = QTest::qWaitFor(
            [&] {
                if (whileRunning && !record.acted && record.sawCancelMenu && form1->isBusy()) {
                    // Set before the call, so whileRunning is called once at most although this
                    // condition is tested over and over.
                    record.acted = true;
                    whileRunning();
                }
                return !form1->Timer1->isActive() && !form1->isBusy();
            },
            120000);
        return record;
    }

  private slots:
    void initTestCase() {
        QApplication::setApplicationName(QStringLiteral("Graphitorium"));
        // Must come before the windows are created: it sends Qt's standard locations to test
        // folders, so the user's own settings and files are left alone.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        appContext().createWindows();
        // The checks compare English texts, so the language is set explicitly and does not depend
        // on the machine.
        switchLanguage(Language::English);
        form1 = appContext().form1;
        form4 = appContext().form4;
        form1->show();
        // Some checks rely on visibility and paint events, which need the window to be really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(form1));
    }

    void cleanupTestCase() { appContext().destroyWindows(); }

    void init() {
        // With the parameters window hidden beforehand, a later check that it is visible shows
        // that the tested command brought it up.
        form4->hide();
        form1->activateWindow();
        // The keyboard tests depend on this, as a shortcut does not fire in an inactive window.
        QVERIFY(QTest::qWaitForWindowActive(form1));
    }

    // --- Start-up.

    void startsWithTheSampleAndItsDrawing() {
        QCOMPARE(form1->windowTitle(), QStringLiteral("Graphitorium - Version 1.7"));
        QCOMPARE(form1->minimumSize(), QSize(640, 400));
        QCOMPARE(form1->SourceWidth(), 462);
        QCOMPARE(form1->SourceHeight(), 600);
        QCOMPARE(form1->ResultWidth(), 462);
        QCOMPARE(form1->ResultHeight(), 600);
        QCOMPARE(form1->resultPicture().width(), 462);
        // The drawing is a drawing, not the photo again.
        QVERIFY(form1->resultPicture() != form1->sourcePicture());
        // There is no file to go back to yet, which the empty file name below confirms.
        QVERIFY(!form1->Reverttooriginalsourceimage1->isEnabled());
        QVERIFY(!form1->isBusy());
        QCOMPARE(form1->zoom(), 100);
        QCOMPARE(form1->Label3->text(), QStringLiteral("100 %"));
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(!form1->MainMenu2->isVisible());
        QVERIFY(!form1->Label2->isVisible());
        QVERIFY(form1->currentFileName().isEmpty());
        // The commands whose windows come later are there, but not offered.
        for (QAction* later : {form1->Batchprocessing1, form1->Imprimer1, form1->About2, form1->Ajoutdetexte1}) {
            QVERIFY(!later->isEnabled());
        }
        // Revert before any file was opened does nothing.
        const Bitmap drawing = form1->resultPicture();
        // Called directly because the disabled command cannot be chosen; the handler has to cope
        // with having no file by itself.
        form1->Reverttooriginalsourceimage1Click();
        QCOMPARE(form1->resultPicture(), drawing);
    }

    void bothLanguagesOnScreen() {
        // A maximized window may not take the size asked for, so it is put back to normal first.
        form1->setWindowState(Qt::WindowNoState);
        form1->resize(900, 640);
        // The window system may apply the new size some time later, hence the waiting comparison.
        QTRY_COMPARE(form1->Client->width(), 900);
        switchLanguage(Language::French);
        QCOMPARE(form1->File1->title(), QStringLiteral("Fichier"));
        // The two spaces after "Augmenter" are part of the expected text.
        QCOMPARE(form1->Increasecontrast1->text(), QStringLiteral("Augmenter  le contraste"));
        QCOMPARE(form1->Image5->toolTip(), QStringLiteral("Ouvrir une image..."));
        QCOMPARE(form1->Image20->toolTip(), QStringLiteral("Un petit caf\u00e9 ?"));
        QCOMPARE(form1->Canceloperation1->text(), QStringLiteral("Annuler le traitement en cours"));
        const QImage french = form1->grab().toImage();
        // Saved for looking at by eye; the comparison below uses the images in memory.
        french.save(QDir::temp().filePath(QStringLiteral("graphitorium-main-fr.png")));
        switchLanguage(Language::English);
        QCOMPARE(form1->File1->title(), QStringLiteral("File"));
        QCOMPARE(form1->Image9->toolTip(), QStringLiteral("Modify source image"));
        const QImage english = form1->grab().toImage();
        english.save(QDir::temp().filePath(QStringLiteral("graphitorium-main-en.png")));
        // Only the menu bar's words differ between the two.
        QCOMPARE(english.size(), french.size());
        // Makes sure the switch changed something on screen; otherwise the comparison below the
        // menu bar would hold for two equal pictures.
        QVERIFY(english != french);
        // The same height is cut from both pictures, so the menu bar must not change its height
        // with the language.
        const int menuHeight = form1->MainMenu1->height();
        QCOMPARE(english.copy(0, menuHeight, english.width(), english.height() - menuHeight),
                 french.copy(0, menuHeight, french.width(), french.height() - menuHeight));
    }

    void layoutFollowsTheWindowSize() {
        form1->setWindowState(Qt::WindowNoState);
        form1->resize(900, 700);
        QTRY_COMPARE(form1->Client->width(), 900);
        // The expected places are computed from the real client size, since the height left below
        // the menu bar depends on the platform. At a width of 900 the left box covers 5 to 447 and
        // the right one 453 to 895, a gap of 6 with margins of 5.
        const int CW = form1->Client->width();
        const int CH = form1->Client->height();
        QCOMPARE(form1->Panel1->geometry(), QRect(5, 5, CW - 10, 44));
        QCOMPARE(form1->Panel2->geometry(), QRect(5, CH - 26, CW - 10, 20));
        QCOMPARE(form1->ScrollBox1->geometry(), QRect(5, 54, CW / 2 - 8, CH - 86));
        QCOMPARE(form1->ScrollBox2->geometry(), QRect(CW / 2 + 3, 54, CW / 2 - 8, CH - 86));
        // Counted back from the panels' width, CW - 10, so at 900 the two positions are 850 and
        // 857.
        QCOMPARE(form1->Image17->x(), CW - 10 - 40);
        QCOMPARE(form1->Label2->x(), CW - 10 - 33);
        // The pictures are centred in their boxes.
        QCOMPARE(form1->Image1->x(), form1->ScrollBox1->width() / 2 - form1->Image1->width() / 2);
        // Both halves are rounded down separately, and the expression repeats that; halving the
        // difference instead could be off by one.
        QCOMPARE(form1->Image2->y(), form1->ScrollBox2->height() / 2 - form1->Image2->height() / 2);
    }

    void commandLineArguments() {
        const Bitmap photo = testPhoto(64, 48, 1);
        // The capital extension shows that the check of the argument ignores letter case.
        const QString capitals = writeJpeg(QStringLiteral("Holiday.JPG"), photo);
        form1->handleCommandLine(capitals);
        expectDocumentIsPhoto(decoded(capitals));
        QCOMPARE(form1->currentFileName(), capitals);
        QVERIFY(!form4->isVisible());  // the command line does not show the parameters window

        // A .bmp argument is ignored without a message; a missing .grh says "File not found" once.
        ModalAnswerer answerer;
        // One answer is queued for both calls below. A message for the .bmp would use it up, and
        // the list compared at the end would then hold another text.
        answerer.pressInMessageBox(QMessageBox::Ok);
        form1->handleCommandLine(writeBmp(QStringLiteral("ignored.bmp"), testPhoto(10, 10)));
        // Still the 64 of the photo opened before, so the 10 x 10 picture was not loaded.
        QCOMPARE(form1->SourceWidth(), 64);
        form1->handleCommandLine(path(QStringLiteral("missing.grh")));
        QTRY_VERIFY(answerer.done());
        QCOMPARE(answerer.messages, QStringList{QStringLiteral("File not found")});
    }

    // --- Opening, dropping, pasting, reverting.

    void loadImageFileByExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        // A row holds the file name and whether LoadImageFile is expected to take it. The
        // extension decides, in either letter case.
        QTest::newRow("jpg") << "a.jpg" << true;
        QTest::newRow("JPEG capitals") << "b.JPEG" << true;
        QTest::newRow("bmp") << "c.bmp" << true;
        QTest::newRow("png ignored") << "d.png" << false;
    }
    void loadImageFileByExtension() {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        // A known photo goes in first, so that "ignored" can be told from "loaded" by what the
        // window shows afterwards.
        form1->LoadImageFile(writeJpeg(QStringLiteral("before.jpg"), testPhoto(30, 20)));
        const Bitmap before = form1->sourcePicture();
        const Bitmap photo = testPhoto(81, 53, 2);
        QString file;
        if (name.endsWith(QStringLiteral(".bmp"))) {
            file = writeBmp(name, photo);
        } else if (name.endsWith(QStringLiteral(".png"))) {
            file = path(name);
            // A readable PNG, so that it can be ignored because of its extension and not because
            // its content is broken.
            QVERIFY(toDisplayImage(photo).save(file));
        } else {
            file = writeJpeg(name, photo);
        }
        form1->LoadImageFile(file);
        if (opens) {
            expectDocumentIsPhoto(decoded(file));
            // The status text is the full path, then the size: "... - 81x53".
            QCOMPARE(form1->Label1->text(), file + QStringLiteral(" - 81x53"));
            QVERIFY(form1->Reverttooriginalsourceimage1->isEnabled());
        } else {
            expectDocumentIsPhoto(before);
            QVERIFY(form1->Label1->text().endsWith(QStringLiteral("before.jpg - 30x20")));
        }
    }

    void aFileThatCannotBeReadChangesNothing() {
        const QString good = writeJpeg(QStringLiteral("good.jpg"), testPhoto(40, 30));
        form1->LoadImageFile(good);
        const QString broken = path(QStringLiteral("broken.jpg"));
        // Begins as a JPEG does but ends after seven bytes, so the extension is accepted and the
        // decoding fails.
        writeFile(broken, {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
        ModalAnswerer answerer;
        answerer.pressInMessageBox(QMessageBox::Ok);
        form1->LoadImageFile(broken);
        QTRY_VERIFY(answerer.done());
        QVERIFY(answerer.messages.first().contains(QStringLiteral("broken.jpg")));
        expectDocumentIsPhoto(decoded(good));
        // The current file must stay the good one as well, or a later revert would try to load the
        // broken file.
        QCOMPARE(form1->currentFileName(), good);

        // The open dialog likewise: the rejected file does not become the current file.
        answerer.chooseInFileDialog(broken);
        // Two windows are expected in turn: the file dialog, then the error box.
        answerer.pressInMessageBox(QMessageBox::Ok);
        form1->Openpicture1Click();
        QTRY_VERIFY(answerer.done());
        // The same answerer served both attempts, so the two messages are one from each.
        QCOMPARE(answerer.messages.size(), 2);
        expectDocumentIsPhoto(decoded(good));
        QCOMPARE(form1->Label1->text(), good + QStringLiteral(" - 40x30"));
    }

    void openDialog() {
        // An 8-bit palette BMP comes in as 24 bits with the same colours.
        QImage palette(37, 21, QImage::Format_Indexed8);
        // Three colours, shared out below by (x + y) % 3, so neighbouring pixels differ and a
        // wrong palette lookup would show.
        palette.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(255, 255, 255)});
        for (int y = 0; y < palette.height(); ++y) {
            for (int x = 0; x < palette.width(); ++x)
                palette.setPixel(x, y, (x + y) % 3);
        }
        const QString bmp = path(QStringLiteral("palette.bmp"));
        QVERIFY(palette.save(bmp, "BMP"));

        ModalAnswerer answerer;
        answerer.chooseInFileDialog(bmp);
        // Set away from 100 so that the check below proves opening a photo resets it.
        form1->setZoom(150);
        QTest::keyClick(form1, Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(answerer.done());
        QCOMPARE(answerer.filters.first(), QStringLiteral("Image files (*.BMP *.JPG *.JPEG)"));
        expectDocumentIsPhoto(fromQImage(palette));
        QCOMPARE(form1->zoom(), 100);
        QCOMPARE(form1->Label1->text(), bmp + QStringLiteral(" - 37x21"));
        QVERIFY(form4->isVisible());  // the preview follows the new photo

        // Other formats come through Qt's readers; cancelling afterwards rewrites the status text only.
        const QString png = path(QStringLiteral("photo.png"));
        // PNG keeps each pixel, so the document can be compared with a freshly made picture. The
        // dialog opens this type although LoadImageFile ignores it.
        QVERIFY(toDisplayImage(testPhoto(50, 40)).save(png));
        answerer.chooseInFileDialog(png);
        form1->Openpicture1Click();
        QTRY_VERIFY(answerer.done());
        expectDocumentIsPhoto(testPhoto(50, 40));
        // Emptied so that the text found after the cancelled dialog must have been written anew.
        form1->Label1->setText(QString());
        answerer.chooseInFileDialog(QString());
        form1->Openpicture1Click();
        QTRY_VERIFY(answerer.done());
        expectDocumentIsPhoto(testPhoto(50, 40));
        QCOMPARE(form1->Label1->text(), png + QStringLiteral(" - 50x40"));
    }

    void dropOntoTheSourceBoxOnly() {
        const QString first = writeJpeg(QStringLiteral("drop1.jpg"), testPhoto(33, 22, 3));
        const QString second = writeJpeg(QStringLiteral("drop2.jpg"), testPhoto(44, 33, 4));
        const QString text = path(QStringLiteral("notes.txt"));
        writeFile(text, {'h', 'i'});
        form1->LoadImageFile(writeJpeg(QStringLiteral("start.jpg"), testPhoto(20, 20)));

        // The left box takes files and the right one does not, which the two flags and the drop
        // that follows confirm.
        QVERIFY(form1->ScrollBox1->acceptDrops());
        QVERIFY(!form1->ScrollBox2->acceptDrops());
        sendDrop(form1->ScrollBox2, {second});
        QCOMPARE(form1->SourceWidth(), 20);
        sendDrop(form1->ScrollBox1, {text});
        // The text file reaches a box that accepts drops, yet its extension is refused and the 20
        // x 20 photo stays.
        QCOMPARE(form1->SourceWidth(), 20);
        // Three files at once: only the first is opened.
        sendDrop(form1->ScrollBox1, {first, second, text});
        expectDocumentIsPhoto(decoded(first));
        QCOMPARE(form1->currentFileName(), first);
    }

    void pasteFromTheClipboard() {
        const QString file = writeJpeg(QStringLiteral("pasted-over.jpg"), testPhoto(60, 40));
        form1->LoadImageFile(file);
        // Remembered because a paste must leave it alone: it still names the file, although the
        // picture on display came from the clipboard.
        const QString status = form1->Label1->text();
        const Bitmap clip = testPhoto(70, 35, 5);
        QApplication::clipboard()->setImage(toDisplayImage(clip));
        form1->Colleruneimagedepuislepressepapier1Click();
        expectDocumentIsPhoto(clip);
        QVERIFY(form4->isVisible());
        // The status text and the current file stay: revert reloads that file.
        QCOMPARE(form1->Label1->text(), status);
        form1->Reverttooriginalsourceimage1Click();
        expectDocumentIsPhoto(decoded(file));

        // Only text on the clipboard: the drawing is reset to the unchanged photo.
        QVERIFY(runJob(dsPencilSketch, false).finished);
        // Confirms there is a drawing to lose, so the reset below is a visible change.
        QVERIFY(form1->resultPicture() != form1->sourcePicture());
        QApplication::clipboard()->setText(QStringLiteral("no picture"));
        form1->Colleruneimagedepuislepressepapier1Click();
        expectDocumentIsPhoto(decoded(file));
    }

    // --- The drawing job.

    void reportProgressDrawsTheSegmentedBar() {
        // The flag is set by hand because reports are ignored while no job is busy. It has to be
        // cleared again further down, or the later tests would find the window busy.
        form1->job().setBusy(true);
        // A pending redraw would make the first report say 1 % whatever its position.
        form1->ProgressRedrawPending = false;
        // The length of the full bar; the 43 columns at the right are left out of it.
        const int L = form1->Panel2->width() - 43;
        // The arguments are the position, the total, the stage and the number of stages: here step
        // 0 of 10 in the first of three stages.
        form1->ReportProgress(0, 10, 1, 3);
        QVERIFY(form1->MainMenu2->isVisible());
        QVERIFY(!form1->MainMenu1->isVisible());
        QVERIFY(form1->Label2->isVisible());
        QVERIFY(form1->Label1->isHidden());
        QCOMPARE(form1->Label2->text(), QStringLiteral("1 %"));
        // The bar reaches one step ahead: g = (L div 3) * 1 div 10; columns 0, 8, ... stay white.
        const QImage& canvas = form1->Panel2->canvas();
        // With a panel 890 wide, L is 847, a stage has 847 / 3 = 282 columns and one step reaches
        // 282 / 10 = 28.
        const int g = (L / 3) / 10;
        QCOMPARE(canvas.pixel(0, 10), qRgb(255, 255, 255));
        QCOMPARE(canvas.pixel(8, 10), qRgb(255, 255, 255));
        QCOMPARE(canvas.pixel(1, 0), qRgb(199, 213, 190));   // the stripe's top row
        QCOMPARE(canvas.pixel(1, 19), qRgb(196, 225, 195));  // and its bottom row
        QCOMPARE(canvas.pixel(1, 10), qRgb(31, 198, 20));
        // Column g is still part of the bar, but if it is a multiple of 8 it falls on a gap and is
        // white.
        QCOMPARE(canvas.pixel(g, 10), g % 8 == 0 ? qRgb(255, 255, 255) : qRgb(31, 198, 20));
        // Picks the first column past the bar that is not a gap. A gap is white anyway and would
        // prove nothing: for g = 31 the next column is 32, so 33 is tested.
        const int beyond = (g + 1) % 8 == 0 ? g + 2 : g + 1;
        QCOMPARE(canvas.pixel(beyond, 10), qRgb(255, 255, 255));

        form1->ReportProgress(5, 10, 2, 3);
        // The second stage starts a third of the way along. With L = 847 that is 282 + 282 * 5 /
        // 10 = 423, and 42300 / 847 + 1 shows 50 %.
        const int f = L / 3 + ((L / 3) * 5) / 10;
        QCOMPARE(form1->Label2->text(), QStringLiteral("%1 %").arg(f * 100 / L + 1));

        // After a resize of the status bar the next report says 1 % and redraws the bar.
        form1->resize(form1->width() - 30, form1->height());
        // The flag is raised when the resize reaches the status bar, which may take a moment.
        QTRY_VERIFY(form1->ProgressRedrawPending);
        form1->ReportProgress(6, 10, 2, 3);
        QCOMPARE(form1->Label2->text(), QStringLiteral("1 %"));
        QVERIFY(!form1->ProgressRedrawPending);
        // The flag was used up by the report before, so this one shows the true percentage again.
        form1->ReportProgress(7, 10, 2, 3);
        QVERIFY(form1->Label2->text() != QStringLiteral("1 %"));

        // The last step of the last stage ends the display.
        form1->ReportProgress(10, 10, 3, 3);
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(!form1->MainMenu2->isVisible());
        QVERIFY(form1->Label1->isVisible());
        QVERIFY(form1->Label2->isHidden());
        // Fully transparent, not white: the canvas holds nothing of the bar any more.
        QCOMPARE(form1->Panel2->canvas().pixel(1, 0), 0u);  // wiped
        // Undoes the flag set at the top, as no job is there to do it.
        form1->job().setBusy(false);

        // Not busy: a report changes nothing.
        form1->ReportProgress(0, 10, 1, 1);
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(form1->Label2->isHidden());
    }

    void drawingJobDrawsAndFrames() {
        const QString file = writeJpeg(QStringLiteral("draw.jpg"), testPhoto(240, 180, 6));
        form1->LoadImageFile(file);
        const Bitmap photo = decoded(file);
        // Loading a photo may have left this window open; hidden now, it can only be visible later
        // because the job showed it.
        form4->hide();

        const JobRecord plain = runJob(dsPencilSketch, false);
        QVERIFY(plain.finished);
        QVERIFY(plain.sawCancelMenu);
        QVERIFY(!plain.percentages.isEmpty());
        // The percentages must not fall from one paint to the next and must stay between 1 and
        // 100. Cutting the last two characters takes off the blank and the percent sign, so "42 %"
        // is read as 42.
        int last = 0;
        for (const QString& p : plain.percentages) {
            const int value = p.chopped(2).toInt();
            QVERIFY2(value >= last && value >= 1 && value <= 100, qPrintable(plain.percentages.join(',')));
            last = value;
        }
        QCOMPARE(form1->resultPicture().width(), 240);
        QCOMPARE(form1->resultPicture().height(), 180);
        QVERIFY(form1->resultPicture() != photo);
        // The job works on the photo without changing it, which is what allows a restore after a
        // cancel.
        QCOMPARE(form1->sourcePicture(), photo);
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(form1->Label2->isHidden());
        QVERIFY(form1->Label1->isVisible());
        QVERIFY(form4->isVisible());  // back for the next run
        QCOMPARE(form1->Image2->toolTip(), QStringLiteral("Double-click for fullscreen preview"));

        // With the frame the result grows and the size fields follow it.
        QVERIFY(runJob(dsPenAndInk, true).finished);
        // The growth is checked only as "larger than 240", so this test does not depend on the
        // frame's exact width.
        QVERIFY(form1->resultPicture().width() > 240);
        QCOMPARE(form1->ResultWidth(), form1->resultPicture().width());
        QCOMPARE(form1->ResultHeight(), form1->resultPicture().height());
        QCOMPARE(form1->Image2->size(), QSize(form1->ResultWidth(), form1->ResultHeight()));
        // Only the result grows; the source keeps its size, and from here on the two differ.
        QCOMPARE(form1->SourceWidth(), 240);

        // The frame-and-texture-only style shows no progress at all.
        const JobRecord quiet = runJob(dsFrameAndTextureOnly, false);
        QVERIFY(quiet.finished);
        QVERIFY(!quiet.sawCancelMenu);
        QVERIFY(quiet.percentages.isEmpty());
        // Back to 240 after the framed run, so this job started from the photo and not from the
        // framed drawing.
        QCOMPARE(form1->ResultWidth(), 240);
    }

    void cancelRestoresThePhoto_data() {
        // Both ways to cancel go through the same checks, one by the key and one by the menu
        // command.
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("menu") << false;
    }
    void cancelRestoresThePhoto() {
        QFETCH(bool, byEscape);
        // Large on purpose: the job has to be still running when the cancel arrives.
        const QString file = writeJpeg(QStringLiteral("cancel.jpg"), testPhoto(1600, 1200, 7));
        form1->LoadImageFile(file);
        const Bitmap photo = decoded(file);
        form4->hide();
        const JobRecord cancelled = runJob(dsPainting2, true, [&] {
            if (byEscape) {
                // Sent to the left box, so the key must work from there and not just from the
                // window itself.
                QTest::keyClick(form1->ScrollBox1, Qt::Key_Escape);
            } else {
                form1->Canceloperation1->trigger();
            }
        });
        QVERIFY(cancelled.finished);
        // If the job had ended first, the checks below would fail for a confusing reason; this one
        // gives the real cause.
        QVERIFY2(cancelled.acted, "the job ended before it could be cancelled");
        expectDocumentIsPhoto(photo);
        // A request left standing would carry over to the next job.
        QVERIFY(!form1->job().cancelRequested());
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(form1->Label1->isVisible());
        QVERIFY(form1->Label2->isHidden());
        QVERIFY(!form4->isVisible());  // the cancel path does not bring the window back
    }

    void noStyleDrawsNothing() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("nostyle.jpg"), testPhoto(30, 30)));
        const Bitmap before = form1->resultPicture();
        form4->ComboBox1->setCurrentIndex(-1);
        // Text typed into the field that is no style in the list, so the index stays -1 and the
        // parameters report -1 as the style.
        form4->ComboBox1->setEditText(QStringLiteral("typed"));
        QCOMPARE(form4->drawingParameters().Style, -1);
        form1->startDrawingTimer(1);
        // Waits for the timer to run out; the job has had its chance to start by then, and the
        // window must still be idle.
        QTRY_VERIFY(!form1->Timer1->isActive());
        QVERIFY(!form1->isBusy());
        QCOMPARE(form1->resultPicture(), before);
        // Leaves a real style selected, so a later start does not do nothing.
        form4->ComboBox1->setCurrentIndex(dsPencilSketch);
    }

    void aFailureInsideTheJobReturnsToIdle() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("fail.jpg"), testPhoto(30, 30)));
        const Bitmap photo = form1->sourcePicture();
        // Puts the window into the state it has during a job, with the flag set and the progress
        // on display, but without a worker.
        form1->job().setBusy(true);
        form1->ReportProgress(0, 10, 1, 1);
        ModalAnswerer answerer;
        answerer.pressInMessageBox(QMessageBox::Ok);
        TJobOutcome failed;
        failed.error = "out of paper";
        // Hands over a failed outcome directly, because a real drawing cannot be made to fail on
        // demand. Finalize has to report it, end the progress display and show the photo again.
        form1->Finalize(failed);
        QTRY_VERIFY(answerer.done());
        QVERIFY(answerer.messages.first().contains(QStringLiteral("out of paper")));
        QVERIFY(!form1->isBusy());
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(form1->Label2->isHidden());
        expectDocumentIsPhoto(photo);
    }

    void busyRefusesTheCommands() {
        const QString file = writeJpeg(QStringLiteral("busy.jpg"), testPhoto(50, 50));
        form1->LoadImageFile(file);
        const Bitmap photo = form1->sourcePicture();
        // A picture unlike the document: an accepted paste would change the source, and an
        // accepted copy would change the clipboard. Both are checked below.
        QApplication::clipboard()->setImage(toDisplayImage(testPhoto(20, 20)));
        form1->job().setBusy(true);
        ModalAnswerer answerer;  // would answer any window that opened; none may
        // An empty name would cancel the dialog, so even a failing test is not left hanging on an
        // open window.
        answerer.chooseInFileDialog(QString());
        form1->Openpicture1Click();
        form1->Savepicture1Click();
        form1->Colleruneimagedepuislepressepapier1Click();
        form1->Reverttooriginalsourceimage1Click();
        form1->Copierledessindanslepressepapier1Click();
        QTest::mouseClick(form1->Image12, Qt::LeftButton);
        form1->setZoom(300);
        // Still the natural width of 50; a zoom of 300 would have made it 150.
        QCOMPARE(form1->Image1->width(), 50);
        QTest::mouseDClick(form1->Image2, Qt::LeftButton);
        QVERIFY(!appContext().form7->isVisible());
        sendMouse(form1->Image1, QEvent::MouseButtonPress, Qt::RightButton,
                  form1->Image1->mapToGlobal(QPoint(5, 5)));
        QVERIFY(!form1->File1->isVisible());
        // The queued answer is still waiting after all these commands, so no file dialog came up.
        QVERIFY(!answerer.done());
        QCOMPARE(form1->sourcePicture(), photo);
        QVERIFY(!form4->isVisible());
        QCOMPARE(fromQImage(QApplication::clipboard()->image()), testPhoto(20, 20));
        // While the "Cancel operation" menu is up, the normal menu's shortcuts are gone with it: the
        // wallpaper command, which has no busy check of its own, cannot be reached.
        form1->ReportProgress(0, 10, 1, 1);
        // Removed first, so that the file's existence afterwards tells whether the command ran. An
        // earlier run may have left one.
        QFile::remove(wallpaperFilePath());
        QTest::keyClick(form1, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!QFileInfo::exists(wallpaperFilePath()));
        QTest::keyClick(form1->ScrollBox1, Qt::Key_Escape);
        // The key only records the request. With no worker to act on it, the test clears it by
        // hand below.
        QVERIFY(form1->job().cancelRequested());
        // The last step of the only stage takes the progress display down and brings the normal
        // menu back.
        form1->ReportProgress(10, 10, 1, 1);
        form1->job().clearCancel();
        form1->job().setBusy(false);
        form1->setZoom(100);
        // Escape at any other time does nothing.
        QTest::keyClick(form1->ScrollBox1, Qt::Key_Escape);
        // The window is idle again, so the key must not leave a request that would stop the next
        // job.
        QVERIFY(!form1->job().cancelRequested());
    }

    void aDropDuringAJobStopsIt() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("long.jpg"), testPhoto(1600, 1200, 8)));
        const QString dropped = writeJpeg(QStringLiteral("dropped.jpg"), testPhoto(70, 50, 9));
        form4->hide();
        // The drop is sent from inside the wait, while the job is running on its large photo.
        const JobRecord stopped = runJob(dsPainting2, false, [&] { sendDrop(form1->ScrollBox1, {dropped}); });
        QVERIFY(stopped.finished);
        QVERIFY(stopped.acted);
        // The dropped photo must be what remains: the stopped job may not put back its own photo
        // or drawing afterwards.
        expectDocumentIsPhoto(decoded(dropped));
        QVERIFY(!form1->job().cancelRequested());
    }

    // --- Output.

    void saveNames() {
        QCOMPARE(proposedSaveName(QString()), QStringLiteral("Graphitorium image.jpg"));
        QCOMPARE(proposedSaveName(QStringLiteral("/photos/cat.jpg")),
                 QStringLiteral("Graphitorium - cat.jpg"));
        // Pairs of the name typed and the name written; the test for the extension is exact,
        // letter case included.
        const std::pair<const char*, const char*> cases[] = {
            {"sketch", "sketch.jpg"},
            {"sketch.jpg", "sketch.jpg"},
            {"sketch.JPG", "sketch.JPG.jpg"},
            {"sketch.jpeg", "sketch.jpeg.jpg"},
            {"Graphitorium - cat.bmp", "Graphitorium - cat.bmp.jpg"},
        };
        for (const auto& [typed, written] : cases) {
            QCOMPARE(withJpgExtension(QString::fromUtf8(typed)), QString::fromUtf8(written));
        }
    }

    void saveTheDrawing() {
        const QString bmp = writeBmp(QStringLiteral("cat.bmp"), testPhoto(64, 40, 10));
        form1->LoadImageFile(bmp);
        // The saved size is checked below against 64 x 40, which a picture taken from the zoomed
        // view would not match.
        form1->setZoom(250);
        ModalAnswerer answerer;
        answerer.chooseInFileDialog(path(QStringLiteral("Graphitorium - cat.bmp")));
        form1->Savepicture1Click();
        QTRY_VERIFY(answerer.done());
        QCOMPARE(QFileInfo(answerer.proposed.first()).fileName(), QStringLiteral("Graphitorium - cat.bmp"));
        QCOMPARE(answerer.filters.first(), QStringLiteral("JPG Image files (*.JPG *.JPEG)"));
        QCOMPARE(form1->zoom(), 100);
        const QString written = path(QStringLiteral("Graphitorium - cat.bmp.jpg"));
        QVERIFY(QFileInfo::exists(written));
        // Full size, whatever the zoom was.
        QCOMPARE(decoded(written).width(), 64);
        QCOMPARE(decoded(written).height(), 40);

        // Over an existing file: asked first; Cancel keeps the old file, OK replaces it.
        const QString existing = path(QStringLiteral("old.jpg"));
        writeFile(existing, {'o', 'l', 'd'});
        // Two steps for one command: the dialog's choice, then the question it leads to.
        answerer.chooseInFileDialog(existing);
        answerer.pressInMessageBox(QMessageBox::Cancel);
        form1->Savepicture1Click();
        QTRY_VERIFY(answerer.done());
        QCOMPARE(answerer.messages.last(),
                 QStringLiteral("A file with this name already exists. Do you wish to overwrite it?"));
        // The bytes are compared, not just the existence, since a file emptied before the question
        // would still exist.
        QCOMPARE(fileBytes(existing), QByteArray("old"));

        switchLanguage(Language::French);
        // No file has this bare name, so the question can only come up if the extension is added
        // before the check.
        answerer.chooseInFileDialog(path(QStringLiteral("old")));  // becomes old.jpg
        answerer.pressInMessageBox(QMessageBox::Ok);
        form1->Savepicture1Click();
        QTRY_VERIFY(answerer.done());
        switchLanguage(Language::English);
        QCOMPARE(answerer.messages.last(),
                 QStringLiteral("Ce fichier existe d\u00e9j\u00e0. Souhaitez-vous le remplacer ?"));
        QCOMPARE(decoded(existing).width(), 64);
    }

    void aFailedSaveReportsAndDestroysNothing() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("x.jpg"), testPhoto(16, 16)));
        // The name typed becomes "taken.jpg", which a folder holds: the write fails, and the folder
        // keeps its content.
        const QString target = path(QStringLiteral("taken.jpg"));
        // The folder stands where the file should go, which makes the write fail on any platform
        // without touching permissions.
        QVERIFY(QDir().mkpath(target));
        writeFile(target + QStringLiteral("/inside.txt"), {'k', 'e', 'p', 't'});
        ModalAnswerer answerer;
        answerer.chooseInFileDialog(path(QStringLiteral("taken")));
        answerer.pressInMessageBox(QMessageBox::Ok);  // overwrite? yes
        answerer.pressInMessageBox(QMessageBox::Ok);  // the error
        form1->Savepicture1Click();
        QTRY_VERIFY(answerer.done());
        // Exactly the question and the error report; the second has to name the file.
        QCOMPARE(answerer.messages.size(), 2);
        QVERIFY(answerer.messages.last().contains(QStringLiteral("taken.jpg")));
        QCOMPARE(fileBytes(target + QStringLiteral("/inside.txt")), QByteArray("kept"));
    }

    void copyTheDrawing() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("copy.jpg"), testPhoto(48, 36, 11)));
        // A framed drawing, so a copy of the source photo would not match what is compared below.
        QVERIFY(runJob(dsPencilSketch, true).finished);
        form1->setZoom(40);
        form1->Copierledessindanslepressepapier1Click();
        QCOMPARE(form1->zoom(), 100);
        QCOMPARE(fromQImage(QApplication::clipboard()->image()), form1->resultPicture());
    }

    void wallpaperThroughEachDesktopsTool() {
        // Stand-ins for the desktops' tools: each records its arguments, one line per run.
        const QString bin = path(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString log = path(QStringLiteral("tools.log"));
        // %1 is the tool's name, %2 the log and %3 the extra lines; "$*" joins the arguments the
        // program passed into one line.
        const auto standIn = [&](const QString& name, const QString& extra) {
            QFile script(bin + QLatin1Char('/') + name);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(
                QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n%3\n").arg(name, log, extra).toUtf8());
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
        standIn(QStringLiteral("gsettings"), QString());
        standIn(QStringLiteral("plasma-apply-wallpaperimage"), QString());
        // Plays the listing for a call whose third argument is -l and returns success for the
        // rest. Two monitors are listed, the second without an image-style.
        standIn(QStringLiteral("xfconf-query"),
                QStringLiteral(
                    "[ \"$3\" = \"-l\" ] && printf '/backdrop/screen0/monitor0/workspace0/last-image\\n"
                    "/backdrop/screen0/monitor0/workspace0/image-style\\n"
                    "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\\n'; exit 0"));
        const QByteArray oldPath = qgetenv("PATH");
        // Only the front of the list changes; the folders that were there stay reachable.
        qputenv("PATH", bin.toUtf8() + ':' + oldPath);

        form1->LoadImageFile(writeJpeg(QStringLiteral("wall.jpg"), testPhoto(30, 20)));
        const QString wallpaper = wallpaperFilePath();
        QVERIFY(wallpaper.endsWith(QStringLiteral("/Graphitorium.bmp")));
        const QString uri = QUrl::fromLocalFile(wallpaper).toString(QUrl::FullyEncoded);
        // The desktop's name as the session would announce it, with the commands expected in that
        // order. "ubuntu:GNOME" shows that GNOME is recognised inside a longer, colon-separated
        // value.
        const struct {
            const char* desktop;
            QStringList expected;
        } cases[] = {
            {"ubuntu:GNOME",
             {QStringLiteral("gsettings set org.gnome.desktop.background picture-uri '%1'").arg(uri),
              QStringLiteral("gsettings set org.gnome.desktop.background picture-uri-dark '%1'").arg(uri),
              QStringLiteral("gsettings set org.gnome.desktop.background picture-options 'stretched'")}},
            {"KDE", {QStringLiteral("plasma-apply-wallpaperimage %1").arg(wallpaper)}},
            {"XFCE",
             {QStringLiteral("xfconf-query -c xfce4-desktop -l"),
              QStringLiteral(
                  "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/last-image -s %1")
                  .arg(wallpaper),
              QStringLiteral(
                  "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/image-style -s 3"),
              QStringLiteral("xfconf-query -c xfce4-desktop -p "
                             "/backdrop/screen0/monitorHDMI-1/workspace1/last-image -s %1")
                  .arg(wallpaper)}},
        };
        for (const auto& c : cases) {
            QFile::remove(log);
            // The command looks at this variable when it runs, so one window can be tested as if
            // on several desktops.
            qputenv("XDG_CURRENT_DESKTOP", c.desktop);
            ModalAnswerer answerer;  // no message expected
            answerer.pressInMessageBox(QMessageBox::Ok);
            QTest::keyClick(form1, Qt::Key_W, Qt::ControlModifier);
            // The queued answer must be left over: a message box would mean that setting the
            // wallpaper had failed.
            QVERIFY2(!answerer.done(), c.desktop);
            QCOMPARE(QString::fromUtf8(fileBytes(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                     c.expected);
            // BMP keeps each pixel, so the file can be compared exactly with the drawing.
            QCOMPARE(decoded(wallpaper), form1->resultPicture());
        }

        // Elsewhere the user is told where the file is.
        qputenv("XDG_CURRENT_DESKTOP", "Hyprland");
        ModalAnswerer answerer;
        answerer.pressInMessageBox(QMessageBox::Ok);
        form1->EnregistrerenfonddcranWindows1Click();
        QTRY_VERIFY(answerer.done());
        QVERIFY(answerer.messages.first().contains(wallpaper));
        qputenv("PATH", oldPath);
        // The variable is shared by the whole process and must not influence the tests that
        // follow.
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    // --- The preview display.

    void boundsAndCentring() {
        // A 300 x 200 picture in a 700 x 500 box sits at (200, 150) and cannot leave the box.
        QCOMPARE(centredPosition(700, 300), 200);
        QCOMPARE(centredPosition(500, 200), 150);
        // A picture that fits may move between 0 and box - picture: 700 - 300 = 400, so 450
        // becomes 400. One larger than the box moves between box - picture and 0: 700 - 2000 =
        // -1300, so -1500 becomes -1300. At equal size both limits are 0.
        const struct {
            int position, box, picture, bounded;
        } cases[] = {
            {-30, 700, 300, 0},  {450, 700, 300, 400},      {120, 700, 300, 120},     // fits: stays inside
            {100, 700, 2000, 0}, {-1500, 700, 2000, -1300}, {-600, 700, 2000, -600},  // covers the box
            {5, 700, 700, 0},    {-5, 700, 700, 0},                                   // exactly as large
        };
        for (const auto& c : cases)
            QCOMPARE(boundedPosition(c.position, c.box, c.picture), c.bounded);
    }

    void zoomKeepsCentresAndLabel() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("zoom.jpg"), testPhoto(120, 80)));
        const QPoint centre1 = form1->Image1->geometry().center();
        form1->setZoom(200);
        QCOMPARE(form1->Image1->size(), QSize(240, 160));
        QCOMPARE(form1->Image2->size(), QSize(240, 160));
        // One pixel of difference is allowed because halving an odd length rounds down.
        QVERIFY((form1->Image1->geometry().center() - centre1).manhattanLength() <= 1);
        QCOMPARE(form1->Label3->text(), QStringLiteral("200 %"));
        // One wheel step away from the user zooms out by 5 (the window gets what its controls ignore).
        const auto wheel = [this](int delta) {
            // The angle is in eighths of a degree, and 120 is one notch of a usual wheel.
            QWheelEvent event(QPointF(5, 5), form1->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(form1, &event);
        };
        wheel(120);
        QCOMPARE(form1->zoom(), 195);
        // A fine-grained wheel counts whole notches only; towards the user zooms in.
        wheel(-60);
        // Half a notch changes nothing yet but is remembered: together with the next -60 it makes
        // a full one, and the zoom goes from 195 to 200.
        QCOMPARE(form1->zoom(), 195);
        wheel(-60);
        QCOMPARE(form1->zoom(), 200);
        wheel(120);
        // Sizes are cut to whole pixels; here 23400 / 100 is exactly 234.
        QCOMPARE(form1->Image1->width(), 195 * 120 / 100);
        form1->setZoom(1);
        // 5 is the lowest zoom, so a request for 1 ends there and 120 x 80 is shown as 6 x 4.
        QCOMPARE(form1->zoom(), 5);
        QCOMPARE(form1->Image1->size(), QSize(6, 4));
        // The 100 % button brings back the natural size, centred.
        QTest::mouseClick(form1->Image16, Qt::LeftButton);
        QCOMPARE(form1->zoom(), 100);
        // 60 and 40 are half the picture's natural 120 x 80.
        QCOMPARE(form1->Image1->pos(),
                 QPoint(form1->ScrollBox1->width() / 2 - 60, form1->ScrollBox1->height() / 2 - 40));
    }

    void heldZoomButtonAccelerates() {
        // From 100 %: +3 on the first tick (0 + 3), then more and more, never past 1000.
        QCOMPARE(zoomRepeatStep(100, 1, kZoomIn), 103);
        QCOMPARE(zoomRepeatStep(103, 2, kZoomIn), 106);
        // The first step out is smaller than the first step in: 2 against 3.
        QCOMPARE(zoomRepeatStep(100, 1, kZoomOut), 98);
        // Repeats the held button's ticks with the limit applied after each one; 199 are enough to
        // end on the maximum exactly.
        int z = 100;
        for (int r = 1; r < 200; ++r)
            z = std::min(kZoomMaximum, zoomRepeatStep(z, r, kZoomIn));
        QCOMPARE(z, 1000);

        form1->LoadImageFile(writeJpeg(QStringLiteral("held.jpg"), testPhoto(40, 40)));
        QTest::mousePress(form1->Image17, Qt::LeftButton);
        QVERIFY(form1->Timer3->isActive());
        // Waits for real ticks of the timer, so this also shows that the steps reach the display.
        QTRY_VERIFY(form1->zoom() > 120);
        QTest::mouseRelease(form1->Image17, Qt::LeftButton);
        QVERIFY(!form1->Timer3->isActive());
        QCOMPARE(form1->ZoomDirection, kZoomNone);
        // The counter must start again at 1, or the next press would begin at the speed this one
        // had reached.
        QCOMPARE(form1->ZoomRepeat, 1);
        const int reached = form1->zoom();
        // Gives a tick that was still under way the chance to show itself; the zoom must not move
        // after the release.
        QTest::qWait(30);
        QCOMPARE(form1->zoom(), reached);
        form1->setZoom(100);
    }

    void panningMovesBothPicturesInBounds() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("pan.jpg"), testPhoto(100, 80)));
        form1->setZoom(1000);  // larger than the boxes: panning keeps them covered
        const QPoint start1 = form1->Image1->pos();
        const QPoint start2 = form1->Image2->pos();
        // A screen position, so the later moves are distances from this point although the picture
        // itself moves.
        const QPoint at = form1->Image1->mapToGlobal(QPoint(400, 300));
        sendMouse(form1->Image1, QEvent::MouseButtonPress, Qt::LeftButton, at);
        QVERIFY(form1->Panning);
        sendMouse(form1->Image1, QEvent::MouseMove, Qt::LeftButton, at + QPoint(30, -20));
        QCOMPARE(form1->Image1->pos(), start1 + QPoint(30, -20));
        // Dragging one picture shifts the other by the same amount, which keeps both views on the
        // same detail.
        QCOMPARE(form1->Image2->pos(), start2 + QPoint(30, -20));
        // Far to the right: the left edges stop at the boxes' left edges.
        sendMouse(form1->Image1, QEvent::MouseMove, Qt::LeftButton, at + QPoint(5000, 0));
        QCOMPARE(form1->Image1->x(), 0);
        QCOMPARE(form1->Image2->x(), 0);
        // Ends the drag. Without it the panning flag would stay set for the tests that follow.
        sendMouse(form1->Image1, QEvent::MouseButtonRelease, Qt::LeftButton, at + QPoint(5000, 0));
        QVERIFY(!form1->Panning);
        // Moving without the button pans nothing.
        sendMouse(form1->Image1, QEvent::MouseMove, Qt::NoButton, at);
        // The pictures stay where the drag left them, since a move counts only between press and
        // release.
        QCOMPARE(form1->Image1->x(), 0);
        form1->setZoom(100);
    }

    void rightClickOpensTheFileMenu() {
        sendMouse(form1->Image2, QEvent::MouseButtonPress, Qt::RightButton,
                  form1->Image2->mapToGlobal(QPoint(3, 3)));
        QTRY_VERIFY(form1->File1->isVisible());
        // Closed before the test goes on, because an open popup menu would catch the following
        // mouse events.
        form1->File1->close();
        sendMouse(form1->Image2, QEvent::MouseButtonRelease, Qt::RightButton,
                  form1->Image2->mapToGlobal(QPoint(3, 3)));
    }

    void dropShadow() {
        const Bitmap tile = testPhoto(64, 64, 12);
        // The background without a shadow, used as the reference. The pixel checked below at (130,
        // 70) must repeat the tile's (130 - 128, 70 - 64) = (2, 6).
        const Bitmap plain = tiledBackground(tile, 300, 200);
        QCOMPARE(plain.width(), 300);
        // The tile repeats from the top-left corner.
        QCOMPARE(std::memcmp(plain.row(70) + 3 * 130, tile.row(6) + 3 * 2, 3), 0);

        // A picture lower than 35 pixels: one darkened line below it and one column to its right.
        const ViewRect low{50, 40, 100, 30};
        // The picture covers columns 50 to 149 and rows 40 to 69, so the shadow belongs in row 70
        // and column 150. The last argument tells whether a zoom is under way.
        const Bitmap shadowed = composeBoxBackground(tile, 300, 200, low, false, false);
        // Compares the three bytes of one pixel with the shadowless background.
        const auto differs = [&](int x, int y) {
            return std::memcmp(shadowed.row(y) + 3 * x, plain.row(y) + 3 * x, 3) != 0;
        };
        QVERIFY(differs(100, 70));   // the line below
        QVERIFY(!differs(100, 71));  // and nothing under it
        QVERIFY(differs(150, 50));   // the column at the right
        QVERIFY(!differs(151, 50));
        QVERIFY(!differs(49, 70));   // the line starts at the picture's left edge (2k = 0)
        QVERIFY(!differs(100, 39));  // nothing above
        // Darkened by Lighten with -250 there.
        Bitmap expected(1, 1);
        std::memcpy(expected.row(0), plain.row(70) + 3 * 100, 3);
        // Uses the engine's own function on a copy of the background pixel, so the test does not
        // hold a second formula for the darkening.
        Lighten(expected, -250);
        QCOMPARE(std::memcmp(shadowed.row(70) + 3 * 100, expected.row(0), 3), 0);

        // A picture taller than 200: eight lines (k = 7), none past them.
        const ViewRect tall{20, 0, 100, 210};
        // The box is 260 high to leave room under a picture that ends at row 209: the eight lines
        // are rows 210 to 217, and 218 is untouched.
        const Bitmap deep = composeBoxBackground(tile, 300, 260, tall, true, false);
        const Bitmap deepPlain = tiledBackground(tile, 300, 260);
        const auto changed = [&](int x, int y) {
            return std::memcmp(deep.row(y) + 3 * x, deepPlain.row(y) + 3 * x, 3) != 0;
        };
        QVERIFY(changed(80, 210) && changed(80, 217));
        QVERIFY(!changed(80, 218));

        // No shadow while zooming, nor when the picture reaches the box's right and bottom edges.
        QCOMPARE(composeBoxBackground(tile, 300, 200, low, true, true), plain);
        // Placed at -10 with 320 x 220 pixels, the picture ends at 310 and 210, past the 300 x 200
        // box on both sides.
        QCOMPARE(composeBoxBackground(tile, 300, 200, ViewRect{-10, -10, 320, 220}, true, false), plain);
    }

    void fullScreenPlacement_data() {
        // The expected numbers keep the function's own rounding and are not exact proportions. A
        // height of 1050 at 4:3 would be 1400 wide, but 1396 is expected, which fits a ratio cut
        // to 1.33: 1050 * 133 / 100 = 1396. The left edge is then (1680 - 1396) / 2 = 142.
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("place");
        // A 4:3 picture on a 16:10 screen fills the height, centred; on a 4:3 screen the whole screen.
        QTest::newRow("4:3 on 16:10") << QSize(1680, 1050) << QSize(800, 600) << QRect(142, 0, 1396, 1050);
        QTest::newRow("4:3 on 4:3") << QSize(1024, 768) << QSize(400, 300) << QRect(0, 0, 1024, 768);
        // The width decides here: 1600 * 250 / 1000 gives a height of 400, and (1200 - 400) / 2
        // leaves 400 above it.
        QTest::newRow("wide panorama") << QSize(1600, 1200) << QSize(1000, 250) << QRect(0, 400, 1600, 400);
        // The height decides: 1000 * 450 / 600 gives 750, with (1600 - 750) / 2 = 425 at the left.
        QTest::newRow("portrait") << QSize(1600, 1000) << QSize(450, 600) << QRect(425, 0, 750, 1000);
        QTest::newRow("portrait on a narrower screen")
            << QSize(500, 1000) << QSize(300, 400) << QRect(0, 167, 500, 665);
    }
    void fullScreenPlacement() {
        QFETCH(QSize, screen);
        QFETCH(QSize, picture);
        QFETCH(QRect, place);
        // The gr:: is needed because this slot has the same name and would hide the function
        // inside the class.
        const ViewRect r = gr::fullScreenPlacement(screen.width(), screen.height(), picture.width(),
                                                   picture.height(), screen.width(), screen.height());
        QCOMPARE(QRect(r.left, r.top, r.width, r.height), place);
    }

    void fullScreenPreviewAndItsClickGuard() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("full.jpg"), testPhoto(160, 120)));
        ModalAnswerer answerer;
        // Queued before the double-click, since the full-screen window is modal and has to be
        // closed from the timer.
        answerer.closeWindow();
        QTest::mouseDClick(form1->Image2, Qt::LeftButton);
        QTRY_VERIFY(answerer.done());
        TForm7* form7 = appContext().form7;
        QVERIFY(!form7->isVisible());
        // The picture was resampled to the placement and sharpened.
        const QRect screen = form7->geometry();
        // Uses the window's own geometry, so the test holds on a screen of any size.
        const ViewRect place = gr::fullScreenPlacement(screen.width(), screen.height(), 160, 120,
                                                       screen.width(), screen.height());
        QCOMPARE(form7->Image1->geometry(), QRect(place.left, place.top, place.width, place.height));
        // The stored picture itself has the size of the placement, so it was scaled beforehand and
        // is not stretched when painted.
        QCOMPARE(form7->Image1->picture().size(), QSize(place.width, place.height));
        QVERIFY(form1->Image2->toolTip().isEmpty());  // the hint goes until the next drawing
        // Within 300 ms of the close a click on a picture starts no panning.
        QVERIFY(form1->FullScreenShown);
        sendMouse(form1->Image1, QEvent::MouseButtonPress, Qt::LeftButton,
                  form1->Image1->mapToGlobal(QPoint(2, 2)));
        QVERIFY(!form1->Panning);
        // The ignored press gets its release too, so the later press starts from a clean state.
        sendMouse(form1->Image1, QEvent::MouseButtonRelease, Qt::LeftButton,
                  form1->Image1->mapToGlobal(QPoint(2, 2)));
        // The guard ends by itself after its time. The same press is then repeated and must start
        // a pan, which shows that the guard was what held it back.
        QTRY_VERIFY(!form1->FullScreenShown);
        sendMouse(form1->Image1, QEvent::MouseButtonPress, Qt::LeftButton,
                  form1->Image1->mapToGlobal(QPoint(2, 2)));
        QVERIFY(form1->Panning);
        sendMouse(form1->Image1, QEvent::MouseButtonRelease, Qt::LeftButton,
                  form1->Image1->mapToGlobal(QPoint(2, 2)));
    }

    void toolButtonsHopAndPress() {
        const QPoint home = form1->Image5->pos();
        // The three positions are local, in the window and on the screen; a hop depends on the
        // pointer entering, so no real mouse is moved.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), form1->Image5->mapToGlobal(QPointF(3, 3)));
        QApplication::sendEvent(form1->Image5, &enter);
        QCOMPARE(form1->Image5->pos(), home);  // the hop ends where it began
        form1->Press(form1->Image5);
        // Pressing moves the button one pixel right and down, and Depress must undo exactly that,
        // or the button would creep with each click.
        QCOMPARE(form1->Image5->pos(), home + QPoint(1, 1));
        form1->Depress(form1->Image5);
        QCOMPARE(form1->Image5->pos(), home);
    }
};

// Builds main() around the class. A QApplication is needed, not the bare core application, because
// real widgets are shown.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
