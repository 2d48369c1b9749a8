// The language walk: after every switch, and after the start-up choice for each locale, every
// window's captions, hints, list entries and dialog filters read exactly as the caption tables give
// them (trailing blanks included), and the switch's side effects have happened. The expected texts
// are written out here, not read from the tables, so a wrong row in the tables shows.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <vector>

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

// One expected text, checked in whichever language is current. The closure reads the widget when
// it is called, not when the row is built, so a row made before a change still reports what the
// window shows after it. It holds a plain pointer to the widget, so a row must not outlive the
// windows.
struct Row {
    const char* what;
    std::function<QString()> shown;
    QString english;
    QString french;
};

// One language's expected state of every window, checked row by row.
std::vector<Row> captionRows() {
    // The window pointers are fetched anew on each call, because the windows are created and
    // destroyed around every test function and data row. Keeping the table in a static would leave
    // its closures pointing at destroyed windows.
    AppContext& app = appContext();
    TForm1* f1 = app.form1;
    TForm2* f2 = app.form2;
    TForm3* f3 = app.form3;
    TForm4* f4 = app.form4;
    TForm5* f5 = app.form5;
    TForm6* f6 = app.form6;
    TForm8* f8 = app.form8;
    TForm9* f9 = app.form9;
    TForm10* f10 = app.form10;
    // The French homepage hints end with this name while the English ones do not use it, so only
    // the fixed part, "Visitez le site web ", is written out in the rows.
    const QString site = productWebSiteName();
    // These helpers each return a closure that copies the pointer. Capturing by reference would
    // not do, since the helper's parameter is gone by the time the row is checked.
    const auto text = [](QAction* a) { return [a] { return a->text(); }; };
    const auto title = [](QMenu* m) { return [m] { return m->title(); }; };
    const auto label = [](QLabel* l) { return [l] { return l->text(); }; };
    // Tool tips belong to QWidget, so this one helper serves the picture controls of the main
    // window as well as the link labels.
    const auto hint = [](QWidget* w) { return [w] { return w->toolTip(); }; };
    const auto windowTitle = [](QWidget* w) { return [w] { return w->windowTitle(); }; };
    // An index past the end of the list gives an empty string from itemText, so a missing entry
    // fails as an ordinary mismatch that names its row.
    const auto item = [](QComboBox* c, int i) { return [c, i] { return c->itemText(i); }; };
    // QAbstractButton is the common base of push buttons, check boxes and radio buttons, so one
    // helper reads all three.
    const auto button = [](QAbstractButton* b) { return [b] { return b->text(); }; };
    const QString version = QStringLiteral(GR_VERSION);
    // Texts are compared exactly, so blanks at the end and the double blank in "Augmenter  le
    // contraste" are part of what is expected, and tidying them here makes the row fail. Some rows
    // read the same in both languages, such as "&English" and "Edit". The accented literals become
    // QString through its const char* constructor, which reads UTF-8, so the source has to stay in
    // that encoding.
    return {
        // Main window: menus.
        {"TForm1 caption", windowTitle(f1), "Graphitorium - Version " + version,
         "Graphitorium - Version " + version},
        {"File1", title(f1->File1), "File", "Fichier"},
        {"Openpicture1", text(f1->Openpicture1), "Open a picture...", "Ouvrir une image..."},
        {"Savepicture1", text(f1->Savepicture1), "Save the drawing as...", "Enregistrer le dessin..."},
        {"EnregistrerenfonddcranWindows1", text(f1->EnregistrerenfonddcranWindows1),
         "Set the drawing as wallpaper", "Mettre le dessin en fond d'écran"},
        {"Batchprocessing1", text(f1->Batchprocessing1), "Batch processing...", "Conversions multiples..."},
        {"Imprimer1", text(f1->Imprimer1), "Print...", "Imprimer..."},
        {"Quit1", text(f1->Quit1), "Quit", "Quitter"},
        {"N1", text(f1->N1), "___________________", "___________________"},
        {"Changelangage1", title(f1->Changelangage1), "Change language...", "Choix de la langue..."},
        {"English1", text(f1->English1), "&English", "&English"},
        {"Franais1", text(f1->Franais1), "&Français", "&Français"},
        {"Edit1", title(f1->Edit1), "Edit", "Edit"},
        {"Improvesourceimage1", title(f1->Improvesourceimage1), "Modify source image",
         "Modifier l'image source"},
        {"Redimensionnerlimagesource1", text(f1->Redimensionnerlimagesource1), "Resize source image...",
         "Redimensionner l'image source..."},
        {"Softensourceimage1", text(f1->Softensourceimage1), "Soften source image", "Adoucir l'image source"},
        {"Augmenterlanettet1", text(f1->Augmenterlanettet1), "Sharpen source image", "Augmenter la netteté"},
        {"Increasecoloursaturation1", text(f1->Increasecoloursaturation1), "Increase colour saturation",
         "Augmenter la saturation des couleurs"},
        {"Increasebrightness1", text(f1->Increasebrightness1), "Increase luminosity",
         "Augmenter la luminosité"},
        {"Increasecontrast1", text(f1->Increasecontrast1), "Increase contrast", "Augmenter  le contraste"},
        {"Rduirelebruit1", text(f1->Rduirelebruit1), "Simplify source image", "Simplifier l'image source"},
        {"Reverttooriginalsourceimage1", text(f1->Reverttooriginalsourceimage1), "Revert to original image",
         "Annuler tous les changements"},
        {"Copierledessindanslepressepapier1", text(f1->Copierledessindanslepressepapier1),
         "Copy drawing to clipboard", "Copier le dessin dans le presse-papier"},
        {"Colleruneimagedepuislepressepapier1", text(f1->Colleruneimagedepuislepressepapier1),
         "Paste image from clipboard", "Coller une image depuis le presse-papier"},
        {"Ajoutdetexte1", text(f1->Ajoutdetexte1), "Add text", "Ajout de texte"},
        {"Sketchit1", text(f1->Sketchit1), "Drawing parameters...", "Paramètres de dessin..."},
        {"About1", title(f1->About1), "Help", "Aide"},
        {"About2", text(f1->About2), "About Graphitorium", "A propos de Graphitorium"},
        {"Canceloperation1", text(f1->Canceloperation1), "Cancel operation",
         "Annuler le traitement en cours"},
        {"TForm1.Label3", label(f1->Label3), "100 %", "100 %"},
        // Main window: hints.
        {"Image2 hint", hint(f1->Image2), "Double-click for fullscreen preview",
         "Double-cliquez pour afficher en plein écran"},
        {"Image5 hint", hint(f1->Image5), "Open a picture...", "Ouvrir une image..."},
        {"Image6 hint", hint(f1->Image6), "Save the drawing as...", "Enregistrer le dessin..."},
        {"Image7 hint", hint(f1->Image7), "Copy drawing to clipboard",
         "Copier le dessin dans le presse-papier"},
        {"Image8 hint", hint(f1->Image8), "Paste image from clipboard",
         "Coller une image depuis le presse-papier"},
        {"Image9 hint", hint(f1->Image9), "Modify source image", "Améliorer l'image source"},
        {"Image11 hint", hint(f1->Image11), "Revert to original image", "Annuler tous les changements"},
        {"Image12 hint", hint(f1->Image12), "Drawing parameters...", "Paramètres de dessin..."},
        {"Image18 hint", hint(f1->Image18), "Add text", "Ajout de texte"},
        {"Image14 hint", hint(f1->Image14), "Print...", "Imprimer..."},
        {"Image13 hint", hint(f1->Image13), "About Graphitorium", "A propos de Graphitorium"},
        {"Image20 hint", hint(f1->Image20), "How about a nice cup of coffee?", "Un petit café ?"},

        // About window.
        {"TForm3 caption", windowTitle(f3), "About Graphitorium", "A propos de Graphitorium"},
        {"TForm3.Label1 hint", hint(f3->Label1), "Go to Graphitorium homepage",
         "Visitez le site web " + site},
        {"TForm3.Image1 hint", hint(f3->Image1), "Go to Graphitorium homepage",
         "Visitez le site web " + site},
        {"TForm3 heading shown",
         [f3] { return f3->Label2->isVisibleTo(f3) ? f3->Label2->text() : f3->Label3->text(); },
         "COPYRIGHT NOTICE AND DISCLAIMER", "NOTE LEGALE ET COPYRIGHT"},
        {"TForm3 headings visible",
         [f3] { return QString::number(f3->Label2->isVisibleTo(f3) + f3->Label3->isVisibleTo(f3)); }, "1",
         "1"},
        {"TForm3 notice shown",
         [f3] {
             // Joining the names of the visible memos checks both at once: two visible give
             // "Memo1Memo2" and none gives an empty text, and neither matches. isVisibleTo asks
             // whether the memo would show if the window were open, so the about window can stay
             // closed.
             return QString::fromLatin1(f3->Memo1->isVisibleTo(f3) ? "Memo1" : "") +
                    QString::fromLatin1(f3->Memo2->isVisibleTo(f3) ? "Memo2" : "");
         },
         "Memo1", "Memo2"},

        // Drawing parameters window.
        {"TForm4 caption", windowTitle(f4), "Drawing parameters", "Paramètres de dessin"},
        {"TForm4.Label10", label(f4->Label10), "Drawing style", "Style de dessin"},
        {"TForm4.Label11", label(f4->Label11), "Soften edges       ", "Adoucir les traits       "},
        {"TForm4.Label12", label(f4->Label12), "Texture      ", "Texture 1      "},
        {"TForm4.Label13", label(f4->Label13), "Add a frame         ", "Ajouter un cadre       "},
        {"TForm4.Label14", label(f4->Label14), "Add text       ", "Ajouter du texte       "},
        {"TForm4.Label1", label(f4->Label1), "Edge threshold       ", "Détection des contours       "},
        {"TForm4.Label2", label(f4->Label2), "Edge intensity       ", "Intensité des contours       "},
        {"TForm4.Label4", label(f4->Label4), "Colour intensity       ", "Intensité des couleurs       "},
        {"TForm4.Label8", label(f4->Label8), "Darken/Lighten           ", "Assombrir/Eclaircir          "},
        {"TForm4 start picture",
         [f4] {
             // The same joining as for the notices: English must give "Image3" alone and French
             // "Image1" alone, so a picture left over from the previous language fails the row.
             return QString::fromLatin1(f4->Image3->isVisibleTo(f4) ? "Image3" : "") +
                    QString::fromLatin1(f4->Image1->isVisibleTo(f4) ? "Image1" : "");
         },
         "Image3", "Image1"},
        {"TForm4.ComboBox1 empty text", [f4] { return f4->ComboBox1->lineEdit()->placeholderText(); },
         "Choose...", "Choisissez..."},
        {"style 0", item(f4->ComboBox1, 0), "Pencil sketch ", "Dessin au crayon"},
        {"style 1", item(f4->ComboBox1, 1), "Pen & Ink sketch", "Dessin à l'encre"},
        {"style 2", item(f4->ComboBox1, 2), "Painting 1 (recursive filter)", "Peinture 1 (filtre récursif)"},
        {"style 3", item(f4->ComboBox1, 3), "Painting 2 (bilateral filter)", "Peinture 2 (filtre bilatéral)"},
        {"style 4", item(f4->ComboBox1, 4), "Painting 3 (median + bilateral filter)",
         "Peinture 3 (filtre median + bilatéral)"},
        {"style 5", item(f4->ComboBox1, 5), "Frame and texture only", "Cadre et texture seulement"},
        {"style count", [f4] { return QString::number(f4->ComboBox1->count()); }, "6", "6"},
        {"TForm4.ComboBox2 empty text", [f4] { return f4->ComboBox2->placeholderText(); }, "Strength...",
         "Force..."},
        {"strength 0", item(f4->ComboBox2, 0), "Light texture ", "Texture légère "},
        {"strength 1", item(f4->ComboBox2, 1), "Normal texture ", "Texture normale "},
        {"strength 2", item(f4->ComboBox2, 2), "Strong texture ", "Texture accentuée "},
        {"strength count", [f4] { return QString::number(f4->ComboBox2->count()); }, "3", "3"},
        {"TForm4.Label3 hint", hint(f4->Label3), "Go to Graphitorium homepage",
         "Visitez le site web " + site},
        {"Loadparameters1", text(f4->Loadparameters1), "Load parameters", "Ouvrir un fichier de paramètres"},
        {"Saveparameters1", text(f4->Saveparameters1), "Save parameters", "Enregistrer les paramètres"},
        {"TForm4.Button1", [f4] { return f4->Button1->text(); }, "Sketch", "Sketch"},
        {"TForm4.Button2", [f4] { return f4->Button2->text(); }, "...", "..."},
        {"TForm4.Button3", [f4] { return f4->Button3->text(); }, "...", "..."},
        {"OpenDialog1 filter", [f4] { return f4->OpenDialog1->nameFilters().join('|'); },
         "Graphitorium parameter files (*.grh)", "Fichiers de paramètres Graphitorium (*.grh)"},
        {"SaveDialog1 filter", [f4] { return f4->SaveDialog1->nameFilters().join('|'); },
         "Graphitorium parameter files (*.grh)", "Fichiers de paramètres Graphitorium (*.grh)"},

        // Donation window (its texts; the set it shows is chosen when it is shown).
        {"TForm8 caption", windowTitle(f8), "How about a nice cup of coffee...",
         "Une petite tasse de café ?"},
        {"TForm8.Label1", label(f8->Label1),
         "Choose the amount you wish to donate:", "Choisissez le montant de votre don :"},
        {"TForm8.Button1", [f8] { return f8->Button1->text(); }, "Cancel", "Annuler"},

        // Batch window.
        {"TForm2 caption", windowTitle(f2), "Batch processing", "Conversions multiples"},
        {"TForm2.Label1", label(f2->Label1), "Files to process", "Fichiers à convertir"},
        {"TForm2.Label2", label(f2->Label2), "Output directory", "Répertoire de destination"},
        {"TForm2.CheckBox1", button(f2->CheckBox1), "Overwrite existing files",
         "Ecraser les fichiers existants"},
        {"TForm2.Button1", button(f2->Button1), "Add files", "Ajouter des fichiers"},
        {"TForm2.Button4", button(f2->Button4), "Cancel", "Annuler"},
        {"TForm2.Button5", button(f2->Button5), "Process", "Valider"},

        // Frames window.
        {"TForm5 caption", windowTitle(f5), "Frame parameters", "Paramètres de cadre"},
        {"TForm5.Label1", label(f5->Label1), "Frame style ", "Style de cadre"},
        {"TForm5.Label2", label(f5->Label2), "Margin size", "Marge"},
        {"TForm5.Label3", label(f5->Label3), "Fill colour", "Couleur"},
        {"TForm5.Label4", label(f5->Label4), "Line colour", "Liseré"},
        {"frame style 0", item(f5->ComboBox1, 0), "Simple frame ", "Cadre simple "},
        {"frame style 2", item(f5->ComboBox1, 2), "Realistic frame ", "Cadre réaliste "},
        {"TForm5.Button1", button(f5->Button1), "OK", "OK"},

        // Print preview window.
        {"TForm6 caption", windowTitle(f6), "Print preview ", "Aperçu avant impression"},
        {"TForm6.Label6", label(f6->Label6), "Printer                     ",
         "Imprimante                     "},
        {"TForm6.Label1", label(f6->Label1), "Image scale     ", "Echelle de l'image"},
        {"TForm6.GroupBox1", [f6] { return f6->GroupBox1->title(); }, "Position and size of image ",
         "Placement et taille de l'image "},
        {"TForm6.RadioButton1", button(f6->RadioButton1), "Full page  ", "Pleine page  "},
        {"TForm6.RadioButton3", button(f6->RadioButton3), "User-defined position ",
         "Position personnalisée "},
        {"TForm6.RadioButton5", button(f6->RadioButton5), "Horizontal  ", "Horizontale  "},
        {"TForm6.Button3", button(f6->Button3), "Cancel", "Annuler"},

        // Text window.
        {"TForm9 caption", windowTitle(f9), "Add text   ", "Ajouter du texte   "},
        {"TForm9.Label1", label(f9->Label1), "Enter text     ", "Texte :     "},
        {"TForm9.BitBtn1", button(f9->BitBtn1), " Font ", " Police "},
        {"TForm9.BitBtn2", button(f9->BitBtn2), " Colour ", " Couleur "},
        {"placement 0", item(f9->ComboBox1, 0), "User defined position", "position personnalisée"},
        {"placement 9", item(f9->ComboBox1, 9), "Bottom right", "en bas, à droite"},
        {"TForm9.Button1", button(f9->Button1), "OK", "OK"},

        // Resize window.
        {"TForm10 caption", windowTitle(f10), "Resize source image", "Redimensionner l'image source"},
        {"TForm10.Label1", label(f10->Label1), "Width  ", "Largeur  "},
        {"TForm10.Label2", label(f10->Label2), "Height  ", "Hauteur  "},
        {"TForm10.CheckBox1", [f10] { return f10->CheckBox1->text(); }, "Keep image ratio   ",
         "Conserver les proportions   "},
        {"TForm10.Button2", [f10] { return f10->Button2->text(); }, "cancel", "annuler"},
        {"TForm10.Button1", [f10] { return f10->Button1->text(); }, "OK", "OK"},
        {"TForm10.Label3", label(f10->Label3), "%  ", "%  "},
        {"TForm10.Label4", label(f10->Label4), "%  ", "%  "},
    };
}

}  // namespace

