// The shared widgets every window is built from, each on its own: where the background's tiles go,
// what the timers do with their interval, and which mouse gestures the small controls count as clicks.

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <vector>

#include "support/test_pictures.h"
#include "ui/view/full_screen_window.h"
#include "ui/widgets/click_label.h"
#include "ui/widgets/image.h"
#include "ui/widgets/interface_pictures.h"
#include "ui/widgets/interval_timer.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/qt_pictures.h"
#include "ui/widgets/tiled_background.h"
#include "ui/widgets/tool_button_image.h"
#include "ui/widgets/up_down.h"

using namespace gr;

namespace {

QList<QPoint> tilesFor(QSize area, QSize tile) {
    QList<QPoint> at;
    forEachTile(area, tile, [&](QPoint p) { at.push_back(p); });
    return at;
}

// The pixel a tiled area shows at p, read from the tile.
QRgb tiledPixel(const QImage& tile, QPoint p) {
    return tile.pixel(p.x() % tile.width(), p.y() % tile.height());
}

}  // namespace

class WidgetsTest : public QObject {
    Q_OBJECT

  private slots:
    void tilesCoverTheAreaFromTheTopLeftCorner_data() {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<QList<QPoint>>("expected");
        const QSize t(10, 8);
        QTest::newRow("empty area") << QSize(0, 0) << t << QList<QPoint>{{0, 0}};
        QTest::newRow("smaller than the tile") << QSize(9, 7) << t << QList<QPoint>{{0, 0}};
        // A whole multiple still gets the next copy, wholly outside and clipped away: the rule
        // counts copies by area div tile, whatever the remainder.
        QTest::newRow("exactly one tile")
            << QSize(10, 8) << t << QList<QPoint>{{0, 0}, {10, 0}, {0, 8}, {10, 8}};
        QTest::newRow("two and a bit by one") << QSize(21, 7) << t << QList<QPoint>{{0, 0}, {10, 0}, {20, 0}};
        QTest::newRow("empty tile") << QSize(100, 100) << QSize(0, 8) << QList<QPoint>{};
        QTest::newRow("negative area") << QSize(-1, 5) << t << QList<QPoint>{};
    }
    void tilesCoverTheAreaFromTheTopLeftCorner() {
        QFETCH(QSize, area);
        QFETCH(QSize, tile);
        QFETCH(QList<QPoint>, expected);
        QCOMPARE(tilesFor(area, tile), expected);
    }

    void tiledBackgroundAndFullScreenWindowShowTheSameTiling() {
        const QImage tile =
            interfaceImage(QStringLiteral("background.png")).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!tile.isNull());
        // Sizes that end inside the second column and row of tiles.
        const QSize size(tile.width() + 37, tile.height() + 11);

        TTiledBackground background(QStringLiteral("background.png"), QColor(229, 229, 229));
        background.resize(size);
        const QImage painted = background.grab().toImage().convertToFormat(QImage::Format_RGB32);

        TForm7 form7;
        form7.resize(size);
        const QImage picture = [] {
            QImage p(20, 10, QImage::Format_RGB32);
            p.fill(qRgb(200, 10, 30));
            return p;
        }();
        form7.Image1->setPicture(picture);
        form7.Image1->setGeometry(30, 40, 20, 10);
        const QImage full = form7.grab().toImage().convertToFormat(QImage::Format_RGB32);

