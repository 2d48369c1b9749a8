#include "ui/app/tsplashform.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <algorithm>

#include "graphitorium/version.h"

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
    // At (322, 98), or further left where the font standing in for Tahoma is wider: the text ends
    // inside the frame rather than being cut by it.
    const QString version = QStringLiteral("Version " GR_VERSION);
    const int left = std::min(322, width() - 5 - painter.fontMetrics().horizontalAdvance(version));
    painter.drawText(QPoint(left, 98 + painter.fontMetrics().ascent()), version);
}

void TSplashForm::fadeOut(int stepMs) {
    for (int n = 25; n >= 0; --n) {
        setWindowOpacity(n * 10 / 255.0);
        QApplication::processEvents();
        QThread::msleep(static_cast<unsigned long>(stepMs));
    }
}

}  // namespace gr
