/*
 * Keeps the progress bar in an off-screen image that every paint event lays over the frame, so a
 * repaint never has to redraw stripes.
 */
#include "ui/app/status_panel.h"

#include <QPainter>

namespace gr {

TStatusPanel::TStatusPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void TStatusPanel::paintWhite() {
    canvas_.fill(Qt::white);
    drawnColumns_ = 0;
    update();
}

void TStatusPanel::drawBar(const QImage& stripe, int lastColumn) {
    // The canvas is null until the first resize event gives it a size.
    if (canvas_.isNull()) return;
    // After a report of 20, drawnColumns_ is 21: another 20 draws nothing, 23 adds columns 21 to
    // 23.
    if (lastColumn < drawnColumns_) return;
    QPainter painter(&canvas_);
    for (int x = drawnColumns_; x <= lastColumn; ++x) {
        if (x % 8 != 0) painter.drawImage(x, 0, stripe);  // every eighth column stays white
    }
    drawnColumns_ = lastColumn + 1;
    update();
}

void TStatusPanel::wipe() {
    canvas_.fill(Qt::transparent);
    drawnColumns_ = 0;
    update();
}

void TStatusPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_);
}

void TStatusPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // A resized panel repaints itself: whatever bar was drawn is gone, as on any repaint.
    canvas_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before any paint.
    canvas_.fill(Qt::transparent);
    drawnColumns_ = 0;
}

}  // namespace gr
