// The drawing parameters window, driven as a user drives it: style list, sliders, check boxes, the
// preview and its dragging, parameter files through the window's own dialogs, and the start button.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "engine/parameters/parameter_file.h"
#include "engine/pipelines/pipelines.h"
#include "engine/styles/drawing_resources.h"
#include "support/style_settings.h"
#include "support/test_pictures.h"
#include "support/ui_fixture.h"
#include "ui/app/app_context.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/parameters/preview_area.h"
#include "ui/text/text_window.h"

using namespace gr;

namespace {

// Receives the web addresses the link label asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Addresses in the order they arrived, so a test can check both how many were opened and
    // which.
    QList<QUrl> opened;
  public slots:
    // QDesktopServices finds this handler by its name through the meta-object, so it has to stay
    // an invokable slot called "open" that takes one QUrl.
    void open(const QUrl& url) { opened << url; }
};

// True when all three colour bytes of pixel (x, y) are zero. Pixels lie three bytes apart in a
// row, and x and y are not checked, so they must lie inside the bitmap.
bool isBlack(const Bitmap& b, int x, int y) {
    const std::uint8_t* p = b.row(y) + 3 * x;
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

}  // namespace

// Qt Test runs each private slot as a test, with init before and cleanup after it and once more
// for each data row, so no window state passes from one test to the next. Functions ending in
// _data fill the rows for the test of the same name. Tests mostly call Timer1Timer directly
// instead of waiting for the preview delay. expectedPreview is private but not a slot, so it is a
// plain helper.
class ParametersWindowTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private:
    // The preview as the engine draws it for the crop and the window's current parameters.
    Bitmap expectedPreview() {
        // Rebuilds the preview through the engine, independently of the window's own drawing code.
        // The window must have finished its preview run first: until then the sliders may still
        // hold the previous style's values, and the parameters read here would be the wrong ones.
        const Bitmap& source = session->sourcePicture();
        const PreviewCrop crop = form4->previewCrop();
        Bitmap image(kPreviewSize, kPreviewSize);
        // Copies a preview-sized piece of the photo that starts at the crop's corner. A photo
        // smaller than the preview covers just part of the image.
        image.drawFrom(source, 0, 0, crop.left, crop.top, kPreviewSize, kPreviewSize);
        const DrawingResources& resources = DrawingResources::builtin();
        // The environment points at the window's current texture and the built-in resources, so
        // these must outlive the pipeline call. The result size comes from the session and not
        // from the preview's own size.
        StyleEnvironment env = test::styleEnvironment({},
                                                      {.paperTexture = &form4->currentTexture(),
                                                       .hatchingStrip = &resources.hatchingStrip,
                                                       .inkTiles = &resources.inkTiles},
                                                      session->ResultWidth(), session->ResultHeight());
        // The parameters are replaced by the window's, so style, strengths and options match what
        // the user has set.
        env.parameters = form4->drawingParameters();
        JobContext job;
        job.setPreviewMode(true);
        Bitmap expected = runPreviewPipeline(image, env, job);
        // The black border: the outer three rows and columns.
        for (int y = 0; y < kPreviewSize; ++y)
            for (int x = 0; x < kPreviewSize; ++x)
                if (x < 3 || y < 3 || x >= kPreviewSize - 3 || y >= kPreviewSize - 3)
                    std::fill_n(expected.row(y) + 3 * x, 3, std::uint8_t{0});
        // The border is painted after the pipeline has run, so the filters work on the picture
        // without it.
        return expected;
    }

  private slots:
    // Creating the windows may leave a preview pending. Setting the timer to 0 makes each test
    // start from an idle timer, so the intervals checked later count just the test's own actions.
    void init() {
        createWindows();
        form4->setPreviewTimer(0);
    }

    void cleanup() { destroyWindows(); }

    // Checks the state before any preview has run. Captions are compared with their trailing
    // spaces, which belong to the text.
    void startsWithPencilSketchNormalStrengthAndItsCaptions() {
        const TDrawingParameters p = form4->drawingParameters();
        QCOMPARE(p.Style, int(dsPencilSketch));
        QCOMPARE(p.TextureStrength, int(tsNormal));
        QVERIFY(p.SoftenEdges && p.FrameOn && p.AddTexture && !p.AddText);
        QCOMPARE(p.TextureNumber, 0);
        QCOMPARE(form4->Label1->text(), QStringLiteral("Edge threshold       "));
        QCOMPARE(form4->Label8->text(), QStringLiteral("Darken/Lighten           "));
        QCOMPARE(form4->stylePresets(), defaultStylePresets());
        QVERIFY(form4->currentTexture() == DrawingResources::builtin().paperTextures[0]);
    }

    // The rows cover three layouts: third slider row hidden, all rows shown, and all sliders
    // hidden with an empty second caption.
    void styleChangeShowsCaptionsAndThePreviewBringsPresetAndVisibility_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<bool>("thirdRowShown");
        QTest::addColumn<bool>("slidersShown");
        QTest::newRow("pen and ink") << int(dsPenAndInk) << "Edge intensity       " << false << true;
        QTest::newRow("painting 2") << int(dsPainting2) << "Precision of paintbrush       " << true << true;
        QTest::newRow("frame and texture") << int(dsFrameAndTextureOnly) << "" << false << false;
    }
    void styleChangeShowsCaptionsAndThePreviewBringsPresetAndVisibility() {
        QFETCH(int, style);
        QFETCH(QString, label2);
        QFETCH(bool, thirdRowShown);
        QFETCH(bool, slidersShown);
        form4->show();
        // Showing the window asks for a preview after 700 ms. Clearing that request lets the check
        // below see the 100 ms that the style change itself asks for.
        form4->setPreviewTimer(0);
        chooseStyle(style);
        // Captions at once; sliders and visibility only with the preview run.
        QCOMPARE(form4->Label2->text(), label2);
        QVERIFY(form4->TrackBar5->isVisible());
        // 35 is still the pencil sketch's value: the new style's preset has not reached the slider
        // yet.
        QCOMPARE(form4->TrackBar1->value(), 35);
        QCOMPARE(form4->previewTimerInterval(), 100);

        // Runs the timer's handler at once, so the test does not depend on real time.
        form4->Timer1Timer();
        const TStylePreset preset = defaultStylePresets()[static_cast<std::size_t>(style)];
        // With frame and texture only the sliders are hidden, so their values are left unchecked.
        if (slidersShown) {
            QCOMPARE(form4->TrackBar1->value(), preset.TrackBar1);
            QCOMPARE(form4->TrackBar2->value(), preset.TrackBar2);
            QCOMPARE(form4->TrackBar3->value(), preset.TrackBar3);
            QCOMPARE(form4->Label5->text(), QString::number(preset.TrackBar1));
        }
        QCOMPARE(form4->TrackBar1->isVisible(), slidersShown);
        QCOMPARE(form4->Label9->isVisible(), slidersShown);
        QCOMPARE(form4->TrackBar5->isVisible(), thirdRowShown);
        QCOMPARE(form4->Label4->isVisible(), thirdRowShown);
        QCOMPARE(form4->Label7->isVisible(), thirdRowShown);
        // The first two captions never hide.
        QVERIFY(form4->Label1->isVisible() && form4->Label2->isVisible());
    }

    // A QSlider clamps its value when its range shrinks and reports the change. Going from 227 to
    // a range of 1 to 10 would give 10, and storing that would overwrite a preset. The test checks
    // that painting 3 keeps 5 and the pencil sketch keeps 227.
    void painting3KeepsItsBrushSizeWhenTheRangeNarrowsAndPencilGetsItsBack() {
        // Pencil sketch shows 227 on the second slider; painting 3 stores 5 there.
        form4->Timer1Timer();
        QCOMPARE(form4->TrackBar2->value(), 227);
        chooseStyle(dsPainting3);
        QCOMPARE(form4->TrackBar2->value(), 5);
        QCOMPARE(form4->TrackBar2->minimum(), 1);
        QCOMPARE(form4->TrackBar2->maximum(), 10);
        QCOMPARE(form4->TrackBar2->tickInterval(), 1);
        QCOMPARE(form4->stylePresets()[dsPainting3].TrackBar2, 5);
        QCOMPARE(form4->stylePresets()[dsPencilSketch].TrackBar2, 227);

        // Going back, 5 fits the wider range, so the slider does not move by itself. The pencil's
        // 227 must have stayed in the presets for the preview run to bring it back.
        chooseStyle(dsPencilSketch);
        QCOMPARE(form4->TrackBar2->maximum(), 255);
        QCOMPARE(form4->TrackBar2->tickInterval(), 5);
        QCOMPARE(form4->TrackBar2->value(), 5);  // until the preview brings the preset
        form4->Timer1Timer();
        QCOMPARE(form4->TrackBar2->value(), 227);
        QCOMPARE(form4->stylePresets()[dsPainting3].TrackBar2, 5);
    }

    void everyStylesSlidersTakeTheEnginesRangesAndTicks() {
        // Pairs each slider with the row under which the engine lists its range.
        const struct {
            QSlider* slider;
            SliderRow row;
        } rows[] = {{form4->TrackBar1, SliderRow::TrackBar1},
                    {form4->TrackBar2, SliderRow::TrackBar2},
                    {form4->TrackBar5, SliderRow::TrackBar5},
                    {form4->TrackBar3, SliderRow::TrackBar3}};
        // Painting 3 comes twice, so its narrow range is entered both from the initial pencil
        // sketch and from painting 2, and left for two different styles.
        for (int style : {dsPainting3, dsPencilSketch, dsPenAndInk, dsPainting1, dsPainting2, dsPainting3,
                          dsFrameAndTextureOnly}) {
            chooseStyle(style);
            for (const auto& r : rows) {
                const SliderRange range = sliderRange(style, r.row);
                // QVERIFY2 would not show the loop's values, so the message names the style and
                // the slider that failed.
                const QString what = QStringLiteral("style %1, %2").arg(style).arg(r.slider->objectName());
                QVERIFY2(r.slider->minimum() == range.minimum, qPrintable(what));
                QVERIFY2(r.slider->maximum() == range.maximum, qPrintable(what));
                QVERIFY2(r.slider->tickInterval() == range.tick, qPrintable(what));
            }
        }
    }

    void sliderMovesStoreIntoTheSelectedStyleOnly() {
        chooseStyle(dsPenAndInk);
        form4->TrackBar1->setValue(77);
        form4->TrackBar5->setValue(12);
        QCOMPARE(form4->stylePresets()[dsPenAndInk].TrackBar1, 77);
        QCOMPARE(form4->stylePresets()[dsPenAndInk].TrackBar5, 12);
        QCOMPARE(form4->Label5->text(), QStringLiteral("77"));
        QCOMPARE(form4->Label7->text(), QStringLiteral("12"));
        // Comparing the whole preset table, and not just two fields, proves that no other style or
        // slider was touched.
        StylePresets expected = defaultStylePresets();
        expected[dsPenAndInk].TrackBar1 = 77;
        expected[dsPenAndInk].TrackBar5 = 12;
        QCOMPARE(form4->stylePresets(), expected);

        // Typed text leaves the list without a selection: a move then stores nothing, only re-arms.
        form4->show();
        // Selecting all the text first makes the typed words replace the style's name instead of
        // being added to it.
        form4->ComboBox1->lineEdit()->setFocus();
        form4->ComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(form4->ComboBox1->lineEdit(), QStringLiteral("my style"));
        QCOMPARE(form4->ComboBox1->currentIndex(), -1);
        QCOMPARE(form4->ComboBox1->currentText(), QStringLiteral("my style"));
        // A style of -1 is no index into the presets, so code that stores a slider value has to
        // check for it first.
        QCOMPARE(form4->drawingParameters().Style, -1);
        // Clears what the earlier moves, the style choice and showing the window had added up, so
        // the next move must give exactly 100.
        form4->setPreviewTimer(0);
        form4->TrackBar1->setValue(90);
        QCOMPARE(form4->stylePresets(), expected);
        QCOMPARE(form4->previewTimerInterval(), 100);
        QCOMPARE(form4->Label5->text(), QStringLiteral("90"));
    }

    // Each change adds 100 ms to the pending delay, up to 700, so a user who keeps moving a slider
    // puts the preview off instead of starting one for every step.
    void rearmGrowsByAHundredUpToSevenHundredAndRendersOnce() {
        form4->setPreviewTimer(0);
        for (int i = 1; i <= 5; ++i) {
            // The value has to differ on each pass, because a QSlider reports nothing when it is
            // set to the value it already has.
            form4->TrackBar3->setValue(100 + i);
            QCOMPARE(form4->previewTimerInterval(), 100 * i);
        }
        // The delay now stands at 500 ms; five moves bring one run, not five.
        QSignalSpy runs(form4->Timer1, &TIntervalTimer::timeout);
        // The long limit leaves room for a slow machine; the wait ends as soon as the first run is
        // counted.
        QTRY_COMPARE_WITH_TIMEOUT(runs.count(), 1, 60000);
        QCOMPARE(form4->previewTimerInterval(), 0);
        // Waits a little longer to show that the timer does not repeat after its run.
        QTest::qWait(300);
        QCOMPARE(runs.count(), 1);

        // The run has put the delay back to 0, so nine moves would add up to 900 without the
        // limit; 700 is expected.
        for (int i = 1; i <= 9; ++i)
            form4->TrackBar3->setValue(120 + i);
        QCOMPARE(form4->previewTimerInterval(), 700);
        form4->setPreviewTimer(0);
    }

    // The interval tells the two kinds of option apart: it stays 0 after a click on the frame
    // caption and becomes 100 after one that changes the preview.
    void checkBoxCaptionsToggleTheirBoxesAndOnlyPreviewedOptionsRearm() {
        form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(form4));
        form4->setPreviewTimer(0);
        QTest::mouseClick(form4->Label13, Qt::LeftButton);  // "Add a frame": not previewed
        QVERIFY(!form4->CheckBox1->isChecked());
        QCOMPARE(form4->previewTimerInterval(), 0);
        QTest::mouseClick(form4->Label11, Qt::LeftButton);  // "Soften edges"
        QVERIFY(!form4->CheckBox2->isChecked());
        QCOMPARE(form4->previewTimerInterval(), 100);
        // Without this reset the next click would give 200 instead of 100.
        form4->setPreviewTimer(0);
        QTest::mouseClick(form4->Label12, Qt::LeftButton);  // texture off: strength list disabled
        QVERIFY(!form4->CheckBox3->isChecked());
        QVERIFY(!form4->ComboBox2->isEnabled());
        QCOMPARE(form4->previewTimerInterval(), 100);
        // "..." checks the frame option and opens the frames window modally; the user closes it.
        QString opened;
        // Must be queued before the click: the modal window holds the click until it closes, and
        // the queued call runs inside that window's own event loop. Capturing by reference works
        // because the click returns only after that.
        QTimer::singleShot(0, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                modal->close();
            }
        });
        QTest::mouseClick(form4->Button2, Qt::LeftButton);
        QCOMPARE(opened, QStringLiteral("TForm5"));
        // The box was unchecked by the caption click above, so it is the "..." button that has
        // checked it again.
        QVERIFY(form4->CheckBox1->isChecked());
        // "..." beside the text option checks it and shows the text window, not modally.
        QTest::mouseClick(form4->Button3, Qt::LeftButton);
        QVERIFY(form4->CheckBox4->isChecked());
        QVERIFY(appContext().form9->isVisible());
        appContext().form9->close();
        // The options switched off earlier must still be off: the two "..." buttons change their
        // own option and leave the others alone.
        const TDrawingParameters p = form4->drawingParameters();
        QVERIFY(p.FrameOn && !p.SoftenEdges && !p.AddTexture);
    }

    // Texture numbers count from 0 and captions from 1, so two clicks from texture 0 give number 2
    // and the caption "Texture 3".
    void textureArrowsPickTheTextureAndNameIt() {
        form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(form4));
        form4->setPreviewTimer(0);
        QToolButton* right = form4->UpDown1->rightArrow();
        QTest::mouseClick(right, Qt::LeftButton);
        QTest::mouseClick(right, Qt::LeftButton);
        QCOMPARE(form4->Label12->text(), QStringLiteral("Texture 3  "));
        QCOMPARE(form4->drawingParameters().TextureNumber, 2);
        QVERIFY(form4->currentTexture() == DrawingResources::builtin().paperTextures[2]);
        // Two clicks, each adding 100 ms.
        QCOMPARE(form4->previewTimerInterval(), 200);
        // The ends hold: ten textures, shown as 1..10.
        for (int i = 0; i < 12; ++i)
            QTest::mouseClick(right, Qt::LeftButton);
        QCOMPARE(form4->Label12->text(), QStringLiteral("Texture 10  "));
        QVERIFY(form4->currentTexture() == DrawingResources::builtin().paperTextures[9]);
    }

    void previewRunEqualsTheEnginePreviewOnTheCrop_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Relies on the style constants being consecutive, from pencil sketch to frame and texture
        // only.
        for (int style = dsPencilSketch; style <= dsFrameAndTextureOnly; ++style)
            QTest::addRow("style %d, 301 x 257", style) << style << 301 << 257;
        // Smaller than the preview: the crop stays at 0 and the rest is white before filtering.
        QTest::newRow("pencil, 150 x 90") << int(dsPencilSketch) << 150 << 90;
        QTest::newRow("painting 3, 1 x 1") << int(dsPainting3) << 1 << 1;
    }
    void previewRunEqualsTheEnginePreviewOnTheCrop() {
        QFETCH(int, style);
        QFETCH(int, width);
        QFETCH(int, height);
        openPhoto(test::photoLikePicture(width, height, static_cast<std::uint32_t>(style + 7)));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(form4->previewCrop(), (PreviewCrop{centredCropOffset(width), centredCropOffset(height)}));
        chooseStyle(style);
        // The run comes before expectedPreview because it moves the style's preset into the
        // sliders, from which the expected picture takes its parameters.
        form4->Timer1Timer();
        const Bitmap expected = expectedPreview();
        QVERIFY(form4->previewPicture() == expected);
        // What is on screen is that picture.
        const QImage shown = form4->Image2->picture();
        QCOMPARE(shown.size(), QSize(kPreviewSize, kPreviewSize));
        // The bitmap stores blue, green, red, so the bytes go to qRgb in reverse order. One pixel
        // is enough here, as the whole picture has been compared above.
        const std::uint8_t* p = expected.row(100) + 3 * 100;
        QCOMPARE(shown.pixel(100, 100), qRgb(p[2], p[1], p[0]));
    }

    void noPreviewWhileADrawingRuns() {
        openPhoto(test::photoLikePicture(260, 240, 3));
        // Takes a copy, so that a later redraw of the window's picture would show up as a
        // difference.
        const Bitmap before = form4->previewPicture();
        session->job().setBusy(true);
        form4->TrackBar1->setValue(60);
        // While the job is busy the run draws nothing, yet it still clears the timer: the request
        // is dropped, not put off.
        form4->Timer1Timer();
        // Reset before the checks, because a failing check leaves the function at once and would
        // keep the session busy.
        session->job().setBusy(false);
        QVERIFY(form4->previewPicture() == before);
        QCOMPARE(form4->previewTimerInterval(), 0);
    }

    // The new corner is the old one minus the movement, held between 0 and the source size minus
    // 200, or at 0 when the source is smaller. First row: 100 - 30 = 70 and 80 + 20 = 100.
    void dragArithmeticAndClamps_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("newLeft");
        QTest::addColumn<int>("newTop");
        // Dragging right shows parts further left; the crop moves against the pointer.
        QTest::newRow("follows the pointer") << 100 << 80 << 30 << -20 << 600 << 400 << 70 << 100;
        QTest::newRow("stops at the left and top") << 10 << 5 << 40 << 40 << 600 << 400 << 0 << 0;
        // 390 + 50 = 440 is held at 600 - 200 = 400, and 190 + 50 = 240 at 400 - 200 = 200.
        QTest::newRow("stops at the right and bottom")
            << 390 << 190 << -50 << -50 << 600 << 400 << 400 << 200;
        QTest::newRow("exactly the preview's size") << 0 << 0 << -10 << -10 << 200 << 200 << 0 << 0;
        // Each direction is limited by itself: a width of 150 pins the left edge at 0 while the
        // top still moves from 50 to 60.
        QTest::newRow("narrow source") << 0 << 50 << -30 << -10 << 150 << 400 << 0 << 60;
        QTest::newRow("low source") << 50 << 0 << -10 << -30 << 400 << 120 << 60 << 0;
        QTest::newRow("tiny source") << 0 << 0 << -5 << 5 << 1 << 1 << 0 << 0;
    }
    // dragCrop needs just its arguments, so the arithmetic is tested without sending mouse events.
    void dragArithmeticAndClamps() {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, newLeft);
        QFETCH(int, newTop);
        QCOMPARE(dragCrop(PreviewCrop{left, top}, dx, dy, width, height), (PreviewCrop{newLeft, newTop}));
    }

    void draggingThePreviewMovesTheCropAndShowsThePhotoUntilRelease() {
        const Bitmap photo = test::photoLikePicture(500, 300, 11);
        openPhoto(photo);
        form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(form4));
        form4->setPreviewTimer(0);
        // The crop starts centred: (500 - 200) / 2 = 150 and (300 - 200) / 2 = 50.
        QCOMPARE(form4->previewCrop(), (PreviewCrop{150, 50}));
        TPreviewImage* preview = form4->Image2;
        // Moves without a button do nothing.
        QTest::mouseMove(preview, QPoint(60, 60));
        QCOMPARE(form4->previewCrop(), (PreviewCrop{150, 50}));

        QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QVERIFY(form4->dragging());
        QTest::mouseMove(preview, QPoint(140, 90));
        // The pointer went 40 right and 10 up, so the crop goes to 150 - 40 = 110 and 50 + 10 =
        // 60.
        QCOMPARE(form4->previewCrop(), (PreviewCrop{110, 60}));
        // The unfiltered photo at the new crop, inside the border.
        Bitmap expected(kPreviewSize, kPreviewSize);
        expected.drawFrom(photo, 0, 0, 110, 60, kPreviewSize, kPreviewSize);
        const Bitmap& shown = form4->previewPicture();
        QVERIFY(isBlack(shown, 0, 0) && isBlack(shown, 2, 100) && isBlack(shown, 199, 197));
        // Compares pixels 3 to 196 of row 50, three bytes each, and so leaves out the border on
        // both sides.
        QVERIFY(std::equal(shown.row(50) + 9, shown.row(50) + 3 * 197, expected.row(50) + 9));
        // No preview is asked for while the button is down; the release below arms the timer.
        QCOMPARE(form4->previewTimerInterval(), 0);
        QTest::mouseMove(preview, QPoint(199, 10));  // far right and up: clamped at 0 and 100
        // From the press at (100, 100) the pointer is now 99 right and 90 up. Left becomes 150 -
        // 99 = 51; top would be 140 and is held at 300 - 200 = 100.
        QCOMPARE(form4->previewCrop(), (PreviewCrop{51, 100}));
        QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, QPoint(199, 10));
        QVERIFY(!form4->dragging());
        QCOMPARE(form4->previewTimerInterval(), 100);
    }

    // ".grh" is added unless the name already ends in exactly that; the comparison is
    // case-sensitive, so ".GRH" gets a second extension.
    void savingWritesFiveBlocksWithTheExtensionRules_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "sketch"
                                      << "sketch.grh";
        QTest::newRow("already .grh") << "mine.grh"
                                      << "mine.grh";
        QTest::newRow("capitals get a second one") << "upper.GRH"
                                                   << "upper.GRH.grh";
    }
    void savingWritesFiveBlocksWithTheExtensionRules() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        test::ModalAnswerer answerer;
        // The answer has to be prepared before the action is triggered, because the dialog blocks
        // until something answers it.
        answerer.chooseInFileDialog(path(typed));
        form4->Saveparameters1->trigger();
        QCOMPARE(answerer.dialogsSeen, 1);
        const QString text = QString::fromUtf8(test::fileBytes(path(written)));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 26);  // 25 lines, each ended by CR LF
        QVERIFY(lines.last().isEmpty());
        QCOMPARE(lines.mid(0, 6),
                 (QStringList{"Pencil sketch ", "35", "227", "100", "135", "Pen & Ink sketch"}));
        QCOMPARE(lines[20], QStringLiteral("Painting 3 (median + bilateral filter)"));
        QVERIFY(!text.contains(QStringLiteral("Frame and texture only")));
    }

    void savingIsCancelledWithTheDialog() {
        test::ModalAnswerer answerer;
        answerer.chooseInFileDialog(QString());  // no name: cancels
        form4->Saveparameters1->trigger();
        QCOMPARE(answerer.dialogsSeen, 1);
        QVERIFY(!QFile::exists(path(QStringLiteral("Params.grh"))));
    }

    void loadingReplacesNamesAndPresetsAndReselectsPencil() {
        form4->show();
        chooseStyle(dsPainting2);
        // A file saved in French, with a value too large for its slider.
        QByteArray file =
            "Dessin au crayon\r\n300\r\n200\r\n50\r\n60\r\n"
            "Dessin \xE0 l'encre\r\n31\r\n111\r\n91\r\n141\r\n"
            "Peinture 1 (filtre r\xE9"
            "cursif)\r\n41\r\n231\r\n21\r\n171\r\n"
            "Peinture 2 (filtre bilat\xE9ral)\r\n51\r\n254\r\n31\r\n128\r\n"
            "Peinture 3 (filtre median + bilat\xE9ral)\r\n51\r\n7\r\n31\r\n128\r\n";
        const QString grh = path(QStringLiteral("french.grh"));
        test::writeFile(grh, file);
        test::ModalAnswerer answerer;
        answerer.acceptEveryMessageBox();
        answerer.chooseInFileDialog(grh);
        form4->Loadparameters1->trigger();
        // 300 lies outside the slider's range but is a valid number, so loading it raises no
        // message.
        QVERIFY(answerer.messages.isEmpty());
        QComboBox* list = form4->ComboBox1;
        QCOMPARE(list->itemText(1), QStringLiteral("Dessin à l'encre"));
        QCOMPARE(list->itemText(4), QStringLiteral("Peinture 3 (filtre median + bilatéral)"));
        // The file has five blocks, so the sixth entry keeps its English name.
        QCOMPARE(list->itemText(5), QStringLiteral("Frame and texture only"));
        // The selected entry was replaced, so activation chose the pencil sketch again.
        QCOMPARE(list->currentIndex(), int(dsPencilSketch));
        // Loading stores the number as read, 300 included; the limit applies only when the slider
        // takes the value.
        QCOMPARE(form4->stylePresets()[dsPencilSketch], (TStylePreset{300, 200, 50, 60}));
        QCOMPARE(form4->stylePresets()[dsPainting3], (TStylePreset{51, 7, 31, 128}));
        // The preview brings the values; the slider clamps 300 and stores what it shows.
        form4->Timer1Timer();
        QCOMPARE(form4->TrackBar1->value(), 255);
        QCOMPARE(form4->stylePresets()[dsPencilSketch], (TStylePreset{255, 200, 50, 60}));
        // The fourth number of a block belongs to TrackBar3.
        QCOMPARE(form4->TrackBar3->value(), 60);
    }

    // The rows separate what is reported from what is not: a missing file and a bad number give a
    // message, while an empty file is accepted and changes nothing.
    void loadingFaults_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("selectedBefore");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QString>("name0");
        QTest::addColumn<int>("presetValue");  // TrackBar1 of style 0 afterwards
        QTest::addColumn<QString>("message");  // start of the message shown, empty for none
        QTest::newRow("missing file") << QByteArray() << false << int(dsPainting1) << int(dsPainting1)
                                      << "Pencil sketch " << 35 << "File not found";
        QTest::newRow("empty file") << QByteArray() << true << int(dsPainting1) << int(dsPainting1)
                                    << "Pencil sketch " << 35 << "";
        // Five blocks replace the first five names; the selected sixth entry is untouched, so the
        // selection stays where it was.
        QTest::newRow("five blocks keep frame-and-texture selected")
            << QByteArray(
                   "A\r\n1\r\n2\r\n3\r\n4\r\nB\r\n1\r\n2\r\n3\r\n4\r\nC\r\n1\r\n2\r\n3\r\n4\r\n"
                   "D\r\n1\r\n2\r\n3\r\n4\r\nE\r\n1\r\n2\r\n3\r\n4\r\n")
            << true << int(dsFrameAndTextureOnly) << int(dsFrameAndTextureOnly) << "A" << 1 << "";
        // The second block's name is taken over before its bad number is reached. That replaces
        // the selected entry, so the selection falls back to the pencil sketch even though loading
        // failed.
        QTest::newRow("a value that is no number")
            << QByteArray("First\r\n12\r\n13\r\n14\r\n15\r\nSecond\r\n21\r\nlots\r\n") << true
            << int(dsPenAndInk) << int(dsPencilSketch) << "First" << 12 << "lots";
    }
    void loadingFaults() {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        QFETCH(int, selectedBefore);
        QFETCH(int, selectedAfter);
        QFETCH(QString, name0);
        QFETCH(int, presetValue);
        QFETCH(QString, message);
        // Builds a separate file name for each row from its tag without spaces, such as
        // "faultemptyfile.grh".
        const QString grh = path(QStringLiteral("fault%1.grh").arg(QTest::currentDataTag()).remove(' '));
        // The missing-file row skips this, so the dialog returns a name for which no file was
        // written.
        if (create) test::writeFile(grh, content);
        form4->show();
        chooseStyle(selectedBefore);
        test::ModalAnswerer answerer;
        answerer.acceptEveryMessageBox();
        answerer.chooseInFileDialog(grh);
        form4->Loadparameters1->trigger();
        if (message.isEmpty()) {
            QVERIFY(answerer.messages.isEmpty());
        } else {
            QCOMPARE(answerer.messages.size(), 1);
            // The message may hold more than the expected words, such as the file's path, so just
            // a part is looked for.
            QVERIFY2(answerer.messages[0].contains(message), qPrintable(answerer.messages[0]));
        }
        QCOMPARE(form4->ComboBox1->currentIndex(), selectedAfter);
        QCOMPARE(form4->ComboBox1->itemText(0), name0);
        QCOMPARE(form4->stylePresets()[dsPencilSketch].TrackBar1, presetValue);
    }

    // Values are taken over line by line and not rolled back: the second block's name and its 21
    // stay, the number after the fault keeps its default, and the third name is unchanged.
    void aFaultyFileKeepsWhatWasReadBeforeTheFault() {
        const QString grh = path(QStringLiteral("partial.grh"));
        test::writeFile(grh, "First\r\n12\r\n13\r\n14\r\n15\r\nSecond\r\n21\r\nlots\r\n");
        test::ModalAnswerer answerer;
        answerer.acceptEveryMessageBox();
        QVERIFY(!form4->readParameterFile(grh));
        QCOMPARE(answerer.messages.size(), 1);
        QCOMPARE(answerer.messages[0],
                 QStringLiteral("\"lots\" is not a valid integer value (line 8 of %1)").arg(grh));
        QCOMPARE(form4->ComboBox1->itemText(1), QStringLiteral("Second"));
        QCOMPARE(form4->stylePresets()[dsPenAndInk].TrackBar1, 21);
        QCOMPARE(form4->stylePresets()[dsPenAndInk].TrackBar2, defaultStylePresets()[dsPenAndInk].TrackBar2);
        QCOMPARE(form4->ComboBox1->itemText(2), QStringLiteral("Painting 1 (recursive filter)"));
        // The fault is said in the interface's language.
        switchLanguage(Language::French);
        QVERIFY(!form4->readParameterFile(grh));
        // English is restored before the messages are compared, so a failing comparison does not
        // leave the interface in French.
        switchLanguage(Language::English);
        QCOMPARE(answerer.messages.size(), 2);
        QCOMPARE(answerer.messages[1],
                 QStringLiteral("\"lots\" n'est pas un nombre entier valide (ligne 8 de %1)").arg(grh));
    }

    // Covers three ways through the start: a click while busy, which closes the window without
    // arming the main window's timer, a click while idle, and the keyboard.
    void startButtonStartsADrawingUnlessBusy() {
        form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(form4));
        session->job().setBusy(true);
        QTest::mouseClick(form4->Image3, Qt::LeftButton, Qt::NoModifier, QPoint(70, 26));
        QVERIFY(!form1->Timer1->isActive());
        QVERIFY(!form4->isVisible());
        session->job().setBusy(false);

        // The first click has hidden the window, so it is shown again before the next one.
        form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(form4));
        QTest::mouseClick(form4->Image3, Qt::LeftButton, Qt::NoModifier, QPoint(70, 26));
        QVERIFY(form1->Timer1->isActive());
        QCOMPARE(form1->Timer1->interval(), 200);
        QVERIFY(!form4->isVisible());
        // Withdraws the pending start, so no drawing begins during the test and the next check of
        // the timer can succeed only through the Space key.
        form1->startDrawingTimer(0);

        // The hidden "Sketch" button holds the focus: Space starts a drawing too.
        form4->show();
        form4->activateWindow();
        // Key events depend on the focus, so the window has to be active before the button is
        // given it.
        QVERIFY(QTest::qWaitForWindowActive(form4));
        form4->Button1->setFocus();
        QTest::keyClick(form4->Button1, Qt::Key_Space);
        QVERIFY(form1->Timer1->isActive());
        QVERIFY(!form4->isVisible());
        form1->startDrawingTimer(0);
    }

    void linkLabelOpensTheProductPageAndCloses() {
        UrlCatcher catcher;
        // Sends https addresses to the catcher instead of a browser; an address with another
        // scheme would not reach it.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(form4));
        QTest::mouseClick(form4->Label3, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
        // Removed before the results are checked, since the catcher is a local object and a
        // failing check would return with the handler still set.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened[0], QUrl(productWebAddress()));
        QVERIFY(!form4->isVisible());
    }

    void showingSchedulesAPreviewAndOpeningAPhotoAnotherSooner() {
        form4->setPreviewTimer(0);
        form4->show();
        QCOMPARE(form4->previewTimerInterval(), 700);
        // Hidden again so that previewReset really has to show the window.
        form4->hide();
        openPhoto(test::photoLikePicture(240, 230, 5));
        // previewReset shows the window, which asks for 700 ms, and then sets 300 ms.
        form4->previewReset();
        QVERIFY(form4->isVisible());
        QCOMPARE(form4->previewTimerInterval(), 300);
        // The crop is centred on the new photo: (240 - 200) / 2 = 20 and (230 - 200) / 2 = 15.
        QCOMPARE(form4->previewCrop(), (PreviewCrop{20, 15}));
        form4->setPreviewTimer(0);
    }
};

// Supplies the main function, with a QApplication for the widgets. The .moc include after it is
// needed because classes with Q_OBJECT are defined in this source file itself.
QTEST_MAIN(ParametersWindowTest)
#include "parameters_window_test.moc"
