/*
 * Paints through a supplied handler, or in flat grey without one.
 */
#include "ui/view/view_box.h"

namespace gr {

TViewBox::TViewBox(QWidget* parent) : QWidget(parent) {
    // Qt no longer erases the box first, so painting must cover every pixel.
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

}  // namespace gr
