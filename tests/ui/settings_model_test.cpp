// The settings model: every control of the parameters, frames and text windows that a drawing reads
// reaches it, whether the user or the program moved it, so that a drawing never starts from a stale
// part; each window writes only its own part.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "support/ui_fixture.h"
#include "ui/app/app_context.h"
#include "ui/frames/frames_window.h"
#include "ui/lang/language.h"
#include "ui/parameters/parameters_window.h"
#include "ui/settings/settings_model.h"
#include "ui/text/text_window.h"
#include "ui/widgets/up_down.h"

using namespace gr;

class SettingsModelTest : public QObject, public test::UiFixture {
    Q_OBJECT

    TForm5* form5() const { return appContext().form5; }
    TForm9* form9() const { return appContext().form9; }

    // What the model holds against what the three windows show.
    void expectModelFollowsTheWindows() {
        const DrawingSettings& s = settings->settings();
        QVERIFY(s.parameters == form4->drawingParameters());
        QVERIFY(s.paperTexture == &form4->currentTexture());
        QCOMPARE(s.frameStyle, form5()->frameStyle());
        QCOMPARE(s.margin, form5()->margin());
        QCOMPARE(s.frameNumber, form5()->frameNumber());
        QVERIFY(s.text == form9()->textSettings());
        QVERIFY(s.textRasteriser != nullptr);
    }

  private slots:
    void init() {
        createWindows();
        form4->setPreviewTimer(0);
    }
    void cleanup() { destroyWindows(); }

    void startsWithWhatTheWindowsShow() { expectModelFollowsTheWindows(); }

    // One change of each kind a drawing reads, by a control's own signal or by the program, and each
    // is in the model at once, with a change signal.
    void followsEveryControl_data() {
        QTest::addColumn<std::function<void(SettingsModelTest*)>>("change");
        using Change = std::function<void(SettingsModelTest*)>;
        QTest::newRow("style") << Change([](SettingsModelTest* t) { t->chooseStyle(dsPainting3); });
        QTest::newRow("style typed away")
            << Change([](SettingsModelTest* t) { t->form4->ComboBox1->setCurrentIndex(-1); });
        QTest::newRow("slider") << Change([](SettingsModelTest* t) { t->form4->TrackBar5->setValue(17); });
        QTest::newRow("soften edges")
            << Change([](SettingsModelTest* t) { t->form4->CheckBox2->setChecked(false); });
        QTest::newRow("frame option") << Change([](SettingsModelTest* t) { t->form4->CheckBox1->toggle(); });
        QTest::newRow("texture arrow")
            << Change([](SettingsModelTest* t) { t->form4->UpDown1->rightArrow()->click(); });
        QTest::newRow("texture strength")
            << Change([](SettingsModelTest* t) { t->form4->ComboBox2->setCurrentIndex(tsStrong); });
        QTest::newRow("text option") << Change([](SettingsModelTest* t) { t->form4->CheckBox4->toggle(); });
        QTest::newRow("frame style") << Change(
            [](SettingsModelTest* t) { t->form5()->ComboBox1->setCurrentIndex(fsLined); });
        QTest::newRow("margin typed") << Change([](SettingsModelTest* t) {
            t->form5()->Edit1->selectAll();
            QTest::keyClicks(t->form5()->Edit1, QStringLiteral("42"));
        });
        QTest::newRow("frame number")
            << Change([](SettingsModelTest* t) { t->form5()->UpDown2->rightArrow()->click(); });
        QTest::newRow("text") << Change(
            [](SettingsModelTest* t) { t->form9()->Edit1->setText(QStringLiteral("x")); });
        QTest::newRow("placement") << Change(
            [](SettingsModelTest* t) { t->form9()->ComboBox1->setCurrentIndex(tpTopLeft); });
        QTest::newRow("position field") << Change([](SettingsModelTest* t) {
            t->form9()->setPositions({0, 0}, 500, 400);
            t->form9()->Edit2->setText(QStringLiteral("123"));
        });
        QTest::newRow("positions set by a drawing") << Change([](SettingsModelTest* t) {
            t->form9()->setPositions({31, 17}, 300, 200);
        });
        QTest::newRow("font") << Change([](SettingsModelTest* t) {
            TextFont font;
            font.size = 40;
            font.bold = true;
            t->form9()->setTextFont(font);
        });
        // The switch selects the pencil and the bottom right again.
        QTest::newRow("language switch")
            << Change([](SettingsModelTest*) { switchLanguage(Language::French); });
    }
    void followsEveryControl() {
        QFETCH(std::function<void(SettingsModelTest*)>, change);
        chooseStyle(dsPenAndInk);
        form9()->ComboBox1->setCurrentIndex(tpCenter);
        const DrawingSettings before = settings->settings();
        QSignalSpy changed(settings, &TSettingsModel::changed);
        change(this);
        expectModelFollowsTheWindows();
        const DrawingSettings& after = settings->settings();
        const bool differs = !(after.parameters == before.parameters) ||
                             after.paperTexture != before.paperTexture ||
                             after.frameStyle != before.frameStyle || after.margin != before.margin ||
                             after.frameNumber != before.frameNumber || !(after.text == before.text);
        QVERIFY(differs);
        QVERIFY(!changed.isEmpty());
    }

    // The frame colours are the frames window's part: the parameters window's writes keep them, and
    // both windows show the ones the model holds.
    void theFrameColoursBelongToTheFramesWindow() {
        const ColourValue fill = rgbColour(10, 20, 30);
        const ColourValue line = rgbColour(200, 100, 0);
        settings->setFrameColours(fill, line);
        form4->TrackBar1->setValue(form4->TrackBar1->value() + 1);  // the parameters window writes its part
        QCOMPARE(settings->settings().parameters.FrameFillColour, fill);
        QCOMPARE(settings->settings().parameters.FrameLineColour, line);
        QCOMPARE(form4->drawingParameters().FrameFillColour, fill);
        form5()->FormActivate();
        QCOMPARE(form5()->Shape1->colour(), fill);
        QCOMPARE(form5()->Shape2->colour(), line);

        // Writing an unchanged part is no change.
        QSignalSpy changed(settings, &TSettingsModel::changed);
        settings->setFrameColours(fill, line);
        settings->setDrawingOptions(form4->drawingParameters());
        QVERIFY(changed.isEmpty());
    }
};

QTEST_MAIN(SettingsModelTest)
#include "settings_model_test.moc"
