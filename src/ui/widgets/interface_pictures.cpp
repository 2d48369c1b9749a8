#include "ui/widgets/interface_pictures.h"

// The pictures are compiled into the static interface library, whose resource object no code refers
// to, so a linker would leave it out of the program and the tests. Registering them from this file,
// which every window that shows a picture links, keeps them in. Outside any namespace, as the
// registration macro requires.
static void registerInterfacePictures() {
    Q_INIT_RESOURCE(ui_pictures);
}
Q_CONSTRUCTOR_FUNCTION(registerInterfacePictures)

namespace gr {

QPixmap interfacePixmap(const QString& name) {
    return QPixmap(QStringLiteral(":/ui/") + name);
}

QImage interfaceImage(const QString& name) {
    return QImage(QStringLiteral(":/ui/") + name);
}

}  // namespace gr
