#pragma once
// The interface's own pictures (tool buttons, background tile, start buttons, ...), compiled into the
// program as Qt resources under ":/ui/". Every widget and window takes them from here, which also keeps
// the resources linked in.

#include <QImage>
#include <QPixmap>
#include <QString>

namespace gr {

// The picture resources/ui/<name> as the screen draws it; a null picture if there is none.
QPixmap interfacePixmap(const QString& name);
// The same picture as an image, for code that works on its pixels.
QImage interfaceImage(const QString& name);

}  // namespace gr
