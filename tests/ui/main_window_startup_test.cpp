// The main window at start-up and its frame: the sample photo and its drawing, both languages on
// screen, the layout following the window's size, the command line's file, and the tool buttons.

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>

#include "engine/codecs/picture_file.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"

#include "support/test_pictures.h"
#include "support/ui_fixture.h"

using namespace gr;

class MainWindowStartupTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { openMainWindow(); }
    void cleanupTestCase() { destroyWindows(); }
    void init() { activateMainWindow(); }

    void startsWithTheSampleAndItsDrawing() {
        QCOMPARE(form1->windowTitle(), QStringLiteral("Graphitorium - Version 1.7"));
        QCOMPARE(form1->minimumSize(), QSize(640, 400));
        QCOMPARE(session->SourceWidth(), 462);
        QCOMPARE(session->SourceHeight(), 600);
        QCOMPARE(session->ResultWidth(), 462);
        QCOMPARE(session->ResultHeight(), 600);
        QCOMPARE(session->resultPicture().width(), 462);
        // The drawing is a drawing, not the photo again.
        QVERIFY(session->resultPicture() != session->sourcePicture());
        QVERIFY(!form1->Reverttooriginalsourceimage1->isEnabled());
        QVERIFY(!session->isBusy());
        QCOMPARE(form1->zoom(), 100);
        QCOMPARE(form1->Label3->text(), QStringLiteral("100 %"));
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(!form1->MainMenu2->isVisible());
        QVERIFY(!form1->Label2->isVisible());
        QVERIFY(session->currentFileName().isEmpty());
        // Every window's command is offered, printing also without a printer (as a PDF).
        for (QAction* command :
             {form1->Batchprocessing1, form1->Imprimer1, form1->About2, form1->Ajoutdetexte1})
            QVERIFY(command->isEnabled());
        // Revert before any file was opened does nothing.
        const Bitmap drawing = session->resultPicture();
        form1->Reverttooriginalsourceimage1Click();
        QCOMPARE(session->resultPicture(), drawing);
    }

    void bothLanguagesOnScreen() {
        form1->setWindowState(Qt::WindowNoState);
        form1->resize(900, 640);
        QTRY_COMPARE(form1->Client->width(), 900);
        switchLanguage(Language::French);
        QCOMPARE(form1->File1->title(), QStringLiteral("Fichier"));
        QCOMPARE(form1->Increasecontrast1->text(), QStringLiteral("Augmenter  le contraste"));
        QCOMPARE(form1->Image5->toolTip(), QStringLiteral("Ouvrir une image..."));
        QCOMPARE(form1->Image20->toolTip(), QStringLiteral("Un petit caf\u00e9 ?"));
        QCOMPARE(form1->Canceloperation1->text(), QStringLiteral("Annuler le traitement en cours"));
        const QImage french = form1->grab().toImage();
        french.save(QDir::temp().filePath(QStringLiteral("graphitorium-main-fr.png")));
        switchLanguage(Language::English);
        QCOMPARE(form1->File1->title(), QStringLiteral("File"));
        QCOMPARE(form1->Image9->toolTip(), QStringLiteral("Modify source image"));
        const QImage english = form1->grab().toImage();
        english.save(QDir::temp().filePath(QStringLiteral("graphitorium-main-en.png")));
        // Only the menu bar's words differ between the two.
        QCOMPARE(english.size(), french.size());
        QVERIFY(english != french);
        const int menuHeight = form1->MainMenu1->height();
        QCOMPARE(english.copy(0, menuHeight, english.width(), english.height() - menuHeight),
                 french.copy(0, menuHeight, french.width(), french.height() - menuHeight));
    }

    void layoutFollowsTheWindowSize() {
        form1->setWindowState(Qt::WindowNoState);
        form1->resize(900, 700);
        QTRY_COMPARE(form1->Client->width(), 900);
        const int CW = form1->Client->width();
        const int CH = form1->Client->height();
        QCOMPARE(form1->Panel1->geometry(), QRect(5, 5, CW - 10, 44));
        QCOMPARE(form1->Panel2->geometry(), QRect(5, CH - 26, CW - 10, 20));
        QCOMPARE(form1->ScrollBox1->geometry(), QRect(5, 54, CW / 2 - 8, CH - 86));
        QCOMPARE(form1->ScrollBox2->geometry(), QRect(CW / 2 + 3, 54, CW / 2 - 8, CH - 86));
        QCOMPARE(form1->Image17->x(), CW - 10 - 40);
        QCOMPARE(form1->Label2->x(), CW - 10 - 33);
        // The pictures are centred in their boxes.
        QCOMPARE(form1->Image1->x(), form1->ScrollBox1->width() / 2 - form1->Image1->width() / 2);
        QCOMPARE(form1->Image2->y(), form1->ScrollBox2->height() / 2 - form1->Image2->height() / 2);
    }

    void commandLineArguments() {
        const Bitmap photo = test::photoLikePicture(64, 48, 1);
        const QString capitals = writeJpeg(QStringLiteral("Holiday.JPG"), photo);
        form1->handleCommandLine(capitals);
        expectDocumentIsPhoto(decoded(capitals));
        QCOMPARE(session->currentFileName(), capitals);
        QVERIFY(!form4->isVisible());  // the command line does not show the parameters window

        // A .bmp argument opens as a drop does; one of no picture type is ignored without a message; a
        // missing .grh says "File not found" once.
        test::ModalAnswerer answerer;
        answerer.pressInMessageBox(QMessageBox::Ok);
        const Bitmap bmpPhoto = test::photoLikePicture(10, 12, 0);
        form1->handleCommandLine(writeBmp(QStringLiteral("opened.bmp"), bmpPhoto));
        expectDocumentIsPhoto(bmpPhoto);
        test::writeFile(path(QStringLiteral("ignored.gif")), "GIF89a");
        form1->handleCommandLine(path(QStringLiteral("ignored.gif")));
        QCOMPARE(session->SourceWidth(), 10);
        form1->handleCommandLine(path(QStringLiteral("missing.grh")));
        QTRY_VERIFY(answerer.done());
        QCOMPARE(answerer.messages, QStringList{QStringLiteral("File not found")});

        // The other types the program reads open as a JPEG does (a file manager offers them too).
        const Bitmap drawing = test::photoLikePicture(30, 20, 2);
        const QString png = path(QStringLiteral("drawing.png"));
        writePictureFile(drawing, QFile::encodeName(png).toStdString());
        form1->handleCommandLine(png);
        expectDocumentIsPhoto(drawing);
        QCOMPARE(session->currentFileName(), png);
    }

    void toolButtonsHopAndPress() {
        const QPoint home = form1->Image5->pos();
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), form1->Image5->mapToGlobal(QPointF(3, 3)));
        QApplication::sendEvent(form1->Image5, &enter);
        QCOMPARE(form1->Image5->pos(), home);  // the hop ends where it began
        form1->Press(form1->Image5);
        QCOMPARE(form1->Image5->pos(), home + QPoint(1, 1));
        form1->Depress(form1->Image5);
        QCOMPARE(form1->Image5->pos(), home);
    }
};

QTEST_MAIN(MainWindowStartupTest)
#include "main_window_startup_test.moc"
