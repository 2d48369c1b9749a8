/*
 * Picks a main-window message by language and kind, and returns it with %1 still in place for the
 * caller to fill.
 */
#include "ui/app/app_texts.h"

namespace gr {

QString appText(Language language, AppText text) {
    // Every language other than French gets the English text.
    const bool french = language == Language::French;
    switch (text) {
        case AppText::DrawingFailed:
            return french ? QStringLiteral("Le dessin n'a pas pu \u00eatre r\u00e9alis\u00e9 : %1")
                          : QStringLiteral("The drawing could not be made: %1");
        case AppText::WallpaperManual:
            return french ? QStringLiteral(
                                "Le dessin a \u00e9t\u00e9 enregistr\u00e9 dans le fichier %1.\n"
                                "Ce bureau ne peut pas \u00eatre modifi\u00e9 d'ici : choisissez "
                                "ce fichier comme fond d'\u00e9cran dans ses param\u00e8tres.")
                          : QStringLiteral(
                                "The drawing was saved as %1.\n"
                                "This desktop cannot be changed from here: choose this file as "
                                "the wallpaper in its settings.");
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new message lacks its text.
    return {};
}

}  // namespace gr
