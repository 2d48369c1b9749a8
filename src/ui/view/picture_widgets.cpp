#include "ui/view/picture_widgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace gr {

TImage::TImage(QWidget* parent) : QWidget(parent) {
    // The picture covers the control: nothing behind it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::setPicture(QImage picture) {
    picture_ = std::move(picture);
    if (autoSize_) resize(picture_.size());
    update();
}

void TImage::setAutoSize(bool on) {
    autoSize_ = on;
    if (autoSize_) resize(picture_.size());
}

void TImage::setStretch(bool on) {
    stretch_ = on;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    // Plain pixel replication when scaled: cheap for big photos, and every pixel stays visible when
    // zoomed in.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (stretch_) {
        painter.drawImage(rect(), picture_);
    } else {
        painter.drawImage(0, 0, picture_);
    }
}

void TImage::mousePressEvent(QMouseEvent* event) {
    emit mouseDown(event->button(), event->globalPosition().toPoint());
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMove(event->globalPosition().toPoint());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    emit mouseUp(event->button());
    if (inside && event->button() == Qt::LeftButton) emit clicked();
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    // The double click first, then the second press as a press: after a full-screen preview that
    // press arrives while the click guard is up and is ignored, as it should be.
    if (event->button() == Qt::LeftButton) emit doubleClicked();
    emit mouseDown(event->button(), event->globalPosition().toPoint());
}

TViewBox::TViewBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TViewBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (paint_) {
        paint_(painter);
    } else {
        painter.fillRect(rect(), QColor(221, 221, 221));
    }
}

TToolButtonImage::TToolButtonImage(const QString& pictureName, QWidget* parent)
    : QWidget(parent), picture_(QStringLiteral(":/ui/") + pictureName) {
    resize(32, 32);
}

void TToolButtonImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A command whose window comes later is shown faded.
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
