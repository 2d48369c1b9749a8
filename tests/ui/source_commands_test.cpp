// The "Modify source image" menu driven as a user drives it: every photo command against its engine
// filters, the long ones as cancellable jobs, revert after several of them, the busy guard, the
// resize with its refusals, the resize window's fields and keys in both languages, and the same photo
// changed and drawn by the program and by the command-line tool giving the same bytes.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <map>

#include "engine/codecs/picture_file.h"
#include "engine/geometry/geometry.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/pipelines/source_commands.h"
#include "engine/pixel/pixel_ops.h"
#include "engine/styles/style_filters.h"
#include "support/process.h"
#include "support/test_pictures.h"
#include "support/ui_fixture.h"
#include "ui/app/app_context.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/resize/resize_window.h"
#include "ui/widgets/qt_pictures.h"

using namespace gr;

namespace {

// The engine filters each menu command stands for, applied one by one.
using Direct = std::function<void(Bitmap&)>;

}  // namespace

class SourceCommandsTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private:
    TForm10* form10 = nullptr;

    QString loadPhoto(const QString& name, const Bitmap& picture) {
        const QString path = writeBmp(name, picture);
        form1->LoadImageFile(path);
        return path;
    }
    bool waitUntilIdle() {
        return QTest::qWaitFor([&] { return !session->isBusy(); }, 120000);
    }
    // The progress sink the main window installs: every report goes to ReportProgress on its thread.
    void restoreProgressSink() {
        TForm1* form = form1;
        session->job().setProgressSink([form](int step, int steps, int stage, int stages) {
            QMetaObject::invokeMethod(
                form, [=] { form->ReportProgress(step, steps, stage, stages); }, Qt::QueuedConnection);
        });
    }
    // Types text into a field as a user does: select all, then one key press and release per character.
    static void typeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(edit, text);
        }
    }
    void expectFields(const char* width, const char* height, const char* widthPercent,
                      const char* heightPercent) {
        QCOMPARE(form10->Edit1->text(), QString::fromLatin1(width));
        QCOMPARE(form10->Edit2->text(), QString::fromLatin1(height));
        QCOMPARE(form10->Edit3->text(), QString::fromLatin1(widthPercent));
        QCOMPARE(form10->Edit4->text(), QString::fromLatin1(heightPercent));
    }
    void openResizeWindow() {
        form10->show();
        form10->raise();
        form10->activateWindow();
        // The offscreen platform may leave an earlier activation of the main window pending.
        if (!QTest::qWaitFor([&] { return form10->isActiveWindow(); }, 1000))
            QApplication::setActiveWindow(form10);
        QVERIFY(form10->isActiveWindow());
    }

  private slots:
    void initTestCase() {
        openMainWindow();
        form10 = appContext().form10;
        QVERIFY(form10);
    }

    void cleanupTestCase() { destroyWindows(); }

    void init() {
        form10->hide();
        form10->CheckBox1->setChecked(true);
        form4->hide();
        restoreProgressSink();
    }

    // --- The photo commands.

    void eachCommandIsItsEngineFilters_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("parametersShown");
        QTest::newRow("soften") << int(SourceCommand::Soften) << true;
        QTest::newRow("sharpen") << int(SourceCommand::Sharpen) << false;
        QTest::newRow("saturation") << int(SourceCommand::Saturation) << true;
        QTest::newRow("luminosity") << int(SourceCommand::Luminosity) << false;
        QTest::newRow("contrast") << int(SourceCommand::Contrast) << true;
        QTest::newRow("contrast, window hidden") << int(SourceCommand::Contrast) << false;
        QTest::newRow("simplify") << int(SourceCommand::Simplify) << true;
        QTest::newRow("simplify, window hidden") << int(SourceCommand::Simplify) << false;
    }
    void eachCommandIsItsEngineFilters() {
        QFETCH(int, command);
        QFETCH(bool, parametersShown);
        const Bitmap photo = test::photoLikePicture(301, 203, static_cast<std::uint32_t>(command));
        loadPhoto(QStringLiteral("command.bmp"), photo);
        const QString status = form1->Label1->text();
        JobContext plain;
        const std::map<int, std::pair<QAction*, Direct>> commands = {
            {int(SourceCommand::Soften), {form1->Softensourceimage1, [](Bitmap& p) { Soften3x3(p); }}},
            {int(SourceCommand::Sharpen),
             {form1->Augmenterlanettet1,
              [](Bitmap& p) {
                  Sharpen3x3(p);
                  Sharpen3x3(p);
              }}},
            {int(SourceCommand::Saturation),
             {form1->Increasecoloursaturation1,
              [&](Bitmap& p) {
                  AdjustSaturation(p, 10, plain);
                  AdjustSaturation(p, 10, plain);
              }}},
            {int(SourceCommand::Luminosity), {form1->Increasebrightness1, [](Bitmap& p) { Lighten(p, 5); }}},
            {int(SourceCommand::Contrast),
             {form1->Increasecontrast1, [&](Bitmap& p) { BlockContrast(p, 20, plain); }}},
            {int(SourceCommand::Simplify),
             {form1->Rduirelebruit1,
              [&](Bitmap& p) {
                  Bitmap w(p.width(), p.height());
                  MedianFilter(p, w, 5, StyleEnvironment{}, plain);
                  p = w;
                  Sharpen3x3(p);
                  Sharpen3x3(p);
              }}},
        };
        const auto& [action, direct] = commands.at(command);
        QVERIFY(action->isEnabled());
        if (parametersShown) form4->show();
        form4->setPreviewTimer(0);
        bool sawCancelMenu = false;
        // The menu bar's own show event tells that a job's display came up, however fast it ran.
        class ShowWatcher : public QObject {
          public:
            explicit ShowWatcher(bool& seen) : seen_(seen) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Show) seen_ = true;
                return false;
            }

          private:
            bool& seen_;
        } watcher(sawCancelMenu);
        form1->MainMenu2->installEventFilter(&watcher);
        action->trigger();
        QVERIFY(waitUntilIdle());
        form1->MainMenu2->removeEventFilter(&watcher);

        Bitmap expected = photo;
        direct(expected);
        QCOMPARE(session->sourcePicture(), expected);
        QCOMPARE(fromQImage(form1->Image1->picture()), expected);
        // The drawing side keeps what it showed (here the photo as opened); the sizes stay.
        QCOMPARE(session->resultPicture(), photo);
        QCOMPARE(session->SourceWidth(), photo.width());
        QCOMPARE(session->ResultHeight(), photo.height());
        QCOMPARE(form1->Label1->text(), status);
        // The preview follows: 300 ms after the command, or sooner once the window is shown again.
        const bool shownAgain = parametersShown && isLongSourceCommand(SourceCommand(command));
        QCOMPARE(form4->previewTimerInterval(), shownAgain ? 700 : 300);
        QCOMPARE(form4->isVisible(), parametersShown);
        QCOMPARE(sawCancelMenu, isLongSourceCommand(SourceCommand(command)));
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(form1->Label2->isHidden());
        QVERIFY(!session->job().cancelRequested());
    }

    void luminosityTwiceIsTwoSteps() {
        const Bitmap photo = test::photoLikePicture(40, 30, 3);
        loadPhoto(QStringLiteral("twice.bmp"), photo);
        form1->Increasebrightness1Click();
        form1->Increasebrightness1Click();
        Bitmap expected = photo;
        Lighten(expected, 5);
        Lighten(expected, 5);
        QCOMPARE(session->sourcePicture(), expected);
    }

    // Escape (a cancel) while a long command runs leaves the photo exactly as it was. After a
    // cancelled contrast the parameters window stays hidden; after a cancelled simplify it comes
    // back with its preview.
    void cancelRestoresThePhoto_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("cancelAtStage");
        QTest::newRow("contrast, second stage") << int(SourceCommand::Contrast) << 2;
        QTest::newRow("contrast, first stage") << int(SourceCommand::Contrast) << 1;
        QTest::newRow("simplify") << int(SourceCommand::Simplify) << 1;
    }
    void cancelRestoresThePhoto() {
        QFETCH(int, command);
        QFETCH(int, cancelAtStage);
        const Bitmap photo = test::photoLikePicture(400, 300, 5);
        loadPhoto(QStringLiteral("cancel.bmp"), photo);
        form4->show();
        form4->setPreviewTimer(0);
        // The user's Escape lands in the chosen stage: sent from the progress report itself.
        TForm1* form = form1;
        session->job().setProgressSink([form, cancelAtStage](int step, int steps, int stage, int stages) {
            if (stage == cancelAtStage && step == 2) {
                QMetaObject::invokeMethod(
                    form, [form] { QTest::keyClick(form->ScrollBox1, Qt::Key_Escape); },
                    Qt::BlockingQueuedConnection);
            }
            QMetaObject::invokeMethod(
                form, [=] { form->ReportProgress(step, steps, stage, stages); }, Qt::QueuedConnection);
        });
        if (command == int(SourceCommand::Contrast)) {
            form1->Increasecontrast1Click();
        } else {
            form1->Rduirelebruit1Click();
        }
        QVERIFY(session->isBusy());
        QVERIFY(!form4->isVisible());
        QVERIFY(waitUntilIdle());
        restoreProgressSink();
        QCOMPARE(session->sourcePicture(), photo);
        QCOMPARE(fromQImage(form1->Image1->picture()), photo);
        QVERIFY(!session->job().cancelRequested());
        QVERIFY(form1->MainMenu1->isVisible());
        QVERIFY(form1->Label2->isHidden());
        const bool simplify = command == int(SourceCommand::Simplify);
        QCOMPARE(form4->isVisible(), simplify);
        QCOMPARE(form4->previewTimerInterval(), simplify ? 700 : 0);  // shown again, or left alone
        // The next command runs to its end.
        form1->Increasecontrast1Click();
        QVERIFY(waitUntilIdle());
        QVERIFY(session->sourcePicture() != photo);
    }

    void revertAfterSeveralCommandsReadsTheFileAgain() {
        const Bitmap photo = test::photoLikePicture(120, 90, 7);
        loadPhoto(QStringLiteral("revert.bmp"), photo);
        form1->Softensourceimage1Click();
        form1->Augmenterlanettet1Click();
        form1->Increasecoloursaturation1Click();
        form1->Increasecontrast1Click();
        QVERIFY(waitUntilIdle());
        QVERIFY(form1->resizesource(60, 45));
        QVERIFY(session->sourcePicture() != photo);
        form1->Reverttooriginalsourceimage1Click();
        QCOMPARE(session->sourcePicture(), photo);
        QCOMPARE(session->resultPicture(), photo);
        QCOMPARE(session->SourceWidth(), 120);
        QCOMPARE(session->ResultHeight(), 90);
        QVERIFY(form1->Reverttooriginalsourceimage1->isEnabled());
    }

    void busyRefusesThePhotoCommands() {
        const Bitmap photo = test::photoLikePicture(50, 40, 2);
        loadPhoto(QStringLiteral("busy.bmp"), photo);
        session->job().setBusy(true);
        test::ModalAnswerer closer;
        closer.acceptEveryMessageBox();
        // Should the resize window come up after all, this closes it, and the test fails instead of waiting.
        QTimer guard;
        connect(&guard, &QTimer::timeout, form10, &QDialog::reject);
        guard.start(3000);
        for (QAction* action :
             {form1->Redimensionnerlimagesource1, form1->Softensourceimage1, form1->Augmenterlanettet1,
              form1->Increasecoloursaturation1, form1->Increasebrightness1, form1->Increasecontrast1,
              form1->Rduirelebruit1}) {
            action->trigger();
            QVERIFY2(!form10->isVisible(), qPrintable(action->text()));
        }
        // The tool button does not pop the menu up either.
        QTest::mouseClick(form1->Image9, Qt::LeftButton);
        QVERIFY(!form1->Improvesourceimage1->isVisible());
        QVERIFY(!form1->resizesource(20, 20));
        QTRY_COMPARE(closer.messages.size(), 1);
        QCOMPARE(closer.messages.first(),
                 QStringLiteral("The picture cannot be resized while a drawing is being made."));
        session->job().setBusy(false);
        QCOMPARE(session->sourcePicture(), photo);
        QCOMPARE(session->SourceWidth(), 50);
    }

    void aPhotoDroppedDuringALongCommandStays() {
        loadPhoto(QStringLiteral("long.bmp"), test::photoLikePicture(1200, 900, 8));
        const Bitmap dropped = test::photoLikePicture(70, 50, 9);
        const QString droppedPath = writeBmp(QStringLiteral("dropped.bmp"), dropped);
        form1->Rduirelebruit1Click();
        QVERIFY(session->isBusy());
        form1->LoadImageFile(droppedPath);
        QVERIFY(waitUntilIdle());
        QCOMPARE(session->sourcePicture(), dropped);
        QCOMPARE(session->resultPicture(), dropped);
        QCOMPARE(session->SourceWidth(), 70);
        QVERIFY(!session->job().cancelRequested());
    }

    // --- resizesource.

    void resizeSetsTheDocument() {
        const Bitmap photo = test::photoLikePicture(1000, 800, 4);
        const QString path = loadPhoto(QStringLiteral("big.bmp"), photo);
        form4->show();
        form4->setPreviewTimer(0);
        form1->setZoom(50);
        QVERIFY(form1->resizesource(500, 400));
        Bitmap expected(500, 400);
        ResampleBilinear(photo, expected);
        QCOMPARE(session->sourcePicture(), expected);
        QCOMPARE(session->resultPicture(), expected);
        for (int size : {session->SourceWidth(), session->ResultWidth()})
            QCOMPARE(size, 500);
        for (int size : {session->SourceHeight(), session->ResultHeight()})
            QCOMPARE(size, 400);
        QCOMPARE(form1->zoom(), 100);
        QCOMPARE(form1->Image1->size(), QSize(500, 400));
        QCOMPARE(form1->Image2->size(), QSize(500, 400));
        QCOMPARE(form4->previewCrop().left, 150);
        QCOMPARE(form4->previewCrop().top, 0);
        QCOMPARE(form4->previewTimerInterval(), 200);
        QCOMPARE(form1->Label1->text(), path + QStringLiteral(" - 500x400"));

        // After a paste the status text still names the last opened file, with the new size.
        QApplication::clipboard()->setImage(toDisplayImage(test::photoLikePicture(90, 60, 1)));
        form1->Colleruneimagedepuislepressepapier1Click();
        QVERIFY(form1->resizesource(45, 30));
        QCOMPARE(form1->Label1->text(), path + QStringLiteral(" - 45x30"));
        QCOMPARE(form4->previewCrop().left, 0);
    }

    void impossibleSizesAreRefused_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("message");
        QTest::newRow("no width")
            << 0 << 40
            << "The picture cannot be resized to 0 x 40 pixels: width and height must be "
               "at least 2 pixels.";
        QTest::newRow("one pixel high")
            << 40 << 1
            << "The picture cannot be resized to 40 x 1 pixels: width and height must "
               "be at least 2 pixels.";
        QTest::newRow("too wide")
            << 70000 << 10
            << "The picture cannot be resized to 70000 x 10 pixels: a picture may have at "
               "most 65535 pixels a side and 100000000 pixels in all.";
        QTest::newRow("too many pixels")
            << 40000 << 40000
            << "The picture cannot be resized to 40000 x 40000 pixels: a picture may "
               "have at most 65535 pixels a side and 100000000 pixels in all.";
    }
    void impossibleSizesAreRefused() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, message);
        const Bitmap photo = test::photoLikePicture(60, 40, 6);
        loadPhoto(QStringLiteral("refused.bmp"), photo);
        form1->Softensourceimage1Click();
        const Bitmap softened = session->sourcePicture();
        const QString status = form1->Label1->text();
        test::ModalAnswerer closer;
        closer.acceptEveryMessageBox();
        QVERIFY(!form1->resizesource(width, height));
        QTRY_COMPARE(closer.messages, QStringList{message});
        QCOMPARE(session->sourcePicture(), softened);
        QCOMPARE(session->resultPicture(), photo);
        QCOMPARE(session->SourceWidth(), 60);
        QCOMPARE(session->ResultHeight(), 40);
        QCOMPARE(form1->Label1->text(), status);
    }

    // --- The resize window.

    void resizeWindowOpensWithTheSourceSize() {
        loadPhoto(QStringLiteral("window.bmp"), test::photoLikePicture(1024, 768, 1));
        openResizeWindow();
        expectFields("1024", "768", "100", "100");
        QCOMPARE(form10->ScrollBar1->minimum(), 1);
        QCOMPARE(form10->ScrollBar1->maximum(), 3072);
        QCOMPARE(form10->ScrollBar2->maximum(), 2304);
        QCOMPARE(form10->ScrollBar1->value(), 1024);
        QCOMPARE(form10->ScrollBar2->value(), 768);
        QVERIFY(form10->CheckBox1->isChecked());
        QCOMPARE(form10->size(), QSize(337, 113));
        // Nothing typed survives a closing.
        typeInto(form10->Edit1, QStringLiteral("300"));
        form10->Button2->click();
        QVERIFY(!form10->isVisible());
        QCOMPARE(session->SourceWidth(), 1024);
        openResizeWindow();
        expectFields("1024", "768", "100", "100");
    }

    void resizeWindowKeepsItsFieldsConsistent() {
        loadPhoto(QStringLiteral("fields.bmp"), test::photoLikePicture(1024, 768, 1));
        openResizeWindow();
        test::ModalAnswerer closer;
        closer.acceptEveryMessageBox();
        // Width in pixels, the ratio kept.
        typeInto(form10->Edit1, QStringLiteral("512"));
        expectFields("512", "384", "50", "50");
        QCOMPARE(form10->ScrollBar1->value(), 512);
        QCOMPARE(form10->ScrollBar2->value(), 384);
        // Height in pixels: three decimals of the ratio, 651 x 1024 div 1000.
        typeInto(form10->Edit2, QStringLiteral("500"));
        expectFields("666", "500", "65", "65");
        // Per cent above 300 is cut to 300.
        typeInto(form10->Edit3, QStringLiteral("350"));
        expectFields("3072", "2304", "300", "300");
        // Pixels above three times the size are cut too.
        typeInto(form10->Edit2, QStringLiteral("9999"));
        expectFields("3072", "2304", "300", "300");
        // A non-digit resets that group to the photo's size; the ratio brings the other along.
        typeInto(form10->Edit2, QStringLiteral("abc"));
        expectFields("1024", "768", "100", "100");
        // 0 per cent gives the scroll bar's least size, 1.
        typeInto(form10->Edit3, QStringLiteral("0"));
        expectFields("1", "0", "0", "0");
        QCOMPARE(form10->ScrollBar2->value(), 1);
        // An emptied pixel field reads 0; the bar shows 1.
        typeInto(form10->Edit1, QString());
        QCOMPARE(form10->Edit1->text(), QStringLiteral("0"));
        QCOMPARE(form10->ScrollBar1->value(), 1);
        QCOMPARE(form10->Edit3->text(), QStringLiteral("0"));

        // Without the ratio the groups are independent.
        form10->CheckBox1->click();
        QVERIFY(!form10->CheckBox1->isChecked());
        typeInto(form10->Edit1, QStringLiteral("800"));
        typeInto(form10->Edit4, QStringLiteral("25"));
        expectFields("800", "192", "78", "25");
        // Checking it again recomputes the height from the width, and gives the width's bar the focus.
        form10->CheckBox1->click();
        expectFields("800", "599", "78", "78");  // 781 x 768 div 1000
        QVERIFY(form10->ScrollBar1->hasFocus());
        // The focused scroll bar moves its group; the ratio brings the other along.
        form10->ScrollBar1->setValue(2048);
        expectFields("2048", "1536", "200", "200");
        QCOMPARE(form10->ScrollBar2->value(), 1536);
        // A bar moved by anyone but the user (it has no focus) changes no field.
        form10->ScrollBar2->setValue(100);
        expectFields("2048", "1536", "200", "200");
        QVERIFY(closer.messages.isEmpty());
        form10->Button2->click();
    }

    void resizeWindowConversionFailures() {
        loadPhoto(QStringLiteral("convert.bmp"), test::photoLikePicture(1024, 768, 1));
        openResizeWindow();
        test::ModalAnswerer closer;
        closer.acceptEveryMessageBox();
        // Digits too many for a 32-bit number (pasted: typing would be cut at three times the size).
        form10->Edit1->setText(QStringLiteral("99999999999"));
        QTest::keyClick(form10->Edit1, Qt::Key_End);
        QTRY_VERIFY(!closer.messages.isEmpty());
        QCOMPARE(closer.messages.last(), QStringLiteral("'99999999999' is not a valid integer value"));
        QCOMPARE(form10->Edit2->text(), QStringLiteral("768"));
        // An empty pixel field at "OK" (emptied without a key): the message, and the window stays.
        form10->Edit1->setText(QString());
        closer.messages.clear();
        form10->Button1->click();
        QTRY_COMPARE(closer.messages, QStringList{QStringLiteral("'' is not a valid integer value")});
        QVERIFY(form10->isVisible());
        QCOMPARE(session->SourceWidth(), 1024);
        // A size the main window refuses is explained, and the window stays for a correction.
        form10->Edit1->setText(QStringLiteral("1"));
        closer.messages.clear();
        form10->Button1->click();
        QTRY_COMPARE(closer.messages.size(), 1);
        QVERIFY(closer.messages.first().contains(QStringLiteral("at least 2 pixels")));
        QVERIFY(form10->isVisible());
        QCOMPARE(session->SourceWidth(), 1024);
        // Letters at "OK" (pasted, no key) fall back to the photo's size.
        form10->Edit1->setText(QStringLiteral("12a"));
        closer.messages.clear();
        form10->Button1->click();
        QVERIFY(!form10->isVisible());
        QVERIFY(closer.messages.isEmpty());
        QCOMPARE(session->SourceWidth(), 1024);
        QCOMPARE(session->SourceHeight(), 768);
    }

    void enterInAnyFieldResizes() {
        const Bitmap photo = test::photoLikePicture(1024, 768, 1);
        loadPhoto(QStringLiteral("enter.bmp"), photo);
        form1->setZoom(40);
        openResizeWindow();
        typeInto(form10->Edit3, QStringLiteral("25"));
        QTest::keyClick(form10->Edit3, Qt::Key_Return);
        QVERIFY(!form10->isVisible());
        QCOMPARE(form1->zoom(), 100);
        QCOMPARE(session->SourceWidth(), 256);
        QCOMPARE(session->SourceHeight(), 192);
        Bitmap expected(256, 192);
        ResampleBilinear(photo, expected);
        QCOMPARE(session->sourcePicture(), expected);
        // And through the menu, modally, with Enter on the check box.
        QTimer::singleShot(100, this, [this] {
            typeInto(form10->Edit1, QStringLiteral("128"));
            QTest::keyClick(form10->CheckBox1, Qt::Key_Enter);
        });
        form1->Redimensionnerlimagesource1->trigger();
        QVERIFY(!form10->isVisible());
        QCOMPARE(session->SourceWidth(), 128);
        QCOMPARE(session->SourceHeight(), 96);
    }

    void resizeWindowInBothLanguages() {
        loadPhoto(QStringLiteral("languages.bmp"), test::photoLikePicture(1024, 768, 1));
        struct Expected {
            Language language;
            const char* file;
            QString title, width, height, ratio, cancel, menu, contrast;
        };
        const Expected cases[] = {
            {Language::English, "graphitorium-resize-en.png", QStringLiteral("Resize source image"),
             QStringLiteral("Width  "), QStringLiteral("Height  "), QStringLiteral("Keep image ratio   "),
             QStringLiteral("cancel"), QStringLiteral("Resize source image..."),
             QStringLiteral("Increase contrast")},
            {Language::French, "graphitorium-resize-fr.png", QStringLiteral("Redimensionner l'image source"),
             QStringLiteral("Largeur  "), QStringLiteral("Hauteur  "),
             QStringLiteral("Conserver les proportions   "), QStringLiteral("annuler"),
             QStringLiteral("Redimensionner l'image source..."), QStringLiteral("Augmenter  le contraste")},
        };
        for (const Expected& e : cases) {
            switchLanguage(e.language);
            openResizeWindow();
            QCOMPARE(form10->windowTitle(), e.title);
            QCOMPARE(form10->Label1->text(), e.width);
            QCOMPARE(form10->Label2->text(), e.height);
            QCOMPARE(form10->CheckBox1->text(), e.ratio);
            QCOMPARE(form10->Button2->text(), e.cancel);
            QCOMPARE(form10->Button1->text(), QStringLiteral("OK"));
            QCOMPARE(form10->Label3->text(), QStringLiteral("%  "));
            QCOMPARE(form1->Redimensionnerlimagesource1->text(), e.menu);
            QCOMPARE(form1->Increasecontrast1->text(), e.contrast);
            const QImage shot = form10->grab().toImage();
            QCOMPARE(shot.size(), QSize(337, 113));
            shot.save(QDir::temp().filePath(QString::fromLatin1(e.file)));
            // Every control lies inside the window.
            for (QWidget* control : form10->Client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                QVERIFY2(form10->Client->rect().contains(control->geometry()),
                         qPrintable(control->objectName()));
            form10->Button2->click();
        }
        switchLanguage(Language::English);
    }

    // --- One photo, the same commands, by the program and by the command-line tool.

    void theCommandLineToolGivesTheSameBytes() {
        const QString photoFile = path(QStringLiteral("same.jpg"));
        writePictureFile(test::photoLikePicture(260, 190, 11), QFile::encodeName(photoFile).toStdString());
        form1->LoadImageFile(photoFile);
        for (QAction* action :
             {form1->Softensourceimage1, form1->Augmenterlanettet1, form1->Increasecoloursaturation1,
              form1->Increasebrightness1, form1->Increasecontrast1, form1->Rduirelebruit1}) {
            action->trigger();
            QVERIFY(waitUntilIdle());
        }
        openResizeWindow();
        typeInto(form10->Edit1, QStringLiteral("151"));
        QTest::keyClick(form10->Edit1, Qt::Key_Return);
        QCOMPARE(session->SourceWidth(), 151);
        // The style as a user picks it: the sliders come to its preset with the next preview.
        form4->show();
        form4->ComboBox1->setCurrentIndex(dsPenAndInk);
        form4->Timer1Timer();
        form1->startDrawingTimer(1);
        QVERIFY(QTest::qWaitFor([&] { return !form1->Timer1->isActive() && !session->isBusy(); }, 120000));
        QVERIFY(session->resultPicture().width() > 151);  // framed

        const QByteArray out = QFile::encodeName(path(QStringLiteral("same-cli.bmp")));
        const test::ProgramRun cli = test::runProgram(
            GR_CLI_PATH,
            {"draw", QFile::encodeName(photoFile).toStdString(), "-o", out.toStdString(), "--style", "ink",
             "--before", "soften,sharpen,saturation,luminosity,contrast,simplify,resize:151x"},
            QFile::encodeName(dir.path()).toStdString());
        QVERIFY2(cli.status == 0, cli.err.c_str());
        QCOMPARE(readPictureFile(out.toStdString()), session->resultPicture());
        form4->hide();
    }
};

QTEST_MAIN(SourceCommandsTest)
#include "source_commands_test.moc"