// Each test reaches a language by its own route: the click handlers, the menu actions, the
// start-up choice from the locale, or a direct switch. The first three then hand over to
// checkEveryWindow, which compares every row and afterwards the side effects, while the donation
// test opens its window and looks at the lists there. Qt Test runs init before and cleanup after
// each test function and each data row, so no test sees windows another one has changed. QObject
// has to stay the first base class, as moc requires.
class LanguageWalkTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private:
    // Declared outside the slots section so that Qt Test does not run it as a test of its own. A
    // failed check is recorded and returns from this method only, so the caller carries on with
    // its next statement. The text in when goes into the message, to tell which switch or locale
    // the mismatch belongs to.
    void checkEveryWindow(Language language, const char* when) {
        const bool french = language == Language::French;
        // The rows are built again for each check, and the temporary vector lives until the loop
        // ends.
        for (const Row& row : captionRows()) {
            // Read once and kept, so the message quotes the very text that was compared.
            const QString shown = row.shown();
            const QString& expected = french ? row.french : row.english;
            // The quotation marks in the message make differences in trailing blanks visible. All
            // four values go to a single arg call, which fills the places in one pass, so a
            // percent sign inside a shown text, as in "100 %", is not taken for a place to fill.
            QVERIFY2(shown == expected,
                     qPrintable(QStringLiteral("%1, %2: \"%3\", expected \"%4\"")
                                    .arg(QLatin1String(when), QLatin1String(row.what), shown, expected)));
        }
        // The side effects: pencil sketch with normal strength in the parameters window.
        const TDrawingParameters p = appContext().form4->drawingParameters();
        // The casts give both sides of the comparison a plain int, whatever the enumerator's own
        // type.
        QCOMPARE(p.Style, int(dsPencilSketch));
        QCOMPARE(p.TextureStrength, int(tsNormal));
        // The parameters and the list are checked separately, because a switch could reset one and
        // forget the other. The enumerators double as list positions: dsPencilSketch is the
        // position of "Pencil sketch ", the row "style 0" above.
        QCOMPARE(appContext().form4->ComboBox1->currentIndex(), int(dsPencilSketch));
        QCOMPARE(appContext().form4->ComboBox2->currentIndex(), int(tsNormal));
        // The realistic frame in the frames window, bottom right in the text window.
        QCOMPARE(appContext().form5->ComboBox1->currentIndex(), 2);
        // The positions 2 and 9 are those of "Realistic frame " and "Bottom right" in the rows
        // above. The walk sets these lists to 0 and 4 before each switch, so finding 2 and 9 there
        // shows that the switch itself moved them.
        QCOMPARE(appContext().form9->ComboBox1->currentIndex(), 9);
    }

  private slots:
    // The windows have to be created first, since the next line goes through form4.
    void init() {
        createWindows();
        form4->setPreviewTimer(0);
    }

    // Qt Test calls this after a failed test too, so a default locale set by one data row cannot
    // reach the next one.
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        destroyWindows();
    }

    // Every switch, from every state a user can leave the windows in, rewrites every window.
    void everyWindowAfterEverySwitch() {
        TForm4* f4 = appContext().form4;
        // The order covers both directions, English to French twice and French to English twice,
        // and also French chosen while French is already current. That repeat matters: a switch
        // that returned early for the current language would leave the changed style, strength and
        // list positions in place and fail the check.
        const Language walk[] = {Language::English, Language::French, Language::French,
                                 Language::English, Language::French, Language::English};
        // Counts the switches already made. It is raised inside the call to the check, so the
        // message for the first pass reads "switch 1" and the last "switch 6".
        int step = 0;
        for (const Language language : walk) {
            // Leave things changed before the switch: another style and strength, the about window's
            // notice folded, the donation window shown in the other language.
            f4->ComboBox1->setCurrentIndex(dsPainting2);
            // QComboBox emits activated only for a choice made by the user, not for
            // setCurrentIndex. It is emitted by hand here and for the strength below, so that
            // whatever is connected to it runs as it would after a real choice.
            emit f4->ComboBox1->activated(dsPainting2);
            f4->ComboBox2->setCurrentIndex(tsStrong);
            emit f4->ComboBox2->activated(tsStrong);
            // Any position other than the one the check expects would do here and on the next
            // line. Leaving either at its expected position would let a switch that forgets the
            // list pass.
            appContext().form5->ComboBox1->setCurrentIndex(0);
            appContext().form9->ComboBox1->setCurrentIndex(4);
            // Runs before the second, fourth and sixth switch, which go to French, English and
            // English. The others start with the about window as the previous switch left it.
            if (step % 2 == 1) appContext().form3->Label3Click();
            // The handlers are called directly here; menuEntriesSwitch covers the way from the
            // menu action to the handler.
            if (language == Language::English)
                appContext().form1->English1Click();
            else
                appContext().form1->Franais1Click();
            // This comparison stands in the test function itself, so a failure ends the walk
            // before the captions are looked at.
            QCOMPARE(currentLanguage(), language);
            // The pointer from qPrintable belongs to a temporary that lives until this whole
            // statement ends, which covers the call.
            checkEveryWindow(language, qPrintable(QStringLiteral("switch %1").arg(++step)));
        }
    }

    // The menu entries themselves, through their shortcuts' actions.
    void menuEntriesSwitch() {
        // trigger emits the action's triggered signal as a menu choice does, so a missing
        // connection between the entry and the switch fails here although the walk above would
        // still pass. French comes first and English second, so whatever the starting language, at
        // least one of the two is a real change.
        appContext().form1->Franais1->trigger();
        checkEveryWindow(Language::French, "Franais1");
        appContext().form1->English1->trigger();
        checkEveryWindow(Language::English, "English1");
    }

    // Qt Test finds this function by its _data ending and runs the test once for each row. The
    // column names have to match the names given to QFETCH.
    void startUpChoiceFromTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("french");
        // French is expected for these five countries only.
        for (const char* name : {"fr_FR", "fr_BE", "fr_CA", "fr_CH", "fr_LU"})
            QTest::newRow(name) << name << true;
        // Each row breaks one half of the rule or both: fr_MC has the language without a listed
        // country, nl_BE, de_LU and it_CH have a listed country with another language, and en_US,
        // en_GB and C have neither. A choice made from the language alone or the country alone
        // would fail on one of them.
        for (const char* name : {"en_US", "en_GB", "fr_MC", "nl_BE", "de_LU", "it_CH", "C"})
            QTest::newRow(name) << name << false;
    }
    void startUpChoiceFromTheLocale() {
        QFETCH(QString, locale);
        QFETCH(bool, french);
        // Start from the other language, so the choice has to rewrite everything.
        switchLanguage(french ? Language::English : Language::French);
        // chooseStartupLanguage takes no locale, so the row's locale reaches it as the
        // application's default, which must be set before the call.
        QLocale::setDefault(QLocale(locale));
        chooseStartupLanguage();
        // Taken from the row and not from languageForLocale, so a mistake in that function cannot
        // confirm itself.
        const Language expected = french ? Language::French : Language::English;
        QCOMPARE(currentLanguage(), expected);
        // The locale's name serves as the place in the message, so a failure tells which row it
        // came from.
        checkEveryWindow(expected, qPrintable(locale));
    }

    // The donation window shows the set of the language it was switched to.
    void donationWindowShowsTheSwitchedLanguage() {
        // Both lists are checked on each pass, so the English pass also shows that the list opened
        // for French has been hidden again.
        for (const Language language : {Language::French, Language::English}) {
            // The switch has to come before the window is opened, because the set is chosen at
            // that moment.
            switchLanguage(language);
            appContext().form1->Image20Click();
            const bool english = language == Language::English;
            TForm8* f8 = appContext().form8;
            // isVisible is true only when the window itself is on screen as well, unlike the
            // isVisibleTo used in the rows, so this also confirms that the click opened the
            // window.
            QCOMPARE(f8->ListBox2->isVisible(), english);
            QCOMPARE(f8->ListBox1->isVisible(), !english);
            // The first entry tells the two sets apart: ListBox2 starts with an amount in dollars
            // and ListBox1 with one in euros.
            QCOMPARE(
                (english ? f8->ListBox2 : f8->ListBox1)->item(0)->text(),
                english ? QStringLiteral("$1.50 - a nice coffee") : QStringLiteral("1 € - un petit café"));
            // Closed so that the next pass opens it anew and the choice of the set is made again.
            f8->close();
        }
    }
};

// Provides main with the application object that widgets need. The class is defined in a source
// file, so its moc output has to be included below it.
QTEST_MAIN(LanguageWalkTest)
#include "language_walk_test.moc"
