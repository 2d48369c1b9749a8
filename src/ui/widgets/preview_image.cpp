/*
 * Shows a picture unscaled at the top-left corner over white, and passes mouse events on as
 * signals in the control's own coordinates.
 */
#include "ui/widgets/preview_image.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace gr {

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewImage::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void TPreviewImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The constructor declares the widget opaque, so each paint must fill it, including where the
    // picture doesn't reach.
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, picture_);
}

void TPreviewImage::mousePressEvent(QMouseEvent* event) {
    emit mouseDown(event->button(), event->position().toPoint());
}

void TPreviewImage::mouseMoveEvent(QMouseEvent* event) {
    // A move has no button of its own, so the held ones are reported.
    emit mouseMove(event->position().toPoint(), event->buttons());
}

void TPreviewImage::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseUp(event->button(), event->position().toPoint());
}

}  // namespace gr
