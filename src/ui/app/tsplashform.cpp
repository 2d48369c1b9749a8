#include "ui/app/tsplashform.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>

namespace gr {

TSplashForm::TSplashForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      logo_(QStringLiteral(":/ui/logo.png")) {
    setObjectName(QStringLiteral("TSplashForm"));
    // No drop shadow of our own: where the window manager or compositor gives splash windows one, it
    // is theirs to draw.
    setFixedSize(382, 115);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        move(desktop.left() + (desktop.width() - width()) / 2,
             desktop.top() + (desktop.height() - height()) / 2);
    }
}

void TSplashForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawPixmap(QRect(9, 3, 376, 109), logo_);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, width() - 1, height() - 1);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(Qt::red);
    // Placed by its top-left corner, as a label is.
    painter.drawText(QRect(322, 98, width() - 322, height() - 98), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Version 1.7"));
}

void TSplashForm::fadeOut(int stepMs) {
    for (int n = 25; n >= 0; --n) {
        setWindowOpacity(n * 10 / 255.0);
        QApplication::processEvents();
        QThread::msleep(static_cast<unsigned long>(stepMs));
    }
}

}  // namespace gr
