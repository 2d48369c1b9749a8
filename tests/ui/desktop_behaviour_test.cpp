// How the program's windows behave on a desktop, in the part Qt decides before any window manager
// sees it: which window a dialog is put above, windows brought back from minimised, the flags of the
// fixed-size parameters window, shortcuts that work wherever the focus is, the status text elided to
// the bar's width, Qt's own texts in the interface language, and controls that cannot act looking so.
// What only a real desktop shows (stacking, focus, keys) is checked end to end in tests/desktop/.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "engine/codecs/picture_file.h"
#include "support/ui_fixture.h"
#include "ui/app/app_context.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/status_panel.h"
#include "ui/parameters/parameters_window.h"
#include "ui/widgets/window_stack.h"

using namespace gr;

class DesktopBehaviourTest : public QObject, public test::UiFixture {
    Q_OBJECT

    // Shows a dialog the way the program does (exec, from `owner`) and reports the window its native
    // window was made a transient of, while it is up.
    QWindow* transientParentWhileShown(QDialog* dialog) {
        QWindow* seen = nullptr;
        QTimer::singleShot(0, dialog, [dialog, &seen] {
            seen = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
            dialog->reject();
        });
        dialog->exec();
        return seen;
    }

  private slots:
    void initTestCase() {
        QApplication::setApplicationName(QStringLiteral("Graphitorium"));
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        TWindowKeeper::install();
        createWindows();
        form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(form1));
    }

    void cleanupTestCase() {
        switchLanguage(Language::English);
        destroyWindows();
    }

    void init() {
        form4->hide();
        form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form1));
    }

    // --- Dialogs above every window.

    void dialogsGoAboveTheTopProgramWindow() {
        // The main window alone: a dialog of its own goes above it.
        QCOMPARE(topProgramWindow(), form1);
        QCOMPARE(transientParentWhileShown(form1->SavePictureDialog1), form1->windowHandle());

        // With the parameters window up, above the main window, every dialog goes above that one,
        // whichever window asked for it and whichever has the focus.
        form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(form4));
        form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form1));
        QCOMPARE(topProgramWindow(), form4);
        QCOMPARE(transientParentWhileShown(form1->OpenPictureDialog1), form4->windowHandle());
        QCOMPARE(transientParentWhileShown(form1->SavePictureDialog1), form4->windowHandle());
        QMessageBox fromMain(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("question"),
                             QMessageBox::Ok | QMessageBox::Cancel, form1);
        QCOMPARE(transientParentWhileShown(&fromMain), form4->windowHandle());
        QMessageBox parentless(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("note"));
        QCOMPARE(transientParentWhileShown(&parentless), form4->windowHandle());

        // A dialog opened over a modal dialog goes above that one.
        QWindow* nested = nullptr;
        QMessageBox outer(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("outer"), QMessageBox::Ok,
                          form1);
        QTimer::singleShot(0, &outer, [&] {
            QMessageBox inner(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("inner"),
                              QMessageBox::Ok, form1);
            nested = transientParentWhileShown(&inner);
            outer.reject();
        });
        outer.exec();
        QCOMPARE(nested, outer.windowHandle());

        // A minimised window is nothing to stay above.
        form4->showMinimized();
        QTRY_VERIFY(form4->isMinimized());
        QCOMPARE(topProgramWindow(), form1);
        form4->showNormal();
    }

    void aClosingDialogTakesItsCompletionListWithIt() {
        // The file dialog accepts a typed name while its completion list is up; the list must not
        // outlive the dialog. Here the dialog closes with the list showing, as it does on Return.
        const QString folder = dir.filePath(QStringLiteral("completion"));
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"photo-one.jpg", "photo-two.jpg"}) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFileDialog* dialog = form1->OpenPictureDialog1;
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setDirectory(folder);
        auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameField && nameField->completer());
        QAbstractItemView* list = nameField->completer()->popup();
        bool listWasUp = false;
        QTimer::singleShot(0, dialog, [&] {
            // Typed once the dialog lists the folder, as a user sees it: the completion list offers only
            // what the dialog's file model has read so far, which happens in the background.
            QTRY_VERIFY(dialog->isActiveWindow());
            auto* files = dialog->findChild<QFileSystemModel*>();
            QTRY_VERIFY(files && files->rowCount(files->index(folder)) == 2);
            nameField->setFocus();
            QTest::keyClicks(nameField, QStringLiteral("photo"));
            QTRY_VERIFY(list->isVisible());
            listWasUp = true;
            dialog->reject();
        });
        dialog->exec();
        QVERIFY(listWasUp);
        QVERIFY(!list->isVisible());
    }

    // --- Windows brought back.

    void reopeningRestoresAMinimisedParametersWindow() {
        struct Case {
            const char* name;
            std::function<void()> reopen;
        };
        const QString photo = dir.filePath(QStringLiteral("reopen.jpg"));
        writeFileAtomically(QFile::encodeName(photo).toStdString(), encodeJpeg(Bitmap(40, 30), 90));
        const Case cases[] = {
            {"F10", [this] { QTest::keyClick(form1, Qt::Key_F10); }},
            {"tool button", [this] { QTest::mouseClick(form1->Image12, Qt::LeftButton); }},
            {"photo opened", [this] { form4->previewReset(); }},
        };
        for (const Case& c : cases) {
            form4->show();
            QVERIFY(QTest::qWaitForWindowExposed(form4));
            form4->showMinimized();
            QTRY_VERIFY2(form4->isMinimized(), c.name);
            form1->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form1));
            c.reopen();
            QTRY_VERIFY2(!form4->isMinimized() && form4->isVisible(), c.name);
            QTRY_VERIFY2(form4->isActiveWindow(), c.name);
        }
        form4->setPreviewTimer(0);

        // A maximised window stays maximised when it comes back.
        QWidget plain;
        plain.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        plain.setWindowState(plain.windowState() | Qt::WindowMinimized);
        QTRY_VERIFY(plain.isMinimized());
        bringBack(&plain);
        QTRY_VERIFY(!plain.isMinimized());
        QVERIFY(plain.windowState() & Qt::WindowMaximized);
    }

    void parametersWindowIsAFixedToolWindowOfTheMainWindow() {
        const Qt::WindowFlags flags = form4->windowFlags();
        QCOMPARE(form4->windowType(), Qt::Tool);
        QCOMPARE(form4->parentWidget(), form1);
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(flags & Qt::MSWindowsFixedSizeDialogHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(form4));
        QCOMPARE(form4->minimumSize(), form4->maximumSize());
    }

    // --- Shortcuts wherever the focus is.

    void mainCommandsAnswerFromTheParametersWindow() {
        for (QAction* action :
             {form1->Openpicture1, form1->Savepicture1, form1->Copierledessindanslepressepapier1,
              form1->Reverttooriginalsourceimage1, form1->Sketchit1, form1->Quit1}) {
            QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
        }
        // Ctrl+S typed into the parameters window opens the save dialog.
        form4->show();
        form4->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form4));
        bool opened = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, form1, [&] {
            if (!form1->SavePictureDialog1->isVisible()) return;
            opened = true;
            form1->SavePictureDialog1->reject();
        });
        watch.start(20);
        QTest::keyClick(form4->ComboBox1, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(opened);
        form4->setPreviewTimer(0);
    }

    void quitStaysAvailableWhileTheMenuIsSwapped() {
        // During a drawing the menu bar holds only "Cancel operation"; Ctrl+Q still has a visible home.
        QVERIFY(form1->actions().contains(form1->Quit1));
    }

    // --- The status text.

    void statusTextElidesTheMiddleOfThePathToTheBarsWidth() {
        const QFontMetrics metrics(form1->Label1->font());
        const QString folder =
            QStringLiteral("/home/someone/Pictures/a rather long folder name/2024/summer/");
        const QString text = folder + QStringLiteral("holiday 2024.jpg - 600x400");
        const int whole = metrics.horizontalAdvance(text);
        const int nameAndSize = metrics.horizontalAdvance(QStringLiteral("holiday 2024.jpg - 600x400"));
        struct Case {
            int width;
            const char* expectation;
        };
        for (const int width :
             {whole + 10, whole, whole - 40, nameAndSize + 60, nameAndSize + 5, nameAndSize - 30,
              metrics.horizontalAdvance(QStringLiteral(" - 600x400")) + 3}) {
            const QString shown = elideStatusText(text, metrics, width);
            QVERIFY2(metrics.horizontalAdvance(shown) <= std::max(width, 0), qPrintable(shown));
            QVERIFY2(shown.endsWith(QStringLiteral(" - 600x400")), qPrintable(shown));
            if (width >= whole) {
                QCOMPARE(shown, text);
                continue;
            }
            if (width >= metrics.horizontalAdvance(QStringLiteral("\u2026 - 600x400")))
                QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
            if (width > nameAndSize + metrics.horizontalAdvance(QStringLiteral("\u2026/"))) {
                // The name is whole; the folder gave way in its middle, keeping its start when room is left.
                QVERIFY2(shown.endsWith(QStringLiteral("/holiday 2024.jpg - 600x400")), qPrintable(shown));
                if (width >= nameAndSize + 60)
                    QVERIFY2(shown.startsWith(QStringLiteral("/h")), qPrintable(shown));
            }
        }
        // A text without the separator is elided like any other.
        QVERIFY(
            elideStatusText(QStringLiteral("no separator here at all"), metrics, 40).contains(QChar(0x2026)));

        // On screen: the label follows the bar's width, and text() keeps the whole text.
        form1->showNormal();
        form1->resize(700, 500);
        QTRY_COMPARE(form1->Label1->width(), form1->Panel2->width() - 12);
        const QString deep = folder + folder.mid(1) + QStringLiteral("holiday 2024.jpg - 600x400");
        QVERIFY(metrics.horizontalAdvance(deep) > 700);
        form1->Label1->setText(deep);
        QCOMPARE(form1->Label1->text(), deep);
        QCOMPARE(form1->Label1->shownText(),
                 elideStatusText(deep, metrics, form1->Label1->contentsRect().width()));
        QVERIFY(form1->Label1->shownText().endsWith(QStringLiteral("/holiday 2024.jpg - 600x400")));
        QVERIFY(form1->Label1->shownText() != deep);
        form1->resize(metrics.horizontalAdvance(deep) + 100, 500);
        QTRY_COMPARE(form1->Label1->width(), form1->Panel2->width() - 12);
        QCOMPARE(form1->Label1->shownText(), deep);
        form1->Label1->setText(QString());
    }

    // --- Qt's own texts follow the language.

    void qtDialogTextsFollowTheLanguage() {
        const QString catalogue =
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_fr.qm");
        QVERIFY2(QFile::exists(catalogue), "qt6-translations-l10n is missing: run scripts/setup");
        const auto cancelText = [] {
            QDialogButtonBox buttons(QDialogButtonBox::Cancel);
            return buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
        };
        const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
        switchLanguage(Language::French);
        QCOMPARE(cancelText(), QStringLiteral("Annuler"));
        QVERIFY2(lookIn() != QStringLiteral("Look in:") && !lookIn().isEmpty(), qPrintable(lookIn()));
        // Back and forth: each switch replaces the catalogue, none piles up.
        switchLanguage(Language::English);
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
        QCOMPARE(lookIn(), QStringLiteral("Look in:"));
        switchLanguage(Language::French);
        switchLanguage(Language::French);
        QCOMPARE(cancelText(), QStringLiteral("Annuler"));
        switchLanguage(Language::English);
    }

    // The type column of the open dialog's list names a folder in the interface language: Qt 6 asks
    // for it under another name than the one the French catalogue holds it under.
    void fileDialogsTypeColumnFollowsTheLanguage() {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("holiday")));
        const QString holiday = QDir(folder.path()).filePath(QStringLiteral("holiday"));
        const auto typeShown = [&] {
            QFileDialog* dialog = form1->OpenPictureDialog1;
            QString type;
            QTimer::singleShot(0, dialog, [&] {
                auto* files = dialog->findChild<QFileSystemModel*>();
                QTRY_VERIFY(files && files->index(holiday).isValid() &&
                            !files->type(files->index(holiday)).isEmpty());
                type = files->index(holiday).siblingAtColumn(2).data().toString();
                dialog->reject();
            });
            dialog->setDirectory(folder.path());
            dialog->exec();
            return type;
        };
        switchLanguage(Language::French);
        QCOMPARE(typeShown(), QStringLiteral("Dossier"));
        switchLanguage(Language::English);
        QCOMPARE(QFileIconProvider().type(QFileInfo(holiday)), QStringLiteral("Folder"));
    }

    // --- Controls that cannot act do not look usable.

    void controlsThatCannotActLookDisabled() {
        // The revert button follows its menu command: disabled until a file has been opened.
        QCOMPARE(form1->Image11->isEnabled(), form1->Reverttooriginalsourceimage1->isEnabled());
        form1->Reverttooriginalsourceimage1->setEnabled(false);
        QVERIFY(!form1->Image11->isEnabled());
        const QString photo = dir.filePath(QStringLiteral("revert.jpg"));
        writeFileAtomically(QFile::encodeName(photo).toStdString(), encodeJpeg(Bitmap(20, 10), 90));
        form1->LoadImageFile(photo);
        QVERIFY(form1->Reverttooriginalsourceimage1->isEnabled());
        QVERIFY(form1->Image11->isEnabled());
    }
};

QTEST_MAIN(DesktopBehaviourTest)
#include "desktop_behaviour_test.moc"
