// The language switch: every window rewrites its own texts through retranslate(Language), in a fixed
// order. Windows still to come slot in at their place in that order: main window, batch window,
// about window, drawing parameters window, frames window, print preview window, donation window, text
// window, resize window.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QtDebug>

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

namespace gr {

namespace {

// Qt 6 asks for the type names of the file dialog's list ("Folder", "Drive", "Shortcut", "Unknown")
// under the context QAbstractFileIconProvider, where Qt 5 asked under QFileDialog; the French catalogue
// Debian 12 carries (qtbase_fr.qm, Qt 6.4) still holds them under the old name only, so a folder read
// "Folder" in a French file dialog. Installed after the catalogue, this asks the catalogue for such a
// text under the new name first and then under the old one.
class TRenamedContexts : public QTranslator {
  public:
    TRenamedContexts(const QTranslator* catalogue, QObject* parent)
        : QTranslator(parent), catalogue_(catalogue) {}

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        if (!catalogue_ || qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        const QString own = catalogue_->translate(context, source, disambiguation, n);
        return own.isEmpty() ? catalogue_->translate("QFileDialog", source, disambiguation, n) : own;
    }
    bool isEmpty() const override { return false; }

  private:
    QPointer<const QTranslator> catalogue_;
};

// Qt's own texts (file dialogs, standard buttons such as Cancel on the overwrite question, the colour
// and font dialogs) in the interface language. English is Qt's own language and needs no catalogue.
void loadQtTranslations(Language language) {
    // Owned by the application.
    static QPointer<QTranslator> translator;
    static QPointer<QTranslator> renamed;
    if (!qApp) return;
    for (QPointer<QTranslator>* installed : {&renamed, &translator}) {
        if (*installed) {
            QCoreApplication::removeTranslator(*installed);
            delete installed->data();
        }
    }
    if (language == Language::English) return;
    auto* next = new QTranslator(qApp);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!next->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                    folder)) {
        // The dialogs then stay in English; the program's own texts are switched all the same.
        qWarning("Qt's French texts (qtbase_fr.qm) are not installed in %s", qPrintable(folder));
        delete next;
        return;
    }
    translator = next;
    QCoreApplication::installTranslator(translator);
    renamed = new TRenamedContexts(translator, qApp);
    QCoreApplication::installTranslator(renamed);
}

Language current = Language::English;

}  // namespace

Language currentLanguage() {
    return current;
}

void switchLanguage(Language language) {
    AppContext& app = appContext();
    current = language;
    loadQtTranslations(language);
    if (app.form1) app.form1->retranslate(language);
    if (app.form2) app.form2->retranslate(language);
    if (app.form3) app.form3->retranslate(language);
    // The parameters window's part ends with its activation step: replacing the list entries has
    // cleared both selections, so the pencil sketch and normal strength come back.
    if (app.form4) app.form4->retranslate(language);
    if (app.form5) app.form5->retranslate(language);
    if (app.form9) app.form9->retranslate(language);
    if (app.form6) app.form6->retranslate(language);
    if (app.form8) app.form8->retranslate(language);
    if (app.form10) app.form10->retranslate(language);
}

void chooseStartupLanguage() {
    switchLanguage(languageForLocale(QLocale()));
}

}  // namespace gr
