#include "ui/widgets/image.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstring>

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

void TImage::updateArea(const Bitmap& from, QRect area) {
    if (picture_.width() != from.width() || picture_.height() != from.height()) return;
    area = area.intersected(picture_.rect());
    if (area.isEmpty()) return;
    // A picture shown without a copy (sharedDisplayImage) already holds the change.
    if (picture_.constBits() != from.data()) {
        if (picture_.format() == QImage::Format_RGB32) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                const std::uint8_t* in = from.row(y) + 3 * area.left();
                auto* out = reinterpret_cast<QRgb*>(picture_.scanLine(y)) + area.left();
                for (int x = 0; x < area.width(); ++x, in += 3)
                    out[x] = qRgb(in[2], in[1], in[0]);
            }
        } else if (picture_.format() == QImage::Format_BGR888) {
            // The engine's own byte order: rows copy as they are.
            for (int y = area.top(); y <= area.bottom(); ++y)
                std::memcpy(picture_.scanLine(y) + 3 * area.left(), from.row(y) + 3 * area.left(),
                            3 * static_cast<std::size_t>(area.width()));
        } else {
            return;  // no picture of ours
        }
    }
    if (stretch_ && !picture_.isNull()) {
        update();  // the shown area is scaled: repaint the whole control
    } else {
        update(area);
    }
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

}  // namespace gr
