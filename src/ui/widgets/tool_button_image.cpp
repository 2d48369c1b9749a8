#include "ui/widgets/tool_button_image.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/widgets/interface_pictures.h"

namespace gr {

TToolButtonImage::TToolButtonImage(const QString& pictureName, QWidget* parent)
    : QWidget(parent), picture_(interfacePixmap(pictureName)) {
    resize(32, 32);
}

void TToolButtonImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A command that cannot act (revert before a file was opened) is shown faded.
    if (!isEnabled()) painter.setOpacity(0.35);
    painter.drawPixmap(rect(), picture_);
}

void TToolButtonImage::enterEvent(QEnterEvent*) {
    emit entered();
}

void TToolButtonImage::leaveEvent(QEvent*) {
    emit left();
}

void TToolButtonImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    emit mouseDown();
}

void TToolButtonImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    // Judged against the button's place when it was pressed: Press moved it by one pixel since.
    const bool inside = QRect(-1, -1, width() + 2, height() + 2).contains(event->position().toPoint());
    emit mouseUp();
    if (inside) emit clicked();
}

}  // namespace gr
