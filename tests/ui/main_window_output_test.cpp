// What leaves the main window: the proposed save names, saving (over an existing file only when the
// user agrees, and a failed write that destroys nothing), copying, and the wallpaper on each desktop.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QUrl>
#include <map>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/wallpaper.h"
#include "ui/parameters/parameters_window.h"
#include "ui/session/save_naming.h"
#include "ui/widgets/qt_pictures.h"

#include "support/exif_test_files.h"
#include "support/test_pictures.h"
#include "support/ui_fixture.h"

using namespace gr;
using Bytes = std::vector<unsigned char>;

// Drives one real main window through its save, copy and wallpaper commands and checks what each
// leaves on disk, on the clipboard or in the calls to outside tools. The window is opened once and
// shared, so each test that needs a picture loads its own before giving the command. Dialog
// answers are queued in a ModalAnswerer ahead of the click that raises the dialogs, and its done()
// shows that they were used up. Results are then read back from outside the window, by decoding
// the written file or comparing its bytes, and set against the session's result picture.
class MainWindowOutputTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // No desktop portal may answer the wallpaper command here: the desktops' tools are what these
        // tests watch, and the user's own wallpaper stays as it is.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/graphitorium-test-bus");
        // The bus address has to be in the environment before this, so that whatever connects to
        // the session bus once the window exists finds the dead address.
        openMainWindow();
    }
    void cleanupTestCase() { destroyWindows(); }
    // Qt Test runs this before each test slot, so each starts with the main window active; the
    // wallpaper test's Ctrl+W key press relies on that.
    void init() { activateMainWindow(); }

    void saveNames() {
        QCOMPARE(proposedSaveName(QString()), QStringLiteral("Graphitorium image.jpg"));
        QCOMPARE(proposedSaveName(QStringLiteral("/photos/cat.jpg")),
                 QStringLiteral("Graphitorium - cat.jpg"));
        // Only a lower-case ".jpg" counts as already present. Anything else, even ".JPG" or
        // ".jpeg", gets ".jpg" appended and keeps what was typed.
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
        const QString bmp = writeBmp(QStringLiteral("cat.bmp"), test::photoLikePicture(64, 40, 10));
        form1->LoadImageFile(bmp);
        // A zoom other than 100 shows whether the view leaks into the file: at 250 % the 64 x 40
        // picture is displayed 160 x 100, yet the file must decode as 64 x 40.
        form1->setZoom(250);
        test::ModalAnswerer answerer;
        answerer.chooseInFileDialog(path(QStringLiteral("Graphitorium - cat.bmp")));
        form1->Savepicture1Click();
        QTRY_VERIFY(answerer.done());
        QCOMPARE(QFileInfo(answerer.proposed.first()).fileName(), QStringLiteral("Graphitorium - cat.bmp"));
        // The order matters as well as the wording: the filter numbers in saveInEachType are
        // positions in this list, 0 for JPG, 1 for PNG, 2 for TIFF, 3 for WebP and 4 for BMP.
        QCOMPARE(
            answerer.filters.first(),
            QStringLiteral("JPG Image files (*.JPG *.JPEG);PNG Image files (*.PNG);TIFF Image files (*.TIF "
                           "*.TIFF);WebP Image files, lossless (*.WEBP);BMP Image files (*.BMP)"));
        // Saving also puts the zoom back to 100.
        QCOMPARE(form1->zoom(), 100);
        const QString written = path(QStringLiteral("Graphitorium - cat.bmp.jpg"));
        QVERIFY(QFileInfo::exists(written));
        // Full size, whatever the zoom was.
        QCOMPARE(decoded(written).width(), 64);
        QCOMPARE(decoded(written).height(), 40);

        // Over an existing file: asked first; Cancel keeps the old file, OK replaces it.
        const QString existing = path(QStringLiteral("old.jpg"));
        // Three bytes that are no picture: unchanged they prove that Cancel wrote nothing, and a
        // successful decode later proves that OK replaced them.
        test::writeFile(existing, "old");
        answerer.chooseInFileDialog(existing);
        answerer.pressInMessageBox(QMessageBox::Cancel);
        form1->Savepicture1Click();
        QTRY_VERIFY(answerer.done());
        QCOMPARE(answerer.messages.last(),
                 QStringLiteral("A file with this name already exists. Do you wish to overwrite it?"));
        QCOMPARE(test::fileBytes(existing), QByteArray("old"));

        switchLanguage(Language::French);
        // The typed name itself does not exist. The question must therefore be asked about the
        // name after the extension is added, or old.jpg would be overwritten unasked.
        answerer.chooseInFileDialog(path(QStringLiteral("old")));  // becomes old.jpg
        answerer.pressInMessageBox(QMessageBox::Ok);
        form1->Savepicture1Click();
        QTRY_VERIFY(answerer.done());
        // Switched back before the comparison, because a failing QCOMPARE returns from the test at
        // once and would leave the following tests in French.
        switchLanguage(Language::English);
        QCOMPARE(answerer.messages.last(),
                 QStringLiteral("Ce fichier existe d\u00e9j\u00e0. Souhaitez-vous le remplacer ?"));
        QCOMPARE(decoded(existing).width(), 64);
    }

    // Each other type by its filter: its extension appended unless the name has one of its own, the
    // file in that format, every pixel of the drawing kept.
    void saveInEachType() {
        // The odd width is a useful edge case: 31 pixels of three bytes make 93, which a 24-bit
        // BMP has to pad to 96 for each row.
        form1->LoadImageFile(writeBmp(QStringLiteral("types.bmp"), test::photoLikePicture(31, 17, 12)));
        const Bitmap drawing = session->resultPicture();
        struct Case {
            int filter;
            const char* typed;
            const char* written;
        };
        // An extension belonging to the chosen type is kept in either case, as with "saved-b.PNG"
        // or "saved-e.tiff". A foreign one is treated as part of the name, so "saved-c.jpg" under
        // filter 1 becomes "saved-c.jpg.png".
        for (const Case& c : {Case{1, "saved-a", "saved-a.png"}, Case{1, "saved-b.PNG", "saved-b.PNG"},
                              Case{1, "saved-c.jpg", "saved-c.jpg.png"}, Case{2, "saved-d", "saved-d.tif"},
                              Case{2, "saved-e.tiff", "saved-e.tiff"}, Case{3, "saved-f", "saved-f.webp"},
                              Case{4, "saved-g", "saved-g.bmp"}}) {
            // If the file were already there, the check after saving would prove nothing, and an
            // overwrite question would appear with no answer queued for it.
            QVERIFY(!QFileInfo::exists(path(QString::fromUtf8(c.written))));
            test::ModalAnswerer answerer;
            answerer.chooseInFileDialog(path(QString::fromUtf8(c.typed)), c.filter);
            form1->Savepicture1Click();
            QTRY_VERIFY(answerer.done());
            const QString written = path(QString::fromUtf8(c.written));
            QVERIFY2(QFileInfo::exists(written), c.written);
            const std::string file = QFile::encodeName(written).toStdString();
            // The format found in the bytes must match the one the name promises, which catches
            // JPEG data written under another extension.
            QCOMPARE(pictureFormatFromContent(readWholeFile(file)), pictureFormatFromExtension(file));
            // Exact equality is possible because these types are saved without loss; JPG is left
            // out of the table for that reason.
            QCOMPARE(decoded(written), drawing);
        }
        QCOMPARE(withSaveTypeExtension(QStringLiteral("h.png"), 0), QStringLiteral("h.png.jpg"));
    }

    // A JPEG saved from a phone photo carries its EXIF data as the command line's drawings do: upright,
    // without the photo's thumbnail or its GPS position. Other types carry none.
    void saveCarriesThePhotosExif() {
        // The stored pixels are 30 wide and 20 high, but the orientation in the EXIF data swaps
        // the sides, so the opened picture is 20 wide.
        const Bytes photo = exif_test::withExif(encodeJpeg(test::photoLikePicture(30, 20, 13)), 8,
                                                encodeJpeg(test::photoLikePicture(8, 6, 1)));
        const QString name = path(QStringLiteral("phone.jpg"));
        test::writeFile(name, QByteArray(reinterpret_cast<const char*>(photo.data()),
                                         static_cast<qsizetype>(photo.size())));
        form1->LoadImageFile(name);
        QCOMPARE(session->resultPicture().width(), 20);  // turned upright
        // The same typed name gives two files, phone-drawing.jpg with filter 0 and
        // phone-drawing.png with filter 1.
        for (const int filter : {0, 1}) {
            test::ModalAnswerer answerer;
            answerer.chooseInFileDialog(path(QStringLiteral("phone-drawing")), filter);
            form1->Savepicture1Click();
            QTRY_VERIFY(answerer.done());
        }
        const auto bytesOf = [this](const char* file) {
            const QByteArray bytes = test::fileBytes(path(QString::fromUtf8(file)));
            return Bytes(bytes.begin(), bytes.end());
        };
        // The map is not const because operator[] inserts an empty string for a missing key; an
        // absent entry then fails its comparison.
        std::map<std::string, std::string> exif = exif_test::exifSummary(bytesOf("phone-drawing.jpg"));
        QCOMPARE(exif["make"], std::string("Graphitorium Optics"));
        QCOMPARE(exif["copyright"], std::string("(c) 2026 Ada Example"));
        QCOMPARE(exif["date"], std::string("2026:05:17 10:30:00"));
        // The pixels are already turned, so the tag must say 1, or a viewer would turn the drawing
        // a second time.
        QCOMPARE(exif["orientation"], std::string("1"));
        QCOMPARE(exif["thumbnail"], std::string("0"));
        QCOMPARE(exif["gps"], std::string("0"));
        QVERIFY(exif_test::exifSummary(bytesOf("phone-drawing.png")).empty());
    }

    void aFailedSaveReportsAndDestroysNothing() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("x.jpg"), test::photoLikePicture(16, 16, 0)));
        // The name typed becomes "taken.jpg", which a folder holds: the write fails, and the folder
        // keeps its content.
        const QString target = path(QStringLiteral("taken.jpg"));
        QVERIFY(QDir().mkpath(target));
        test::writeFile(target + QStringLiteral("/inside.txt"), "kept");
        test::ModalAnswerer answerer;
        answerer.chooseInFileDialog(path(QStringLiteral("taken")));
        answerer.pressInMessageBox(QMessageBox::Ok);  // overwrite? yes
        answerer.pressInMessageBox(QMessageBox::Ok);  // the error
        form1->Savepicture1Click();
        QTRY_VERIFY(answerer.done());
        // The folder counts as an existing name, so the overwrite question comes first and the
        // write error second.
        QCOMPARE(answerer.messages.size(), 2);
        QVERIFY(answerer.messages.last().contains(QStringLiteral("taken.jpg")));
        QCOMPARE(test::fileBytes(target + QStringLiteral("/inside.txt")), QByteArray("kept"));
    }

    void copyTheDrawing() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("copy.jpg"), test::photoLikePicture(48, 36, 11)));
        QVERIFY(runJob(dsPencilSketch, true).finished);
        // At 40 % the view is only about 19 pixels wide, so a copy taken from the screen could not
        // equal the 48 x 36 result picture.
        form1->setZoom(40);
        form1->Copierledessindanslepressepapier1Click();
        QCOMPARE(form1->zoom(), 100);
        QCOMPARE(fromQImage(QApplication::clipboard()->image()), session->resultPicture());
    }

    void wallpaperThroughEachDesktopsTool() {
        // Stand-ins for the desktops' tools: each records its arguments, one line per run.
        const QString bin = path(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString log = path(QStringLiteral("tools.log"));
        // Writes a shell script that appends its own name and arguments to the log, then runs the
        // extra commands. The three-argument arg() fills all places in one pass, so a percent sign
        // in an inserted text is not taken for a place marker.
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
        // For "-c xfce4-desktop -l" the third argument is "-l", and the script lists three
        // properties. Any other call skips the list, and "exit 0" keeps that failed test from
        // becoming the script's exit status.
        standIn(QStringLiteral("xfconf-query"),
                QStringLiteral(
                    "[ \"$3\" = \"-l\" ] && printf '/backdrop/screen0/monitor0/workspace0/last-image\\n"
                    "/backdrop/screen0/monitor0/workspace0/image-style\\n"
                    "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\\n'; exit 0"));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ':' + oldPath);

        form1->LoadImageFile(writeJpeg(QStringLiteral("wall.jpg"), test::photoLikePicture(30, 20, 0)));
        const QString wallpaper = wallpaperFilePath();
        QVERIFY(wallpaper.endsWith(QStringLiteral("/Graphitorium.bmp")));
        const QString uri = QUrl::fromLocalFile(wallpaper).toString(QUrl::FullyEncoded);
        // The expected lines are in running order. GNOME is given a file URI, KDE and XFCE the
        // plain path. On XFCE the listing comes first, then one call for each listed property: the
        // path for last-image, 3 for image-style.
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
            // The scripts only append, so without this the previous desktop's lines would still be
            // in the log.
            QFile::remove(log);
            qputenv("XDG_CURRENT_DESKTOP", c.desktop);
            test::ModalAnswerer answerer;  // no message expected
            // This answer must stay unused: done() turning true would mean that a message box had
            // appeared.
            answerer.pressInMessageBox(QMessageBox::Ok);
            QTest::keyClick(form1, Qt::Key_W, Qt::ControlModifier);
            QVERIFY2(!answerer.done(), c.desktop);
            // Read without waiting, so the command must have let its tools finish before it
            // returned.
            QCOMPARE(QString::fromUtf8(test::fileBytes(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                     c.expected);
            QCOMPARE(decoded(wallpaper), session->resultPicture());
        }

        // Elsewhere the user is told where the file is.
        qputenv("XDG_CURRENT_DESKTOP", "Hyprland");
        test::ModalAnswerer answerer;
        answerer.pressInMessageBox(QMessageBox::Ok);
        form1->EnregistrerenfonddcranWindows1Click();
        QTRY_VERIFY(answerer.done());
        QVERIFY(answerer.messages.first().contains(wallpaper));
        qputenv("PATH", oldPath);
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
};

// Qt Test runs the private slots in the order they are declared. The .moc file has to be included
// after the class, since a Q_OBJECT class defined in a .cpp file gets its meta-object code from
// there.
QTEST_MAIN(MainWindowOutputTest)
#include "main_window_output_test.moc"
