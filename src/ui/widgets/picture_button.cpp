/*
 * Makes a button of a picture: the widget takes the picture's size, and a left press released
 * inside it emits clicked(). pressed_ carries the state from press through painting to release.
 */
#include "ui/widgets/picture_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/widgets/interface_pictures.h"

namespace gr {

TPictureButton::TPictureButton(const QString& pictureName, QWidget* parent)
    : QWidget(parent), picture_(interfacePixmap(pictureName)) {
    // A 64 pixel picture with a device pixel ratio of 2 gives a 32 pixel button.
    setFixedSize(picture_.deviceIndependentSize().toSize());
    setCursor(Qt::PointingHandCursor);
}

void TPictureButton::setPicture(const QPixmap& picture) {
    picture_ = picture;
    setFixedSize(picture_.deviceIndependentSize().toSize());
    update();
}

void TPictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Pressed, the button sinks by a pixel, as a button does.
    painter.drawPixmap(pressed_ ? QPoint(1, 1) : QPoint(0, 0), picture_);
}

void TPictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void TPictureButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    // Released outside, the button rises again without a click.
    if (rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace gr
