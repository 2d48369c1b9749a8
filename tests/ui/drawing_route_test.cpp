// The main window and the command-line tool draw the same bytes: for every style, with and without
// the frame, a photo drawn by the main window's drawing job with settings chosen in the parameters
// window is compared with what graphitorium-cli draw writes for the same settings.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "engine/codecs/picture_file.h"
#include "engine/parameters/drawing_parameters.h"
#include "ui/app/app_context.h"
#include "ui/app/tform1.h"
#include "ui/lang/language.h"
#include "ui/parameters/tform4.h"

using namespace gr;

namespace {

// Gradients, blocks and a diagonal edge, so that every style has edges and areas to work on.
Bitmap structuredPhoto(int width, int height) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            const bool block = ((x / 19 + y / 13) % 3) == 0;
            const bool edge = x * height > y * width;
            row[3 * x] = static_cast<std::uint8_t>((x * 255) / std::max(1, width - 1));
            row[3 * x + 1] =
                static_cast<std::uint8_t>(edge ? 220 - (y * 150) / height : 30 + (y * 90) / height);
            row[3 * x + 2] = static_cast<std::uint8_t>(block ? 60 : 190);
        }
    }
    return picture;
}

const char* cliStyleName(int style) {
    static const char* const names[kStyleCount] = {"pencil",    "ink",       "painting1",
                                                   "painting2", "painting3", "texture-only"};
    return names[style];
}

const char* cliStrengthName(int strength) {
    static const char* const names[] = {"light", "normal", "strong"};
    return names[strength];
}

QString describeDifference(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) {
        return QStringLiteral("sizes differ: %1x%2 against %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < 3 * a.width(); ++x) {
            if (a.row(y)[x] != b.row(y)[x])
                return QStringLiteral("first difference at pixel (%1, %2)").arg(x / 3).arg(y);
        }
    }
    return {};
}

}  // namespace

Q_DECLARE_METATYPE(gr::TStylePreset)

class DrawingRouteTest : public QObject {
    Q_OBJECT

    TForm1* form1 = nullptr;
    TForm4* form4 = nullptr;
    QTemporaryDir dir;

    // The parameters window set as a user sets it: style, sliders, the finishing options and the
    // texture chosen with the arrows.
    void chooseInParametersWindow(int style, const TStylePreset& sliders, bool soften, int texture,
                                  int strength, bool frame) {
        form4->ComboBox1->setCurrentIndex(style);
        emit form4->ComboBox1->activated(style);
        form4->setPreviewTimer(0);
        form4->TrackBar1->setValue(sliders.TrackBar1);
        form4->TrackBar2->setValue(sliders.TrackBar2);
        form4->TrackBar5->setValue(sliders.TrackBar5);
        form4->TrackBar3->setValue(sliders.TrackBar3);
        form4->CheckBox2->setChecked(soften);
        form4->CheckBox3->setChecked(texture > 0);
        if (texture > 0) {
            while (form4->UpDown1->position() > texture - 1)
                form4->UpDown1->leftArrow()->click();
            while (form4->UpDown1->position() < texture - 1)
                form4->UpDown1->rightArrow()->click();
        }
        form4->ComboBox2->setCurrentIndex(strength);
        emit form4->ComboBox2->activated(strength);
        form4->CheckBox1->setChecked(frame);
        form4->setPreviewTimer(0);
    }

