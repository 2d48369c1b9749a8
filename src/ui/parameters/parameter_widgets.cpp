#include "ui/parameters/parameter_widgets.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

// The interface's pictures (":/ui/...") are compiled into the static interface library, whose
// resource object no code refers to, so a linker would leave it out of the program and the tests.
// Registering them from this file, which every window links, keeps them in. Outside any namespace,
// as the registration macro requires.
static void registerInterfacePictures() {
    Q_INIT_RESOURCE(ui_pictures);
}
Q_CONSTRUCTOR_FUNCTION(registerInterfacePictures)

namespace gr {

TClickLabel::TClickLabel(QWidget* parent) : QLabel(parent) {}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

TPictureButton::TPictureButton(const QString& pictureName, QWidget* parent)
    : QWidget(parent), picture_(QStringLiteral(":/ui/") + pictureName) {
    setFixedSize(picture_.deviceIndependentSize().toSize());
    setCursor(Qt::PointingHandCursor);
}

void TPictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Pressed, the button sinks by a pixel, as a button does.
    painter.drawPixmap(pressed_ ? QPoint(1, 1) : QPoint(0, 0), picture_);
}

void TPictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void TPictureButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) emit clicked();
}

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewImage::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void TPreviewImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, picture_);
}

void TPreviewImage::mousePressEvent(QMouseEvent* event) {
    emit mouseDown(event->button(), event->position().toPoint());
}

void TPreviewImage::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMove(event->position().toPoint(), event->buttons());
}

void TPreviewImage::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseUp(event->button(), event->position().toPoint());
}

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), left_(new QToolButton(this)), right_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    left_->setArrowType(Qt::LeftArrow);
    right_->setArrowType(Qt::RightArrow);
    for (QToolButton* arrow : {left_, right_}) {
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrow->setFocusPolicy(Qt::NoFocus);
        // Holding an arrow down steps on, as a spin control does.
        arrow->setAutoRepeat(true);
        layout->addWidget(arrow);
    }
    connect(left_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(right_, &QToolButton::clicked, this, [this] { step(1); });
}

void TUpDown::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    position_ = std::clamp(position_, minimum_, maximum_);
}

void TUpDown::setPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
}

void TUpDown::step(int delta) {
    position_ = std::clamp(position_ + delta, minimum_, maximum_);
    emit clicked();
}

TIntervalTimer::TIntervalTimer(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, &TIntervalTimer::timeout);
}

void TIntervalTimer::setInterval(int ms) {
    interval_ = std::max(ms, 0);
    if (interval_ == 0)
        timer_.stop();
    else
        timer_.start(interval_);
}

TTiledBackground::TTiledBackground(const QString& tileName, const QColor& colour, QWidget* parent)
    : QWidget(parent), tile_(QStringLiteral(":/ui/") + tileName), colour_(colour) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTiledBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
    const QSize tile = tile_.deviceIndependentSize().toSize();
    if (tile.isEmpty()) return;
    // Columns 0 .. outer width div tile width and rows 0 .. outer height div tile height: enough to
    // cover the client area, the copies beyond it clipped.
    const QSize outer = window()->frameGeometry().size().expandedTo(size());
    for (int i = 0; i <= outer.width() / tile.width(); ++i)
        for (int j = 0; j <= outer.height() / tile.height(); ++j)
            painter.drawPixmap(i * tile.width(), j * tile.height(), tile_);
}

}  // namespace gr
