// The interface languages: the start-up choice from the locale, the switch rewriting every caption of
// the main window and the drawing parameters window (trailing blanks included), and its side effects.

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <functional>

#include "engine/parameters/drawing_parameters.h"
#include "graphitorium/version.h"
#include "support/ui_fixture.h"
#include "ui/app/app_context.h"
#include "ui/batch/batch_window.h"
#include "ui/frames/frames_window.h"
#include "ui/info/about_window.h"
#include "ui/info/donation_window.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/printing/print_window.h"
#include "ui/resize/resize_window.h"
#include "ui/text/text_window.h"

using namespace gr;

namespace {

// Counts plain spaces from the end backwards. An empty text gives 0, a text of nothing but spaces
// gives its whole length, and "Drawing style" gives 0 because the blank inside it is never
// reached.
int trailingBlanks(const QString& text) {
    int n = 0;
    // The size is tested first, so the index never falls below 0. With "ab  " the loop looks at
    // positions 3, 2 and 1, stops at the b and leaves n at 2.
    while (n < text.size() && text[text.size() - 1 - n] == QLatin1Char(' '))
        ++n;
    return n;
}

}  // namespace

// Two kinds of test share this class. Some ask the language functions directly for a locale's
// language, a caption, a failure text or a dialog filter; the others call the switch or the
// start-up choice and read the result from the windows. Both kinds run between init and cleanup,
// so each test function and data row gets newly created windows, reached through the fixture's
// form1 and form4 or through appContext.
class LanguagesTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private slots:
    void init() {
        createWindows();
        form4->setPreviewTimer(0);
    }

    // The default locale is state of the whole process, so it is put back here for the tests that
    // follow the start-up one.
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        destroyWindows();
    }

    // The expected language stands as a bool in each row and becomes a Language in the test, which
    // runs once per row.
    void languageFollowsTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("french");
        for (const char* name : {"fr_FR", "fr_BE", "fr_CA", "fr_CH", "fr_LU"})
            QTest::newRow(name) << name << true;
        // Other French-speaking places, and the other languages of those countries, get English.
        for (const char* name : {"fr_MC", "fr_SN", "en_US", "en_CA", "nl_BE", "de_CH", "de_LU", "C"})
            QTest::newRow(name) << name << false;
    }
    void languageFollowsTheLocale() {
        QFETCH(QString, locale);
        QFETCH(bool, french);
        // The locale is passed in directly, so neither the default locale nor any window plays a
        // part; the next test covers the way through the default.
        QCOMPARE(languageForLocale(QLocale(locale)), french ? Language::French : Language::English);
    }

    void startUpSwitchesToTheLocalesLanguage() {
        // The default locale has to be set before the choice, since chooseStartupLanguage takes no
        // argument.
        QLocale::setDefault(QLocale(QStringLiteral("fr_CA")));
        chooseStartupLanguage();
        QCOMPARE(currentLanguage(), Language::French);
        QCOMPARE(form4->windowTitle(), QStringLiteral("Paramètres de dessin"));
        QCOMPARE(form1->Openpicture1->text(), QStringLiteral("Ouvrir une image..."));
        // The second choice works on the windows the first one turned to French, so it must put
        // the English texts back and not merely leave them alone. One caption from each of two
        // windows stands for the rest.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        chooseStartupLanguage();
        QCOMPARE(currentLanguage(), Language::English);
        QCOMPARE(form4->windowTitle(), QStringLiteral("Drawing parameters"));
    }

    // Each window rewrites itself in the switch's order (its title, or the main window's first menu
    // command, changes as it does).
    void theSwitchRewritesTheWindowsInTheirOrder() {
        AppContext& app = appContext();
        QStringList order;
        // An action emits changed for many kinds of change, and a rewrite may cause several, so
        // only the first one is noted. The main window is watched through a menu command because
        // its caption is the same in both languages, and an unchanged title emits no signal.
        connect(form1->Openpicture1, &QAction::changed, this, [&] {
            if (!order.contains(QStringLiteral("main"))) order << QStringLiteral("main");
        });
        // These titles differ between the two languages, so each of the eight windows reports its
        // rewrite through windowTitleChanged.
        const std::pair<QWidget*, const char*> windows[] = {
            {app.form2, "batch"}, {app.form3, "about"},    {app.form4, "parameters"}, {app.form5, "frames"},
            {app.form6, "print"}, {app.form8, "donation"}, {app.form9, "text"},       {app.form10, "resize"}};
        for (const auto& [window, name] : windows)
            connect(window, &QWidget::windowTitleChanged, this,
                    [&order, name] { order << QString::fromLatin1(name); });
        // The windows must not be in French already, or no title would change and the list would
        // stay empty.
        switchLanguage(Language::French);
        // Comparing whole lists also catches a window that is left out. Titles are noted without
        // the filter used for "main", so a window whose title changes twice in one switch fails as
        // well.
        QCOMPARE(order, (QStringList{"main", "batch", "about", "parameters", "frames", "print", "donation",
                                     "text", "resize"}));
    }

    // Every failure the engine can report has its French words, naming the same values as its English.
    void everyFailureHasItsFrenchWords() {
        // Collects the digit after each percent sign and keeps repeats, so "%2 of %1" gives 1 and
        // 2. A percent sign followed by anything but a digit is passed over.
        const auto markers = [](const QString& text) {
            QList<QChar> found;
            // The bound leaves room for the character after i, so a percent sign at the very end
            // is not read past, and an empty text gives no passes at all.
            for (qsizetype i = 0; i + 1 < text.size(); ++i)
                if (text[i] == QLatin1Char('%') && text[i + 1].isDigit()) found << text[i + 1];
            // Sorted because a translation may name the values in another order, which is no
            // difference here.
            std::sort(found.begin(), found.end());
            return found;
        };
        for (const FailureKind kind : failureKinds()) {
            // Asked first, so a kind without a row fails under its own name and not through a
            // comparison of texts.
            QVERIFY2(hasFailureRow(kind), failureName(kind));
            const QString english = failureText(Language::English, kind);
            const QString french = failureText(Language::French, kind);
            // The one-argument form gives the engine's own words as UTF-8, and the English row has
            // to repeat them exactly. Changing either wording means changing both.
            QCOMPARE(english, QString::fromUtf8(failureText(kind)));
            QVERIFY2(markers(french) == markers(english), failureName(kind));
            // The French markers are already known to equal the English ones, so counting one side
            // is enough. A value named twice would count twice and fail.
            QCOMPARE(int(markers(english).size()), failureValueCount(kind));
        }
    }

    void switchRewritesEveryCaptionWithItsBlanks() {
        struct Row {
            const char* what;
            std::function<QString()> shown;
            QString english;
            QString french;
        };
        // Copies of the fixture's pointers, so that the closures capture the windows themselves
        // and not the test object.
        TForm4* f4 = form4;
        TForm1* f1 = form1;
        const QString site = productWebSiteName();
        // Built once, before the first switch; each closure reads its widget again on every pass.
        const std::vector<Row> rows = {
            {"TForm4 caption", [f4] { return f4->windowTitle(); }, "Drawing parameters",
             "Paramètres de dessin"},
            {"Label10", [f4] { return f4->Label10->text(); }, "Drawing style", "Style de dessin"},
            {"Label11", [f4] { return f4->Label11->text(); }, "Soften edges       ",
             "Adoucir les traits       "},
            {"Label12", [f4] { return f4->Label12->text(); }, "Texture      ", "Texture 1      "},
            {"Label13", [f4] { return f4->Label13->text(); }, "Add a frame         ",
             "Ajouter un cadre       "},
            {"Label14", [f4] { return f4->Label14->text(); }, "Add text       ", "Ajouter du texte       "},
            {"style 0", [f4] { return f4->ComboBox1->itemText(0); }, "Pencil sketch ", "Dessin au crayon"},
            {"style 1", [f4] { return f4->ComboBox1->itemText(1); }, "Pen & Ink sketch", "Dessin à l'encre"},
            {"style 4", [f4] { return f4->ComboBox1->itemText(4); }, "Painting 3 (median + bilateral filter)",
             "Peinture 3 (filtre median + bilatéral)"},
            {"style 5", [f4] { return f4->ComboBox1->itemText(5); }, "Frame and texture only",
             "Cadre et texture seulement"},
            {"style list's empty text", [f4] { return f4->ComboBox1->lineEdit()->placeholderText(); },
             "Choose...", "Choisissez..."},
            {"strength 0", [f4] { return f4->ComboBox2->itemText(0); }, "Light texture ", "Texture légère "},
            {"strength 2", [f4] { return f4->ComboBox2->itemText(2); }, "Strong texture ",
             "Texture accentuée "},
            {"strength list's empty text", [f4] { return f4->ComboBox2->placeholderText(); }, "Strength...",
             "Force..."},
            {"slider caption 1", [f4] { return f4->Label1->text(); }, "Edge threshold       ",
             "Détection des contours       "},
            {"slider caption 4", [f4] { return f4->Label8->text(); }, "Darken/Lighten           ",
             "Assombrir/Eclaircir          "},
            {"link hint", [f4] { return f4->Label3->toolTip(); }, "Go to Graphitorium homepage",
             "Visitez le site web " + site},
            {"load", [f4] { return f4->Loadparameters1->text(); }, "Load parameters",
             "Ouvrir un fichier de paramètres"},
            {"save", [f4] { return f4->Saveparameters1->text(); }, "Save parameters",
             "Enregistrer les paramètres"},
            {"open filter", [f4] { return f4->OpenDialog1->nameFilters().join('|'); },
             "Graphitorium parameter files (*.grh)", "Fichiers de paramètres Graphitorium (*.grh)"},
            {"save filter", [f4] { return f4->SaveDialog1->nameFilters().join('|'); },
             "Graphitorium parameter files (*.grh)", "Fichiers de paramètres Graphitorium (*.grh)"},
            {"Button1", [f4] { return f4->Button1->text(); }, "Sketch", "Sketch"},
            {"Openpicture1", [f1] { return f1->Openpicture1->text(); }, "Open a picture...",
             "Ouvrir une image..."},
            {"Increasecontrast1", [f1] { return f1->Increasecontrast1->text(); }, "Increase contrast",
             "Augmenter  le contraste"},
            {"N1", [f1] { return f1->N1->text(); }, "___________________", "___________________"},
            {"Canceloperation1", [f1] { return f1->Canceloperation1->text(); }, "Cancel operation",
             "Annuler le traitement en cours"},
            {"Sketchit1", [f1] { return f1->Sketchit1->text(); }, "Drawing parameters...",
             "Paramètres de dessin..."},
        };
        // French comes back after English, so a text that changes only the first time is caught.
        for (const Language language : {Language::French, Language::English, Language::French}) {
            switchLanguage(language);
            const bool french = language == Language::French;
            for (const Row& row : rows)
                QVERIFY2(row.shown() == (french ? row.french : row.english),
                         qPrintable(QStringLiteral("%1: \"%2\"").arg(QLatin1String(row.what), row.shown())));
            // Exactly one start picture, the one in the language.
            QCOMPARE(f4->Image1->isVisibleTo(f4), french);
            // Together with the line above, this rules out both pictures showing and neither
            // showing. isVisibleTo gives the answer without the window being open.
            QCOMPARE(f4->Image3->isVisibleTo(f4), !french);
        }
    }

    void switchReturnsToPencilAndNormalStrengthButLeavesValuesAlone() {
        form4->Timer1Timer();
        chooseStyle(dsPainting3);
        form4->ComboBox2->setCurrentIndex(tsStrong);
        // setCurrentIndex alone does not emit activated, so the signal a user's choice would send
        // is emitted by hand.
        emit form4->ComboBox2->activated(tsStrong);
        form4->TrackBar1->setValue(66);
        // Taken after all the changes and just before the switch, so any difference found later
        // comes from the switch.
        const StylePresets presets = form4->stylePresets();
        const QStringList values = {form4->Label5->text(), form4->Label6->text(), form4->Label7->text(),
                                    form4->Label9->text()};

        switchLanguage(Language::French);
        const TDrawingParameters p = form4->drawingParameters();
        QCOMPARE(p.Style, int(dsPencilSketch));
        QCOMPARE(p.TextureStrength, int(tsNormal));
        // Slider captions depend on the style as well as the language. Painting 3 was chosen
        // above, so this must be the French caption for the pencil sketch, and the slider's range
        // on the next line must be the one that goes with that style.
        QCOMPARE(form4->Label2->text(), QStringLiteral("Intensité des contours       "));
        QCOMPARE(form4->TrackBar2->maximum(), 255);
        // The value labels keep showing their sliders, and the presets are untouched.
        QCOMPARE((QStringList{form4->Label5->text(), form4->Label6->text(), form4->Label7->text(),
                              form4->Label9->text()}),
                 values);
        // Unchanged label text could also mean that the labels have stopped following their
        // sliders, so one of them is compared with its slider's present value.
        QCOMPARE(form4->Label5->text(), QString::number(form4->TrackBar1->value()));
        QCOMPARE(form4->stylePresets(), presets);
    }

    void captionTablesKeepTheirPadding() {
        for (const Language language : {Language::English, Language::French}) {
            // Covers the styles that have slider captions; it relies on their enumerators
            // following one another without a gap. Frame and texture only comes after them and is
            // checked apart.
            for (int style = dsPencilSketch; style <= dsPainting3; ++style) {
                const SliderCaptions c = sliderCaptions(language, style);
                for (const QString& text : {c.label1, c.label2, c.label4})
                    QCOMPARE(trailingBlanks(text), 7);
                // The padding of this caption differs by language: "Darken/Lighten" is followed by
                // 11 blanks and "Assombrir/Eclaircir" by 10.
                QCOMPARE(trailingBlanks(c.label8), language == Language::English ? 11 : 10);
                QVERIFY(!styleName(language, style).isEmpty());
            }
            // This style has no slider captions, and the answer is four empty texts.
            const SliderCaptions none = sliderCaptions(language, dsFrameAndTextureOnly);
            QVERIFY(none.label1.isEmpty() && none.label2.isEmpty() && none.label4.isEmpty() &&
                    none.label8.isEmpty());
            // The two nearest values outside the valid range: -1, which is also what a combo box
            // reports with nothing selected, and the count itself, one past the last style.
            QVERIFY(styleName(language, -1).isEmpty() && styleName(language, kStyleCount).isEmpty());
        }
        QVERIFY(!hasCaption("TForm4.NoSuchControl"));
        // This message reads the same under French, so its expected text must not be translated
        // here.
        QCOMPARE(caption(Language::French, "Message.FileNotFound"), QStringLiteral("File not found"));
    }

    // The main window's own messages are rows like every caption: translated, with the same places to
    // fill in, and the version in the caption is the program's one version.
    void messagesAreTranslatedWithTheirPlaceholders() {
        for (const char* key :
             {"TForm1.DrawingFailed", "TForm1.NoMemoryForDrawing", "TForm1.NoMemoryForPicture",
              "TForm1.NoMemoryForClipboardPicture", "TForm1.NoMemoryToCopy", "TForm1.WallpaperManual"}) {
            // Makes a missing row fail by its key before its texts are compared.
            QVERIFY2(hasCaption(key), key);
            const QString english = caption(Language::English, key);
            const QString french = caption(Language::French, key);
            QVERIFY2(english != french, key);
            // A translation that lost its %1 would leave the value out of the message, since arg
            // has nowhere to put it.
            QCOMPARE(english.count(QStringLiteral("%1")), french.count(QStringLiteral("%1")));
        }
        // GR_VERSION is joined to the text by the compiler, so it has to remain a string literal.
        QCOMPARE(caption(Language::French, "TForm1.Caption"),
                 QStringLiteral("Graphitorium - Version " GR_VERSION));
    }

    void dialogFiltersBecomeQtNameFilters_data() {
        QTest::addColumn<QString>("designed");
        QTest::addColumn<QString>("qt");
        // The designed form is a description and its patterns, separated by a bar. Here the
        // description already lists the same pattern, so the filter equals the description.
        QTest::newRow("parameter files") << "Graphitorium parameter files (*.grh)|*.grh"
                                         << "Graphitorium parameter files (*.grh)";
        // The list in brackets gives way to the patterns after the bar: "*.bmp, *.jpg, *.jpeg"
        // becomes "*.BMP *.JPG *.JPEG", with the case of the patterns and blanks in place of the
        // semicolons.
        QTest::newRow("pictures") << "Image files (*.bmp, *.jpg, *.jpeg)|*.BMP;*.JPG;*.JPEG"
                                  << "Image files (*.BMP *.JPG *.JPEG)";
        // With no brackets to replace, the patterns are added after the description in brackets of
        // their own.
        QTest::newRow("no list in the description") << "Pictures|*.png"
                                                    << "Pictures (*.png)";
    }
    void dialogFiltersBecomeQtNameFilters() {
        QFETCH(QString, designed);
        QFETCH(QString, qt);
        QCOMPARE(dialogNameFilter(designed), qt);
        // Alone or among others in one text, each pair gives the same filter.
        QCOMPARE(dialogNameFilters(designed), QStringList{qt});
        // Descriptions and patterns alternate in a longer text, so four parts give two filters in
        // their order. "Other (*.o)" with "*.O" becomes "Other (*.O)", which shows again that the
        // patterns after the bar win.
        QCOMPARE(dialogNameFilters(designed + QStringLiteral("|Other (*.o)|*.O")),
                 (QStringList{qt, QStringLiteral("Other (*.O)")}));
    }
};

QTEST_MAIN(LanguagesTest)
#include "languages_test.moc"
