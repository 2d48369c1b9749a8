/*
 * Builds the font from families tried in order, with a sans-serif hint for when none is installed,
 * and a size in pixels so that the screen's resolution does not change it.
 */
#include "ui/widgets/window_font.h"

#include <QStringList>

namespace gr {

QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

}  // namespace gr
