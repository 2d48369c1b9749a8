// The main window's preview display: bounds and centring, zoom by buttons and wheel, the held zoom
// button, panning, the right-click menu, the drop shadow, and the full-screen preview.

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "engine/parameters/settings_table.h"
#include "engine/pixel/pixel_ops.h"
#include "ui/app/app_context.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/view/box_background.h"
#include "ui/view/full_screen_window.h"
#include "ui/view/view_geometry.h"

#include "support/test_pictures.h"
#include "support/ui_fixture.h"

using namespace gr;

class MainWindowViewTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { openMainWindow(); }
    void cleanupTestCase() { destroyWindows(); }
    void init() { activateMainWindow(); }

    void boundsAndCentring() {
        // A 300 x 200 picture in a 700 x 500 box sits at (200, 150) and cannot leave the box.
        QCOMPARE(centredPosition(700, 300), 200);
        QCOMPARE(centredPosition(500, 200), 150);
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
        form1->LoadImageFile(writeJpeg(QStringLiteral("zoom.jpg"), test::photoLikePicture(120, 80, 0)));
        const QPoint centre1 = form1->Image1->geometry().center();
        form1->setZoom(200);
        QCOMPARE(form1->Image1->size(), QSize(240, 160));
        QCOMPARE(form1->Image2->size(), QSize(240, 160));
        QVERIFY((form1->Image1->geometry().center() - centre1).manhattanLength() <= 1);
        QCOMPARE(form1->Label3->text(), QStringLiteral("200 %"));
        // One wheel step away from the user zooms out by 5 (the window gets what its controls ignore).
        const auto wheel = [this](int delta) {
            QWheelEvent event(QPointF(5, 5), form1->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(form1, &event);
        };
        wheel(120);
        QCOMPARE(form1->zoom(), 195);
        // A fine-grained wheel counts whole notches only; towards the user zooms in.
        wheel(-60);
        QCOMPARE(form1->zoom(), 195);
        wheel(-60);
        QCOMPARE(form1->zoom(), 200);
        wheel(120);
        QCOMPARE(form1->Image1->width(), 195 * 120 / 100);
        form1->setZoom(1);
        QCOMPARE(form1->zoom(), 5);
        QCOMPARE(form1->Image1->size(), QSize(6, 4));
        // The 100 % button brings back the natural size, centred.
        QTest::mouseClick(form1->Image16, Qt::LeftButton);
        QCOMPARE(form1->zoom(), 100);
        QCOMPARE(form1->Image1->pos(),
                 QPoint(form1->ScrollBox1->width() / 2 - 60, form1->ScrollBox1->height() / 2 - 40));
    }

    void heldZoomButtonAccelerates() {
        // From 100 %: +3 on the first tick (0 + 3), then more and more, never past 1000.
        QCOMPARE(zoomRepeatStep(100, 1, kZoomIn), 103);
        QCOMPARE(zoomRepeatStep(103, 2, kZoomIn), 106);
        QCOMPARE(zoomRepeatStep(100, 1, kZoomOut), 98);
        int z = 100;
        for (int r = 1; r < 200; ++r)
            z = std::min(kZoomSetting.maximum, zoomRepeatStep(z, r, kZoomIn));
        QCOMPARE(z, 1000);

        form1->LoadImageFile(writeJpeg(QStringLiteral("held.jpg"), test::photoLikePicture(40, 40, 0)));
        QTest::mousePress(form1->Image17, Qt::LeftButton);
        QVERIFY(form1->Timer3->isActive());
        QTRY_VERIFY(form1->zoom() > 120);
        QTest::mouseRelease(form1->Image17, Qt::LeftButton);
        QVERIFY(!form1->Timer3->isActive());
        QCOMPARE(form1->ZoomDirection, kZoomNone);
        QCOMPARE(form1->ZoomRepeat, 1);
        const int reached = form1->zoom();
        QTest::qWait(30);
        QCOMPARE(form1->zoom(), reached);
        form1->setZoom(100);
    }

    void panningMovesBothPicturesInBounds() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("pan.jpg"), test::photoLikePicture(100, 80, 0)));
        form1->setZoom(1000);  // larger than the boxes: panning keeps them covered
        const QPoint start1 = form1->Image1->pos();
        const QPoint start2 = form1->Image2->pos();
        const QPoint at = form1->Image1->mapToGlobal(QPoint(400, 300));
        test::sendMouse(form1->Image1, QEvent::MouseButtonPress, Qt::LeftButton, at);
        QVERIFY(form1->Panning);
        test::sendMouse(form1->Image1, QEvent::MouseMove, Qt::LeftButton, at + QPoint(30, -20));
        QCOMPARE(form1->Image1->pos(), start1 + QPoint(30, -20));
        QCOMPARE(form1->Image2->pos(), start2 + QPoint(30, -20));
        // Far to the right: the left edges stop at the boxes' left edges.
        test::sendMouse(form1->Image1, QEvent::MouseMove, Qt::LeftButton, at + QPoint(5000, 0));
        QCOMPARE(form1->Image1->x(), 0);
        QCOMPARE(form1->Image2->x(), 0);
        test::sendMouse(form1->Image1, QEvent::MouseButtonRelease, Qt::LeftButton, at + QPoint(5000, 0));
        QVERIFY(!form1->Panning);
        // Moving without the button pans nothing.
        test::sendMouse(form1->Image1, QEvent::MouseMove, Qt::NoButton, at);
        QCOMPARE(form1->Image1->x(), 0);
        form1->setZoom(100);
    }

    void rightClickOpensTheFileMenu() {
        test::sendMouse(form1->Image2, QEvent::MouseButtonPress, Qt::RightButton,
                        form1->Image2->mapToGlobal(QPoint(3, 3)));
        QTRY_VERIFY(form1->File1->isVisible());
        form1->File1->close();
        test::sendMouse(form1->Image2, QEvent::MouseButtonRelease, Qt::RightButton,
                        form1->Image2->mapToGlobal(QPoint(3, 3)));
    }

    void dropShadow() {
        const Bitmap tile = test::photoLikePicture(64, 64, 12);
        const Bitmap plain = tiledBackground(tile, 300, 200);
        QCOMPARE(plain.width(), 300);
        // The tile repeats from the top-left corner.
        QCOMPARE(std::memcmp(plain.row(70) + 3 * 130, tile.row(6) + 3 * 2, 3), 0);

        // A picture lower than 35 pixels: one darkened line below it and one column to its right.
        const ViewRect low{50, 40, 100, 30};
        const Bitmap shadowed = composeBoxBackground(tile, 300, 200, low, false, false);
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
        Lighten(expected, -250);
        QCOMPARE(std::memcmp(shadowed.row(70) + 3 * 100, expected.row(0), 3), 0);

        // A picture taller than 200: eight lines (k = 7), none past them.
        const ViewRect tall{20, 0, 100, 210};
        const Bitmap deep = composeBoxBackground(tile, 300, 260, tall, true, false);
        const Bitmap deepPlain = tiledBackground(tile, 300, 260);
        const auto changed = [&](int x, int y) {
            return std::memcmp(deep.row(y) + 3 * x, deepPlain.row(y) + 3 * x, 3) != 0;
        };
        QVERIFY(changed(80, 210) && changed(80, 217));
        QVERIFY(!changed(80, 218));

        // No shadow while zooming, nor when the picture reaches the box's right and bottom edges.
        QCOMPARE(composeBoxBackground(tile, 300, 200, low, true, true), plain);
        QCOMPARE(composeBoxBackground(tile, 300, 200, ViewRect{-10, -10, 320, 220}, true, false), plain);
    }

    void fullScreenPlacement_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("place");
        // A 4:3 picture on a 16:10 screen fills the height, centred; on a 4:3 screen the whole screen.
        QTest::newRow("4:3 on 16:10") << QSize(1680, 1050) << QSize(800, 600) << QRect(142, 0, 1396, 1050);
        QTest::newRow("4:3 on 4:3") << QSize(1024, 768) << QSize(400, 300) << QRect(0, 0, 1024, 768);
        QTest::newRow("wide panorama") << QSize(1600, 1200) << QSize(1000, 250) << QRect(0, 400, 1600, 400);
        QTest::newRow("portrait") << QSize(1600, 1000) << QSize(450, 600) << QRect(425, 0, 750, 1000);
        QTest::newRow("portrait on a narrower screen")
            << QSize(500, 1000) << QSize(300, 400) << QRect(0, 167, 500, 665);
    }

    void fullScreenPlacement() {
        QFETCH(QSize, screen);
        QFETCH(QSize, picture);
        QFETCH(QRect, place);
        const ViewRect r = gr::fullScreenPlacement(screen.width(), screen.height(), picture.width(),
                                                   picture.height(), screen.width(), screen.height());
        QCOMPARE(QRect(r.left, r.top, r.width, r.height), place);
    }

    void fullScreenPreviewAndItsClickGuard() {
        form1->LoadImageFile(writeJpeg(QStringLiteral("full.jpg"), test::photoLikePicture(160, 120, 0)));
        test::ModalAnswerer answerer;
        answerer.closeFullScreenPreview();
        QTest::mouseDClick(form1->Image2, Qt::LeftButton);
        QTRY_VERIFY(answerer.done());
        TForm7* form7 = appContext().form7;
        QVERIFY(!form7->isVisible());
        // The picture was resampled to the placement and sharpened.
        const QRect screen = form7->geometry();
        const ViewRect place = gr::fullScreenPlacement(screen.width(), screen.height(), 160, 120,
                                                       screen.width(), screen.height());
        QCOMPARE(form7->Image1->geometry(), QRect(place.left, place.top, place.width, place.height));
        QCOMPARE(form7->Image1->picture().size(), QSize(place.width, place.height));
        QVERIFY(form1->Image2->toolTip().isEmpty());  // the hint goes until the next drawing
        // Within 300 ms of the close a click on a picture starts no panning.
        QVERIFY(form1->FullScreenShown);
        test::sendMouse(form1->Image1, QEvent::MouseButtonPress, Qt::LeftButton,
                        form1->Image1->mapToGlobal(QPoint(2, 2)));
        QVERIFY(!form1->Panning);
        test::sendMouse(form1->Image1, QEvent::MouseButtonRelease, Qt::LeftButton,
                        form1->Image1->mapToGlobal(QPoint(2, 2)));
        QTRY_VERIFY(!form1->FullScreenShown);
        test::sendMouse(form1->Image1, QEvent::MouseButtonPress, Qt::LeftButton,
                        form1->Image1->mapToGlobal(QPoint(2, 2)));
        QVERIFY(form1->Panning);
        test::sendMouse(form1->Image1, QEvent::MouseButtonRelease, Qt::LeftButton,
                        form1->Image1->mapToGlobal(QPoint(2, 2)));
    }
};

QTEST_MAIN(MainWindowViewTest)
#include "main_window_view_test.moc"
