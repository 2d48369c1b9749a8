// The frames window and the text window, driven as a user drives them: the frame style's controls, the
// frame number's caption, the margin field, the colour swatches and the preview; the text preview on
// the result picture, its removal, the final anti-aliased text, the position fields and the
// placements; both windows in both languages; and the text the program writes compared byte for byte
// with what graphitorium-cli draw writes.

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "engine/codecs/picture_file.h"
#include "engine/styles/drawing_resources.h"
#include "support/ui_fixture.h"
#include "textdraw/text_rasteriser.h"
#include "ui/app/app_context.h"
#include "ui/frames/frames_window.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/session/drawing_session.h"
#include "ui/text/text_window.h"
#include "ui/widgets/qt_pictures.h"

using namespace gr;

namespace {

// Works the frames window and the text window through their controls and checks the settings,
// captions and pictures that come out, the pictures byte by byte. A choice travels from a control
// into its window's settings, and from there into a preview, the session's result picture or the
// next drawing job. Each test and each data row gets newly built windows, so start-up values hold
// at its beginning. Colour, font and message dialogs block the call that opens them, so their
// answer is queued beforehand. The closing tests repeat the windows' choices as command-line
// options and compare the two pictures.
Bitmap gradientPhoto(int width, int height) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            // The three bytes of a pixel follow different patterns, so a shifted picture or
            // swapped channels show up as differences. The first wraps at 256: x = 36, y = 4 gives
            // 252 + 4 = 256, stored as 0. The second grows down the picture, and the third
            // alternates between 170 and 40 in squares of 16 pixels.
            row[3 * x] = static_cast<std::uint8_t>((x * 7 + y) % 256);
            row[3 * x + 1] = static_cast<std::uint8_t>((y * 255) / std::max(1, height));
            row[3 * x + 2] = static_cast<std::uint8_t>(((x / 16 + y / 16) % 2) ? 40 : 170);
        }
    }
    return picture;
}

// Returns an empty string for equal pictures. The sizes are compared first because the loops use
// the size of `a` to index both pictures.
QString firstDifference(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    // Here x counts bytes, three to a pixel, so a difference at byte 7 of a row is reported as
    // pixel 7 / 3 = 2.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < 3 * a.width(); ++x)
            if (a.row(y)[x] != b.row(y)[x])
                return QStringLiteral("first difference at (%1, %2)").arg(x / 3).arg(y);
    return {};
}

