#include "ui/view/full_screen_window.h"

#include <QKeyEvent>

namespace gr {

TForm7::TForm7(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TForm7"));
    setModal(true);
    // Clicks on the background pass through it to the window, which closes.
    Client = new TTiledBackground(QStringLiteral("background.png"), QColor(32, 35, 40), this);
    Image1 = new TImage(this);
    Image1->setAutoSize(false);
    Image1->setStretch(true);
    connect(Image1, &TImage::mouseDown, this, [this](Qt::MouseButton, QPoint) { Image1Click(); });
}

void TForm7::showPreview(const QImage& picture, const QRect& place) {
    Image1->setPicture(picture);
    Image1->setGeometry(place);
    closing_ = false;
    exec();
}

void TForm7::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Client->setGeometry(rect());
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
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    QDialog::done(result);
}

void TForm7::FormClose() {
    emit closed();
}

}  // namespace gr
