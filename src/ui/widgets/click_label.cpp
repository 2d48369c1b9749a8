/*
 * Lets QLabel handle the release first, then checks where it happened, so a drag that ends outside
 * the caption emits nothing.
 */
#include "ui/widgets/click_label.h"

#include <QMouseEvent>

namespace gr {

TClickLabel::TClickLabel(QWidget* parent) : QLabel(parent) {}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace gr
