/*
 * Passes the pixel limit in the user's settings to the engine.
 */
#include "ui/app/picture_limit_setting.h"

#include <QSettings>

#include "engine/codecs/picture_limits.h"

namespace gr {

void applyPictureLimitSetting() {
    const QSettings settings(QStringLiteral("Graphitorium"), QStringLiteral("Graphitorium"));
    bool ok = false;
    const qlonglong pixels = settings.value(kMaxPicturePixelsKey).toLongLong(&ok);
    // ok is false for an absent or non-numeric value; 0 parses but is refused too.
    setMaxPicturePixels(ok && pixels > 0 ? pixels : kDefaultMaxPicturePixels);
}

}  // namespace gr
