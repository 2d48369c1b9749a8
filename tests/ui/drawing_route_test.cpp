// The main window and the command-line tool draw the same bytes: for every style, with and without
// the frame, a photo drawn by the main window's drawing job with settings chosen in the parameters
// window is compared with what graphitorium-cli draw writes for the same settings.

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/parameters/drawing_parameters.h"
#include "support/process.h"
#include "support/test_pictures.h"
#include "support/ui_fixture.h"
#include "ui/app/app_context.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"

using namespace gr;

namespace {

// Sends one photo and one set of choices down two routes, the main window's drawing job and the
// command-line program, and requires the same pixels from both. A row of the data table is put
// into the parameters window's controls, drawn through the main window's timer, then spelled out
// again as program arguments; the name tables turn style and strength numbers into the words those
// arguments use. The windows are opened once and shared by the rows, so a row has to load its
// photo again and set the controls itself instead of relying on what the row before left.
const char* cliStyleName(int style) {
    static const char* const names[kStyleCount] = {"pencil",    "ink",       "painting1",
                                                   "painting2", "painting3", "texture-only"};
    return names[style];
}

// The strength number is used as an index without a range check, so the order of the names has to
// match the values of tsLight, tsNormal and tsStrong.
const char* cliStrengthName(int strength) {
    static const char* const names[] = {"light", "normal", "strong"};
    return names[strength];
}

}  // namespace

// QTest stores column values in QVariant, so the preset has to be a declared metatype before
// addColumn and QFETCH can carry it. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(gr::TStylePreset)

class DrawingRouteTest : public QObject, public test::UiFixture {
    Q_OBJECT

    // The parameters window set as a user sets it: style, sliders, the finishing options and the
    // texture chosen with the arrows.
    void chooseInParametersWindow(int style, const TStylePreset& sliders, bool soften, int texture,
                                  int strength, bool frame) {
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is emitted by hand. The style comes before the sliders so that the row's
        // slider values are the last ones written.
        form4->ComboBox1->setCurrentIndex(style);
        emit form4->ComboBox1->activated(style);
        form4->setPreviewTimer(0);
        form4->TrackBar1->setValue(sliders.TrackBar1);
        form4->TrackBar2->setValue(sliders.TrackBar2);
        form4->TrackBar5->setValue(sliders.TrackBar5);
        form4->TrackBar3->setValue(sliders.TrackBar3);
        form4->CheckBox2->setChecked(soften);
        // Texture numbers start at 1 and the arrows' position at 0, so texture 4 is position 3.
        // With 0 the box is cleared and the arrows are left where they stand.
        form4->CheckBox3->setChecked(texture > 0);
        if (texture > 0) {
            // At most one of the two loops does any clicking, whichever side the arrows start
            // from: going from position 9 to texture 3 clicks left until position 2, and the
            // second loop then ends at once.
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
    void initTestCase() { openMainWindow(); }
    void cleanupTestCase() { destroyWindows(); }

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
        // The default-constructed sliders are still set in the window and still passed as
        // --sliders, so both routes start from the same values here too.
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
        const QString photo = writeBmp(QStringLiteral("photo.bmp"), test::photoLikePicture(157, 111, 3));
        // Opened afresh for each drawing: the result size a drawing starts from is the photo's.
        form1->LoadImageFile(photo);
        QCOMPARE(session->ResultWidth(), 157);

        chooseInParametersWindow(style, sliders, soften, texture, strength, frame);
        // Checked before drawing, so that a choice the window did not take is reported here and
        // not as a puzzling pixel difference later.
        const TDrawingParameters chosen = form4->drawingSettings().parameters;
        QCOMPARE(chosen.Style, style);
        QCOMPARE(chosen.FrameOn, frame);
        form1->startDrawingTimer(1);
        // The drawing starts from a timer, so both conditions are needed: isBusy alone could still
        // be false because the job had not begun. The wait gives up after two minutes.
        QVERIFY(QTest::qWaitFor([&] { return !form1->Timer1->isActive() && !session->isBusy(); }, 120000));
        const Bitmap drawnByTheWindows = session->resultPicture();
        // Without this check, two routes that both left the photo untouched would pass the
        // comparison.
        QVERIFY(drawnByTheWindows != session->sourcePicture());

        const std::string output = QFile::encodeName(path(QStringLiteral("drawing.bmp"))).toStdString();
        // The rows share one output name, hence --overwrite. The sliders are joined in the order
        // 1, 2, 5, 3. Choices that are off are passed as well, as --no-soften-edges or --frame
        // none, so the result does not hang on the program's defaults.
        std::vector<std::string> arguments = {
            "draw",
            QFile::encodeName(photo).toStdString(),
            "-o",
            output,
            "--overwrite",
            "--style",
            cliStyleName(style),
            "--sliders",
            std::to_string(sliders.TrackBar1) + "," + std::to_string(sliders.TrackBar2) + "," +
                std::to_string(sliders.TrackBar5) + "," + std::to_string(sliders.TrackBar3),
            soften ? "--soften-edges" : "--no-soften-edges",
            "--texture-strength",
            cliStrengthName(strength),
            "--frame",
            frame ? "realistic" : "none"};
        if (texture > 0) {
            arguments.insert(arguments.end(), {"--texture", std::to_string(texture)});
        } else {
            arguments.push_back("--no-texture");
        }
        const test::ProgramRun cli =
            test::runProgram(GR_CLI_PATH, arguments, QFile::encodeName(dir.path()).toStdString());
        // Checked before the file is read: after a failed run, the output could still be the
        // drawing of an earlier row.
        QVERIFY2(cli.status == 0, cli.err.c_str());
        const Bitmap drawnByTheCommandLine = readPictureFile(output);

        const std::string difference = test::firstDifference(drawnByTheWindows, drawnByTheCommandLine);
        // An empty string means the pictures are equal; otherwise the string itself becomes the
        // failure message.
        QVERIFY2(difference.empty(), difference.c_str());
    }
};

QTEST_MAIN(DrawingRouteTest)
#include "drawing_route_test.moc"
