#pragma once
// Messages of the main window that the caption tables do not hold: they come from running the
// drawing on a worker thread and from the many desktops the wallpaper may meet. Both languages here,
// so the language tables stay a plain copy of the designed captions.

#include <QString>

#include "ui/lang/language.h"

namespace gr {

enum class AppText {
    DrawingFailed,    // %1: what went wrong
    WallpaperManual,  // %1: the wallpaper file
};

QString appText(Language language, AppText text);

}  // namespace gr
