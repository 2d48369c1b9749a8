// Every way a photo reaches the main window: a file by its extension, the open dialog, a drop on the
// source box, the clipboard, and reverting; a file that cannot be read changes nothing.

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include "engine/codecs/picture_file.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/widgets/qt_pictures.h"

#include "support/format_test_files.h"
#include "support/heif_jxl_test_files.h"
#include "support/temp_folder.h"
#include "support/test_pictures.h"
#include "support/ui_fixture.h"

using namespace gr;

namespace {

QByteArray asBytes(const std::vector<unsigned char>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

class MainWindowOpenTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { openMainWindow(); }
    void cleanupTestCase() { destroyWindows(); }
    void init() { activateMainWindow(); }

    // Drops and the command line pass over names that are no picture type; what a picture-named file
    // holds decides how it is read.
    void loadImageFileByExtension_data() {
        // "name" is the file's final name, "holds" the format really written into it, and "opens"
        // whether the window should take it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("holds");
        QTest::addColumn<bool>("opens");
        QTest::newRow("jpg") << "a.jpg"
                             << "jpg" << true;
        QTest::newRow("JPEG capitals") << "b.JPEG"
                                       << "jpg" << true;
        QTest::newRow("bmp") << "c.bmp"
                             << "bmp" << true;
        QTest::newRow("png") << "d.png"
                             << "png" << true;
        QTest::newRow("tif") << "e.TIF"
                             << "tif" << true;
        QTest::newRow("webp") << "f.webp"
                              << "webp" << true;
        QTest::newRow("png named jpg") << "g.jpg"
                                       << "png" << true;
        // The content is a valid PNG, so the refusal can come only from the name.
        QTest::newRow("gif ignored") << "h.gif"
                                     << "png" << false;
    }

    void loadImageFileByExtension() {
        QFETCH(QString, name);
        QFETCH(QString, holds);
        QFETCH(bool, opens);
        form1->LoadImageFile(writeJpeg(QStringLiteral("before.jpg"), test::photoLikePicture(30, 20, 0)));
        const Bitmap before = session->sourcePicture();
        const Bitmap photo = test::photoLikePicture(81, 53, 2);
        const QString file = path(name);
        if (holds == QStringLiteral("jpg")) {
            writeJpeg(name, photo);
        } else {
            const QString written = path(QStringLiteral("written.") + holds);
            writePictureFile(photo, QFile::encodeName(written).toStdString());
            QVERIFY(QFile::rename(written, file));
        }
        form1->LoadImageFile(file);
        if (opens) {
            expectDocumentIsPhoto(holds == QStringLiteral("jpg") ? decoded(file) : photo);
            QCOMPARE(form1->Label1->text(), file + QStringLiteral(" - 81x53"));
            QVERIFY(form1->Reverttooriginalsourceimage1->isEnabled());
        } else {
            expectDocumentIsPhoto(before);
            QVERIFY(form1->Label1->text().endsWith(QStringLiteral("before.jpg - 30x20")));
        }
    }

    void aFileThatCannotBeReadChangesNothing() {
        const QString good = writeJpeg(QStringLiteral("good.jpg"), test::photoLikePicture(40, 30, 0));
        form1->LoadImageFile(good);
        const QString broken = path(QStringLiteral("broken.jpg"));
        test::writeFile(broken, QByteArray("\xFF\xD8\xFF\xE0\x01\x02\x03", 7));
        test::ModalAnswerer answerer;
        answerer.pressInMessageBox(QMessageBox::Ok);
        form1->LoadImageFile(broken);
        QTRY_VERIFY(answerer.done());
        QVERIFY(answerer.messages.first().contains(QStringLiteral("broken.jpg")));
        expectDocumentIsPhoto(decoded(good));
        QCOMPARE(session->currentFileName(), good);

        // The open dialog likewise: the rejected file does not become the current file.
        answerer.chooseInFileDialog(broken);
        answerer.pressInMessageBox(QMessageBox::Ok);
        form1->Openpicture1Click();
        QTRY_VERIFY(answerer.done());
        QCOMPARE(answerer.messages.size(), 2);
        expectDocumentIsPhoto(decoded(good));
        QCOMPARE(form1->Label1->text(), good + QStringLiteral(" - 40x30"));
    }

    // What the engine finds wrong with a file reaches the message in the interface language, the file
    // named first: French says it in French.
    void aDamagedFileIsExplainedInTheInterfaceLanguage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("text named .jpg")
            << QByteArray("this is text")
            << QStringLiteral(": the JPEG picture cannot be decoded: Not a JPEG file: starts with 0x74 0x68")
            << QStringLiteral(" : ce n'est pas un fichier JPEG : il commence par 0x74 0x68");
        // The start of a JPEG of 64 x 48, cut off in its pixels.
        QByteArray cut = asBytes(encodeJpeg(test::photoLikePicture(64, 48, 3), 90));
        cut.truncate(cut.size() / 2);
        QTest::newRow("truncated") << cut << QStringLiteral(": the JPEG file is truncated")
                                   << QStringLiteral(" : le fichier JPEG est tronqué");
        QTest::newRow("empty") << QByteArray() << QStringLiteral(": the file is empty")
                               << QStringLiteral(" : le fichier est vide");
    }
    void aDamagedFileIsExplainedInTheInterfaceLanguage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, english);
        QFETCH(QString, french);
        const QString file = path(QStringLiteral("damaged.jpg"));
        test::writeFile(file, bytes);
        for (const auto& [language, expected] :
             {std::pair{Language::English, english}, std::pair{Language::French, french}}) {
            switchLanguage(language);
            test::ModalAnswerer answerer;
            answerer.pressInMessageBox(QMessageBox::Ok);
            form1->LoadImageFile(file);
            QTRY_VERIFY(answerer.done());
            QCOMPARE(answerer.messages.first(), file + expected);
        }
        switchLanguage(Language::English);
    }

    void openDialog() {
        // An 8-bit palette BMP comes in as 24 bits with the same colours.
        QImage palette(37, 21, QImage::Format_Indexed8);
        palette.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(255, 255, 255)});
        for (int y = 0; y < palette.height(); ++y) {
            for (int x = 0; x < palette.width(); ++x)
                palette.setPixel(x, y, (x + y) % 3);
        }
        const QString bmp = path(QStringLiteral("palette.bmp"));
        QVERIFY(palette.save(bmp, "BMP"));

        test::ModalAnswerer answerer;
        answerer.chooseInFileDialog(bmp);
        form1->setZoom(150);
        QTest::keyClick(form1, Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(answerer.done());
        QCOMPARE(
            answerer.filters.first(),
            QStringLiteral("Image files (*.JPG *.JPEG *.PNG *.TIF *.TIFF *.WEBP *.BMP *.HEIC *.HEIF *.AVIF "
                           "*.JXL)"));
        expectDocumentIsPhoto(fromQImage(palette));
        QCOMPARE(form1->zoom(), 100);
        QCOMPARE(form1->Label1->text(), bmp + QStringLiteral(" - 37x21"));
        QVERIFY(form4->isVisible());  // the preview follows the new photo

        // A PNG written by Qt comes through the engine's reader alike; cancelling afterwards rewrites
        // the status text only.
        const QString png = path(QStringLiteral("photo.png"));
        QVERIFY(toDisplayImage(test::photoLikePicture(50, 40, 0)).save(png));
        answerer.chooseInFileDialog(png);
        form1->Openpicture1Click();
        QTRY_VERIFY(answerer.done());
        expectDocumentIsPhoto(test::photoLikePicture(50, 40, 0));
        form1->Label1->setText(QString());
        answerer.chooseInFileDialog(QString());
        form1->Openpicture1Click();
        QTRY_VERIFY(answerer.done());
        expectDocumentIsPhoto(test::photoLikePicture(50, 40, 0));
        QCOMPARE(form1->Label1->text(), png + QStringLiteral(" - 50x40"));
    }

    void dropOntoTheSourceBoxOnly() {
        const QString first = writeJpeg(QStringLiteral("drop1.jpg"), test::photoLikePicture(33, 22, 3));
        const QString second = writeJpeg(QStringLiteral("drop2.jpg"), test::photoLikePicture(44, 33, 4));
        const QString text = path(QStringLiteral("notes.txt"));
        test::writeFile(text, "hi");
        form1->LoadImageFile(writeJpeg(QStringLiteral("start.jpg"), test::photoLikePicture(20, 20, 0)));

        QVERIFY(form1->ScrollBox1->acceptDrops());
        QVERIFY(!form1->ScrollBox2->acceptDrops());
        test::sendDrop(form1->ScrollBox2, {second});
        QCOMPARE(session->SourceWidth(), 20);
        test::sendDrop(form1->ScrollBox1, {text});
        QCOMPARE(session->SourceWidth(), 20);
        // Three files at once: only the first is opened.
        test::sendDrop(form1->ScrollBox1, {first, second, text});
        expectDocumentIsPhoto(decoded(first));
        QCOMPARE(session->currentFileName(), first);

        // A drag that proposes moving its files is taken as a copy, so that its source (a file
        // manager) never deletes the user's photo; one that offers only a move is not taken at all.
        const test::DropAnswer moved =
            test::sendDrop(form1->ScrollBox1, {second}, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier);
        QVERIFY(moved.enterAccepted && moved.dropAccepted);
        QCOMPARE(moved.enterAction, Qt::CopyAction);
        QCOMPARE(moved.dropAction, Qt::CopyAction);
        expectDocumentIsPhoto(decoded(second));
        const test::DropAnswer onlyMoved = test::sendDrop(form1->ScrollBox1, {first}, Qt::MoveAction);
        QVERIFY(!onlyMoved.enterAccepted && !onlyMoved.dropAccepted);
        QCOMPARE(session->currentFileName(), second);
    }

    // A phone's HEIC photo dropped opens upright; a multi-page TIFF or a HEIC collection says in the
    // status bar that the picture shown is one of several, in the interface's language.
    void photosFromPhonesAndScannersSayWhatTheyHold() {
        const Bitmap photo = test::photoLikePicture(40, 24, 6);
        const QString heic = path(QStringLiteral("IMG_0007.HEIC"));
        test::writeFile(heic, asBytes(heif_jxl_test::heifFile(photo, {.orientation = 6})));
        test::sendDrop(form1->ScrollBox1, {heic});
        QCOMPARE(session->SourceWidth(), 24);
        QCOMPARE(session->SourceHeight(), 40);
        QCOMPARE(form1->Label1->text(), heic + QStringLiteral(" - 24x40"));

        const QString burst = path(QStringLiteral("burst.heic"));
        test::writeFile(burst, asBytes(heif_jxl_test::heifFile(photo, {.moreImages = {photo, photo}})));
        form1->LoadImageFile(burst);
        QCOMPARE(form1->Label1->text(), burst + QStringLiteral(" - 40x24 - primary image of 3"));

        const QString scan = path(QStringLiteral("scan.tif"));
        test::writeFile(scan,
                        asBytes(codec_test::makeTiff(codec_test::TiffLayout::TwoPages, test::TempFolder())));
        form1->LoadImageFile(scan);
        QVERIFY(form1->Label1->text().endsWith(QStringLiteral(" - page 1 of 2")));
        switchLanguage(Language::French);
        form1->Reverttooriginalsourceimage1Click();
        QVERIFY(form1->Label1->text().endsWith(QStringLiteral(" - page 1 sur 2")));
        switchLanguage(Language::English);
    }

    void pasteFromTheClipboard() {
        const QString file = writeJpeg(QStringLiteral("pasted-over.jpg"), test::photoLikePicture(60, 40, 0));
        form1->LoadImageFile(file);
        const QString status = form1->Label1->text();
        const Bitmap clip = test::photoLikePicture(70, 35, 5);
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
        QVERIFY(session->resultPicture() != session->sourcePicture());
        QApplication::clipboard()->setText(QStringLiteral("no picture"));
        form1->Colleruneimagedepuislepressepapier1Click();
        expectDocumentIsPhoto(decoded(file));
    }
};

QTEST_MAIN(MainWindowOpenTest)
#include "main_window_open_test.moc"
