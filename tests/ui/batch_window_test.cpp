// The batch window driven as a user drives it: adding files, the output directory, the refusals,
// conversion with the parameters step, skipping existing drawings, cancel, closing during a drawing,
// failures, and a batch drawing compared byte for byte with the command line's.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "engine/codecs/picture_file.h"
#include "support/ui_fixture.h"
#include "ui/app/app_context.h"
#include "ui/batch/batch_window.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/session/drawing_session.h"
#include "ui/text/text_window.h"

using namespace gr;
using gr::test::fileBytes;

Q_DECLARE_METATYPE(gr::TStylePreset)

namespace {

Bitmap testPhoto(int width, int height, int seed) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            const bool block = ((x / 13 + y / 11 + seed) % 3) == 0;
            row[3 * x] = static_cast<std::uint8_t>((x * 255) / std::max(1, width - 1));
            row[3 * x + 1] = static_cast<std::uint8_t>((y * 255) / std::max(1, height - 1));
            row[3 * x + 2] = static_cast<std::uint8_t>(block ? 40 + seed : 200 - seed);
        }
    }
    return picture;
}

// A user of the batch window: every message is read and closed, the parameters window is confirmed
// with its start button, and file dialogs get the answers queued for them.
class Answerer : public test::ModalAnswerer {
  public:
    Answerer() {
        acceptEveryMessageBox();
        confirmEveryParametersWindow();
    }
};

}  // namespace

class BatchWindowTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private:
    TForm2* form2() { return appContext().form2; }

    QString writePhoto(const QString& name, int seed, int width = 96, int height = 72) {
        const QString file = dir.filePath(name);
        writeFileAtomically(QFile::encodeName(file).toStdString(),
                            encodeJpeg(testPhoto(width, height, seed), 95));
        return file;
    }
    QString outputDir(const QString& name) {
        const QString out = dir.filePath(name);
        QDir().mkpath(out);
        return out + QLatin1Char('/');
    }
    // Opens the window, fills it and presses "Process"; the parameters window is confirmed. Returns
    // once the batch has ended.
    bool runBatch(const QStringList& files, const QString& output, bool overwrite, Answerer& answers,
                  const std::function<void()>& beforeProcess = {}) {
        form1->Batchprocessing1Click();
        if (!form2()->isVisible()) return false;
        form2()->addFiles(files);
        form2()->Edit1->setText(output);
        form2()->CheckBox1->setChecked(overwrite);
        if (beforeProcess) beforeProcess();
        QSignalSpy ended(form2(), &TForm2::batchEnded);
        form2()->Button5Click();
        if (ended.isEmpty() && !ended.wait(60000)) return false;
        (void)answers;
        return true;
    }
    void closeWindow() {
        form2()->Timer1->setInterval(0);
        if (form2()->isVisible()) form2()->close();
        form2()->ListBox1->clear();
        session->waitForJob();
        QTRY_VERIFY(!session->isBusy());
    }

  private slots:
    void initTestCase() {
        QApplication::setApplicationName(QStringLiteral("Graphitorium"));
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        createWindows();
        form4->setPreviewTimer(0);
        form1->show();
    }
    void cleanupTestCase() { destroyWindows(); }
    void cleanup() { closeWindow(); }

    void convertsEveryFileAndSkipsExistingDrawingsSilently() {
        const QString a = writePhoto(QStringLiteral("a.jpg"), 1);
        const QString cat = writePhoto(QStringLiteral("cat.jpeg"), 2);
        const QString out = outputDir(QStringLiteral("skip"));
        Answerer answers;
        QList<int> rows;
        const auto track =
            connect(form2()->ListBox1, &QListWidget::currentRowChanged, [&rows](int row) { rows << row; });
        QVERIFY(runBatch({a, cat, a}, out, false, answers));
        disconnect(track);
        // The highlight followed the conversion; the list is emptied and the window closes.
        QCOMPARE(rows.mid(0, 3), (QList<int>{0, 1, 2}));
        QCOMPARE(form2()->ListBox1->count(), 0);
        QVERIFY(!form2()->isVisible());
        QVERIFY(answers.messages.isEmpty());
        // ".jpeg" stays ".jpeg"; the second drawing of a.jpg found the first and was not written.
        QCOMPARE(form2()->outputNameFor(QStringLiteral("/p/IMG_1.JPG")),
                 out + QStringLiteral("Graphitorium - IMG_1.JPG"));
        QCOMPARE(form2()->outputNameFor(QStringLiteral("/p/cat.bmp")),
                 out + QStringLiteral("Graphitorium - cat.bmp.jpg"));
        QVERIFY(QFileInfo::exists(out + QStringLiteral("Graphitorium - a.jpg")));
        QVERIFY(QFileInfo::exists(out + QStringLiteral("Graphitorium - cat.jpeg")));
        QCOMPARE(form2()->writtenCount(), 2);
        // The drawings are JPEG files of the drawn pictures, not copies of the photos.
        const Bitmap drawn =
            readPictureFile(QFile::encodeName(out + QStringLiteral("Graphitorium - a.jpg")).toStdString());
        QVERIFY(drawn.width() > 96);  // the realistic frame adds its margin
        // The main window shows the last photo and its drawing, and names it.
        QCOMPARE(session->currentFileName(), a);

        // An existing file stays with the option off, and is replaced with it on.
        const QString name = out + QStringLiteral("Graphitorium - cat.jpeg");
        QFile junk(name);
        QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write("mine");
        junk.close();
        QVERIFY(runBatch({cat}, out, false, answers));
        QCOMPARE(fileBytes(name), QByteArray("mine"));
        QVERIFY(runBatch({cat}, out, true, answers));
        QVERIFY(fileBytes(name).startsWith("\xFF\xD8"));
        QVERIFY(answers.messages.isEmpty());
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2);  // no temporary files left
    }

    void cancelDuringTheThirdFile() {
        QStringList files;
        for (int i = 0; i < 4; ++i)
            files << writePhoto(QStringLiteral("c%1.jpg").arg(i), i);
        const QString out = outputDir(QStringLiteral("cancel"));
        Answerer answers;
        const auto press = connect(form2()->ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row == 2) QTimer::singleShot(0, form2(), [this] { form2()->Button4Click(); });
        });
        QVERIFY(runBatch(files, out, false, answers));
        disconnect(press);
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{QStringLiteral("Graphitorium - c0.jpg"),
                                                                QStringLiteral("Graphitorium - c1.jpg")}));
        QCOMPARE(form2()->ListBox1->count(), 0);
        // The window closes itself about a second later: its close timer runs, and then it goes.
        QVERIFY(form2()->isVisible());
        QVERIFY(form2()->Timer1->isActive());
        QCOMPARE(form2()->Timer1->interval(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!form2()->isVisible(), 60000);
        // Nothing is left set for the next work.
        QVERIFY(!form2()->CancelRequested());
        QVERIFY(!session->job().cancelRequested());
        QVERIFY(!session->isBusy());
        QVERIFY(answers.messages.isEmpty());
    }

    void closingDuringADrawingStopsTheBatch() {
        QStringList files;
        for (int i = 0; i < 3; ++i)
            files << writePhoto(QStringLiteral("x%1.jpg").arg(i), i, 400, 300);
        const QString out = outputDir(QStringLiteral("closed"));
        Answerer answers;
        int drawingsStarted = 0;
        const auto started = connect(form2()->ListBox1, &QListWidget::currentRowChanged, this, [&](int row) {
            if (row >= 0) ++drawingsStarted;  // emptying the list moves the row to -1
        });
        // Closed by its close box while the first drawing runs: asked for at the drawing's first poll
        // of the cancel flag, so the close comes before the drawing's end however fast it draws.
        std::atomic<bool> closeAsked{false};
        const std::thread::id interfaceThread = std::this_thread::get_id();
        session->job().setPollWatcher([&](long long) {
            if (std::this_thread::get_id() == interfaceThread || closeAsked.exchange(true)) return;
            QMetaObject::invokeMethod(
                form2(), [this] { form2()->close(); }, Qt::QueuedConnection);
        });
        QVERIFY(runBatch(files, out, false, answers));
        session->waitForJob();
        session->job().setPollWatcher({});
        QVERIFY(closeAsked.load());
        disconnect(started);
        QTRY_VERIFY(!session->isBusy());
        QTest::qWait(100);
        QCOMPARE(drawingsStarted, 1);
        QVERIFY(!form2()->running());
        QVERIFY(!session->isBusy());
        QVERIFY(!form2()->CancelRequested());
        QVERIFY(!session->job().cancelRequested());
        // The first drawing was stopped or finished before the close; nothing after it was drawn.
        QVERIFY(QDir(out).entryList(QDir::Files).size() <= 1);
    }

    void refusesAnEmptyListOrDirectory() {
        Answerer answers;
        form1->Batchprocessing1Click();
        form2()->Edit1->setText(outputDir(QStringLiteral("refused")));
        form2()->Button5Click();
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(answers.messages.first().contains(QStringLiteral("Add files")));
        QVERIFY(!form2()->running());

        const QString photo = writePhoto(QStringLiteral("r.jpg"), 3);
        form2()->addFiles({photo});
        form2()->Edit1->clear();
        const QString before = QDir::currentPath();
        form2()->Button5Click();
        QCOMPARE(answers.messages.size(), 2);
        QVERIFY(answers.messages.last().contains(QStringLiteral("output directory")));
        QVERIFY(!form2()->running());
        QVERIFY(!QFileInfo::exists(before + QStringLiteral("/Graphitorium - r.jpg")));
        QCOMPARE(form2()->ListBox1->count(), 1);

        // A directory that does not exist is emptied when the field is left.
        form2()->Edit1->setText(dir.filePath(QStringLiteral("nowhere")));
        form2()->Edit1Exit();
        QVERIFY(form2()->Edit1->text().isEmpty());
    }

    void aTypedDirectoryGetsItsSeparator() {
        const QString photo = writePhoto(QStringLiteral("t.jpg"), 4);
        QString out = outputDir(QStringLiteral("typed"));
        out.chop(1);
        Answerer answers;
        QVERIFY(runBatch({photo}, out, false, answers));
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/Graphitorium - t.jpg")));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("Graphitorium - t.jpg")));
        QVERIFY(answers.messages.isEmpty());
    }

    void addFilesFillsTheDirectoryOnlyTheFirstTime() {
        const QString first = writePhoto(QStringLiteral("f.jpg"), 5);
        QDir().mkpath(dir.filePath(QStringLiteral("other")));
        const QString second = writePhoto(QStringLiteral("other/g.JPG"), 6);
        const QString third = writePhoto(QStringLiteral("other/h.jpeg"), 7);
        form1->Batchprocessing1Click();
        form2()->Edit1->clear();
        Answerer answers;
        answers.chooseFilesInFileDialog({first});
        answers.chooseFilesInFileDialog({});
        answers.chooseFilesInFileDialog({second, third});
        form2()->Button1Click();
        QCOMPARE(form2()->files(), QStringList{first});
        QCOMPARE(form2()->Edit1->text(), QFileInfo(first).absolutePath() + QLatin1Char('/'));
        // A cancelled dialog adds nothing; more files from elsewhere leave the directory alone.
        form2()->Button1Click();
        form2()->Button1Click();
        QCOMPARE(form2()->files(), (QStringList{first, second, third}));
        QCOMPARE(form2()->Edit1->text(), QFileInfo(first).absolutePath() + QLatin1Char('/'));
        // Camera names in capitals are offered too.
        QVERIFY(form2()->OpenDialog1->nameFilters().first().contains(QStringLiteral("*.JPG")));
        // The list scrolls sideways over at least 350 pixels, and over the widest entry.
        QCOMPARE(form2()->horizontalExtent(),
                 std::max(320, form2()->ListBox1->fontMetrics().horizontalAdvance(third)) + 30);
        QVERIFY(form2()->horizontalExtent() >= 350);
    }

    void aFailureEndsTheBatchNamingTheFile() {
        const QString good = writePhoto(QStringLiteral("good.jpg"), 8);
        const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
        QFile damaged(broken);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("\xFF\xD8 this is no picture");
        damaged.close();
        const QString out = outputDir(QStringLiteral("failed"));
        Answerer answers;
        QVERIFY(runBatch({good, broken, good}, out, true, answers));
        QTRY_COMPARE(answers.messages.size(), 1);
        QVERIFY(answers.messages.first().contains(broken));
        QVERIFY(answers.messages.first().contains(QStringLiteral("Drawings written: 1")));
        QCOMPARE(form2()->ListBox1->count(), 3);  // the list stays for another try
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("Graphitorium - good.jpg")});

        // A drawing that cannot be written: a directory stands where the file would go. It is written
        // while the next photo is drawn; the batch stops at it all the same, and the next drawing is
        // not written.
        closeWindow();
        QDir().mkpath(out + QStringLiteral("Graphitorium - w.jpg"));
        const QString w = writePhoto(QStringLiteral("w.jpg"), 9);
        const QString v = writePhoto(QStringLiteral("v.jpg"), 11);
        QVERIFY(runBatch({good, w, v}, out, true, answers));
        QTRY_COMPARE(answers.messages.size(), 2);
        QVERIFY(answers.messages.last().contains(QStringLiteral("Graphitorium - w.jpg")));
        QVERIFY(answers.messages.last().contains(QStringLiteral("Drawings written: 1")));
        QVERIFY(QFileInfo(out + QStringLiteral("Graphitorium - w.jpg")).isDir());
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("Graphitorium - v.jpg")));
    }

    // The batch draws through the same route as the command line: the same bytes for the same photos,
    // each photo after the first read and drawn while the one before it was drawn. Painting 2's dabs
    // follow the result size (a step at 750 pixels of width and height together), which a photo drawn
    // ahead of its turn must take from its own size, not from the photo shown meanwhile.
    void sameDrawingAsTheCommandLine_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("cliStyle");
        QTest::addColumn<TStylePreset>("sliders");
        QTest::addColumn<QString>("text");  // written on every drawing when not empty
        QTest::newRow("pencil") << int(dsPencilSketch) << QStringLiteral("pencil")
                                << defaultStylePresets()[dsPencilSketch] << QString();
        // Precision 100 rather than the preset's 255, which paints no dabs at all.
        QTest::newRow("painting 2") << int(dsPainting2) << QStringLiteral("painting2")
                                    << TStylePreset{50, 100, 30, 127} << QString();
        QTest::newRow("ink with text") << int(dsPenAndInk) << QStringLiteral("ink")
                                       << defaultStylePresets()[dsPenAndInk] << QStringLiteral("Batch 2026");
    }
    void sameDrawingAsTheCommandLine() {
        QFETCH(int, style);
        QFETCH(QString, cliStyle);
        QFETCH(TStylePreset, sliders);
        QFETCH(QString, text);
        const QStringList photos{writePhoto(QStringLiteral("same.jpg"), 10, 160, 120),
                                 writePhoto(QStringLiteral("next.jpg"), 12, 700, 100),
                                 writePhoto(QStringLiteral("last.jpg"), 13, 120, 160)};
        const QString out = outputDir(QStringLiteral("same-") + cliStyle);
        Answerer answers;
        const int before = form4->ComboBox1->currentIndex();
        QVERIFY(runBatch(photos, out, false, answers, [&] {
            form4->ComboBox1->setCurrentIndex(style);
            emit form4->ComboBox1->activated(style);
            form4->TrackBar1->setValue(sliders.TrackBar1);
            form4->TrackBar2->setValue(sliders.TrackBar2);
            form4->TrackBar5->setValue(sliders.TrackBar5);
            form4->TrackBar3->setValue(sliders.TrackBar3);
            form4->CheckBox4->setChecked(!text.isEmpty());
            appContext().form9->Edit1->setText(text);
        }));
        form4->CheckBox4->setChecked(false);
        form4->ComboBox1->setCurrentIndex(before);
        emit form4->ComboBox1->activated(before);
        QVERIFY(answers.messages.isEmpty());
        const QString cliOut = outputDir(QStringLiteral("same-cli-") + cliStyle);
        QStringList arguments = QStringList{QStringLiteral("draw")} << photos << QStringLiteral("-o")
                                                                    << cliOut << QStringLiteral("--style")
                                                                    << cliStyle << QStringLiteral("--sliders")
                                                                    << QStringLiteral("%1,%2,%3,%4")
                                                                           .arg(sliders.TrackBar1)
                                                                           .arg(sliders.TrackBar2)
                                                                           .arg(sliders.TrackBar5)
                                                                           .arg(sliders.TrackBar3);
        if (!text.isEmpty()) arguments << QStringLiteral("--text") << text;
        QProcess cli;
        cli.start(QStringLiteral(GR_CLI_PATH), arguments);
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 0);
        for (const QString& photo : photos) {
            const QString name = QStringLiteral("Graphitorium - ") + QFileInfo(photo).fileName();
            const QByteArray batch = fileBytes(out + name);
            QVERIFY(!batch.isEmpty());
            QVERIFY2(batch == fileBytes(cliOut + name), qPrintable(name));
        }
    }

    void bothLanguages() {
        switchLanguage(Language::French);
        QCOMPARE(form2()->windowTitle(), QStringLiteral("Conversions multiples"));
        QCOMPARE(form2()->Button5->text(), QStringLiteral("Valider"));
        QCOMPARE(form2()->CheckBox1->text(), QStringLiteral("Ecraser les fichiers existants"));
        switchLanguage(Language::English);
        QCOMPARE(form2()->windowTitle(), QStringLiteral("Batch processing"));
        QCOMPARE(form2()->Label2->text(), QStringLiteral("Output directory"));
    }
};

QTEST_MAIN(BatchWindowTest)
#include "batch_window_test.moc"