  private slots:
    void initTestCase() {
        QApplication::setApplicationName(QStringLiteral("Graphitorium"));
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        appContext().createWindows();
        switchLanguage(Language::English);
        form1 = appContext().form1;
        form4 = appContext().form4;
        form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(form1));
    }

    void cleanupTestCase() {
        form1->waitForJob();
        appContext().destroyWindows();
    }

    void theWindowsDrawWhatTheCommandLineDraws_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<TStylePreset>("sliders");
        QTest::addColumn<bool>("soften");
        QTest::addColumn<int>("texture");  // 1..10, 0 for none
        QTest::addColumn<int>("strength");
        // Each style once at its start-up preset and once with other sliders and options.
        QTest::newRow("pencil") << int(dsPencilSketch) << false << TStylePreset{35, 227, 100, 135} << true
                                << 1 << int(tsNormal);
        QTest::newRow("pencil, framed")
            << int(dsPencilSketch) << true << TStylePreset{60, 180, 40, 100} << false << 4 << int(tsStrong);
        QTest::newRow("ink") << int(dsPenAndInk) << false << TStylePreset{30, 110, 90, 140} << true << 2
                             << int(tsLight);
        QTest::newRow("ink, framed") << int(dsPenAndInk) << true << TStylePreset{45, 150, 60, 160} << false
                                     << 0 << int(tsNormal);
        QTest::newRow("painting 1") << int(dsPainting1) << false << TStylePreset{40, 230, 20, 170} << true
                                    << 10 << int(tsNormal);
        QTest::newRow("painting 1, framed")
            << int(dsPainting1) << true << TStylePreset{20, 200, 5, 120} << false << 3 << int(tsStrong);
        QTest::newRow("painting 2") << int(dsPainting2) << false << TStylePreset{50, 255, 30, 127} << true
                                    << 5 << int(tsLight);
        QTest::newRow("painting 2, framed")
            << int(dsPainting2) << true << TStylePreset{70, 128, 10, 140} << true << 0 << int(tsNormal);
        QTest::newRow("painting 3") << int(dsPainting3) << false << TStylePreset{50, 5, 30, 127} << true << 6
                                    << int(tsNormal);
        QTest::newRow("painting 3, framed")
            << int(dsPainting3) << true << TStylePreset{30, 10, 15, 110} << false << 7 << int(tsStrong);
        QTest::newRow("texture only")
            << int(dsFrameAndTextureOnly) << false << TStylePreset{} << true << 8 << int(tsNormal);
        QTest::newRow("texture only, framed")
            << int(dsFrameAndTextureOnly) << true << TStylePreset{} << false << 9 << int(tsLight);
    }

    void theWindowsDrawWhatTheCommandLineDraws() {
        QFETCH(int, style);
        QFETCH(bool, frame);
        QFETCH(TStylePreset, sliders);
        QFETCH(bool, soften);
        QFETCH(int, texture);
        QFETCH(int, strength);

        // An odd size, in a lossless file, so both routes start from the same pixels.
        const QString photo = dir.filePath(QStringLiteral("photo.bmp"));
        writePictureFile(structuredPhoto(157, 111), QFile::encodeName(photo).toStdString());
        // Opened afresh for each drawing: the result size a drawing starts from is the photo's.
        form1->LoadImageFile(photo);
        QCOMPARE(form1->ResultWidth(), 157);

        chooseInParametersWindow(style, sliders, soften, texture, strength, frame);
        const TDrawingParameters chosen = form4->drawingSettings().parameters;
        QCOMPARE(chosen.Style, style);
        QCOMPARE(chosen.FrameOn, frame);
        form1->startDrawingTimer(1);
        QVERIFY(QTest::qWaitFor([&] { return !form1->Timer1->isActive() && !form1->isBusy(); }, 120000));
        const Bitmap drawnByTheWindows = form1->resultPicture();
        QVERIFY(drawnByTheWindows != form1->sourcePicture());

        const QString output = dir.filePath(QStringLiteral("drawing.bmp"));
        QStringList arguments = {
            QStringLiteral("draw"),
            photo,
            QStringLiteral("-o"),
            output,
            QStringLiteral("--overwrite"),
            QStringLiteral("--style"),
            QString::fromLatin1(cliStyleName(style)),
            QStringLiteral("--sliders"),
            QStringLiteral("%1,%2,%3,%4")
                .arg(sliders.TrackBar1)
                .arg(sliders.TrackBar2)
                .arg(sliders.TrackBar5)
                .arg(sliders.TrackBar3),
            soften ? QStringLiteral("--soften-edges") : QStringLiteral("--no-soften-edges"),
            QStringLiteral("--texture-strength"),
            QString::fromLatin1(cliStrengthName(strength)),
            QStringLiteral("--frame"),
            frame ? QStringLiteral("realistic") : QStringLiteral("none")};
        if (texture > 0) {
            arguments << QStringLiteral("--texture") << QString::number(texture);
        } else {
            arguments << QStringLiteral("--no-texture");
        }
        QProcess cli;
        cli.start(QStringLiteral(GR_CLI_PATH), arguments);
        QVERIFY(cli.waitForFinished(120000));
        QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0,
                 cli.readAllStandardError().constData());
        const Bitmap drawnByTheCommandLine = readPictureFile(QFile::encodeName(output).toStdString());

        const QString difference = describeDifference(drawnByTheWindows, drawnByTheCommandLine);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

QTEST_MAIN(DrawingRouteTest)
#include "drawing_route_test.moc"
