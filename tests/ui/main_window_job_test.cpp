// The main window's drawing job: the segmented progress bar, drawing with and without a frame, cancel by
// Escape or menu, no style, a failure inside the job, the busy guard, and a drop that stops a job.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include "ui/app/app_context.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/wallpaper.h"
#include "ui/parameters/parameters_window.h"
#include "ui/view/full_screen_window.h"
#include "ui/widgets/qt_pictures.h"

#include "support/test_pictures.h"
#include "support/ui_fixture.h"

using namespace gr;

// Drives one set of windows and one session through drawing jobs and checks what the user would
// see and what the session holds afterwards. Some tests run a real job through runJob and examine
// the record it returns; others mark the session busy by hand and call ReportProgress or Finalize
// themselves, which makes each state reachable without timing. Because windows, session and
// clipboard outlive a single test, a test that sets the busy flag, a cancel request or the style
// by hand has to undo it before it ends. Expected photos are decoded from the written JPEG, since
// its lossy compression alters the generated pixels.
class MainWindowJobTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private slots:
    // Qt Test calls this once before the first test, whereas init() runs again before every test
    // function and every data row.
    void initTestCase() { openMainWindow(); }
    void cleanupTestCase() { destroyWindows(); }
    void init() { activateMainWindow(); }

    void reportProgressDrawsTheSegmentedBar() {
        // Reports are ignored while the session is idle, as the end of this test checks, so the
        // flag must be set first.
        session->job().setBusy(true);
        // A pending redraw also makes a report say 1 %, so it is cleared to let the text below
        // come from the position alone.
        form1->ProgressRedrawPending = false;
        const int L = form1->Panel2->width() - 43;
        form1->ReportProgress(0, 10, 1, 3);
        QVERIFY(form1->MainMenu2->isVisible());
        QVERIFY(!form1->MainMenu1->isVisible());
        QVERIFY(form1->Label2->isVisible());
        QVERIFY(form1->Label1->isHidden());
        QCOMPARE(form1->Label2->text(), QStringLiteral("1 %"));
        // The bar reaches one step ahead: g = (L div 3) * 1 div 10; columns 0, 8, ... stay white.
        const QImage& canvas = form1->Panel2->canvas();
        const int g = (L / 3) / 10;
        QCOMPARE(canvas.pixel(0, 10), qRgb(255, 255, 255));
        QCOMPARE(canvas.pixel(8, 10), qRgb(255, 255, 255));
        QCOMPARE(canvas.pixel(1, 0), qRgb(199, 213, 190));   // the stripe's top row
        QCOMPARE(canvas.pixel(1, 19), qRgb(196, 225, 195));  // and its bottom row
        QCOMPARE(canvas.pixel(1, 10), qRgb(31, 198, 20));
        // The bar's last column can itself fall on a white gap: g = 16 is white, g = 15 is green.
        QCOMPARE(canvas.pixel(g, 10), g % 8 == 0 ? qRgb(255, 255, 255) : qRgb(31, 198, 20));
        // Picks a column past the bar that is not a gap, otherwise white would prove nothing. With
        // g = 15, column 16 is a gap anyway, so 17 is tested; with g = 16 it is 17 as well.
        const int beyond = (g + 1) % 8 == 0 ? g + 2 : g + 1;
        QCOMPARE(canvas.pixel(beyond, 10), qRgb(255, 255, 255));

        form1->ReportProgress(5, 10, 2, 3);
        // One full stage plus half of the second. With L = 600 this is 200 + 100 = 300, and the
        // label reads 300 * 100 / 600 + 1 = 51 %.
        const int f = L / 3 + ((L / 3) * 5) / 10;
        QCOMPARE(form1->Label2->text(), QStringLiteral("%1 %").arg(f * 100 / L + 1));

        // After a resize of the status bar the next report says 1 % and redraws the bar.
        form1->resize(form1->width() - 30, form1->height());
        // The resize may reach the panel only through the event loop, hence the retrying check.
        QTRY_VERIFY(form1->ProgressRedrawPending);
        form1->ReportProgress(6, 10, 2, 3);
        QCOMPARE(form1->Label2->text(), QStringLiteral("1 %"));
        QVERIFY(!form1->ProgressRedrawPending);
        form1->ReportProgress(7, 10, 2, 3);
        QVERIFY(form1->Label2->text() != QStringLiteral("1 %"));

        // The last step of the last stage ends the display.
        form1->ReportProgress(10, 10, 3, 3);
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(!form1->MainMenu2->isVisible());
        QVERIFY(form1->Label1->isVisible());
        QVERIFY(form1->Label2->isHidden());
        // Zero means fully transparent; opaque black from qRgb would be 0xff000000.
        QCOMPARE(form1->Panel2->canvas().pixel(1, 0), 0u);  // wiped
        session->job().setBusy(false);

        // Not busy: a report changes nothing.
        form1->ReportProgress(0, 10, 1, 1);
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(form1->Label2->isHidden());
    }

    void drawingJobDrawsAndFrames() {
        const QString file = writeJpeg(QStringLiteral("draw.jpg"), test::photoLikePicture(240, 180, 6));
        form1->LoadImageFile(file);
        const Bitmap photo = decoded(file);
        // Hidden first, so that finding it visible after the run shows that the job's end brought
        // it back.
        form4->hide();

        const test::JobRecord plain = runJob(dsPencilSketch, false);
        QVERIFY(plain.finished);
        QVERIFY(plain.sawCancelMenu);
        QVERIFY(!plain.percentages.isEmpty());
        int last = 0;
        for (const QString& p : plain.percentages) {
            // Cuts off the blank and the percent sign: "37 %" becomes 37. Equal neighbours are
            // accepted, a step backwards is not.
            const int value = p.chopped(2).toInt();
            QVERIFY2(value >= last && value >= 1 && value <= 100, qPrintable(plain.percentages.join(',')));
            last = value;
        }
        QCOMPARE(session->resultPicture().width(), 240);
        QCOMPARE(session->resultPicture().height(), 180);
        QVERIFY(session->resultPicture() != photo);
        QCOMPARE(session->sourcePicture(), photo);
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(form1->Label2->isHidden());
        QVERIFY(form1->Label1->isVisible());
        QVERIFY(form4->isVisible());  // back for the next run
        QCOMPARE(form1->Image2->toolTip(), QStringLiteral("Double-click for fullscreen preview"));

        // With the frame the result grows and the size fields follow it.
        QVERIFY(runJob(dsPenAndInk, true).finished);
        QVERIFY(session->resultPicture().width() > 240);
        QCOMPARE(session->ResultWidth(), session->resultPicture().width());
        QCOMPARE(session->ResultHeight(), session->resultPicture().height());
        QCOMPARE(form1->Image2->size(), QSize(session->ResultWidth(), session->ResultHeight()));
        // The frame belongs to the result only; the source keeps its size.
        QCOMPARE(session->SourceWidth(), 240);

        // The frame-and-texture-only style shows no progress at all.
        const test::JobRecord quiet = runJob(dsFrameAndTextureOnly, false);
        QVERIFY(quiet.finished);
        QVERIFY(!quiet.sawCancelMenu);
        QVERIFY(quiet.percentages.isEmpty());
        // The previous run left a larger, framed result, so 240 shows that this run did not build
        // on it.
        QCOMPARE(session->ResultWidth(), 240);
    }

    // Each row runs the whole test again, including loading the photo afresh.
    void cancelRestoresThePhoto_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("menu") << false;
    }

    void cancelRestoresThePhoto() {
        QFETCH(bool, byEscape);
        // A large photo keeps the job running long enough for the cancel to arrive; the check on
        // acted reports it if the job was faster.
        const QString file = writeJpeg(QStringLiteral("cancel.jpg"), test::photoLikePicture(1600, 1200, 7));
        form1->LoadImageFile(file);
        const Bitmap photo = decoded(file);
        form4->hide();
        const test::JobRecord cancelled = runJob(dsPainting2, true, [&] {
            if (byEscape) {
                QTest::keyClick(form1->ScrollBox1, Qt::Key_Escape);
            } else {
                form1->Canceloperation1->trigger();
            }
        });
        QVERIFY(cancelled.finished);
        QVERIFY2(cancelled.acted, "the job ended before it could be cancelled");
        expectDocumentIsPhoto(photo);
        QVERIFY(!session->job().cancelRequested());
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(form1->Label1->isVisible());
        QVERIFY(form1->Label2->isHidden());
        QVERIFY(!form4->isVisible());  // the cancel path does not bring the window back
    }

    void noStyleDrawsNothing() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("nostyle.jpg"), test::photoLikePicture(30, 30, 0)));
        const Bitmap before = session->resultPicture();
        form4->ComboBox1->setCurrentIndex(-1);
        form4->ComboBox1->setEditText(QStringLiteral("typed"));
        QCOMPARE(form4->drawingParameters().Style, -1);
        form1->startDrawingTimer(1);
        // Once the timer has stopped, the checks below can tell that its firing started no job.
        QTRY_VERIFY(!form1->Timer1->isActive());
        QVERIFY(!session->isBusy());
        QCOMPARE(session->resultPicture(), before);
        // The parameters window is shared, so a valid style is put back for the tests that follow.
        form4->ComboBox1->setCurrentIndex(dsPencilSketch);
    }

    // No drawing runs here: the outcome with its error text is built by hand and passed to
    // Finalize, as if a job had failed.
    void aFailureInsideTheJobReturnsToIdle() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("fail.jpg"), test::photoLikePicture(30, 30, 0)));
        const Bitmap photo = session->sourcePicture();
        session->job().setBusy(true);
        // Brings up the progress display, so that the later checks on menu and labels show it
        // being taken down.
        form1->ReportProgress(0, 10, 1, 1);
        test::ModalAnswerer answerer;
        // The answer is arranged before Finalize, because a modal box needs someone to press its
        // button.
        answerer.pressInMessageBox(QMessageBox::Ok);
        TJobOutcome failed;
        failed.error = "out of paper";
        session->Finalize(failed);
        QTRY_VERIFY(answerer.done());
        QVERIFY(answerer.messages.first().contains(QStringLiteral("out of paper")));
        QVERIFY(!session->isBusy());
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(form1->Label2->isHidden());
        expectDocumentIsPhoto(photo);
    }

    void busyRefusesTheCommands() {
        const QString file = writeJpeg(QStringLiteral("busy.jpg"), test::photoLikePicture(50, 50, 0));
        form1->LoadImageFile(file);
        const Bitmap photo = session->sourcePicture();
        QApplication::clipboard()->setImage(toDisplayImage(test::photoLikePicture(20, 20, 0)));
        session->job().setBusy(true);
        test::ModalAnswerer answerer;  // would answer any window that opened; none may
        // If a command did open a file dialog, this answer would be used up and done() would turn
        // true, which the check further down rules out.
        answerer.chooseInFileDialog(QString());
        form1->Openpicture1Click();
        form1->Savepicture1Click();
        form1->Colleruneimagedepuislepressepapier1Click();
        form1->Reverttooriginalsourceimage1Click();
        form1->Copierledessindanslepressepapier1Click();
        QTest::mouseClick(form1->Image12, Qt::LeftButton);
        form1->setZoom(300);
        // At 300 the 50-pixel photo would be 150 wide; an unchanged 50 shows that the zoom was
        // refused.
        QCOMPARE(form1->Image1->width(), 50);
        QTest::mouseDClick(form1->Image2, Qt::LeftButton);
        QVERIFY(!appContext().form7->isVisible());
        test::sendMouse(form1->Image1, QEvent::MouseButtonPress, Qt::RightButton,
                        form1->Image1->mapToGlobal(QPoint(5, 5)));
        QVERIFY(!form1->File1->isVisible());
        QVERIFY(!answerer.done());
        // The clipboard holds a 20 x 20 picture, so a paste that got through would show here.
        QCOMPARE(session->sourcePicture(), photo);
        QVERIFY(!form4->isVisible());
        // Still the picture placed there at the start, so the copy command did not replace it.
        QCOMPARE(fromQImage(QApplication::clipboard()->image()), test::photoLikePicture(20, 20, 0));
        // While the "Cancel operation" menu is up, the normal menu's shortcuts are gone with it: the
        // wallpaper command, which has no busy check of its own, cannot be reached.
        form1->ReportProgress(0, 10, 1, 1);
        // Any earlier wallpaper file is removed, so that one existing after the key press could
        // only come from the command.
        QFile::remove(wallpaperFilePath());
        QTest::keyClick(form1, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!QFileInfo::exists(wallpaperFilePath()));
        QTest::keyClick(form1->ScrollBox1, Qt::Key_Escape);
        QVERIFY(session->job().cancelRequested());
        // The last step of the only stage takes the progress display down again.
        form1->ReportProgress(10, 10, 1, 1);
        // No job is running to consume the request made by Escape, so it is cleared by hand before
        // the final check.
        session->job().clearCancel();
        session->job().setBusy(false);
        form1->setZoom(100);
        // Escape at any other time does nothing.
        QTest::keyClick(form1->ScrollBox1, Qt::Key_Escape);
        QVERIFY(!session->job().cancelRequested());
    }

    void aDropDuringAJobStopsIt() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("long.jpg"), test::photoLikePicture(1600, 1200, 8)));
        // Written before the job starts, so the callback has only the drop left to do.
        const QString dropped = writeJpeg(QStringLiteral("dropped.jpg"), test::photoLikePicture(70, 50, 9));
        form4->hide();
        const test::JobRecord stopped =
            runJob(dsPainting2, false, [&] { test::sendDrop(form1->ScrollBox1, {dropped}); });
        QVERIFY(stopped.finished);
        QVERIFY(stopped.acted);
        // The document must hold the dropped photo, neither the large one nor a partial drawing of
        // it.
        expectDocumentIsPhoto(decoded(dropped));
        QVERIFY(!session->job().cancelRequested());
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include has to follow the
// class because Q_OBJECT is used in a source file here, not in a header.
QTEST_MAIN(MainWindowJobTest)
#include "main_window_job_test.moc"
