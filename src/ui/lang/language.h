#pragma once
// The interface languages: the start-up choice, the caption tables and the switch.
//
// Every user-visible text lives here as data, one row per control property with its English and
// French text, keyed "WindowClass.Control" (for example "TForm1.Openpicture1"); texts that are not a
// control's caption carry a descriptive key ("TForm1.OverwriteQuestion", "Message.FileNotFound").
// Trailing blanks are part of the texts: they pad labels against the controls beside them.

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>

#include "engine/core/failure.h"

#include <span>

#include "engine/codecs/picture_formats.h"

namespace gr {

enum class Language { English, French };

// French for the French of France, Belgium, Canada, Switzerland and Luxembourg; English for every
// other locale, other French-speaking places and other languages of those countries included.
Language languageForLocale(const QLocale& locale);

// The text of a key in a language. An unknown key is a programming fault: it is reported on the
// debug output and comes back as the key itself, so it shows up on screen instead of a blank.
QString caption(Language language, const char* key);
// Whether the key has a row (tests use it to check that the windows ask for existing rows).
bool hasCaption(const char* key);

// The style list's entries (index = drawing style 0..5).
QString styleName(Language language, int style);
// The texture strength list's entries (0 light, 1 normal, 2 strong).
QString textureStrengthName(Language language, int strength);

// The four caption labels beside the sliders of a style, in the window's order (the labels beside
// TrackBar1, TrackBar2, TrackBar5, TrackBar3). All four are empty for the frame-and-texture style.
// They come from the engine's table (engine/parameters/slider_captions.h), which the command-line
// tool's list of styles reads too.
struct SliderCaptions {
    QString label1, label2, label4, label8;
};
SliderCaptions sliderCaptions(Language language, int style);

// The engine's failures said in a language (lang/failures.cpp): the kind's row with the failure's
// values, after the subject it names. An exception that is no FailureError says what() (no memory has
// its own row).
QString failureText(Language language, FailureKind kind);
bool hasFailureRow(FailureKind kind);
QString failureMessage(Language language, const Failure& failure);
QString failureMessage(Language language, const std::exception& error);
QString failureMessage(Language language, const std::exception_ptr& error);

// A file dialog filter written "Description|*.a;*.b" as Qt's name filter "Description (*.a *.b)".
// A description that already ends in a parenthesised pattern list has that list replaced, so the
// user still sees one list of patterns.
QString dialogNameFilter(const QString& descriptionAndPatterns);
// Several such pairs in one text, "A (*.a)|*.A|B (*.b)|*.B", as one Qt name filter each.
QStringList dialogNameFilters(const QString& descriptionsAndPatterns);

// The file-dialog filter of the picture formats given (picture_formats.h) as Qt's name filter: the
// words of the row wordsKey ("Image files") and the formats' patterns.
QString pictureDialogFilter(Language language, const char* wordsKey, std::span<const PictureFormat> formats);
// The save dialog's filters: one for each writable format, in the table's order (JPEG first), each
// with its own words (the format's caption key).
QStringList saveDialogFilters(Language language);

// The product's web page (a setting: "ProductWebAddress" in the settings file of organisation and
// application "Graphitorium", ~/.config/Graphitorium/Graphitorium.conf on Linux, with a default) and
// the name of its site as the link labels show it.
QString productWebAddress();
QString productWebSiteName();

// The language last switched to (English before the first switch).
Language currentLanguage();

// The language switch as a signal: every window answers switched() with its own retranslate. The
// program connects them in the order a switch rewrites the windows: main window, batch window, about
// window, drawing parameters window, frames window, print preview window, donation window, text
// window, resize window.
class TLanguageSwitch : public QObject {
    Q_OBJECT
  public:
    // The one switch of the program.
    static TLanguageSwitch& instance();

  signals:
    void switched(gr::Language language);
};

// Records the language as the current one, loads Qt's own texts for it, and emits the switch, which
// rewrites every window's texts. The parameters window's part ends with its activation step, which
// selects the pencil sketch and normal texture strength again.
void switchLanguage(Language language);
// The start-up choice: the language of the user's locale, switched to.
void chooseStartupLanguage();

}  // namespace gr
