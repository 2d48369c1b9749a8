#pragma once
// The largest picture the program opens, from the settings: "MaxPicturePixels" in the program's
// settings file (a whole number of pixels; the default 100000000 when absent or not a positive
// number). Read at start-up and never written, like the other settings a user may edit by hand.

#include <QString>

namespace gr {

inline const QString kMaxPicturePixelsKey = QStringLiteral("MaxPicturePixels");

// Sets the engine's pixel limit from the settings.
void applyPictureLimitSetting();

}  // namespace gr
