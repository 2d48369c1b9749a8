// The language switch: the current language, Qt's own translations, and the signal every window
// answers with its own retranslate(Language).

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QtDebug>

#include "ui/lang/language.h"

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

TLanguageSwitch& TLanguageSwitch::instance() {
    static TLanguageSwitch languageSwitch;
    return languageSwitch;
}

void switchLanguage(Language language) {
    current = language;
    loadQtTranslations(language);
    emit TLanguageSwitch::instance().switched(language);
}

void chooseStartupLanguage() {
    switchLanguage(languageForLocale(QLocale()));
}

}  // namespace gr