// Answers the next colour dialog: picks the colour (or cancels with an invalid one).
void answerColourDialog(QColor colour) {
    // Call this before the code that opens the dialog: the zero timer fires only once an event
    // loop runs, which is then the dialog's own. The colour is captured by value because this
    // function has returned by that time. If the active modal window is not a colour dialog,
    // nothing is answered.
    QTimer::singleShot(0, [colour] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (colour.isValid()) {
            dialog->setCurrentColor(colour);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

}  // namespace

class FramesTextWindowsTest : public QObject, public test::UiFixture {
    Q_OBJECT

    TForm5* form5 = nullptr;
    // Both window pointers are fetched again in init(), since cleanup() destroys the windows they
    // point to.
    TForm9* form9 = nullptr;
    // Gives each loaded photo a file name of its own, as the folder is shared by the tests.
    int photos = 0;

    // The photo is saved as BMP, which is lossless, so the program loads exactly the pixels the
    // test made.
    QString loadPhoto(const Bitmap& picture) {
        const QString path = dir.filePath(QStringLiteral("photo%1.bmp").arg(photos++));
        writePictureFile(picture, QFile::encodeName(path).toStdString());
        form1->LoadImageFile(path);
        return path;
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
    }

    void init() {
        createWindows();
        form5 = appContext().form5;
        form9 = appContext().form9;
        form4->setPreviewTimer(0);
    }

    void cleanup() { destroyWindows(); }

    // --- Frames window.

    void framesWindowStartsRealisticWithFrameOneAroundThePhoto() {
        loadPhoto(gradientPhoto(300, 240));
        QCOMPARE(form5->frameStyle(), int(fsRealistic));
        QCOMPARE(form5->frameNumber(), 1);
        QCOMPARE(form5->margin(), 150);
        QCOMPARE(form5->Edit1->text(), QStringLiteral("150"));
        form5->show();
        QCOMPARE(form5->Timer1->interval(), 200);
        QVERIFY(form5->UpDown2->isVisible());
        QVERIFY(!form5->Shape2->isVisible());
        // The timer's handler is called directly instead of waiting out the 200 ms. It draws the
        // preview and leaves the interval at 0, which the tests read as nothing pending.
        form5->Timer1Timer();
        QCOMPARE(form5->Timer1->interval(), 0);
        // The expected preview comes from the engine, with default frame settings and the pictures
        // of frame 1, which are the start-up values checked above.
        Bitmap expected(200, 200);
        FrameSettings preview;
        FramePreviewRedraw(expected, preview, session->sourcePicture(),
                           DrawingResources::builtin().framePreviewPicturesWith(1));
        QCOMPARE(firstDifference(expected, form5->previewPicture()), QString());
        form5->hide();
        QCOMPARE(form5->Timer1->interval(), 0);
    }

    void styleDecidesWhichControlsShow_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("lineColour");
        QTest::newRow("solid") << 0 << false << false;
        QTest::newRow("lined") << 1 << false << true;
        QTest::newRow("realistic") << 2 << true << false;
    }

    void styleDecidesWhichControlsShow() {
        QFETCH(int, style);
        QFETCH(bool, number);
        QFETCH(bool, lineColour);
        // A child widget reports isVisible() as false while its window is hidden, so the window
        // has to be up before the controls are asked.
        form5->show();
        // In the realistic row the box already stands at this entry, so no change is signalled and
        // the checks see the window as it opens.
        form5->ComboBox1->setCurrentIndex(style);
        QCOMPARE(form5->UpDown2->isVisible(), number);
        QCOMPARE(form5->Label4->isVisible(), lineColour);
        QCOMPARE(form5->Shape2->isVisible(), lineColour);
        QVERIFY(form5->Label3->isVisible() && form5->Shape1->isVisible());
        QCOMPARE(form5->Timer1->interval(), 200);
        form5->hide();
    }

    void frameNumberArrowsRenameTheRealisticEntry_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("caption");
        QTest::newRow("English") << int(Language::English) << QStringLiteral("Realistic frame 4");
        QTest::newRow("French") << int(Language::French) << QStringLiteral("Cadre réaliste 4");
    }

    void frameNumberArrowsRenameTheRealisticEntry() {
        QFETCH(int, language);
        QFETCH(QString, caption);
        switchLanguage(static_cast<Language>(language));
        form5->show();
        // Realistic is the entry the window starts with, so another one is chosen first to make
        // the next line a real change.
        form5->ComboBox1->setCurrentIndex(fsSolid);
        form5->ComboBox1->setCurrentIndex(fsRealistic);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(form5->UpDown2->rightArrow(), Qt::LeftButton);
        // The number starts at 1, and three clicks on the right arrow bring it to 4.
        QCOMPARE(form5->frameNumber(), 4);
        QCOMPARE(form5->ComboBox1->currentIndex(), int(fsRealistic));
        QCOMPARE(form5->ComboBox1->currentText(), caption);
        // The delay before the preview is redrawn depends on the action: 200 after a style change,
        // 300 after an arrow click, 500 after a key typed in the margin field.
        QCOMPARE(form5->Timer1->interval(), 300);
        form5->hide();
    }

    void marginFieldAndArrows() {
        form5->show();
        QTest::mouseClick(form5->UpDown1->rightArrow(), Qt::LeftButton);
        QCOMPARE(form5->margin(), 151);
        QCOMPARE(form5->Edit1->text(), QStringLiteral("151"));
        QCOMPARE(form5->Timer1->interval(), 300);
        // Typed digits become the margin as they are typed while they make a number from 0 to 1000;
        // a character that breaks it, or a number beyond, leaves the margin as it was.
        const struct {
            const char* typed;
            // The margin after the last key, which is not necessarily the number typed.
            int margin;
        } typing[] = {{"75", 75}, {"12a", 12}, {"2000", 200}, {"0", 0}, {"x", 0}};
        // The keys arrive one by one and the entries build on each other. "2000" passes through 2,
        // 20 and 200, and the last 0 would go beyond 1000, so 200 stays. "12a" stops at 12. "x"
        // never makes a number, so the margin keeps the 0 of the entry before it; reordering the
        // list would change that expectation.
        for (const auto& t : typing) {
            // With everything selected, the first key replaces the old text; otherwise the digits
            // would be added to what the field already holds.
            form5->Edit1->selectAll();
            QTest::keyClicks(form5->Edit1, QString::fromLatin1(t.typed));
            QCOMPARE(form5->margin(), t.margin);
            QCOMPARE(form5->Timer1->interval(), 500);
        }
        // Enter closes the window.
        QTest::keyClick(form5->Edit1, Qt::Key_Return);
        QVERIFY(!form5->isVisible());
    }

    void colourSwatchesEditTheDrawingsFrameColours() {
        form5->show();
        answerColourDialog(QColor(10, 20, 30));
        form5->Shape1MouseDown();
        // The chosen colour is looked up in the parameters window's drawing parameters, which the
        // frames window edits, and then on the swatch.
        QCOMPARE(appContext().form4->drawingParameters().FrameFillColour, rgbColour(10, 20, 30));
        QCOMPARE(form5->Shape1->colour(), rgbColour(10, 20, 30));
        QCOMPARE(form5->Timer1->interval(), 200);
        answerColourDialog(QColor());  // cancelled: the colour stays
        form5->Shape2MouseDown();
        // The line colour is still its initial black, so the cancelled dialog changed nothing.
        QCOMPARE(appContext().form4->drawingParameters().FrameLineColour, rgbColour(0, 0, 0));
        answerColourDialog(QColor(200, 0, 100));
        form5->Shape2MouseDown();
        QCOMPARE(appContext().form4->drawingParameters().FrameLineColour, rgbColour(200, 0, 100));
        // The two colours are kept apart: choosing a line colour must leave the fill colour as it
        // was.
        QCOMPARE(appContext().form4->drawingParameters().FrameFillColour, rgbColour(10, 20, 30));
        form5->hide();
    }

    // --- Text window.

    void previewIsRemovedWithoutTraceWhenTheWindowCloses() {
        loadPhoto(gradientPhoto(400, 300));
        // Taken before the text window opens, so it is the picture without any preview text and
        // can serve as the reference after closing.
        const Bitmap before = session->resultPicture();
        form9->show();
        // Called directly so that the test does not depend on when, or whether, the desktop
        // activates the window. The preview text is on the result picture when it returns.
        form9->FormActivate();
        QVERIFY(form9->TextShown());
        QVERIFY(session->resultPicture() != before);
        // Typing and moving redraw the preview; each redraw puts the background back first.
        QTest::keyClicks(form9->Edit1, QStringLiteral(" and more"));
        form9->ComboBox1->setCurrentIndex(tpTopLeft);
        // At 390 in a picture 400 wide only about ten columns of the text fit, so putting the
        // background back has to cope with an area cut off at the edge.
        form9->ScrollBar1->setValue(390);  // partly off the right edge
        QVERIFY(session->resultPicture() != before);
        form9->close();
        QVERIFY(!form9->TextShown());
        QCOMPARE(firstDifference(before, session->resultPicture()), QString());
        // The screen shows the restored picture too, where the text was.
        const QImage shown = form1->Image2->picture().convertToFormat(QImage::Format_RGB32);
        // Both pictures are brought to one format, so that comparing them compares their pixels
        // and not the way they are stored.
        const QImage restored = toDisplayImage(before).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), restored.size());
        // One pixel near the bottom right corner is compared first because QCOMPARE prints both
        // values, while the check of the whole picture can only say that it failed.
        QCOMPARE(shown.pixel(395, 290), restored.pixel(395, 290));
        QVERIFY(shown == restored);
    }

    void confirmingWritesTheAntiAliasedTextAtTheBottomRight() {
        loadPhoto(gradientPhoto(1000, 700));
        // Copied while no preview is shown; the text step is applied to this copy later to make
        // the expected picture.
        Bitmap expected = session->resultPicture();
        form9->show();
        form9->FormActivate();
        const TextSettings text = form9->textSettings();
        QCOMPARE(text.text, std::string("Graphitorium"));
        QCOMPARE(text.placement, int(tpBottomRight));
        QCOMPARE(text.font, TextFont{});
        QTest::mouseClick(form9->Button1, Qt::LeftButton);
        QVERIFY(!form9->isVisible());
        QVERIFY(!form9->TextShown());
        // Exactly what the text step writes: the preview text is gone, only the final text remains.
        TextSettings step = text;
        // The step gets a copy of the settings, so `text` stays as it was read from the window and
        // can be measured below.
        ApplyTextOverlay(expected, 1000, 700, step, textRasteriser());
        QCOMPARE(firstDifference(expected, session->resultPicture()), QString());
        const TextMeasures m = measureText(text, textRasteriser());
        // The two offsets have opposite signs: 3 is taken off at the right edge but added at the
        // bottom. With a tr of 200 and a th of 40, the bars would stand at 797 and 663.
        QCOMPARE(form9->ScrollBar1->value(), 1000 - 3 - m.tr);
        QCOMPARE(form9->ScrollBar2->value(), 700 + 3 - m.th);
    }

    // A freshly opened photo is its own drawing, shown without a copy: the text written onto the
    // drawing must reach the drawing and its screen picture only, never the photo.
    void textOnAFreshPhotoLeavesThePhotoAsItWas() {
        loadPhoto(gradientPhoto(600, 400));
        const Bitmap photo = session->sourcePicture();
        form9->show();
        form9->FormActivate();
        QTest::mouseClick(form9->Button1, Qt::LeftButton);
        QVERIFY(session->resultPicture() != photo);
        QCOMPARE(firstDifference(photo, session->sourcePicture()), QString());
        // The pictures on screen are checked as well as the session's: Image1 must still match the
        // photo, and Image2 the drawing with the text on it.
        QCOMPARE(firstDifference(photo, fromQImage(form1->Image1->picture())), QString());
        QCOMPARE(firstDifference(session->resultPicture(), fromQImage(form1->Image2->picture())), QString());
    }

    void positionFieldsAcceptOnlyNumbersWithinThePicture() {
        loadPhoto(gradientPhoto(500, 400));
        form9->show();
        form9->FormActivate();
        const int x = form9->ScrollBar1->value();
        // A letter puts the current position back.
        form9->Edit2->setFocus();
        // Does what entering a position field does: the placement becomes user defined, and the
        // position itself stays where it was.
        form9->positionControlEntered();
        QCOMPARE(form9->ComboBox1->currentIndex(), int(tpUserDefined));
        form9->Edit2->setText(QStringLiteral("12a"));
        QCOMPARE(form9->Edit2->text(), QString::number(x));
        // Beyond the width: put back. Within: the text moves and the placement stays user defined.
        form9->Edit2->setText(QStringLiteral("501"));
        QCOMPARE(form9->Edit2->text(), QString::number(x));
        form9->Edit2->setText(QStringLiteral("120"));
        QCOMPARE(form9->ScrollBar1->value(), 120);
        // The bar counts one more than the picture's column: at 120 the text's corner is at column
        // 119.
        QCOMPARE(form9->preview().corner().x, 119);
        QCOMPARE(form9->ComboBox1->currentIndex(), int(tpUserDefined));
        // Center after that moves the text to the middle; the scroll bar's own action makes it user
        // defined again.
        form9->ComboBox1->setCurrentIndex(tpCenter);
        const TextMeasures m = measureText(form9->textSettings(), textRasteriser());
        // Whole-number division drops the remainder: a text 101 wide would stand at (500 - 101) /
        // 2 = 199.
        QCOMPARE(form9->ScrollBar1->value(), (500 - m.tw) / 2);
        QCOMPARE(form9->ScrollBar2->value(), (400 - m.th) / 2);
        // triggerAction emits actionTriggered, which setValue does not, so it stands for a user
        // moving the bar while a placement that sets the value does not count as one.
        form9->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(form9->ComboBox1->currentIndex(), int(tpUserDefined));
        form9->close();
    }

    void commandsThatChangeThePictureTakeThePreviewAwayFirst() {
        loadPhoto(gradientPhoto(300, 200));
        const Bitmap photo = session->resultPicture();
        // A drawing: the window closes first, so its saved background never lands on the new drawing.
        form9->show();
        form9->FormActivate();
        QVERIFY(form9->TextShown());
        appContext().form4->ComboBox1->setCurrentIndex(-1);  // no style: nothing is drawn
        form1->startDrawingTimer(1);
        // Both conditions are needed, because the session is not yet busy while the timer that
        // starts the job is still running.
        QVERIFY(QTest::qWaitFor([&] { return !form1->Timer1->isActive() && !session->isBusy(); }, 60000));
        QVERIFY(!form9->isVisible());
        // Nothing was drawn, so the result must be the photo again, with the preview text gone.
        QCOMPARE(firstDifference(photo, session->resultPicture()), QString());
        // Resizing the photo: closed, then open again with its positions at the new picture's origin.
        form9->show();
        form9->FormActivate();
        form9->ComboBox1->setCurrentIndex(tpCenter);
        QVERIFY(form1->resizesource(150, 100));
        QVERIFY(form9->isVisible());
        // The upper ends of the position bars are the picture's width and height, here those of
        // the resized photo.
        QCOMPARE(form9->ScrollBar1->maximum(), 150);
        QCOMPARE(form9->ScrollBar2->maximum(), 100);
        form9->close();
        // Had the background saved from the 300 by 200 picture been put back after the resize, the
        // result would differ from the source here.
        QCOMPARE(firstDifference(session->sourcePicture(), session->resultPicture()), QString());
    }

    void emptyPositionTextIsReportedAsNotANumber() {
        loadPhoto(gradientPhoto(200, 100));
        form9->show();
        form9->FormActivate();
        QString message;
        // Queued before the field is emptied, because the message box opens inside setText and
        // blocks it until the box is answered. If no box comes up, the message stays empty and the
        // comparison fails.
        QTimer::singleShot(0, [&message] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                box->accept();
            }
        });
        form9->Edit3->setText(QString());
        QCOMPARE(message, QStringLiteral("'' is not a valid integer value"));
        form9->close();
    }

    // The colour and font dialogs speak the interface language however often it changed since the
    // windows were built: Qt's French texts in their titles and the font dialog's writing systems.
    void colourAndFontDialogsSpeakTheInterfaceLanguage() {
        openPhoto(gradientPhoto(60, 40));
        struct Seen {
            QString title, firstWritingSystem;
        };
        // Runs `open`, which returns only when its dialog is closed, and hands back what the
        // queued handler read meanwhile. That is why the handler may hold `seen` by reference.
        // Without a dialog both texts stay empty and the comparisons fail.
        const auto opened = [](const std::function<void()>& open) {
            Seen seen;
            QTimer::singleShot(0, [&seen] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                seen.title = dialog->windowTitle();
                // Takes the first combo box found in the dialog, which only the font dialog's
                // check uses; a dialog without one leaves the text empty.
                if (auto* systems = dialog->findChild<QComboBox*>())
                    seen.firstWritingSystem = systems->itemText(0);
                dialog->reject();
            });
            open();
            return seen;
        };
        // French comes round a second time to show that its texts return after English has
        // replaced them, in windows that were built before the first switch.
        for (const Language language : {Language::French, Language::English, Language::French}) {
            switchLanguage(language);
            const bool french = language == Language::French;
            const QString colour =
                french ? QStringLiteral("Sélectionner une couleur") : QStringLiteral("Select Color");
            QCOMPARE(opened([this] { form5->Shape1MouseDown(); }).title, colour);
            QCOMPARE(opened([this] { form9->BitBtn2Click(); }).title, colour);
            const Seen font = opened([this] { form9->BitBtn1Click(); });
            QCOMPARE(font.title,
                     french ? QStringLiteral("Choisir une police") : QStringLiteral("Select Font"));
            QCOMPARE(font.firstWritingSystem, french ? QStringLiteral("Tous") : QStringLiteral("Any"));
        }
    }

    void bothWindowsInBothLanguages_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("framesCaption");
        QTest::addColumn<QString>("realistic");
        QTest::addColumn<QString>("textCaption");
        QTest::addColumn<QString>("bottomRight");
        // QTest stores plain literals as QString, so they fit the QString columns. The spaces at
        // the ends of some captions are part of the expected text.
        QTest::newRow("English") << int(Language::English) << "Frame parameters"
                                 << "Realistic frame "
                                 << "Add text   "
                                 << "Bottom right";
        QTest::newRow("French") << int(Language::French) << "Paramètres de cadre"
                                << "Cadre réaliste "
                                << "Ajouter du texte   "
                                << "en bas, à droite";
    }

    void bothWindowsInBothLanguages() {
        QFETCH(int, language);
        QFETCH(QString, framesCaption);
        QFETCH(QString, realistic);
        QFETCH(QString, textCaption);
        QFETCH(QString, bottomRight);
        // Both boxes are moved off their start-up entries, so the checks below show that switching
        // the language puts them back to bottom right and realistic.
        form9->ComboBox1->setCurrentIndex(tpCenter);
        form5->ComboBox1->setCurrentIndex(fsSolid);
        switchLanguage(static_cast<Language>(language));
        QCOMPARE(form5->windowTitle(), framesCaption);
        QCOMPARE(form5->ComboBox1->currentIndex(), int(fsRealistic));
        // The entry has no number after a switch; the arrows are what add one, as in "Realistic
        // frame 4".
        QCOMPARE(form5->ComboBox1->currentText(), realistic);
        QCOMPARE(form9->windowTitle(), textCaption);
        QCOMPARE(form9->ComboBox1->currentIndex(), int(tpBottomRight));
        QCOMPARE(form9->ComboBox1->currentText(), bottomRight);
        // Pictures of both windows to look at.
        loadPhoto(gradientPhoto(320, 240));
        form5->show();
        // Draws the preview now, so that the saved picture of the window contains it.
        form5->Timer1Timer();
        const QString suffix =
            language == int(Language::French) ? QStringLiteral("fr") : QStringLiteral("en");
        // Only the saving is checked. The file goes to the temporary folder, with the language in
        // its name so that the two rows do not overwrite each other.
        QVERIFY(form5->grab().save(
            QDir::temp().filePath(QStringLiteral("graphitorium-frames-%1.png").arg(suffix))));
        form5->hide();
        form9->show();
        QVERIFY(form9->grab().save(
            QDir::temp().filePath(QStringLiteral("graphitorium-text-%1.png").arg(suffix))));
        form9->close();
    }

    void theWindowsSettingsDriveTheDrawingAsTheCommandLineDoes() {
        // A lined frame with a narrow margin and a line colour, chosen in the frames window, and a text
        // at the top right, chosen in the text window: the drawing job makes what graphitorium-cli draw
        // makes with the same options.
        const QString path = loadPhoto(gradientPhoto(173, 119));
        form4->ComboBox1->setCurrentIndex(dsPenAndInk);
        // Setting the index does not emit activated, so the choice is announced by hand as if a
        // user had made it.
        emit form4->ComboBox1->activated(dsPenAndInk);
        form4->setPreviewTimer(0);
        form4->CheckBox4->setChecked(true);
        form5->show();
        form5->ComboBox1->setCurrentIndex(fsLined);
        form5->Edit1->selectAll();
        QTest::keyClicks(form5->Edit1, QStringLiteral("37"));
        answerColourDialog(QColor(0x20, 0x40, 0xC0));
        form5->Shape2MouseDown();
        QTest::mouseClick(form5->Button1, Qt::LeftButton);
        QVERIFY(!form5->isVisible());
        form9->Edit1->setText(QStringLiteral("Zoë 2026"));
        form9->ComboBox1->setCurrentIndex(tpTopRight);
        // The font family is left at its default while the command line below names Tahoma, so the
        // comparison relies on the two meaning the same font.
        TextFont font;
        font.size = 12;
        font.bold = true;
        form9->setTextFont(font);
        form9->setTextColour(rgbColour(0x10, 0x90, 0x30));

        form1->startDrawingTimer(1);
        QVERIFY(QTest::qWaitFor([&] { return !form1->Timer1->isActive() && !session->isBusy(); }, 120000));
        const Bitmap byTheProgram = session->resultPicture();
        // The margin counts both sides together: 173 + 37 = 210.
        QCOMPARE(byTheProgram.width(), 173 + 37);
        // The text window's positions followed the placement onto the framed result.
        QCOMPARE(form9->ScrollBar1->maximum(), 173 + 37);
        const TextMeasures m = measureText(form9->textSettings(), textRasteriser());
        // Half the margin is 37 / 2 = 18 with the remainder dropped, and the text stands 3 further
        // in. That puts it at 210 - 21 - tr across and 21 down.
        QCOMPARE(form9->ScrollBar1->value(), 173 + 37 - (18 + 3) - m.tr);
        QCOMPARE(form9->ScrollBar2->value(), 18 + 3);

        const QString output = dir.filePath(QStringLiteral("framed.bmp"));
        const TDrawingParameters p = form4->drawingParameters();
        // The sliders are read back from the window, so the program gets whatever values the
        // chosen style left there, in the order 1, 2, 5, 3.
        const QString sliders =
            QStringLiteral("%1,%2,%3,%4").arg(p.TrackBar1).arg(p.TrackBar2).arg(p.TrackBar5).arg(p.TrackBar3);
        QProcess cli;
        // Texture and softening are not passed, so the program's defaults for them have to agree
        // with what the parameters window holds.
        cli.start(QStringLiteral(GR_CLI_PATH), {QStringLiteral("draw"),
                                                path,
                                                QStringLiteral("-o"),
                                                output,
                                                QStringLiteral("--overwrite"),
                                                QStringLiteral("--style"),
                                                QStringLiteral("ink"),
                                                QStringLiteral("--sliders"),
                                                sliders,
                                                QStringLiteral("--frame"),
                                                QStringLiteral("lined"),
                                                QStringLiteral("--margin"),
                                                QStringLiteral("37"),
                                                QStringLiteral("--line-colour"),
                                                QStringLiteral("2040C0"),
                                                QStringLiteral("--text"),
                                                QStringLiteral("Zoë 2026"),
                                                QStringLiteral("--font"),
                                                QStringLiteral("Tahoma,12,bold"),
                                                QStringLiteral("--text-colour"),
                                                QStringLiteral("109030"),
                                                QStringLiteral("--text-placement"),
                                                QStringLiteral("top-right")});
        // False if the program could not be started or ran for more than two minutes; the exit
        // code means something only after this.
        QVERIFY(cli.waitForFinished(120000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        const Bitmap byTheCommandLine = readPictureFile(QFile::encodeName(output).toStdString());
        QCOMPARE(firstDifference(byTheProgram, byTheCommandLine), QString());
    }

    void theProgramWritesTheTextTheCommandLineWrites() {
        // The texture-only style without texture, softening or frame leaves the photo as it is, so the
        // command line's drawing is the photo with the text; the program writes its text on the same
        // photo through the text window.
        const Bitmap photo = gradientPhoto(211, 97);
        const QString path = loadPhoto(photo);
        // The dash and the accented letters lie outside ASCII, so the text also has to survive
        // both the edit field and the program's argument list.
        form9->Edit1->setText(QStringLiteral("Anna, 2026 — été"));
        TextFont font;
        font.size = 17;
        font.italic = true;
        form9->setTextFont(font);
        form9->setTextColour(rgbColour(0xF0, 0x30, 0x20));
        form9->ComboBox1->setCurrentIndex(tpBottomMiddle);
        form9->show();
        form9->FormActivate();
        // Replaces the preview that FormActivate put up with the final text. No drawing job runs
        // on this side.
        form9->Confirm();
        const Bitmap byTheProgram = session->resultPicture();
        // Makes sure some text was written, so that two untouched photos cannot pass as a match.
        QVERIFY(byTheProgram != photo);

        const QString output = dir.filePath(QStringLiteral("signed.bmp"));
        QProcess cli;
        cli.start(
            QStringLiteral(GR_CLI_PATH),
            {QStringLiteral("draw"), path, QStringLiteral("-o"), output, QStringLiteral("--overwrite"),
             QStringLiteral("--style"), QStringLiteral("texture-only"), QStringLiteral("--no-texture"),
             QStringLiteral("--no-soften-edges"), QStringLiteral("--frame"), QStringLiteral("none"),
             QStringLiteral("--text"), QStringLiteral("Anna, 2026 — été"), QStringLiteral("--font"),
             QStringLiteral("Tahoma,17,italic"), QStringLiteral("--text-colour"), QStringLiteral("F03020"),
             QStringLiteral("--text-placement"), QStringLiteral("bottom-middle")});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        const Bitmap byTheCommandLine = readPictureFile(QFile::encodeName(output).toStdString());
        QCOMPARE(firstDifference(byTheProgram, byTheCommandLine), QString());
    }
};

QTEST_MAIN(FramesTextWindowsTest)
#include "frames_text_windows_test.moc"