        for (const QPoint p : {QPoint(0, 0), QPoint(tile.width() - 1, 5), QPoint(tile.width(), 0),
                               QPoint(tile.width() + 36, tile.height() + 10), QPoint(3, tile.height() + 2)}) {
            QCOMPARE(painted.pixel(p), tiledPixel(tile, p));
            QCOMPARE(full.pixel(p), tiledPixel(tile, p));
        }
        // The picture lies over the background where it was placed.
        QCOMPARE(full.pixel(30, 40), qRgb(200, 10, 30));
        QCOMPARE(full.pixel(49, 49), qRgb(200, 10, 30));
        QCOMPARE(full.pixel(50, 40), tiledPixel(tile, QPoint(50, 40)));
    }

    void intervalTimerTicksOnUntilItsIntervalIsZero() {
        TIntervalTimer timer;
        QSignalSpy ticks(&timer, &TIntervalTimer::timeout);
        QVERIFY(!timer.isActive());
        timer.setInterval(5);
        QVERIFY(timer.isActive());
        QTRY_VERIFY(ticks.count() >= 2);  // keeps ticking, the interval as it was set
        QCOMPARE(timer.interval(), 5);
        QVERIFY(timer.isActive());
        timer.setInterval(0);
        QVERIFY(!timer.isActive());
        const int seen = static_cast<int>(ticks.count());
        QTest::qWait(30);
        QCOMPARE(static_cast<int>(ticks.count()), seen);
        // A negative interval is 0: stopped.
        timer.setInterval(-40);
        QCOMPARE(timer.interval(), 0);
        QVERIFY(!timer.isActive());
        // A handler that sets 0 runs once.
        int runs = 0;
        connect(&timer, &TIntervalTimer::timeout, &timer, [&] {
            timer.setInterval(0);
            ++runs;
        });
        timer.setInterval(1);
        QTRY_COMPARE(runs, 1);
        QTest::qWait(20);
        QCOMPARE(runs, 1);
    }

    void upDownClicksAtTheEndsOfItsRangeAndKeepsThePosition() {
        TUpDown upDown;
        upDown.resize(41, 17);
        upDown.setRange(0, 9);
        upDown.setPosition(8);
        QSignalSpy clicks(&upDown, &TUpDown::clicked);
        QTest::mouseClick(upDown.rightArrow(), Qt::LeftButton);
        QTest::mouseClick(upDown.rightArrow(), Qt::LeftButton);
        QCOMPARE(upDown.position(), 9);
        QCOMPARE(clicks.count(), 2);  // the second click, at the end, still counts
        QTest::mouseClick(upDown.leftArrow(), Qt::LeftButton);
        QCOMPARE(upDown.position(), 8);
        upDown.setPosition(42);
        QCOMPARE(upDown.position(), 9);
        upDown.setRange(2, 5);  // a narrower range brings the position in
        QCOMPARE(upDown.position(), 5);
        QCOMPARE(clicks.count(), 3);  // setting the position is no click
    }

    // Press and release of one button over a control, and whether the control counts it as a click.
    void smallControlsCountOnlyALeftPressAndReleaseOverThem() {
        TClickLabel label;
        label.resize(60, 16);
        TPictureButton button(QStringLiteral("start_en.png"), nullptr);
        TToolButtonImage tool(QStringLiteral("open.png"), nullptr);
        QVERIFY(!button.size().isEmpty());
        struct Gesture {
            Qt::MouseButton button;
            bool releaseOutside;
            int clicks;
        };
        for (const Gesture g : {Gesture{Qt::LeftButton, false, 1}, Gesture{Qt::RightButton, false, 0},
                                Gesture{Qt::LeftButton, true, 0}}) {
            for (QWidget* w : std::vector<QWidget*>{&label, &button, &tool}) {
                QSignalSpy clicks(w, SIGNAL(clicked()));
                const QPoint outside(w->width() + 10, w->height() + 10);
                QTest::mousePress(w, g.button, {}, QPoint(2, 2));
                QTest::mouseRelease(w, g.button, {}, g.releaseOutside ? outside : QPoint(3, 3));
                QCOMPARE(static_cast<int>(clicks.count()), g.clicks);
            }
        }
        // The tool button sinks by a pixel when pressed: a release one pixel off its edge still counts.
        QSignalSpy toolClicks(&tool, &TToolButtonImage::clicked);
        QTest::mousePress(&tool, Qt::LeftButton, {}, QPoint(0, 0));
        QTest::mouseRelease(&tool, Qt::LeftButton, {}, QPoint(-1, tool.height()));
        QCOMPARE(toolClicks.count(), 1);
    }

    void imageTakesThePicturesSizeOrStretchesIt() {
        QImage picture(7, 5, QImage::Format_RGB32);
        picture.fill(qRgb(10, 120, 240));
        TImage image;
        image.setPicture(picture);
        QCOMPARE(image.size(), QSize(7, 5));
        image.setAutoSize(false);
        image.setStretch(true);
        image.resize(21, 15);
        const QImage shown = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(21, 15));
        QCOMPARE(shown.pixel(20, 14), qRgb(10, 120, 240));
        image.setPicture(QImage(3, 3, QImage::Format_RGB32));
        QCOMPARE(image.size(), QSize(21, 15));  // without automatic size the control keeps its size
    }

    // A picture shown without a copy (the photo, the drawing) must look exactly as its 32-bit
    // conversion does, at its own size and stretched, outlive the last other owner of the picture,
    // and follow changes written into the picture (the text window writes into the drawing).
    void aPictureShownWithoutACopyLooksAsItsConvertedCopy() {
        for (const test::Size size : test::awkwardSizes()) {
            const QString where = QStringLiteral("%1x%2").arg(size.width).arg(size.height);
            auto own = std::make_shared<Bitmap>(test::randomPicture(size.width, size.height, 7));
            const Bitmap picture = *own;
            TImage shared;
            shared.setPicture(sharedDisplayImage(own));
            TImage converted;
            converted.setPicture(toDisplayImage(picture));
            QVERIFY2(shared.picture().constBits() == own->data(), qPrintable(where));
            QVERIFY2(fromQImage(shared.picture()) == picture, qPrintable(where));
            const auto painted = [](TImage& image) {
                return image.grab().toImage().convertToFormat(QImage::Format_RGB32);
            };
            QVERIFY2(painted(shared) == painted(converted), qPrintable(where));
            for (TImage* image : {&shared, &converted}) {
                image->setAutoSize(false);
                image->setStretch(true);
                image->resize(2 * size.width + 1, size.height / 2 + 1);
            }
            QVERIFY2(painted(shared) == painted(converted), qPrintable(where));

            // A change written into the picture: the shared picture has it already; the converted one,
            // and a shared one over another picture (which takes a copy of its own first), copy it in.
            TImage other;
            const auto before = std::make_shared<const Bitmap>(picture);
            other.setPicture(sharedDisplayImage(before));
            own->row(size.height - 1)[3 * (size.width - 1)] ^= 0xff;
            const QRect changed(size.width - 1, size.height - 1, 1, 1);
            for (TImage* image : {&shared, &converted, &other})
                image->updateArea(*own, changed);
            QVERIFY2(fromQImage(shared.picture()) == *own, qPrintable(where));
            QVERIFY2(fromQImage(converted.picture()) == *own, qPrintable(where));
            QVERIFY2(fromQImage(other.picture()) == *own, qPrintable(where));
            QVERIFY2(*before == picture, qPrintable(where));  // the other picture itself is untouched

            // The image keeps the picture alive after its other owner lets go.
            const Bitmap last = *own;
            own.reset();
            QVERIFY2(fromQImage(shared.picture()) == last, qPrintable(where));
        }
        QVERIFY(sharedDisplayImage(std::make_shared<Bitmap>()).isNull());
    }
};

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
