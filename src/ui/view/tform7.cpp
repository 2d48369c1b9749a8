/*
 * Shows one picture over a tiled background in a frameless modal window until a click or key press
 * ends it. showPreview() blocks in exec(); the input handlers call close(), which QDialog turns
 * into done(), and that informs the main window.
 */
#include "ui/view/tform7.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/app/app_context.h"
#include "ui/app/tform1.h"

namespace gr {

TForm7::TForm7(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), tile_(QStringLiteral(":/ui/background.png")) {
    setObjectName(QStringLiteral("TForm7"));
    setModal(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(32, 35, 40));
    setPalette(back);
    Image1 = new TImage(this);
    Image1->setAutoSize(false);
    Image1->setStretch(true);
    connect(Image1, &TImage::mouseDown, this, [this](Qt::MouseButton, QPoint) { Image1Click(); });
}

void TForm7::showPreview(const QImage& picture, const QRect& place) {
    Image1->setPicture(picture);
    Image1->setGeometry(place);
    // Still true from the previous showing; unless reset, done() would skip FormClose().
    closing_ = false;
    exec();
}

void TForm7::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (tile_.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // With a 300 pixel tile and a 1000 pixel width, i runs 0 to 3, and the last copy is clipped at
    // the edge.
    for (int j = 0; j <= height() / tile_.height(); ++j) {
        for (int i = 0; i <= width() / tile_.width(); ++i) {
            painter.drawImage(i * tile_.width(), j * tile_.height(), tile_);
        }
    }
}

void TForm7::mousePressEvent(QMouseEvent*) {
    FormClick();
}

void TForm7::keyPressEvent(QKeyEvent*) {
    close();
}

void TForm7::FormClick() {
    close();
}

void TForm7::Image1Click() {
    close();
}

// Every way out of the window passes here exactly once.
void TForm7::done(int result) {
    // The flag makes a repeated done() harmless; FormClose() runs while the window is still up.
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    QDialog::done(result);
}

void TForm7::FormClose() {
    if (TForm1* form1 = appContext().form1) form1->fullScreenPreviewClosed();
}

}  // namespace gr
